#pragma once

#include <QPointer>

#include "scribant/core/DocumentationHost.h"

namespace scribant {

class CScribantLatexView;

// The host of one documentation build in this program: the settings by
// number, the log in the desktop's text editor when it holds errors,
// progress in the main window's second status pane, the error box, and the
// end notice to the view that asked. The build's worker calls it; each call
// runs on the interface thread while the worker waits, and a view closed
// meanwhile gets nothing.
class CDocumentationHost : public IDocumentationHost {
public:
    explicit CDocumentationHost(CScribantLatexView* view = nullptr);
    std::string GetSetting(int id) override;
    void OpenResult(int /*kind*/, const std::string& /*path*/) override {}
    void ShowLog(const std::string& path, bool hasErrors) override;
    void SetStatus(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void DocFinished() override;

private:
    QPointer<CScribantLatexView> m_view;
};

}  // namespace scribant
