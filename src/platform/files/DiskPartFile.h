#pragma once

#include "core/PartFile.h"

#include <filesystem>
#include <memory>

// The part file of a save on a POSIX file system: "<target>.part", its note in
// "<target>.part.note", written and renamed with the system's calls so that a full disk is told
// apart and the bytes are on the disk before the part takes the target's name.
std::unique_ptr<PartFile> OpenDiskPartFile(const std::filesystem::path& target);
