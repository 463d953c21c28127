// Where the comment list stands among a video's pages: when the next page is asked for, and what
// the line below the list says, for pages that the test scripts.
#include "comments/CommentPages.h"
#include "platform/conversion/TextConversion.h"
#include "support/FakeHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <limits>

namespace {

using namespace std::chrono_literals;
using Outcome = CommentPage::Outcome;
using testing::ElementsAre;
using testing::IsEmpty;

// A list whose Play brought `first`; the pages after it answer in turn as scripted, each adding
// the rows it says it added.
class Pages : public testing::Test {
public:
    void Play(CommentPage first)
    {
        store.paging.source = CommentSource::MainSite;
        Add(first.added);
        FollowFirstPage(host, store, first, {host.UnixTime(), host.SteadyTime()});
    }

    void Next()
    {
        LoadNextPage(host, host, store, [this](int page) { return Answer(page); });
    }

    CommentPage Answer(int page)
    {
        asked.push_back(page);
        const CommentPage answer = scripted.front();
        if (scripted.size() > 1)
            scripted.pop_front();
        Add(answer.added);
        return answer;
    }

    void Add(int rows)
    {
        for (int row = 0; row < rows; ++row)
            store.CommentTexts.push_back("comment");
    }

    Utf8 Status() const { return Utf8 {host.ListStatus()}; }

    FakeHost host;
    CommentStore store;
    std::deque<CommentPage> scripted;
    std::vector<int> asked;
};

CommentPage Brought(int added, std::optional<std::int64_t> total = std::nullopt)
{
    return {.outcome = Outcome::Comments, .added = added, .total = total};
}

TEST_F(Pages, AreAskedForInTurnUntilTheServicesCountIsThere)
{
    Play(Brought(20, 45));
    EXPECT_TRUE(Status().bytes.empty()) << "more to come, nothing to say";
    scripted = {Brought(20), Brought(5)};
    Next();
    Next();
    EXPECT_EQ(Status().bytes, "已加载全部 45 条评论");
    Next();
    EXPECT_THAT(asked, ElementsAre(2, 3)) << "nothing is asked once all are there";
}

TEST_F(Pages, EndWhereThePageSaysTheListEnds)
{
    struct Case {
        CommentPage page;
        const char* status;
    };
    // A list of its own for each case.
    struct Fresh : Pages {
        void TestBody() override { }
    };
    for (const Case& c : {
             Case {{.outcome = Outcome::NoReplies}, "已加载全部 20 条评论"},
             Case {{.outcome = Outcome::PastTheEnd}, "已加载全部 20 条评论"},
             Case {Brought(0), "已加载全部 20 条评论"}, // every comment a repeat of one listed
             Case {{.outcome = Outcome::NeedsSignIn}, "登录后可查看更多评论"},
             Case {{.outcome = Outcome::Closed}, "评论区已关闭"},
         }) {
        Fresh pages;
        pages.Play(Brought(20, 3000));
        pages.scripted = {c.page, Brought(20)};
        pages.Next();
        pages.Next();
        EXPECT_EQ(pages.Status().bytes, c.status);
        EXPECT_THAT(pages.asked, ElementsAre(2)) << c.status;
    }
}

TEST_F(Pages, AFirstPageWithoutCommentsOrClosedAsksForNoOther)
{
    Play({.outcome = Outcome::Closed});
    EXPECT_EQ(Status().bytes, "评论区已关闭");
    Next();
    EXPECT_THAT(asked, IsEmpty());
}

TEST_F(Pages, AFailedPageAddsNothingAndIsAskedForAgainOnTheNextScroll)
{
    Play(Brought(20, 45));
    scripted = {{.outcome = Outcome::Failed}, Brought(20)};
    Next();
    EXPECT_EQ(Status().bytes, "加载失败，滚动到底部重试");
    EXPECT_EQ(store.CommentTexts.size(), 20u);
    Next();
    EXPECT_THAT(asked, ElementsAre(2, 2));
    EXPECT_TRUE(Status().bytes.empty());
}

// After each refusal the next page waits 30 s, twice as long after each further one up to ten
// minutes, and never less than the answer's Retry-After up to the same ten minutes; an answered
// page starts again at 30 s.
TEST_F(Pages, RefusalsPauseTheNextPageLongerEachTime)
{
    Play(Brought(20, 3000));
    const CommentPage refused {.outcome = Outcome::TooManyRequests};
    std::vector<std::string> statuses;
    for (const CommentPage& page : {refused, refused, refused, refused, refused, refused,
             CommentPage {.outcome = Outcome::TooManyRequests, .retryAfter = 900}, Brought(20), refused}) {
        scripted = {page};
        host.PassTime(std::chrono::hours(1));
        Next();
        statuses.push_back(Status().bytes);
    }
    EXPECT_THAT(statuses,
        ElementsAre("请求过于频繁，请稍后再试（30 秒）", "请求过于频繁，请稍后再试（60 秒）",
            "请求过于频繁，请稍后再试（120 秒）", "请求过于频繁，请稍后再试（240 秒）",
            "请求过于频繁，请稍后再试（480 秒）", "请求过于频繁，请稍后再试（600 秒）",
            "请求过于频繁，请稍后再试（600 秒）", "", "请求过于频繁，请稍后再试（30 秒）"));
}

// A Retry-After of any size holds the pages back for ten minutes at most.
TEST_F(Pages, ARetryAfterFarInTheFutureHoldsThePagesBackForTenMinutes)
{
    for (const std::int64_t retryAfter : {std::int64_t {601}, std::int64_t {1} << 31,
             (std::int64_t {1} << 53) + 1, std::numeric_limits<std::int64_t>::max()}) {
        SCOPED_TRACE(retryAfter);
        store = CommentStore();
        asked.clear();
        Play(Brought(20, 3000));
        scripted = {{.outcome = Outcome::TooManyRequests, .retryAfter = retryAfter}, Brought(20)};
        Next();
        EXPECT_EQ(Status().bytes, "请求过于频繁，请稍后再试（600 秒）");
        host.PassTime(599s);
        Next();
        EXPECT_EQ(Status().bytes, "请求过于频繁，请稍后再试（1 秒）");
        host.PassTime(1s);
        Next();
        EXPECT_THAT(asked, ElementsAre(2, 2));
        EXPECT_EQ(Status().bytes, "");
    }
}

TEST_F(Pages, NoneIsAskedForWhileThePauseLasts)
{
    Play(Brought(20, 3000));
    scripted = {{.outcome = Outcome::TooManyRequests, .retryAfter = 45}, Brought(20)};
    Next();
    host.PassTime(20s);
    Next();
    EXPECT_EQ(Status().bytes, "请求过于频繁，请稍后再试（25 秒）");
    EXPECT_THAT(asked, ElementsAre(2));
    host.PassTime(25s);
    Next();
    EXPECT_THAT(asked, ElementsAre(2, 2));
}

TEST_F(Pages, ComeNoSoonerThanASecondAfterTheOneBefore)
{
    Play(Brought(20, 3000));
    scripted = {Brought(20)};
    host.PassTime(300ms);
    Next();
    host.PassTime(5s);
    Next();
    EXPECT_THAT(host.Waits(), ElementsAre(700ms)) << "the first waits out its second; the next had waited";
    EXPECT_THAT(asked, ElementsAre(2, 3));
}

TEST_F(Pages, AreNotAskedForWhenTheWindowGoesDuringTheWait)
{
    Play(Brought(20, 3000));
    scripted = {Brought(20)};
    host.CancelWaits();
    Next();
    EXPECT_THAT(asked, IsEmpty());
}

TEST_F(Pages, AreNeverAskedForWithoutAPlay)
{
    scripted = {Brought(20)};
    Next();
    EXPECT_THAT(asked, IsEmpty());
}

// The one way rows are appended for both sections: each comment once, the first column as the
// service numbers it or else the row's position, the text on one line, and the store's arrays in
// the store's own encoding.
TEST(AppendComments, ListsEachNewCommentOnceInTheStoresEncoding)
{
    for (const bool inUtf8 : {true, false}) {
        SCOPED_TRACE(inUtf8);
        FakeHost host;
        CommentStore store;
        store.inUtf8 = inUtf8;
        const CommentsFound page {.outcome = Outcome::Comments,
            .comments = {{.author = "甲",
                             .text = "置顶\n的话",
                             .avatar = "a1",
                             .id = 7,
                             .time = 9,
                             .likes = 2,
                             .pinned = true},
                {.author = "乙", .text = "第二条", .avatar = "a2", .id = 8},
                {.author = "甲", .text = "again", .avatar = "a1", .id = 7},
                {.author = "丙", .text = "无号", .id = 0},
                {.author = "丁", .text = "也无号", .id = 0, .floor = "12楼"}},
            .total = 40};
        const CommentPage brought = AppendComments(host, store, page);

        EXPECT_EQ(brought.outcome, Outcome::Comments);
        EXPECT_EQ(brought.added, 4);
        EXPECT_EQ(brought.total, 40);
        const auto kept = [inUtf8](const char* utf8) { return inUtf8 ? Text(utf8) : Local(utf8); };
        EXPECT_THAT(host.Rows(),
            ElementsAre(ElementsAre("1 置顶", "置顶 的话"), ElementsAre("2", "第二条"),
                ElementsAre("3", "无号"), ElementsAre("12楼", "也无号")));
        EXPECT_THAT(store.CommentTexts,
            ElementsAre(kept("置顶\n的话"), kept("第二条"), kept("无号"), kept("也无号")));
        EXPECT_THAT(store.CommentAuthors, ElementsAre(kept("甲"), kept("乙"), kept("丙"), kept("丁")));
        EXPECT_THAT(store.CommentAvatars, ElementsAre("a1", "a2", "", ""));
        ASSERT_EQ(store.facts.size(), 4u);
        EXPECT_EQ(store.facts[0].floor, kept("1 置顶"));
        EXPECT_EQ(store.facts[0].time, 9);
        EXPECT_EQ(store.facts[0].likes, 2);
        EXPECT_EQ(store.facts[3].floor, kept("12楼"));

        // A later page leaves out what the list holds, and goes on counting positions.
        const CommentPage later = AppendComments(host, store,
            {.outcome = Outcome::Comments, .comments = {{.text = "old", .id = 8}, {.text = "new", .id = 9}}});
        EXPECT_EQ(later.added, 1);
        EXPECT_THAT(host.Rows().back(), ElementsAre("5", "new"));
    }
}

TEST_F(Pages, APauseThatTheFirstPageAsksForCountsFromWhenItCame)
{
    host.SetUnixTime(1'000'000);
    store.paging.source = CommentSource::MainSite;
    FollowFirstPage(host, store, {.outcome = Outcome::TooManyRequests}, {.unixTime = 2'000'000});
    EXPECT_EQ(store.paging.pausedUntil, 2'000'030);
}

TEST(PageOfZeros, IsAPageWithoutRepliesWhoseCountsAreNothing)
{
    EXPECT_TRUE(IsPageOfZeros(0, 0, 0));
    EXPECT_TRUE(IsPageOfZeros(std::nullopt, std::nullopt, 0));
    EXPECT_FALSE(IsPageOfZeros(3, 45, 0)) << "past the end of a list the counts still count";
    EXPECT_FALSE(IsPageOfZeros(0, 0, 1));
}

} // namespace
