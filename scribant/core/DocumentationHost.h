#pragma once

#include <string>

// What a documentation build uses of the program that started it: its
// settings by number, the result and the log, and the progress texts. One
// object per build, owned by the build from its start.

namespace scribant {

class IDocumentationHost {
public:
    virtual ~IDocumentationHost() = default;

    // The settings by number (see BuildSetting).
    virtual std::string GetSetting(int id) = 0;
    // A finished result of the kind (1 PostScript, 2 PDF, 3 HTML).
    virtual void OpenResult(int kind, const std::string& path) = 0;
    // The build's log; shown only when it holds errors.
    virtual void ShowLog(const std::string& path, bool hasErrors) = 0;
    // A progress text for the status bar; returns once it is shown, from
    // whichever thread the build runs on.
    virtual void SetStatus(const std::string& text) = 0;
};

}  // namespace scribant
