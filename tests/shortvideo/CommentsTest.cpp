#include "shortvideo/Comments.h"
#include "comments/CommentExport.h"
#include "shortvideo/VideoDetail.h"

#include "platform/conversion/TextConversion.h"
#include "shortvideo/text/ResponseText.h"
#include "support/Answers.h"
#include "support/FakeHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

Text ReplyAddressFor(const Text& id)
{
    return "https://" + ReplyApiHost + "/x/v2/reply?type=5&pn=1&oid=" + id + "&sort=1";
}

std::vector<Text> Row(const char* floor, const char* text)
{
    return {Local(floor), Local(text)};
}

TEST(LoadComments, AsksForTheFirstPageOfTheVideosComments)
{
    for (const auto& [address, id] : std::vector<std::pair<Text, Text>> {
             {VideoPagePrefix + "1175133", "1175133"},
             {"1175133", "1175133"},
             {"", ""},
             {InCapitals(VideoPagePrefix) + "5", InCapitals(VideoPagePrefix) + "5"},
         }) {
        FakeHost host;
        CommentStore store;
        LoadComments(host, store, address);
        EXPECT_THAT(host.Requests(), ElementsAre(ReplyAddressFor(id))) << address;
    }
}

TEST(LoadComments, AddsOneRowAndOneEntryInEachArrayPerReply)
{
    FakeHost host;
    host.AnswerGet(ReplyAddressFor("9"), Body(R"({"code":0,"data":{"replies":[
        {"floor":3,"content":{"message":"第一条"},"member":{"uname":"甲","avatar":"https://i0.example/a.jpg"}},
        {"floor":2,"content":{"message":"两行\n文字"},"member":{"uname":"名\"字","avatar":"https://i0.example/b.jpg"}},
        {"floor":"1","content":{"message":"<b>x</b>"},"member":{"uname":"丙","avatar":""}}]}})"));
    CommentStore store;
    LoadComments(host, store, "9");

    EXPECT_THAT(
        host.Rows(), ElementsAre(Row("3", "第一条"), Row("2", "两行\\n文字"), Row("\"1\"", "<b>x</b>")));
    EXPECT_THAT(store.CommentTexts, ElementsAre(Local("第一条"), Local("两行\\n文字"), "<b>x</b>"));
    EXPECT_THAT(store.CommentAuthors, ElementsAre(Local("甲"), Local("名\\字"), Local("丙")));
    EXPECT_THAT(
        store.CommentAvatars, ElementsAre("https://i0.example/a.jpg", "https://i0.example/b.jpg", ""));
    EXPECT_TRUE(host.Messages().empty());
}

TEST(LoadComments, AddsARowForAReplyWithMissingMembers)
{
    FakeHost host;
    host.AnswerGet(ReplyAddressFor("9"), Body(R"({"data":{"replies":[{}, {"content":{}}]}})"));
    CommentStore store {.CommentTexts = {"kept"}, .CommentAuthors = {"kept"}, .CommentAvatars = {"kept"}};
    LoadComments(host, store, "9");
    EXPECT_THAT(host.Rows(), ElementsAre(Row("", ""), Row("", "")));
    EXPECT_THAT(store.CommentTexts, ElementsAre("kept", "", ""));
    EXPECT_THAT(store.CommentAuthors, ElementsAre("kept", "", ""));
    EXPECT_THAT(store.CommentAvatars, ElementsAre("kept", "", ""));
}

TEST(LoadComments, AddsNothingWhenThereAreNoReplies)
{
    for (const char* answer : {R"({"data":{"replies":null}})", R"({"data":{"replies":[]}})",
             R"({"code":-404,"message":"error"})", "not json", ""}) {
        FakeHost host;
        host.AnswerGet(ReplyAddressFor("9"), Body(answer));
        CommentStore store;
        LoadComments(host, store, "9");
        EXPECT_FALSE(host.WroteAnyControl()) << answer;
        EXPECT_TRUE(
            store.CommentTexts.empty() && store.CommentAuthors.empty() && store.CommentAvatars.empty())
            << answer;
        EXPECT_TRUE(host.Messages().empty()) << answer;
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
    for (const Case& c : {Case {"0", 0, 0, ""}, Case {"-1", 0, 0, ""},
             Case {"2147483648", 2147483648, 2147483648, "2038-01-19T11:14:08+08:00"},
             Case {"253402271999", 253402271999, 253402271999, "9999-12-31T23:59:59+08:00"},
             Case {"253402272000", 0, 253402272000, ""},
             // The section's script engine holds numbers as doubles, and writes this one so.
             Case {"9007199254740993", 0, 9007199254740994, ""}, Case {"9223372036854775807", 0, 0, ""},
             Case {"9223372036854775808", 0, 0, ""}, Case {"-9223372036854775808", 0, 0, ""}}) {
        SCOPED_TRACE(c.number);
        FakeHost host;
        host.AnswerGet(ReplyAddressFor("9"),
            Body(std::string(R"({"code":0,"data":{"replies":[{"rpid":1,"ctime":)") + c.number + R"(,"like":)"
                + c.number + R"(,"content":{"message":"m"}}]}})"));
        CommentStore store;
        LoadComments(host, store, "9");
        ASSERT_EQ(store.facts.size(), 1u);
        EXPECT_EQ(store.facts[0].time, c.time);
        EXPECT_EQ(store.facts[0].likes, c.likes);
        EXPECT_EQ(ExportedComments(store).at(0).time, c.exported);
    }
}

} // namespace
