#include "app/Program.h"
#include "app/GlobalState.h"
#include "app/Settings.h"
#include "platform/desktop/MainWindow.h"
#include "support/FakeHost.h"
#include "support/UrlRecorder.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(OnMainWindowDestroying, OpensTheHomePageAndNothingElse)
{
    FakeHost host;
    OnMainWindowDestroying(host);
    EXPECT_EQ(host.OpenedInBrowser(), std::vector<Text> {HomePageUrl});
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_FALSE(host.WroteAnyControl());
}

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

    EXPECT_EQ(RunClipscope(), 0);
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(startedEmpty);
    EXPECT_EQ(browser.opened, QStringList {QString::fromStdString(HomePageUrl)});
    EXPECT_EQ(OpenMainWindow(), nullptr);
}

} // namespace
