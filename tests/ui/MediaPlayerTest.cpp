/*
 * Plays real video in a MediaPlayer window from a fake web service and judges the outcome from two
 * sides: what the player's properties report and which requests the service recorded. Open only
 * starts a load, so the tests run the Qt event loop until a property takes the wanted value or
 * time runs out, and then look at the requests. Tests of separate picture and sound streams first
 * swap the service's routes for ones that demand the site's referrer and send slowly. An idle
 * player looks the same before a load as after a failed one, so tests that expect failure wait a
 * little before they look.
 */
#include "ui/MediaPlayer.h"
#include "support/DelayProxy.h"
#include "support/FakeService.h"
#include "support/ShortVideo.h"
#include "support/TestStreams.h"

#include <QApplication>
#include <QJsonObject>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

class MediaPlayerTest : public testing::Test {
protected:
    // The second route is served only to the site's referrer, while the player is given another
    // page as its own, so a plain Open of /site-only.mp4 is refused. The player keeps tls-verify
    // on and so is handed the service's CA file.
    MediaPlayerTest()
        : service({{"/short.mp4", QJsonObject {{"file", ShortVideo()}, {"type", "video/mp4"}}},
            {"/site-only.mp4",
                QJsonObject {{"file", ShortVideo()}, {"type", "video/mp4"},
                    {"referer", "https://www.bilibili.com/"}}}})
        , player(nullptr, PlayerOptions {"https://pages.example/", "Clipscope-test/1"},
              NetworkOverrides {FakeService::CaFile(), {}})
    {
        player.resize(490, 373);
        player.show();
    }

    // Runs the event loop while it polls, so the player goes on working meanwhile. It returns true
    // at once if the property already has the value, and false after 20 seconds without it. A
    // value that also held before the step under test therefore proves nothing without a wait
    // first.
    bool PlayerSays(const char* property, const QString& value)
    {
        return QTest::qWaitFor([&] { return player.Property(property) == value; }, 20'000);
    }

    // With no media the property has no number in it and reads as 0, so a positive bound is not
    // met before playback has got there.
    bool PlayerReaches(double seconds)
    {
        return QTest::qWaitFor([&] { return player.Property("time-pos").toDouble() >= seconds; }, 20'000);
    }

    // As dragging the bar's slider there does.
    void SeekTo(int seconds)
    {
        // The signal is emitted by hand and the slider's own value stays as it was. Should no
        // slider have this accessible name, nothing is sent and the caller's wait for the new
        // position fails.
        for (auto* slider : player.findChildren<QSlider*>())
            if (slider->accessibleName() == QString::fromUtf8("播放进度"))
                emit slider->sliderMoved(seconds);
    }

    // Compares the whole target, query included, and keeps the service's order. An address that
    // was not asked for gives an empty list, so callers check for that before they loop over the
    // result.
    std::vector<FakeService::Request> RequestsFor(const std::string& target) const
    {
        std::vector<FakeService::Request> found;
        for (const FakeService::Request& request : service.Requests())
            if (request.target == target)
                found.push_back(request);
        return found;
    }

    // Declared before the player, so it is built first and still there while the player is being
    // destroyed.
    FakeService service;
    MediaPlayer player;
};

// The service's stream addresses: their queries hold commas.
const std::string PictureTarget
    = "/upgcxcode/v-30080.m4s?e=ig8euxZM2rNcNbdl&uparams=e,uipk,nbs,deadline&orderid=0,3";
const std::string SoundTarget
    = "/upgcxcode/a-30280.m4s?e=ig8euxZM2rNcNbdl&uparams=e,uipk,nbs,deadline&orderid=0,3";
// This value has a comma and a semicolon inside it, so comparing it whole in the recorded requests
// also shows that it was not cut at either.
const std::string BrowserAgent
    = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";

// A stream served as the service serves it: only to the site's pages, at `rate` bytes a second,
// so that what lies ahead is fetched afresh after a seek.
QJsonObject Stream(const QString& file, int rate = 20'000)
{
    return {{"file", file}, {"type", "video/mp4"}, {"referer", "https://www.bilibili.com/"}, {"rate", rate}};
}

// The 0 is the second to start from. An empty list of sounds asks for a silent video.
MediaRequest StreamsRequest(std::vector<std::string> pictures, std::vector<std::string> sounds)
{
    return {std::move(pictures), "https://www.bilibili.com/", BrowserAgent, 0, std::move(sounds)};
}

// Walks the tracks from 0 to count - 1. Without media the count reads as 0, so the answer is
// false.
bool HasTrack(const MediaPlayer& player, const QString& type)
{
    const int tracks = player.Property("track-list/count").toInt();
    for (int track = 0; track < tracks; ++track)
        if (player.Property(("track-list/" + std::to_string(track) + "/type").c_str()) == type)
            return true;
    return false;
}

// Tells a request for a later part of a file from one for its beginning: "bytes=4096-" counts,
// "bytes=0-" and "bytes=0-99" do not, and neither does a request without a range, whose header
// reads as empty text.
bool ResumedPartWay(const FakeService::Request& request)
{
    const QString range = request.headers["range"].toString();
    return range.startsWith("bytes=") && !range.startsWith("bytes=0-");
}

// Properties come back as text, so the numbers are compared with their six decimals.
TEST_F(MediaPlayerTest, StartsWithNoMediaAndTheFormsSettings)
{
    EXPECT_EQ(player.Property("idle-active"), "yes");
    EXPECT_EQ(player.Property("volume"), "50.000000");
    EXPECT_EQ(player.Property("mute"), "no");
    EXPECT_EQ(player.Property("speed"), "1.000000");
    EXPECT_EQ(player.Property("ytdl"), "no");
    EXPECT_EQ(player.Property("tls-verify"), "yes");
}

TEST_F(MediaPlayerTest, PlaysAWebAddressAtOnceAndCloseReleasesIt)
{
    const QString url = QString::fromStdString(service.Url("/short.mp4"));
    player.Open(url);
    // The address shows in the playlist before any picture is decoded, so playback itself is
    // awaited separately below.
    ASSERT_TRUE(PlayerSays("playlist/0/filename", url));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.Property("time-pos").toDouble() > 0; }, 20'000))
        << "the video plays without a separate play command";
    EXPECT_EQ(player.Property("pause"), "no");

    // The first request must already carry the referrer and user agent from the PlayerOptions in
    // the fixture. The emptiness check guards front().
    const auto requests = service.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().headers["referer"].toString(), "https://pages.example/");
    EXPECT_EQ(requests.front().headers["user-agent"].toString(), "Clipscope-test/1");

    // Closing must also drop the playlist entry, or the player would merely be stopped with the
    // media still listed.
    player.Close();
    EXPECT_TRUE(PlayerSays("idle-active", "yes"));
    EXPECT_EQ(player.Property("playlist-count"), "0");
}

// Space pauses and plays on, and the wheel over the volume slider turns the volume.
TEST_F(MediaPlayerTest, AnswersSpaceAndTheWheelAsPlayersDo)
{
    player.Open(QString::fromStdString(service.Url("/short.mp4")));
    // Playback must be under way before the keys are sent, so that the change of pause comes from
    // Space and not from loading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.Property("time-pos").toDouble() > 0; }, 20'000));
    player.setFocus();
    QTest::keyClick(&player, Qt::Key_Space);
    EXPECT_TRUE(PlayerSays("pause", "yes"));
    QTest::keyClick(&player, Qt::Key_Space);
    EXPECT_TRUE(PlayerSays("pause", "no"));

    QSlider* volume = nullptr;
    for (auto* slider : player.findChildren<QSlider*>())
        if (slider->accessibleName() == QString::fromUtf8("音量"))
            volume = slider;
    ASSERT_NE(volume, nullptr);
    const QPoint middle = volume->rect().center();
    // An angle of 120 is one notch of an ordinary wheel, turned away from the user.
    QWheelEvent up(middle, volume->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so the slider can be checked right away. The player's
    // own volume may follow later and is waited for. Both start at 50.
    QApplication::sendEvent(volume, &up);
    EXPECT_GT(volume->value(), 50);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.Property("volume").toDouble() > 50; }, 5'000));
}

TEST_F(MediaPlayerTest, OpensOnlyHttpAndHttpsAddresses)
{
    for (const QString& address : {QString(""), QString("file://" + ShortVideo()), ShortVideo(),
             QString("ftp://127.0.0.1/short.mp4"), QString("av://lavfi:testsrc")}) {
        player.Open(address);
        // The player was idle before the call too; the pause gives a load that did start time to
        // show.
        QTest::qWait(200);
        EXPECT_EQ(player.Property("idle-active"), "yes") << address.toStdString();
        EXPECT_EQ(player.Property("playlist-count"), "0") << address.toStdString();
    }
}

TEST_F(MediaPlayerTest, AFailedLoadLeavesThePlayerEmpty)
{
    player.Open(QString::fromStdString(service.Url("/missing.mp4")));
    // Without this pause the check below could pass on the idle state from before the load began.
    QTest::qWait(500);
    EXPECT_TRUE(PlayerSays("idle-active", "yes"));
}

// Media that the service serves with conditions: the first address that opens plays, from the
// start asked for, and every request for it sends the media's referrer and user agent.
TEST_F(MediaPlayerTest, PlaysTheFirstOfTheMediasAddressesThatOpensWithItsHeaderFields)
{
    const std::string served = service.Url("/site-only.mp4");
    // Of the four addresses the first and third have no route, the second is a local file that
    // would play if it were let through, and the fourth is served. The last value asks for a start
    // at 1.0 second.
    player.Open(MediaRequest {{service.Url("/missing.mp4"), "file://" + ShortVideo().toStdString(),
                                  service.Url("/also-missing.mp4"), served},
        "https://www.bilibili.com/", "Browser/2", 1.0});
    ASSERT_TRUE(PlayerSays("playlist/0/filename", QString::fromStdString(served)));
    // Waits for a position to exist at all, not for one above 0, so that the first one seen can be
    // compared with the start asked for. The bound of 0.9 leaves a tenth of a second of slack.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.Property("time-pos").isEmpty(); }, 20'000));
    EXPECT_GE(player.Property("time-pos").toDouble(), 0.9) << "started where the media asks";

    std::vector<std::string> targets;
    for (const FakeService::Request& request : service.Requests()) {
        targets.push_back(request.target);
        EXPECT_EQ(request.headers["referer"].toString(), "https://www.bilibili.com/") << request.target;
        EXPECT_EQ(request.headers["user-agent"].toString(), "Browser/2") << request.target;
    }
    // At least three and not exactly three, since the address that plays may be asked for more
    // than once, for parts of the file.
    ASSERT_GE(targets.size(), 3u);
    EXPECT_EQ(targets[0], "/missing.mp4");
    EXPECT_EQ(targets[1], "/also-missing.mp4") << "the file address was not opened";
    EXPECT_EQ(targets[2], "/site-only.mp4");

    // A later address of the player's own has the player's own referrer again.
    player.Open(QString::fromStdString(service.Url("/site-only.mp4")));
    // The media before this one was still loaded when Open was called, so the new load gets time
    // to replace it and be refused.
    QTest::qWait(500);
    EXPECT_TRUE(PlayerSays("idle-active", "yes")) << "refused without the site's referrer";
}

TEST_F(MediaPlayerTest, MediaWhoseAddressesAllFailLeaveThePlayerEmpty)
{
    player.Open(MediaRequest {{service.Url("/missing.mp4"), service.Url("/also-missing.mp4")}, "r", "u", 0});
    QTest::qWait(500);
    EXPECT_TRUE(PlayerSays("idle-active", "yes"));
    // A request with no addresses at all must leave the player idle as well.
    player.Open(MediaRequest {});
    EXPECT_TRUE(PlayerSays("idle-active", "yes"));
}

TEST_F(MediaPlayerTest, GoesThroughTheHttpsProxyThatTheEnvironmentNames)
{
    // The proxy leads to the fake service whatever host is asked for, so media.example need not
    // exist. That the video plays at all already shows that the proxy was used.
    DelayProxy proxy(service.Port(), 0, DelayProxy::Kind::HttpProxy);
    const std::string proxyAddress = "http://127.0.0.1:" + std::to_string(proxy.Port());
    // The player was built before this line, so it has to take the proxy from the environment when
    // it opens media, not when it is constructed.
    setenv("https_proxy", proxyAddress.c_str(), 1);
    player.Open(
        MediaRequest {{"https://media.example/short.mp4"}, "https://www.bilibili.com/", "Browser/2", 0});
    const bool played = QTest::qWaitFor([&] { return player.Property("time-pos").toDouble() > 0; }, 20'000);
    // Cleared before the checks: a failed ASSERT leaves the test at once, and the variable would
    // then reach later tests in the same process.
    unsetenv("https_proxy");
    EXPECT_TRUE(played);
    ASSERT_FALSE(proxy.Tunnels().empty());
    EXPECT_EQ(proxy.Tunnels().front(), "media.example:443");
}

TEST_F(MediaPlayerTest, PlaysSeparatePictureAndSoundStreamsAsOneAndSeeksBoth)
{
    service.SetRoutes(
        {{QString::fromStdString(PictureTarget), Stream(TestPictureStream(TestPicture::Avc, 30))},
            {QString::fromStdString(SoundTarget), Stream(TestSoundStream(TestSound::Aac, 30))}});
    player.Open(StreamsRequest({service.Url(PictureTarget)}, {service.Url(SoundTarget)}));
    ASSERT_TRUE(PlayerReaches(0.5));
    EXPECT_TRUE(HasTrack(player, "video"));
    EXPECT_TRUE(HasTrack(player, "audio"));
    EXPECT_NE(player.Property("aid"), "no");

    // Counts the requests for one target that began part way into the file.
    const auto resumed = [this](const std::string& target) {
        return std::ranges::count_if(RequestsFor(target), ResumedPartWay);
    };
    // Ranged requests may have been made before the seek, so the test looks for a rise over these
    // counts and not for a first one.
    const auto pictureBefore = resumed(PictureTarget);
    const auto soundBefore = resumed(SoundTarget);

    // Second 25 of 30 lies far ahead of the half second played, and the slow rate keeps it from
    // having been fetched already.
    SeekTo(25);
    EXPECT_TRUE(PlayerReaches(25)) << player.Property("time-pos").toStdString();
    EXPECT_NEAR(player.Position(), player.Property("time-pos").toDouble(), 1.0);
    // Both counts must rise. If just the picture's did, the sound would not have followed the
    // seek.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return resumed(PictureTarget) > pictureBefore && resumed(SoundTarget) > soundBefore; }, 10'000))
        << "each file asked for from the seek's place";
    for (const std::string& target : {PictureTarget, SoundTarget}) {
        const auto requests = RequestsFor(target);
        ASSERT_FALSE(requests.empty()) << target;
        for (const FakeService::Request& request : requests) {
            EXPECT_EQ(request.headers["referer"].toString(), "https://www.bilibili.com/") << target;
            EXPECT_EQ(request.headers["user-agent"].toString().toStdString(), BrowserAgent) << target;
        }
    }
    player.Close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.Position() == 0; }, 5'000)) << "no media, no position";
}

// Each picture address goes with the sound address of its place, the last where there are fewer.
TEST_F(MediaPlayerTest, AStreamPairThatIsRefusedGivesWayToTheNextPair)
{
    const std::string backupPicture = "/backup/v.m4s?orderid=1,3";
    service.SetRoutes(
        {{QString::fromStdString(backupPicture), Stream(TestPictureStream(TestPicture::Avc, 5))},
            {QString::fromStdString(SoundTarget), Stream(TestSoundStream(TestSound::Aac, 5))}});
    // Two pictures and one sound make the pairs PictureTarget with SoundTarget, then backupPicture
    // with SoundTarget again. PictureTarget has no route here, so the first pair fails though its
    // sound is served.
    player.Open(
        StreamsRequest({service.Url(PictureTarget), service.Url(backupPicture)}, {service.Url(SoundTarget)}));
    ASSERT_TRUE(PlayerReaches(0.5));
    EXPECT_TRUE(HasTrack(player, "audio"));
    EXPECT_FALSE(RequestsFor(PictureTarget).empty()) << "the first pair was tried first";
    EXPECT_FALSE(RequestsFor(backupPicture).empty());
}

TEST_F(MediaPlayerTest, ASilentVideoPlaysWithoutError)
{
    service.SetRoutes(
        {{QString::fromStdString(PictureTarget), Stream(TestPictureStream(TestPicture::Avc, 5))}});
    player.Open(StreamsRequest({service.Url(PictureTarget)}, {}));
    ASSERT_TRUE(PlayerReaches(0.5));
    EXPECT_TRUE(HasTrack(player, "video"));
    EXPECT_FALSE(HasTrack(player, "audio"));
    // The stream lasts 5 seconds, well within the 20 that PlayerSays allows.
    EXPECT_TRUE(PlayerSays("idle-active", "yes")) << "it plays to its end";
}

// The service's addresses expire: a request after that is refused, and the media that played
// is told once, with where it had got to, for the program to ask for new addresses.
TEST_F(MediaPlayerTest, StreamsThatExpireWhilePlayingAreToldOnceWithTheSecondReached)
{
    service.SetRoutes(
        {{QString::fromStdString(PictureTarget), Stream(TestPictureStream(TestPicture::Avc, 30))},
            {QString::fromStdString(SoundTarget), Stream(TestSoundStream(TestSound::Aac, 30))}});
    std::vector<double> expiries;
    player.OnMediaExpired([&](double seconds) { expiries.push_back(seconds); });
    player.Open(StreamsRequest({service.Url(PictureTarget)}, {service.Url(SoundTarget)}));
    ASSERT_TRUE(PlayerReaches(1));

    const QJsonObject refused {
        {"status", 403}, {"text", "<html>403 Forbidden</html>"}, {"type", "text/html"}};
    // The routes change under a playing video. What is already fetched plays on, and the refusal
    // is met at the next request, which the seek below brings about.
    service.SetRoutes(
        {{QString::fromStdString(PictureTarget), refused}, {QString::fromStdString(SoundTarget), refused}});
    const double before = player.Property("time-pos").toDouble();
    SeekTo(25);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !expiries.empty(); }, 20'000));
    // Picture and sound are both refused, so a second telling could follow the first; this second
    // of waiting gives it time to arrive.
    QTest::qWait(1000);
    ASSERT_EQ(expiries.size(), 1u);
    // The second told may lie anywhere from where playback stood before the seek to just past its
    // target of 25.
    EXPECT_GE(expiries.front(), before);
    EXPECT_LE(expiries.front(), 26) << "told where the seek had taken it";
}

} // namespace
