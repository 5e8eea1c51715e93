#pragma once

#include <chrono>
#include <string>

// Help > Report a bug: an HTML page of the facts a support request needs,
// filled from the installation's template, written into the data folder and
// shown in the HTML viewer. The solver's version comes from running it with
// its version switch.

namespace vexdesk {

struct SolverVersion {
    bool ok = false;
    // The version, or why there is none.
    std::string text;
};

// A solver that does not answer within this is killed.
inline constexpr std::chrono::milliseconds SolverVersionLimit{10000};
// At most this many bytes of the solver's answer are kept.
inline constexpr std::size_t SolverVersionMaxBytes = 255;

// Runs {path, "-v", "-o", temporary file} in the program's folder and reads
// the answer; never throws. An answer beginning with "error " is a failure
// with the rest as its text.
SolverVersion GetSolverVersion(const std::string& path, std::chrono::milliseconds limit = SolverVersionLimit);

// What the report holds, each value as plain text.
struct BugReportFacts {
    std::string system;
    std::string memory;
    std::string selectedSolver;
    std::string remoteServer;
    std::string version;
    std::string releaseDate;
    std::string configuration;
    std::string solverVersion;
};

// "Linux 6.1.0-18-amd64": the system's name and release.
std::string SystemVersionText();
// Total, available and swap megabytes of a /proc/meminfo text, each rounded
// to the nearest megabyte, separated by "/"; "?" for a line it lacks.
std::string MemoryText(const std::string& meminfo);
// The word of a stored solver kind: 0 and 1 remote, 2 to 4 local, else "none".
std::string SolverChoiceWord(int kind);
// The stored solver kind; -1 when none (or no number) is stored.
int StoredSolverKind();

// The facts of this machine, installation and settings; the solver is the
// program folder's.
BugReportFacts CollectBugReportFacts(const std::string& programDir,
                                     std::chrono::milliseconds limit = SolverVersionLimit);
// Every placeholder of the template replaced by its value, HTML-escaped.
std::string FillBugReport(const std::string& templateText, const BugReportFacts& facts);

// The report's path in the data folder.
std::string BugReportPath(const std::string& dataDir);
// Reads the program folder's template, fills it and writes the report whole
// (a reader sees the old or the new page); its path. Throws
// std::runtime_error with the reason when the template cannot be read or
// the report cannot be written.
std::string WriteBugReport(const std::string& programDir, const std::string& dataDir,
                           std::chrono::milliseconds limit = SolverVersionLimit);
// The command: writes the report and opens it in the HTML viewer; a failure
// is shown and nothing is opened. When there is no viewer, it cannot start
// or it ends with a failure, BugReportUnseenText says where the report is.
void CreateBugReport(const std::string& programDir);
// The timer that waits for the viewer's end, by its object name.
inline constexpr const char* BugReportViewerWatch = "BugReportViewerWatch";
inline constexpr const char* BugReportUnseenText =
    "The bug report was written to\n{}\nbut no HTML viewer showed it. Name one on the Tools page of "
    "Tools > Options, or open the file in a web browser.";

}  // namespace vexdesk
