#include "ui/QtHost.h"

#include "platform/keyring/Keyring.h"

#include "ui/CommentList.h"

#include "platform/conversion/TextConversion.h"
#include "ui/MainWindow.h"
#include "ui/MediaPlayer.h"
#include "ui/PictureBox.h"
#include "ui/QtText.h"
#include "ui/SavesWindow.h"
#include "ui/ToolkitNotices.h"
#include "platform/files/DiskPartFile.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTextDocument>
#include <QThread>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <type_traits>

namespace {

QMessageBox::Icon IconOf(MessageStyle style)
{
    switch (style) {
    case MessageStyle::Error: return QMessageBox::Critical;
    case MessageStyle::Information: return QMessageBox::Information;
    case MessageStyle::None: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// A tooltip that shows `text` as plain text, with its line breaks, whatever it holds.
QString PlainToolTip(const QString& text)
{
    return Qt::convertFromPlainText(QString(text).remove(u'\r'), Qt::WhiteSpaceNormal);
}

// Whether the label shows less than its whole caption: a line wider than the label, or more
// lines than it has room for (one at least: the form's labels are one line high).
bool IsCutOff(const QLabel& label)
{
    const QFontMetrics metrics = label.fontMetrics();
    const QString text = QString(label.text()).remove(u'\r');
    const qsizetype lines = text.count(u'\n') + 1;
    const int linesThatFit = std::max(1, label.contentsRect().height() / metrics.lineSpacing());
    return metrics.size(0, text).width() > label.contentsRect().width() || lines > linesThatFit;
}

QString PathToQString(const std::filesystem::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

// The toolkit's complaint that the desktop knows no browser goes nowhere: the terminal is no
// place a user of the window reads, and the window (closing as it opens the home page) has
// nothing to show it in.
void OpenQuietly(const QUrl& address)
{
    WithoutToolkitNotices(
        [](const QString&) { return true; }, [&address] { QDesktopServices::openUrl(address); });
}

} // namespace

QtHost::QtHost(MainWindow& window, HttpClient http)
    : window_(window)
    , http_(std::move(http))
{
}

// Runs `operation` on the window's thread and gives its result. A call from another thread, the
// Play's, waits for it there; once the Play is cancelled such a call touches nothing and gives the
// empty result at once. `operation` holds copies of what it needs, since a cancelled caller may
// be gone before an operation under way (a message box) returns.
template <class Operation> auto QtHost::OnWindowThread(Operation operation) -> decltype(operation())
{
    using Result = decltype(operation());
    if (QThread::currentThread() == window_.thread())
        return operation();
    struct Call {
        std::conditional_t<std::is_void_v<Result>, bool, Result> result {};
        bool done = false;
    };
    const auto call = std::make_shared<Call>();
    QMetaObject::invokeMethod(
        &windowThread_,
        [this, call, operation]() mutable {
            if (!cancelled_) {
                if constexpr (std::is_void_v<Result>)
                    operation();
                else
                    call->result = operation();
            }
            const std::lock_guard lock(answerLock_);
            call->done = true;
            answered_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(answerLock_);
    answered_.wait(lock, [&] { return call->done || cancelled_; });
    if constexpr (!std::is_void_v<Result>)
        return call->done ? std::move(call->result) : Result {};
}

// Runs `operation` on the window's thread; a call from another thread does not wait for it, but
// everything the caller asks later is carried out after it, so that the Play's thread does not
// wait for the window once per row.
template <class Operation> void QtHost::OnWindowThreadLater(Operation operation)
{
    if (QThread::currentThread() == window_.thread()) {
        operation();
        return;
    }
    if (cancelled_)
        return;
    QMetaObject::invokeMethod(
        &windowThread_,
        [this, operation] {
            if (!cancelled_)
                operation();
        },
        Qt::QueuedConnection);
}

// The answer may come after the host has gone (a keyring job outlives a cancel), so what it
// touches is shared with the operation alone.
template <class Result, class Start> Result QtHost::AnswerFromWindowThread(Start start, Result cancelled)
{
    struct Pending {
        std::mutex lock;
        std::condition_variable answered;
        std::optional<Result> answer;
    };
    const auto pending = std::make_shared<Pending>();
    const auto answer = [pending](Result given) {
        const std::lock_guard lock(pending->lock);
        pending->answer = std::move(given);
        pending->answered.notify_all();
    };
    if (QThread::currentThread() == window_.thread()) {
        QEventLoop loop;
        start([answer, &loop](Result given) {
            answer(std::move(given));
            loop.quit();
        });
        if (!pending->answer)
            loop.exec();
        return std::move(*pending->answer);
    }
    QMetaObject::invokeMethod(
        &windowThread_, [start, answer]() mutable { start(answer); }, Qt::QueuedConnection);
    std::unique_lock lock(pending->lock);
    while (!pending->answer && !cancelled_)
        pending->answered.wait_for(lock, std::chrono::milliseconds(50));
    return pending->answer ? std::move(*pending->answer) : cancelled;
}

// The transfers are aborted first: a Play that the cancel wakes from a wait on the window must
// find its next request refused, not sent.
void QtHost::CancelPlay()
{
    http_.AbortTransfers();
    {
        const std::lock_guard lock(answerLock_);
        cancelled_ = true;
        answered_.notify_all();
    }
    if (openBox_)
        openBox_->done(QMessageBox::Ok);
}

void QtHost::ShowMessage(const Text& message, MessageStyle style)
{
    ShowWindowMessage(ToQString(message), style);
}

void QtHost::ShowMessage(const Utf8& message, MessageStyle style)
{
    ShowWindowMessage(QString::fromStdString(message.bytes), style);
}

void QtHost::ShowWindowMessage(const QString& message, MessageStyle style)
{
    OnWindowThread([=, this] {
        // A box asks the user to act, so it never shows the busy pointer.
        const bool busy = QApplication::overrideCursor() != nullptr;
        if (busy)
            QApplication::restoreOverrideCursor();
        QMessageBox box(
            IconOf(style), QGuiApplication::applicationDisplayName(), message, QMessageBox::Ok, nullptr);
        box.setTextFormat(Qt::PlainText);
        openBox_ = &box;
        box.exec();
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    });
}

Text QtHost::ReadEditText(Control box)
{
    return OnWindowThread([=, this]() -> Text {
        if (auto* line = window_.ControlAs<QLineEdit>(box))
            return FromQString(line->text());
        if (auto* lines = window_.ControlAs<QPlainTextEdit>(box))
            return FromQString(lines->toPlainText());
        return {};
    });
}

void QtHost::WriteEditText(Control box, const Text& text)
{
    WriteWindowEditText(box, ToQString(text));
}

void QtHost::WriteEditText(Control box, const Utf8& text)
{
    WriteWindowEditText(box, QString::fromStdString(text.bytes));
}

void QtHost::WriteWindowEditText(Control box, const QString& text)
{
    OnWindowThreadLater([=, this] {
        if (auto* line = window_.ControlAs<QLineEdit>(box))
            line->setText(text);
        else if (auto* lines = window_.ControlAs<QPlainTextEdit>(box))
            lines->setPlainText(text);
    });
}

void QtHost::WriteLabelCaption(Control label, const Text& caption)
{
    WriteWindowLabelCaption(label, ToQString(caption));
}

void QtHost::WriteLabelCaption(Control label, const Utf8& caption)
{
    WriteWindowLabelCaption(label, QString::fromStdString(caption.bytes));
}

void QtHost::WriteWindowLabelCaption(Control label, const QString& caption)
{
    OnWindowThreadLater([=, this] {
        if (auto* widget = window_.ControlAs<QLabel>(label)) {
            widget->setText(caption);
            widget->setAccessibleName(widget->text());
            widget->setToolTip(IsCutOff(*widget) ? PlainToolTip(widget->text()) : QString());
        }
    });
}

void QtHost::WritePicture(Control picture, const Bytes& bytes)
{
    OnWindowThreadLater([=, this] {
        if (auto* box = window_.ControlAs<PictureBox>(picture))
            box->SetPicture(bytes);
    });
}

Bytes QtHost::ReadPicture(Control picture)
{
    return OnWindowThread([=, this]() -> Bytes {
        if (auto* box = window_.ControlAs<PictureBox>(picture))
            return box->Picture();
        return {};
    });
}

void QtHost::RemoveAllRows(Control list)
{
    rows_ = 0;
    OnWindowThreadLater([=, this] {
        if (auto* tree = window_.ControlAs<QTreeWidget>(list))
            tree->clear();
    });
}

// The rows of the list change only through this host, so the index of a new row is known
// without waiting for the window.
int QtHost::AddRow(Control list)
{
    if (window_.ControlAs<QTreeWidget>(list) == nullptr)
        return -1;
    OnWindowThreadLater([=, this] {
        if (auto* tree = window_.ControlAs<QTreeWidget>(list))
            tree->addTopLevelItem(new QTreeWidgetItem(tree));
    });
    return rows_++;
}

void QtHost::SetCellText(Control list, int row, int column, const Text& text)
{
    SetWindowCellText(list, row, column, ToQString(text));
}

void QtHost::SetCellText(Control list, int row, int column, const Utf8& text)
{
    SetWindowCellText(list, row, column, QString::fromStdString(text.bytes));
}

void QtHost::SetWindowCellText(Control list, int row, int column, const QString& text)
{
    OnWindowThreadLater([=, this] {
        auto* tree = window_.ControlAs<QTreeWidget>(list);
        if (tree == nullptr)
            return;
        if (QTreeWidgetItem* item = tree->topLevelItem(row))
            item->setText(column, text);
    });
}

std::vector<int> QtHost::SelectedRows(Control list)
{
    return OnWindowThread([=, this]() -> std::vector<int> {
        std::vector<int> rows;
        if (auto* tree = window_.ControlAs<QTreeWidget>(list)) {
            for (QTreeWidgetItem* item : tree->selectedItems())
                rows.push_back(tree->indexOfTopLevelItem(item));
            std::sort(rows.begin(), rows.end());
        }
        return rows;
    });
}

void QtHost::ShowRowDetails(Control list, int row, const Text& details)
{
    ShowWindowRowDetails(list, row, ToQString(details));
}

void QtHost::ShowRowDetails(Control list, int row, const Utf8& details)
{
    ShowWindowRowDetails(list, row, QString::fromStdString(details.bytes));
}

bool QtHost::ShowProgress(const Utf8& text, int done, int total)
{
    return OnWindowThread([=, this]() -> bool {
        if (!progress_) {
            progress_ = new QProgressDialog(&window_);
            progress_->setObjectName("进度");
            progress_->setCancelButtonText(QString::fromUtf8("取消"));
            progress_->setWindowModality(Qt::WindowModal);
            progress_->setMinimumDuration(0);
            progress_->setAutoReset(false);
            progress_->setAutoClose(false);
        }
        progress_->setLabelText(QString::fromStdString(text.bytes));
        progress_->setMaximum(std::max(total, 1));
        progress_->setValue(std::clamp(done, 0, std::max(total, 1)));
        return !progress_->wasCanceled();
    });
}

void QtHost::EndProgress()
{
    OnWindowThread([this] {
        if (progress_)
            progress_->deleteLater();
        progress_ = nullptr;
    });
}

void QtHost::ShowListStatus(Control list, const Utf8& status)
{
    OnWindowThreadLater([=, this] {
        if (auto* comments = window_.ControlAs<CommentList>(list))
            comments->ShowStatus(QString::fromStdString(status.bytes));
    });
}

void QtHost::ShowWindowRowDetails(Control list, int row, const QString& details)
{
    OnWindowThreadLater([=, this] {
        auto* tree = window_.ControlAs<QTreeWidget>(list);
        QTreeWidgetItem* item = tree ? tree->topLevelItem(row) : nullptr;
        if (item == nullptr)
            return;
        const QString tip = PlainToolTip(details);
        for (int column = 0; column < tree->columnCount(); ++column)
            item->setToolTip(column, tip);
        const QRect rowArea = tree->visualItemRect(item);
        QToolTip::showText(
            tree->viewport()->mapToGlobal(rowArea.bottomLeft()), tip, tree->viewport(), rowArea);
    });
}

void QtHost::SetBusy(bool busy)
{
    OnWindowThreadLater([=, this] {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}

std::optional<std::filesystem::path> QtHost::AskSaveFilePath(Control dialog, const Text& title)
{
    return AskSavePath(dialog, ToQString(title), {});
}

std::optional<std::filesystem::path> QtHost::AskSaveFilePath(
    Control dialog, const Utf8& title, const std::filesystem::path& proposed)
{
    return AskSavePath(dialog, QString::fromStdString(title.bytes), PathToQString(proposed));
}

// The form's dialog asks before replacing a file (QFileDialog does unless told otherwise); a
// file that a save writes, here or in another copy of the program, is refused and asked again.
std::optional<std::filesystem::path> QtHost::AskSavePath(
    Control dialog, const QString& title, const QString& proposed)
{
    return OnWindowThread([=, this]() -> std::optional<std::filesystem::path> {
        auto* fileDialog = window_.ControlAs<QFileDialog>(dialog);
        if (fileDialog == nullptr)
            return std::nullopt;
        fileDialog->setAcceptMode(QFileDialog::AcceptSave);
        fileDialog->setFileMode(QFileDialog::AnyFile);
        fileDialog->setWindowTitle(title);
        if (!proposed.isEmpty()) {
            const QFileInfo file(proposed);
            fileDialog->setDirectory(file.absolutePath());
            fileDialog->selectFile(file.fileName());
        }
        for (;;) {
            if (fileDialog->exec() != QDialog::Accepted || fileDialog->selectedFiles().isEmpty())
                return std::nullopt;
            const std::filesystem::path chosen(fileDialog->selectedFiles().constFirst().toStdU16String());
            if (!(saves_ && saves_->Writes(chosen)) && !DiskPartFileInUse(chosen))
                return chosen;
            QMessageBox box(QMessageBox::Warning, title,
                QString::fromUtf8("该文件正在下载中，请选择其他文件名"), QMessageBox::Ok, fileDialog);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        }
    });
}

std::filesystem::path QtHost::VideoFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation).toStdU16String();
}

std::filesystem::path QtHost::DocumentFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdU16String();
}

void QtHost::StartSave(SaveTask task)
{
    OnWindowThreadLater([=, this] {
        if (saves_)
            saves_->Add(task);
    });
}

bool QtHost::ShowSaveOf(const std::string& file)
{
    return OnWindowThread([=, this] { return saves_ && saves_->ShowSaveOf(file); });
}

void QtHost::StartSignIn(SignInTask task)
{
    OnWindowThreadLater([=, this] {
        if (startSignIn_)
            startSignIn_(task);
    });
}

void QtHost::OnSignInWanted(std::function<void(SignInTask)> start)
{
    startSignIn_ = std::move(start);
}

void QtHost::ShowAccount(const AccountView& view)
{
    OnWindowThreadLater([=, this] { window_.ShowAccount(view); });
}

SecretRead QtHost::ReadSecret(const std::string& name)
{
    return AnswerFromWindowThread<SecretRead>(
        [name](std::function<void(SecretRead)> done) { Keyring::Read(name, std::move(done)); },
        SecretRead {});
}

KeyringOutcome QtHost::KeepSecret(const std::string& name, const Bytes& secret)
{
    return AnswerFromWindowThread<KeyringOutcome>(
        [name, secret](
            std::function<void(KeyringOutcome)> done) { Keyring::Keep(name, secret, std::move(done)); },
        KeyringOutcome::Failed);
}

KeyringOutcome QtHost::ForgetSecret(const std::string& name)
{
    return AnswerFromWindowThread<KeyringOutcome>(
        [name](std::function<void(KeyringOutcome)> done) { Keyring::Forget(name, std::move(done)); },
        KeyringOutcome::Failed);
}

void QtHost::ListSavesIn(SavesWindow& saves)
{
    saves_ = &saves;
}

bool QtHost::SetClipboardText(const Text& text)
{
    return SetClipboardTo(ToQString(text));
}

bool QtHost::SetClipboardText(const Utf8& text)
{
    return SetClipboardTo(QString::fromStdString(text.bytes));
}

bool QtHost::SetClipboardTo(const QString& wanted)
{
    return OnWindowThread([=, this]() -> bool {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard == nullptr)
            return false;
        clipboard->setText(wanted);
        return clipboard->text() == wanted;
    });
}

// The bytes go to a new file beside the old one, which replaces it only once all of them are
// written. Unbuffered, so that a write the disk refuses fails here: a buffered write would flush
// its last part inside commit(), which then replaces the file all the same. A folder that takes
// no new file fails the save rather than overwrite the file in place.
FileFault QtHost::WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    return OnWindowThread([=, this]() -> FileFault {
        QSaveFile file(PathToQString(path));
        const auto length = static_cast<qint64>(bytes.size());
        const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
            && file.write(reinterpret_cast<const char*>(bytes.data()), length) == length
            && file.error() == QFileDevice::NoError;
        if (written && file.commit())
            return FileFault::None;
        const bool noRoom = file.error() == QFileDevice::ResourceError;
        file.cancelWriting();
        // A write the disk cut short can end as a plain write error: the room left tells.
        const QStorageInfo disk(QFileInfo(PathToQString(path)).absolutePath());
        return noRoom
                || (QFileInfo(disk.rootPath()).exists() && disk.isValid() && disk.bytesAvailable() < length)
            ? FileFault::DiskFull
            : FileFault::Other;
    });
}

Bytes QtHost::HttpGet(const Text& address, ErrorStatus errorStatus)
{
    HttpClient::Answer answer = http_.Get(LocalToUtf8(address));
    if (answer.status >= 400 && errorStatus == ErrorStatus::GivesNoBody)
        return {};
    return std::move(answer.body);
}

void QtHost::AnnounceGet(const Text& address)
{
    http_.Announce(LocalToUtf8(address));
}

WebAnswer QtHost::HttpGet(const WebRequest& request)
{
    return http_.Get(request);
}

void QtHost::HttpGetSideBySide(
    const std::vector<WebRequest>& requests, const std::function<void(std::size_t, WebAnswer)>& answered)
{
    http_.GetSideBySide(requests, answered);
}

std::int64_t QtHost::UnixTime()
{
    return QDateTime::currentSecsSinceEpoch();
}

std::chrono::steady_clock::time_point QtHost::SteadyTime()
{
    return std::chrono::steady_clock::now();
}

bool QtHost::Wait(std::chrono::milliseconds duration)
{
    std::unique_lock lock(answerLock_);
    return !answered_.wait_for(lock, duration, [this] { return cancelled_.load(); });
}

std::optional<Bytes> QtHost::ReadCacheFile(const std::string& name)
{
    QFile file(CacheFolder().filePath(QString::fromStdString(name)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return Bytes(content.begin(), content.end());
}

// The folder is the user's alone, and so is every file in it: what the program keeps there says
// which device the service knows it as.
bool QtHost::WriteCacheFile(const std::string& name, const Bytes& bytes)
{
    const QDir folder = CacheFolder();
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!folder.mkpath(".") || !QFile::setPermissions(folder.path(), ownerOnly | QFileDevice::ExeOwner))
        return false;
    QSaveFile file(folder.filePath(QString::fromStdString(name)));
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnly))
        return false;
    const auto length = static_cast<qint64>(bytes.size());
    if (file.write(reinterpret_cast<const char*>(bytes.data()), length) != length) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

StreamedAnswer QtHost::HttpGetStreamed(
    const WebRequest& request, const BodyReceiver& receive, const std::function<bool()>& goOn)
{
    return http_.GetStreamed(request, receive, goOn);
}

OpenedPart QtHost::OpenPartFile(
    const std::filesystem::path& target, const std::function<bool(const std::string& note)>& isOurs)
{
    return OpenDiskPartFile(target, isOurs);
}

QDir QtHost::CacheFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/clipscope");
}

void QtHost::OpenInBrowser(const Text& address)
{
    OnWindowThreadLater([=] { OpenQuietly(QUrl(ToQString(address))); });
}

void QtHost::ClosePlayer(Control player)
{
    OnWindowThreadLater([=, this] {
        if (auto* media = window_.ControlAs<MediaPlayer>(player))
            media->Close();
    });
}

void QtHost::WritePlayerMedia(Control player, const MediaRequest& media)
{
    OnWindowThreadLater([=, this] {
        if (auto* widget = window_.ControlAs<MediaPlayer>(player))
            widget->Open(media);
    });
}

void QtHost::WritePlayerUrl(Control player, const Text& url)
{
    OnWindowThreadLater([=, this] {
        if (auto* media = window_.ControlAs<MediaPlayer>(player))
            media->Open(ToQString(url));
    });
}
