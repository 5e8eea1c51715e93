#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "platform/View.h"
#include "platform/gdc/GdcTypes.h"
#include "vexdesk/plot/core/PlotViewState.h"

namespace gdc {
class CGDC;
}

namespace vexdesk {

class CPlotDocBase;

namespace plotcmd {
inline constexpr int CommonY = 6007;
inline constexpr int LogX = 6011;
inline constexpr int Grid = 6147;
inline constexpr int DiscreteX = 6009;
inline constexpr int MultipleY = 6012;
inline constexpr int ZeroYOffset = 6015;
inline constexpr int FullView = 6010;
inline constexpr int UndoZoom = 6014;
inline constexpr int RedoZoom = 6013;
}  // namespace plotcmd

inline constexpr unsigned PlotZoomHintText = 6092;

// The plot window: one plot of its document at a time, drawn into a cached
// picture that stays until something changes; painting copies it and draws
// the cursor marks over it. Zooms with a dragged rectangle and keeps a zoom
// history per plot.
class CPlotViewBase : public platform::CView {
    Q_OBJECT
public:
    explicit CPlotViewBase(QWidget* parent = nullptr);
    ~CPlotViewBase() override;

    CPlotDocBase* GetPlotDoc() const;
    void OnUpdate(platform::CViewBase* sender, long hint, void* hintObject) override;

    // The document's plots with a reference taken, the states brought in line
    // first; null when there are none. Every caller gives it back.
    CPlots* AcquirePlots();
    // True when that was the last reference and the plots were deleted.
    bool ReleasePlots(CPlots* plots);
    // Drops the picture; the next paint draws the plot again.
    void InvalidatePlot();
    // Draws the plot into a new picture at once, in the style set given
    // (the screen's when none) and scale times the window's size.
    void RebuildPlotBitmap(const PlotProperties* properties = nullptr, double scale = 1);

    // Null when nothing is attached.
    PlotViewState* ActiveState() const;
    int GetActivePlot() const { return m_activePlot; }
    bool IsAttached() const { return m_plotsAttached; }
    bool LastDrawOk() const { return m_lastDrawOk; }
    // The message the last drawing showed instead of a plot, 0 for none.
    unsigned LastMessage() const { return m_lastMessage; }
    const QImage& PlotBitmap() const { return m_bitmap; }
    PlotHit HitTestAt(gdc::Point p, bool skipNotes) const;

protected:
    virtual std::string GetFontFace() const { return {}; }
    virtual int GetFontSize() const { return 0; }
    virtual void OnPlotsChanged() {}
    virtual void SetActiveCurve(int) {}
    virtual void DrawCursor(gdc::CGDC& dc);
    virtual void UpdateToolbar() {}
    virtual void TrackCursor(gdc::Point p);
    virtual void OnHit(PlotHit hit, gdc::Point p);
    virtual void InvalidateCursor(gdc::Point previous);
    virtual void OnEscape() {}

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void AddCommands();
    void Toggle(bool PlotViewState::*flag, bool plotsChanged);
    void EndZoomDrag(gdc::Point p);

    QImage m_bitmap;
    int m_activePlot = 0;
    bool m_plotsAttached = false;
    bool m_lastDrawOk = false;
    unsigned m_lastMessage = 0;
    std::vector<std::unique_ptr<PlotViewState>> m_states;
    bool m_selecting = false;
    gdc::Point m_cursor;
    gdc::Point m_anchor;
    bool m_cursorValid = false;
};

// The plot template's view: the display style's font and a curve chosen by
// a click.
class CPlotView : public CPlotViewBase {
    Q_OBJECT
public:
    explicit CPlotView(int viewKind, QWidget* parent = nullptr);
    int ViewKind() const override { return m_viewKind; }

protected:
    std::string GetFontFace() const override;
    int GetFontSize() const override;
    void SetActiveCurve(int curve) override;

private:
    int m_viewKind;
};

}  // namespace vexdesk
