#pragma once

#include <vector>

#include "platform/editkit/CrystalEditView.h"
#include "scribant/ui/ViewKeys.h"

namespace scribant {

class CHtmlDoc;

// Commands of the page's view that have no rule of their own in core.
namespace htmlviewcmd {
inline constexpr int ViewHtmlOutput = 32787;
inline constexpr int Delete = 37000;
}  // namespace htmlviewcmd

// The view's own keys, tried before the program's shortcuts.
const std::vector<ViewKey>& HtmlKeyTable();

// The editor of web pages: HTML colouring, the insert commands, paragraph
// formatting at 75 columns with a guide there, Save to the page's file or
// server, and the page in the HTML viewer. It shows no context menu.
class CHtmlView : public editkit::CCrystalEditView {
    Q_OBJECT
public:
    explicit CHtmlView(QWidget* parent = nullptr);

    CHtmlDoc* GetHtmlDoc() const;
    editkit::CCrystalTextBuffer* LocateTextBuffer() override;
    int ViewKind() const override { return 3; }

    std::uint32_t ParseLine(std::uint32_t state, int line, editkit::CColourBlocks* blocks) override;
    QColor GetColor(int index) const override;
    void DrawSingleLine(QPainter& painter, const QRect& lineRect, int line) override;
    void OnSetFocus() override;

    // The insert command of the id at the caret (over the selection).
    void Insert(int id);
    void FormatParagraph();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsEditable() const;
};

}  // namespace scribant
