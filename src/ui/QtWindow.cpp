/*
 * Turns calls that may come from a worker thread into work on Qt widgets, which must be touched on
 * the window's thread. Calls that need an answer go through thread_.Now and plain changes through
 * thread_.Later, whose lambdas copy their arguments because they may run after the caller has
 * returned. A control that is missing or of another class makes a write do nothing and a read
 * return an empty result. Several public methods convert their UTF-8 text to a QString and leave
 * the widget work to a private counterpart.
 */
#include "ui/QtWindow.h"

#include "platform/files/DiskPartFile.h"
#include "ui/CommentList.h"
#include "ui/MainWindow.h"
#include "ui/PictureBox.h"
#include "ui/QtText.h"
#include "ui/SavesWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>

namespace {

QMessageBox::Icon IconOf(MessageStyle style)
{
    switch (style) {
    case MessageStyle::Error: return QMessageBox::Critical;
    case MessageStyle::Information: return QMessageBox::Information;
    case MessageStyle::None: return QMessageBox::NoIcon;
    }
    // Reached for a value that no case names; the box then shows no icon.
    return QMessageBox::NoIcon;
}

// A tooltip that shows `text` as plain text, with its line breaks, whatever it holds.
QString PlainToolTip(const QString& text)
{
    // The conversion escapes markup, so "<b>" shows as typed, and makes breaks of line feeds.
    // Carriage returns go first, so a "\r\n" counts as one break. WhiteSpaceNormal lets long lines
    // wrap.
    return Qt::convertFromPlainText(QString(text).remove(u'\r'), Qt::WhiteSpaceNormal);
}

// Whether the label shows less than its whole caption: a line wider than the label, or more
// lines than it has room for (one at least: the form's labels are one line high).
bool IsCutOff(const QLabel& label)
{
    const QFontMetrics metrics = label.fontMetrics();
    const QString text = QString(label.text()).remove(u'\r');
    const qsizetype lines = text.count(u'\n') + 1;
    // With a line spacing of 16, a label 20 high fits 20 / 16 = 1 line, and one 10 high still
    // counts as 1. A caption "a\nb" has 2 lines, so it is cut off in both.
    const int linesThatFit = std::max(1, label.contentsRect().height() / metrics.lineSpacing());
    // With no flags set, size() breaks the text at line feeds, so its width is that of the widest
    // line.
    return metrics.size(0, text).width() > label.contentsRect().width() || lines > linesThatFit;
}

QString PathToQString(const std::filesystem::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

} // namespace

QtWindow::QtWindow(MainWindow& window, Cancellation& cancellation)
    : window_(window)
    , thread_(cancellation)
{
    // The thread that asked for a message waits inside exec(), so a cancel has to end the box for
    // that wait to finish. openBox_ becomes null by itself when the box is destroyed, so a cancel
    // with no box open does nothing.
    cancellation.OnCancel([this] {
        if (openBox_)
            openBox_->done(QMessageBox::Ok);
    });
}

void QtWindow::ShowMessage(const Utf8& message, MessageStyle style)
{
    ShowWindowMessage(QString::fromStdString(message.bytes), style);
}

void QtWindow::ShowWindowMessage(const QString& message, MessageStyle style)
{
    thread_.Now([=, this] {
        // A box asks the user to act, so it never shows the busy pointer.
        const bool busy = QApplication::overrideCursor() != nullptr;
        // Override cursors form a stack. This takes one off, and the call after exec() puts one
        // back, so that the later SetBusy(false) still finds an entry to remove.
        if (busy)
            QApplication::restoreOverrideCursor();
        QMessageBox box(
            IconOf(style), QGuiApplication::applicationDisplayName(), message, QMessageBox::Ok, nullptr);
        // Without this Qt guesses the format, and a message that looks like markup would be
        // rendered instead of shown literally.
        box.setTextFormat(Qt::PlainText);
        openBox_ = &box;
        box.exec();
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    });
}

Utf8 QtWindow::ReadEditText(Control box)
{
    // A single-line field is tried first, then a multi-line one; any other control reads as empty
    // text.
    return thread_.Now([=, this]() -> Utf8 {
        if (auto* line = window_.ControlAs<QLineEdit>(box))
            return {line->text().toStdString()};
        if (auto* lines = window_.ControlAs<QPlainTextEdit>(box))
            return {lines->toPlainText().toStdString()};
        return {};
    });
}

void QtWindow::WriteEditText(Control box, const Utf8& text)
{
    WriteWindowEditText(box, QString::fromStdString(text.bytes));
}

void QtWindow::WriteWindowEditText(Control box, const QString& text)
{
    thread_.Later([=, this] {
        if (auto* line = window_.ControlAs<QLineEdit>(box))
            line->setText(text);
        else if (auto* lines = window_.ControlAs<QPlainTextEdit>(box))
            lines->setPlainText(text);
    });
}

void QtWindow::WriteLabelCaption(Control label, const Utf8& caption)
{
    WriteWindowLabelCaption(label, QString::fromStdString(caption.bytes));
}

void QtWindow::WriteHint(Control control, const Utf8& hint)
{
    const QString text = QString::fromStdString(hint.bytes);
    thread_.Later([=, this] {
        if (QWidget* widget = window_.ControlWidget(control)) {
            // An empty hint clears the tooltip directly, since PlainToolTip would wrap even empty
            // text in paragraph markup. The accessible description gets the raw text, because a
            // screen reader should not read out markup.
            widget->setToolTip(text.isEmpty() ? QString() : PlainToolTip(text));
            widget->setAccessibleDescription(text);
        }
    });
}

void QtWindow::WriteWindowLabelCaption(Control label, const QString& caption)
{
    thread_.Later([=, this] {
        if (auto* widget = window_.ControlAs<QLabel>(label)) {
            // The caption is set first because IsCutOff measures the text the label holds.
            widget->setText(caption);
            widget->setAccessibleName(widget->text());
            // A caption that fits also clears the tooltip, so that one left from an earlier,
            // longer caption does not stay.
            widget->setToolTip(IsCutOff(*widget) ? PlainToolTip(widget->text()) : QString());
        }
    });
}

void QtWindow::WritePicture(Control picture, const Bytes& bytes)
{
    thread_.Later([=, this] {
        if (auto* box = window_.ControlAs<PictureBox>(picture))
            box->SetPicture(bytes);
    });
}

Bytes QtWindow::ReadPicture(Control picture)
{
    return thread_.Now([=, this]() -> Bytes {
        if (auto* box = window_.ControlAs<PictureBox>(picture))
            return box->Picture();
        return {};
    });
}

void QtWindow::RemoveAllRows(Control list)
{
    // The count drops at once while the clearing is queued. An AddRow that follows returns 0, and
    // its item is inserted after the clear because queued work keeps its order.
    rows_ = 0;
    thread_.Later([=, this] {
        if (auto* tree = window_.ControlAs<QTreeWidget>(list))
            tree->clear();
    });
}

// The rows of the list change only through this object, so the index of a new row is known
// without waiting for the window.
int QtWindow::AddRow(Control list)
{
    // Tested before anything is counted, so that a control which is not a tree uses up no index.
    if (window_.ControlAs<QTreeWidget>(list) == nullptr)
        return -1;
    thread_.Later([=, this] {
        if (auto* tree = window_.ControlAs<QTreeWidget>(list))
            tree->addTopLevelItem(new QTreeWidgetItem(tree));
    });
    // The value before the increment is the new row's index: after RemoveAllRows, three calls
    // return 0, 1 and 2.
    return rows_++;
}

void QtWindow::SetCellText(Control list, int row, int column, const Utf8& text)
{
    SetWindowCellText(list, row, column, QString::fromStdString(text.bytes));
}

void QtWindow::SetWindowCellText(Control list, int row, int column, const QString& text)
{
    thread_.Later([=, this] {
        auto* tree = window_.ControlAs<QTreeWidget>(list);
        if (tree == nullptr)
            return;
        // The row is looked up when the queued work runs, after the inserts asked for earlier. An
        // index out of range, such as the -1 of a failed AddRow, gives null and changes nothing.
        if (QTreeWidgetItem* item = tree->topLevelItem(row))
            item->setText(column, text);
    });
}

std::vector<int> QtWindow::SelectedRows(Control list)
{
    return thread_.Now([=, this]() -> std::vector<int> {
        std::vector<int> rows;
        if (auto* tree = window_.ControlAs<QTreeWidget>(list)) {
            for (QTreeWidgetItem* item : tree->selectedItems())
                rows.push_back(tree->indexOfTopLevelItem(item));
            // The selection is not bound to come in row order, so callers get ascending indexes
            // through this sort.
            std::sort(rows.begin(), rows.end());
        }
        return rows;
    });
}

void QtWindow::ShowRowDetails(Control list, int row, const Utf8& details)
{
    ShowWindowRowDetails(list, row, QString::fromStdString(details.bytes));
}

// The first call creates the dialog and later ones reuse it until EndProgress. The caller learns
// of a press on the cancel button from the false that a call returns, so it has to keep calling
// while it works.
bool QtWindow::ShowProgress(const Utf8& text, int done, int total)
{
    return thread_.Now([=, this]() -> bool {
        if (!progress_) {
            progress_ = new QProgressDialog(&window_);
            progress_->setObjectName("进度");
            progress_->setCancelButtonText(QString::fromUtf8("取消"));
            progress_->setWindowModality(Qt::WindowModal);
            progress_->setMinimumDuration(0);
            // By default the dialog would reset and hide itself on reaching its maximum; here it
            // stays up until EndProgress.
            progress_->setAutoReset(false);
            progress_->setAutoClose(false);
        }
        progress_->setLabelText(QString::fromStdString(text.bytes));
        // A maximum of 0 would turn the bar into an endless busy indicator, so it is at least 1.
        // The value is kept in range: 7 done of 5 shows as 5, and -1 as 0.
        progress_->setMaximum(std::max(total, 1));
        // For a modal dialog setValue also processes pending events, which lets a click on the
        // cancel button reach wasCanceled below.
        progress_->setValue(std::clamp(done, 0, std::max(total, 1)));
        return !progress_->wasCanceled();
    });
}

void QtWindow::EndProgress()
{
    thread_.Now([this] {
        // The deletion waits for the event loop, but the pointer is cleared at once, so that the
        // next ShowProgress builds a new dialog instead of reusing the one about to go.
        if (progress_)
            progress_->deleteLater();
        progress_ = nullptr;
    });
}

void QtWindow::ShowListStatus(Control list, const Utf8& status)
{
    thread_.Later([=, this] {
        if (auto* comments = window_.ControlAs<CommentList>(list))
            comments->ShowStatus(QString::fromStdString(status.bytes));
    });
}

void QtWindow::ShowWindowRowDetails(Control list, int row, const QString& details)
{
    thread_.Later([=, this] {
        auto* tree = window_.ControlAs<QTreeWidget>(list);
        QTreeWidgetItem* item = tree ? tree->topLevelItem(row) : nullptr;
        if (item == nullptr)
            return;
        const QString tip = PlainToolTip(details);
        // Each column gets the tip, so that hovering anywhere on the row brings it back later.
        for (int column = 0; column < tree->columnCount(); ++column)
            item->setToolTip(column, tip);
        const QRect rowArea = tree->visualItemRect(item);
        // Shows the tip at once below the row, without waiting for a hover. Qt hides it when the
        // pointer leaves rowArea, which is in viewport coordinates.
        QToolTip::showText(
            tree->viewport()->mapToGlobal(rowArea.bottomLeft()), tip, tree->viewport(), rowArea);
    });
}

void QtWindow::SetBusy(bool busy)
{
    thread_.Later([=, this] {
        // Each true adds a wait cursor to the application's stack and each false removes one, so
        // the calls have to come in pairs.
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}

std::optional<std::filesystem::path> QtWindow::AskSaveFilePath(Control dialog, const Utf8& title)
{
    return AskSavePath(dialog, QString::fromStdString(title.bytes), {});
}

std::optional<std::filesystem::path> QtWindow::AskSaveFilePath(
    Control dialog, const Utf8& title, const std::filesystem::path& proposed)
{
    return AskSavePath(dialog, QString::fromStdString(title.bytes), PathToQString(proposed));
}

// The form's dialog asks before replacing a file (QFileDialog does unless told otherwise); a
// file that a save writes, here or in another copy of the program, is refused and asked again.
std::optional<std::filesystem::path> QtWindow::AskSavePath(
    Control dialog, const QString& title, const QString& proposed)
{
    return thread_.Now([=, this]() -> std::optional<std::filesystem::path> {
        auto* fileDialog = window_.ControlAs<QFileDialog>(dialog);
        if (fileDialog == nullptr)
            return std::nullopt;
        fileDialog->setAcceptMode(QFileDialog::AcceptSave);
        fileDialog->setFileMode(QFileDialog::AnyFile);
        fileDialog->setWindowTitle(title);
        // A proposal is split for the dialog: "/v/a.mp4" opens folder "/v" with "a.mp4" filled in.
        // Without one the dialog keeps its current folder and name.
        if (!proposed.isEmpty()) {
            const QFileInfo file(proposed);
            fileDialog->setDirectory(file.absolutePath());
            fileDialog->selectFile(file.fileName());
        }
        for (;;) {
            // Dismissing the dialog, or accepting it with no file, ends the loop without a path.
            if (fileDialog->exec() != QDialog::Accepted || fileDialog->selectedFiles().isEmpty())
                return std::nullopt;
            const std::filesystem::path chosen(fileDialog->selectedFiles().constFirst().toStdU16String());
            // saves_ is null until ListSavesIn is called; until then only the part-file test
            // decides. A refused file leads to the warning and another round of the same dialog.
            if (!(saves_ && saves_->Writes(chosen)) && !DiskPartFileInUse(chosen))
                return chosen;
            QMessageBox box(QMessageBox::Warning, title,
                QString::fromUtf8("该文件正在下载中，请选择其他文件名"), QMessageBox::Ok, fileDialog);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        }
    });
}

void QtWindow::StartSignIn(SignInTask task)
{
    thread_.Later([=, this] {
        // With no handler set, the request is dropped.
        if (startSignIn_)
            startSignIn_(task);
    });
}

void QtWindow::OnSignInWanted(std::function<void(SignInTask)> start)
{
    // Stored directly on the calling thread without a lock, while StartSignIn reads it on the
    // window's thread. Set it on that thread, or before anything can ask for a sign-in.
    startSignIn_ = std::move(start);
}

void QtWindow::ShowAccount(const AccountView& view)
{
    thread_.Later([=, this] { window_.ShowAccount(view); });
}

void QtWindow::ListSavesIn(SavesWindow& saves)
{
    saves_ = &saves;
}

bool QtWindow::SetClipboardText(const Utf8& text)
{
    return SetClipboardTo(QString::fromStdString(text.bytes));
}

bool QtWindow::SetClipboardTo(const QString& wanted)
{
    return thread_.Now([=, this]() -> bool {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard == nullptr)
            return false;
        clipboard->setText(wanted);
        // setText reports no failure, so the text is read back, and false means the clipboard
        // holds something else.
        return clipboard->text() == wanted;
    });
}

void QtWindow::OfferAudio(bool offered)
{
    thread_.Later([=, this] { window_.OfferAudio(offered); });
}
