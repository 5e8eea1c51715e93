#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

class QPainter;

#include "platform/View.h"
#include "platform/gdc/GdcTypes.h"
#include "vexdesk/plot/core/PlotLayout.h"
#include "vexdesk/plot/core/PlotRender.h"
#include "vexdesk/plot/core/PlotTracing.h"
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
    // first; null when there are none (the states are kept for the next
    // plots). Every caller gives it back.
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
    // A window that is not focused follows the mouse only when asked to
    // (a window embedded among other controls that take the focus).
    void SetFollowsMouseUnfocused(bool follows) { m_followsMouseUnfocused = follows; }
    // The document read its plots again: before holds each plot's group
    // sizes as they were, so the states keep naming the same variables.
    void KeepChoicesThroughReload(const std::vector<std::vector<unsigned>>& before, const CPlots& plots);

protected:
    // The states and the active plot, for the plot layout.
    std::vector<std::unique_ptr<PlotViewState>>& States() { return m_states; }
    void SetActivePlot(int plot) { m_activePlot = plot; }

    virtual std::string GetFontFace() const { return {}; }
    // The strings drawn in place of a plot.
    virtual const PlotMessageTexts& MessageTexts() const;
    // The mouse moves take effect: the window has the focus or follows
    // the mouse without it.
    bool FollowsMouse() const { return m_followsMouseUnfocused || hasFocus(); }
    virtual int GetFontSize() const { return 0; }
    virtual void OnPlotsChanged() {}
    virtual void SetActiveCurve(int) {}
    virtual void DrawCursor(gdc::CGDC& dc);
    virtual void UpdateToolbar() {}
    virtual void TrackCursor(gdc::Point p);
    virtual void OnHit(PlotHit hit, gdc::Point p);
    virtual void InvalidateCursor(gdc::Point previous);
    virtual void OnEscape() {}

    // The cursor and the zoom drag, for a derived view's mouse handling.
    gdc::Point CursorPoint() const { return m_cursor; }
    bool CursorValid() const { return m_cursorValid; }
    void SetCursorPoint(gdc::Point p, bool valid)
    {
        m_cursor = p;
        m_cursorValid = valid;
    }
    bool Selecting() const { return m_selecting; }
    void BeginZoomDrag(gdc::Point p)
    {
        m_anchor = p;
        m_selecting = true;
    }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Where the mouse event happened, in the view's pixels.
    static gdc::Point PointOf(const QMouseEvent* event);

    void Toggle(bool PlotViewState::*flag, bool plotsChanged);

private:
    void AddCommands();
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
    bool m_followsMouseUnfocused = false;
};

namespace plotcmd {
inline constexpr int PrintScaling = 6081;
inline constexpr int ExportPostScript = 6070;
inline constexpr int ExportBitmap = 6069;
inline constexpr int CopyAsText = 390;
inline constexpr int CustomRange = 6008;
inline constexpr int SetVariables = 6153;
}  // namespace plotcmd

// The plot template's view: the display style's font and a curve chosen by
// a click; notes, reference marks, curve tracing with the cursor window and
// the plot tool bar.
class CPlotView : public CPlotViewBase {
    Q_OBJECT
public:
    explicit CPlotView(int viewKind, QWidget* parent = nullptr);
    ~CPlotView() override;
    int ViewKind() const override { return m_viewKind; }

    // Notes, reference marks and tracing (PlotViewInteraction.cpp).
    void EndNoteEditing();
    void DeleteNote();
    void ApplyNoteProperties(const std::string& text, const std::string& face, int size, int anchor,
                             int curvePosition);
    void SelectCurveFromToolbar(int index);
    void SetMarkOccurrenceFromToolbar(int n);
    // 0 off, 1 armed (a press on a curve starts), 2 tracing.
    int TrackingMode() const { return m_trackingMode; }
    bool ReferenceMode() const { return m_referenceMode; }
    // True when the right-button press was taken.
    bool OnRightButton(gdc::Point p);
    void OnActivateView(bool active) override;

    // The plot layout in a screen layout (PlotViewLayout.cpp): the section
    // is kept until the plots arrive and then applied once.
    void RestoreState(std::unique_ptr<IPlotLayoutStore> section);
    void SavePlotLayout(IPlotLayoutStore& section);
    void LoadPlotLayout();
    bool HasSavedLayout() const { return m_savedLayout != nullptr; }
    void OnUpdate(platform::CViewBase* sender, long hint, void* hintObject) override;

    // Printing, export and the clipboard (PlotOutput.cpp).
    void CopyPicture();
    void CopyAsText();
    void ExportBitmap();
    void ExportPostScript();
    void PrintScaling();
    void Print(bool preview);
    // Draws the plot on a printer's page inside the print margins.
    void PrintPage(QPainter& painter, const QRect& page);
    // The custom-range dialog on the current zoom level (PlotCustomRangesDlg.cpp).
    void CustomRanges();
    // The variable-selection dialog (PlotVariablesDlg.cpp).
    void SelectVariables();

protected:
    std::string GetFontFace() const override;
    int GetFontSize() const override;
    void SetActiveCurve(int curve) override;
    void OnPlotsChanged() override;
    void UpdateToolbar() override;
    void TrackCursor(gdc::Point p) override;
    void OnHit(PlotHit hit, gdc::Point p) override;
    void DrawCursor(gdc::CGDC& dc) override;
    void InvalidateCursor(gdc::Point previous) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void AddOutputCommands();

    int m_viewKind;

    void AddInteractionCommands();
    void ToggleTracing();
    // hitCurve: the curve of the area pressed, -1 in a shared area.
    void StartTracing(gdc::Point p, int hitCurve);
    void TraceStep(double d);
    void SetReferenceMarkAt(PlotHit hit, gdc::Point p);
    void AddNote();
    void OpenNoteWindow(gdc::Point p);
    void EndNoteDrag(gdc::Point p);
    void UpdateCursorValues(gdc::PointD value, gdc::Point pixel, int k);
    void InvalidateNoteAt(gdc::Point offset);
    void ShowCursorWindow(bool show);
    bool CursorWindowShown() const;
    std::vector<std::pair<std::string, gdc::ColorRef>> CurveEntries() const;

    int m_trackingMode = 0;
    bool m_referenceMode = false;
    bool m_cursorWindowShownByTracing = false;
    // The traced point and the stretch it may move on.
    TracePosition m_trace;
    TraceLimits m_traceLimits;
    bool m_noteDragging = false;
    bool m_suppressContextMenu = false;
    bool m_bindFlag = true;
    gdc::Point m_noteAnchor;
    gdc::Point m_noteCursor;
    // Where the last move of the hidden pointer was measured from.
    gdc::Point m_tracePointer;

    std::unique_ptr<IPlotLayoutStore> m_savedLayout;
};

}  // namespace vexdesk
