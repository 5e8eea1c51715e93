#pragma once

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
    std::string fileName;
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
// character: "c" messaging mode, "p" print, "pt" print to, "dde". The first
// other parameter is the file name. New becomes nothing: no empty document
// is made at start-up. "--dialog-screenshots", "--screenshot-dir" and
// "--resource-ids" take the parameter after them as their value.
StartupOptions ParseStartupOptions(const std::vector<std::string>& arguments,
                                   const std::optional<std::string>& flagsLine);

// The first line of a file without "\n" and "\r"; none when it cannot be read.
std::optional<std::string> ReadFirstLine(const std::string& path);

}  // namespace vexdesk
