// However the window goes while a Play runs (a close, the event loop ended, SIGTERM or SIGINT),
// the Play ends first and touches nothing that has gone; the home page opens once per close.
#include "support/Answers.h"
#include "support/FakeService.h"
#include "support/RealWindow.h"
#include "support/ServiceTargets.h"
#include "support/UrlRecorder.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

using namespace std::chrono_literals;

const QString Detail = R"({"message":"success","data":{"item":{"watched_num":7,
    "video_playurl":"https://media.example/7.mp4","first_pic":"https://localhost:{port}/cover.jpg"},
    "user":{"name":"n"}}})";
const QString OneReply = R"({"data":{"replies":[{"floor":1,"content":{"message":"hi"}}]}})";

// Each answer of "paced" comes a little late, so that a close can fall into each step of a Play.
QJsonObject Routes()
{
    return {
        {DetailTarget("hang"), QJsonObject {{"hang", true}}},
        {RepliesTarget("hang"), QJsonObject {{"text", OneReply}}},
        {DetailTarget("7"), QJsonObject {{"text", Detail}}},
        {RepliesTarget("7"), QJsonObject {{"text", OneReply}}},
        {DetailTarget("paced"), QJsonObject {{"text", Detail}, {"delay", 0.15}}},
        {RepliesTarget("paced"), QJsonObject {{"text", OneReply}, {"delay", 0.15}}},
        {"/cover.jpg", QJsonObject {{"text", "not an image"}, {"delay", 0.15}}},
    };
}

int ThreadsOfThisProcess()
{
    return static_cast<int>(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The real desktop, as the program runs it, pressing 播放 for `id` as soon as its window is up.
struct RunningDesktop {
    explicit RunningDesktop(const FakeService& service)
        : desktop(std::make_unique<DesktopSession>(
            MainWindowForm(), service.Reaching({DetailApiHost, ApiHost})))
    {
        desktop->Bind(MainWindowEvents(desktop->host(), state));
    }

    void PressOnceUp(const char* id)
    {
        QTimer::singleShot(0, [this, id] {
            desktop->window().ControlAs<QLineEdit>(Control::地址框)->setText(id);
            QTest::mouseClick(desktop->window().ControlAs<QPushButton>(Control::播放), Qt::LeftButton);
        });
    }

    GlobalState state;
    std::unique_ptr<DesktopSession> desktop;
};

// The window goes with the desktop, as a close: the home page opens once.
TEST(WindowGoes, WhenTheEventLoopEndsDuringAPlayThePlayEndsAtOnce)
{
    FakeService service(Routes());
    UrlRecorder browser;
    RunningDesktop program(service);
    program.PressOnceUp("hang");
    bool wasRunning = false;
    QTimer::singleShot(300, [&] {
        wasRunning = program.desktop->work().Running(BackgroundWork::Kind::Play);
        QApplication::quit();
    });
    EXPECT_EQ(program.desktop->Run(), 0);
    EXPECT_TRUE(wasRunning) << "the service still holds the detail answer";

    QElapsedTimer going;
    going.start();
    program.desktop.reset();
    EXPECT_LT(going.elapsed(), 1000) << "the held request is aborted, not waited for";
    EXPECT_EQ(browser.opened.size(), 1);
}

TEST(WindowGoes, SigtermOrSigintDuringAPlayClosesTheWindowAsItsCloseButtonDoes)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        FakeService service(Routes());
        UrlRecorder browser;
        RunningDesktop program(service);
        program.PressOnceUp("hang");
        QTimer::singleShot(300, [&] { std::raise(signal); });
        EXPECT_EQ(program.desktop->Run(), 0) << signal;
        EXPECT_FALSE(program.desktop->work().Running(BackgroundWork::Kind::Play)) << signal;
        EXPECT_FALSE(program.desktop->window().isVisible()) << signal;
        EXPECT_EQ(browser.opened.size(), 1) << signal;
    }
}

// The main site asked for fewer requests: the Play waits before it asks again, and a close
// ends that wait.
TEST(WindowGoes, AMainSitePlayWaitingToAskAgainEndsAtOnceWhenTheWindowCloses)
{
    FakeService service({
        {"/x/frontend/finger/spi", QJsonObject {{"text", QString::fromStdString(DeviceIdAnswer())}}},
        {"/x/web-interface/nav", QJsonObject {{"text", R"({"code":-101,"data":{}})"}}},
        {"/x/web-interface/view?bvid=BV117411r7R1", QJsonObject {{"text", R"({"code":-412,"data":null})"}}},
    });
    UrlRecorder browser;
    RealWindow program(service);
    program.Press("BV117411r7R1");
    QTest::qWait(800);
    ASSERT_TRUE(program.PlayRunning()) << "waiting to ask again";
    QElapsedTimer going;
    going.start();
    program.window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program.PlayRunning(); }, 5'000));
    EXPECT_LT(going.elapsed(), 1000) << "the wait is cut short, not sat out";
    int views = 0;
    for (const FakeService::Request& request : service.Requests())
        views += request.target.starts_with("/x/web-interface/view") ? 1 : 0;
    EXPECT_EQ(views, 1) << "no request after the close";
    EXPECT_EQ(browser.opened.size(), 1);
}

TEST(WindowGoes, CloseRequestsInARowAfterAPlayAreOneClose)
{
    FakeService service(Routes());
    UrlRecorder browser;
    RealWindow program(service);
    EXPECT_TRUE(program.Play("7").isEmpty());
    program.window->close();
    program.window->close();
    QCloseEvent repeated;
    QCoreApplication::sendEvent(program.window, &repeated);
    EXPECT_EQ(browser.opened.size(), 1);
}

TEST(WindowGoes, APlayEndedAtAnyMomentByACloseLeavesNothingBehind)
{
    FakeService service(Routes());
    UrlRecorder browser;
    {
        // What the toolkit, the player and the keyring's library make once and keep.
        RealWindow warmUp(service);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !warmUp.AccountWorkRunning(); }, 5'000));
    }
    const int threadsBefore = ThreadsOfThisProcess();
    for (int moment = 0; moment < 100; ++moment) {
        {
            RealWindow program(service);
            program.Press("paced");
            QTest::qWait(moment * 5);
            program.window->close();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !program.window->isVisible(); }, 5'000)) << moment;
            EXPECT_FALSE(program.PlayRunning()) << moment;
        }
        EXPECT_EQ(browser.opened.size(), moment + 1) << "one home page per close, at " << moment * 5 << " ms";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return ThreadsOfThisProcess() <= threadsBefore; }, 5'000))
        << ThreadsOfThisProcess() << " threads, " << threadsBefore << " before";
}

} // namespace
