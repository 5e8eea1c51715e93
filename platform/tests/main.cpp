#include "platform/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>

// One application object for every widget test, as in the program.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Also when ctest lists the tests, before its environment applies.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::CApplication application(argc, argv);
    // Tests close main windows and go on.
    application.setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
