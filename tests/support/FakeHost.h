#pragma once

#include "core/Host.h"

#include <algorithm>
#include <deque>
#include <map>
#include <ostream>
#include <set>
#include <string>

// A canned answer to a streamed GET: a file served whole, or from the byte a Range asks for.
struct StreamedReply {
    long status = 200;
    Bytes body; // the whole file
    std::string entityTag;
    std::string lastModified;
    bool honoursRange = true;
    std::optional<std::size_t> cutAfter; // body bytes after which the connection ends
    WebFailure failure = WebFailure::None; // no answer at all, for this reason
};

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

// Which of the Host's two kinds of text a control or a message was last written in.
enum class Encoding { Local, Utf8 };

struct Message {
    Text text; // the bytes as written, in `encoding`
    MessageStyle style;
    Encoding encoding = Encoding::Local;
    bool operator==(const Message&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Message& message);

// A Host that answers from canned values and remembers every call.
class FakeHost : public Host {
public:
    // Canned answers.
    void AnswerGet(const Text& address, const Bytes& body, long status = 200)
    {
        httpAnswers_[address] = {status, body};
    }
    // The answer to requests with header fields for `address`: its whole URL, or the URL less
    // its query for every query, or with a trailing '*' every URL that starts with what precedes
    // it; a request without an answer gets status 404.
    void AnswerWeb(const std::string& address, WebAnswer answer)
    {
        webAnswers_[address] = {std::move(answer)};
    }
    // An answer for the request after those that the answers given so far answer: they come in
    // turn, the last for every request after it.
    void AnswerWebThen(const std::string& address, WebAnswer answer)
    {
        webAnswers_[address].push_back(std::move(answer));
    }
    // Side-by-side requests are answered last first.
    void AnswerSideBySideInReverse() { sideBySideInReverse_ = true; }
    void SetUnixTime(std::int64_t seconds) { unixTime_ = seconds; }
    void CancelWaits() { waitsCancelled_ = true; }
    void PutCacheFile(const std::string& name, const Bytes& bytes) { cacheFiles_[name] = bytes; }
    void CacheWritesWork(bool work) { cacheWritesWork_ = work; }
    // Answers to streamed GETs of `address` (whole, or less its query), in turn as AnswerWebThen's.
    void AnswerStreamed(const std::string& address, StreamedReply reply)
    {
        streamedReplies_[address] = {std::move(reply)};
    }
    void AnswerStreamedThen(const std::string& address, StreamedReply reply)
    {
        streamedReplies_[address].push_back(std::move(reply));
    }
    FakeDisk& Disk() { return disk_; }
    void TypeInto(Control box, const Text& text) { editTexts_[box] = text; }
    void SelectRows(std::vector<int> rows) { selectedRows_ = std::move(rows); }
    void AnswerSaveDialog(std::optional<std::filesystem::path> path) { dialogAnswer_ = std::move(path); }
    void ClipboardWorks(bool works) { clipboardWorks_ = works; }
    void FileWritesWork(bool work) { fileWritesWork_ = work; }
    // How the keyring answers from now on: Done keeps, reads and forgets; the others refuse.
    void KeyringAnswers(KeyringOutcome outcome) { keyring_ = keeping_ = forgetting_ = outcome; }
    // How the keyring answers writes, or deletes, from now on; the other operations as before.
    void KeyringKeepingAnswers(KeyringOutcome outcome) { keeping_ = outcome; }
    void KeyringForgettingAnswers(KeyringOutcome outcome) { forgetting_ = outcome; }
    void PutSecret(const std::string& name, const Bytes& secret) { secrets_[name] = secret; }

    // What happened.
    const std::vector<Message>& Messages() const { return messages_; }
    const std::vector<Text>& Requests() const { return requests_; }
    const std::vector<Text>& AnnouncedRequests() const { return announced_; }
    const std::vector<Text>& OpenedInBrowser() const { return browser_; }
    const std::vector<std::string>& PlayerCalls() const { return playerCalls_; }
    const std::vector<MediaRequest>& PlayerMedia() const { return playerMedia_; }
    const std::vector<WebRequest>& WebRequests() const { return webRequests_; }
    const std::vector<WebRequest>& StreamedRequests() const { return streamedRequests_; }
    // The URLs of the requests with header fields, in the order sent.
    std::vector<std::string> WebRequestUrls() const;
    // Each side-by-side set of requests, as indexes into WebRequests().
    const std::vector<std::vector<std::size_t>>& SideBySideSets() const { return sideBySideSets_; }
    const std::vector<std::chrono::milliseconds>& Waits() const { return waits_; }
    const std::map<std::string, Bytes>& CacheFiles() const { return cacheFiles_; }
    // The controls whose last text was written in UTF-8; the comment list counts as written in
    // UTF-8 when any of its cells was.
    const std::set<Control>& WrittenInUtf8() const { return utf8Controls_; }
    const std::vector<Text>& DialogTitles() const { return dialogTitles_; }
    // The paths that save dialogs proposed, in order.
    const std::vector<std::filesystem::path>& ProposedPaths() const { return proposedPaths_; }
    // The saves started, not run.
    std::vector<SaveTask>& Saves() { return saves_; }
    const std::vector<Text>& Clipboard() const { return clipboard_; }
    // The sign-ins started, not run.
    std::vector<SignInTask>& SignIns() { return signIns_; }
    // Each view of the account link, in order.
    const std::vector<AccountView>& AccountViews() const { return accountViews_; }
    const std::map<std::string, Bytes>& Secrets() const { return secrets_; }
    // The line below the list's rows, as last shown.
    const Text& ListStatus() const { return listStatus_; }
    // Moves the steady clock, as time passing between events would.
    void PassTime(std::chrono::milliseconds duration)
    {
        steadyTime_ += duration;
        unixTime_ += std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    }
    const std::map<std::filesystem::path, Bytes>& WrittenFiles() const { return files_; }
    Text EditText(Control box) const;
    Text Caption(Control label) const;
    std::optional<Bytes> PictureOf(Control picture) const;
    const std::vector<std::vector<Text>>& Rows() const { return rows_; }
    const std::map<int, Text>& RowDetails() const { return rowDetails_; }
    // Each change of the busy pointer, in order.
    const std::vector<bool>& BusyChanges() const { return busyChanges_; }
    // Whether any control was written, emptied or given rows.
    bool WroteAnyControl() const { return wroteControl_; }

    void ShowMessage(const Text& message, MessageStyle style) override;
    void ShowMessage(const Utf8& message, MessageStyle style) override;
    Text ReadEditText(Control box) override;
    void WriteEditText(Control box, const Text& text) override;
    void WriteEditText(Control box, const Utf8& text) override;
    void WriteLabelCaption(Control label, const Text& caption) override;
    void WriteLabelCaption(Control label, const Utf8& caption) override;
    void WritePicture(Control picture, const Bytes& bytes) override;
    Bytes ReadPicture(Control picture) override;
    void RemoveAllRows(Control list) override;
    int AddRow(Control list) override;
    void SetCellText(Control list, int row, int column, const Text& text) override;
    void SetCellText(Control list, int row, int column, const Utf8& text) override;
    std::vector<int> SelectedRows(Control list) override;
    void ShowRowDetails(Control list, int row, const Text& details) override;
    void ShowRowDetails(Control list, int row, const Utf8& details) override;
    void ShowListStatus(Control, const Utf8& status) override { listStatus_ = status.bytes; }
    // Each call recorded as "done/total text"; the user cancels at the call CancelProgressAt says.
    bool ShowProgress(const Utf8& text, int done, int total) override
    {
        progress_.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + text.bytes);
        return static_cast<int>(progress_.size()) < cancelProgressAt_;
    }
    void EndProgress() override { progress_.push_back("end"); }
    void CancelProgressAt(int call) { cancelProgressAt_ = call; }
    const std::vector<std::string>& Progress() const { return progress_; }
    void SetBusy(bool busy) override;
    std::optional<std::filesystem::path> AskSaveFilePath(Control dialog, const Text& title) override;
    std::optional<std::filesystem::path> AskSaveFilePath(
        Control dialog, const Utf8& title, const std::filesystem::path& proposed) override;
    std::filesystem::path VideoFolder() override { return "/home/user/Videos"; }
    std::filesystem::path DocumentFolder() override { return "/home/user/Documents"; }
    void StartSave(SaveTask task) override { saves_.push_back(std::move(task)); }
    // Every save started here counts as going.
    bool ShowSaveOf(const std::string& file) override
    {
        return std::any_of(
            saves_.begin(), saves_.end(), [&](const SaveTask& task) { return task.file == file; });
    }
    bool SetClipboardText(const Text& text) override;
    bool SetClipboardText(const Utf8& text) override { return SetClipboardText(text.bytes); }
    FileFault WriteFile(const std::filesystem::path& path, const Bytes& bytes) override;
    Bytes HttpGet(const Text& address, ErrorStatus errorStatus) override;
    void AnnounceGet(const Text& address) override;
    WebAnswer HttpGet(const WebRequest& request) override;
    void HttpGetSideBySide(const std::vector<WebRequest>& requests,
        const std::function<void(std::size_t, WebAnswer)>& answered) override;
    std::int64_t UnixTime() override { return unixTime_; }
    // Goes forward by what Wait waited, as UnixTime does.
    std::chrono::steady_clock::time_point SteadyTime() override { return steadyTime_; }
    bool Wait(std::chrono::milliseconds duration) override;
    std::optional<Bytes> ReadCacheFile(const std::string& name) override;
    bool WriteCacheFile(const std::string& name, const Bytes& bytes) override;
    StreamedAnswer HttpGetStreamed(
        const WebRequest& request, const BodyReceiver& receive, const std::function<bool()>& goOn) override;
    OpenedPart OpenPartFile(const std::filesystem::path& target,
        const std::function<bool(const std::string& note)>& isOurs) override;
    void StartSignIn(SignInTask task) override { signIns_.push_back(std::move(task)); }
    void ShowAccount(const AccountView& view) override { accountViews_.push_back(view); }
    SecretRead ReadSecret(const std::string& name) override;
    KeyringOutcome KeepSecret(const std::string& name, const Bytes& secret) override;
    KeyringOutcome ForgetSecret(const std::string& name) override;
    void OpenInBrowser(const Text& address) override;
    void ClosePlayer(Control player) override;
    void WritePlayerUrl(Control player, const Text& url) override;
    void WritePlayerMedia(Control player, const MediaRequest& media) override;

private:
    void Written(Control control, Encoding encoding);

    std::map<Text, std::pair<long, Bytes>> httpAnswers_;
    std::map<std::string, std::deque<WebAnswer>> webAnswers_;
    bool sideBySideInReverse_ = false;
    std::int64_t unixTime_ = 1'766'000'000;
    std::chrono::steady_clock::time_point steadyTime_ {};
    Text listStatus_;
    std::vector<std::string> progress_;
    int cancelProgressAt_ = 1 << 30;
    bool waitsCancelled_ = false;
    std::map<std::string, Bytes> cacheFiles_;
    bool cacheWritesWork_ = true;
    std::map<std::string, std::deque<StreamedReply>> streamedReplies_;
    std::vector<WebRequest> streamedRequests_;
    FakeDisk disk_;
    std::map<Control, Text> editTexts_;
    std::map<Control, Text> captions_;
    std::map<Control, Bytes> pictures_;
    std::vector<int> selectedRows_;
    std::optional<std::filesystem::path> dialogAnswer_;
    bool clipboardWorks_ = true;
    bool fileWritesWork_ = true;
    KeyringOutcome keyring_ = KeyringOutcome::Done;
    KeyringOutcome keeping_ = KeyringOutcome::Done;
    KeyringOutcome forgetting_ = KeyringOutcome::Done;
    std::map<std::string, Bytes> secrets_;
    std::vector<SignInTask> signIns_;
    std::vector<AccountView> accountViews_;

    std::vector<Message> messages_;
    std::vector<Text> requests_;
    std::vector<Text> announced_;
    std::vector<Text> browser_;
    std::vector<std::string> playerCalls_;
    std::vector<MediaRequest> playerMedia_;
    std::vector<WebRequest> webRequests_;
    std::vector<std::vector<std::size_t>> sideBySideSets_;
    std::vector<std::chrono::milliseconds> waits_;
    std::set<Control> utf8Controls_;
    std::vector<Text> dialogTitles_;
    std::vector<std::filesystem::path> proposedPaths_;
    std::vector<SaveTask> saves_;
    std::vector<Text> clipboard_;
    std::map<std::filesystem::path, Bytes> files_;
    std::vector<std::vector<Text>> rows_;
    std::map<int, Text> rowDetails_;
    std::vector<bool> busyChanges_;
    bool wroteControl_ = false;
};
