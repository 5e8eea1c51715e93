#pragma once

#include "vexdesk/library/LibraryPane.h"
#include "vexdesk/library/core/LibraryDisplay.h"

#include <QPixmap>

class QScrollBar;

namespace vexdesk {

class CLibraryDoc;
class CLibraryView;

// The left-hand pane of a library window: every symbol small, one under the
// other, the current one marked. It owns the current symbol index and the
// library's own commands; a drag reorders or (with Ctrl) copies a symbol.
class CLibraryOverview : public CLibraryPane {
    Q_OBJECT
public:
    static constexpr int DeleteCommand = 37000;
    static constexpr int NewSymbolCommand = 6037;
    static constexpr int DuplicateCommand = 6034;

    CLibraryOverview();

    CLibraryView* GetLibraryView() const;

    int GetCurrentSymbol() const { return m_current; }
    // Ignored unless the index names a symbol.
    void SetCurrentSymbol(int index);
    void SelectSymbolByName(const std::string& name);
    // After the list shrank: the index without the scrolling and repainting.
    void ClampCurrentSymbol(int last) { m_current = std::max(0, std::min(m_current, last)); }
    // -1: the current symbol.
    void ScrollToSymbol(int index);
    void RefreshOverview(bool newScrollHeight);
    int ScrollPosition() const;
    void SetScrollPosition(int y);
    int DropPosition() const { return m_drop; }
    const library::COverviewLayout& Layout() const { return m_layout; }

    void OnInitialUpdate() override;
    void OnUpdate(platform::CViewBase* sender, long hint, void* hintObject) override;
    using platform::CCommandTarget::OnUpdate;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int ClientWidth() const;
    void RecomputeLayout();
    // The size in points of the names under the symbols.
    static double NameFontPoints();
    void RenderPicture();
    void AfterLibraryChange(int current);
    void LibraryUndo(bool redo);
    void ShowDragCursor(bool copy);

    library::COverviewLayout m_layout;
    int m_current = 0;
    int m_drop = -1;
    bool m_captured = false;
    QPixmap m_picture;
    QScrollBar* m_vertical;
};

}  // namespace vexdesk
