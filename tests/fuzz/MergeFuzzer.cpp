// Any bytes as a saved stream: inspected, then merged alone into an MP4 or (by the length's
// parity) a Matroska file in a folder of its own. Whatever the bytes, the target appears only
// when the merge is done and the temporary file never stays.
#include "FuzzInput.h"
#include "platform/media/AvMerger.h"

#include <cstdlib>
#include <fstream>

namespace {

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        char name[] = "/tmp/clipscope-fuzz-merge-XXXXXX";
        Require(mkdtemp(name) != nullptr);
        return std::filesystem::path(name);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path input = Folder() / "stream.m4s";
    const std::filesystem::path target = Folder() / (size % 2 == 0 ? "merged.mp4" : "merged.mkv");
    std::filesystem::path temporary = target;
    temporary += ".merging";
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Cancellation cancellation;
    AvMerger merger(cancellation);

    if (const std::optional<MediaFacts> facts = merger.Inspect(input)) {
        Require(static_cast<std::size_t>(facts->pictureStreams + facts->soundStreams)
            <= facts->streamSeconds.size());
        for (const double seconds : facts->streamSeconds)
            Require(seconds >= 0 && seconds <= facts->durationSeconds);
    }
    std::uint64_t lastDone = 0;
    const MergeOutcome outcome = merger.Merge(
        {{input}, target},
        [&](std::uint64_t done, std::uint64_t total) {
            Require(done >= lastDone && done <= total && total == size);
            lastDone = done;
        },
        [] { return false; });
    Require(outcome == MergeOutcome::Done || outcome == MergeOutcome::CannotRead);
    Require(std::filesystem::exists(target) == (outcome == MergeOutcome::Done));
    Require(!std::filesystem::exists(temporary));
    std::filesystem::remove(target);
    return 0;
}
