#pragma once

#include <string>

// What a documentation build uses of the program that started it: its
// settings by number, the result and the log, the progress texts, the error
// box and the end notice for the view that asked. One object per build,
// owned by the build from its start; the build runs on a worker thread and
// calls every operation from there, and each returns once it is done.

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

class IDocumentationHost {
public:
    virtual ~IDocumentationHost() = default;

    // The settings by number (see BuildSettingId).
    virtual std::string GetSetting(int id) = 0;
    // A finished result; kind 2 names the PostScript result.
    virtual void OpenResult(int kind, const std::string& path) = 0;
    // The build's log; shown only when it holds errors.
    virtual void ShowLog(const std::string& path, bool hasErrors) = 0;
    // A progress text for the status bar.
    virtual void SetStatus(const std::string& text) = 0;
    // The build's error box.
    virtual void ShowError(const std::string& text) = 0;
    // The build ended, well or not: the view that asked may build again.
    virtual void DocFinished() = 0;
};

}  // namespace scribant
