// Runs tests that use Qt's event loop and processes (the local fake service) but no window.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argumentCount, char** arguments)
{
    QCoreApplication application(argumentCount, arguments);
    testing::InitGoogleTest(&argumentCount, arguments);
    return RUN_ALL_TESTS();
}
