#include "support/FakeHost.h"

std::ostream& operator<<(std::ostream& out, const Message& message)
{
    return out << "Message{\"" << message.text << "\", style " << static_cast<int>(message.style) << "}";
}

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

void FakeHost::WriteEditText(Control box, const Text& text)
{
    wroteControl_ = true;
    editTexts_[box] = text;
}

void FakeHost::WriteLabelCaption(Control label, const Text& caption)
{
    wroteControl_ = true;
    captions_[label] = caption;
}

void FakeHost::WritePicture(Control picture, const Bytes& bytes)
{
    wroteControl_ = true;
    pictures_[picture] = bytes;
}

Bytes FakeHost::ReadPicture(Control picture)
{
    return PictureOf(picture).value_or(Bytes());
}

void FakeHost::RemoveAllRows(Control)
{
    wroteControl_ = true;
    rows_.clear();
}

int FakeHost::AddRow(Control)
{
    wroteControl_ = true;
    rows_.emplace_back(2);
    return static_cast<int>(rows_.size()) - 1;
}

void FakeHost::SetCellText(Control, int row, int column, const Text& text)
{
    wroteControl_ = true;
    rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column)) = text;
}

std::vector<int> FakeHost::SelectedRows(Control)
{
    return selectedRows_;
}

void FakeHost::ShowRowDetails(Control, int row, const Text& details)
{
    rowDetails_[row] = details;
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

bool FakeHost::SetClipboardText(const Text& text)
{
    clipboard_.push_back(text);
    return clipboardWorks_;
}

bool FakeHost::WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    if (!fileWritesWork_)
        return false;
    files_[path] = bytes;
    return true;
}

Bytes FakeHost::HttpGet(const Text& address, ErrorStatus errorStatus)
{
    requests_.push_back(address);
    const auto found = httpAnswers_.find(address);
    if (found == httpAnswers_.end())
        return {};
    const auto& [status, body] = found->second;
    return status >= 400 && errorStatus == ErrorStatus::GivesNoBody ? Bytes() : body;
}

void FakeHost::AnnounceGet(const Text& address)
{
    announced_.push_back(address);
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
