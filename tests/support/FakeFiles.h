#pragma once

#include "core/Files.h"

#include <map>
#include <set>

// The part files of saves, by their names, and the files they become, with room for `free` more
// bytes. A part file whose note is none of the save's is another program's, and a save takes the
// next name; one `locked` is written by another save.
struct FakeDisk {
    struct Part {
        Bytes bytes;
        std::string note;
    };
    std::map<std::filesystem::path, Part> parts;
    std::map<std::filesystem::path, Bytes> files;
    std::set<std::filesystem::path> locked;
    std::size_t free = std::size_t(-1);
    bool opens = true;

    // The `number`th name of a part file of `target` (from 1): "<target>.part", "<target>.2.part"...
    static std::filesystem::path PartOf(const std::filesystem::path& target, int number = 1)
    {
        std::filesystem::path part = target;
        part += (number == 1 ? std::string() : "." + std::to_string(number)) + ".part";
        return part;
    }
};

// Files in memory: the files written whole, the cache files and the part files of saves (on the
// FakeDisk).
class FakeFiles : public virtual Files {
public:
    void FileWritesWork(bool work) { fileWritesWork_ = work; }
    void PutCacheFile(const std::string& name, const Bytes& bytes) { cacheFiles_[name] = bytes; }
    void CacheWritesWork(bool work) { cacheWritesWork_ = work; }
    FakeDisk& Disk() { return disk_; }

    const std::map<std::filesystem::path, Bytes>& WrittenFiles() const { return files_; }
    const std::map<std::string, Bytes>& CacheFiles() const { return cacheFiles_; }

    FileFault WriteFile(const std::filesystem::path& path, const Bytes& bytes) override;
    std::optional<Bytes> ReadCacheFile(const std::string& name) override;
    bool WriteCacheFile(const std::string& name, const Bytes& bytes) override;
    OpenedPart OpenPartFile(const std::filesystem::path& target,
        const std::function<bool(const std::string& note)>& isOurs) override;
    void RemoveFile(const std::filesystem::path& path) override;

private:
    bool fileWritesWork_ = true;
    std::map<std::filesystem::path, Bytes> files_;
    std::map<std::string, Bytes> cacheFiles_;
    bool cacheWritesWork_ = true;
    FakeDisk disk_;
};
