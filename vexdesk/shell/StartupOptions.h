#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What vexdesk is asked to do at start-up: the command line and the first
// line of the "flags" file of the program folder, read as one list of
// parameters.

namespace vexdesk {

enum class ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, FileNothing };

struct StartupOptions {
    ShellCommand command = ShellCommand::FileNothing;
    // The first file named; fileNames holds every one, in order (a print
    // request's printer, driver and port excepted).
    std::string fileName;
    std::vector<std::string> fileNames;
    bool messagingMode = false;
    std::string printerName;
    std::string driverName;
    std::string portName;
    // --dialog-screenshots <script> --screenshot-dir <folder>
    // [--resource-ids <header>]: the screenshot tool's run.
    std::string screenshotScript;
    std::string screenshotDir;
    std::string resourceIds;
};

// The arguments (without the program name), then the flags file's first line
// when there is one, split at blanks (double quotes group words and go). A parameter starting with "-", or with "/" and holding
// no further "/" (so absolute paths stay file names), is a flag without that
// character: "c" messaging mode, "p" print, "pt" print to, "dde". The other
// parameters name the files (after "pt" the first file name, then printer,
// driver and port). New becomes nothing: no empty document
// is made at start-up. "--dialog-screenshots", "--screenshot-dir" and
// "--resource-ids" take the parameter after them as their value.
StartupOptions ParseStartupOptions(const std::vector<std::string>& arguments,
                                   const std::optional<std::string>& flagsLine);

// Where the windows go: the window system named by the environment; off
// screen for a screenshot run without one (its pictures need no screen);
// none otherwise, and the program says so instead of starting.
enum class DisplayChoice { WindowSystem, Offscreen, None };
// env answers an environment variable's value, null when it is not set.
DisplayChoice ChooseDisplay(const StartupOptions& options, const std::function<const char*(const char*)>& env);
// What vexdesk prints when it has no display.
inline constexpr const char* NoDisplayText =
    "vexdesk needs a display: set DISPLAY or WAYLAND_DISPLAY (for example, run it under xvfb-run), "
    "or take dialog pictures with --dialog-screenshots, which need none.";

// The first line of a file without "\n" and "\r"; none when it cannot be read.
std::optional<std::string> ReadFirstLine(const std::string& path);

}  // namespace vexdesk
