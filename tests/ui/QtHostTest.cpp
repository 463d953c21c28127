/*
 * Checks QtHost against a real main window: what is written through the host is read back from the
 * Qt widgets, and what is typed or selected in the widgets is read back through the host. Text
 * goes through the host as bytes in the local encoding, which is why Chinese text appears here as
 * byte escapes. Calls that open a dialog block until it closes, so each test arranges the answer
 * before it makes the call. The file tests provoke failed writes with a process limit and with
 * tiny filesystems, and expect the older file to survive whole.
 */
#include "ui/QtHost.h"
#include "app/MainWindowForm.h"
#include "ui/MainWindow.h"
#include "ui/PictureBox.h"
#include "ui/QtText.h"
#include "support/Modal.h"
#include "support/SmallFilesystem.h"
#include "support/UrlRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <functional>
#include <sys/resource.h>

namespace {

class QtHostTest : public testing::Test {
protected:
    QtHostTest()
        : window(MainWindowForm())
        , host(window, HttpClient())
    {
        window.show();
    }

    // Declared before the host, which is built on it, so the window also outlives the host.
    MainWindow window;
    QtHost host;
};

TEST_F(QtHostTest, EditBoxesGiveBackWhatWasWrittenOrTyped)
{
    host.WriteEditText(Control::下载地址框, "https://a.example/v.mp4\nsecond line");
    EXPECT_EQ(host.ReadEditText(Control::下载地址框), "https://a.example/v.mp4\nsecond line");

    // Typed through key events and not set as text, so the read must reflect what a user enters.
    auto* address = window.ControlAs<QLineEdit>(Control::地址框);
    address->clear();
    QTest::keyClicks(address, "1175133?x=1");
    EXPECT_EQ(host.ReadEditText(Control::地址框), "1175133?x=1");

    // The two bytes are 中 in the local encoding; the widget must hold the one character, not two.
    host.WriteEditText(Control::地址框, "\xD6\xD0");
    EXPECT_EQ(address->text(), QString::fromUtf8("中"));
}

TEST_F(QtHostTest, LabelsShowCaptionsAsPlainText)
{
    // The tags must show as typed. A label left to detect the format by itself would take them for
    // markup and hide them.
    host.WriteLabelCaption(Control::发布者, "<b>name</b>");
    auto* label = window.ControlAs<QLabel>(Control::发布者);
    EXPECT_EQ(label->text(), "<b>name</b>");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(QtHostTest, PictureBoxKeepsTheBytesItWasGiven)
{
    EXPECT_EQ(host.ReadPicture(Control::封面), StartingCoverPicture());

    // Has a zero byte in the middle, so code that treated it as a C string would give back two
    // bytes. The bytes are kept even though no picture can be made of them, and the label then
    // shows none.
    const Bytes notAnImage = {'n', 'o', 0, 't'};
    host.WritePicture(Control::封面, notAnImage);
    EXPECT_EQ(host.ReadPicture(Control::封面), notAnImage);
    EXPECT_TRUE(window.ControlAs<QLabel>(Control::封面)->pixmap().isNull());

    host.WritePicture(Control::封面, WindowIcon());
    EXPECT_EQ(host.ReadPicture(Control::封面), WindowIcon());
    EXPECT_FALSE(window.ControlAs<QLabel>(Control::封面)->pixmap().isNull());

    // Empty bytes clear both the stored picture and the one on screen.
    host.WritePicture(Control::封面, {});
    EXPECT_TRUE(host.ReadPicture(Control::封面).empty());
    EXPECT_TRUE(window.ControlAs<QLabel>(Control::封面)->pixmap().isNull());
}

TEST_F(QtHostTest, ListRowsAreAddedFilledSelectedAndRemoved)
{
    auto* list = window.ControlAs<QTreeWidget>(Control::超级列表框1);
    // AddRow returns the index of the new row, counted from 0, and that index is what SetCellText
    // takes.
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(host.AddRow(Control::超级列表框1), row);
        host.SetCellText(Control::超级列表框1, row, 0, std::to_string(row + 1));
        host.SetCellText(Control::超级列表框1, row, 1, "<i>comment</i>");
    }
    EXPECT_EQ(list->topLevelItem(2)->text(0), "3");
    EXPECT_EQ(list->topLevelItem(2)->text(1), "<i>comment</i>");
    EXPECT_TRUE(host.SelectedRows(Control::超级列表框1).empty());

    // Selected in the order 2, 0 but expected as 0, 2: the result follows the rows, not the order
    // of selection.
    list->topLevelItem(2)->setSelected(true);
    list->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(host.SelectedRows(Control::超级列表框1), (std::vector<int> {0, 2}));

    host.RemoveAllRows(Control::超级列表框1);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    // Numbering starts over once the list has been emptied.
    EXPECT_EQ(host.AddRow(Control::超级列表框1), 0);
}

TEST_F(QtHostTest, MessageBoxIsModalWithTheTextIconAndOneOkButton)
{
    struct Case {
        MessageStyle style;
        QMessageBox::Icon icon;
    };
    for (const Case& c : {Case {MessageStyle::Error, QMessageBox::Critical},
             Case {MessageStyle::Information, QMessageBox::Information},
             Case {MessageStyle::None, QMessageBox::NoIcon}}) {
        QString shownText;
        // Starts with an icon that no case expects, and the button count at 0, so a handler that
        // did not run cannot pass for a right answer.
        QMessageBox::Icon shownIcon = QMessageBox::Question;
        int buttons = 0;
        // Must be set up before ShowMessage, which returns only once the box is closed; the click
        // on Ok at the end of the handler is what lets it return.
        WhenModalOpens([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shownText = box->text();
            shownIcon = box->icon();
            buttons = static_cast<int>(box->buttons().size());
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->parentWidget(), nullptr);
            box->button(QMessageBox::Ok)->click();
        });
        host.ShowMessage("\xCE\xB4\xD5\xD2\xB5\xBD<b>", c.style); // 未找到<b>
        EXPECT_EQ(shownText, QString::fromUtf8("未找到<b>"));
        EXPECT_EQ(shownIcon, c.icon);
        EXPECT_EQ(buttons, 1);
    }
}

TEST_F(QtHostTest, SaveDialogGivesTheChosenPathOrNothing)
{
    QTemporaryDir folder;
    QString title;
    WhenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        // Qt may report no filter or its own catch-all one; both mean that the dialog limits
        // nothing.
        EXPECT_TRUE(
            dialog->nameFilters().isEmpty() || dialog->nameFilters() == QStringList {"All Files (*)"});
        EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
        dialog->reject();
    });
    // The dialog was rejected, so there must be no path, as opposed to an empty one.
    EXPECT_FALSE(host.AskSaveFilePath(Control::通用对话框, "\xB1\xA3\xB4\xE6\xB7\xE2\xC3\xE6").has_value());
    EXPECT_EQ(title, QString::fromUtf8("保存封面"));

    SaveAsInNextDialog(folder.path(), QString::fromUtf8("封面 cover"));
    const auto path = host.AskSaveFilePath(Control::通用对话框, "x");
    ASSERT_TRUE(path.has_value());
    // The name has a space and Chinese characters and is compared through UTF-16, so the check
    // does not depend on the encoding of narrow paths.
    EXPECT_EQ(QString::fromStdU16String(path->u16string()), folder.filePath(QString::fromUtf8("封面 cover")))
        << "the name as typed, with no extension added";
}

TEST_F(QtHostTest, FilesAreCreatedOrReplacedWithExactlyTheBytes)
{
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath(QString::fromUtf8("封面.jpg")).toStdU16String();
    // The zero and the lone and paired line ends would show a write that stops at a zero or
    // translates line ends. The second content is one byte against these six, so a tail left from
    // the first would show too.
    const Bytes first = {0xFF, 0xD8, 0x00, 0x0A, 0x0D, 0x0A};
    const Bytes second = {'x'};

    auto contents = [&path] {
        std::ifstream file(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_EQ(host.WriteFile(path, first), FileFault::None);
    EXPECT_EQ(contents(), first);
    EXPECT_EQ(host.WriteFile(path, second), FileFault::None);
    EXPECT_EQ(contents(), second);

    // The path goes through cover.jpg's kind of plain file as if it were a folder, so nothing can
    // be created there. This must be told apart from a full disk.
    EXPECT_EQ(host.WriteFile(path / "no-such-folder" / "f", first), FileFault::Other);
}

// Files larger than the process may write fail part way, like a full disk.
class FileSizeLimit {
public:
    // Passing the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write call fails instead and the code under test gets to handle it. Only the
    // soft limit is lowered; keeping the hard one lets the destructor raise it again without
    // special rights.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit {bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back up before the signal gets its default action, so no write in between can
    // end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlimit saved_ {};
};

TEST_F(QtHostTest, AFailedWriteLeavesTheOlderFileWhole)
{
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath("cover.jpg").toStdU16String();
    const Bytes older(1000, 'o');
    ASSERT_EQ(host.WriteFile(path, older), FileFault::None);

    bool written = true;
    {
        // The limit covers 4,096 of the 262,144 bytes to be written. It lives in its own block so
        // that the checks and their output run without it.
        const FileSizeLimit limit(4096);
        written = host.WriteFile(path, Bytes(256 * 1024, 'n')) == FileFault::None;
    }
    EXPECT_FALSE(written);
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(file), {}), older);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList {"cover.jpg"})
        << "no half-written file is left";
}

// A file that cannot be opened reads as empty, the same as one with nothing in it.
Bytes ContentsOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

// Hidden files are listed as well, since a leftover temporary file might have a name that starts
// with a dot.
QStringList FilesIn(const std::filesystem::path& folder)
{
    return QDir(QString::fromStdU16String(folder.u16string())).entryList(QDir::Files | QDir::Hidden);
}

// Whatever the size of the new picture, and whether the disk has no room at all or room for a
// part of it, a save either writes all of it or fails and leaves the older file as it was.
TEST_F(QtHostTest, OnAFullDiskASaveWritesAllOrLeavesTheOlderFileWhole)
{
    struct Case {
        std::size_t room;
        std::size_t size;
        bool fits;
    };
    // The older file's 3,000 bytes do not count as room, because it must stay until the new one is
    // complete. So 10,000 bytes fail with 8,192 free and fit in 65,536, while 100,000 fit in none
    // of the cases.
    for (const Case& c :
        {Case {0, 100, false}, Case {0, 10'000, false}, Case {0, 100'000, false}, Case {8192, 10'000, false},
            Case {8192, 100'000, false}, Case {64 * 1024, 100'000, false}, Case {64 * 1024, 10'000, true}}) {
        // A new disk for each case, so that no filler or file is carried over from the one before.
        SmallFilesystem disk(512 * 1024);
        if (!disk.Mounted())
            GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root";
        const std::filesystem::path path = disk.Folder() / "cover.jpg";
        const Bytes older(3000, 'o');
        const Bytes newer(c.size, 'n');
        ASSERT_EQ(host.WriteFile(path, older), FileFault::None);
        disk.FillLeaving(c.room);

        // Running out of room must be reported as DiskFull, not as the general fault.
        EXPECT_EQ(host.WriteFile(path, newer), c.fits ? FileFault::None : FileFault::DiskFull)
            << c.room << " free, " << c.size;
        EXPECT_EQ(ContentsOf(path), c.fits ? newer : older) << c.room << " free, " << c.size;
        EXPECT_EQ(FilesIn(disk.Folder()), (QStringList {"cover.jpg", "filler"}))
            << "no temporary file is left";
    }
}

// Replacing the file in place could lose it half-way, so a folder that cannot take the new
// file beside the older one fails the save even though the older file could be written.
TEST_F(QtHostTest, AFolderWithNoRoomForANewFileFailsTheSave)
{
    // There is plenty of room for 100 more bytes here; what runs out is the number of entries,
    // used up once cover.jpg and filler exist.
    SmallFilesystem disk(512 * 1024, 3);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root";
    const std::filesystem::path path = disk.Folder() / "cover.jpg";
    const Bytes older(3000, 'o');
    ASSERT_EQ(host.WriteFile(path, older), FileFault::None);
    std::ofstream(disk.Folder() / "filler") << "takes the last free entry";
    // Confirms the condition the test depends on. Without it a save that succeeded might just mean
    // that the folder still had an entry free.
    ASSERT_FALSE(std::ofstream(disk.Folder() / "one more")) << "the folder takes no new file";

    EXPECT_NE(host.WriteFile(path, Bytes(100, 'n')), FileFault::None);
    EXPECT_EQ(ContentsOf(path), older);
    EXPECT_EQ(FilesIn(disk.Folder()), (QStringList {"cover.jpg", "filler"}));
}

TEST_F(QtHostTest, ClipboardHoldsTheTextAfterwards)
{
    EXPECT_TRUE(host.SetClipboardText("line 1\r\nline 2 \xD6\xD0"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("line 1\r\nline 2 中"));
    // Empty text is a valid thing to copy: the call succeeds and replaces what was there.
    EXPECT_TRUE(host.SetClipboardText(""));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
}

TEST_F(QtHostTest, BrowserIsHandedTheAddress)
{
    // Has to exist before the call, as it is what receives the address in place of a browser.
    UrlRecorder browser;
    host.OpenInBrowser("https://clipscope.example.org/a?b=1");
    EXPECT_EQ(browser.opened, QStringList {"https://clipscope.example.org/a?b=1"});
}

// A global, because Qt takes its message handler as a plain function pointer, which can carry no
// state of its own.
QStringList toolkitSaid;

void RecordToolkitMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    toolkitSaid << message;
}

// A desktop without a browser (no xdg-open or other launcher on the PATH, none named in the
// environment): the toolkit's complaint is nothing a user of the window can act on, so nothing
// of it reaches the terminal.
TEST_F(QtHostTest, WithNoBrowserKnownOpeningSaysNothingOnTheTerminal)
{
    const QTemporaryDir emptyFolder;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", emptyFolder.path().toUtf8());
    const char* launchers[] = {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION",
        "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION"};
    std::vector<std::pair<const char*, QByteArray>> kept;
    for (const char* name : launchers) {
        // qgetenv gives a null value for a variable that is not set and a non-null one for a
        // variable set to nothing, so the loop at the end puts back exactly those that existed.
        kept.emplace_back(name, qgetenv(name));
        qunsetenv(name);
    }
    toolkitSaid.clear();
    const QtMessageHandler before = qInstallMessageHandler(RecordToolkitMessage);

    host.OpenInBrowser("file:///nowhere/share/clipscope/homepage/index.html");
    // Lets the event loop run with the recorder still installed, so that a complaint made a little
    // later is caught too.
    QTest::qWait(100);

    // The handler and the environment are put back before the check, so later tests find them as
    // they were.
    qInstallMessageHandler(before);
    qputenv("PATH", path);
    for (const auto& [name, value] : kept)
        if (!value.isNull())
            qputenv(name, value);
    EXPECT_TRUE(toolkitSaid.isEmpty()) << toolkitSaid.join('\n').toStdString();
}

} // namespace
