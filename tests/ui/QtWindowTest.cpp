/*
 * Checks QtWindow against a real main window, comparing what passes through it with what the Qt
 * widgets hold. Text goes in and out as Utf8 values, and dialogs are answered by handlers set up
 * before the blocking call. The fixture's Cancellation is shared with the QtWindow. The last test
 * cancels it while a second thread waits on a message box, then checks that this thread is
 * released and that its later calls leave the controls alone.
 */
#include "ui/QtWindow.h"
#include "app/MainWindowForm.h"
#include "support/Modal.h"
#include "ui/MainWindow.h"
#include "ui/PictureBox.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class QtWindowTest : public testing::Test {
protected:
    QtWindowTest()
        : window(MainWindowForm())
        , qtWindow(window, cancellation)
    {
        window.show();
    }

    // The window and the cancellation come before the QtWindow built on them, so both are still
    // there when it is destroyed.
    MainWindow window;
    Cancellation cancellation;
    QtWindow qtWindow;
};

TEST_F(QtWindowTest, EditBoxesGiveBackWhatWasWrittenOrTyped)
{
    qtWindow.WriteEditText(Control::下载地址框, Utf8 {"https://a.example/v.mp4\nsecond line"});
    EXPECT_EQ(qtWindow.ReadEditText(Control::下载地址框).bytes, "https://a.example/v.mp4\nsecond line");

    auto* address = window.ControlAs<QLineEdit>(Control::地址框);
    address->clear();
    QTest::keyClicks(address, "1175133?x=1");
    EXPECT_EQ(qtWindow.ReadEditText(Control::地址框).bytes, "1175133?x=1");

    // The UTF-8 bytes must arrive in the widget as one character.
    qtWindow.WriteEditText(Control::地址框, Utf8 {"中"});
    EXPECT_EQ(address->text(), QString::fromUtf8("中"));
}

TEST_F(QtWindowTest, LabelsShowCaptionsAsPlainText)
{
    // Tags in a caption must appear as written and not be taken for markup.
    qtWindow.WriteLabelCaption(Control::发布者, Utf8 {"<b>name</b>"});
    auto* label = window.ControlAs<QLabel>(Control::发布者);
    EXPECT_EQ(label->text(), "<b>name</b>");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// A hint is plain text, on screen as the tooltip and to a screen reader as the description.
TEST_F(QtWindowTest, HintsAreTheTooltipAndTheDescriptionAndTheEmptyOneRemovesThem)
{
    qtWindow.WriteHint(Control::复制, Utf8 {"<b>只复制视频</b>\n音频另存"});
    QWidget* button = window.ControlWidget(Control::复制);
    // Qt shows a tooltip that looks like HTML as rich text. The tooltip is therefore read here the
    // way Qt would render it, and the result must be the plain hint, tags and line break included.
    // The description is compared directly, as a screen reader gets it without rendering.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(button->toolTip()).toPlainText(),
        QString::fromUtf8("<b>只复制视频</b>\n音频另存"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description),
        QString::fromUtf8("<b>只复制视频</b>\n音频另存"));

    qtWindow.WriteHint(Control::复制, Utf8 {});
    EXPECT_TRUE(button->toolTip().isEmpty());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description).isEmpty());
}

TEST_F(QtWindowTest, PictureBoxKeepsTheBytesItWasGiven)
{
    EXPECT_EQ(qtWindow.ReadPicture(Control::封面), StartingCoverPicture());

    // No picture can be made of these bytes, and one of them is zero. They must still come back
    // complete, while the label shows nothing.
    const Bytes notAnImage = {'n', 'o', 0, 't'};
    qtWindow.WritePicture(Control::封面, notAnImage);
    EXPECT_EQ(qtWindow.ReadPicture(Control::封面), notAnImage);
    EXPECT_TRUE(window.ControlAs<QLabel>(Control::封面)->pixmap().isNull());

    qtWindow.WritePicture(Control::封面, WindowIcon());
    EXPECT_EQ(qtWindow.ReadPicture(Control::封面), WindowIcon());
    EXPECT_FALSE(window.ControlAs<QLabel>(Control::封面)->pixmap().isNull());

    // Empty bytes remove the stored picture as well as the one on screen.
    qtWindow.WritePicture(Control::封面, {});
    EXPECT_TRUE(qtWindow.ReadPicture(Control::封面).empty());
    EXPECT_TRUE(window.ControlAs<QLabel>(Control::封面)->pixmap().isNull());
}

TEST_F(QtWindowTest, ListRowsAreAddedFilledSelectedAndRemoved)
{
    auto* list = window.ControlAs<QTreeWidget>(Control::超级列表框1);
    for (int row = 0; row < 3; ++row) {
        // The index returned counts from 0 and is the one used to fill the cells of that row.
        EXPECT_EQ(qtWindow.AddRow(Control::超级列表框1), row);
        qtWindow.SetCellText(Control::超级列表框1, row, 0, Utf8 {std::to_string(row + 1)});
        qtWindow.SetCellText(Control::超级列表框1, row, 1, Utf8 {"<i>comment</i>"});
    }
    EXPECT_EQ(list->topLevelItem(2)->text(0), "3");
    EXPECT_EQ(list->topLevelItem(2)->text(1), "<i>comment</i>");
    EXPECT_TRUE(qtWindow.SelectedRows(Control::超级列表框1).empty());

    // Row 2 is selected before row 0, yet the result must be in row order.
    list->topLevelItem(2)->setSelected(true);
    list->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(qtWindow.SelectedRows(Control::超级列表框1), (std::vector<int> {0, 2}));

    qtWindow.RemoveAllRows(Control::超级列表框1);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(qtWindow.AddRow(Control::超级列表框1), 0);
}

TEST_F(QtWindowTest, MessageBoxIsModalWithTheTextIconAndOneOkButton)
{
    struct Case {
        MessageStyle style;
        QMessageBox::Icon icon;
    };
    for (const Case& c : {Case {MessageStyle::Error, QMessageBox::Critical},
             Case {MessageStyle::Information, QMessageBox::Information},
             Case {MessageStyle::None, QMessageBox::NoIcon}}) {
        QString shownText;
        // Question is expected by none of the cases, so a handler that did not run would be
        // noticed.
        QMessageBox::Icon shownIcon = QMessageBox::Question;
        int buttons = 0;
        // Set up first because ShowMessage blocks until the box closes, which the click on Ok
        // brings about.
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
        qtWindow.ShowMessage(Utf8 {"未找到<b>"}, c.style);
        EXPECT_EQ(shownText, QString::fromUtf8("未找到<b>"));
        EXPECT_EQ(shownIcon, c.icon);
        EXPECT_EQ(buttons, 1);
    }
}

TEST_F(QtWindowTest, SaveDialogGivesTheChosenPathOrNothing)
{
    QTemporaryDir folder;
    QString title;
    WhenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        // An empty list and Qt's own catch-all filter both leave the choice of files open.
        EXPECT_TRUE(
            dialog->nameFilters().isEmpty() || dialog->nameFilters() == QStringList {"All Files (*)"});
        EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
        dialog->reject();
    });
    // Rejecting the dialog gives no value at all. The title passed in must reach the dialog's
    // window.
    EXPECT_FALSE(qtWindow.AskSaveFilePath(Control::通用对话框, Utf8 {"保存封面"}).has_value());
    EXPECT_EQ(title, QString::fromUtf8("保存封面"));

    SaveAsInNextDialog(folder.path(), QString::fromUtf8("封面 cover"));
    const auto path = qtWindow.AskSaveFilePath(Control::通用对话框, Utf8 {"x"});
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(QString::fromStdU16String(path->u16string()), folder.filePath(QString::fromUtf8("封面 cover")))
        << "the name as typed, with no extension added";
}

TEST_F(QtWindowTest, ClipboardHoldsTheTextAfterwards)
{
    EXPECT_TRUE(qtWindow.SetClipboardText(Utf8 {"line 1\r\nline 2 中"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("line 1\r\nline 2 中"));
    // Copying empty text counts as success and clears the earlier text.
    EXPECT_TRUE(qtWindow.SetClipboardText(Utf8 {}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
}

// Once the window goes, the message box that the Play's thread waits on closes, and each later
// call from that thread touches nothing and returns at once with the empty result.
TEST_F(QtWindowTest, OnceCancelledTheOpenBoxClosesAndCallsFromAnotherThreadTouchNothing)
{
    qtWindow.WriteEditText(Control::下载地址框, Utf8 {"kept"});
    const QString caption = window.ControlAs<QLabel>(Control::发布者)->text();
    bool boxWasOpen = false;
    bool closedByTheTest = false;
    // The handler runs on the window's thread once the box is up, so the cancel comes while the
    // other thread is still inside ShowMessage.
    WhenModalOpens([&](QWidget* modal) {
        boxWasOpen = qobject_cast<QMessageBox*>(modal) != nullptr;
        cancellation.Cancel();
        // A box that the cancel left open would hold the test up for good.
        QTimer::singleShot(2'000, modal, [modal, &closedByTheTest] {
            closedByTheTest = true;
            modal->close();
        });
    });
    // Written by the other thread while this one polls it, hence atomic.
    std::atomic<bool> ended = false;
    // Starts with text that the read after the cancel has to replace by the empty result, so a
    // read that did nothing would show.
    Utf8 read {"not read"};
    std::thread play([&] {
        qtWindow.ShowMessage(Utf8 {"网络错误"}, MessageStyle::Error);
        read = qtWindow.ReadEditText(Control::下载地址框);
        qtWindow.WriteEditText(Control::下载地址框, Utf8 {"written after the cancel"});
        qtWindow.WriteLabelCaption(Control::发布者, Utf8 {"written after the cancel"});
        ended = true;
    });
    // The box needs this thread's event loop, so the test polls here. Going straight to join would
    // leave both threads waiting for each other.
    EXPECT_TRUE(QTest::qWaitFor([&ended] { return ended.load(); }, 10'000));
    // Matters when the wait above ran out, for instance because no box opened: it releases the
    // other thread so that join can return.
    cancellation.Cancel();
    play.join();
    // Gives a write that was queued for this thread after the cancel time to land, so the checks
    // below would see it.
    QTest::qWait(50);

    EXPECT_TRUE(boxWasOpen);
    EXPECT_FALSE(closedByTheTest) << "the cancel closed the box";
    EXPECT_EQ(read.bytes, "");
    // Called from the window's own thread, the read still returns the real text after the cancel;
    // the empty result was for the other thread.
    EXPECT_EQ(qtWindow.ReadEditText(Control::下载地址框).bytes, "kept");
    EXPECT_EQ(window.ControlAs<QLabel>(Control::发布者)->text(), caption);
}

} // namespace
