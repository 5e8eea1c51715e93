#pragma once

#include "diagram/DrawingContext.h"
#include "vexdesk/library/LibraryPane.h"
#include "vexdesk/library/core/SymbolEditor.h"
#include "vexdesk/ui/ScrollBarPair.h"

#include <QPixmap>

#include <optional>

class QKeyEvent;

namespace vexdesk {

class CLibraryDoc;
class CLibraryOverview;

// The clipboard command of Ctrl+C, Ctrl+X or Ctrl+V; 0 for any other key.
int LibraryClipboardKey(const QKeyEvent& event);

// The right-hand pane of a library window: the current symbol at its zoom
// over the grid, from a cached picture that is rebuilt only after it was
// dropped.
class CLibraryView : public CLibraryPane {
    Q_OBJECT
public:
    static constexpr int ZoomInCommand = 6213;
    static constexpr int ZoomOutCommand = 6214;
    static constexpr int DeleteCommand = 37000;
    static constexpr int SelectAllCommand = 57642;
    static constexpr int SelectToolCommand = 6039;
    static constexpr int SymbolPropertiesCommand = 6035;
    static constexpr int ExportPostScriptCommand = 6070;

    CLibraryView();

    // The left pane of the same window, null while there is none.
    CLibraryOverview* GetOverview() const;
    int CurrentSymbol() const;

    void SetZoomLevel(int level);
    int GetZoomLevel() const { return m_level; }
    // The current symbol was replaced or the list changed.
    void OnSymbolChanged();
    void UpdateView(bool updateOverview, bool newScrollSizes);
    void UpdateScrollSizes();
    // The current symbol's texts in the Symbol Properties dialog; nothing
    // while the library is read-only.
    void ShowSymbolProperties();
    // The clipboard commands: the selection as library lines, and pasted
    // lines added to the current symbol as one undo step.
    void CopySelection();
    void PasteClipboard();
    bool HasSelection() const;
    // The save dialog, then the export options; Cancel in either exports
    // nothing and keeps the stored options.
    void ExportPostScript();
    QPoint ScrollPosition() const;
    void SetScrollPosition(QPoint position);
    // The coordinate text of the status bar for the last mouse position.
    const QString& StatusText() const { return m_statusText; }
    const diagram::CDContext& Context() const { return m_context; }
    library::CSymbolEditor& Editor() { return m_editor; }
    // The keys of the tools, which the overview offers here first.
    bool TranslateToolKey(const QKeyEvent* event);

    void OnInitialUpdate() override;
    void OnUpdate(platform::CViewBase* sender, long hint, void* hintObject) override;
    using platform::CCommandTarget::OnUpdate;
    void OnActivateView(bool active) override;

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
    bool event(QEvent* event) override;

private:
    QRect ClientRect() const;
    void DropCachedPicture();
    void RenderPicture();
    library::EditorTarget Target() const;
    gdc::Point DevicePoint(QPointF client) const;
    // The cursor in client plus scroll units; empty outside the client area.
    std::optional<gdc::Point> CursorPoint() const;
    void Apply(const library::EditorResult& result);
    void RunRequest(library::EditorRequest request);
    void MoveCursorByKey(int dx, int dy);
    bool ReadOnly() const;

    diagram::CDContext m_context{0.1, 0, 0, nullptr};
    int m_level = 0;
    QPixmap m_picture;
    ui::CScrollBarPair m_bars;
    QString m_statusText;
    library::CSymbolEditor m_editor;
};

}  // namespace vexdesk
