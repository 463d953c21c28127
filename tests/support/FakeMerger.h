#pragma once

#include "core/Merging.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

// A merger that remembers each order and answers as it is told to. Unless told otherwise, a Merge
// that ends Done really writes the target, as the inputs' bytes one after another (not a file
// that plays), so that a caller's test sees the target appear; it is whole at once, as a real
// merge's is.
class FakeMerger : public virtual Merger {
public:
    // How each Merge ends from now on; Cancelled also when `cancelled` says so at the start.
    void MergeAnswers(MergeOutcome outcome) { outcome_ = outcome; }
    // Whether a Merge that ends Done writes the target (it does unless told not to).
    void MergeWritesTarget(bool writes) { writesTarget_ = writes; }
    // What Inspect answers for every file from now on (nothing at first).
    void InspectAnswers(std::optional<MediaFacts> facts) { facts_ = std::move(facts); }
    const std::vector<MergeOrder>& MergeOrders() const { return orders_; }
    const std::vector<std::filesystem::path>& InspectedFiles() const { return inspected_; }

    MergeOutcome Merge(const MergeOrder& order, const MergeProgress& progress,
        const std::function<bool()>& cancelled) override
    {
        orders_.push_back(order);
        if (cancelled())
            return MergeOutcome::Cancelled;
        if (outcome_ != MergeOutcome::Done)
            return outcome_;
        std::uint64_t total = 0;
        for (const std::filesystem::path& input : order.inputs) {
            std::error_code missing;
            const std::uintmax_t size = std::filesystem::file_size(input, missing);
            if (missing)
                return MergeOutcome::CannotRead;
            total += size;
        }
        if (writesTarget_ && !Concatenate(order))
            return MergeOutcome::CannotWrite;
        progress(total, total);
        return MergeOutcome::Done;
    }
    std::optional<MediaFacts> Inspect(const std::filesystem::path& file) override
    {
        inspected_.push_back(file);
        return facts_;
    }

private:
    static bool Concatenate(const MergeOrder& order)
    {
        std::filesystem::path temporary = order.target;
        temporary += ".merging";
        {
            std::ofstream target(temporary, std::ios::binary | std::ios::trunc);
            for (const std::filesystem::path& input : order.inputs)
                target << std::ifstream(input, std::ios::binary).rdbuf();
            if (!target.flush()) {
                std::error_code ignored;
                std::filesystem::remove(temporary, ignored);
                return false;
            }
        }
        std::error_code renaming;
        std::filesystem::rename(temporary, order.target, renaming);
        return !renaming;
    }

    MergeOutcome outcome_ = MergeOutcome::Done;
    bool writesTarget_ = true;
    std::optional<MediaFacts> facts_;
    std::vector<MergeOrder> orders_;
    std::vector<std::filesystem::path> inspected_;
};
