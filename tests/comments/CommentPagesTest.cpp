// Where the comment list stands among a video's pages: when the next page is asked for, and what
// the line below the list says, for pages that the test scripts.
#include "comments/CommentPages.h"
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
        LoadNextPage(host, store, [this](int page) { return Answer(page); });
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

TEST(PageOfZeros, IsAPageWithoutRepliesWhoseCountsAreNothing)
{
    EXPECT_TRUE(IsPageOfZeros(0, 0, 0));
    EXPECT_TRUE(IsPageOfZeros(std::nullopt, std::nullopt, 0));
    EXPECT_FALSE(IsPageOfZeros(3, 45, 0)) << "past the end of a list the counts still count";
    EXPECT_FALSE(IsPageOfZeros(0, 0, 1));
}

} // namespace
