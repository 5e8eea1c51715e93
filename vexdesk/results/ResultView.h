#pragma once

#include "platform/View.h"
#include "platform/editkit/CrystalTextBuffer.h"
#include "vexdesk/results/core/ListingFind.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

class QAbstractScrollArea;
class QPainter;

namespace vexdesk::ui {
class CMenuSpawn;
}

namespace vexdesk {

class CResultDoc;

// The read-only window of a result listing. Lines come from the document's
// mapping as they are shown (a cache holds those near the viewport), tabs
// stand to the next multiple of 4, and the solver's current message line is
// marked. Positions are (column, line) with columns counting the UTF-16
// units of the line, a tab one.
class CResultView : public platform::CView {
    Q_OBJECT
public:
    using TextPoint = editkit::TextPoint;

    explicit CResultView(QWidget* parent = nullptr);
    ~CResultView() override;
    using platform::CCommandTarget::OnUpdate;

    CResultDoc* GetResultDoc() const;
    void OnInitialUpdate() override;
    void OnUpdate(platform::CViewBase* sender, long hint, void* hintObject) override;
    int ViewKind() const override { return 3; }

    // Lines as the window shows them; one empty line when nothing is mapped.
    int GetLineCount() const;
    int GetLineLength(int line);
    QString GetLine(int line);
    // From start to end, lines joined by "\n".
    QString GetText(TextPoint start, TextPoint end);
    int GetMaxWidth() const;
    // Colour 0 is the listing's light grey; 13 and 15 the text on a marked
    // line; the others the text colours.
    QColor GetColor(int index) const;
    std::size_t CachedLineCount() const noexcept { return m_lineCache.size(); }
    void ClearLineCache() { m_lineCache.clear(); }

    TextPoint GetCursorPos() const noexcept { return m_caret; }
    // Moves the caret (the selection empty there) and shows it.
    void SetCursorPos(TextPoint position);
    void SetSelection(TextPoint start, TextPoint end);
    // Ordered start and end; equal when nothing is selected.
    std::pair<TextPoint, TextPoint> GetSelection() const;
    bool HasSelection() const { return !(m_anchor == m_caret); }
    int GetTopLine() const;
    void ScrollToLine(int line);
    int GetOffsetChar() const;
    void ScrollToChar(int column);
    int GetCharWidth() const noexcept { return m_charWidth; }
    int GetLineHeight() const noexcept { return m_lineHeight; }
    int GetScreenLines() const;
    // The position under a point of the text area.
    TextPoint PositionAt(const QPoint& point);

    // Index into the document's marks; -1 for none.
    int GetCurrentError() const noexcept { return m_currentError; }
    void SetCurrentError(int index) noexcept { m_currentError = index; }
    bool IsValidError(int index) const;
    // Repaints; with scroll, the caret goes to the current mark's line and
    // that line is shown. 0 always.
    int ShowCurrentAnalysis(bool scroll);
    // After the document read its file again: no cached lines, caret and
    // scrolling at the start.
    void ResetView();

    void OnNextError();
    void OnPriorError();
    void OnEditCopy();
    void OnEditSelectAll();
    void OnEditFind();
    // Searches again for the last text from the caret; false when not found.
    bool OnEditRepeat(bool backward = false);
    // Selects the next match from the caret (or before the selection going
    // backward); false when there is none.
    bool FindText(const std::string& text, const FindOptions& options);
    void OnSemisymbolicResults();
    void OnContextMenu(const QPoint& point);

    int LinesPerPage(QPrinter& printer) const;
    int PageCount(QPrinter& printer) override;
    void OnPrint(QPainter& painter, QPrinter& printer, int page) override;
    // Draws the lines from first on into the rectangle (screen and printer).
    void DrawLines(QPainter& painter, const QRect& area, int firstLine, int offsetChar, bool screen);

    QAbstractScrollArea* TextArea() const noexcept;

private:
    class CTextArea;
    friend class CTextArea;

    void UpdateScrollRanges();
    void EnsureVisible(TextPoint position);
    void MoveCaret(TextPoint position, bool extend);
    void PruneLineCache();
    // Display column of a character index of the line (tabs expanded).
    int DisplayColumn(const QString& line, int index) const;
    int IndexOfDisplayColumn(const QString& line, int column) const;
    TextPoint ClampPosition(TextPoint position);
    void CheckListing();

    CTextArea* m_area = nullptr;
    std::map<int, QString> m_lineCache;
    std::unique_ptr<ui::CMenuSpawn> m_menuSpawn;
    int m_currentError = -1;
    TextPoint m_caret;
    TextPoint m_anchor;
    int m_desiredColumn = -1;  // display column kept by vertical moves
    int m_charWidth = 8;
    int m_lineHeight = 16;
    std::string m_findText;
    FindOptions m_findOptions;
};

}  // namespace vexdesk
