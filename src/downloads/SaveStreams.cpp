/*
 * Gets the separate picture and sound files of a video, merges them into the target and checks the
 * streams and lengths of the result. SaveStreams makes one StreamsSaving for a single run, whose
 * Run transfers, merges and checks in that order. The caller's StreamsSaved flags outlive the run
 * and decide what the next one skips, so they are cleared whenever the streams' files are removed
 * or prove unusable. With two streams to transfer, one runs on the calling thread and the other on
 * a thread of its own; both may call `stop` at once, while progress is passed on under a lock.
 */
#include "downloads/SaveStreams.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

std::filesystem::path WithSuffix(std::filesystem::path target, const char* suffix)
{
    // Appends to the file name itself, extension included: "a.mp4" becomes "a.mp4.video.m4s".
    // Targets that differ only in extension therefore keep separate stream files.
    target += suffix;
    return target;
}

// The bytes of all streams together, told as either transfer's thread reports its own.
class StreamsProgress {
public:
    StreamsProgress(
        const std::function<void(const SaveProgress&)>& report, SavePhase phase, std::size_t streams)
        : report_(report)
        , phase_(phase)
        , streams_(streams)
    {
    }

    // The function returned holds `this`, so this object must outlive the transfer that reports
    // through it.
    std::function<void(const SaveProgress&)> Of(std::size_t stream)
    {
        return [this, stream](const SaveProgress& progress) {
            // Held through the call of report_ as well, so the two transfers never run the
            // caller's function at once and sums reach it in the order they were made.
            const std::lock_guard lock(mutex_);
            streams_[stream] = progress;
            SaveProgress sum {0, 0, phase_};
            for (const SaveProgress& each : streams_) {
                sum.done += each.done;
                // One unknown size makes the whole total unknown, and it stays so for the rest of
                // the loop: 100 and 50 give 150, 100 and nothing give nothing.
                sum.total = sum.total && each.total ? std::optional(*sum.total + *each.total) : std::nullopt;
            }
            report_(sum);
        };
    }

private:
    const std::function<void(const SaveProgress&)>& report_;
    const SavePhase phase_;
    std::mutex mutex_;
    std::vector<SaveProgress> streams_; // each stream's; until it reports, nothing of a size not known
};

struct Stream {
    SaveOrder order;
    // Refers to the caller's own flag. Each stream has a different one, so two threads can set
    // theirs without a lock.
    bool& saved;
    SaveResult result;
};

// One run of a save. It holds only references, so everything passed in must outlive it.
class StreamsSaving {
public:
    StreamsSaving(Network& network, Files& files, Clock& clock, Merger& merger, const StreamsOrder& order,
        StreamsSaved& saved, const std::function<void(const SaveProgress&)>& progress,
        const std::function<SaveStop()>& stop)
        : network_(network)
        , files_(files)
        , clock_(clock)
        , merger_(merger)
        , order_(order)
        , saved_(saved)
        , progress_(progress)
        , stop_(stop)
    {
    }

    SaveResult Run()
    {
        const SaveResult transferred = Transfer();
        // Asked before the transfer's result is looked at, so a cancel that comes just after the
        // last byte still removes the streams' files instead of starting a merge.
        if (stop_() == SaveStop::Cancel)
            return Cancelled();
        if (transferred.end != SaveState::Done)
            return transferred;
        return Merge();
    }

private:
    std::vector<Stream> Missing()
    {
        std::vector<Stream> missing;
        const auto add
            = [&](const std::optional<SaveOrder>& stream, const std::filesystem::path& file, bool& saved) {
                  // With every stream whole already the list stays empty, and the run goes
                  // straight on to the merge.
                  if (!stream || saved)
                      return;
                  SaveOrder order = *stream;
                  order.target = file;
                  missing.push_back({std::move(order), saved, {}});
              };
        add(order_.picture, PictureFileOf(order_.target), saved_.picture);
        add(order_.sound, SoundFileOf(order_.target), saved_.sound);
        return missing;
    }

    // Saves the streams not yet whole side by side; a failure of one stops the other, keeping
    // what came of it.
    SaveResult Transfer()
    {
        // Must not grow or shrink from here on: the threads below work on references to its
        // elements.
        std::vector<Stream> streams = Missing();
        // A picture and a sound, even with one of them whole already; else the one file.
        StreamsProgress progress(
            progress_, order_.picture && order_.sound ? SavePhase::Streams : SavePhase::File, streams.size());
        std::atomic<bool> failed = false;
        const auto stop = [&] {
            const SaveStop asked = stop_();
            // What the caller asks comes first, so a cancel stays a cancel. Only without such a
            // request does a failure stop the other stream, and then in the way that keeps its
            // part file.
            return asked == SaveStop::No && failed ? SaveStop::KeepWhatCame : asked;
        };
        const auto save = [&](std::size_t index) {
            Stream& stream = streams[index];
            stream.result = SaveFile(network_, files_, clock_, stream.order, progress.Of(index), stop);
            stream.saved = stream.result.end == SaveState::Done;
            if (stream.result.end == SaveState::Failed)
                failed = true;
        };
        {
            // A jthread joins when it is destroyed, so the end of this block waits for all
            // transfers. The results are read only after it.
            std::vector<std::jthread> beside;
            for (std::size_t index = 1; index < streams.size(); ++index)
                beside.emplace_back(save, index);
            if (!streams.empty())
                save(0);
        }
        // The first failure, else the first stream that ended short of whole, else all are.
        const auto worst = std::ranges::max_element(streams, {}, [](const Stream& stream) {
            // A failure ranks above a stop because the other stream usually ends as stopped on
            // account of it: Stopped (1) beside Failed (2) reports the failure, with its fault and
            // status.
            return stream.result.end == SaveState::Failed ? 2 : stream.result.end == SaveState::Done ? 0 : 1;
        });
        return worst == streams.end() ? SaveResult {SaveState::Done, SaveFault::None, 0} : worst->result;
    }

    SaveResult Merge()
    {
        // Built from the order and not from the streams just transferred, so that one kept from an
        // earlier run is merged too.
        MergeOrder merge {{}, order_.target};
        if (order_.picture)
            merge.inputs.push_back(PictureFileOf(order_.target));
        if (order_.sound)
            merge.inputs.push_back(SoundFileOf(order_.target));
        const MergeOutcome outcome = merger_.Merge(
            merge,
            [this](std::uint64_t done, std::uint64_t total) {
                progress_({done, total, SavePhase::Merge});
            },
            [this] { return stop_() != SaveStop::No; });
        switch (outcome) {
        case MergeOutcome::Done: return Check();
        case MergeOutcome::Cancelled:
            // The merger learns only that it should end, so `stop` is asked again to tell a
            // cancel, which removes the streams' files, from a stop, which keeps them.
            return stop_() == SaveStop::Cancel ? Cancelled()
                                               : SaveResult {SaveState::Stopped, SaveFault::None, 0};
        // This fault and the next leave saved_ as it is, so the next run only merges.
        case MergeOutcome::DiskFull: return Failed(SaveFault::DiskFull);
        case MergeOutcome::CannotWrite: return Failed(SaveFault::CannotWrite);
        case MergeOutcome::CannotRead: break;
        }
        saved_ = {}; // the streams' files are no media to merge: the next run saves them again
        return Failed(SaveFault::CannotMerge);
    }

    // Whether the merged file holds each stream whole; a stream cut short, or one that went
    // missing, makes a file that plays wrong.
    SaveResult Check()
    {
        if (!Holds(merger_.Inspect(order_.target))) {
            // The streams' files stay on disk here, but with the flags cleared the next run saves
            // them again.
            files_.RemoveFile(order_.target);
            saved_ = {};
            return Failed(SaveFault::Incomplete);
        }
        RemoveStreamFiles();
        saved_ = {};
        return {SaveState::Done, SaveFault::None, 0};
    }

    bool Holds(const std::optional<MediaFacts>& facts) const
    {
        const int pictures = order_.picture ? 1 : 0;
        const int sounds = order_.sound ? 1 : 0;
        if (!facts || facts->pictureStreams != pictures || facts->soundStreams != sounds
            || facts->streamSeconds.size() != static_cast<std::size_t>(pictures + sounds))
            return false;
        // For an order of 100 s, streams of 99.2 s and 100.9 s pass; one of 98.5 s fails the whole
        // file.
        return std::ranges::all_of(facts->streamSeconds,
            [this](double seconds) { return std::abs(seconds - order_.durationSeconds) <= 1.0; });
    }

    SaveResult Cancelled()
    {
        RemoveStreamFiles();
        // Flags must go together with the files, or a later run would skip a stream whose file is
        // gone.
        saved_ = {};
        return {SaveState::Cancelled, SaveFault::None, 0};
    }

    void RemoveStreamFiles()
    {
        files_.RemoveFile(PictureFileOf(order_.target));
        files_.RemoveFile(SoundFileOf(order_.target));
    }

    static SaveResult Failed(SaveFault fault) { return {SaveState::Failed, fault, 0}; }

    Network& network_;
    Files& files_;
    Clock& clock_;
    Merger& merger_;
    const StreamsOrder& order_;
    StreamsSaved& saved_;
    const std::function<void(const SaveProgress&)>& progress_;
    const std::function<SaveStop()>& stop_;
};

} // namespace

std::filesystem::path PictureFileOf(const std::filesystem::path& target)
{
    return WithSuffix(target, ".video.m4s");
}

std::filesystem::path SoundFileOf(const std::filesystem::path& target)
{
    return WithSuffix(target, ".audio.m4s");
}

SaveResult SaveStreams(Network& network, Files& files, Clock& clock, Merger& merger,
    const StreamsOrder& order, StreamsSaved& saved, const std::function<void(const SaveProgress&)>& progress,
    const std::function<SaveStop()>& stop)
{
    return StreamsSaving(network, files, clock, merger, order, saved, progress, stop).Run();
}
