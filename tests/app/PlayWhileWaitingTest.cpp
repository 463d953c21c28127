// A Play in the real window against a fake service that holds its answers back: the window goes
// on painting and handling events, ignores the user's input, its shortcuts and its actions, and
// closes when asked; the Plays after the first reuse its connections.
#include "support/FakeService.h"
#include "support/Modal.h"
#include "support/RealWindow.h"
#include "support/ServiceTargets.h"
#include "support/UrlRecorder.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// Has a cover but no video address, so a Play of it makes three requests: detail, cover and
// comments.
const QString Detail = R"({"message":"success","data":{"item":{"watched_num":7,
    "first_pic":"https://localhost:{port}/cover.jpg"},"user":{"name":"n"}}})";
const QString OneReply = R"({"data":{"replies":[{"floor":1,"content":{"message":"hi"}}]}})";
// Has a video address but no cover, so a Play makes two requests of its own, and the player may
// ask for /none.mp4 besides.
const QString DetailWithFile = R"({"message":"success","data":{"item":{"watched_num":7,
    "video_playurl":"https://localhost:{port}/none.mp4"},"user":{"name":"n"}}})";

// The words "slow", "hang" and so on serve as video ids: a test types one to choose how the
// service behaves. "delay" holds an answer back for that many seconds, "hang" never gives one, and
// "drop-next" concerns the connection after the answer. The replies of the slow ids come without
// delay, so the detail request alone sets how long the Play waits.
QJsonObject Routes()
{
    return {
        {DetailTarget("slow"), QJsonObject {{"text", Detail}, {"delay", 1.5}}},
        {RepliesTarget("slow"), QJsonObject {{"text", OneReply}}},
        {DetailTarget("hang"), QJsonObject {{"hang", true}}},
        {RepliesTarget("hang"), QJsonObject {{"text", OneReply}}},
        {DetailTarget("7"), QJsonObject {{"text", Detail}}},
        {RepliesTarget("7"), QJsonObject {{"text", OneReply}}},
        {DetailTarget("dropping"), QJsonObject {{"text", Detail}, {"drop-next", true}}},
        {RepliesTarget("dropping"), QJsonObject {{"text", OneReply}, {"drop-next", true}}},
        {"/cover.jpg", QJsonObject {{"text", "not an image"}}},
        {DetailTarget("file"), QJsonObject {{"text", DetailWithFile}}},
        {RepliesTarget("file"), QJsonObject {{"text", OneReply}}},
        {DetailTarget("slowfile"), QJsonObject {{"text", DetailWithFile}, {"delay", 1.5}}},
        {RepliesTarget("slowfile"), QJsonObject {{"text", OneReply}}},
        {"/none.mp4", QJsonObject {{"status", 404}, {"text", "no such file"}}},
        {DetailTarget("gone"), QJsonObject {{"text", R"({"message":"video not found"})"}}},
        {RepliesTarget("gone"), QJsonObject {{"text", OneReply}}},
    };
}

// Counts what the window's thread gets done while it lives: timer ticks and paints of `widget`.
class WindowThreadWatch : public QObject {
public:
    // The timer fires only if the window's thread runs its event loop, and each tick asks for a
    // repaint, so a blocked thread leaves both counts standing. The widget must outlive the watch,
    // which holds a reference to it.
    explicit WindowThreadWatch(QWidget& widget)
        : widget_(widget)
    {
        widget_.installEventFilter(this);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            ++ticks;
            widget_.update();
        });
        timer_.start(20);
    }

    int ticks = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // The paint is only counted; returning true would keep it from the widget.
        return false;
    }

private:
    QWidget& widget_;
    QTimer timer_;
};

// The windows that open while it lives beside the main window (dialogs, message boxes, menus);
// one that waits for an answer is closed, so that the test goes on.
class OpenedWindows : public QObject {
public:
    // Polls every 5 ms, which goes on inside the nested event loop of a dialog or menu as well. A
    // window is noted before it is closed, so even a short-lived one leaves its name.
    OpenedWindows()
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                // Class name and title together make the entry, so the same window seen by many
                // polls is listed once.
                const QString name = window->metaObject()->className() + QString(" ") + window->windowTitle();
                if (window->isVisible() && !dynamic_cast<MainWindow*>(window) && !names.contains(name))
                    names << name;
            }
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        poll_.start(5);
    }

    // Stays empty as long as no window but the main one was seen.
    QStringList names;

private:
    QTimer poll_;
};

// True for a reply request of any video id, so it suits only tests in which no earlier Play has
// loaded comments.
bool AskedForComments(const FakeService& service)
{
    const auto requests = service.Requests();
    return std::any_of(requests.begin(), requests.end(),
        [](const FakeService::Request& request) { return request.target.starts_with("/x/v2/reply"); });
}

// Compares the whole target, so requests for other ids, or for the comments of this one, are not
// counted.
int DetailRequests(const FakeService& service, const char* id)
{
    const auto requests = service.Requests();
    return static_cast<int>(
        std::count_if(requests.begin(), requests.end(), [&](const FakeService::Request& request) {
            return request.target == DetailTarget(id).toStdString();
        }));
}

TEST(PlayWhileWaiting, TheWindowPaintsAndHandlesEventsWhileTheServiceHoldsTheAnswer)
{
    FakeService service(Routes());
    RealWindow program(service);
    auto* playCount = program.window->ControlAs<QLabel>(Control::播放量);

    // Press starts the Play and returns while it is running, whereas Play also waits for its end.
    program.Press("slow");
    ASSERT_TRUE(program.PlayRunning());
    WindowThreadWatch watch(*playCount);
    // One second of waiting fits inside the 1.5 second delay of "slow", so the Play is still
    // running at the checks below.
    QTest::qWait(1000);
    // A 20 ms timer could tick about 50 times in this second; asking for 20 leaves room for a slow
    // machine. Fewer paints are asked for, because Qt merges update() calls that are pending
    // together.
    EXPECT_GE(watch.ticks, 20) << "posted events and timers are handled during the Play";
    EXPECT_GE(watch.paints, 5) << "the window paints during the Play";
    // Stops the test if there is no override cursor, since the next line dereferences it.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(program.PlayRunning()) << "the detail answer is still held back";

    program.WaitForPlay();
    EXPECT_EQ(playCount->text(), QString::fromUtf8("播放量：7"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(PlayWhileWaiting, PressesAndKeysDuringAPlayAreNotActedOn)
{
    FakeService service(Routes());
    RealWindow program(service);
    auto* address = program.window->ControlAs<QLineEdit>(Control::地址框);

    program.Press("slow");
    QTest::mouseClick(program.window->ControlAs<QPushButton>(Control::播放), Qt::LeftButton);
    address->setFocus();
    QTest::keyClicks(address, "typed");
    EXPECT_EQ(address->text(), "slow") << "typing during a Play is dropped";
    program.WaitForPlay();

    // Counted after the Play has ended, so a press that was acted on late but before that would
    // show too.
    EXPECT_EQ(DetailRequests(service, "slow"), 1) << "a second press during a Play starts no second Play";
    QTest::keyClicks(address, "!");
    EXPECT_EQ(address->text(), "slow!") << "after the Play the box takes typing again";
}

// Every way a user or a screen reader reaches a handler: each shortcut of the window, the keys
// that act in its controls, each of its actions as a menu triggers it, and the press of each
// button and link as a screen reader does it. None may act while the Play fills the window.
void AskEveryHandler(MainWindow& window)
{
    // The window's controls and its menus, not the dialogs it owns. What one wish does may take
    // widgets and actions away before the others are asked.
    QList<QPointer<QWidget>> widgets {&window};
    // findChildren also returns what lies inside owned dialogs. Comparing window() leaves those
    // out, and a menu, being a window of its own, needs the second condition.
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (widget->window() == &window || qobject_cast<QMenu*>(widget->window()))
            widgets << widget;
    // A QPointer turns null when its object is deleted, so the loops below can pass over an action
    // that an earlier one took away.
    QList<QPointer<QAction>> actions;
    for (QWidget* widget : widgets)
        for (QAction* action : widget->actions())
            actions << action;

    for (const QPointer<QAction>& action : actions)
        for (const QKeySequence& shortcut : action ? action->shortcuts() : QList<QKeySequence> {})
            QTest::keySequence(&window, shortcut);
    // These keys are sent to the list itself, in case it handles them without an action that the
    // loop above would have found.
    auto* list = window.ControlAs<QTreeWidget>(Control::超级列表框1);
    QTest::keySequence(list, QKeySequence::Copy);
    QTest::keyClick(list, Qt::Key_End);
    for (const QPointer<QAction>& action : actions)
        if (action)
            action->trigger();
    // A press through the accessibility interface arrives as neither a mouse nor a key event, so
    // dropping input events alone would not hold it back.
    for (const QPointer<QWidget>& widget : widgets) {
        QAccessibleInterface* accessible = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        if (QAccessibleActionInterface* press = accessible ? accessible->actionInterface() : nullptr)
            if (press->actionNames().contains(QAccessibleActionInterface::pressAction()))
                press->doAction(QAccessibleActionInterface::pressAction());
    }
    QTest::mouseClick(window.ControlWidget(Control::封面), Qt::LeftButton);
}

TEST(PlayWhileWaiting, NoShortcutActionOrPressActsDuringAPlayAndCtrlSWorksAfterIt)
{
    FakeService service(Routes());
    RealWindow program(service);
    // A finished Play comes first so that the handlers have something to act on: a video address,
    // a comment row to copy and a state that could be saved. Without it they might do nothing for
    // want of data.
    EXPECT_TRUE(program.Play("file").isEmpty());
    auto* list = program.window->ControlAs<QTreeWidget>(Control::超级列表框1);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    list->setCurrentItem(list->topLevelItem(0));
    // A marker text: any copy made during the Play would replace it.
    QGuiApplication::clipboard()->setText("before");
    // Leaves out /none.mp4, which the player fetches in its own time and which would make the
    // count vary.
    const auto askedOfTheService = [&] {
        const auto requests = service.Requests();
        return std::count_if(requests.begin(), requests.end(),
            [](const FakeService::Request& request) { return request.target != "/none.mp4"; });
    };
    const auto askedBefore = askedOfTheService();

    program.Press("slowfile");
    ASSERT_TRUE(program.PlayRunning());
    {
        // Lives in a block of its own, so that its polling ends before the test waits for the
        // Play.
        const OpenedWindows opened;
        AskEveryHandler(*program.window);
        // Lets some 40 polls pass, so that a window opened by a queued event is seen as well.
        QTest::qWait(200);
        EXPECT_TRUE(opened.names.isEmpty()) << opened.names.join(", ").toStdString();
    }
    // Shows that every attempt above fell within the delay; otherwise some might have come after
    // the Play.
    EXPECT_TRUE(program.PlayRunning()) << "the detail answer is still held back";
    program.WaitForPlay();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before") << "nothing was copied";
    // "slowfile" has no cover, so its Play adds exactly two requests, and any more would come from
    // a handler that acted.
    EXPECT_EQ(askedOfTheService(), askedBefore + 2) << "the Play's detail and comments alone";

    // Created before the key press, because the window that Ctrl+S opens may run its own event
    // loop inside keySequence and has to be closed from there.
    const OpenedWindows opened;
    QTest::keySequence(program.window, QKeySequence::Save);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.names.isEmpty(); }, 5'000)) << "Ctrl+S acts again";
}

// "hang" is never answered, so only the closing of the window can end this Play. The browser
// recorder is in place before that, to catch the home page.
TEST(PlayWhileWaiting, AClosingWindowEndsThePlayAndOpensTheHomePageOnce)
{
    FakeService service(Routes());
    RealWindow program(service);
    UrlRecorder browser;

    program.Press("hang");
    // Gives the request time to go out, so that closing meets a Play that is waiting for the
    // service.
    QTest::qWait(300);
    program.window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program.window->isVisible(); }, 5'000));
    EXPECT_FALSE(program.PlayRunning());
    EXPECT_EQ(browser.opened.size(), 1);
    EXPECT_FALSE(AskedForComments(service)) << "the steps after the cancelled request do not run";
}

TEST(PlayWhileWaiting, ThePlayGoesOnOnlyOnceItsMessageIsClosed)
{
    FakeService service(Routes());
    RealWindow program(service);
    // Starts as true so that the test fails if no message ever opens and the function below never
    // runs.
    bool askedWhileShown = true;
    QString shown;
    // Set up before the press, since the message opens while the Play is under way.
    WhenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        shown = box->text();
        // Keeps events moving for 300 ms with the message open, long enough for a comments request
        // that did not wait to reach the service.
        QTest::qWait(300);
        askedWhileShown = AskedForComments(service);
        box->button(QMessageBox::Ok)->click();
    });
    program.Press("gone");
    program.WaitForPlay();
    EXPECT_EQ(shown, QString::fromUtf8("未找到该视频！"));
    EXPECT_FALSE(askedWhileShown) << "the comments wait for the message to be closed";
    EXPECT_TRUE(AskedForComments(service));
}

TEST(PlayWhileWaiting, AClosingWindowAlsoClosesThePlaysMessage)
{
    FakeService service(Routes());
    RealWindow program(service);
    UrlRecorder browser;
    // The main window is closed from inside the message's own event loop, so both the message and
    // the Play behind it have to end before the window is gone.
    WhenModalOpens([&](QWidget*) { program.window->close(); });
    program.Press("gone");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program.window->isVisible(); }, 5'000));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(browser.opened.size(), 1);
    // The comments would be the next step once the message is closed, but not when it went away
    // with the window.
    EXPECT_FALSE(AskedForComments(service));
}

TEST(PlayWhileWaiting, LaterPlaysReuseTheConnectionsOfTheFirst)
{
    FakeService service(Routes());
    RealWindow program(service);
    EXPECT_TRUE(program.Play("7").isEmpty());
    EXPECT_TRUE(program.Play("7").isEmpty());

    const auto requests = service.Requests();
    // Must hold before the loops below, which index up to requests[5].
    ASSERT_EQ(requests.size(), 6u) << "detail, cover and comments, twice";
    // The first request of each Play: 0 for the first one, 3 for the second.
    for (const size_t first : {0u, 3u}) {
        EXPECT_TRUE(requests[first].target.starts_with("/clip/v1/video/detail")) << "the detail first";
        EXPECT_EQ(requests[first + 1].target, "/cover.jpg") << "then the cover";
        EXPECT_TRUE(requests[first + 2].target.starts_with("/x/v2/reply")) << "then the comments";
    }
    // An equal client port means that the same connection was used. Request 0 is compared with 3,
    // 1 with 4 and 2 with 5, so the three kinds need not share one connection.
    for (size_t request = 0; request < 3; ++request)
        EXPECT_EQ(requests[request + 3].clientPort, requests[request].clientPort) << requests[request].target;
}

TEST(PlayWhileWaiting, AConnectionTheServiceDroppedIsReplacedWithoutAFailedPlay)
{
    FakeService service(Routes());
    RealWindow program(service);
    auto* list = program.window->ControlAs<QTreeWidget>(Control::超级列表框1);
    // Both answers of this Play carry "drop-next", yet they arrive whole and no message is shown.
    // The following Play is the one that finds the kept connections gone and has to open new ones.
    EXPECT_TRUE(program.Play("dropping").isEmpty());
    EXPECT_TRUE(program.Play("7").isEmpty()) << "no error box";
    EXPECT_EQ(program.window->ControlAs<QLabel>(Control::播放量)->text(), QString::fromUtf8("播放量：7"));
    // The row shows that the comments request got through too, not only the detail.
    EXPECT_EQ(list->topLevelItemCount(), 1);
}

} // namespace
