/*
 * Exercises LookUpVideoDetail from page address to finished FoundPage, with a FakeHost standing in
 * for the network. A test first stores answers in the host under the addresses it expects, then
 * runs the lookup, and last compares both the result and the list of requests the host recorded.
 * The detail answer decides everything that follows: on success it supplies the shown texts, the
 * file address and the cover address for a second request, otherwise there is only a message.
 */
#include "shortvideo/VideoDetail.h"

#include "platform/conversion/TextConversion.h"
#include "shortvideo/text/ResponseText.h"
#include "support/Answers.h"
#include "support/FakeHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

const std::string Prefix = VideoPagePrefix;

// The id goes in unescaped, and the tests rely on that: the id "1175133?a=1&b=2" must give
// "video_id=1175133?a=1&b=2&need_playurl=1".
std::string DetailAddressFor(const std::string& id)
{
    return "https://" + DetailApiHost + "/clip/v1/video/detail?video_id=" + id + "&need_playurl=1";
}

// In this raw string \n and \" are two characters each, so they reach the lookup as JSON escapes.
// The real line breaks between the members are mere JSON whitespace.
const std::string FullAnswer = R"({"code":0,"message":"success","data":{
    "user":{"name":"发布的人"},
    "item":{"video_playurl":"https://media.example/v.mp4?x=1","first_pic":"https://media.example/c.jpg",
            "upload_time":"2017-06-16 21:57:40","watched_num":12345,
            "description":"第一行\n第二行 \"引\" \t \\ \u0001 é \\N"}}})";

TEST(LookUpVideoDetail, AsksForTheIdThatFollowsThePagePrefix)
{
    struct Case {
        std::string address;
        std::string id;
    };
    for (const Case& c : {
             Case {Prefix + "1175133", "1175133"},
             Case {"1175133", "1175133"},
             Case {"", ""},
             Case {Prefix + "1175133?a=1&b=2", "1175133?a=1&b=2"},
             Case {Prefix + "9 ", "9 "},
             Case {InCapitals(Prefix) + "12", InCapitals(Prefix) + "12"},
             Case {"http://" + Prefix.substr(8) + "12", "http://" + Prefix.substr(8) + "12"},
         }) {
        FakeHost host;
        LookUpVideoDetail(host, c.address);
        // Stops the test here, because front() on an empty list is undefined.
        ASSERT_FALSE(host.Requests().empty());
        EXPECT_EQ(host.Requests().front(), DetailAddressFor(c.id)) << c.address;
    }
}

TEST(LookUpVideoDetail, FillsEveryFieldOnSuccess)
{
    FakeHost host;
    host.AnswerGet(DetailAddressFor("42"), Body(FullAnswer));
    // The zero byte in the middle shows that the picture is handled as bytes and not as text that
    // ends at a zero.
    host.AnswerGet("https://media.example/c.jpg", {0xFF, 0xD8, 0x00, 0xFF});
    const FoundPage found = LookUpVideoDetail(host, Prefix + "42");

    EXPECT_EQ(found.fileAddress, "https://media.example/v.mp4?x=1");
    EXPECT_EQ(found.cover, (Bytes {0xFF, 0xD8, 0x00, 0xFF}));
    ASSERT_TRUE(found.details);
    EXPECT_EQ(found.details->publisher, "发布者：发布的人");
    // The first ten characters of "2017-06-16 21:57:40" are the date, so the time of day falls
    // away.
    EXPECT_EQ(found.details->uploaded, "上传时间：2017-06-16");
    EXPECT_EQ(found.details->views, "播放量：12345");
    // Only the line breaks are turned back; other escapes stay as the answer wrote them, and a
    // backslash before a capital N also makes a line break.
    EXPECT_EQ(found.details->description, "第一行\r\n第二行 \\引\\ \\t \\\\ \\u0001 é \\\r\n");
    // Exactly two requests in this order: the cover's address comes out of the first answer, and
    // the video file itself is not fetched.
    EXPECT_THAT(host.Requests(), ElementsAre(DetailAddressFor("42"), "https://media.example/c.jpg"));
    EXPECT_FALSE(found.message);
}

TEST(LookUpVideoDetail, ReadsAnErrorStatusesAnswerButTakesNoErrorPageForTheCover)
{
    FakeHost host;
    host.AnswerGet(DetailAddressFor("42"), Body(FullAnswer), 500);
    host.AnswerGet("https://media.example/c.jpg", Body("<html>not found</html>"), 404);
    const FoundPage found = LookUpVideoDetail(host, "42");
    EXPECT_EQ(found.fileAddress, "https://media.example/v.mp4?x=1");
    // The cover is present but empty here. An absent one would not equal Bytes(), which is how
    // this differs from the error cases further down.
    EXPECT_EQ(found.cover, Bytes());
    EXPECT_FALSE(found.message);
}

TEST(LookUpVideoDetail, ShowsValuesInTheFormTheyCameIn)
{
    FakeHost host;
    host.AnswerGet(DetailAddressFor("7"), Body(R"({"message":"success","data":{"user":{"name":"a\"b"},
        "item":{"upload_time":1497621460123,"watched_num":"12万"}}})"));
    const FoundPage found = LookUpVideoDetail(host, "7");

    ASSERT_TRUE(found.details);
    EXPECT_EQ(found.details->publisher, "发布者：a\\b") << "the quote's backslash stays";
    EXPECT_EQ(found.details->uploaded, "上传时间：1497621460") << "a number is cut to 10 digits";
    EXPECT_EQ(found.details->views, "播放量：\"12万\"") << "a string keeps its quotes";
    EXPECT_EQ(found.fileAddress, "") << "missing fields are shown empty";
    EXPECT_EQ(found.cover, Bytes()) << "no cover address gives no picture";
    EXPECT_EQ(found.details->description, "");
}

TEST(LookUpVideoDetail, GivesOneErrorAndNothingElseToShow)
{
    struct Case {
        std::string answer;
        const char* shown;
    };
    // The message is compared with its case, so "Success" counts as an unknown error, and a
    // message other than success wins even when the answer carries a video address.
    for (const Case& c : {
             Case {R"({"message":"video not found"})", "未找到该视频！"},
             Case {R"({"message":"video hidden","data":{"item":{"video_playurl":"x"}}})", "视频被隐藏！"},
             Case {R"({"message":"Success","data":{"item":{"video_playurl":"x"}}})", "未知 / 其他错误！"},
             Case {R"({"code":-404})", "未知 / 其他错误！"},
             Case {"<html>502</html>", "未知 / 其他错误！"},
             Case {"", "未知 / 其他错误！"},
         }) {
        FakeHost host;
        // For the empty case nothing is stored, so the lookup gets what the host gives for an
        // address it has no answer for.
        if (!c.answer.empty())
            host.AnswerGet(DetailAddressFor("1"), Body(c.answer));
        const FoundPage found = LookUpVideoDetail(host, "1");
        EXPECT_EQ(found.message, Utf8 {c.shown}) << c.answer;
        EXPECT_FALSE(found.details || found.fileAddress || found.cover) << c.answer;
        EXPECT_EQ(host.Requests().size(), 1u) << "no cover request: " << c.answer;
    }
}

} // namespace
