/*
 * Runs the Play handler against a fake host that serves canned answers by address and records
 * requests, player calls, messages and busy changes. A test types a text, registers answers, calls
 * OnPlayClicked with a state of its own and then compares the records, whose order matters. Some
 * tests start from a state that already holds an earlier video and comments, which shows what a
 * Play replaces and what it keeps. Others follow how the typed text decides between the main-site
 * and the short-video route.
 */
#include "app/Program.h"
#include "shortvideo/Comments.h"
#include "shortvideo/VideoDetail.h"

#include "shortvideo/text/ResponseText.h"
#include "support/Answers.h"
#include "support/FakeHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

// Built with the program's own address functions, so these tests check the order and choice of
// requests and not the spelling of the addresses.
const Text Detail = DetailRequestAddress("5");
const Text Replies = ReplyRequestAddress("5");
const std::string OneReply
    = R"({"data":{"replies":[{"floor":1,"content":{"message":"hi"},"member":{"uname":"u"}}]}})";

// Each list holds "old" and the address is a recognisable one, so that a leftover value can be
// told from a fresh one in the checks.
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
    // The answer names no cover, yet the cover step still runs: it shows up as the request for ""
    // between detail and comments.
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
    // The reply has no avatar field. An empty entry is stored for it, which keeps the three
    // comment lists at the same length.
    EXPECT_THAT(state.comments.CommentAvatars, ElementsAre(""));
    EXPECT_EQ(host.Rows().size(), 1u);
    EXPECT_THAT(host.BusyChanges(), ElementsAre(true, false));
}

// A host that notes what the player was told before each request went out.
class PlayerSeenAtEachRequest : public FakeHost {
public:
    // One entry per request, each a copy of all player calls made up to that moment.
    std::vector<std::vector<std::string>> seen;

    // The note is taken before the call is passed on. Every way of asking is overridden, so the
    // first entry belongs to the first request whichever route a Play takes.
    Bytes HttpGet(const std::string& address, ErrorStatus errorStatus) override
    {
        seen.push_back(PlayerCalls());
        return FakeHost::HttpGet(address, errorStatus);
    }
    WebAnswer HttpGet(const WebRequest& request) override
    {
        seen.push_back(PlayerCalls());
        return FakeHost::HttpGet(request);
    }
    void HttpGetSideBySide(const std::vector<WebRequest>& requests,
        const std::function<void(std::size_t index, WebAnswer answer)>& answered) override
    {
        seen.push_back(PlayerCalls());
        FakeHost::HttpGetSideBySide(requests, answered);
    }
};

TEST(OnPlayClicked, StopsTheVideoBeforeAskingAnythingOfTheNextOne)
{
    // One text for each route: a short-video page and a main-site page.
    for (const Text& typed : {VideoPagePrefix + "5", Text("https://www.bilibili.com/video/BV117411r7R1/")}) {
        SCOPED_TRACE(typed);
        PlayerSeenAtEachRequest host;
        host.TypeInto(Control::地址框, typed);
        GlobalState state = StateOfAnEarlierPlay();
        OnPlayClicked(host, state);
        // Must stop the test here, because front() on an empty vector is undefined.
        ASSERT_FALSE(host.seen.empty());
        // An exact match: the player has been closed and has not yet been given any address.
        EXPECT_THAT(host.seen.front(), ElementsAre("close"));
    }
}

// After the failed lookup no cover is requested, so only two requests go out. CurrentPlayUrl is
// left alone, which is why the player is handed earlier.mp4 again.
TEST(OnPlayClicked, AfterAFailedLookupLoadsCommentsAndPlaysTheEarlierVideo)
{
    FakeHost host;
    host.TypeInto(Control::地址框, "5");
    host.AnswerGet(Detail, Body(R"({"message":"video not found"})"));
    host.AnswerGet(Replies, Body(OneReply));
    GlobalState state = StateOfAnEarlierPlay();
    OnPlayClicked(host, state);

    EXPECT_THAT(host.Messages(), ElementsAre(Message {"未找到该视频！", MessageStyle::Error}));
    EXPECT_THAT(host.Requests(), ElementsAre(Detail, Replies));
    EXPECT_THAT(host.PlayerCalls(), ElementsAre("close", "URL=https://media.example/earlier.mp4"));
    EXPECT_THAT(state.comments.CommentTexts, ElementsAre("hi"));
}

// A share text holds its video's address among other words; the search reads the text in UTF-8,
// since in the local code page the second byte of a Chinese character may be an ASCII letter
// ("丅" is 0x81 'B'), and a text that names no main-site page goes to the short-video section as
// it was typed.
TEST(OnPlayClicked, PlaysTheMainSitePageThatATextNamesAndSendsAnyOtherTextToTheShortVideoSection)
{
    const std::string view = "https://api.bilibili.com/x/web-interface/view";
    struct Case {
        std::string typed;
        std::string mainSiteRequest; // of the main-site Play; none for a short-video Play
    };
    // The b23.tv link is requested as it stands, while a page address is reduced to its BV id and
    // loses its query. An id alone is found between Chinese words. "丅V117411r7R1" would contain
    // "BV117411r7R1" if its bytes were read in the local code page, so it must count as a text
    // without an id.
    for (const Case& c : {
             Case {"【某某视频】 https://b23.tv/AbCdEfG", "https://b23.tv/AbCdEfG"},
             Case {"看看这个\nhttps://www.bilibili.com/video/BV117411r7R1/?share_source=copy_web",
                 view + "?bvid=BV117411r7R1"},
             Case {"快来看BV117411r7R1！", view + "?bvid=BV117411r7R1"},
             Case {"丅V117411r7R1", ""},
             Case {std::string("视频 ") + VideoPagePrefix + "5", ""},
             Case {"5", ""},
         }) {
        SCOPED_TRACE(c.typed);
        FakeHost host;
        host.TypeInto(Control::地址框, c.typed);
        GlobalState state;
        // No answers are registered, so the Play itself fails; only the addresses it asks for
        // matter.
        OnPlayClicked(host, state);
        if (c.mainSiteRequest.empty()) {
            EXPECT_THAT(host.WebRequestUrls(), testing::IsEmpty());
            // Only the first request is compared, since the one for the comments follows it. at()
            // throws if nothing was requested, where [] would be undefined.
            EXPECT_EQ(host.Requests().at(0), DetailRequestAddress(VideoIdOf(c.typed)));
        } else {
            // Contains and not ElementsAre, so further main-site requests of the same Play do not
            // matter.
            EXPECT_THAT(host.WebRequestUrls(), testing::Contains(c.mainSiteRequest));
            EXPECT_THAT(host.Requests(), testing::IsEmpty());
        }
    }
}

// Nothing is typed and the state is new, so the id and CurrentPlayUrl are both empty. The requests
// still go out, and the player gets "URL=" with nothing after it.
TEST(OnPlayClicked, OnAFirstFailedPlayGivesThePlayerTheEmptyAddress)
{
    FakeHost host;
    GlobalState state;
    OnPlayClicked(host, state);
    EXPECT_THAT(host.Requests(), ElementsAre(DetailRequestAddress(""), ReplyRequestAddress("")));
    EXPECT_THAT(host.PlayerCalls(), ElementsAre("close", "URL="));
    EXPECT_TRUE(host.Rows().empty());
}

} // namespace
