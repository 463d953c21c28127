#include "platform/files/DiskPartFile.h"

#include "core/Text.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileFault FaultOf(int error)
{
    return error == ENOSPC || error == EDQUOT ? FileFault::DiskFull : FileFault::Other;
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix)
{
    std::filesystem::path suffixed = path;
    suffixed += suffix;
    return suffixed;
}

constexpr std::size_t LongestName = 255; // bytes, as the common Linux file systems take
constexpr std::string_view NoteEnding = ".note";
constexpr std::string_view WrittenEnding = ".new"; // of a note being written
constexpr int PartNames = 100; // tried before a save gives up

std::filesystem::path NoteOf(const std::filesystem::path& part)
{
    return WithSuffix(part, NoteEnding);
}

// A short mark of `name`, the same in every run.
std::string Digest(const std::string& name)
{
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (const char character : name)
        hash = (hash ^ static_cast<unsigned char>(character)) * 16777619u;
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", hash);
    return digits;
}

// The `number`th name a part file of the target can take (from 1): "<name>.part", "<name>.2.part"
// and on. A name too long for its note to fit beside it is cut and marked with a digest of the
// whole, so that resuming works for it too and two long names keep two part files.
std::filesystem::path PartPath(const std::filesystem::path& target, int number)
{
    const std::string ending = (number == 1 ? std::string() : "." + std::to_string(number)) + ".part";
    std::string name = target.filename().string();
    const std::size_t room = LongestName - ending.size() - NoteEnding.size() - WrittenEnding.size();
    if (name.size() > room) {
        const std::string mark = "~" + Digest(name);
        name = CutBetweenCharacters(name, room - mark.size()) + mark;
    }
    return target.parent_path() / (name + ending);
}

bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Whether a save holds the part file's lock (this program's or another copy's).
bool Locked(const std::filesystem::path& part)
{
    const int descriptor = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool locked = ::flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(descriptor);
    return locked;
}

std::string Read(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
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
    DiskPartFile(std::filesystem::path target, std::filesystem::path part, int descriptor)
        : target_(std::move(target))
        , part_(std::move(part))
        , note_(NoteOf(part_))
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

    std::string Note() const override { return Read(note_); }

    FileFault Restart(const std::string& note) override
    {
        if (descriptor_ < 0 || ::ftruncate(descriptor_, 0) != 0)
            return FaultOf(errno);
        flushedUpTo_ = 0;
        return WriteNote(note);
    }

    FileFault WriteNote(const std::string& note) override
    {
        const std::filesystem::path written = WithSuffix(note_, WrittenEnding);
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

    // Removed while still locked, so that no other save opens it in between.
    void Remove() override
    {
        ::unlink(part_.c_str());
        ::unlink(note_.c_str());
        Close();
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

OpenedPart OpenDiskPartFile(
    const std::filesystem::path& target, const std::function<bool(const std::string& note)>& isOurs)
{
    for (int number = 1; number <= PartNames; ++number) {
        const std::filesystem::path part = PartPath(target, number);
        const bool partThere = Exists(part);
        if (partThere && Locked(part))
            return {nullptr, true};
        if ((partThere || Exists(NoteOf(part))) && !isOurs(Read(NoteOf(part))))
            continue; // another program's
        const int descriptor = ::open(part.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (descriptor < 0)
            return {nullptr, false, FaultOf(errno)};
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(descriptor);
            return {nullptr, error == EWOULDBLOCK, FaultOf(error)};
        }
        return {std::make_unique<DiskPartFile>(target, part, descriptor)};
    }
    return {nullptr, false, FileFault::Other};
}

bool DiskPartFileInUse(const std::filesystem::path& target)
{
    for (int number = 1; number <= PartNames; ++number) {
        const std::filesystem::path part = PartPath(target, number);
        const bool partThere = Exists(part);
        if (partThere && Locked(part))
            return true;
        if (!partThere && !Exists(NoteOf(part)))
            return false;
    }
    return false;
}
