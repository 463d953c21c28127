/*
 * Checks how the comments of a short video are loaded, from the address of the video to the texts
 * the list shows. A fake host holds an answer for each request address and records what was asked
 * for, so the tests settle both the requests and the reading of the JSON. LoadComments gives the
 * first page with the video's id; LoadCommentPage uses such an id for later pages and leaves out
 * what the list has. One test follows times on into the export.
 */
#include "shortvideo/Comments.h"

#include "comments/CommentExport.h"
#include "comments/CommentPages.h"
#include "shortvideo/VideoDetail.h"

#include "platform/conversion/TextConversion.h"
#include "shortvideo/text/ResponseText.h"
#include "support/Answers.h"
#include "support/FakeHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

// The request for the first page. It must match the loader's address character for character,
// since the fake host finds its answers by it.
std::string ReplyAddressFor(const std::string& id)
{
    return "https://" + ApiHost + "/x/v2/reply?type=5&pn=1&oid=" + id + "&sort=1";
}

// What the list shows and keeps of a comment.
struct Shown {
    // Without a value there is no floor at all, which differs from an empty one and is printed as
    // (none).
    std::optional<std::string> floor;
    std::string text;
    std::string author;
    std::string avatar;
    bool operator==(const Shown&) const = default;
};

// Lets GoogleTest print a readable line when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Shown& shown)
{
    return out << shown.floor.value_or("(none)") << " | " << shown.text << " | " << shown.author << " | "
               << shown.avatar;
}

std::vector<Shown> ShownOf(const CommentsFound& page)
{
    std::vector<Shown> shown;
    for (const Comment& comment : page.comments)
        shown.push_back({comment.floor, comment.text, comment.author, comment.avatar});
    return shown;
}

TEST(LoadComments, AsksForTheFirstPageOfTheVideosComments)
{
    // The page prefix is cut off to leave the id. Text without it is taken as the id as it stands,
    // and so is an address whose prefix is in capitals, as the prefix is matched with its case.
    for (const auto& [address, id] : std::vector<std::pair<std::string, std::string>> {
             {VideoPagePrefix + "1175133", "1175133"},
             {"1175133", "1175133"},
             {"", ""},
             {InCapitals(VideoPagePrefix) + "5", InCapitals(VideoPagePrefix) + "5"},
         }) {
        // No answer is set, as only the request and the id matter here.
        FakeHost host;
        const FirstComments first = LoadComments(host, host, address);
        EXPECT_THAT(host.Requests(), ElementsAre(ReplyAddressFor(id))) << address;
        EXPECT_EQ(first.source, CommentSource::ShortVideo);
        EXPECT_EQ(first.videoId, id) << "the later pages ask for the same video";
        EXPECT_FALSE(first.keptInUtf8);
    }
}

TEST(LoadComments, GivesEveryReplyAsTheSectionReadsIt)
{
    FakeHost host;
    host.AnswerGet(ReplyAddressFor("9"), Body(R"({"code":0,"data":{"replies":[
        {"floor":3,"content":{"message":"第一条"},"member":{"uname":"甲","avatar":"https://i0.example/a.jpg"}},
        {"floor":2,"content":{"message":"两行\n文字"},"member":{"uname":"名\"字","avatar":"https://i0.example/b.jpg"}},
        {"floor":"1","content":{"message":"<b>x</b>"},"member":{"uname":"丙","avatar":""}}]}})"));
    const FirstComments first = LoadComments(host, host, "9");

    EXPECT_EQ(first.page.outcome, CommentOutcome::Comments);
    // The values come out nearly as they stand in the JSON. The escaped line break stays a
    // backslash and an n, the escaped quote leaves only its backslash, and a floor given as a
    // string keeps its quotes.
    EXPECT_THAT(ShownOf(first.page),
        ElementsAre(Shown {"3", "第一条", "甲", "https://i0.example/a.jpg"},
            Shown {"2", "两行\\n文字", "名\\字", "https://i0.example/b.jpg"},
            Shown {"\"1\"", "<b>x</b>", "丙", ""}));
}

TEST(LoadComments, GivesAReplyWithMissingMembers)
{
    FakeHost host;
    host.AnswerGet(ReplyAddressFor("9"), Body(R"({"data":{"replies":[{}, {"content":{}}]}})"));
    const FirstComments first = LoadComments(host, host, "9");
    // Replies without members still count as comments. Their floor is an empty text, not a missing
    // value.
    EXPECT_THAT(ShownOf(first.page), ElementsAre(Shown {"", "", "", ""}, Shown {"", "", "", ""}));
}

TEST(LoadComments, GivesNoCommentsWhenThereAreNoReplies)
{
    // No list, an empty list, an error without data, text that is not JSON, and no text at all.
    for (const char* answer : {R"({"data":{"replies":null}})", R"({"data":{"replies":[]}})",
             R"({"code":-404,"message":"error"})", "not json", ""}) {
        FakeHost host;
        host.AnswerGet(ReplyAddressFor("9"), Body(answer));
        const FirstComments first = LoadComments(host, host, "9");
        EXPECT_TRUE(first.page.comments.empty()) << answer;
        EXPECT_NE(first.page.outcome, CommentOutcome::Comments) << answer;
    }
}

// The extremes of a reply's time and like count: a time before 1970 or beyond the year 9999 is
// none, and so is a count below zero or beyond a signed 64-bit number; the export writes what is
// kept.
TEST(LoadComments, KeepsTimesAndLikesOnlyWithinTheirRange)
{
    struct Case {
        const char* number;
        std::int64_t time;
        std::int64_t likes;
        const char* exported;
    };
    // 253402271999 is the last second of 9999 at +08:00. One more is no time but still a valid
    // count. 9223372036854775807 becomes 2^63 as a double, just beyond the signed range, so its
    // count is 0.
    for (const Case& c : {Case {"0", 0, 0, ""}, Case {"-1", 0, 0, ""},
             Case {"2147483648", 2147483648, 2147483648, "2038-01-19T11:14:08+08:00"},
             Case {"253402271999", 253402271999, 253402271999, "9999-12-31T23:59:59+08:00"},
             Case {"253402272000", 0, 253402272000, ""},
             // The section's script engine holds numbers as doubles, and writes this one so.
             Case {"9007199254740993", 0, 9007199254740994, ""}, Case {"9223372036854775807", 0, 0, ""},
             Case {"9223372036854775808", 0, 0, ""}, Case {"-9223372036854775808", 0, 0, ""}}) {
        SCOPED_TRACE(c.number);
        FakeHost host;
        // The same number is put in as time and as like count, so one answer tries both limits.
        host.AnswerGet(ReplyAddressFor("9"),
            Body(std::string(R"({"code":0,"data":{"replies":[{"rpid":1,"ctime":)") + c.number + R"(,"like":)"
                + c.number + R"(,"content":{"message":"m"}}]}})"));
        const FirstComments first = LoadComments(host, host, "9");
        ASSERT_EQ(first.page.comments.size(), 1u);
        EXPECT_EQ(first.page.comments[0].time, c.time);
        EXPECT_EQ(first.page.comments[0].likes, c.likes);
        CommentStore store;
        // The store takes over the encoding of the first page before the comments are added to it.
        store.inUtf8 = first.keptInUtf8;
        AppendComments(host, store, first.page);
        EXPECT_EQ(ExportedComments(store).at(0).time, c.exported);
    }
}

// The service's pages move while people write: a later page leaves out the comments the list
// holds and those it repeats itself, a reply without an id among them once one without is there.
TEST(LoadCommentPage, LeavesOutTheCommentsTheListHoldsAndThoseThePageRepeats)
{
    FakeHost host;
    WebAnswer answer;
    answer.status = 200;
    answer.body = Body(R"({"code":0,"data":{"page":{"num":2,"count":9},"replies":[
        {"rpid":1,"content":{"message":"listed"}}, {"rpid":5,"content":{"message":"new"}},
        {"rpid":5,"content":{"message":"again"}}, {"content":{"message":"no id"}},
        {"content":{"message":"no id again"}}]}})");
    host.AnswerWeb(ReplyRequestAddress("9", 2), answer);
    // The list holds ids 1 and 2. Reply 1 is dropped as listed, the first 5 stays and the second
    // goes; of the two without an id the first stays.
    const CommentsFound page = LoadCommentPage(host, "9", 2, {1, 2});
    EXPECT_EQ(page.outcome, CommentOutcome::Comments);
    // The total is the count the service gives, not the number of comments left on the page.
    EXPECT_EQ(page.total, 9);
    std::vector<std::string> texts;
    for (const Comment& comment : page.comments)
        texts.push_back(comment.text);
    EXPECT_THAT(texts, ElementsAre("new", "no id"));
    EXPECT_THAT(host.WebRequestUrls(), ElementsAre(ReplyRequestAddress("9", 2)));
}

} // namespace
