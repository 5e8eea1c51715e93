#pragma once

#include <string>
#include <vector>

#include "platform/editkit/CrystalEditView.h"

namespace vexdesk {

class CLatexDoc;

// One row of the view's context menu; id 0 is a separator.
struct LatexMenuRow {
    int id = 0;
    std::string text;
};
const std::vector<LatexMenuRow>& LatexContextMenu();

// The view's own keys, tried before the program's shortcuts while the text
// has the focus: the key's text (portable form) and its command.
struct LatexKey {
    const char* keys;
    int command;
};
const std::vector<LatexKey>& LatexKeyTable();

// The editor of LaTeX sources: LaTeX colouring, a guide mark at column 75,
// its own keys, the insert commands, the paragraph reflow, building the
// document with texlive and opening what the build made.
class CLatexView : public editkit::CCrystalEditView {
    Q_OBJECT
public:
    explicit CLatexView(int viewKind = 2, QWidget* parent = nullptr);
    ~CLatexView() override;

    CLatexDoc* GetLatexDoc() const;
    editkit::CCrystalTextBuffer* LocateTextBuffer() override;
    int ViewKind() const override { return m_viewKind; }

    std::uint32_t ParseLine(std::uint32_t state, int line, editkit::CColourBlocks* blocks) override;
    QColor GetColor(int index) const override;
    void DrawSingleLine(QPainter& painter, const QRect& lineRect, int line) override;
    void OnSetFocus() override;

    // Builds the document (mode 1 PostScript, 2 PDF, 3 HTML): nothing while
    // a build runs or when saving the modified documents is refused.
    void Build(int mode);
    // Opens the output of the kind ("ps", "pdf", "html") in its viewer.
    void ViewOutput(const std::string& kind);
    // Sends the command to the first LaTeX view, from the active window on,
    // whose text holds "\begin{document}"; false when there is none.
    bool SendToMaster(int command);
    // Reflows the paragraph of the caret line.
    void FormatParagraph();
    // The insert command of the id at the caret (over the selection).
    void Insert(int id);
    // The build of the document has ended.
    void OnDocFinished();
    // A key of the view's own table: its command runs when enabled; true
    // when the key is one of the table's.
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
    void OnContextMenu(const QPoint& point);

    // The paths the view commands open.
    std::string OutputPath(const std::string& kind) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InstallCommands();
    void ConvertSelection(int command);
    bool IsBusy() const;

    int m_viewKind;
};

}  // namespace vexdesk
