// Presses 播放 in the real window, with the real network client and player, against the local
// fake service over TLS. The program keeps its real https addresses; only the client is told to
// reach the service's hosts at the local port and to trust the test authority.
#include "ui/MediaPlayer.h"
#include "support/CoverPicture.h"
#include "support/FakeService.h"
#include "support/Modal.h"
#include "support/RealWindow.h"
#include "support/ShortVideo.h"
#include "support/UrlRecorder.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QString CoverFile()
{
    // The leading :: picks the support function that takes a colour. Unqualified, the name would
    // find the no-argument function of this namespace and the call would not compile.
    return ::CoverFile(QColor(30, 140, 90));
}

QJsonObject Text(const char* utf8)
{
    return {{"text", QString::fromUtf8(utf8)}};
}

// The answers by path and query. The {port} marks are filled in by the service, so the video
// address in the detail answer ends up equal to service.Url("/short.mp4"). The first detail answer
// carries a clock time, a bare line feed and HTML tags on purpose: the test checks what the window
// makes of each.
QJsonObject Routes()
{
    return {
        {"/clip/v1/video/detail?video_id=1175133&need_playurl=1",
            Text(R"({"code":0,"message":"success","data":{"user":{"name":"测试发布者"},"item":{
             "video_playurl":"https://localhost:{port}/short.mp4","first_pic":"https://localhost:{port}/cover.jpg",
             "upload_time":"2017-06-16 21:57:40","watched_num":4321,"description":"第一行\n<b>第二行</b>"}}})")},
        {"/x/v2/reply?type=5&pn=1&oid=1175133&sort=1", Text(R"({"code":0,"data":{"replies":[
             {"floor":2,"content":{"message":"好看"},"member":{"uname":"甲","avatar":"https://i0.example/a.jpg"}},
             {"floor":1,"content":{"message":"<i>沙发</i>"},"member":{"uname":"乙","avatar":"https://i0.example/b.jpg"}}]}})")},
        {"/clip/v1/video/detail?video_id=404404&need_playurl=1",
            Text(R"({"code":1,"message":"video not found"})")},
        {"/cover.jpg", QJsonObject {{"file", CoverFile()}, {"type", "image/jpeg"}}},
        {"/short.mp4", QJsonObject {{"file", ShortVideo()}, {"type", "video/mp4"}}},
    };
}

// One snapshot of the details in the window. The defaulted == compares every field, cover bytes
// included, so a single check covers them all.
struct Shown {
    QString publisher, uploadTime, playCount, description, downloadAddress;
    QByteArray cover;
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints it when a comparison fails. The
// cover appears only as its size, since raw image bytes would drown the message.
void PrintTo(const Shown& shown, std::ostream* out)
{
    *out << "{" << shown.publisher.toStdString() << " | " << shown.uploadTime.toStdString() << " | "
         << shown.playCount.toStdString() << " | " << shown.description.toStdString() << " | "
         << shown.downloadAddress.toStdString() << " | " << shown.cover.size() << " cover bytes}";
}

// Reads the controls themselves and not the program's state, so a value that was loaded but never
// displayed fails the test.
Shown WhatTheWindowShows(const MainWindow& window)
{
    const auto caption = [&](Control label) { return window.ControlAs<QLabel>(label)->text(); };
    const Bytes cover = window.ControlAs<PictureBox>(Control::封面)->Picture();
    return {caption(Control::发布者), caption(Control::上传时间), caption(Control::播放量),
        caption(Control::描述), window.ControlAs<QPlainTextEdit>(Control::下载地址框)->toPlainText(),
        QByteArray(reinterpret_cast<const char*>(cover.data()), static_cast<qsizetype>(cover.size()))};
}

TEST(PlayEndToEnd, FillsTheWindowFromTheServiceAndKeepsItOnAnError)
{
    FakeService service(Routes());
    RealWindow program(service);
    MainWindow* window = program.window;
    auto* list = window->ControlAs<QTreeWidget>(Control::超级列表框1);
    auto* player = window->ControlAs<MediaPlayer>(Control::播放器);

    // Play returns the texts of the messages shown on the way; an empty list means that the Play
    // ran without one.
    EXPECT_TRUE(program.Play(QString::fromStdString(VideoPagePrefix + "1175133")).isEmpty());

    const QString video = QString::fromStdString(service.Url("/short.mp4"));
    const Shown afterPlay = WhatTheWindowShows(*window);
    // "2017-06-16 21:57:40" is cut to its date, "\n" becomes "\r\n", and <b> stays as literal
    // text.
    EXPECT_EQ(afterPlay,
        (Shown {QString::fromUtf8("发布者：测试发布者"), QString::fromUtf8("上传时间：2017-06-16"),
            QString::fromUtf8("播放量：4321"), QString::fromUtf8("第一行\r\n<b>第二行</b>"), video,
            FileBytes(CoverFile())}));
    // The snapshot compares only the encoded bytes; this shows that they were also decoded into a
    // picture.
    EXPECT_FALSE(window->ControlAs<QLabel>(Control::封面)->pixmap().isNull());
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "2");
    EXPECT_EQ(list->topLevelItem(0)->text(1), QString::fromUtf8("好看"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QString::fromUtf8("<i>沙发</i>"));
    EXPECT_EQ(program.state.comments.CommentAuthors.size(), 2u);
    // The player loads the address in its own time, so its playlist is polled for up to 20
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->Property("playlist/0/filename") == video; }, 20'000));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy pointer is gone";

    QTemporaryDir folder;
    // Must be arranged before the press, because the saved file is read as soon as mousePress
    // returns.
    SaveAsInNextDialog(folder.path(), "served-cover.jpg");
    QTest::mousePress(window->ControlWidget(Control::封面), Qt::LeftButton);
    EXPECT_EQ(FileBytes(folder.filePath("served-cover.jpg")), FileBytes(CoverFile()))
        << "the cover is saved exactly as it was served";

    if (const QString screenshot = qEnvironmentVariable("CLIPSCOPE_SCREENSHOT"); !screenshot.isEmpty()) {
        // Waits until playback is past 0.8 seconds, so that the screenshot is taken while the
        // video is running.
        EXPECT_TRUE(QTest::qWaitFor([&] { return player->Property("time-pos").toDouble() > 0.8; }, 20'000));
        list->topLevelItem(1)->setSelected(true);
        EXPECT_TRUE(window->grab().save(screenshot));
    }

    EXPECT_EQ(program.Play(QString::fromStdString(VideoPagePrefix + "404404")),
        QStringList {QString::fromUtf8("未找到该视频！")});
    EXPECT_EQ(WhatTheWindowShows(*window), afterPlay) << "an error leaves the details as they were";
    // Routes has no reply entry for 404404, so the two earlier rows must be cleared even though no
    // new comments arrive.
    EXPECT_EQ(list->topLevelItemCount(), 0) << "the comments of the unknown video: none";
    EXPECT_TRUE(program.state.comments.CommentTexts.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->Property("playlist/0/filename") == video; }, 20'000))
        << "the player is given the earlier video again";
    // Has to exist before close(), since closing the window opens one address, which the recorder
    // collects.
    UrlRecorder browser;
    window->close();
    EXPECT_EQ(browser.opened.size(), 1);
}

} // namespace
