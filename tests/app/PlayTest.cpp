#include "app/Program.h"

#include "platform/conversion/TextConversion.h"
#include "support/Answers.h"
#include "support/FakeHost.h"
#include "text/ResponseText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

const Text Detail = "https://api.vc.bilibili.com/clip/v1/video/detail?video_id=5&need_playurl=1";
const Text Replies = "https://api.bilibili.com/x/v2/reply?type=5&pn=1&oid=5&sort=1";
const std::string OneReply
    = R"({"data":{"replies":[{"floor":1,"content":{"message":"hi"},"member":{"uname":"u"}}]}})";

GlobalState StateOfAnEarlierPlay()
{
    return {{{"old"}, {"old"}, {"old"}}, "https://media.example/earlier.mp4"};
}

TEST(OnPlayClicked, RunsEveryStepInOrder)
{
    FakeHost host;
    host.TypeInto(Control::地址框, "https://vc.bilibili.com/video/5");
    host.AnswerGet(Detail,
        Body(R"({"message":"success","data":{"item":{"video_playurl":"https://media.example/5.mp4"}}})"));
    host.AnswerGet(Replies, Body(OneReply));
    GlobalState state = StateOfAnEarlierPlay();
    OnPlayClicked(host, state);

    EXPECT_THAT(host.Requests(), ElementsAre(Detail, "", Replies)) << "detail, its (empty) cover, comments";
    EXPECT_THAT(host.PlayerCalls(), ElementsAre("close", "URL=https://media.example/5.mp4"));
    EXPECT_EQ(state.CurrentPlayUrl, "https://media.example/5.mp4");
    EXPECT_THAT(state.comments.CommentTexts, ElementsAre("hi")) << "the earlier comments are gone";
    EXPECT_THAT(state.comments.CommentAuthors, ElementsAre("u"));
    EXPECT_THAT(state.comments.CommentAvatars, ElementsAre(""));
    EXPECT_EQ(host.Rows().size(), 1u);
    EXPECT_THAT(host.BusyChanges(), ElementsAre(true, false));
}

TEST(OnPlayClicked, AfterAFailedLookupLoadsCommentsAndPlaysTheEarlierVideo)
{
    FakeHost host;
    host.TypeInto(Control::地址框, "5");
    host.AnswerGet(Detail, Body(R"({"message":"video not found"})"));
    host.AnswerGet(Replies, Body(OneReply));
    GlobalState state = StateOfAnEarlierPlay();
    OnPlayClicked(host, state);

    EXPECT_THAT(host.Messages(), ElementsAre(Message {Local("未找到该视频！"), MessageStyle::Error}));
    EXPECT_THAT(host.Requests(), ElementsAre(Detail, Replies));
    EXPECT_THAT(host.PlayerCalls(), ElementsAre("close", "URL=https://media.example/earlier.mp4"));
    EXPECT_THAT(state.comments.CommentTexts, ElementsAre("hi"));
}

TEST(OnPlayClicked, OnAFirstFailedPlayGivesThePlayerTheEmptyAddress)
{
    FakeHost host;
    GlobalState state;
    OnPlayClicked(host, state);
    EXPECT_THAT(host.Requests(),
        ElementsAre("https://api.vc.bilibili.com/clip/v1/video/detail?video_id=&need_playurl=1",
            "https://api.bilibili.com/x/v2/reply?type=5&pn=1&oid=&sort=1"));
    EXPECT_THAT(host.PlayerCalls(), ElementsAre("close", "URL="));
    EXPECT_TRUE(host.Rows().empty());
}

} // namespace
