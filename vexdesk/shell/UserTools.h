#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// User tools: outside programs the user lists on the Tools page, run from
// the end of the Tools menu with arguments and a working folder built from
// macros that name the active document. Stored under "Settings\Tools".

namespace utils {
class CProcess;
}

namespace vexdesk {

inline constexpr int FirstUserToolCommand = 6159;
inline constexpr int LastUserToolCommand = 6168;

struct UserTool {
    std::string title;
    std::string command;
    std::string argument;
    std::string initial;
    // "yes" exactly for a modal tool; "no" or empty otherwise.
    std::string modal;
    bool IsModal() const { return modal == "yes"; }
    bool operator==(const UserTool&) const = default;
};

const std::string& UserToolsKey();
// The stored tools, "UserToolCount" of them (at most MaxStoredCount), read in
// one pass; a value never stored reads as empty.
std::vector<UserTool> ReadUserTools();
int ReadUserToolCount();
// Tools 1..n and "UserToolCount" := n in one write; values of higher numbers
// stay.
void WriteUserTools(const std::vector<UserTool>& tools);

// The items that stand in the Tools menu in place of the placeholder: one
// per tool, or one disabled "No user tools defined". Tools past the tenth
// are shown disabled without a command, since their numbers would fall on
// other commands of the program.
struct UserToolMenuItem {
    std::string text;
    int command = 0;  // 0: none
    bool enabled = false;
};
std::vector<UserToolMenuItem> UserToolMenuItems(const std::vector<std::string>& titles);

// The macro values for the active document; every one empty without it.
struct MacroValues {
    std::string filePath;
    std::string fileDir;
    std::string fileName;
    std::string shortName;
    std::string fileExt;
    std::string curDir;
    std::string morvexDir;
};
// The path goes through the short-alias conversion, so a document that was
// never saved (or whose file is gone) throws "Failed to create DOS alias
// for\n..." as a missing command does.
MacroValues MakeMacroValues(bool hasDocument, const std::string& documentPath, const std::string& currentDir,
                            const std::string& programDir);
// Every occurrence, exact case; a value is never searched for macros again.
std::string ExpandArgumentMacros(const std::string& text, const MacroValues& values);
std::string ExpandFolderMacros(const std::string& text, const MacroValues& values);

// The argument vector and working folder of a run. The argument text is
// split into words first (blanks separate, double quotes group and are
// dropped), then macros are replaced inside each word, so a value holding
// blanks, quotes or "$(" stays one argument.
struct ToolLaunch {
    std::vector<std::string> arguments;
    std::string workingFolder;
};
ToolLaunch MakeToolLaunch(const UserTool& tool, const MacroValues& values);

// Runs tools from the interface thread. A modal tool keeps the frame
// disabled while a wait thread watches the process; the interface thread
// spins a nested event loop meanwhile, so timers and posted calls go on,
// until the thread posts the end.
class CUserToolRunner {
public:
    struct Frame {
        // The flag "a modal user tool runs" and the frame's enabled state.
        std::function<void(bool running)> setToolRunning;
        // Puts a call on the interface thread's queue (from any thread).
        std::function<void(std::function<void()>)> post;
    };
    explicit CUserToolRunner(Frame frame);
    CUserToolRunner(const CUserToolRunner&) = delete;
    CUserToolRunner& operator=(const CUserToolRunner&) = delete;

    // False when the program could not start (the box is shown then).
    bool Run(const UserTool& tool, const MacroValues& values);
    bool IsModalRunning() const noexcept { return m_modalRunning; }

private:
    Frame m_frame;
    bool m_modalRunning = false;
};

// Registers the user tools' string-table texts (3237, 3258).
void RegisterUserToolStrings();

}  // namespace vexdesk
