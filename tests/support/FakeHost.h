#pragma once

#include "core/Host.h"

#include <map>
#include <ostream>
#include <string>

struct Message {
    Text text;
    MessageStyle style;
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
    void TypeInto(Control box, const Text& text) { editTexts_[box] = text; }
    void SelectRows(std::vector<int> rows) { selectedRows_ = std::move(rows); }
    void AnswerSaveDialog(std::optional<std::filesystem::path> path) { dialogAnswer_ = std::move(path); }
    void ClipboardWorks(bool works) { clipboardWorks_ = works; }
    void FileWritesWork(bool work) { fileWritesWork_ = work; }

    // What happened.
    const std::vector<Message>& Messages() const { return messages_; }
    const std::vector<Text>& Requests() const { return requests_; }
    const std::vector<Text>& AnnouncedRequests() const { return announced_; }
    const std::vector<Text>& OpenedInBrowser() const { return browser_; }
    const std::vector<std::string>& PlayerCalls() const { return playerCalls_; }
    const std::vector<Text>& DialogTitles() const { return dialogTitles_; }
    const std::vector<Text>& Clipboard() const { return clipboard_; }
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
    std::map<Text, std::pair<long, Bytes>> httpAnswers_;
    std::map<Control, Text> editTexts_;
    std::map<Control, Text> captions_;
    std::map<Control, Bytes> pictures_;
    std::vector<int> selectedRows_;
    std::optional<std::filesystem::path> dialogAnswer_;
    bool clipboardWorks_ = true;
    bool fileWritesWork_ = true;

    std::vector<Message> messages_;
    std::vector<Text> requests_;
    std::vector<Text> announced_;
    std::vector<Text> browser_;
    std::vector<std::string> playerCalls_;
    std::vector<Text> dialogTitles_;
    std::vector<Text> clipboard_;
    std::map<std::filesystem::path, Bytes> files_;
    std::vector<std::vector<Text>> rows_;
    std::map<int, Text> rowDetails_;
    std::vector<bool> busyChanges_;
    bool wroteControl_ = false;
};
