#pragma once

#include "core/Cancellation.h"
#include "core/Window.h"
#include "ui/WindowThread.h"

#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

#include <atomic>
#include <functional>

class MainWindow;
class SavesWindow;

// The controls of the main window and the dialogs over it. Every operation runs on the window's
// thread, in the order asked, also when the Play's thread asks for it: an operation with a
// result, and a message box, while the asking thread waits; one without, queued. The cancel
// closes the message box that is open.
class QtWindow : public virtual Window {
public:
    QtWindow(MainWindow& window, Cancellation& cancellation);
    QtWindow(const QtWindow&) = delete;
    QtWindow& operator=(const QtWindow&) = delete;

    // The window of saves, which the save dialog asks whether a save writes the chosen file.
    void ListSavesIn(SavesWindow& saves);
    // Where StartSignIn hands what it is given, on the window's thread.
    void OnSignInWanted(std::function<void(SignInTask)> start);

    void ShowMessage(const Utf8& message, MessageStyle style) override;
    Utf8 ReadEditText(Control box) override;
    void WriteEditText(Control box, const Utf8& text) override;
    void WriteLabelCaption(Control label, const Utf8& caption) override;
    void WriteHint(Control control, const Utf8& hint) override;
    void WritePicture(Control picture, const Bytes& bytes) override;
    Bytes ReadPicture(Control picture) override;
    void RemoveAllRows(Control list) override;
    int AddRow(Control list) override;
    void SetCellText(Control list, int row, int column, const Utf8& text) override;
    std::vector<int> SelectedRows(Control list) override;
    void ShowRowDetails(Control list, int row, const Utf8& details) override;
    void ShowListStatus(Control list, const Utf8& status) override;
    void SetBusy(bool busy) override;
    bool ShowProgress(const Utf8& text, int done, int total) override;
    void EndProgress() override;
    std::optional<std::filesystem::path> AskSaveFilePath(Control dialog, const Utf8& title) override;
    std::optional<std::filesystem::path> AskSaveFilePath(
        Control dialog, const Utf8& title, const std::filesystem::path& proposed) override;
    bool SetClipboardText(const Utf8& text) override;
    void StartSignIn(SignInTask task) override;
    void ShowAccount(const AccountView& view) override;
    void OfferAudio(bool offered) override;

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

    MainWindow& window_;
    WindowThread thread_;
    std::atomic<int> rows_ = 0;
    QPointer<QMessageBox> openBox_;
    QPointer<QProgressDialog> progress_;
    SavesWindow* saves_ = nullptr;
    std::function<void(SignInTask)> startSignIn_;
};
