#include "support/FakeWindow.h"

std::ostream& operator<<(std::ostream& out, const Message& message)
{
    return out << "Message{\"" << message.text << "\", style " << static_cast<int>(message.style)
               << (message.encoding == Encoding::Utf8 ? ", UTF-8}" : "}");
}

void FakeWindow::Written(Control control, Encoding encoding)
{
    wroteControl_ = true;
    if (encoding == Encoding::Utf8)
        utf8Controls_.insert(control);
    else
        utf8Controls_.erase(control);
}

Text FakeWindow::EditText(Control box) const
{
    const auto found = editTexts_.find(box);
    return found == editTexts_.end() ? Text() : found->second;
}

Text FakeWindow::Caption(Control label) const
{
    const auto found = captions_.find(label);
    return found == captions_.end() ? Text() : found->second;
}

std::optional<Bytes> FakeWindow::PictureOf(Control picture) const
{
    const auto found = pictures_.find(picture);
    return found == pictures_.end() ? std::nullopt : std::optional(found->second);
}

void FakeWindow::ShowMessage(const Text& message, MessageStyle style)
{
    messages_.push_back({message, style});
}

void FakeWindow::ShowMessage(const Utf8& message, MessageStyle style)
{
    messages_.push_back({message.bytes, style, Encoding::Utf8});
}

Utf8 FakeWindow::ReadEditText(Control box)
{
    return {EditText(box)};
}

void FakeWindow::WriteEditText(Control box, const Text& text)
{
    Written(box, Encoding::Local);
    editTexts_[box] = text;
}

void FakeWindow::WriteEditText(Control box, const Utf8& text)
{
    Written(box, Encoding::Utf8);
    editTexts_[box] = text.bytes;
}

void FakeWindow::WriteLabelCaption(Control label, const Text& caption)
{
    Written(label, Encoding::Local);
    captions_[label] = caption;
}

void FakeWindow::WriteLabelCaption(Control label, const Utf8& caption)
{
    Written(label, Encoding::Utf8);
    captions_[label] = caption.bytes;
}

void FakeWindow::WritePicture(Control picture, const Bytes& bytes)
{
    wroteControl_ = true;
    pictures_[picture] = bytes;
}

Bytes FakeWindow::ReadPicture(Control picture)
{
    return PictureOf(picture).value_or(Bytes());
}

void FakeWindow::RemoveAllRows(Control)
{
    wroteControl_ = true;
    rows_.clear();
}

int FakeWindow::AddRow(Control)
{
    wroteControl_ = true;
    rows_.emplace_back(2);
    return static_cast<int>(rows_.size()) - 1;
}

void FakeWindow::SetCellText(Control list, int row, int column, const Text& text)
{
    Written(list, Encoding::Local);
    rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column)) = text;
}

void FakeWindow::SetCellText(Control list, int row, int column, const Utf8& text)
{
    SetCellText(list, row, column, text.bytes);
    utf8Controls_.insert(list);
}

std::vector<int> FakeWindow::SelectedRows(Control)
{
    return selectedRows_;
}

void FakeWindow::ShowRowDetails(Control, int row, const Text& details)
{
    rowDetails_[row] = details;
}

void FakeWindow::ShowRowDetails(Control list, int row, const Utf8& details)
{
    ShowRowDetails(list, row, details.bytes);
}

void FakeWindow::SetBusy(bool busy)
{
    busyChanges_.push_back(busy);
}

std::optional<std::filesystem::path> FakeWindow::AskSaveFilePath(Control, const Utf8& title)
{
    dialogTitles_.push_back(title.bytes);
    return dialogAnswer_;
}

std::optional<std::filesystem::path> FakeWindow::AskSaveFilePath(
    Control, const Utf8& title, const std::filesystem::path& proposed)
{
    dialogTitles_.push_back(title.bytes);
    proposedPaths_.push_back(proposed);
    return dialogAnswer_;
}

bool FakeWindow::SetClipboardText(const Utf8& text)
{
    clipboard_.push_back(text.bytes);
    return clipboardWorks_;
}

// Each call recorded as "done/total text"; the user cancels at the call CancelProgressAt says.
bool FakeWindow::ShowProgress(const Utf8& text, int done, int total)
{
    progress_.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + text.bytes);
    return static_cast<int>(progress_.size()) < cancelProgressAt_;
}
