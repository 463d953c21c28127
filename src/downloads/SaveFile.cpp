#include "downloads/SaveFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace {

using nlohmann::json;

constexpr int Tries = 5;
constexpr std::chrono::milliseconds FirstPause {1000};
constexpr std::chrono::milliseconds WaitStep {100};

// A server's text as the note keeps it: bytes that are no UTF-8 (a header may hold any) each
// become U+FFFD, so that a text read back from the note and one just received compare alike.
std::string AsKept(const std::string& text)
{
    return json::parse(json(text).dump(-1, ' ', false, json::error_handler_t::replace)).get<std::string>();
}

// What says that the bytes of a part file belong to the file at an address: kept beside it.
struct FileIdentity {
    std::string address; // less its query, which expires
    std::string entityTag;
    std::string lastModified;
    std::optional<std::uint64_t> total;

    std::string Note() const
    {
        json note {{"address", address}, {"etag", entityTag}, {"last-modified", lastModified}};
        if (total)
            note["total"] = *total;
        return note.dump(-1, ' ', false, json::error_handler_t::replace);
    }

    // Whether a part file's note is one that a save of this program kept, whatever it says.
    static bool IsNote(const std::string& note)
    {
        const json read = json::parse(note, nullptr, false);
        return read.is_object() && read.contains("address");
    }

    static FileIdentity From(const std::string& note)
    {
        const json read = json::parse(note, nullptr, false);
        FileIdentity identity;
        if (!read.is_object())
            return identity;
        // A note spoilt on the disk holds anything; a member of another kind says nothing.
        const auto text = [&read](const char* name) {
            const auto found = read.find(name);
            return found != read.end() && found->is_string() ? found->get<std::string>() : std::string();
        };
        identity.address = text("address");
        identity.entityTag = text("etag");
        identity.lastModified = text("last-modified");
        if (read.contains("total") && read["total"].is_number_unsigned())
            identity.total = read["total"].get<std::uint64_t>();
        return identity;
    }

    // Whether a server's answer describes the same file as the note; what either side does not
    // say is not held against it.
    bool Describes(const StreamedAnswer& head, std::optional<std::uint64_t> headTotal) const
    {
        const auto differ
            = [](const std::string& a, const std::string& b) { return !a.empty() && !b.empty() && a != b; };
        return !differ(entityTag, AsKept(head.entityTag)) && !differ(lastModified, AsKept(head.lastModified))
            && !(total && headTotal && *total != *headTotal);
    }
};

std::string WithoutQuery(const std::string& address)
{
    return address.substr(0, address.find('?'));
}

// The Unix time after which the service's address no longer serves, when it says (deadline=).
std::optional<std::int64_t> DeadlineOf(const std::string& address)
{
    const std::size_t query = address.find('?');
    if (query == std::string::npos)
        return std::nullopt;
    const std::string parameters = "&" + address.substr(query + 1);
    const std::size_t found = parameters.find("&deadline=");
    if (found == std::string::npos)
        return std::nullopt;
    try {
        return std::stoll(parameters.substr(found + 10));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The size of the whole file, as the head of an answer says it.
std::optional<std::uint64_t> TotalOf(const StreamedAnswer& head)
{
    if (head.status == 206)
        return head.rangeTotal;
    return head.length;
}

class Saving {
public:
    Saving(Network& network, Files& files, Clock& clock, const SaveOrder& order,
        const std::function<void(const SaveProgress&)>& progress, const std::function<SaveStop()>& stop)
        : network_(network)
        , files_(files)
        , clock_(clock)
        , order_(order)
        , progress_(progress)
        , stop_(stop)
        , address_(order.address)
    {
    }

    SaveResult Run()
    {
        OpenedPart opened = files_.OpenPartFile(order_.target, FileIdentity::IsNote);
        if (!opened.part)
            return Failed(opened.inUse ? SaveFault::InUse : FaultOf(opened.fault));
        part_ = std::move(opened.part);
        identity_ = FileIdentity::From(part_->Note());
        if (identity_.address != KeptAddress() || part_->Size() == 0)
            StartAgain(FileIdentity {KeptAddress(), {}, {}, {}});
        if (const auto deadline = DeadlineOf(address_);
            deadline && *deadline <= clock_.UnixTime() && !Refresh())
            return Failed(SaveFault::Expired);
        std::chrono::milliseconds pause = FirstPause;
        for (int failures = 0;;) {
            if (diskFault_ != FileFault::None)
                return Failed(FaultOf(diskFault_));
            const StreamedAnswer answer = Ask();
            if (Stopping())
                return End();
            if (diskFault_ != FileFault::None)
                return Failed(FaultOf(diskFault_));
            status_ = answer.status;
            if (restartNow_) {
                restartNow_ = false;
                if (++failures > Tries)
                    return Failed(SaveFault::Other);
                continue;
            }
            if (answer.status == 416) {
                StartAgain(FileIdentity {KeptAddress(), {}, {}, answer.rangeTotal});
                if (++failures > Tries)
                    return Failed(SaveFault::Other);
                continue;
            }
            if (answer.status == 403 || answer.status == 404 || answer.status == 410) {
                if (Refresh())
                    continue;
                return Failed(answer.status == 403 ? SaveFault::Refused : SaveFault::Expired);
            }
            if (answer.status != 0 && answer.status != 200 && answer.status != 206)
                return Failed(SaveFault::Other);
            if (answer.failure == WebFailure::None && !answer.stopped)
                return Finish();
            if (++failures > Tries)
                return Failed(SaveFault::ConnectionLost);
            if (!Pause(pause))
                return End();
            pause *= 2;
        }
    }

private:
    std::string KeptAddress() const { return AsKept(WithoutQuery(address_)); }

    StreamedAnswer Ask()
    {
        const std::uint64_t from = part_->Size();
        WebRequest request {
            address_, {"User-Agent: " + order_.userAgent, "Referer: " + order_.referrer}, true};
        if (from > 0)
            request.headers.push_back("Range: bytes=" + std::to_string(from) + "-");
        bool first = true;
        const StreamedAnswer answer = network_.HttpGetStreamed(
            request,
            [&](const StreamedAnswer& head, const char* data, std::size_t length) {
                if (first && !Accept(head, from))
                    return false;
                first = false;
                return Keep(data, length);
            },
            [this] { return !Stopping(); });
        // An answer without a body still says what the part file holds from now on.
        if (first && (answer.status == 200 || answer.status == 206))
            Accept(answer, from);
        return answer;
    }

    // Whether the answer's body goes on from the part file's end: a 206 from that byte of the
    // same file, or a 200, which starts the part file again from nothing. Another range or
    // another file starts it again too, with the next try.
    bool Accept(const StreamedAnswer& head, std::uint64_t from)
    {
        const std::optional<std::uint64_t> total = TotalOf(head);
        if (head.status == 206 && (head.rangeStart != from || !identity_.Describes(head, total))) {
            StartAgain(FileIdentity {KeptAddress(), {}, {}, {}});
            restartNow_ = true;
            return false;
        }
        total_ = total;
        identity_ = FileIdentity {KeptAddress(), AsKept(head.entityTag), AsKept(head.lastModified), total};
        Record(head.status == 206 ? part_->WriteNote(identity_.Note()) : part_->Restart(identity_.Note()));
        return diskFault_ == FileFault::None;
    }

    bool Keep(const char* data, std::size_t length)
    {
        Record(part_->Append(data, length));
        progress_(SaveProgress {part_->Size(), total_});
        return diskFault_ == FileFault::None;
    }

    void StartAgain(const FileIdentity& identity)
    {
        identity_ = identity;
        Record(part_->Restart(identity.Note()));
    }

    // A part file whose bytes or note could not be written ends the save: without its note, a
    // later save could not go on from it.
    void Record(FileFault fault)
    {
        if (diskFault_ == FileFault::None)
            diskFault_ = fault;
    }

    static SaveFault FaultOf(FileFault fault)
    {
        return fault == FileFault::DiskFull ? SaveFault::DiskFull : SaveFault::CannotWrite;
    }

    bool Refresh()
    {
        if (refreshed_ || !order_.freshAddress)
            return false;
        refreshed_ = true;
        const std::optional<std::string> fresh = order_.freshAddress();
        if (!fresh)
            return false;
        address_ = *fresh;
        identity_.address = KeptAddress();
        Record(part_->WriteNote(identity_.Note()));
        return true;
    }

    bool Pause(std::chrono::milliseconds pause)
    {
        for (auto waited = std::chrono::milliseconds::zero(); waited < pause; waited += WaitStep)
            if (Stopping() || !clock_.Wait(WaitStep))
                return false;
        return !Stopping();
    }

    SaveResult Finish()
    {
        if (total_ && part_->Size() != *total_)
            return Failed(SaveFault::ConnectionLost);
        const FileFault fault = part_->Finish();
        if (fault != FileFault::None)
            return Failed(FaultOf(fault));
        return {SaveState::Done, SaveFault::None, status_};
    }

    bool Stopping() const { return stop_() != SaveStop::No; }

    // A cancel throws away what came; any other end keeps it for a later save.
    SaveResult End()
    {
        if (stop_() == SaveStop::Cancel) {
            part_->Remove();
            return {SaveState::Cancelled, SaveFault::None, status_};
        }
        return {SaveState::Stopped, SaveFault::None, status_};
    }

    SaveResult Failed(SaveFault fault) const { return {SaveState::Failed, fault, status_}; }

    Network& network_;
    Files& files_;
    Clock& clock_;
    const SaveOrder& order_;
    const std::function<void(const SaveProgress&)>& progress_;
    const std::function<SaveStop()>& stop_;
    std::string address_;
    std::unique_ptr<PartFile> part_;
    FileIdentity identity_;
    std::optional<std::uint64_t> total_;
    FileFault diskFault_ = FileFault::None;
    bool restartNow_ = false;
    bool refreshed_ = false;
    long status_ = 0;
};

} // namespace

SaveResult SaveFile(Network& network, Files& files, Clock& clock, const SaveOrder& order,
    const std::function<void(const SaveProgress&)>& progress, const std::function<SaveStop()>& stop)
{
    return Saving(network, files, clock, order, progress, stop).Run();
}

Utf8 FaultWords(SaveFault fault, long status)
{
    switch (fault) {
    case SaveFault::DiskFull: return {"磁盘空间不足"};
    case SaveFault::Refused: return {"服务器拒绝 (403)，请重新播放该页面后再保存"};
    case SaveFault::Expired: return {"地址已失效，请重新播放该页面后再保存"};
    case SaveFault::ConnectionLost: return {"网络中断"};
    case SaveFault::CannotWrite: return {"无法写入文件"};
    case SaveFault::InUse: return {"该文件正在下载中，请选择其他文件名"};
    case SaveFault::CannotMerge: return {"下载的视频和音频无法合并"};
    case SaveFault::Incomplete: return {"合并后的文件不完整"};
    case SaveFault::Other:
        return {status ? "服务器的回答无法使用 (" + std::to_string(status) + ")" : std::string("网络错误")};
    case SaveFault::None: break;
    }
    return {};
}
