#pragma once

#include "core/PartFile.h"
#include "core/Text.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The files the features write, on the caller's thread.
class Files {
public:
    virtual ~Files() = default;

    // Creates or replaces the file so that it holds exactly `bytes`, or leaves an older file of
    // that name whole and says why not.
    virtual FileFault WriteFile(const std::filesystem::path& path, const Bytes& bytes) = 0;

    // Files of the program's own in the user's cache folder, readable by the user alone. Reading
    // gives nothing when the file is missing or unreadable; writing puts the whole of `bytes` in
    // place of the old file, or leaves the old file as it was and gives false.
    virtual std::optional<Bytes> ReadCacheFile(const std::string& name) = 0;
    virtual bool WriteCacheFile(const std::string& name, const Bytes& bytes) = 0;

    // The part file of a save to `target`, holding what an earlier save left in it, locked until it
    // goes; `isOurs` tells a note of the program's own, and a part file without one is left alone.
    virtual OpenedPart OpenPartFile(
        const std::filesystem::path& target, const std::function<bool(const std::string& note)>& isOurs)
        = 0;
    // Removes the file, if there is one.
    virtual void RemoveFile(const std::filesystem::path& path) = 0;
};
