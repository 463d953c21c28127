// What saving a large video file costs, counted from the save dialog's confirmation to the
// 下载 window showing 已完成: its throughput against `curl -o` of the same file from the same
// server in the same run, the resident memory it adds while it runs, and the longest stretch
// the window's thread goes without handling a 1 ms timer while the progress shows. The real
// window, network client and Host save from the tests' fake service over TLS on loopback, into
// a folder beside the other temporary files, as curl does.
// Then a video of separate streams, a picture of some 200 MB and a sound of some 20 MB (made with
// the ffmpeg program once), saved side by side and merged into one MP4, against `curl -o` of the
// two one after the other followed by `ffmpeg -c copy` of them into one MP4.
// Last, how soon 取消 ends a save from a slow server.
//   clipscope_save_probe [megabytes ...]   files of 20 and 200 MB unless told
#include "Median.h"
#include "StallMeter.h"
#include "actions/SaveVideo.h"
#include "app/DesktopSession.h"
#include "app/MainWindowForm.h"
#include "app/Program.h"
#include "core/Version.h"
#include "support/FakeService.h"
#include "support/Modal.h"
#include "support/OffscreenApplication.h"
#include "support/TestStreams.h"
#include "ui/MainWindow.h"
#include "ui/SavesWindow.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Runs = 5;
const char* const Referrer = "https://vc.bilibili.com/";

double SecondsSince(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    return 0;
}

// A file of `megabytes` that no compression along the way could shrink.
QString MakeVideoFile(const QTemporaryDir& folder, int megabytes)
{
    const QString path = folder.filePath(QString("video-%1.mp4").arg(megabytes));
    QFile file(path);
    (void)file.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    std::uint32_t state = 2463534242u;
    for (int index = 0; index < megabytes; ++index) {
        for (char& byte : block) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = static_cast<char>(state);
        }
        file.write(block);
    }
    return path;
}

struct Saved {
    double seconds; // from the confirmation to the row's end
    double sinceCancel; // from the press on 取消 to the row's end, when it was pressed
    double longestStall; // milliseconds
    long growth; // kilobytes of resident memory above what the process held at the confirmation
};

// The real window bound to the program's handlers, saving what its download box shows.
class Program {
public:
    Program()
        : desktop_(MainWindowForm(), NetworkOverrides {FakeService::CaFile(), {}})
    {
        desktop_.Bind(MainWindowEvents(desktop_.host(), state_));
        desktop_.Show();
    }

    // With `cancelAfter`, presses 取消 that long after the confirmation.
    Saved Save(const QString& address, const QString& folder, const QString& name,
        std::optional<std::chrono::milliseconds> cancelAfter = {})
    {
        MainWindow& window = desktop_.window();
        window.ControlAs<QPlainTextEdit>(Control::下载地址框)->setPlainText(address);
        return Watch([&] { SaveAction(window)->trigger(); }, folder, name, cancelAfter);
    }

    // The save of a video of separate streams, as a Play of one leaves it to be saved.
    Saved SaveStreams(const VideoToSave& video, const QString& folder, const QString& name)
    {
        Host& host = desktop_.host();
        return Watch([&] { SaveVideo(host, host, host, host, host, host, host, video); }, folder, name, {});
    }

private:
    // Starts the save with `start`, answers its dialog with `name` in `folder` and watches the
    // window until the save ends.
    Saved Watch(const std::function<void()>& start, const QString& folder, const QString& name,
        std::optional<std::chrono::milliseconds> cancelAfter)
    {
        Clock::time_point confirmed;
        long before = 0;
        WhenModalOpens([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            dialog->setDirectory(folder);
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
            before = ResidentKilobytes();
            confirmed = Clock::now();
            static_cast<QDialog*>(dialog)->accept();
        });
        start();
        SavesWindow* saves = TheSavesWindow();
        const std::size_t row = saves->Rows().size() - 1;

        // The window's own event loop, as while a user watches.
        Saved saved {};
        long most = before;
        int tick = 0;
        std::optional<Clock::time_point> cancelled;
        QEventLoop watching;
        const StallMeter stalls([&] {
            if (++tick % 10 == 0)
                most = std::max(most, ResidentKilobytes());
            if (cancelAfter && !cancelled && Clock::now() - confirmed >= *cancelAfter) {
                saves->Select(static_cast<int>(row));
                cancelled = Clock::now();
                saves->CancelButton()->click();
            }
            if (!saves->Busy())
                watching.quit();
        });
        watching.exec();
        saved.longestStall = stalls.Longest();
        saved.seconds = SecondsSince(confirmed);
        saved.sinceCancel = cancelled ? SecondsSince(*cancelled) : 0;
        saved.growth = std::max(most, ResidentKilobytes()) - before;
        if (saves->Rows()[row][5] != QString::fromUtf8(cancelAfter ? "已取消" : "已完成"))
            std::printf("the save ended %s\n", qPrintable(saves->Rows()[row][5]));
        return saved;
    }

    static QAction* SaveAction(MainWindow& window)
    {
        for (QAction* action : window.actions())
            if (action->text() == QString::fromUtf8("保存视频…"))
                return action;
        return nullptr;
    }

    static SavesWindow* TheSavesWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* saves = dynamic_cast<SavesWindow*>(widget))
                return saves;
        return nullptr;
    }

    GlobalState state_;
    DesktopSession desktop_;
};

// curl's own time for the same file with the same headers, process start included.
double CurlSeconds(const QString& address, const QString& target)
{
    const Clock::time_point started = Clock::now();
    QProcess::execute("curl",
        {"--silent", "--fail", "--cacert", QString::fromStdString(FakeService::CaFile()), "--referer",
            Referrer, "--user-agent", ProgramUserAgent, "--output", target, address});
    return SecondsSince(started);
}

void SaveFileOf(Program& program, int megabytes)
{
    const QTemporaryDir folder;
    const QString served = MakeVideoFile(folder, megabytes);
    FakeService service(
        {{"/video.mp4", QJsonObject {{"file", served}, {"type", "video/mp4"}, {"referer", Referrer}}}});
    const QString address = QString::fromStdString(service.Url("/video.mp4"));
    std::vector<double> ours, curls, stalls, growths;
    for (int run = 0; run < Runs; ++run) {
        const QString curlTarget = folder.filePath("by-curl.mp4");
        curls.push_back(CurlSeconds(address, curlTarget));
        QFile::remove(curlTarget);
        const Saved saved = program.Save(address, folder.path(), "saved.mp4");
        QFile::remove(folder.filePath("saved.mp4"));
        ours.push_back(saved.seconds);
        stalls.push_back(saved.longestStall);
        growths.push_back(static_cast<double>(saved.growth));
    }
    const double ourRate = megabytes / Median(ours);
    const double curlRate = megabytes / Median(curls);
    std::printf("saving %d MB over TLS on loopback, from the confirmation to 已完成 (median of %d): "
                "%.2f s, %.0f MB/s; curl -o %.2f s, %.0f MB/s; %.0f %% of curl's throughput; "
                "resident memory grew by %.1f MB in the first of the saves, at most %.1f MB in the "
                "others; the window's thread went at most %.1f ms without an event\n",
        megabytes, Runs, Median(ours), ourRate, Median(curls), curlRate, 100 * ourRate / curlRate,
        growths.front() / 1024, *std::max_element(growths.begin() + 1, growths.end()) / 1024,
        *std::max_element(stalls.begin(), stalls.end()));
}

// A picture and a sound of one length, as the service serves them: fragmented MP4 of some 200 MB
// and 20 MB, of noise that no encoder shrinks below the rates asked for.
constexpr int StreamSeconds = 640;

QString PictureStream()
{
    const QString seconds = QString::number(StreamSeconds);
    return test_streams::Made("probe-picture.m4s",
        {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=" + seconds, "-vf",
            "noise=alls=30:allf=t", "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "2500k", "-minrate",
            "2500k", "-maxrate", "2500k", "-bufsize", "1250k", "-x264-params", "nal-hrd=cbr", "-g", "25",
            "-pix_fmt", "yuv420p", "-movflags", "+dash+global_sidx+skip_trailer", "-f", "mp4"});
}

QString SoundStream()
{
    const QString seconds = QString::number(StreamSeconds);
    return test_streams::Made("probe-sound.m4s",
        {"-f", "lavfi", "-i", "anoisesrc=amplitude=0.3:duration=" + seconds, "-ac", "2", "-c:a", "aac",
            "-aac_coder", "fast", "-b:a", "320k", "-movflags", "+dash+global_sidx+skip_trailer", "-f", "mp4"});
}

// The pipeline a user would run by hand: each stream with curl, one after the other, then
// ffmpeg's packet copy into one MP4 with its index at the front, as the program writes it.
double CurlThenFfmpegSeconds(const QString& picture, const QString& sound, const QTemporaryDir& folder)
{
    const Clock::time_point started = Clock::now();
    CurlSeconds(picture, folder.filePath("by-curl.video.m4s"));
    CurlSeconds(sound, folder.filePath("by-curl.audio.m4s"));
    QProcess::execute("ffmpeg",
        {"-nostdin", "-loglevel", "error", "-y", "-i", folder.filePath("by-curl.video.m4s"), "-i",
            folder.filePath("by-curl.audio.m4s"), "-map", "0", "-map", "1", "-c", "copy", "-movflags",
            "+faststart", folder.filePath("by-ffmpeg.mp4")});
    const double seconds = SecondsSince(started);
    for (const char* name : {"by-curl.video.m4s", "by-curl.audio.m4s", "by-ffmpeg.mp4"})
        QFile::remove(folder.filePath(name));
    return seconds;
}

void SaveStreamsOf(Program& program)
{
    const QTemporaryDir folder;
    const QString picture = PictureStream();
    const QString sound = SoundStream();
    const auto route = [](const QString& file) {
        return QJsonObject {{"file", file}, {"type", "video/mp4"}, {"referer", Referrer}};
    };
    FakeService service({{"/30080.m4s", route(picture)}, {"/30280.m4s", route(sound)}});
    VideoToSave video;
    video.address = service.Url("/30080.m4s");
    video.referrer = Referrer;
    video.userAgent = ProgramUserAgent;
    video.streams = SeparateStreams {StreamAddress {service.Url("/30280.m4s"), nullptr}, StreamSeconds};
    std::vector<double> ours, pipelines, stalls, growths;
    for (int run = 0; run < Runs; ++run) {
        pipelines.push_back(CurlThenFfmpegSeconds(QString::fromStdString(video.address),
            QString::fromStdString(video.streams->sound->address), folder));
        const Saved saved = program.SaveStreams(video, folder.path(), "saved.mp4");
        QFile::remove(folder.filePath("saved.mp4"));
        ours.push_back(saved.seconds);
        stalls.push_back(saved.longestStall);
        growths.push_back(static_cast<double>(saved.growth));
    }
    std::printf("saving a picture of %.0f MB and a sound of %.0f MB side by side and merging them into one "
                "MP4, from the confirmation to 已完成 (median of %d): %.2f s; curl -o of each, one after the "
                "other, then ffmpeg -c copy: %.2f s; %.2f of that pipeline's time; resident memory grew by "
                "%.1f MB in the first of the saves, at most %.1f MB in the others; the window's thread went "
                "at most %.1f ms without an event\n",
        QFile(picture).size() / 1e6, QFile(sound).size() / 1e6, Runs, Median(ours), Median(pipelines),
        Median(ours) / Median(pipelines), growths.front() / 1024,
        *std::max_element(growths.begin() + 1, growths.end()) / 1024,
        *std::max_element(stalls.begin(), stalls.end()));
}

// A server that sends 1 MB a second, and 取消 pressed while the save is under way.
void CancelASlowSave(Program& program)
{
    const QTemporaryDir folder;
    const QString served = MakeVideoFile(folder, 20);
    FakeService service({{"/video.mp4",
        QJsonObject {{"file", served}, {"type", "video/mp4"}, {"referer", Referrer}, {"rate", 1 << 20}}}});
    const QString address = QString::fromStdString(service.Url("/video.mp4"));
    std::vector<double> cancels;
    for (int run = 0; run < Runs; ++run)
        cancels.push_back(
            program.Save(address, folder.path(), "slow.mp4", std::chrono::milliseconds(1500)).sinceCancel);
    std::printf("a save from a server that sends 1 MB a second, 取消 pressed after 1.5 s: 已取消 shows "
                "%.0f ms after the press (median of %d), at most %.0f ms\n",
        1000 * Median(cancels), Runs, 1000 * *std::max_element(cancels.begin(), cancels.end()));
}

} // namespace

int main(int argumentCount, char** arguments)
{
    const OffscreenApplication application(argumentCount, arguments);
    std::vector<int> sizes;
    for (int index = 1; index < argumentCount; ++index)
        sizes.push_back(std::stoi(arguments[index]));
    if (sizes.empty())
        sizes = {20, 200};
    Program program;
    for (const int megabytes : sizes)
        SaveFileOf(program, megabytes);
    SaveStreamsOf(program);
    CancelASlowSave(program);
    return 0;
}
