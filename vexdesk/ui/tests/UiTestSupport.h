#pragma once

#include <QApplication>

#include <cstdlib>

namespace vexdesk::test {

// Widgets need an application object; the first test that needs one makes
// it (the suite's main may have made one already).
inline void EnsureApplication()
{
    if (QApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "vexdeskui_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

}  // namespace vexdesk::test
