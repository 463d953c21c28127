#pragma once

#include "core/Cancellation.h"
#include "core/Merging.h"

// Merging and inspecting with libavformat, on the caller's thread. The merge copies packets in
// the order of their times, the input furthest behind first, as remuxing does. Once cancelled, a
// merge stops between two packets. libav's own messages go to the media trace, never to the
// terminal.
class AvMerger : public virtual Merger {
public:
    explicit AvMerger(Cancellation& cancellation)
        : cancellation_(cancellation)
    {
    }

    MergeOutcome Merge(const MergeOrder& order, const MergeProgress& progress,
        const std::function<bool()>& cancelled) override;
    std::optional<MediaFacts> Inspect(const std::filesystem::path& file) override;

private:
    Cancellation& cancellation_;
};
