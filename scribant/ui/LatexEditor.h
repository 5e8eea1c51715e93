#pragma once

#include "vexdesk/text/latex/LatexServices.h"
#include "vexdesk/text/latex/LatexView.h"

namespace scribant {

// The LaTeX view in this program: the menu's and tool bar's ids go to the
// view's own commands; the Create commands ask for a documentation build,
// here with TeX Live or on the documentation server ("localbuild").
class CScribantLatexView : public vexdesk::CLatexView {
    Q_OBJECT
public:
    explicit CScribantLatexView(QWidget* parent = nullptr);

    // Whether a build of the kind (1 PostScript, 2 PDF, 3 HTML) can be
    // asked for, and the request itself: ignored while a build runs.
    bool CanCreateOutput(int kind) const;
    void OnCreateOutput(int kind);
    // The build's end: the flag goes, the status bar says "Finished".
    void OnDocFinished();
    bool IsBuilding() const { return m_building != 0; }

private:
    int m_building = 0;
};

// What the LaTeX view reaches of this program: the save question over all
// documents, the status bar and the viewers.
class CScribantLatexServices : public vexdesk::CLatexServices {
public:
    bool SaveModifiedDocuments() override;
    void SetStatusText(const std::string& text, int pane) override;
    void OpenWithViewer(const std::string& kind, const std::string& path) override;
    // Builds go to the documentation server, not to a local texlive.
    void StartBuild(const std::string& path, int mode) override;
};

}  // namespace scribant
