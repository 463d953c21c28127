#pragma once

#include "core/Host.h"
#include "platform/http/HttpClient.h"

#include <QDir>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>

#include <atomic>
#include <condition_variable>
#include <mutex>

class MainWindow;
class SavesWindow;

// The Host of the running program: the controls of the main window and the real libraries.
// Every operation on the window runs on the window's thread, in the order asked, also when the
// Play's thread asks for it: an operation with a result, and a message box, while the asking
// thread waits; one without, queued, so that the Play does not wait for the window once per row.
// The network is used on the thread that asks.
class QtHost : public Host {
public:
    QtHost(MainWindow& window, HttpClient http);

    // Ends the Play under way as soon as it can, and every other work that uses the host: its
    // transfer is aborted, its message box closed, a wait for the keyring ended, and from then
    // on its calls touch nothing and give empty results at once, without waiting for the
    // window. For a window that is going.
    void CancelPlay();

    // The window of saves, which StartSave hands its saves to and which ShowSaveOf and the save
    // dialog ask, on the window's thread.
    void ListSavesIn(SavesWindow& saves);
    // Where StartSignIn hands what it is given, on the window's thread.
    void OnSignInWanted(std::function<void(SignInTask)> start);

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
    void ShowListStatus(Control list, const Utf8& status) override;
    bool ShowProgress(const Utf8& text, int done, int total) override;
    void EndProgress() override;
    void SetBusy(bool busy) override;
    std::optional<std::filesystem::path> AskSaveFilePath(Control dialog, const Text& title) override;
    std::optional<std::filesystem::path> AskSaveFilePath(
        Control dialog, const Utf8& title, const std::filesystem::path& proposed) override;
    std::filesystem::path VideoFolder() override;
    std::filesystem::path DocumentFolder() override;
    void StartSave(SaveTask task) override;
    bool ShowSaveOf(const std::string& file) override;
    bool SetClipboardText(const Text& text) override;
    bool SetClipboardText(const Utf8& text) override;
    FileFault WriteFile(const std::filesystem::path& path, const Bytes& bytes) override;
    Bytes HttpGet(const Text& address, ErrorStatus errorStatus) override;
    void AnnounceGet(const Text& address) override;
    WebAnswer HttpGet(const WebRequest& request) override;
    void HttpGetSideBySide(const std::vector<WebRequest>& requests,
        const std::function<void(std::size_t, WebAnswer)>& answered) override;
    std::int64_t UnixTime() override;
    std::chrono::steady_clock::time_point SteadyTime() override;
    bool Wait(std::chrono::milliseconds duration) override;
    std::optional<Bytes> ReadCacheFile(const std::string& name) override;
    bool WriteCacheFile(const std::string& name, const Bytes& bytes) override;
    StreamedAnswer HttpGetStreamed(
        const WebRequest& request, const BodyReceiver& receive, const std::function<bool()>& goOn) override;
    OpenedPart OpenPartFile(const std::filesystem::path& target,
        const std::function<bool(const std::string& note)>& isOurs) override;
    void StartSignIn(SignInTask task) override;
    void ShowAccount(const AccountView& view) override;
    SecretRead ReadSecret(const std::string& name) override;
    KeyringOutcome KeepSecret(const std::string& name, const Bytes& secret) override;
    KeyringOutcome ForgetSecret(const std::string& name) override;
    void OpenInBrowser(const Text& address) override;
    void ClosePlayer(Control player) override;
    void WritePlayerUrl(Control player, const Text& url) override;
    void WritePlayerMedia(Control player, const MediaRequest& media) override;

private:
    // The text operations on text as the window holds it.
    void ShowWindowMessage(const QString& message, MessageStyle style);
    void WriteWindowEditText(Control box, const QString& text);
    void WriteWindowLabelCaption(Control label, const QString& caption);
    void SetWindowCellText(Control list, int row, int column, const QString& text);
    bool SetClipboardTo(const QString& text);
    void ShowWindowRowDetails(Control list, int row, const QString& details);
    std::optional<std::filesystem::path> AskSavePath(
        Control dialog, const QString& title, const QString& proposed);
    // The program's folder in the user's cache folder ($XDG_CACHE_HOME, or ~/.cache).
    static QDir CacheFolder();

    template <class Operation> auto OnWindowThread(Operation operation) -> decltype(operation());
    template <class Operation> void OnWindowThreadLater(Operation operation);
    // Starts on the window's thread an operation that answers later, through the function it is
    // given, and waits for the answer; `cancelled` when the host is cancelled first.
    template <class Result, class Start> Result AnswerFromWindowThread(Start start, Result cancelled);

    MainWindow& window_;
    HttpClient http_;
    // What the operations asked from another thread are posted to, on the window's thread; when
    // the host goes, those not yet carried out go with it.
    QObject windowThread_;
    std::mutex answerLock_;
    std::condition_variable answered_;
    std::atomic<bool> cancelled_ = false;
    std::atomic<int> rows_ = 0;
    QPointer<QMessageBox> openBox_;
    QPointer<QProgressDialog> progress_;
    SavesWindow* saves_ = nullptr;
    std::function<void(SignInTask)> startSignIn_;
};
