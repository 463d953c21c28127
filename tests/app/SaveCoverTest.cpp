#include "app/MainWindowForm.h"
#include "app/Program.h"
#include "platform/Desktop.h"
#include "platform/MainWindow.h"
#include "support/Modal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(SaveCoverInTheWindow, APressBeforeAnyLookupSavesTheStartingPictureUnchanged)
{
    GlobalState state;
    Desktop desktop(MainWindowForm());
    desktop.Bind(MainWindowEvents(desktop.host(), state));
    desktop.Show();
    MainWindow* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* main = dynamic_cast<MainWindow*>(widget); main && main->isVisible())
            window = main;
    ASSERT_NE(window, nullptr);

    QTemporaryDir folder;
    SaveAsInNextDialog(folder.path(), "cover");
    QTest::mousePress(
        window->ControlWidget(Control::封面), Qt::LeftButton, Qt::ShiftModifier, QPoint(170, 3));

    QFile saved(folder.filePath("cover"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    const ByteSet starting = StartingCoverPicture();
    EXPECT_EQ(ByteSet(bytes.begin(), bytes.end()), starting);
    window->hide();
}

} // namespace
