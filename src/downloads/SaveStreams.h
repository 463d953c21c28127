#pragma once

#include "core/Merging.h"
#include "downloads/SaveFile.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

// Saving a video that the service serves as separate streams (a picture, a sound, or both): each
// stream saved as SaveFile saves a file, all side by side, into files beside the target, then
// merged into the target and checked.

struct StreamsOrder {
    std::optional<SaveOrder> picture; // its target is ignored: the stream's file is PictureFileOf the target
    std::optional<SaveOrder> sound; // likewise, SoundFileOf the target
    std::filesystem::path target; // .mp4, .m4a or .mkv
    double durationSeconds = 0; // as the service says
};

// "<target>.video.m4s" and "<target>.audio.m4s": where a stream is saved until the merge.
std::filesystem::path PictureFileOf(const std::filesystem::path& target);
std::filesystem::path SoundFileOf(const std::filesystem::path& target);

// Which streams a save holds whole already, from one run to the next (重试).
struct StreamsSaved {
    bool picture = false;
    bool sound = false;
};

// Saves the streams side by side, reporting the sum of their bytes (SavePhase::Streams for a
// picture and a sound, SavePhase::File for either alone), then,
// once all are whole, merges them into the target (SavePhase::Merge); streams that `saved` holds
// whole already are not asked for again. The merged file must hold one picture stream for the
// picture and one sound stream for the sound, each as long as the service says within a second;
// any other is removed and the save fails (SaveFault::Incomplete). The streams' files are removed
// once the target is whole, and for a cancel, with their part files; any other end keeps them, so
// that a later run goes on from them: a full disk during the merge merges only, the next time.
SaveResult SaveStreams(Network& network, Files& files, Clock& clock, Merger& merger,
    const StreamsOrder& order, StreamsSaved& saved, const std::function<void(const SaveProgress&)>& progress,
    const std::function<SaveStop()>& stop);
