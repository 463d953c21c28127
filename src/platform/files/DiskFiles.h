#pragma once

#include "core/Cancellation.h"
#include "core/Files.h"

// The files the features write, on the local disk, on the caller's thread. Once cancelled, a
// write carries out nothing and returns at once.
class DiskFiles : public virtual Files {
public:
    explicit DiskFiles(Cancellation& cancellation)
        : cancellation_(cancellation)
    {
    }

    FileFault WriteFile(const std::filesystem::path& path, const Bytes& bytes) override;
    // In the program's folder of the user's cache folder ($XDG_CACHE_HOME, or ~/.cache).
    std::optional<Bytes> ReadCacheFile(const std::string& name) override;
    bool WriteCacheFile(const std::string& name, const Bytes& bytes) override;
    OpenedPart OpenPartFile(const std::filesystem::path& target,
        const std::function<bool(const std::string& note)>& isOurs) override;
    void RemoveFile(const std::filesystem::path& path) override;

private:
    Cancellation& cancellation_;
};
