// A main-site Play in the real window, with the real network client and player, against the
// local fake service over TLS: a short link followed, the identity asked for and kept, the
// details, the file, the cover and the comments, and a file server that refuses requests without
// the site's Referer.
#include "mainsite/Identity.h"
#include "ui/CommentList.h"
#include "ui/MediaPlayer.h"
#include "support/Answers.h"
#include "support/CoverPicture.h"
#include "support/FakeService.h"
#include "support/MainSiteComments.h"
#include "support/RealWindow.h"
#include "support/ShortVideo.h"
#include "support/UrlRecorder.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <algorithm>

namespace {

// Takes main-site links through a whole Play and checks the window, the player and the requests
// that the service received. The routes form a chain in which each answer supplies what the next
// request needs: the short link gives the video id and part, the details give the ids for the file
// and the comments, and the file answer gives the player its addresses. A request built from a
// wrong value therefore finds no route, and the failure shows in the window. The other tests send
// the same video through paste and drop, and refuse a page of comments.
QString CoverFile()
{
    return ::CoverFile(QColor(200, 80, 40));
}

// Copies the text into a QString at once, so the c_str() of a temporary, as with DeviceIdAnswer(),
// may be passed in.
QJsonObject Text(const char* utf8)
{
    return {{"text", QString::fromUtf8(utf8)}};
}

// The link's p=2 selects the second entry of "pages", so the file is asked for with cid=2, the
// only cid that has a route; the comments are asked for by the aid, 85440373. No route exists for
// /gone.mp4, which makes the first file address fail. Comment 7 stands both at the top and among
// the replies, to check that it is listed once.
QJsonObject Routes()
{
    return {
        {"/e2eLink",
            QJsonObject {{"status", 302},
                {"location", "https://m.bilibili.com/video/BV117411r7R1?p=2&share_source=COPY&unique_k=x"}}},
        {"/x/frontend/finger/spi", Text(DeviceIdAnswer().c_str())},
        {"/x/web-interface/nav", Text(R"({"code":-101,"data":{"wbi_img":{
            "img_url":"https://i0.hdslb.com/bfs/wbi/7cd084941338484aae1ad9425b84077c.png",
            "sub_url":"https://i0.hdslb.com/bfs/wbi/4932caff0ff746eab6f01bf08b70ac45.png"}}})")},
        {"/x/web-interface/view?bvid=BV117411r7R1", Text(R"({"code":0,"message":"0","data":{
            "bvid":"BV117411r7R1","aid":85440373,"title":"测试视频 🎬","desc":"简介第一行\n<b>第二行</b>",
            "pic":"http://i1.hdslb.com/bfs/archive/cover.jpg","pubdate":1580377255,
            "owner":{"name":"主站UP主"},"stat":{"view":2404179},
            "pages":[{"cid":1,"page":1,"part":"上"},{"cid":2,"page":2,"part":"下"}]}})")},
        {"/x/web-interface/view?bvid=BV1xx411c7mD",
            Text(R"({"code":-404,"message":"啥都木有","data":null})")},
        {"/x/player/wbi/playurl?bvid=BV117411r7R1&cid=2&*", Text(R"({"code":0,"data":{"durl":[{
            "url":"https://localhost:{port}/gone.mp4",
            "backup_url":["https://localhost:{port}/main.mp4"]}]}})")},
        {"/x/v2/reply?type=1&pn=1&oid=85440373&sort=1", Text(R"({"code":0,"data":{
            "upper":{"top":{"rpid":7,"content":{"message":"置顶评论"},"member":{"uname":"UP"}}},
            "replies":[{"rpid":7,"content":{"message":"置顶评论"},"member":{"uname":"UP"}},
                       {"rpid":8,"content":{"message":"<i>沙发</i>"},"member":{"uname":"甲"}}]}})")},
        {"/bfs/archive/cover.jpg", QJsonObject {{"file", CoverFile()}, {"type", "image/jpeg"}}},
        {"/main.mp4",
            QJsonObject {
                {"file", ShortVideo()}, {"type", "video/mp4"}, {"referer", "https://www.bilibili.com/"}}},
    };
}

QString Caption(const MainWindow& window, Control label)
{
    return window.ControlAs<QLabel>(label)->text();
}

TEST(MainSiteEndToEnd, AShortLinkPlaysTheVideoItLeadsToWithTheSitesReferrer)
{
    FakeService service(Routes());
    RealWindow program(service);
    MainWindow* window = program.window;
    auto* list = window->ControlAs<QTreeWidget>(Control::超级列表框1);
    auto* player = window->ControlAs<MediaPlayer>(Control::播放器);

    // The blanks around the link are deliberate: they must not keep it from being recognised.
    EXPECT_TRUE(program.Play("  https://b23.tv/e2eLink ").isEmpty());

    EXPECT_EQ(Caption(*window, Control::发布者), QString::fromUtf8("发布者：主站UP主"));
    // The pubdate 1580377255 is 09:40:55 UTC on 2020-01-30, which is 17:40:55 on the same day in
    // China.
    EXPECT_EQ(Caption(*window, Control::上传时间), QString::fromUtf8("上传时间：2020-01-30"));
    EXPECT_EQ(Caption(*window, Control::播放量), QString::fromUtf8("播放量：2404179"));
    // The caption joins the title, the part's number and name, and the description; the <b> tags
    // must appear as typed.
    EXPECT_EQ(
        Caption(*window, Control::描述), QString::fromUtf8("测试视频 🎬\nP2 下\n简介第一行\n<b>第二行</b>"));
    const QString first = QString::fromStdString(service.Url("/gone.mp4"));
    const QString backup = QString::fromStdString(service.Url("/main.mp4"));
    // The box shows the first address of the answer, although the player will have to fall back to
    // the second.
    EXPECT_EQ(window->ControlAs<QPlainTextEdit>(Control::下载地址框)->toPlainText(), first);
    const Bytes cover = window->ControlAs<PictureBox>(Control::封面)->Picture();
    EXPECT_EQ(std::string(cover.begin(), cover.end()), FileBytes(CoverFile()).toStdString());
    // The bytes above show that the right file arrived; this shows that it was also decoded.
    EXPECT_FALSE(window->ControlAs<QLabel>(Control::封面)->pixmap().isNull());
    // Two rows from three entries: the pinned comment's second appearance, with the same rpid, is
    // left out.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QString::fromUtf8("1 置顶"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QString::fromUtf8("<i>沙发</i>"));

    // The first address fails to open; the player goes on to the next, which is served only
    // with the site's referrer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->Property("playlist/0/filename") == backup; }, 20'000));
    // A playlist entry alone proves only that the address was taken up; a moving position proves
    // that the file was served and plays.
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->Property("time-pos").toDouble() > 0.2; }, 20'000));
    // Without this flag the checks in the loop would pass unnoticed if the file had never been
    // requested.
    bool mediaAskedWithTheReferrer = false;
    for (const FakeService::Request& request : service.Requests()) {
        if (request.target == "/main.mp4") {
            EXPECT_EQ(request.headers["referer"].toString(), "https://www.bilibili.com/");
            EXPECT_EQ(request.headers["user-agent"].toString().toStdString(), BrowserUserAgent);
            EXPECT_FALSE(request.headers.contains("cookie")) << "no cookies to a file server";
            mediaAskedWithTheReferrer = true;
        }
        // Compared only up to "b_nut=", because the value that follows is not fixed by the routes.
        // The two ids must be those of the finger/spi answer.
        if (request.target.starts_with("/x/web-interface/view")) {
            EXPECT_TRUE(request.headers["cookie"].toString().toStdString().starts_with(
                "buvid3=" + DeviceId3 + "; buvid4=" + DeviceId4 + "; b_nut="))
                << request.headers["cookie"].toString().toStdString();
        }
    }
    EXPECT_TRUE(mediaAskedWithTheReferrer);

    // The identity is kept where only the user can read it.
    const QString folder
        = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/clipscope";
    const QFileInfo kept(folder + "/" + QString::fromStdString(IdentityFileName));
    ASSERT_TRUE(kept.exists());
    const QByteArray keptIds = FileBytes(kept.filePath());
    EXPECT_TRUE(keptIds.contains(QByteArray::fromStdString(DeviceId4))) << keptIds.toStdString();
    // Masks out the owner's and the current user's read and write bits; whatever remains, such as
    // a group's read bit or an execute bit, makes the result non-zero.
    EXPECT_EQ(
        kept.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner), 0);
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);

    // A refusal: one message in the user's words, the details as they were.
    EXPECT_EQ(program.Play("https://www.bilibili.com/video/BV1xx411c7mD"),
        QStringList {QString::fromUtf8("未找到该视频！")});
    EXPECT_EQ(Caption(*window, Control::发布者), QString::fromUtf8("发布者：主站UP主"));
    // Unlike the captions, the comments of the earlier video do not stay after a refusal.
    EXPECT_EQ(list->topLevelItemCount(), 0);
    // Read after the second Play, so that a second request for the ids would be counted.
    const auto requests = service.Requests();
    EXPECT_EQ(
        std::count_if(requests.begin(), requests.end(),
            [](const FakeService::Request& request) { return request.target == "/x/frontend/finger/spi"; }),
        1)
        << "the kept ids serve the next Play";

    if (const QString screenshot = qEnvironmentVariable("CLIPSCOPE_MAIN_SITE_SCREENSHOT");
        !screenshot.isEmpty()) {
        // The refused Play emptied the list, so the video is played again to fill the window
        // before the picture is taken.
        EXPECT_TRUE(program.Play("https://b23.tv/e2eLink").isEmpty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return player->Property("time-pos").toDouble() > 0.8; }, 20'000));
        EXPECT_TRUE(window->grab().save(screenshot));
    }
    // Declared before close() so that it is in place while the window closes.
    UrlRecorder browser;
    window->close();
}

// A share text pasted from the clipboard into the box, or dropped on the window, its title around
// the link on one line or above it: the video that the link names plays.
TEST(MainSiteEndToEnd, AShareTextPastedOrDroppedPlaysTheVideoItNames)
{
    FakeService service(Routes());
    RealWindow program(service);
    MainWindow* window = program.window;
    auto* box = window->ControlAs<QLineEdit>(Control::地址框);
    // paste() inserts at the cursor, so the caller empties the box first. The text goes through
    // the real clipboard and the line edit, line break included, and Return starts the Play.
    const auto paste = [&](const QString& share) {
        QApplication::clipboard()->setText(share);
        box->paste();
        QTest::keyClick(box, Qt::Key_Return);
    };
    // Sends both events straight to the window, as a drag would deliver them: the entry has to be
    // accepted before the drop. The data may live on the stack because sendEvent returns only
    // after the event is handled. A failed ASSERT leaves just this lambda, not the test.
    const auto drop = [&](const QString& share) {
        QMimeData data;
        data.setText(share);
        const QPoint at = box->mapTo(window, box->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &dropped);
    };
    // Runs two ways by two texts, four Plays in all. The std::function wrappers give the two
    // lambdas one common type, which the braced list needs.
    for (const auto& [how, give] :
        {std::pair {"pasted", std::function(paste)}, std::pair {"dropped", std::function(drop)}})
        for (const char* share : {"【某某视频】 https://b23.tv/e2eLink",
                 "看看这个视频\r\nhttps://www.bilibili.com/video/BV117411r7R1/?p=2&share_source=copy_web"}) {
            SCOPED_TRACE(std::string(how) + ": " + share);
            // All four Plays end in the same description, so an old one left here would hide a
            // Play that did nothing.
            window->ControlAs<QLabel>(Control::描述)->clear();
            box->clear();
            // Has to exist before the text is given, so that a warning raised by that Play is
            // answered and recorded instead of blocking the test.
            const MessageBoxAnswerer answering;
            give(QString::fromUtf8(share));
            program.WaitForPlay();
            EXPECT_TRUE(answering.texts.isEmpty()) << answering.texts.join('|').toStdString();
            EXPECT_EQ(Caption(*window, Control::描述),
                QString::fromUtf8("测试视频 🎬\nP2 下\n简介第一行\n<b>第二行</b>"));
        }
    UrlRecorder browser;
    window->close();
}

// A comment page refused with a Retry-After of any size, through the real client: the line below
// the list asks for ten minutes at most.
TEST(MainSiteEndToEnd, AFarRetryAfterOfACommentPageHoldsThePagesBackForTenMinutesAtMost)
{
    // 601 is just past the limit, 2147483648 is one more than a signed 32-bit integer holds,
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, and the last is the
    // largest signed 64-bit value, where any further addition or scaling would overflow.
    for (const char* retryAfter : {"601", "2147483648", "9007199254740993", "9223372036854775807"}) {
        SCOPED_TRACE(retryAfter);
        const QJsonObject refused {{"status", 412}, {"text", "<html>412</html>"},
            {"headers", QJsonObject {{"Retry-After", retryAfter}}}};
        // The first page is served and the next request is refused. Service and window are new for
        // each value, so no waiting time carries over from the one before.
        FakeService service(VideoWithComments({PageAnswer(1, 3000, Replies(1, 20)), refused}));
        RealWindow program(service);
        ASSERT_TRUE(program.Play(CommentedVideo).isEmpty());
        auto* list = program.window->ControlAs<CommentList>(Control::超级列表框1);
        // Reaching the end of the list is what makes it ask for the next page, and so meet the
        // refusal.
        list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        // The status line is read only after the comment work has stopped; earlier it could still
        // show the state before the refusal.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !program.CommentWorkRunning(); }, 10'000));
        EXPECT_EQ(list->Status().toStdString(), "请求过于频繁，请稍后再试（600 秒）");
        UrlRecorder browser;
        program.window->close();
    }
}

} // namespace
