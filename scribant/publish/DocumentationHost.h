#pragma once

#include <string>

#include "utils/StringUtils.h"

// What a documentation build needs of the program that asked for it: its
// settings, the result and log viewers, the status pane, the error box and
// the end notice for the view. The build runs on a worker thread and calls
// every operation from there; each returns once the program has done it.

namespace scribant {

// Settings a build reads by number.
enum BuildSettingId {
    SettingProgramFolder = 0,
    SettingResultNotice = 1,  // decimal; not 0: the PostScript result goes to OpenResult
    SettingPsViewer = 2,
    SettingHideScript = 3,  // decimal; not 0: run the local script without a window
    SettingLocalScript = 4,  // empty: the TeX Live programs
    SettingAddress = 5,  // host:port of the documentation server
    SettingLatex2HtmlOptions = 6,
    SettingReadTimeout = 7,  // seconds a server may stay silent
};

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

class IDocumentationHost {
public:
    virtual ~IDocumentationHost() = default;

    virtual std::string GetSetting(int id) = 0;
    // kind 2: a PostScript result.
    virtual void OpenResult(int kind, const std::string& path) = 0;
    // Shows the log when it has errors.
    virtual void ShowLog(const std::string& path, bool hasErrors) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    // The build's error box.
    virtual void ShowError(const std::string& text) = 0;
    // The build ended, well or not: the view that asked may build again.
    virtual void DocFinished() = 0;
};

}  // namespace scribant
