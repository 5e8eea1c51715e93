#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scribant/core/DocumentationHost.h"
#include "scribant/publish/Sources.h"
#include "utils/StringUtils.h"

// One documentation build: the LaTeX document with everything it includes
// goes to the documentation server, which runs LaTeX and sends the results
// back into the document's folder; or the same document is built here with
// the TeX Live programs or the user's own script.

namespace scribant {

inline constexpr int LocalBuildLimitMs = 120000;
inline constexpr int DefaultReadTimeoutSeconds = 30;

// Texts of the builds.
inline constexpr const char* TextRunningLatex = "Running LaTeX...";
inline constexpr const char* TextCannotExecute = "Cannot execute program:\n{}";
inline constexpr const char* TextSystemError = "Documentation system error:\n{}";
inline constexpr const char* TextConnectionAborted = "Connection aborted: {}";
inline constexpr const char* TextLatexFailed = "Error occured during executing LaTeX";
inline constexpr const char* TextSendingFiles = "Sending files";
inline constexpr const char* TextWaitingForReply = "Waiting for reply...";
inline constexpr const char* TextInvalidResponse =
    "Invalid response from the server.\nPerhaps you are connecting to wrong server or service.";
inline constexpr const char* TextScriptMissing = "Latex batchfile doesn't exist";
inline constexpr const char* TextConnecting = "Connecting...";
inline constexpr const char* TextGenerating = "Generating LaTeX source...";
inline constexpr const char* TextReceivingFiles = "Receiving files";
inline constexpr const char* TextFinished = "Finished";

// A text with its "{}" filled.
inline std::string FillText(const char* text, const std::string& value)
{
    std::string filled = text;
    return utils::FormatPlaceholder(filled, value);
}

struct OutputJob {
    // A view waits for the host's DocFinished.
    bool notify = false;
    int kind = 0;
    std::string documentPath;
    // settings.extraFiles holds the files given with the request; the
    // sources' settings lines fill the rest while they are prepared.
    DocumentSettings settings;
    std::unique_ptr<IDocumentationHost> host;
    // The longest a local build may run.
    int localLimitMs = LocalBuildLimitMs;
};

// The context of every transfer of a build: totals of one direction.
struct BuildProgress {
    IDocumentationHost* host = nullptr;
    std::string text;
    uint64_t total = 0;
    uint64_t done = 0;
    std::string shown;
    std::chrono::steady_clock::time_point shownAt{};
};

// The least time between two progress texts of one direction.
inline constexpr std::chrono::milliseconds ProgressInterval{50};

// Shows text + ": k of nkB", rounded to whole kilobytes: the first figure
// of a direction, then at most one per ProgressInterval, and the last one
// always.
void ReportBuildProgress(uint64_t transferred, void* progress);

// True when the log has a line that begins with "!" after a line break.
bool LogHasErrors(const std::string& logPath);

// The server build; reports every error through the host, calls
// DocFinished when the job notifies, and returns 0.
unsigned RunDocumentationJob(std::unique_ptr<OutputJob> job);

// Runs the body of a build, shows its error in the host's error box and
// calls DocFinished when the job notifies.
void RunToTheEnd(OutputJob& job, void (*body)(OutputJob&));

// The local build; the same ending, returns 1.
unsigned RunLocalLatex(std::unique_ptr<OutputJob> job);

// Where a result named by the server is stored below folder, or empty when
// the name would leave it: absolute, with empty, "." or ".." components or
// control characters, or with a parent that resolves out of it.
std::string ConfinedResultPath(const std::string& folder, const std::string& name);

}  // namespace scribant
