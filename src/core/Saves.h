#pragma once

#include "core/Text.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Saves of video files, as the window lists them.

// What a save does now: transfers one file; transfers a video's picture and sound side by side;
// merges them into one file.
enum class SavePhase { File, Streams, Merge };

// Bytes done of the phase's total: of the file, of both streams together, of the streams the
// merge has read.
struct SaveProgress {
    std::uint64_t done = 0;
    std::optional<std::uint64_t> total;
    SavePhase phase = SavePhase::File;
};

enum class SaveState {
    Waiting,
    Running,
    Done,
    Cancelled, // by the user: what came is thrown away
    Stopped, // by the program's closing: what came is kept, for a later save to go on from
    Failed,
};

// How a save is asked to end, if at all.
enum class SaveStop {
    No,
    Cancel,
    KeepWhatCame,
};

// How a save ended: its state, and for a failure the reason in the user's words.
struct SaveEnding {
    SaveState state = SaveState::Failed;
    Utf8 reason;
};

// One save: the file it makes, and the save itself, which runs on a thread of its own, reports
// its progress as it goes, asks `stop` whether to end, and can be run again (重试).
struct SaveTask {
    std::filesystem::path target;
    std::string file; // which file it saves: the file's address less its query
    std::function<SaveEnding(
        const std::function<void(const SaveProgress&)>& report, const std::function<SaveStop()>& stop)>
        run;
};

// The window of saves, which lists each save and runs it beside the window, two at once at most,
// the others waiting their turn.
class SaveList {
public:
    virtual ~SaveList() = default;

    virtual void StartSave(SaveTask task) = 0;
    // Shows the row in which a save of `file` (as SaveTask names it) runs or waits; false when
    // none does.
    virtual bool ShowSaveOf(const std::string& file) = 0;
};
