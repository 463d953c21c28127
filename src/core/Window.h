#pragma once

#include "core/Control.h"
#include "core/SigningIn.h"
#include "core/Text.h"

#include <filesystem>
#include <optional>
#include <vector>

// Icons of a message box; the values are those of the Windows message-box styles.
enum class MessageStyle {
    None = 0,
    Error = 16,
    Information = 64,
};

// The window's controls and the dialogs over it, from whichever thread asks. Each operation is
// carried out on the window's thread, one at a time, in the order asked for. One with a result
// (reading a control, the selected rows, the dialog's answer, the clipboard's outcome) and a
// message box return once carried out; one without may return before it is carried out, and what
// the caller sees through a later operation already shows it. Once the work that asks has been
// cancelled (the window goes), each carries out nothing and returns at once with the empty
// result.
//
// Texts are in UTF-8.
class Window {
public:
    virtual ~Window() = default;

    // A modal box with the message and one OK button, without a title or owner of its own.
    virtual void ShowMessage(const Utf8& message, MessageStyle style) = 0;

    virtual Utf8 ReadEditText(Control box) = 0;
    virtual void WriteEditText(Control box, const Utf8& text) = 0;
    virtual void WriteLabelCaption(Control label, const Utf8& caption) = 0;
    // The control's tooltip and what a screen reader says of it besides its name, plain text;
    // the empty text removes both.
    virtual void WriteHint(Control control, const Utf8& hint) = 0;

    // The picture box shows the image held in `bytes`; empty bytes leave it without a picture.
    virtual void WritePicture(Control picture, const Bytes& bytes) = 0;
    // Exactly the bytes last written, or those of the starting picture.
    virtual Bytes ReadPicture(Control picture) = 0;

    virtual void RemoveAllRows(Control list) = 0;
    // Adds an empty row at the end and returns its index, counted from 0.
    virtual int AddRow(Control list) = 0;
    virtual void SetCellText(Control list, int row, int column, const Utf8& text) = 0;
    // The indexes of the selected rows, counted from 0, in ascending order.
    virtual std::vector<int> SelectedRows(Control list) = 0;
    // Shows `details`, plain text with line breaks, beside the row and whenever the pointer
    // rests on it.
    virtual void ShowRowDetails(Control list, int row, const Utf8& details) = 0;
    // One line of plain text below the list's rows, which is no row of it; the empty text hides it.
    virtual void ShowListStatus(Control list, const Utf8& status) = 0;

    // While busy the pointer shows that the window is working and cannot answer.
    virtual void SetBusy(bool busy) = 0;
    // A dialog over the window that shows `text` and how far long work has come (`done` of
    // `total`), with a button that cancels it; false once the user has cancelled. EndProgress
    // closes it.
    virtual bool ShowProgress(const Utf8& text, int done, int total) = 0;
    virtual void EndProgress() = 0;

    // Shows the save-file dialog with `title`; the chosen file, or nothing when cancelled.
    virtual std::optional<std::filesystem::path> AskSaveFilePath(Control dialog, const Utf8& title) = 0;
    // The same dialog, opened in the folder of `proposed` with its name filled in; it asks
    // before replacing a file. Neither takes a file that a save writes or waits to write.
    virtual std::optional<std::filesystem::path> AskSaveFilePath(
        Control dialog, const Utf8& title, const std::filesystem::path& proposed)
        = 0;

    // Makes `text` the clipboard's only content; true when that worked.
    virtual bool SetClipboardText(const Utf8& text) = 0;

    // Opens the sign-in dialog over the window, or brings the open one forward, and runs `task`
    // beside the window while it is open; its 获取新二维码 runs the task again, and closing it ends
    // the task's waits.
    virtual void StartSignIn(SignInTask task) = 0;
    // The account link at the window's top right.
    virtual void ShowAccount(const AccountView& view) = 0;
    // Whether the video has a sound stream of its own to copy or save: enables 复制音频地址 in
    // 下载地址框's menu and 保存音频… wherever 保存视频… is offered.
    virtual void OfferAudio(bool offered) = 0;
};
