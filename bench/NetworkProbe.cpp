// What a Play costs on a slow link, counted from the press on 播放 to what the window shows, and
// how long the window's thread goes without handling an event during a Play. The real window,
// network client, player and Host play against the tests' fake service; for the round trips
// through a proxy that delays each direction by 50 ms (a 100 ms round trip), for the window's
// thread without it.
//   clipscope_network_probe   prints every figure
#include "Median.h"
#include "ServiceAnswers.h"
#include "StallMeter.h"
#include "app/BackgroundWork.h"
#include "app/DesktopSession.h"
#include "app/MainWindowForm.h"
#include "app/Program.h"
#include "support/Answers.h"
#include "support/DashAnswers.h"
#include "support/DelayProxy.h"
#include "support/FakeService.h"
#include "support/OffscreenApplication.h"
#include "support/ShortVideo.h"
#include "ui/MainWindow.h"
#include "ui/MediaPlayer.h"

#include <QApplication>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double RoundTripMilliseconds = 100;
const std::string CoverHost = "media.example";
const QString MainSitePage = "https://www.bilibili.com/video/BV117411r7R1";

// A video that plays all through the measured Plays, so that each press comes while one plays.
QString LongVideo()
{
    return TestVideo(120);
}

// The short-video section's answers; with `filePort`, the video is a real file served there,
// under an address of Play number `play`'s own.
QJsonObject ShortVideoRoutes(int replies, int filePort = 0, int play = 0)
{
    std::string detail = DetailAnswer();
    const std::string cover = "https://i0.example/clip/1175133.jpg";
    detail.replace(detail.find(cover), cover.size(), "https://" + CoverHost + "/cover.jpg");
    const std::string playUrl
        = "https://video.example/clip/1175133.mp4?e=abc&deadline=1500000000&gen=playurl";
    detail.replace(detail.find(playUrl), playUrl.size(),
        filePort ? "https://localhost:" + std::to_string(filePort) + "/long.mp4?play=" + std::to_string(play)
                 : "");
    const QString path
        = QString::fromStdString(DetailRequestAddress(VideoId).substr(8 + DetailApiHost.size()));
    const QString replyPath = QString::fromStdString(ReplyRequestAddress(VideoId).substr(8 + ApiHost.size()));
    return {
        {path, QJsonObject {{"text", QString::fromStdString(detail)}}},
        {replyPath, QJsonObject {{"text", QString::fromStdString(RepliesAnswer(replies))}}},
        {"/cover.jpg", QJsonObject {{"text", QString(20 * 1024, 'c')}}},
        {"/long.mp4?*", QJsonObject {{"file", LongVideo()}, {"type", "video/mp4"}}},
    };
}

// The main site's answers for one video, its file served at `filePort` (the proxy's, so that the
// player's requests cross the slow link too) to requests with the site's referrer.
QJsonObject MainSiteRoutes(int replies, int filePort, int play)
{
    QJsonObject routes = ShortVideoRoutes(replies, filePort, play);
    const auto text = [](const std::string& body) {
        return QJsonObject {{"text", QString::fromStdString(body)}};
    };
    routes["/x/frontend/finger/spi"] = text(DeviceIdAnswer());
    routes["/x/web-interface/nav"] = text(R"({"code":-101,"data":{"wbi_img":{
        "img_url":"https://i0.hdslb.com/bfs/wbi/7cd084941338484aae1ad9425b84077c.png",
        "sub_url":"https://i0.hdslb.com/bfs/wbi/4932caff0ff746eab6f01bf08b70ac45.png"}}})");
    routes["/x/web-interface/view?bvid=BV117411r7R1"] = text(R"({"code":0,"message":"0","data":{
        "bvid":"BV117411r7R1","aid":85440373,"title":"测量用的视频","desc":"简介","pubdate":1580377255,
        "pic":"http://)"
        + CoverHost + R"(/cover.jpg","owner":{"name":"UP"},"stat":{"view":1},
        "pages":[{"cid":146044693,"page":1,"part":"正片"}]}})");
    routes["/x/player/wbi/playurl?bvid=BV117411r7R1&*"] = text(R"({"code":0,"data":{"durl":[{
        "url":"https://localhost:)"
        + std::to_string(filePort) + R"(/long.mp4?play=)" + std::to_string(play)
        + R"(","backup_url":[]}]}})");
    routes["/x/v2/reply?type=1&pn=1&oid=85440373&sort=1"] = text(RepliesAnswer(replies));
    routes["/long.mp4?*"] = QJsonObject {
        {"file", LongVideo()}, {"type", "video/mp4"}, {"referer", "https://www.bilibili.com/"}};
    return routes;
}

// The main-site video of Play number `play` as separate picture and sound streams, served at
// `filePort`; the picture's file name holds the play's number.
DashFiles StreamsOfPlay(int filePort, int play)
{
    DashFiles files;
    files.pictures = {{80, VideoCodec::Avc}};
    files.sounds = {Audio192K};
    files.seconds = 120;
    files.site = "https://localhost:" + std::to_string(filePort);
    files.cid = 1000 + play;
    return files;
}

// The main site's answers, its video as separate streams.
QJsonObject MainSiteStreamRoutes(int replies, int filePort, int play)
{
    QJsonObject routes = MainSiteRoutes(replies, filePort, play);
    const DashFiles files = StreamsOfPlay(filePort, play);
    routes["/x/player/wbi/playurl?bvid=BV117411r7R1&*"]
        = QJsonObject {{"text", QString::fromStdString(DashAnswer(files))}};
    const QJsonObject streams = DashStreamRoutes(files);
    for (auto route = streams.begin(); route != streams.end(); ++route)
        routes.insert(route.key(), route.value());
    return routes;
}

NetworkOverrides Reaching(int port)
{
    NetworkOverrides overrides {FakeService::CaFile(), {}};
    for (const std::string& host : {DetailApiHost, ApiHost, CoverHost})
        overrides.connectTo.push_back(host + ":443:127.0.0.1:" + std::to_string(port));
    return overrides;
}

double MillisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// What one Play gave, in milliseconds from the press.
struct Measured {
    double end; // the Play's last step done
    double rows; // the first comment row shown
    std::optional<double> frame; // the player's first frame, when asked for
    double longestStall; // the longest stretch the window's thread went without a 1 ms timer
    Clock::time_point pressed;
};

// The real window bound to the program's handlers, reaching the service at `port`.
class Program {
public:
    explicit Program(int port)
        : desktop_(MainWindowForm(), Reaching(port))
    {
        desktop_.Bind(MainWindowEvents(desktop_.host(), state_));
        desktop_.Show();
    }

    // With `video`, also waits for the first frame of the video whose address holds it.
    Measured Play(const QString& address, const QString& video = {})
    {
        const bool untilTheFirstFrame = !video.isEmpty();
        MainWindow& window = desktop_.window();
        auto* list = window.ControlAs<QTreeWidget>(Control::超级列表框1);
        auto* player = window.ControlAs<MediaPlayer>(Control::播放器);
        window.ControlAs<QLineEdit>(Control::地址框)->setText(address);
        (void)QTest::qWaitFor([&] { return player->Property("idle-active") == "yes"; }, 5'000);
        list->clear();

        Measured measured {};
        StallMeter stalls([&] {
            const Clock::time_point now = Clock::now();
            if (measured.rows == 0 && list->topLevelItemCount() > 0)
                measured.rows = MillisecondsBetween(measured.pressed, now);
            if (untilTheFirstFrame && !measured.frame && player->Property("path").contains(video)
                && !player->Property("time-pos").isEmpty())
                measured.frame = MillisecondsBetween(measured.pressed, now);
        });
        measured.pressed = Clock::now();
        QTest::mouseClick(window.ControlAs<QPushButton>(Control::播放), Qt::LeftButton);
        desktop_.work().WaitUntilIdle();
        measured.end = MillisecondsBetween(measured.pressed, Clock::now());
        stalls.CountTheStretchUnderWay();
        if (untilTheFirstFrame)
            (void)QTest::qWaitFor([&] { return measured.frame.has_value(); }, 20'000);
        measured.longestStall = stalls.Longest();
        return measured;
    }

private:
    GlobalState state_;
    DesktopSession desktop_;
};

// The medians of five warm Plays (after a first one that opens the connections) over a link
// that delays each direction by `delaySeconds`.
struct WarmPlays {
    double firstRequest; // from the press to the first bytes of the first request at the link
    double rows;
    double frame;
    long deviceIdRequests; // asked for in all the warm Plays together
    // The requests for the streams of separate picture and sound, and the connections they came
    // on, in each warm Play up to its first frame (medians).
    double streamRequests;
    double streamConnections;
};

long DeviceIdRequests(const FakeService& service)
{
    const std::vector<FakeService::Request> requests = service.Requests();
    return std::count_if(requests.begin(), requests.end(),
        [](const FakeService::Request& request) { return request.target == "/x/frontend/finger/spi"; });
}

// The requests for the files of `files` (both streams) and the connections that carried them.
std::pair<double, double> StreamRequests(const FakeService& service, const DashFiles& files)
{
    const std::string folder = "/upgcxcode/65/46/" + std::to_string(files.cid) + "/";
    double requests = 0;
    std::set<int> connections;
    for (const FakeService::Request& request : service.Requests())
        if (request.target.starts_with(folder)) {
            ++requests;
            connections.insert(request.clientPort);
        }
    return {requests, static_cast<double>(connections.size())};
}

enum class Section { ShortVideo, MainSite, MainSiteStreams };

WarmPlays TimeWarmPlays(const QString& address, double delaySeconds, Section section)
{
    FakeService service({});
    DelayProxy link(service.Port(), delaySeconds);
    // The player's requests cross a link of their own, so that the first request after a press
    // is the Play's.
    DelayProxy mediaLink(service.Port(), delaySeconds);
    const auto routes = [&](int play) {
        switch (section) {
        case Section::MainSite: return MainSiteRoutes(20, mediaLink.Port(), play);
        case Section::MainSiteStreams: return MainSiteStreamRoutes(20, mediaLink.Port(), play);
        case Section::ShortVideo: break;
        }
        return ShortVideoRoutes(20, mediaLink.Port(), play);
    };
    const auto video = [&](int play) {
        if (section != Section::MainSiteStreams)
            return "play=" + QString::number(play);
        const DashFiles files = StreamsOfPlay(mediaLink.Port(), play);
        return QString::fromStdString(DashPictureTarget(files, files.pictures.front()));
    };
    service.SetRoutes(routes(0));
    Program program(link.Port());
    program.Play(address, video(0));
    const long deviceIdRequestsBefore = DeviceIdRequests(service);
    std::vector<double> firstRequests, rows, frames, streamRequests, streamConnections;
    for (int play = 1; play <= 5; ++play) {
        service.SetRoutes(routes(play));
        const std::size_t before = link.Arrivals().size();
        const Measured measured = program.Play(address, video(play));
        const auto arrivals = link.Arrivals();
        if (arrivals.size() > before)
            firstRequests.push_back(MillisecondsBetween(measured.pressed, arrivals[before]));
        rows.push_back(measured.rows);
        frames.push_back(measured.frame.value_or(0));
        const auto [requests, connections] = StreamRequests(service, StreamsOfPlay(mediaLink.Port(), play));
        streamRequests.push_back(requests);
        streamConnections.push_back(connections);
    }
    return {firstRequests.empty() ? 0 : Median(firstRequests), Median(rows), Median(frames),
        DeviceIdRequests(service) - deviceIdRequestsBefore, Median(streamRequests),
        Median(streamConnections)};
}

// The round trips are the time from the press over the slow link less the time over the same
// proxy without delay: what is left is waiting on the link, not the local work of the program
// and of the fake service.
void PressToWindow()
{
    const auto roundTrips = [](double slow, double local) { return (slow - local) / RoundTripMilliseconds; };
    for (const Section section : {Section::ShortVideo, Section::MainSite, Section::MainSiteStreams}) {
        const bool mainSite = section != Section::ShortVideo;
        const QString address = mainSite ? MainSitePage : QString::fromStdString(VideoPagePrefix + VideoId);
        const WarmPlays local = TimeWarmPlays(address, 0, section);
        const WarmPlays slow = TimeWarmPlays(address, RoundTripMilliseconds / 2000, section);
        const char* const name = section == Section::MainSiteStreams
            ? "main-site (separate picture and sound)"
            : mainSite ? "main-site"
                       : "short-video";
        std::printf(
            "a warm %s Play with 20 comments over a 100 ms round trip, from the press: the first request "
            "leaves after %.1f ms (%.1f ms without the delay); the comment rows show after %.0f ms, "
            "%.2f round trips (local work %.0f ms)",
            name, slow.firstRequest, local.firstRequest, slow.rows, roundTrips(slow.rows, local.rows),
            local.rows);
        std::printf("; the first frame of its video after %.0f ms, %.2f round trips (local %.0f ms)",
            slow.frame, roundTrips(slow.frame, local.frame), local.frame);
        if (mainSite)
            std::printf("; the rows %.2f round trips from the press; the device ids asked for %ld times in "
                        "the 5 warm Plays",
                slow.rows / RoundTripMilliseconds, slow.deviceIdRequests);
        if (section == Section::MainSiteStreams)
            std::printf("; its streams asked for %.0f times on %.0f connections by the first frame",
                slow.streamRequests, slow.streamConnections);
        std::printf("\n");
    }
}

struct PlayTimes {
    double first;
    double next; // median of 5
};

PlayTimes TimePlays(double delaySeconds)
{
    FakeService service(ShortVideoRoutes(20));
    DelayProxy link(service.Port(), delaySeconds);
    Program program(link.Port());
    const QString address = QString::fromStdString(VideoPagePrefix + VideoId);
    const double first = program.Play(address).end;
    std::vector<double> next;
    for (int play = 0; play < 5; ++play)
        next.push_back(program.Play(address).end);
    return {first, Median(next)};
}

void WholePlays()
{
    const PlayTimes local = TimePlays(0);
    const PlayTimes slow = TimePlays(RoundTripMilliseconds / 2000);
    const auto roundTrips
        = [](double slowTime, double localTime) { return (slowTime - localTime) / RoundTripMilliseconds; };
    std::printf(
        "a short-video Play with 20 comments over a 100 ms round trip, press to its last step: the first "
        "%.0f ms, %.1f round trips; the next ones %.0f ms, %.1f round trips (local work without the "
        "delay: %.0f and %.0f ms)\n",
        slow.first, roundTrips(slow.first, local.first), slow.next, roundTrips(slow.next, local.next),
        local.first, local.next);
}

void WindowThread()
{
    for (const int replies : {20, 500}) {
        FakeService service(ShortVideoRoutes(replies));
        Program program(service.Port());
        std::vector<double> stalls;
        std::vector<double> plays;
        for (int play = 0; play < 5; ++play) {
            const Measured measured = program.Play(QString::fromStdString(VideoPagePrefix + VideoId));
            stalls.push_back(measured.longestStall);
            plays.push_back(measured.end);
        }
        std::printf("a Play with %d comments: the window's thread went at most %.1f ms without an event "
                    "(median of 5 Plays of %.0f ms)\n",
            replies, Median(stalls), Median(plays));
    }
}

} // namespace

int main(int argumentCount, char** arguments)
{
    const OffscreenApplication application(argumentCount, arguments);
    PressToWindow();
    WholePlays();
    WindowThread();
    return 0;
}
