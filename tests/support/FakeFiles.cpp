/*
 * Keeps files in maps so that saves and cache access can be tested without a disk. OpenPartFile
 * hands out a FakePartFile that works directly on the FakeDisk, so a test sees each change at once
 * and the FakeFiles must outlive the part file.
 */
#include "support/FakeFiles.h"

#include <algorithm>
#include <cstdint>

namespace {

class FakePartFile : public PartFile {
public:
    FakePartFile(FakeDisk& disk, std::filesystem::path target, std::filesystem::path part)
        : disk_(disk)
        , target_(std::move(target))
        , part_(std::move(part))
    {
    }

    std::uint64_t Size() const override { return Part().bytes.size(); }
    std::string Note() const override { return Part().note; }
    FileFault Restart(const std::string& note) override
    {
        Release(Part().bytes.size());
        Part() = {{}, note};
        return FileFault::None;
    }
    FileFault WriteNote(const std::string& note) override
    {
        Part().note = note;
        return FileFault::None;
    }
    FileFault Append(const char* data, std::size_t length) override
    {
        // Writes what still fits before reporting a full disk: with 3 bytes free, 5 bytes leave 3
        // in the part file and 0 free.
        const std::size_t fits = std::min(length, disk_.free);
        Part().bytes.insert(Part().bytes.end(), data, data + fits);
        disk_.free -= fits;
        return fits < length ? FileFault::DiskFull : FileFault::None;
    }
    FileFault Finish() override
    {
        // The bytes go on taking up room under their final name, so nothing is released here,
        // unlike in Remove.
        disk_.files[target_] = Part().bytes;
        disk_.parts.erase(part_);
        return FileFault::None;
    }
    void Remove() override
    {
        Release(Part().bytes.size());
        disk_.parts.erase(part_);
    }

private:
    // operator[] creates a missing entry, so a newly opened part appears on the disk at first use,
    // even if that is only Size().
    FakeDisk::Part& Part() const { return disk_.parts[part_]; }
    void Release(std::size_t bytes)
    {
        // By default `free` is already the largest size_t; the sum is capped there because
        // wrapping round would leave an almost full disk.
        disk_.free = disk_.free > SIZE_MAX - bytes ? SIZE_MAX : disk_.free + bytes;
    }

    FakeDisk& disk_;
    std::filesystem::path target_;
    std::filesystem::path part_;
};

} // namespace

FileFault FakeFiles::WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    if (!fileWritesWork_)
        return FileFault::Other;
    files_[path] = bytes;
    return FileFault::None;
}

std::optional<Bytes> FakeFiles::ReadCacheFile(const std::string& name)
{
    const auto found = cacheFiles_.find(name);
    return found == cacheFiles_.end() ? std::nullopt : std::optional(found->second);
}

bool FakeFiles::WriteCacheFile(const std::string& name, const Bytes& bytes)
{
    if (!cacheWritesWork_)
        return false;
    cacheFiles_[name] = bytes;
    return true;
}

OpenedPart FakeFiles::OpenPartFile(
    const std::filesystem::path& target, const std::function<bool(const std::string& note)>& isOurs)
{
    if (!disk_.opens)
        return {nullptr, false, FileFault::Other};
    for (int number = 1;; ++number) {
        const std::filesystem::path part = FakeDisk::PartOf(target, number);
        // A locked name ends the search at once, with no file and the flag set, instead of moving
        // on to the next number.
        if (disk_.locked.contains(part))
            return {nullptr, true};
        if (!disk_.parts.contains(part) || isOurs(disk_.parts.at(part).note))
            return {std::make_unique<FakePartFile>(disk_, target, part)};
    }
}

void FakeFiles::RemoveFile(const std::filesystem::path& path)
{
    // A path may come from WriteFile or from a finished save, so both maps are cleared of it. Part
    // files and the free room stay as they are.
    files_.erase(path);
    disk_.files.erase(path);
}
