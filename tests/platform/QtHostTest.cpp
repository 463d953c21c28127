/*
 * Checks QtHost against a real main window: a test calls the host and looks at the Qt widget
 * behind the same Control, or acts on the widget and reads back through the host. Chinese text
 * goes into the host as code page 936 bytes, while the widgets are compared with Unicode text. A
 * dialog blocks the host call that opens it, so WhenModalOpens has to be given its callback first;
 * the callback inspects the dialog and closes it, and only then does the call return.
 */
#include "platform/QtHost.h"
#include "app/MainWindowForm.h"
#include "platform/MainWindow.h"
#include "platform/QtText.h"
#include "support/Modal.h"
#include "support/UrlRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

class QtHostTest : public testing::Test {
protected:
    QtHostTest()
        : window(MainWindowForm())
        , host(window, HttpClient())
    {
        window.show();
    }

    // Members are built in the order they are declared, and host is constructed from window, so
    // window must stay above it. Destruction runs the other way, host first.
    MainWindow window;
    QtHost host;
};

TEST_F(QtHostTest, EditBoxesGiveBackWhatWasWrittenOrTyped)
{
    host.WriteEditText(Control::下载地址框, "https://a.example/v.mp4\nsecond line");
    EXPECT_EQ(host.ReadEditText(Control::下载地址框), "https://a.example/v.mp4\nsecond line");

    auto* address = window.ControlAs<QLineEdit>(Control::地址框);
    // keyClicks types into whatever the box already holds, so it is emptied first for the text to
    // match exactly.
    address->clear();
    QTest::keyClicks(address, "1175133?x=1");
    EXPECT_EQ(host.ReadEditText(Control::地址框), "1175133?x=1");

    // D6 D0 is 中 in code page 936 and is not valid UTF-8, so the right character appears only if
    // the host converts from that code page.
    host.WriteEditText(Control::地址框, "\xD6\xD0");
    EXPECT_EQ(address->text(), QString::fromUtf8("中"));
}

TEST_F(QtHostTest, LabelsShowCaptionsAsPlainText)
{
    host.WriteLabelCaption(Control::发布者, "<b>name</b>");
    auto* label = window.ControlAs<QLabel>(Control::发布者);
    EXPECT_EQ(label->text(), "<b>name</b>");
    // With QLabel's default format, AutoText, the tags would be taken for markup and the name
    // shown in bold.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(QtHostTest, PictureBoxKeepsTheBytesItWasGiven)
{
    EXPECT_EQ(host.ReadPicture(Control::封面), StartingCoverPicture());

    // Bytes that are no image are still kept and read back whole, though the label shows no
    // pixmap. The zero in the middle must not end them.
    const ByteSet notAnImage = {'n', 'o', 0, 't'};
    host.WritePicture(Control::封面, notAnImage);
    EXPECT_EQ(host.ReadPicture(Control::封面), notAnImage);
    EXPECT_TRUE(window.ControlAs<QLabel>(Control::封面)->pixmap().isNull());

    host.WritePicture(Control::封面, WindowIcon());
    EXPECT_EQ(host.ReadPicture(Control::封面), WindowIcon());
    EXPECT_FALSE(window.ControlAs<QLabel>(Control::封面)->pixmap().isNull());

    // Clearing has to drop both the stored bytes and the pixmap left from the icon.
    host.WritePicture(Control::封面, {});
    EXPECT_TRUE(host.ReadPicture(Control::封面).empty());
    EXPECT_TRUE(window.ControlAs<QLabel>(Control::封面)->pixmap().isNull());
}

TEST_F(QtHostTest, ListRowsAreAddedFilledSelectedAndRemoved)
{
    auto* list = window.ControlAs<QTreeWidget>(Control::超级列表框1);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(host.AddRow(Control::超级列表框1), row);
        host.SetCellText(Control::超级列表框1, row, 0, std::to_string(row + 1));
        host.SetCellText(Control::超级列表框1, row, 1, "<i>comment</i>");
    }
    EXPECT_EQ(list->topLevelItem(2)->text(0), "3");
    EXPECT_EQ(list->topLevelItem(2)->text(1), "<i>comment</i>");
    EXPECT_TRUE(host.SelectedRows(Control::超级列表框1).empty());

    // Row 2 is selected before row 0, yet the host must answer {0, 2}: by position in the list,
    // not by order of selection.
    list->topLevelItem(2)->setSelected(true);
    list->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(host.SelectedRows(Control::超级列表框1), (std::vector<int> {0, 2}));

    host.RemoveAllRows(Control::超级列表框1);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    // Row numbers are positions, so after clearing the next row is 0 again and not 3.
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
        // Question and 0 are values that no case expects, so a callback that never ran would fail
        // the checks after the call.
        QString shownText;
        QMessageBox::Icon shownIcon = QMessageBox::Question;
        int buttons = 0;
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
    const QString chosen = folder.filePath(QString::fromUtf8("封面 cover"));
    WhenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("保存封面"));
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        dialog->setDirectory(folder.path());
        // The name box is found by the object name it has inside Qt's own file dialog, so this
        // relies on that dialog being shown and not a native one.
        auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameBox, nullptr);
        nameBox->setText(QString::fromUtf8("封面 cover"));
        // QFileDialog makes accept() protected, while it is public in QDialog. The call is
        // virtual, so QFileDialog's own version still runs and checks the name.
        static_cast<QDialog*>(dialog)->accept();
    });
    // These bytes are 保存封面 in code page 936, the title the callback expects.
    const auto path = host.AskSaveFilePath(Control::通用对话框, "\xB1\xA3\xB4\xE6\xB7\xE2\xC3\xE6");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(QString::fromStdU16String(path->u16string()), chosen);

    WhenModalOpens([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(host.AskSaveFilePath(Control::通用对话框, "x").has_value());
}

TEST_F(QtHostTest, FilesAreCreatedOrReplacedWithExactlyTheBytes)
{
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath(QString::fromUtf8("封面.jpg")).toStdU16String();
    // The zero, the lone 0A and the pair 0D 0A would show a write that stops at a zero or
    // translates line ends. The second content is shorter, so a tail left from the first would
    // show too.
    const ByteSet first = {0xFF, 0xD8, 0x00, 0x0A, 0x0D, 0x0A};
    const ByteSet second = {'x'};

    auto contents = [&path] {
        std::ifstream file(path, std::ios::binary);
        return ByteSet(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_TRUE(host.WriteFile(path, first));
    EXPECT_EQ(contents(), first);
    EXPECT_TRUE(host.WriteFile(path, second));
    EXPECT_EQ(contents(), second);

    // path is a regular file by now, so nothing can be created beneath it and the write has to
    // report failure.
    EXPECT_FALSE(host.WriteFile(path / "no-such-folder" / "f", first));
}

TEST_F(QtHostTest, ClipboardHoldsTheTextAfterwards)
{
    EXPECT_TRUE(host.SetClipboardText("line 1\r\nline 2 \xD6\xD0"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("line 1\r\nline 2 中"));
    // Empty text is a success as well, and must replace the earlier text instead of leaving it
    // there.
    EXPECT_TRUE(host.SetClipboardText(""));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
}

TEST_F(QtHostTest, BrowserIsHandedTheAddress)
{
    UrlRecorder browser;
    host.OpenInBrowser("https://clipscope.example.org/a?b=1");
    EXPECT_EQ(browser.opened, QStringList {"https://clipscope.example.org/a?b=1"});
}

} // namespace
