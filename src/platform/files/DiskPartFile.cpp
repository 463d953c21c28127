#include "platform/files/DiskPartFile.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileFault FaultOf(int error)
{
    return error == ENOSPC || error == EDQUOT ? FileFault::DiskFull : FileFault::Other;
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, const char* suffix)
{
    std::filesystem::path suffixed = path;
    suffixed += suffix;
    return suffixed;
}

FileFault WriteAll(int descriptor, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(descriptor, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return FaultOf(errno);
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return FileFault::None;
}

// Makes a rename in `folder` last: the folder's entry is on the disk too.
void SyncFolder(const std::filesystem::path& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

class DiskPartFile : public PartFile {
public:
    DiskPartFile(std::filesystem::path target, int descriptor)
        : target_(std::move(target))
        , part_(WithSuffix(target_, ".part"))
        , note_(WithSuffix(target_, ".part.note"))
        , descriptor_(descriptor)
    {
    }
    ~DiskPartFile() override { Close(); }

    std::uint64_t Size() const override
    {
        struct stat status { };
        return descriptor_ >= 0 && ::fstat(descriptor_, &status) == 0
            ? static_cast<std::uint64_t>(status.st_size)
            : 0;
    }

    std::string Note() const override
    {
        std::ifstream file(note_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    FileFault Restart(const std::string& note) override
    {
        if (descriptor_ < 0 || ::ftruncate(descriptor_, 0) != 0)
            return FaultOf(errno);
        return WriteNote(note);
    }

    FileFault WriteNote(const std::string& note) override
    {
        const std::filesystem::path written = WithSuffix(note_, ".new");
        const int descriptor = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (descriptor < 0)
            return FaultOf(errno);
        FileFault fault = WriteAll(descriptor, note.data(), note.size());
        if (::close(descriptor) != 0 && fault == FileFault::None)
            fault = FaultOf(errno);
        if (fault == FileFault::None && ::rename(written.c_str(), note_.c_str()) != 0)
            fault = FaultOf(errno);
        if (fault != FileFault::None)
            ::unlink(written.c_str());
        return fault;
    }

    FileFault Append(const char* data, std::size_t length) override
    {
        return descriptor_ < 0 ? FileFault::Other : WriteAll(descriptor_, data, length);
    }

    FileFault Finish() override
    {
        if (descriptor_ < 0)
            return FileFault::Other;
        if (::fsync(descriptor_) != 0)
            return FaultOf(errno);
        if (!Close() || ::rename(part_.c_str(), target_.c_str()) != 0)
            return FaultOf(errno);
        ::unlink(note_.c_str());
        SyncFolder(target_.parent_path().empty() ? "." : target_.parent_path());
        return FileFault::None;
    }

    void Remove() override
    {
        Close();
        ::unlink(part_.c_str());
        ::unlink(note_.c_str());
    }

private:
    bool Close()
    {
        if (descriptor_ < 0)
            return true;
        const bool closed = ::close(descriptor_) == 0;
        descriptor_ = -1;
        return closed;
    }

    std::filesystem::path target_;
    std::filesystem::path part_;
    std::filesystem::path note_;
    int descriptor_;
};

} // namespace

std::unique_ptr<PartFile> OpenDiskPartFile(const std::filesystem::path& target)
{
    const std::filesystem::path part = WithSuffix(target, ".part");
    const int descriptor = ::open(part.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return nullptr;
    return std::make_unique<DiskPartFile>(target, descriptor);
}
