#pragma once

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Network.h"
#include "core/Saves.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Saving a video file as a careful download manager does: streamed into "<target>.part", taken
// up again where it broke off, checked against the size the server announced, and put in the
// target's place in one step.

struct SaveOrder {
    std::string address; // http or https, UTF-8
    std::string referrer;
    std::string userAgent;
    std::filesystem::path target;
    // Asked once when the address has expired or is refused: a fresh address of the same file,
    // or nothing when there is none.
    std::function<std::optional<std::string>()> freshAddress;
};

enum class SaveFault {
    None,
    DiskFull,
    Refused, // 403
    Expired, // 404, 410, or past the address's deadline
    ConnectionLost, // broke off, and broke off again at every try
    CannotWrite, // the part file or its note could not be opened or written
    InUse, // another save writes the part file
    CannotMerge, // the saved streams are no media that can be merged
    Incomplete, // the merged file lacks a stream, or holds one shorter or longer than the video
    Other, // any other status or failure
};

struct SaveResult {
    SaveState end = SaveState::Failed; // Done, Cancelled, Stopped or Failed
    SaveFault fault = SaveFault::None;
    long status = 0; // the last answer's
    bool operator==(const SaveResult&) const = default;
};

// Saves the file at the order's address to its target, telling `progress` as bytes arrive;
// ends as soon as `stop` says so, removing the part file for a cancel and keeping it otherwise. A transfer
// that breaks off is taken up again after a pause that grows (1 s, 2 s, 4 s, 8 s, 16 s), from the bytes
// already in the part file, with a Range request; the part file is started again from nothing when the server
// sends the whole file, answers 416, or describes another file (its ETag, Last-Modified or size, or the
// address less its query, differ from the note kept beside the part file). A full disk keeps the part file,
// so that a later save goes on from it; a part file or note that cannot be written ends the save. A part file
// that another program left is never touched, and one that another save writes ends the save at once.
SaveResult SaveFile(Network& network, Files& files, Clock& clock, const SaveOrder& order,
    const std::function<void(const SaveProgress&)>& progress, const std::function<SaveStop()>& stop);

// What the user is told of a failed save, such as "磁盘空间不足".
Utf8 FaultWords(SaveFault fault, long status);
