// Runs tests that need the window toolkit, on the offscreen platform unless another one is asked
// for (an X display for the clipboard, say). The program's cache files go to a folder of the
// test program's own, never to the user's.
#include "support/OffscreenApplication.h"

#include <gtest/gtest.h>

int main(int argumentCount, char** arguments)
{
    const OffscreenApplication application(argumentCount, arguments);
    testing::InitGoogleTest(&argumentCount, arguments);
    return RUN_ALL_TESTS();
}
