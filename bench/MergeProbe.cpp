// What merging a saved picture stream and its sound into one MP4 costs, from the start of the
// merge to the whole file under its name, as the user waits for it after the last byte came: the
// merger against `ffmpeg -c copy` of the same two files into an MP4 with its index first, taking
// turns in the same run. The streams (about 200 MB of picture, 20 MB of lossless 96 kHz sound, as the
// service's fragmented MP4) are made once with ffmpeg; every run reads them from the page cache.
//   clipscope_merge_probe [runs]   5 unless told
#include "Median.h"
#include "core/Cancellation.h"
#include "platform/media/AvMerger.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Seconds = 100;

double SecondsSince(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The most this process has held in memory so far; the streams are made by other processes.
long PeakResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    return 0;
}

bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

std::string Quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

double Megabytes(const std::filesystem::path& file)
{
    return static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    const int runs = argumentCount > 1 ? std::atoi(arguments[1]) : 5;
    char name[] = "/tmp/clipscope-merge-probe-XXXXXX";
    if (mkdtemp(name) == nullptr)
        return 1;
    const std::filesystem::path folder = name;
    const std::filesystem::path picture = folder / "picture.m4s";
    const std::filesystem::path sound = folder / "sound.m4s";
    const std::string ffmpeg = "ffmpeg -nostdin -loglevel error -y ";
    const std::string length = std::to_string(Seconds);
    if (!Run(ffmpeg + "-f lavfi -i testsrc2=size=640x360:rate=25:duration=" + length
            + ",noise=alls=40:allf=t -c:v libx264 -preset ultrafast -b:v 17M -maxrate 17M -bufsize 8M"
              " -pix_fmt yuv420p -g 50 -movflags +dash+global_sidx+skip_trailer -f mp4 "
            + Quoted(picture))
        || !Run(ffmpeg + "-f lavfi -i anoisesrc=sample_rate=96000:amplitude=0.02:duration=" + length
            + " -ac 2 -sample_fmt s32 -c:a flac -strict experimental -movflags +dash+global_sidx+skip_trailer -f mp4 "
            + Quoted(sound))) {
        std::fprintf(stderr, "ffmpeg could not make the streams\n");
        return 1;
    }
    std::printf(
        "streams of %d s: picture %.0f MB, sound %.0f MB\n", Seconds, Megabytes(picture), Megabytes(sound));

    Cancellation cancellation;
    AvMerger merger(cancellation);
    const std::filesystem::path ours = folder / "merged.mp4";
    const std::filesystem::path theirs = folder / "ffmpeg.mp4";
    const std::string copy = ffmpeg + "-i " + Quoted(picture) + " -i " + Quoted(sound)
        + " -map 0 -map 1 -c copy -movflags +faststart -strict experimental -f mp4 " + Quoted(theirs);
    std::vector<double> merges;
    std::vector<double> copies;
    for (int run = 0; run < runs; ++run) {
        std::filesystem::remove(ours);
        std::filesystem::remove(theirs);
        auto start = Clock::now();
        const MergeOutcome outcome = merger.Merge(
            {{picture, sound}, ours}, [](std::uint64_t, std::uint64_t) {}, [] { return false; });
        merges.push_back(SecondsSince(start));
        start = Clock::now();
        const bool copied = Run(copy);
        copies.push_back(SecondsSince(start));
        if (outcome != MergeOutcome::Done || !copied) {
            std::fprintf(stderr, "a merge failed\n");
            return 1;
        }
    }
    std::printf("merging into one MP4 with its index first (median of %d): %.3f s, ffmpeg -c copy %.3f s "
                "(its process start included): %.2f x ffmpeg's time; files of %.1f and %.1f MB; "
                "this process's peak resident memory %.1f MB\n",
        runs, Median(merges), Median(copies), Median(merges) / Median(copies), Megabytes(ours),
        Megabytes(theirs), static_cast<double>(PeakResidentKilobytes()) / 1024);
    std::filesystem::remove_all(folder);
    return 0;
}
