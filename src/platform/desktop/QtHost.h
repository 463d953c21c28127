#pragma once

#include "core/Host.h"
#include "platform/http/HttpClient.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <mutex>

class MainWindow;

// The Host of the running program: the controls of the main window and the real libraries.
// Every operation on the window runs on the window's thread, in the order asked, also when the
// Play's thread asks for it: an operation with a result, and a message box, while the asking
// thread waits; one without, queued, so that the Play does not wait for the window once per row.
// The network is used on the thread that asks.
class QtHost : public Host {
public:
    QtHost(MainWindow& window, HttpClient http);

    // Ends the Play under way as soon as it can: its transfer is aborted, its message box
    // closed, and from then on its calls touch nothing and give empty results at once, without
    // waiting for the window. For a window that is going.
    void CancelPlay();

    void ShowMessage(const Text& message, MessageStyle style) override;
    Text ReadEditText(Control box) override;
    void WriteEditText(Control box, const Text& text) override;
    void WriteLabelCaption(Control label, const Text& caption) override;
    void WritePicture(Control picture, const Bytes& bytes) override;
    Bytes ReadPicture(Control picture) override;
    void RemoveAllRows(Control list) override;
    int AddRow(Control list) override;
    void SetCellText(Control list, int row, int column, const Text& text) override;
    std::vector<int> SelectedRows(Control list) override;
    void ShowRowDetails(Control list, int row, const Text& details) override;
    void SetBusy(bool busy) override;
    std::optional<std::filesystem::path> AskSaveFilePath(Control dialog, const Text& title) override;
    bool SetClipboardText(const Text& text) override;
    bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) override;
    Bytes HttpGet(const Text& address, ErrorStatus errorStatus) override;
    void AnnounceGet(const Text& address) override;
    void OpenInBrowser(const Text& address) override;
    void ClosePlayer(Control player) override;
    void WritePlayerUrl(Control player, const Text& url) override;

private:
    template <class Operation> auto OnWindowThread(Operation operation) -> decltype(operation());
    template <class Operation> void OnWindowThreadLater(Operation operation);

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
};
