/*
 * Stands in for the whole host of the program in tests: controls, dialogs, network, clock, files,
 * player and keyring. Calls leave their traces in member lists and maps that a test can inspect,
 * and results come from answers set beforehand. Web answers are queued per address, and the last
 * one in a queue is repeated. Streamed downloads and part files work together to play through
 * broken, resumed and refused transfers.
 */
#include "support/FakeHost.h"

#include <algorithm>

std::ostream& operator<<(std::ostream& out, const Message& message)
{
    return out << "Message{\"" << message.text << "\", style " << static_cast<int>(message.style)
               << (message.encoding == Encoding::Utf8 ? ", UTF-8}" : "}");
}

// Remembers the encoding of the latest write to a control: a local write after a UTF-8 one takes
// the mark away again.
void FakeHost::Written(Control control, Encoding encoding)
{
    wroteControl_ = true;
    if (encoding == Encoding::Utf8)
        utf8Controls_.insert(control);
    else
        utf8Controls_.erase(control);
}

// A box that was never written reads as empty, the same as one written with an empty text.
Text FakeHost::EditText(Control box) const
{
    const auto found = editTexts_.find(box);
    return found == editTexts_.end() ? Text() : found->second;
}

Text FakeHost::Caption(Control label) const
{
    const auto found = captions_.find(label);
    return found == captions_.end() ? Text() : found->second;
}

std::optional<Bytes> FakeHost::PictureOf(Control picture) const
{
    const auto found = pictures_.find(picture);
    return found == pictures_.end() ? std::nullopt : std::optional(found->second);
}

void FakeHost::ShowMessage(const Text& message, MessageStyle style)
{
    messages_.push_back({message, style});
}

Text FakeHost::ReadEditText(Control box)
{
    return EditText(box);
}

void FakeHost::ShowMessage(const Utf8& message, MessageStyle style)
{
    // Shares one list with the local messages, so their order is kept; only the encoding field
    // tells them apart.
    messages_.push_back({message.bytes, style, Encoding::Utf8});
}

void FakeHost::WriteEditText(Control box, const Text& text)
{
    Written(box, Encoding::Local);
    editTexts_[box] = text;
}

void FakeHost::WriteEditText(Control box, const Utf8& text)
{
    Written(box, Encoding::Utf8);
    editTexts_[box] = text.bytes;
}

void FakeHost::WriteLabelCaption(Control label, const Text& caption)
{
    Written(label, Encoding::Local);
    captions_[label] = caption;
}

void FakeHost::WriteLabelCaption(Control label, const Utf8& caption)
{
    Written(label, Encoding::Utf8);
    captions_[label] = caption.bytes;
}

void FakeHost::WritePicture(Control picture, const Bytes& bytes)
{
    // A picture has no text encoding, so the flag is set directly and not through Written.
    wroteControl_ = true;
    pictures_[picture] = bytes;
}

Bytes FakeHost::ReadPicture(Control picture)
{
    // Gives empty bytes both for a picture never written and for one written empty; PictureOf
    // keeps the two apart.
    return PictureOf(picture).value_or(Bytes());
}

void FakeHost::RemoveAllRows(Control)
{
    wroteControl_ = true;
    // There is one set of rows whatever list is named. Details and the selection are kept apart
    // from it and survive the clearing.
    rows_.clear();
}

int FakeHost::AddRow(Control)
{
    wroteControl_ = true;
    // A row starts with two cells, so SetCellText takes columns 0 and 1; at() throws for a column
    // or row beyond.
    rows_.emplace_back(2);
    return static_cast<int>(rows_.size()) - 1;
}

void FakeHost::SetCellText(Control list, int row, int column, const Text& text)
{
    Written(list, Encoding::Local);
    rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column)) = text;
}

void FakeHost::SetCellText(Control list, int row, int column, const Utf8& text)
{
    // The local overload removes the UTF-8 mark of the list through Written, so the mark must be
    // set after this call, not before.
    SetCellText(list, row, column, text.bytes);
    utf8Controls_.insert(list);
}

std::vector<int> FakeHost::SelectedRows(Control)
{
    return selectedRows_;
}

void FakeHost::ShowRowDetails(Control, int row, const Text& details)
{
    rowDetails_[row] = details;
}

void FakeHost::ShowRowDetails(Control list, int row, const Utf8& details)
{
    // Only the bytes are passed on; details do not mark the list as UTF-8, nor do they count as a
    // write to a control.
    ShowRowDetails(list, row, details.bytes);
}

void FakeHost::SetBusy(bool busy)
{
    busyChanges_.push_back(busy);
}

std::optional<std::filesystem::path> FakeHost::AskSaveFilePath(Control, const Text& title)
{
    dialogTitles_.push_back(title);
    return dialogAnswer_;
}

std::optional<std::filesystem::path> FakeHost::AskSaveFilePath(
    Control, const Utf8& title, const std::filesystem::path& proposed)
{
    dialogTitles_.push_back(title.bytes);
    // Only this overload notes a proposed path, so when both are used the positions in
    // proposedPaths_ no longer match those in dialogTitles_.
    proposedPaths_.push_back(proposed);
    return dialogAnswer_;
}

bool FakeHost::SetClipboardText(const Text& text)
{
    // The text is noted even when the clipboard is set to fail, so a test can see the attempt.
    clipboard_.push_back(text);
    return clipboardWorks_;
}

FileFault FakeHost::WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    if (!fileWritesWork_)
        return FileFault::Other;
    files_[path] = bytes;
    return FileFault::None;
}

Bytes FakeHost::HttpGet(const Text& address, ErrorStatus errorStatus)
{
    // Noted before the lookup, so requests for unknown addresses, which get an empty body, are
    // listed too.
    requests_.push_back(address);
    const auto found = httpAnswers_.find(address);
    if (found == httpAnswers_.end())
        return {};
    const auto& [status, body] = found->second;
    // An error status loses its body only if the caller asked for that: a 404 with a page gives
    // the page under any other ErrorStatus.
    return status >= 400 && errorStatus == ErrorStatus::GivesNoBody ? Bytes() : body;
}

void FakeHost::AnnounceGet(const Text& address)
{
    announced_.push_back(address);
}

std::vector<std::string> FakeHost::WebRequestUrls() const
{
    std::vector<std::string> urls;
    for (const WebRequest& request : webRequests_)
        urls.push_back(request.url);
    return urls;
}

// Looks for an answer by the full address, then by the address without its query, and last by
// entries ending in "*", which match by prefix. The exact forms go first so that a test can
// override a wildcard for one address. If several wildcards fit, the first in the container's
// order wins. No match gives a 404.
WebAnswer FakeHost::HttpGet(const WebRequest& request)
{
    webRequests_.push_back(request);
    auto found = webAnswers_.find(request.url);
    if (found == webAnswers_.end())
        found = webAnswers_.find(request.url.substr(0, request.url.find('?')));
    if (found == webAnswers_.end())
        found = std::find_if(webAnswers_.begin(), webAnswers_.end(), [&request](const auto& entry) {
            const std::string& address = entry.first;
            return address.ends_with('*') && request.url.starts_with(address.substr(0, address.size() - 1));
        });
    if (found == webAnswers_.end()) {
        WebAnswer missing;
        missing.status = 404;
        return missing;
    }
    std::deque<WebAnswer>& answers = found->second;
    // Answers are used up in order down to the last, which stays: a queue of A and B gives A, B,
    // B. A queue must therefore never be empty.
    WebAnswer answer = answers.front();
    if (answers.size() > 1)
        answers.pop_front();
    return answer;
}

void FakeHost::HttpGetSideBySide(
    const std::vector<WebRequest>& requests, const std::function<void(std::size_t, WebAnswer)>& answered)
{
    // Holds the positions of this group's requests in webRequests_, so a test can tell which ones
    // were sent together.
    std::vector<std::size_t> set;
    std::vector<WebAnswer> answers;
    for (const WebRequest& request : requests) {
        set.push_back(webRequests_.size());
        answers.push_back(HttpGet(request));
    }
    sideBySideSets_.push_back(set);
    // All answers are already fetched in request order; only the order of the callbacks varies.
    // Three requests in reverse report 2, 1, 0, each with its own index, which shows whether a
    // caller relies on the order of arrival.
    for (std::size_t turn = 0; turn < answers.size(); ++turn) {
        const std::size_t index = sideBySideInReverse_ ? answers.size() - 1 - turn : turn;
        answered(index, std::move(answers[index]));
    }
}

bool FakeHost::Wait(std::chrono::milliseconds duration)
{
    // A cancelled wait is still noted but moves neither clock.
    waits_.push_back(duration);
    if (waitsCancelled_)
        return false;
    // The cast drops fractions of a second: a wait of 1500 ms moves the Unix time by 1 second and
    // the steady clock by the full 1.5.
    unixTime_ += std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    steadyTime_ += duration;
    return true;
}

std::optional<Bytes> FakeHost::ReadCacheFile(const std::string& name)
{
    const auto found = cacheFiles_.find(name);
    return found == cacheFiles_.end() ? std::nullopt : std::optional(found->second);
}

bool FakeHost::WriteCacheFile(const std::string& name, const Bytes& bytes)
{
    if (!cacheWritesWork_)
        return false;
    cacheFiles_[name] = bytes;
    return true;
}

void FakeHost::OpenInBrowser(const Text& address)
{
    browser_.push_back(address);
}

void FakeHost::ClosePlayer(Control)
{
    playerCalls_.push_back("close");
}

void FakeHost::WritePlayerUrl(Control, const Text& url)
{
    playerCalls_.push_back("URL=" + url);
}

void FakeHost::WritePlayerMedia(Control, const MediaRequest& media)
{
    playerMedia_.push_back(media);
    // The call list keeps only the first address, or nothing after "media=" if there is none; the
    // complete request is in playerMedia_.
    playerCalls_.push_back("media=" + (media.addresses.empty() ? std::string() : media.addresses.front()));
}

namespace {

// The first byte that a "Range: bytes=N-" field asks for.
std::optional<std::size_t> RangeStart(const WebRequest& request)
{
    // The prefix is 13 characters long, and stoull stops at the "-", so "Range: bytes=100-" gives
    // 100. An end after the "-" is ignored. The field must be spelt exactly like this, and digits
    // must follow, or stoull throws.
    for (const std::string& field : request.headers)
        if (field.rfind("Range: bytes=", 0) == 0)
            return std::stoull(field.substr(13));
    return std::nullopt;
}

// A part file whose content lives in the FakeDisk, not in the object, so dropping the object keeps
// the bytes and a later OpenPartFile can resume them. The unnamed namespace keeps it apart from
// the class of the same name in FakeFiles.cpp.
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
        // The room of the old bytes is given back before they are dropped, as their count is gone
        // afterwards.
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
        const std::size_t fits = std::min(length, disk_.free);
        Part().bytes.insert(Part().bytes.end(), data, data + fits);
        // `fits` is at most the free room, so the subtraction cannot wrap below zero.
        disk_.free -= fits;
        return fits < length ? FileFault::DiskFull : FileFault::None;
    }
    FileFault Finish() override
    {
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
    FakeDisk::Part& Part() const { return disk_.parts[part_]; }
    void Release(std::size_t bytes)
    {
        disk_.free = disk_.free > SIZE_MAX - bytes ? SIZE_MAX : disk_.free + bytes;
    }

    FakeDisk& disk_;
    std::filesystem::path target_;
    std::filesystem::path part_;
};

} // namespace

// Plays one prepared reply as a download: it picks the reply, settles status and range, then
// passes the body on in chunks. Unlike HttpGet, it knows no "*" entries. The answer is filled
// before the first chunk because `receive` gets it along with the data.
StreamedAnswer FakeHost::HttpGetStreamed(
    const WebRequest& request, const BodyReceiver& receive, const std::function<bool()>& goOn)
{
    streamedRequests_.push_back(request);
    auto found = streamedReplies_.find(request.url);
    if (found == streamedReplies_.end())
        found = streamedReplies_.find(request.url.substr(0, request.url.find('?')));
    StreamedAnswer answer;
    if (found == streamedReplies_.end()) {
        answer.status = 404;
        return answer;
    }
    std::deque<StreamedReply>& replies = found->second;
    // A copy, because pop_front below destroys the queue's own entry while the reply is still
    // needed.
    const StreamedReply reply = replies.front();
    if (replies.size() > 1)
        replies.pop_front();
    // A failure set for the reply comes before any status, so the answer keeps its default status
    // and `receive` is not called.
    if (reply.failure != WebFailure::None) {
        answer.failure = reply.failure;
        return answer;
    }
    answer.status = reply.status;
    answer.entityTag = reply.entityTag;
    answer.lastModified = reply.lastModified;
    std::size_t first = 0;
    // A range counts only for a reply of status 200 that honours ranges. Otherwise the whole body
    // is sent from byte 0 with the reply's own status, and the caller must notice that its resume
    // was not granted.
    if (const std::optional<std::size_t> start = RangeStart(request);
        start && reply.honoursRange && reply.status == 200) {
        // A start equal to the size is already out of range: asking a 100-byte body for bytes from
        // 100 gives 416 with the total 100, which tells the caller that nothing is left.
        if (*start >= reply.body.size()) {
            answer.status = 416;
            answer.rangeTotal = reply.body.size();
            return answer;
        }
        answer.status = 206;
        answer.rangeStart = *start;
        answer.rangeTotal = reply.body.size();
        first = *start;
    }
    // Other statuses deliver no body, even if the reply holds one.
    if (answer.status != 200 && answer.status != 206)
        return answer;
    // The length promised is that of the full remainder, not shortened by cutAfter, so a cut shows
    // as fewer bytes received than announced.
    answer.length = reply.body.size() - first;
    // The cut counts from the first byte sent: with 100 bytes, a start at 40 and a cut after 10,
    // the transfer ends at 50 of a promised 60 bytes.
    const std::size_t end
        = reply.cutAfter ? std::min(reply.body.size(), first + *reply.cutAfter) : reply.body.size();
    constexpr std::size_t Chunk = 64 * 1024;
    // A body of 150000 bytes arrives as 65536, 65536 and 18928. `goOn` is asked before each chunk,
    // so a stop takes effect between chunks; an empty body calls neither function.
    for (std::size_t at = first; at < end; at += Chunk) {
        if (!goOn()) {
            answer.stopped = true;
            return answer;
        }
        const std::size_t length = std::min(Chunk, end - at);
        // A refused chunk is not counted in `received`, and the failure distinguishes this stop
        // from one by `goOn`.
        if (!receive(answer, reinterpret_cast<const char*>(reply.body.data() + at), length)) {
            answer.stopped = true;
            answer.failure = WebFailure::Other;
            return answer;
        }
        answer.received += length;
    }
    // Reached only if nobody stopped the transfer, so a stop before the cut is not reported as a
    // lost connection. The status stays 200 or 206.
    if (end < reply.body.size())
        answer.failure = WebFailure::ConnectionLost;
    return answer;
}

OpenedPart FakeHost::OpenPartFile(
    const std::filesystem::path& target, const std::function<bool(const std::string& note)>& isOurs)
{
    if (!disk_.opens)
        return {nullptr, false, FileFault::Other};
    // Tries the numbered names in turn and takes the first that is unused or whose note `isOurs`
    // accepts; a foreign part file is passed over and left untouched.
    for (int number = 1;; ++number) {
        const std::filesystem::path part = FakeDisk::PartOf(target, number);
        if (disk_.locked.contains(part))
            return {nullptr, true};
        if (!disk_.parts.contains(part) || isOurs(disk_.parts.at(part).note))
            return {std::make_unique<FakePartFile>(disk_, target, part)};
    }
}

SecretRead FakeHost::ReadSecret(const std::string& name)
{
    if (keyring_ != KeyringOutcome::Done)
        return {keyring_, std::nullopt};
    const auto found = secrets_.find(name);
    // Done without a value means that the keyring answered but holds no such secret, unlike the
    // failed outcome above.
    return {
        KeyringOutcome::Done, found == secrets_.end() ? std::nullopt : std::optional<Bytes>(found->second)};
}

KeyringOutcome FakeHost::KeepSecret(const std::string& name, const Bytes& secret)
{
    // Reading, keeping and forgetting have separate outcomes, so a test can let one fail alone. On
    // failure the earlier secret stays.
    if (keeping_ == KeyringOutcome::Done)
        secrets_[name] = secret;
    return keeping_;
}

KeyringOutcome FakeHost::ForgetSecret(const std::string& name)
{
    // Forgetting a name that was never kept also gives Done, as erase ignores a missing key.
    if (forgetting_ == KeyringOutcome::Done)
        secrets_.erase(name);
    return forgetting_;
}
