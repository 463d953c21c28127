#pragma once

#include "core/Window.h"

#include <map>
#include <ostream>
#include <set>
#include <string>

// Which of the window's two kinds of text a control or a message was last written in.
enum class Encoding { Local, Utf8 };

struct Message {
    Text text; // the bytes as written, in `encoding`
    MessageStyle style;
    Encoding encoding = Encoding::Local;
    bool operator==(const Message&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Message& message);

// A window that holds what is written to its controls, answers from canned values what the user
// would type, select or choose, and remembers every message, dialog and sign-in.
class FakeWindow : public virtual Window {
public:
    // Canned answers.
    void TypeInto(Control box, const Text& text) { editTexts_[box] = text; }
    void SelectRows(std::vector<int> rows) { selectedRows_ = std::move(rows); }
    void AnswerSaveDialog(std::optional<std::filesystem::path> path) { dialogAnswer_ = std::move(path); }
    void ClipboardWorks(bool works) { clipboardWorks_ = works; }
    // The user cancels the progress dialog at the `call`th ShowProgress.
    void CancelProgressAt(int call) { cancelProgressAt_ = call; }

    // What happened.
    const std::vector<Message>& Messages() const { return messages_; }
    // The controls whose last text was written in UTF-8; the comment list counts as written in
    // UTF-8 when any of its cells was.
    const std::set<Control>& WrittenInUtf8() const { return utf8Controls_; }
    const std::vector<Text>& DialogTitles() const { return dialogTitles_; }
    // The paths that save dialogs proposed, in order.
    const std::vector<std::filesystem::path>& ProposedPaths() const { return proposedPaths_; }
    const std::vector<Text>& Clipboard() const { return clipboard_; }
    // The sign-ins started, not run.
    std::vector<SignInTask>& SignIns() { return signIns_; }
    // Each view of the account link, in order.
    const std::vector<AccountView>& AccountViews() const { return accountViews_; }
    // The line below the list's rows, as last shown.
    const Text& ListStatus() const { return listStatus_; }
    Text EditText(Control box) const;
    Text Caption(Control label) const;
    std::optional<Bytes> PictureOf(Control picture) const;
    const std::vector<std::vector<Text>>& Rows() const { return rows_; }
    const std::map<int, Text>& RowDetails() const { return rowDetails_; }
    // Each change of the busy pointer, in order.
    const std::vector<bool>& BusyChanges() const { return busyChanges_; }
    // Each progress shown, as "done/total text", and "end" for EndProgress.
    const std::vector<std::string>& Progress() const { return progress_; }
    // Whether any control was written, emptied or given rows.
    bool WroteAnyControl() const { return wroteControl_; }

    void ShowMessage(const Text& message, MessageStyle style) override;
    void ShowMessage(const Utf8& message, MessageStyle style) override;
    Utf8 ReadEditText(Control box) override;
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
    bool ShowProgress(const Utf8& text, int done, int total) override;
    void EndProgress() override { progress_.push_back("end"); }
    void SetBusy(bool busy) override;
    std::optional<std::filesystem::path> AskSaveFilePath(Control dialog, const Utf8& title) override;
    std::optional<std::filesystem::path> AskSaveFilePath(
        Control dialog, const Utf8& title, const std::filesystem::path& proposed) override;
    bool SetClipboardText(const Utf8& text) override;
    void StartSignIn(SignInTask task) override { signIns_.push_back(std::move(task)); }
    void ShowAccount(const AccountView& view) override { accountViews_.push_back(view); }

private:
    void Written(Control control, Encoding encoding);

    std::map<Control, Text> editTexts_;
    std::map<Control, Text> captions_;
    std::map<Control, Bytes> pictures_;
    std::vector<int> selectedRows_;
    std::optional<std::filesystem::path> dialogAnswer_;
    bool clipboardWorks_ = true;
    int cancelProgressAt_ = 1 << 30;
    Text listStatus_;
    std::vector<std::string> progress_;
    std::vector<SignInTask> signIns_;
    std::vector<AccountView> accountViews_;
    std::vector<Message> messages_;
    std::set<Control> utf8Controls_;
    std::vector<Text> dialogTitles_;
    std::vector<std::filesystem::path> proposedPaths_;
    std::vector<Text> clipboard_;
    std::vector<std::vector<Text>> rows_;
    std::map<int, Text> rowDetails_;
    std::vector<bool> busyChanges_;
    bool wroteControl_ = false;
};
