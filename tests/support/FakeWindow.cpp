/*
 * Writes made through the Window interface land in maps keyed by control or are appended to lists,
 * and the readers look in those same containers, so text a test types and text the program writes
 * share one slot. The list calls ignore their control argument: there is a single set of rows,
 * selection and row details.
 */
#include "support/FakeWindow.h"

std::ostream& operator<<(std::ostream& out, const Message& message)
{
    return out << "Message{\"" << message.text << "\", style " << static_cast<int>(message.style) << "}";
}

std::string FakeWindow::EditText(Control box) const
{
    // A lookup with find, so that reading a control nobody wrote gives an empty text and adds no
    // entry.
    const auto found = editTexts_.find(box);
    return found == editTexts_.end() ? std::string() : found->second;
}

std::string FakeWindow::Caption(Control label) const
{
    const auto found = captions_.find(label);
    return found == captions_.end() ? std::string() : found->second;
}

std::string FakeWindow::Hint(Control control) const
{
    const auto found = hints_.find(control);
    return found == hints_.end() ? std::string() : found->second;
}

std::optional<Bytes> FakeWindow::PictureOf(Control picture) const
{
    const auto found = pictures_.find(picture);
    return found == pictures_.end() ? std::nullopt : std::optional(found->second);
}

void FakeWindow::ShowMessage(const Utf8& message, MessageStyle style)
{
    messages_.push_back({message.bytes, style});
}

Utf8 FakeWindow::ReadEditText(Control box)
{
    return {EditText(box)};
}

void FakeWindow::WriteEditText(Control box, const Utf8& text)
{
    wroteControl_ = true;
    editTexts_[box] = text.bytes;
}

void FakeWindow::WriteLabelCaption(Control label, const Utf8& caption)
{
    wroteControl_ = true;
    captions_[label] = caption.bytes;
}

void FakeWindow::WritePicture(Control picture, const Bytes& bytes)
{
    wroteControl_ = true;
    pictures_[picture] = bytes;
}

Bytes FakeWindow::ReadPicture(Control picture)
{
    // An unwritten picture and one written with no bytes look alike here; PictureOf tells them
    // apart.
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
    // Two empty cells, one per column. The first row added after a clear gets index 0.
    rows_.emplace_back(2);
    return static_cast<int>(rows_.size()) - 1;
}

void FakeWindow::SetCellText(Control, int row, int column, const Utf8& text)
{
    wroteControl_ = true;
    // A row not yet added, or a column other than 0 or 1, throws std::out_of_range.
    rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column)) = text.bytes;
}

std::vector<int> FakeWindow::SelectedRows(Control)
{
    return selectedRows_;
}

void FakeWindow::ShowRowDetails(Control, int row, const Utf8& details)
{
    rowDetails_[row] = details.bytes;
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
    // Recorded even when the canned result is failure.
    clipboard_.push_back(text.bytes);
    return clipboardWorks_;
}

// Each call recorded as "done/total text"; the user cancels at the call CancelProgressAt says.
bool FakeWindow::ShowProgress(const Utf8& text, int done, int total)
{
    progress_.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + text.bytes);
    // The count includes the current call: with CancelProgressAt(3), calls 1 and 2 return true and
    // call 3 returns false. An "end" entry counts too.
    return static_cast<int>(progress_.size()) < cancelProgressAt_;
}
