#pragma once

#include "scribant/core/DocumentationHost.h"

namespace scribant {

// The host of one documentation build in this program: the settings by
// number, the log in the desktop's text editor when it holds errors, and
// progress in the main window's second status pane.
class CDocumentationHost : public IDocumentationHost {
public:
    std::string GetSetting(int id) override;
    void OpenResult(int /*kind*/, const std::string& /*path*/) override {}
    void ShowLog(const std::string& path, bool hasErrors) override;
    void SetStatus(const std::string& text) override;
};

}  // namespace scribant
