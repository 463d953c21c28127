// The handlers of the 清晰度 menu, of media whose addresses expired and of 复制音频地址, on the
// recording fake Host: what is kept, what is asked, and what the window and the player are told.
#include "app/Program.h"

#include "core/ServiceHosts.h"
#include "support/Answers.h"
#include "support/DashAnswers.h"
#include "support/FakeHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

// The query is left open by the star, so one scripted answer serves the request whatever
// parameters it carries.
const std::string PlayAddresses = ApiSite + "/x/player/wbi/playurl*";
// Expected both when fresh addresses expire again at once and when the service refuses to give
// any.
const Utf8 AddressesGone {"视频地址已失效，且未能重新获取，请重新播放！"};

// The cid tells one set of addresses from another: Files() stands for those of the first Play,
// Files(300) for fresh ones the service gives later.
DashFiles Files(std::uint64_t cid = 244954665)
{
    DashFiles files;
    files.cid = cid;
    return files;
}

WebAnswer Answer(long status, const std::string& body)
{
    WebAnswer answer;
    answer.status = status;
    answer.body = Body(body);
    return answer;
}

WebAnswer AnswerOf(const DashFiles& files)
{
    return Answer(200, DashAnswer(files));
}

// The state after a main-site Play of `files` showed its file, which plays as `choice` chose.
GlobalState StateAfterAPlayOf(const DashFiles& files, const StreamChoice& choice = {})
{
    // This host serves only the setup. Each test brings its own, so the request made here never
    // counts among those the test expects.
    FakeHost asked;
    asked.AnswerWeb(PlayAddresses, AnswerOf(files));
    GlobalState state;
    LastPlay before;
    before.bvId = "BV1rp4y1e745";
    before.cid = files.cid;
    before.title = "分开的画面与声音";
    before.media.referrer = "https://www.bilibili.com/";
    before.media.userAgent = BrowserUserAgent;
    state.mainSiteFile
        = AskFileAgain(asked, asked, state.mainSite.identity, state.mainSite.session, before, choice);
    // An ASSERT cannot be used in a function that returns a value, so a failed setup is reported
    // here and the test still goes on to dereference mainSiteFile.
    EXPECT_TRUE(state.mainSiteFile && state.mainSiteFile->chosen);
    // 192K is the sound expected for a choice that names none, which is what every test here
    // starts from.
    state.shownFile = ShownFile {.audioAddress = DashSoundAddress(files, Audio192K)};
    return state;
}

TEST(OnQualityChosen, ReopensAtTheSameSecondWithTheStreamsChosenAndKeepsTheChoice)
{
    const DashFiles files = Files();
    GlobalState state = StateAfterAPlayOf(files);
    FakeHost host;
    // The seconds used here, such as 37.5 and 61.25, are exact in binary, so they can be compared
    // with EXPECT_EQ.
    host.PlayAt(37.5);
    const StreamChoice choice {.quality = 64, .codec = VideoCodec::Hevc, .audio = Audio132K};

    OnQualityChosen(host, state, choice);

    EXPECT_EQ(host.KeptStreamChoice(), choice);
    // The answer to the Play already holds every stream, so changing the choice costs no request.
    EXPECT_THAT(host.Requests(), IsEmpty());
    // Stops the test when nothing was opened, as front() on an empty list is undefined.
    ASSERT_THAT(host.PlayerMedia(), SizeIs(1));
    const MediaRequest& media = host.PlayerMedia().front();
    EXPECT_EQ(media.startSeconds, 37.5);
    EXPECT_EQ(media.addresses.front(), DashPictureAddress(files, {64, VideoCodec::Hevc}));
    EXPECT_EQ(media.audioAddresses.front(), DashSoundAddress(files, Audio132K));
    EXPECT_EQ(media.referrer, "https://www.bilibili.com/");
    // The address box has to follow the picture that now plays, and its hint names the quality and
    // codec of that picture.
    EXPECT_EQ(host.EditText(Control::下载地址框), DashPictureAddress(files, {64, VideoCodec::Hevc}));
    EXPECT_EQ(host.Hint(Control::下载地址框), "720P 准高清 · HEVC");
    ASSERT_THAT(host.QualityMenus(), SizeIs(1));
    EXPECT_EQ(host.QualityMenus().front().current, choice);
    EXPECT_THAT(host.AudioOffers(), ElementsAre(true));
    EXPECT_EQ(state.shownFile->audioAddress, DashSoundAddress(files, Audio132K));
    EXPECT_EQ(state.mainSiteFile->media, media) << "a save takes what plays";
}

// After a Play of the short-video section, or one that found no file, the choice is only kept.
TEST(OnQualityChosen, WithoutAMainSiteFileShownOnlyKeepsTheChoice)
{
    GlobalState state = StateAfterAPlayOf(Files());
    // mainSiteFile stays set, so the handler has to go by shownFile: the older main-site file must
    // not be reopened over what is shown now.
    state.shownFile.reset();
    FakeHost host;
    OnQualityChosen(host, state, {.quality = 32});
    EXPECT_EQ(host.KeptStreamChoice(), StreamChoice {.quality = 32});
    EXPECT_THAT(host.PlayerMedia(), IsEmpty());
    EXPECT_THAT(host.QualityMenus(), IsEmpty());
}

TEST(OnMediaExpired, AsksOnceForFreshAddressesWithTheKeptChoiceAndGoesOnAtTheSecond)
{
    GlobalState state = StateAfterAPlayOf(Files());
    const DashFiles fresh = Files(300);
    FakeHost host;
    // The state was built with the default choice, so a picture of quality 32 below can only come
    // from the choice the host keeps. It names no codec and no sound, for which AVC and 192K are
    // expected.
    host.KeepStreamChoice({.quality = 32});
    host.AnswerWeb(PlayAddresses, AnswerOf(fresh));

    OnMediaExpired(host, state, 61.25);

    EXPECT_THAT(host.WebRequestUrls(), SizeIs(1));
    ASSERT_THAT(host.PlayerMedia(), SizeIs(1));
    EXPECT_EQ(host.PlayerMedia().front().startSeconds, 61.25);
    EXPECT_EQ(host.PlayerMedia().front().addresses.front(), DashPictureAddress(fresh, {32, VideoCodec::Avc}));
    EXPECT_EQ(host.PlayerMedia().front().audioAddresses.front(), DashSoundAddress(fresh, Audio192K));
    EXPECT_EQ(host.EditText(Control::下载地址框), DashPictureAddress(fresh, {32, VideoCodec::Avc}));
    EXPECT_EQ(state.shownFile->audioAddress, DashSoundAddress(fresh, Audio192K));
    // The answer was built for cid 300, yet the state keeps the cid that was played: only the
    // addresses are renewed.
    EXPECT_EQ(state.mainSiteFile->cid, 244954665u) << "the same part";
    EXPECT_THAT(host.Messages(), IsEmpty());
}

// The service gives the addresses that just expired: they are not asked for again in a loop, while
// fresh ones that expire in their turn are.
TEST(OnMediaExpired, AsksOnceForEachExpiryOfFreshAddresses)
{
    const DashFiles files = Files();
    GlobalState state = StateAfterAPlayOf(files);
    FakeHost host;
    // Two answers in turn: the first repeats the addresses that have just expired, the second
    // brings others.
    host.AnswerWebThen(PlayAddresses, AnswerOf(files));
    host.AnswerWebThen(PlayAddresses, AnswerOf(Files(300)));

    OnMediaExpired(host, state, 10);
    EXPECT_THAT(host.WebRequestUrls(), SizeIs(1));
    EXPECT_THAT(host.PlayerMedia(), SizeIs(1));
    EXPECT_THAT(host.Messages(), IsEmpty());

    // The expiry at second 10 used up the one request for these addresses. When they expire again
    // at 11, the count stays at one and the error is shown instead.
    OnMediaExpired(host, state, 11);
    EXPECT_THAT(host.WebRequestUrls(), SizeIs(1)) << "the same addresses expired again";
    EXPECT_THAT(host.PlayerMedia(), SizeIs(1));
    EXPECT_THAT(host.Messages(), ElementsAre(Message {AddressesGone.bytes, MessageStyle::Error}));

    // Choosing quality 16 opens other addresses from the streams already held, which is the second
    // opening and makes no request. Their expiry at 12 may therefore ask again: the second
    // request, and the third opening.
    OnQualityChosen(host, state, {.quality = 16});
    OnMediaExpired(host, state, 12);
    EXPECT_THAT(host.WebRequestUrls(), SizeIs(2)) << "other addresses played";
    ASSERT_THAT(host.PlayerMedia(), SizeIs(3));
    EXPECT_EQ(
        host.PlayerMedia().back().addresses.front(), DashPictureAddress(Files(300), {16, VideoCodec::Avc}));
    EXPECT_EQ(host.PlayerMedia().back().startSeconds, 12);
}

TEST(OnMediaExpired, WhenTheServiceRefusesSaysSoAndReopensNothing)
{
    // Three ways to get no addresses: an error code inside an HTTP 200 answer, an HTTP error with
    // an empty body, and no answer at all. Each starts from a state of its own, so that none
    // counts as a repeated expiry of the one before.
    for (const WebAnswer& refusal : {Answer(200, R"({"code":-404,"message":"啥都木有"})"), Answer(412, ""),
             WebAnswer::Failed(WebFailure::TimedOut)}) {
        GlobalState state = StateAfterAPlayOf(Files());
        // A copy, since the handler works on the state itself and the old media is compared with
        // it afterwards.
        const LastPlay before = *state.mainSiteFile;
        FakeHost host;
        host.AnswerWeb(PlayAddresses, refusal);
        OnMediaExpired(host, state, 5);
        EXPECT_THAT(host.Messages(), ElementsAre(Message {AddressesGone.bytes, MessageStyle::Error}));
        EXPECT_THAT(host.PlayerMedia(), IsEmpty());
        EXPECT_EQ(state.mainSiteFile->media, before.media);
    }
}

TEST(OnMediaExpired, AfterAPlayOfTheShortVideoSectionAsksNothing)
{
    GlobalState state = StateAfterAPlayOf(Files());
    state.shownFile.reset();
    FakeHost host;
    OnMediaExpired(host, state, 5);
    // Requests of any kind count here, and the missing message matters too: an expiry with no
    // main-site file shown is not an error to tell.
    EXPECT_THAT(host.Requests(), IsEmpty());
    EXPECT_THAT(host.PlayerMedia(), IsEmpty());
    EXPECT_THAT(host.Messages(), IsEmpty());
}

TEST(OnCopyAudioClicked, CopiesTheSoundsAddressAndSaysSo)
{
    const DashFiles files = Files();
    GlobalState state = StateAfterAPlayOf(files);
    FakeHost host;
    OnCopyAudioClicked(host, state);
    EXPECT_THAT(host.Clipboard(), ElementsAre(DashSoundAddress(files, Audio192K)));
    EXPECT_THAT(host.Messages(), ElementsAre(Message {"复制成功！", MessageStyle::Information}));

    state.shownFile->audioAddress.clear();
    // A second host, because the first already holds the message of the successful copy.
    FakeHost silent;
    OnCopyAudioClicked(silent, state);
    EXPECT_THAT(silent.Messages(), IsEmpty()) << "nothing is offered to copy";
}

} // namespace
