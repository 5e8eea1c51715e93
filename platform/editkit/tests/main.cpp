#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// One application object for the view tests; the buffer and file tests need none.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
