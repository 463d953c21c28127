/*
 * Runs the program's outer layer: the closing of the main window, a complete run from start to
 * exit, the home page, and a run that is given an address. A run blocks in Qt's event loop, so the
 * tests queue a zero timer beforehand; it fires inside the loop, looks at the window and closes
 * it, which lets the run return. Recorders and a fake service stand in for the browser and the
 * network, so what was opened or asked for can be compared exactly.
 */
#include "app/Program.h"
#include "app/BackgroundWork.h"
#include "app/DesktopSession.h"
#include "app/GlobalState.h"
#include "app/MainWindowForm.h"
#include "app/Settings.h"
#include "core/Version.h"
#include "shortvideo/Comments.h"
#include "shortvideo/VideoDetail.h"
#include "support/FakeHost.h"
#include "support/FakeService.h"
#include "support/UrlRecorder.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(OnMainWindowDestroying, OpensTheHomePageAndNothingElse)
{
    FakeHost host;
    OnMainWindowDestroying(host);
    EXPECT_EQ(host.OpenedInBrowser(), std::vector<std::string> {HomePageUrl()});
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_FALSE(host.WroteAnyControl());
}

// The first visible main window, or null. Visibility is tested because a closed window can still
// be listed among the top-level widgets.
MainWindow* OpenMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<MainWindow*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

TEST(RunClipscope, StartsEmptyAndOnCloseOpensTheHomePageOnceAndEndsWithZero)
{
    UrlRecorder browser;
    bool sawWindow = false;
    bool startedEmpty = false;
    QTimer::singleShot(0, [&] {
        MainWindow* window = OpenMainWindow();
        sawWindow = window != nullptr;
        const GlobalState& state = ProgramState();
        startedEmpty = state.comments.CommentTexts.empty() && state.comments.CommentAuthors.empty()
            && state.comments.CommentAvatars.empty() && state.CurrentPlayUrl.empty();
        EXPECT_TRUE(browser.opened.isEmpty()) << "nothing is opened while the window is up";
        if (window)
            window->close();
    });

    EXPECT_EQ(RunClipscope({"clipscope"}), 0);
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(startedEmpty);
    // Compared as a whole list, so that a second opening fails just as a missing one does.
    EXPECT_EQ(browser.opened, QStringList {QString::fromStdString(HomePageUrl())});
    EXPECT_EQ(OpenMainWindow(), nullptr);
}

// An address on the command line: the window opens with it in the address box and plays it, and
// closing the window still ends the event loop.
// The home page is the project's own page, present beside the program, with its pictures.
TEST(HomePageUrl, IsTheProjectsPageBesideTheProgram)
{
    const QUrl url(QString::fromStdString(HomePageUrl()));
    ASSERT_TRUE(url.isLocalFile()) << HomePageUrl();
    QFile page(url.toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << url.toLocalFile().toStdString();
    const QString html = QString::fromUtf8(page.readAll());
    const std::string version = std::string("Version ") + ProgramVersion;
    for (const std::string& part : {std::string("Clipscope"), std::string("GPL-3.0-or-later"), version,
             std::string("src=\"window.png\""), std::string("src=\"play.png\"")})
        EXPECT_TRUE(html.contains(QString::fromStdString(part))) << part;
    // The page would open without its pictures too. size() is 0 for a missing file, so absence and
    // emptiness both fail here.
    for (const char* picture : {"window.png", "play.png"})
        EXPECT_TRUE(QFileInfo(QFileInfo(page).dir(), picture).size() > 0) << picture;
}

TEST(DesktopRun, PlaysTheAddressItIsGiven)
{
    // The address given below ends in a space, which stays part of the id and reaches the service
    // as %20.
    FakeService service({{"/clip/v1/video/detail?video_id=42%20&need_playurl=1",
        QJsonObject {{"text", R"({"message":"success","data":{"item":{"watched_num":3}}})"}}}});
    GlobalState state;
    DesktopSession desktop(MainWindowForm(), service.Reaching({DetailApiHost, ApiHost}));
    desktop.Bind(MainWindowEvents(desktop.host(), state));
    MainWindow& window = desktop.window();
    QString addressShown;
    QTimer::singleShot(0, [&] {
        addressShown = window.ControlAs<QLineEdit>(Control::地址框)->text();
        // The lookup runs in the background. Closing before it is done could leave the play count
        // unset when it is read after Run.
        desktop.work().WaitUntilIdle();
        window.close();
    });
    desktop.Run(VideoPagePrefix + "42 ");
    EXPECT_EQ(addressShown, QString::fromStdString(VideoPagePrefix + "42 "));
    EXPECT_EQ(window.ControlAs<QLabel>(Control::播放量)->text(), QString::fromUtf8("播放量：3"));
}

} // namespace
