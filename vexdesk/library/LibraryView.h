#pragma once

#include "diagram/DrawingContext.h"
#include "vexdesk/library/LibraryPane.h"
#include "vexdesk/ui/ScrollBarPair.h"

#include <QPixmap>

namespace vexdesk {

class CLibraryDoc;
class CLibraryOverview;

// The right-hand pane of a library window: the current symbol at its zoom
// over the grid, from a cached picture that is rebuilt only after it was
// dropped.
class CLibraryView : public CLibraryPane {
    Q_OBJECT
public:
    static constexpr int ZoomInCommand = 6213;
    static constexpr int ZoomOutCommand = 6214;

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
    QPoint ScrollPosition() const;
    void SetScrollPosition(QPoint position);
    // The coordinate text of the status bar for the last mouse position.
    const QString& StatusText() const { return m_statusText; }
    const diagram::CDContext& Context() const { return m_context; }

    void OnInitialUpdate() override;
    void OnUpdate(platform::CViewBase* sender, long hint, void* hintObject) override;
    using platform::CCommandTarget::OnUpdate;
    void OnActivateView(bool active) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect ClientRect() const;
    void DropCachedPicture();
    void RenderPicture();

    diagram::CDContext m_context{0.1, 0, 0, nullptr};
    int m_level = 0;
    QPixmap m_picture;
    ui::CScrollBarPair m_bars;
    QString m_statusText;
    int m_mode = 0;
};

}  // namespace vexdesk
