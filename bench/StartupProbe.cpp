// Start-up and memory figures that a benchmark loop cannot give:
//   clipscope_startup          start to first paint of the main window (offscreen) and the
//                              resident memory then, median of 20 fresh processes;
//   clipscope_startup --plays  resident memory after 10 and after 210 Plays against the fake Host.
#include "ServiceAnswers.h"
#include "app/DesktopSession.h"
#include "app/MainWindowForm.h"
#include "app/Program.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Times start-up by running itself again: the parent stamps the clock, spawns its own executable
// with that stamp as an argument, and the child prints the elapsed microseconds and its resident
// kilobytes at its first paint. The parent reads that line through a pipe, one child at a time,
// and reduces the runs to medians. The Plays measurement stays in one process and opens no window.
extern char** environ;

namespace {

// The monotonic clock has one origin for all processes of the machine, so a child can subtract its
// parent's stamp.
long long NowMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000LL + now.tv_nsec / 1000;
}

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

class FirstPaint : public QObject {
public:
    explicit FirstPaint(long long startedAt)
        : startedAt_(startedAt)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Installed on the application, the filter sees the events of other objects too, hence the
        // cast. It runs before the window handles the event, so the time is that of the paint's
        // beginning.
        if (event->type() == QEvent::Paint && !seen_ && dynamic_cast<MainWindow*>(watched)) {
            seen_ = true;
            std::printf("%lld %ld\n", NowMicroseconds() - startedAt_, ResidentKilobytes());
            std::fflush(stdout);
            // Quitting from the event loop lets this paint be delivered first.
            QTimer::singleShot(0, [] { QApplication::quit(); });
        }
        return false;
    }

private:
    long long startedAt_;
    bool seen_ = false;
};

int ShowWindowOnce(long long startedAt)
{
    DesktopSession desktop(MainWindowForm());
    FirstPaint watcher(startedAt);
    qApp->installEventFilter(&watcher);
    desktop.Run();
    return 0;
}

// Takes the upper middle of an even count, the eleventh smallest of 20. `values` must not be
// empty.
template <class Number> Number Median(std::vector<Number> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int MeasureStartUp(const char* self)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<long long> times;
    std::vector<long> memory;
    for (int run = 0; run < 20; ++run) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return 1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Stamped before the spawn, so that creating and loading the process count.
        const std::string startedAt = std::to_string(NowMicroseconds());
        char childFlag[] = "--child";
        std::vector<char*> arguments
            = {const_cast<char*>(self), childFlag, const_cast<char*>(startedAt.c_str()), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, self, &actions, nullptr, arguments.data(), environ) != 0)
            return 1;
        // With the parent's writing end closed, a child that dies without printing ends the read
        // instead of leaving it waiting forever.
        close(pipeEnds[1]);
        char line[128] = {};
        const ssize_t length = read(pipeEnds[0], line, sizeof line - 1);
        close(pipeEnds[0]);
        waitpid(child, nullptr, 0);
        long long microseconds = 0;
        long kilobytes = 0;
        // A run without both numbers is left out, so the medians may rest on fewer than 20.
        if (length > 0 && std::sscanf(line, "%lld %ld", &microseconds, &kilobytes) == 2) {
            times.push_back(microseconds);
            memory.push_back(kilobytes);
        }
    }
    if (times.empty())
        return 1;
    std::printf("start to first paint (offscreen), median of %zu runs: %.1f ms\n", times.size(),
        Median(times) / 1000.0);
    std::printf("resident memory at first paint, median: %.1f MB\n", Median(memory) / 1024.0);
    return 0;
}

int MeasurePlays()
{
    FakeHost host = HostAnswering(20);
    GlobalState state;
    for (int play = 0; play < 10; ++play)
        OnPlayClicked(host, state);
    // What the first Plays allocate once is already in this figure and stays out of the growth.
    const long before = ResidentKilobytes();
    for (int play = 0; play < 200; ++play)
        OnPlayClicked(host, state);
    const long after = ResidentKilobytes();
    std::printf(
        "resident memory after 10 Plays: %.1f MB, after 210: %.1f MB, growth over 200 Plays: %ld KB\n",
        before / 1024.0, after / 1024.0, after - before);
    return 0;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount == 3 && std::strcmp(arguments[1], "--child") == 0)
        return ShowWindowOnce(std::stoll(arguments[2]));
    if (argumentCount == 2 && std::strcmp(arguments[1], "--plays") == 0)
        return MeasurePlays();
    return MeasureStartUp(arguments[0]);
}
