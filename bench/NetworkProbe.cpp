// What a Play costs in round trips on a slow link, and how long the window's thread goes without
// handling an event during a Play. The real window, network client and Host play against the
// tests' fake service; for the round trips through a proxy that delays each direction by 50 ms
// (a 100 ms round trip), for the window's thread without it.
//   clipscope_network_probe   prints both figures
#include "ServiceAnswers.h"
#include "app/MainWindowForm.h"
#include "app/Program.h"
#include "platform/desktop/BackgroundWork.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/MainWindow.h"
#include "support/DelayProxy.h"
#include "support/FakeService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double RoundTripMilliseconds = 100;
const std::string CoverHost = "media.example";

QJsonObject Routes(int replies)
{
    std::string detail = DetailAnswer();
    const std::string cover = "https://i0.example/clip/1175133.jpg";
    detail.replace(detail.find(cover), cover.size(), "https://" + CoverHost + "/cover.jpg");
    const std::string playUrl
        = "https://video.example/clip/1175133.mp4?e=abc&deadline=1500000000&gen=playurl";
    detail.replace(detail.find(playUrl), playUrl.size(), "");
    const QString path
        = QString::fromStdString(DetailRequestAddress(VideoId).substr(8 + DetailApiHost.size()));
    const QString replyPath
        = QString::fromStdString(ReplyRequestAddress(VideoId).substr(8 + ReplyApiHost.size()));
    return {
        {path, QJsonObject {{"text", QString::fromStdString(detail)}}},
        {replyPath, QJsonObject {{"text", QString::fromStdString(RepliesAnswer(replies))}}},
        {"/cover.jpg", QJsonObject {{"text", QString(20 * 1024, 'c')}}},
    };
}

NetworkOverrides Reaching(int port)
{
    NetworkOverrides overrides {FakeService::CaFile(), {}};
    for (const std::string& host : {DetailApiHost, ReplyApiHost, CoverHost})
        overrides.connectTo.push_back(host + ":443:127.0.0.1:" + std::to_string(port));
    return overrides;
}

// The real window bound to the program's handlers, reaching the service at `port`.
class Program {
public:
    explicit Program(int port)
        : desktop_(MainWindowForm(), Reaching(port))
    {
        desktop_.Bind(MainWindowEvents(desktop_.host(), state_));
        desktop_.Show();
    }

    // The time of one whole Play, in milliseconds, and the longest stretch the window's thread
    // went without handling a timer meanwhile.
    struct Measured {
        double play;
        double longestStall;
    };

    Measured Play()
    {
        MainWindow& window = desktop_.window();
        window.ControlAs<QLineEdit>(Control::地址框)
            ->setText(QString::fromStdString(VideoPagePrefix + VideoId));
        QElapsedTimer sinceTick;
        double longestStall = 0;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        QElapsedTimer play;
        play.start();
        sinceTick.start();
        ticks.start(1);
        QTest::mouseClick(window.ControlAs<QPushButton>(Control::播放), Qt::LeftButton);
        desktop_.work().WaitUntilIdle();
        return {play.nsecsElapsed() / 1e6, std::max(longestStall, sinceTick.nsecsElapsed() / 1e6)};
    }

private:
    GlobalState state_;
    Desktop desktop_;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct PlayTimes {
    double first;
    double next; // median of 5
};

PlayTimes TimePlays(double delaySeconds)
{
    FakeService service(Routes(20));
    DelayProxy proxy(service.Port(), delaySeconds);
    Program program(proxy.Port());
    const double first = program.Play().play;
    std::vector<double> next;
    for (int play = 0; play < 5; ++play)
        next.push_back(program.Play().play);
    return {first, Median(next)};
}

// The round trips are the time a Play takes over the slow link less the time the same Play takes
// over the same proxy without delay: what is left is waiting on the link, not the local work of
// the program and of the fake service.
void RoundTrips()
{
    const PlayTimes local = TimePlays(0);
    const PlayTimes slow = TimePlays(RoundTripMilliseconds / 2000);
    const auto roundTrips
        = [](double slowTime, double localTime) { return (slowTime - localTime) / RoundTripMilliseconds; };
    std::printf("a Play with 20 comments over a 100 ms round trip: the first %.0f ms, %.1f round trips; "
                "the next ones %.0f ms, %.1f round trips (local work without the delay: %.0f and %.0f ms)\n",
        slow.first, roundTrips(slow.first, local.first), slow.next, roundTrips(slow.next, local.next),
        local.first, local.next);
}

void WindowThread()
{
    for (const int replies : {20, 500}) {
        FakeService service(Routes(replies));
        Program program(service.Port());
        std::vector<double> stalls;
        std::vector<double> plays;
        for (int play = 0; play < 5; ++play) {
            const Program::Measured measured = program.Play();
            stalls.push_back(measured.longestStall);
            plays.push_back(measured.play);
        }
        std::printf("a Play with %d comments: the window's thread went at most %.1f ms without an event "
                    "(median of 5 Plays of %.0f ms)\n",
            replies, Median(stalls), Median(plays));
    }
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argumentCount, arguments);
    RoundTrips();
    WindowThread();
    return 0;
}
