#include "platform/files/DiskPartFile.h"

#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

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

// Flushes a file to the disk on a thread of its own each time another stretch of it has been
// written, so that the flush before the part file takes the target's name waits for the last
// stretch only: a large file's bytes reach the disk while the rest is still coming, instead of
// all of them after the last one came. A flush that fails is told to the final one, since the
// system tells a write-back failure to one flush only.
class FlushBehind {
public:
    explicit FlushBehind(int descriptor)
        : descriptor_(descriptor)
        , thread_([this](std::stop_token stop) { Run(stop); })
    {
    }
    ~FlushBehind() { Stop(); }
    FlushBehind(const FlushBehind&) = delete;
    FlushBehind& operator=(const FlushBehind&) = delete;

    void Want()
    {
        {
            const std::lock_guard lock(lock_);
            wanted_ = true;
        }
        wake_.notify_one();
    }

    // Waits for the flush under way, if any, and ends the thread; the error of a flush that
    // failed, or 0.
    int Stop()
    {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
        return failure_;
    }

private:
    void Run(const std::stop_token& stop)
    {
        std::unique_lock lock(lock_);
        while (wake_.wait(lock, stop, [this] { return wanted_; })) {
            wanted_ = false;
            lock.unlock();
            if (::fdatasync(descriptor_) != 0 && failure_ == 0)
                failure_ = errno;
            lock.lock();
        }
    }

    const int descriptor_;
    std::mutex lock_;
    std::condition_variable_any wake_;
    bool wanted_ = false;
    int failure_ = 0; // written by the thread only, read once it has ended
    std::jthread thread_;
};

// A stretch of this many bytes is flushed beside the writing.
constexpr std::uint64_t FlushEvery = 8 << 20;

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
        flushedUpTo_ = 0;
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
        if (descriptor_ < 0)
            return FileFault::Other;
        const FileFault fault = WriteAll(descriptor_, data, length);
        if (fault == FileFault::None)
            FlushBehindWhatCame();
        return fault;
    }

    FileFault Finish() override
    {
        if (descriptor_ < 0)
            return FileFault::Other;
        const int flushFailure = StopFlushingBehind();
        if (::fsync(descriptor_) != 0)
            return FaultOf(errno);
        if (flushFailure != 0)
            return FaultOf(flushFailure);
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
    void FlushBehindWhatCame()
    {
        const std::uint64_t size = Size();
        if (size < flushedUpTo_ + FlushEvery)
            return;
        if (!flushing_)
            flushing_ = std::make_unique<FlushBehind>(descriptor_);
        flushing_->Want();
        flushedUpTo_ = size;
    }

    // Waits for the flush under way, if any; the error of one that failed, or 0.
    int StopFlushingBehind()
    {
        const int failure = flushing_ ? flushing_->Stop() : 0;
        flushing_.reset();
        return failure;
    }

    bool Close()
    {
        StopFlushingBehind();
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
    std::unique_ptr<FlushBehind> flushing_;
    std::uint64_t flushedUpTo_ = 0; // the size when a flush was last asked for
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
