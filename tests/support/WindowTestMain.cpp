// Runs tests that need the window toolkit, on the offscreen platform unless another one is asked
// for (an X display for the clipboard, say).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argumentCount, char** arguments)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argumentCount, arguments);
    testing::InitGoogleTest(&argumentCount, arguments);
    return RUN_ALL_TESTS();
}
