/*
 * Drives a press on the cover through the real window, the save dialog and the disk, then compares
 * the bytes of the saved file. The fixture binds the window's events to its own state and shows
 * the window; each test then makes one save and looks at the message boxes that followed it as
 * well as at the file.
 */
#include "app/DesktopSession.h"
#include "app/MainWindowForm.h"
#include "app/Program.h"
#include "support/Modal.h"
#include "support/SmallFilesystem.h"
#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace {

class SaveCoverInTheWindow : public testing::Test {
protected:
    SaveCoverInTheWindow()
        : desktop(MainWindowForm())
        , window(&desktop.window())
    {
        desktop.Bind(MainWindowEvents(desktop.host(), state));
        desktop.Show();
    }
    ~SaveCoverInTheWindow() override { window->hide(); }

    // Presses on the cover and saves as `name` in `folder`; the texts of the message boxes that
    // followed, each answered as a user who wants the file saved would.
    QStringList SaveCoverAs(const QString& folder, const QString& name)
    {
        // Armed before the press, because the press opens the dialog modally and returns after it
        // has closed.
        SaveAsInNextDialog(folder, name);
        const MessageBoxAnswerer answering;
        QTest::mousePress(
            window->ControlWidget(Control::封面), Qt::LeftButton, Qt::ShiftModifier, QPoint(170, 3));
        return answering.texts;
    }

    // Declared before desktop and so destroyed after it: the events bound to desktop were made
    // with this state.
    GlobalState state;
    DesktopSession desktop;
    MainWindow* window;
};

TEST_F(SaveCoverInTheWindow, APressBeforeAnyLookupSavesTheStartingPictureUnchanged)
{
    QTemporaryDir folder;
    EXPECT_EQ(SaveCoverAs(folder.path(), "cover"), QStringList());

    QFile saved(folder.filePath("cover"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    const Bytes starting = StartingCoverPicture();
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), starting);
}

TEST_F(SaveCoverInTheWindow, ASaveOntoAFullDiskSaysSoAndKeepsTheOlderFile)
{
    SmallFilesystem disk(256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root";
    const std::string older(3000, 'o');
    std::ofstream(disk.Folder() / "cover", std::ios::binary) << older;
    // Filled after the older file is written, so that its 3000 bytes are there to be lost and the
    // cover's bytes find no room.
    disk.FillLeaving(0);

    const QString folder = QString::fromStdString(disk.Folder().string());
    EXPECT_EQ(SaveCoverAs(folder, "cover"), QStringList {QString::fromUtf8("保存失败！")});
    QFile kept(folder + "/cover");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll().toStdString(), older);
}

} // namespace
