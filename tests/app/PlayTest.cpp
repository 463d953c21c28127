/*
 * Drives the Play handler through a fake host with canned answers and checks what it asked for,
 * told the player and stored. The cases are a Play that succeeds, one whose lookup fails after an
 * earlier video, and one that fails with nothing played before. The earlier state is filled with
 * marker values, so the checks can tell replaced data from kept data.
 */
#include "app/Program.h"
#include "comments/Comments.h"
#include "video/VideoDetail.h"

#include "platform/conversion/TextConversion.h"
#include "support/Answers.h"
#include "support/FakeHost.h"
#include "text/ResponseText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

const Text Detail = DetailRequestAddress("5");
const Text Replies = ReplyRequestAddress("5");
const std::string OneReply
    = R"({"data":{"replies":[{"floor":1,"content":{"message":"hi"},"member":{"uname":"u"}}]}})";

// The comments are expected to be replaced in either outcome, but the address only when the lookup
// succeeds.
GlobalState StateOfAnEarlierPlay()
{
    GlobalState state;
    state.comments = {.CommentTexts = {"old"}, .CommentAuthors = {"old"}, .CommentAvatars = {"old"}};
    state.CurrentPlayUrl = "https://media.example/earlier.mp4";
    return state;
}

TEST(OnPlayClicked, RunsEveryStepInOrder)
{
    FakeHost host;
    host.TypeInto(Control::地址框, VideoPagePrefix + "5");
    // Without a cover address in this answer, the cover request goes out with an empty one.
    host.AnswerGet(Detail,
        Body(R"({"message":"success","data":{"item":{"video_playurl":"https://media.example/5.mp4"}}})"));
    host.AnswerGet(Replies, Body(OneReply));
    GlobalState state = StateOfAnEarlierPlay();
    OnPlayClicked(host, state);

    EXPECT_THAT(host.Requests(), ElementsAre(Detail, "", Replies)) << "detail, its (empty) cover, comments";
    EXPECT_THAT(host.AnnouncedRequests(), ElementsAre(Replies)) << "announced before the detail request";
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

    // The expected text goes through Local() because the message is compared byte for byte, so
    // both sides need the same encoding.
    EXPECT_THAT(host.Messages(), ElementsAre(Message {Local("未找到该视频！"), MessageStyle::Error}));
    // There is no cover request between the two, unlike in a Play that succeeds.
    EXPECT_THAT(host.Requests(), ElementsAre(Detail, Replies));
    EXPECT_THAT(host.PlayerCalls(), ElementsAre("close", "URL=https://media.example/earlier.mp4"));
    EXPECT_THAT(state.comments.CommentTexts, ElementsAre("hi"));
}

TEST(OnPlayClicked, OnAFirstFailedPlayGivesThePlayerTheEmptyAddress)
{
    FakeHost host;
    GlobalState state;
    OnPlayClicked(host, state);
    // An empty address box does not stop the Play: detail and comments are both requested with an
    // empty id.
    EXPECT_THAT(host.Requests(), ElementsAre(DetailRequestAddress(""), ReplyRequestAddress("")));
    EXPECT_THAT(host.PlayerCalls(), ElementsAre("close", "URL="));
    EXPECT_TRUE(host.Rows().empty());
}

} // namespace
