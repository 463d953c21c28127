#pragma once

#include "core/PartFile.h"

#include <filesystem>
#include <functional>
#include <string>

// The part file of a save on a POSIX file system: "<target>.part" (or the next free name), its
// note in "<part>.note", written and renamed with the system's calls so that a full disk is told
// apart and the bytes are on the disk before the part takes the target's name; an advisory lock
// (flock) held while it is open keeps other saves, of other copies of the program too, out.
OpenedPart OpenDiskPartFile(
    const std::filesystem::path& target, const std::function<bool(const std::string& note)>& isOurs);

// Whether a save, of this program or another copy of it, writes a part file of `target` now.
bool DiskPartFileInUse(const std::filesystem::path& target);
