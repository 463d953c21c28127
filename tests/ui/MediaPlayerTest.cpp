#include "ui/MediaPlayer.h"
#include "support/DelayProxy.h"
#include "support/FakeService.h"
#include "support/ShortVideo.h"

#include <QApplication>
#include <QJsonObject>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class MediaPlayerTest : public testing::Test {
protected:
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

    bool PlayerSays(const char* property, const QString& value)
    {
        return QTest::qWaitFor([&] { return player.Property(property) == value; }, 20'000);
    }

    FakeService service;
    MediaPlayer player;
};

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
    ASSERT_TRUE(PlayerSays("playlist/0/filename", url));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.Property("time-pos").toDouble() > 0; }, 20'000))
        << "the video plays without a separate play command";
    EXPECT_EQ(player.Property("pause"), "no");

    const auto requests = service.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().headers["referer"].toString(), "https://pages.example/");
    EXPECT_EQ(requests.front().headers["user-agent"].toString(), "Clipscope-test/1");

    player.Close();
    EXPECT_TRUE(PlayerSays("idle-active", "yes"));
    EXPECT_EQ(player.Property("playlist-count"), "0");
}

// Space pauses and plays on, and the wheel over the volume slider turns the volume.
TEST_F(MediaPlayerTest, AnswersSpaceAndTheWheelAsPlayersDo)
{
    player.Open(QString::fromStdString(service.Url("/short.mp4")));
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
    QWheelEvent up(middle, volume->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(volume, &up);
    EXPECT_GT(volume->value(), 50);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.Property("volume").toDouble() > 50; }, 5'000));
}

TEST_F(MediaPlayerTest, OpensOnlyHttpAndHttpsAddresses)
{
    for (const QString& address : {QString(""), QString("file://" + ShortVideo()), ShortVideo(),
             QString("ftp://127.0.0.1/short.mp4"), QString("av://lavfi:testsrc")}) {
        player.Open(address);
        QTest::qWait(200);
        EXPECT_EQ(player.Property("idle-active"), "yes") << address.toStdString();
        EXPECT_EQ(player.Property("playlist-count"), "0") << address.toStdString();
    }
}

TEST_F(MediaPlayerTest, AFailedLoadLeavesThePlayerEmpty)
{
    player.Open(QString::fromStdString(service.Url("/missing.mp4")));
    QTest::qWait(500);
    EXPECT_TRUE(PlayerSays("idle-active", "yes"));
}

// Media that the service serves with conditions: the first address that opens plays, from the
// start asked for, and every request for it sends the media's referrer and user agent.
TEST_F(MediaPlayerTest, PlaysTheFirstOfTheMediasAddressesThatOpensWithItsHeaderFields)
{
    const std::string served = service.Url("/site-only.mp4");
    player.Open(MediaRequest {{service.Url("/missing.mp4"), "file://" + ShortVideo().toStdString(),
                                  service.Url("/also-missing.mp4"), served},
        "https://www.bilibili.com/", "Browser/2", 1.0});
    ASSERT_TRUE(PlayerSays("playlist/0/filename", QString::fromStdString(served)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.Property("time-pos").isEmpty(); }, 20'000));
    EXPECT_GE(player.Property("time-pos").toDouble(), 0.9) << "started where the media asks";

    std::vector<std::string> targets;
    for (const FakeService::Request& request : service.Requests()) {
        targets.push_back(request.target);
        EXPECT_EQ(request.headers["referer"].toString(), "https://www.bilibili.com/") << request.target;
        EXPECT_EQ(request.headers["user-agent"].toString(), "Browser/2") << request.target;
    }
    ASSERT_GE(targets.size(), 3u);
    EXPECT_EQ(targets[0], "/missing.mp4");
    EXPECT_EQ(targets[1], "/also-missing.mp4") << "the file address was not opened";
    EXPECT_EQ(targets[2], "/site-only.mp4");

    // A later address of the player's own has the player's own referrer again.
    player.Open(QString::fromStdString(service.Url("/site-only.mp4")));
    QTest::qWait(500);
    EXPECT_TRUE(PlayerSays("idle-active", "yes")) << "refused without the site's referrer";
}

TEST_F(MediaPlayerTest, MediaWhoseAddressesAllFailLeaveThePlayerEmpty)
{
    player.Open(MediaRequest {{service.Url("/missing.mp4"), service.Url("/also-missing.mp4")}, "r", "u", 0});
    QTest::qWait(500);
    EXPECT_TRUE(PlayerSays("idle-active", "yes"));
    player.Open(MediaRequest {});
    EXPECT_TRUE(PlayerSays("idle-active", "yes"));
}

TEST_F(MediaPlayerTest, GoesThroughTheHttpsProxyThatTheEnvironmentNames)
{
    DelayProxy proxy(service.Port(), 0, DelayProxy::Kind::HttpProxy);
    const std::string proxyAddress = "http://127.0.0.1:" + std::to_string(proxy.Port());
    setenv("https_proxy", proxyAddress.c_str(), 1);
    player.Open(
        MediaRequest {{"https://media.example/short.mp4"}, "https://www.bilibili.com/", "Browser/2", 0});
    const bool played = QTest::qWaitFor([&] { return player.Property("time-pos").toDouble() > 0; }, 20'000);
    unsetenv("https_proxy");
    EXPECT_TRUE(played);
    ASSERT_FALSE(proxy.Tunnels().empty());
    EXPECT_EQ(proxy.Tunnels().front(), "media.example:443");
}

} // namespace
