#include "app/BackgroundWork.h"
#include "app/DesktopSession.h"
#include "app/MainWindowForm.h"
#include "ui/CommentList.h"
#include "ui/MainWindow.h"
#include "ui/MediaPlayer.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The real window and the real owner of the work beside it, with handlers that record the
// thread each ran on; the Play's handler and the copy of comments are held for as long as
// `holdThePlay` and `holdTheCopy` say.
class EventRoutesInTheWindow : public testing::Test {
protected:
    EventRoutesInTheWindow()
        : session(MainWindowForm())
        , window(session.window())
        , list(*window.ControlAs<CommentList>(Control::超级列表框1))
    {
        session.Bind({
            .created = Recorder("created"),
            .playClicked =
                [this] {
                    Ran("playClicked");
                    while (holdThePlay)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                },
            .copyClicked = Recorder("copyClicked"),
            .coverPressed = [this](int, int, int) { Ran("coverPressed"); },
            .commentSelectionChanged = Recorder("commentSelectionChanged"),
            .saveVideoWanted = Recorder("saveVideoWanted"),
            .commentsEndReached = Recorder("commentsEndReached"),
            .copyCommentsWanted =
                [this] {
                    Ran("copyCommentsWanted");
                    while (holdTheCopy)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                },
            .accountCheckWanted = Recorder("accountCheckWanted"),
            .signInWanted = Recorder("signInWanted"),
            .qualityChosen = [this](StreamChoice) { Ran("qualityChosen"); },
            .copyAudioClicked = Recorder("copyAudioClicked"),
            .saveAudioWanted = Recorder("saveAudioWanted"),
        });
        window.OfferAudio(true);
        window.ControlAs<MediaPlayer>(Control::播放器)
            ->ShowQualities({.qualities = {{80, "1080P 高清", ""}, {64, "720P 高清", ""}},
                .audio = {},
                .codecs = {VideoCodec::Avc},
                .current = {80, VideoCodec::Avc, 0},
                .currentName = "1080P 高清"});
        for (const char* text : {"1", "2", "3"})
            list.addTopLevelItem(new QTreeWidgetItem(QStringList {text}));
        window.ControlAs<QPlainTextEdit>(Control::下载地址框)->setPlainText("https://example.invalid/v.mp4");
        session.Show();
        session.work().WaitUntilIdle();
    }
    ~EventRoutesInTheWindow() override { window.hide(); }

    std::function<void()> Recorder(const char* event)
    {
        return [this, event] { Ran(event); };
    }

    void Ran(const std::string& event)
    {
        const std::lock_guard guard(lock);
        threads[event].push_back(std::this_thread::get_id());
    }

    std::vector<std::thread::id> ThreadsOf(const std::string& event)
    {
        const std::lock_guard guard(lock);
        return threads[event];
    }

    QAction* Action(const char* text) const
    {
        for (QAction* action : window.findChildren<QAction*>())
            if (action->text() == QString::fromUtf8(text))
                return action;
        return nullptr;
    }
    QAction* SaveVideo() const { return Action("保存视频…"); }

    void PressPlay() { QTest::mouseClick(window.ControlAs<QPushButton>(Control::播放), Qt::LeftButton); }

    // Every wish of the user's but a Play and those of the comment list, each as a click, a screen
    // reader or the program brings it about; `row` is the comment to select, not the last one: a
    // key on the last row asks for the next page.
    void WishOfTheWindow(int row)
    {
        QAccessibleInterface* copy
            = QAccessible::queryAccessibleInterface(window.ControlAs<QPushButton>(Control::复制));
        copy->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTest::mousePress(window.ControlWidget(Control::封面), Qt::LeftButton, {}, QPoint(10, 10));
        list.setCurrentItem(list.topLevelItem(row));
        SaveVideo()->trigger();
        Action("保存音频…")->trigger();
        Action("复制音频地址")->trigger();
        QMetaObject::invokeMethod(window.findChild<QWidget*>(QString::fromUtf8("登录")), "click");
        // A screen reader's press is an animated click, which lands a little later.
        QTest::qWait(300);
    }

    // The comment list's wishes, the end scrolled to and Ctrl+C; the comment work each starts
    // fills the window as well, so that the second waits for the first to end.
    void WishOfTheList()
    {
        list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        EndOfCommentWork();
        QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
        EndOfCommentWork();
    }

    // Last, since the Play of the quality chosen fills the window in turn.
    void WishEverything(int row)
    {
        WishOfTheWindow(row);
        WishOfTheList();
        Action("720P 高清")->trigger();
    }

    void EndOfCommentWork()
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return !session.work().Running(BackgroundWork::Kind::CommentWork); }, 5'000));
    }

    std::atomic<bool> holdThePlay = false;
    std::atomic<bool> holdTheCopy = false;
    DesktopSession session;
    MainWindow& window;
    CommentList& list;
    std::mutex lock;
    std::map<std::string, std::vector<std::thread::id>> threads;
};

const char* const Wishes[]
    = {"copyClicked", "coverPressed", "commentSelectionChanged", "saveVideoWanted", "saveAudioWanted",
        "copyAudioClicked", "qualityChosen", "commentsEndReached", "copyCommentsWanted", "signInWanted"};

TEST_F(EventRoutesInTheWindow, EachHandlerRunsOnItsLane)
{
    PressPlay();
    session.work().WaitUntilIdle();
    WishEverything(1);
    session.work().WaitUntilIdle();

    const std::thread::id windows = std::this_thread::get_id();
    ASSERT_EQ(ThreadsOf("playClicked").size(), 1u);
    const std::thread::id plays = ThreadsOf("playClicked")[0];
    EXPECT_NE(plays, windows);
    for (const char* event : {"commentsEndReached", "copyCommentsWanted"})
        EXPECT_EQ(ThreadsOf(event), std::vector {plays}) << event << " takes its turn on the Play's thread";
    EXPECT_EQ(ThreadsOf("qualityChosen"), std::vector {plays}) << "a quality chosen is played as a Play is";
    ASSERT_EQ(ThreadsOf("accountCheckWanted").size(), 1u);
    EXPECT_NE(ThreadsOf("accountCheckWanted")[0], windows);
    EXPECT_NE(ThreadsOf("accountCheckWanted")[0], plays) << "the account's lane is beside the Play's";
    for (const char* event : {"created", "copyClicked", "coverPressed", "commentSelectionChanged",
             "saveVideoWanted", "saveAudioWanted", "copyAudioClicked", "signInWanted"})
        EXPECT_EQ(ThreadsOf(event), std::vector {windows}) << event;
}

// Whichever way a wish comes while a Play fills the window, it never reaches its handler, not even
// once the Play has ended; 保存视频… is disabled meanwhile. A second Play is not asked for.
TEST_F(EventRoutesInTheWindow, DuringAPlayEveryOtherWishIsDroppedAndOnceItEndsEachReachesItsHandler)
{
    holdThePlay = true;
    PressPlay();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !ThreadsOf("playClicked").empty(); }, 5'000));
    EXPECT_FALSE(SaveVideo()->isEnabled());
    EXPECT_FALSE(Action("保存音频…")->isEnabled());
    EXPECT_FALSE(Action("复制音频地址")->isEnabled());
    EXPECT_FALSE(Action("清晰度")->isEnabled()) << "the 清晰度 menu";
    WishEverything(0);
    PressPlay();
    holdThePlay = false;
    session.work().WaitUntilIdle();
    QCoreApplication::processEvents();
    for (const char* event : Wishes)
        EXPECT_TRUE(ThreadsOf(event).empty()) << event;
    EXPECT_EQ(ThreadsOf("playClicked").size(), 1u);

    EXPECT_TRUE(SaveVideo()->isEnabled());
    EXPECT_TRUE(Action("清晰度")->isEnabled());
    WishEverything(1);
    session.work().WaitUntilIdle();
    for (const char* event : Wishes)
        EXPECT_EQ(ThreadsOf(event).size(), 1u) << event;
}

// Work on the comment list fills the window as a Play does.
TEST_F(EventRoutesInTheWindow, WhileCommentWorkRunsTheWishesAreDroppedAsDuringAPlay)
{
    holdTheCopy = true;
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(session.work().Running(BackgroundWork::Kind::CommentWork));
    EXPECT_FALSE(SaveVideo()->isEnabled());
    WishOfTheWindow(1);
    list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    holdTheCopy = false;
    session.work().WaitUntilIdle();
    for (const char* event : Wishes)
        EXPECT_EQ(ThreadsOf(event).size(), event == std::string("copyCommentsWanted") ? 1u : 0u) << event;
}

} // namespace
