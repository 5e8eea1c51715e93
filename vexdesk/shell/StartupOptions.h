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
    // "--help" or "-h" among the arguments (not the flags file's): the usage
    // is printed and nothing starts.
    bool help = false;
};

// What "vexdesk --help" prints.
inline constexpr const char* UsageText =
    "Usage: vexdesk [-c] [FILE...]\n"
    "       vexdesk --dialog-screenshots SCRIPT --screenshot-dir FOLDER [--resource-ids HEADER]\n"
    "\n"
    "The Morvex modelling environment. Every FILE named opens in its window: problems (.prb),\n"
    "submodels (.mod), diagrams (.dia, .sch), symbol libraries (.lbr), result listings (.o),\n"
    "LaTeX texts (.tex); a screen layout (.lay) is restored. While vexdesk runs on this display,\n"
    "a new start hands it the files, or brings its window to the front, and ends.\n"
    "\n"
    "  -c                           tutor messages on (the Messages menu)\n"
    "  --dialog-screenshots SCRIPT  take the pictures of the dialogs the script names (no display\n"
    "                               needed) and end\n"
    "  --screenshot-dir FOLDER      where the pictures go\n"
    "  --resource-ids HEADER        the header naming the dialogs' resource ids\n"
    "  -h, --help                   print this text and end\n"
    "\n"
    "The first line of the file \"flags\" in the program folder is added to every command line.\n";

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

// What the window of a start says when the vexdesk running on its display
// took the connection but did not answer.
inline constexpr const char* UnansweredNotice =
    "The vexdesk already running on this display did not answer within 5 seconds, so this one opened on its "
    "own: files named at this start open here.";

// The first line of a file without "\n" and "\r"; none when it cannot be read.
std::optional<std::string> ReadFirstLine(const std::string& path);

}  // namespace vexdesk
