#include "shortvideo/VideoDetail.h"

#include "platform/conversion/TextConversion.h"
#include "shortvideo/text/ResponseText.h"
#include "support/Answers.h"
#include "support/FakeHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

const Text Prefix = VideoPagePrefix;

Text DetailAddressFor(const Text& id)
{
    return "https://" + DetailApiHost + "/clip/v1/video/detail?video_id=" + id + "&need_playurl=1";
}

const std::string FullAnswer = R"({"code":0,"message":"success","data":{
    "user":{"name":"发布的人"},
    "item":{"video_playurl":"https://media.example/v.mp4?x=1","first_pic":"https://media.example/c.jpg",
            "upload_time":"2017-06-16 21:57:40","watched_num":12345,
            "description":"第一行\n第二行 \"引\" \t \\ \u0001 é \\N"}}})";

TEST(LookUpVideoDetail, AsksForTheIdThatFollowsThePagePrefix)
{
    struct Case {
        Text address;
        Text id;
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
        Text playUrl;
        LookUpVideoDetail(host, playUrl, c.address);
        ASSERT_FALSE(host.Requests().empty());
        EXPECT_EQ(host.Requests().front(), DetailAddressFor(c.id)) << c.address;
    }
}

TEST(LookUpVideoDetail, FillsEveryFieldOnSuccess)
{
    FakeHost host;
    host.AnswerGet(DetailAddressFor("42"), Body(FullAnswer));
    host.AnswerGet("https://media.example/c.jpg", {0xFF, 0xD8, 0x00, 0xFF});
    Text playUrl = "old";
    LookUpVideoDetail(host, playUrl, Prefix + "42");

    EXPECT_EQ(playUrl, "https://media.example/v.mp4?x=1");
    EXPECT_EQ(host.EditText(Control::下载地址框), playUrl);
    EXPECT_EQ(host.PictureOf(Control::封面), (Bytes {0xFF, 0xD8, 0x00, 0xFF}));
    EXPECT_EQ(host.Caption(Control::发布者), Local("发布者：发布的人"));
    EXPECT_EQ(host.Caption(Control::上传时间), Local("上传时间：2017-06-16"));
    EXPECT_EQ(host.Caption(Control::播放量), Local("播放量：12345"));
    // Only the line breaks are turned back; other escapes stay as the answer wrote them, and a
    // backslash before a capital N also makes a line break.
    EXPECT_EQ(host.Caption(Control::描述), Local("第一行\r\n第二行 \\引\\ \\t \\\\ \\u0001 é \\\r\n"));
    EXPECT_THAT(host.Requests(), ElementsAre(DetailAddressFor("42"), "https://media.example/c.jpg"));
    EXPECT_TRUE(host.Messages().empty());
}

TEST(LookUpVideoDetail, ReadsAnErrorStatusesAnswerButTakesNoErrorPageForTheCover)
{
    FakeHost host;
    host.AnswerGet(DetailAddressFor("42"), Body(FullAnswer), 500);
    host.AnswerGet("https://media.example/c.jpg", Body("<html>not found</html>"), 404);
    Text playUrl;
    LookUpVideoDetail(host, playUrl, "42");
    EXPECT_EQ(playUrl, "https://media.example/v.mp4?x=1");
    EXPECT_EQ(host.PictureOf(Control::封面), Bytes());
    EXPECT_TRUE(host.Messages().empty());
}

TEST(LookUpVideoDetail, ShowsValuesInTheFormTheyCameIn)
{
    FakeHost host;
    host.AnswerGet(DetailAddressFor("7"), Body(R"({"message":"success","data":{"user":{"name":"a\"b"},
        "item":{"upload_time":1497621460123,"watched_num":"12万"}}})"));
    Text playUrl = "old";
    LookUpVideoDetail(host, playUrl, "7");

    EXPECT_EQ(host.Caption(Control::发布者), Local("发布者：a\\b")) << "the quote's backslash stays";
    EXPECT_EQ(host.Caption(Control::上传时间), Local("上传时间：1497621460"))
        << "a number is cut to 10 digits";
    EXPECT_EQ(host.Caption(Control::播放量), Local("播放量：\"12万\"")) << "a string keeps its quotes";
    EXPECT_EQ(playUrl, "") << "missing fields are shown empty";
    EXPECT_EQ(host.EditText(Control::下载地址框), "");
    EXPECT_EQ(host.PictureOf(Control::封面), Bytes()) << "no cover address gives no picture";
    EXPECT_EQ(host.Caption(Control::描述), "");
}

TEST(LookUpVideoDetail, ShowsOneErrorAndLeavesTheWindowAsItWas)
{
    struct Case {
        std::string answer;
        const char* shown;
    };
    for (const Case& c : {
             Case {R"({"message":"video not found"})", "未找到该视频！"},
             Case {R"({"message":"video hidden","data":{"item":{"video_playurl":"x"}}})", "视频被隐藏！"},
             Case {R"({"message":"Success","data":{"item":{"video_playurl":"x"}}})", "未知 / 其他错误！"},
             Case {R"({"code":-404})", "未知 / 其他错误！"},
             Case {"<html>502</html>", "未知 / 其他错误！"},
             Case {"", "未知 / 其他错误！"},
         }) {
        FakeHost host;
        if (!c.answer.empty())
            host.AnswerGet(DetailAddressFor("1"), Body(c.answer));
        Text playUrl = "https://media.example/earlier.mp4";
        LookUpVideoDetail(host, playUrl, "1");
        EXPECT_THAT(host.Messages(), ElementsAre(Message {Local(c.shown), MessageStyle::Error})) << c.answer;
        EXPECT_FALSE(host.WroteAnyControl()) << c.answer;
        EXPECT_EQ(playUrl, "https://media.example/earlier.mp4") << c.answer;
        EXPECT_EQ(host.Requests().size(), 1u) << "no cover request: " << c.answer;
    }
}

} // namespace
