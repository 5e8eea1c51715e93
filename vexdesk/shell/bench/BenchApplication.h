#pragma once

// The one application object and main frame of the shell benchmarks, drawn
// off screen with its settings in a folder of its own.

#include "platform/Application.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/ShellTemplates.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace vexdesk::bench {

inline std::filesystem::path BenchFolder()
{
    static const std::filesystem::path folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("vexdesk-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

inline platform::CApplication& Application()
{
    static platform::CApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The frame's settings stay out of the user's store.
        setenv("XDG_CONFIG_HOME", (BenchFolder() / "config").c_str(), 1);
        static int argc = 1;
        static char name[] = "vexdeskshell_bench";
        static char* argv[] = {name, nullptr};
        auto* made = new platform::CApplication(argc, argv);
        vexdesk::RegisterTemplates(*made);
        auto* frame = new vexdesk::CMainFrame;
        made->SetMainFrame(frame);
        return made;
    }();
    return *application;
}

}  // namespace vexdesk::bench
