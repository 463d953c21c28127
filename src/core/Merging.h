#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Separately saved picture and sound streams put into one file by copying their packets, without
// re-encoding, and what a media file holds.

struct MergeOrder {
    // The streams' files, the picture's first; every stream of each is kept.
    std::vector<std::filesystem::path> inputs;
    // MP4 (.mp4, .m4a) with its index at the front, or Matroska when the name ends in .mkv.
    std::filesystem::path target;
};

enum class MergeOutcome {
    Done,
    Cancelled,
    DiskFull,
    CannotRead, // an input is missing or not media this program can copy
    CannotWrite, // the target's folder or the temporary file could not be written
};

// What a media file holds.
struct MediaFacts {
    int pictureStreams = 0;
    int soundStreams = 0;
    double durationSeconds = 0; // the longest stream's
    std::vector<double> streamSeconds; // each stream's, in the file's order
    std::string pictureTag; // the first picture stream's codec tag as written, such as "avc1" or "hvc1"
};

using MergeProgress = std::function<void(std::uint64_t done, std::uint64_t total)>; // bytes of the inputs read

class Merger {
public:
    virtual ~Merger() = default;

    // Writes the inputs' streams into one file under a temporary name beside the target, then
    // gives it the target's name; the target appears only when whole. Ends as soon as `cancelled`
    // says so; the temporary file is removed whatever the outcome short of Done, the inputs are
    // never touched.
    virtual MergeOutcome Merge(
        const MergeOrder& order, const MergeProgress& progress, const std::function<bool()>& cancelled)
        = 0;
    // What `file` holds; nothing when it does not open as media.
    virtual std::optional<MediaFacts> Inspect(const std::filesystem::path& file) = 0;
};
