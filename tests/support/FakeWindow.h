#pragma once

#include "core/Window.h"

#include <map>
#include <ostream>
#include <set>
#include <string>

struct Message {
    std::string text; // UTF-8
    MessageStyle style;
    bool operator==(const Message&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Message& message);

// A window that holds what is written to its controls, answers from canned values what the user
// would type, select or choose, and remembers every message, dialog and sign-in.
class FakeWindow : public virtual Window {
public:
    // Canned answers.
    void TypeInto(Control box, const std::string& text) { editTexts_[box] = text; }
    void SelectRows(std::vector<int> rows) { selectedRows_ = std::move(rows); }
    void AnswerSaveDialog(std::optional<std::filesystem::path> path) { dialogAnswer_ = std::move(path); }
    void ClipboardWorks(bool works) { clipboardWorks_ = works; }
    // The user cancels the progress dialog at the `call`th ShowProgress.
    void CancelProgressAt(int call) { cancelProgressAt_ = call; }

    // What happened.
    const std::vector<Message>& Messages() const { return messages_; }
    const std::vector<std::string>& DialogTitles() const { return dialogTitles_; }
    // The paths that save dialogs proposed, in order.
    const std::vector<std::filesystem::path>& ProposedPaths() const { return proposedPaths_; }
    const std::vector<std::string>& Clipboard() const { return clipboard_; }
    // The sign-ins started, not run.
    std::vector<SignInTask>& SignIns() { return signIns_; }
    // Each view of the account link, in order.
    const std::vector<AccountView>& AccountViews() const { return accountViews_; }
    // The line below the list's rows, as last shown.
    const std::string& ListStatus() const { return listStatus_; }
    std::string EditText(Control box) const;
    std::string Caption(Control label) const;
    // The control's hint as last written; empty when none.
    std::string Hint(Control control) const;
    // Each OfferAudio, in order.
    const std::vector<bool>& AudioOffers() const { return audioOffers_; }
    std::optional<Bytes> PictureOf(Control picture) const;
    const std::vector<std::vector<std::string>>& Rows() const { return rows_; }
    const std::map<int, std::string>& RowDetails() const { return rowDetails_; }
    // Each change of the busy pointer, in order.
    const std::vector<bool>& BusyChanges() const { return busyChanges_; }
    // Each progress shown, as "done/total text", and "end" for EndProgress.
    const std::vector<std::string>& Progress() const { return progress_; }
    // Whether any control was written, emptied or given rows.
    bool WroteAnyControl() const { return wroteControl_; }

    void ShowMessage(const Utf8& message, MessageStyle style) override;
    Utf8 ReadEditText(Control box) override;
    void WriteEditText(Control box, const Utf8& text) override;
    void WriteLabelCaption(Control label, const Utf8& caption) override;
    void WriteHint(Control control, const Utf8& hint) override { hints_[control] = hint.bytes; }
    void WritePicture(Control picture, const Bytes& bytes) override;
    Bytes ReadPicture(Control picture) override;
    void RemoveAllRows(Control list) override;
    int AddRow(Control list) override;
    void SetCellText(Control list, int row, int column, const Utf8& text) override;
    std::vector<int> SelectedRows(Control list) override;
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
    void OfferAudio(bool offered) override { audioOffers_.push_back(offered); }

private:
    std::map<Control, std::string> editTexts_;
    std::map<Control, std::string> captions_;
    std::map<Control, std::string> hints_;
    std::vector<bool> audioOffers_;
    std::map<Control, Bytes> pictures_;
    std::vector<int> selectedRows_;
    std::optional<std::filesystem::path> dialogAnswer_;
    bool clipboardWorks_ = true;
    int cancelProgressAt_ = 1 << 30;
    std::string listStatus_;
    std::vector<std::string> progress_;
    std::vector<SignInTask> signIns_;
    std::vector<AccountView> accountViews_;
    std::vector<Message> messages_;
    std::vector<std::string> dialogTitles_;
    std::vector<std::filesystem::path> proposedPaths_;
    std::vector<std::string> clipboard_;
    std::vector<std::vector<std::string>> rows_;
    std::map<int, std::string> rowDetails_;
    std::vector<bool> busyChanges_;
    bool wroteControl_ = false;
};
