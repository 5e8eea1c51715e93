/*
 * Draws one plot of the document into an image, copies that image to the window when painting, and
 * turns mouse drags and menu commands into zooms and display switches. A change in the document
 * only clears flags and the image; the next paint acquires the plots, which brings the view states
 * in line, and then renders. Handlers therefore work through ActiveState(), which stays null until
 * the plots are attached, and whoever acquires plots has to release them. Mouse handlers move the
 * cursor marks and invalidate thin strips, so following the pointer costs no new rendering.
 */
#include "vexdesk/plot/PlotViewBase.h"

#include "platform/CmdUI.h"
#include "platform/gdc/GDC.h"
#include "platform/gdc/qt/WindowsGDC.h"
#include "utils/StringUtils.h"
#include "vexdesk/plot/PlotDocBase.h"
#include "vexdesk/plot/PlotServices.h"
#include "vexdesk/plot/core/PlotRender.h"
#include "vexdesk/plot/core/PlotVariables.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <utility>
#include <mutex>

namespace vexdesk {

namespace {

// Gives the plots back however the drawing ends.
class PlotsHold {
public:
    // Takes over a reference that was already counted by AcquirePlots; null is allowed and means
    // there is nothing to give back.
    PlotsHold(CPlotViewBase& view, CPlots* plots) : m_view(view), m_plots(plots) {}
    ~PlotsHold()
    {
        // Null after Detach() or Release(), so the same reference is not given back twice.
        if (m_plots)
            m_view.ReleasePlots(m_plots);
    }
    PlotsHold(const PlotsHold&) = delete;
    PlotsHold& operator=(const PlotsHold&) = delete;
    CPlots* Get() const { return m_plots; }
    // Hands the reference on to the caller, who must then release it.
    CPlots* Detach() { return std::exchange(m_plots, nullptr); }
    // Gives them back now; true when that deleted them.
    bool Release()
    {
        // The member is cleared before the release, so the destructor finds null and leaves the
        // count alone.
        CPlots* plots = std::exchange(m_plots, nullptr);
        return plots && m_view.ReleasePlots(plots);
    }

private:
    CPlotViewBase& m_view;
    CPlots* m_plots;
};

// Runs for each view constructed, but the table is registered once per process, also when views
// are made on several threads.
void RegisterPlotViewBaseStrings()
{
    static const utils::StringTableEntry kStrings[] = {
        {PlotZoomHintText, "You have zoomed in the plot. To undo the zoom, please use the Full View or the Undo Zoom "
                           "commands from the Axes menu."},
    };
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kStrings); });
}

}  // namespace

gdc::Point CPlotViewBase::PointOf(const QMouseEvent* event)
{
    // The position comes in fractions of a pixel and is rounded to the nearest one, so 10.6
    // becomes 11.
    const QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
}

CPlotViewBase::CPlotViewBase(QWidget* parent) : platform::CView(parent)
{
    RegisterPlotViewBaseStrings();
    RegisterPlotRenderStrings();
    // Painting covers the window with the picture, so Qt need not erase the background first,
    // which would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A click or the Tab key gives the view the focus, which FollowsMouse() asks for unless the
    // view follows the mouse unfocused.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is down and the cursor marks would
    // stand still.
    setMouseTracking(true);
    AddCommands();
}

CPlotViewBase::~CPlotViewBase() = default;

CPlotDocBase* CPlotViewBase::GetPlotDoc() const
{
    // Null both without a document and with one of another type, so callers have to test the
    // result.
    return dynamic_cast<CPlotDocBase*>(GetDocument());
}

void CPlotViewBase::OnUpdate(platform::CViewBase*, long, void*)
{
    // New or other plots: the states follow at the next drawing.
    m_plotsAttached = false;
    // Until a drawing succeeds again, presses are ignored and no cursor marks are painted.
    m_lastDrawOk = false;
    InvalidatePlot();
}

CPlots* CPlotViewBase::AcquirePlots()
{
    const CPlotDocBase* document = GetPlotDoc();
    CPlots* plots = document ? document->GetPlots() : nullptr;
    if (!plots || plots->empty()) {
        // A run that failed lists no table; the user's curves, switches and
        // ranges wait for the listing's next plots. The plots they named
        // are gone.
        for (const auto& state : m_states)
            state->plot = nullptr;
        m_plotsAttached = false;
        return nullptr;
    }
    // Each path that returns plots has counted one reference here, whether or not the states need
    // synchronizing.
    plots->AddRef();
    if (m_plotsAttached)
        return plots;
    // Until the caller has them, a failure gives the reference back here.
    PlotsHold hold(*this, plots);
    SynchronizeStates(m_states, *plots, m_activePlot);
    // Has to be set before OnPlotsChanged(), whose override acquires the plots again; with the
    // flag still false, that call would synchronize and notify without end.
    m_plotsAttached = true;
    OnPlotsChanged();
    return hold.Detach();
}

bool CPlotViewBase::ReleasePlots(CPlots* plots)
{
    // Worked out before Release(), since the object may be gone afterwards. A count of 1 with
    // deletion requested gives true; a count of 2 gives false.
    const bool last = plots->GetRefCount() <= 1 && plots->IsDeleteRequested();
    plots->Release();
    return last;
}

void CPlotViewBase::InvalidatePlot()
{
    // A null image is the sign for paintEvent to render again. Several calls before the next paint
    // cost one drawing.
    m_bitmap = QImage();
    update();
}

PlotViewState* CPlotViewBase::ActiveState() const
{
    // States left from earlier plots may still be in the list, so the flag is tested as well as
    // the range. With two states, an active plot of 2 gives null.
    if (!m_plotsAttached || m_activePlot < 0 || m_activePlot >= static_cast<int>(m_states.size()))
        return nullptr;
    return m_states[static_cast<std::size_t>(m_activePlot)].get();
}

void CPlotViewBase::RebuildPlotBitmap(const PlotProperties* properties, double scale)
{
    // A window of 400 by 300 at scale 2 gives a picture of 800 by 600. A window without width or
    // height still gives one pixel, because a painter cannot draw on an empty image.
    const QSize size(std::max(1, static_cast<int>(width() * std::max(scale, 1.0))),
                     std::max(1, static_cast<int>(height() * std::max(scale, 1.0))));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    bool deleted = false;
    {
        // The inner block ends the device and the painter before the image is moved into m_bitmap;
        // a painter must not be active on an image that changes hands.
        QPainter painter(&image);
        gdc::CWindowsGDC dc(&painter);
        const std::string face = GetFontFace();
        const int points = GetFontSize();
        const QFont standard = QApplication::font();
        // A size of 0 or an empty face falls back to the application's font. The size is
        // multiplied by the scale so that text grows with the picture.
        dc.SelectFont(dc.CreatePointFont((points > 0 ? points : standard.pointSizeF()) * scale,
                                         face.empty() ? standard.family().toStdString() : face));
        const gdc::Rect target{0, 0, size.width(), size.height()};
        // Must come before ActiveState(): after an update the states are detached, and acquiring
        // is what attaches them again.
        PlotsHold plots(*this, AcquirePlots());
        if (plots.Get() && ActiveState()) {
            PlotViewState& state = *ActiveState();
            state.clientRect = target;
            state.properties = properties ? *properties : DisplayPlotProperties();
            m_lastDrawOk = RenderPlot(dc, state, &m_lastMessage, MessageTexts());
            // Released by hand rather than by the destructor, because the result decides what
            // happens to the picture below.
            deleted = plots.Release();
        } else {
            // While the document is still loading, the message says so instead of reporting that
            // there is nothing to plot.
            const CPlotDocBase* document = GetPlotDoc();
            m_lastMessage = document && document->IsLoading() ? PlotLoadingText : MessageTexts().nothingToPlot;
            DrawPlotMessage(dc, target, m_lastMessage);
            m_lastDrawOk = false;
        }
    }
    // If the plots were deleted on release, the picture shows data that is gone. It is dropped and
    // another paint is requested, which draws what the document has by then.
    m_bitmap = deleted ? QImage() : std::move(image);
    if (deleted)
        update();
}

const PlotMessageTexts& CPlotViewBase::MessageTexts() const
{
    static const PlotMessageTexts texts;
    return texts;
}

void CPlotViewBase::KeepChoicesThroughReload(const std::vector<std::vector<unsigned>>& before, const CPlots& plots)
{
    // Stops at the shortest of the three lists: with 3 old plots, 2 new ones and 3 states, plots 0
    // and 1 are renumbered and the third state stays as it was.
    for (std::size_t i = 0; i < before.size() && i < plots.size() && i < m_states.size(); ++i)
        if (m_states[i])
            RenumberGroups(*m_states[i], before[i], GroupSizes(*plots[i]));
}

void CPlotViewBase::paintEvent(QPaintEvent* event)
{
    // The size test also catches a picture left by a scaled drawing, which would not fit the
    // window.
    if (m_bitmap.isNull() || m_bitmap.size() != size())
        RebuildPlotBitmap();
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawImage(0, 0, m_bitmap);
    // Asked for after the rebuild, which may have attached or replaced the states.
    const PlotViewState* state = ActiveState();
    if (m_lastDrawOk && m_cursorValid && state && state->activeCurve != -1) {
        gdc::CWindowsGDC dc(&painter);
        DrawCursor(dc);
    }
}

void CPlotViewBase::resizeEvent(QResizeEvent* event)
{
    platform::CView::resizeEvent(event);
    // Qt paints again after a resize, so dropping the picture is enough.
    m_bitmap = QImage();
}

void CPlotViewBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        OnEscape();
    // The key is passed on even after OnEscape(), so the base view sees Escape too.
    platform::CView::keyPressEvent(event);
}

void CPlotViewBase::DrawCursor(gdc::CGDC& dc)
{
    const PlotViewState* s = ActiveState();
    if (!s || s->yLabelRects.empty())
        return;
    // Brings the active curve into the range of label columns: -1 becomes 0, and curve 3 with a
    // single shared column becomes 0 as well.
    const std::size_t curve = std::min(static_cast<std::size_t>(std::max(s->activeCurve, 0)), s->yLabelRects.size() - 1);
    const gdc::Rect& column = s->yLabelRects[curve];
    const gdc::Pen old = dc.SelectPen({gdc::PenStyle::Solid, 1, 0});
    // Marks a point by a line across the curve's y labels and one across the x labels, not by
    // lines through the plot itself.
    const auto marks = [&](gdc::Point p) {
        dc.MoveTo(column.left, p.y);
        dc.LineTo(column.right, p.y);
        dc.MoveTo(p.x, s->xLabelRect.top);
        dc.LineTo(p.x, s->xLabelRect.bottom);
    };
    marks(m_cursor);
    if (m_selecting) {
        marks(m_anchor);
        // The four sides of the zoom rectangle, from the cursor round by the anchor and back.
        dc.MoveTo(m_cursor.x, m_cursor.y);
        dc.LineTo(m_cursor.x, m_anchor.y);
        dc.LineTo(m_anchor.x, m_anchor.y);
        dc.LineTo(m_anchor.x, m_cursor.y);
        dc.LineTo(m_cursor.x, m_cursor.y);
    }
    dc.SelectPen(old);
}

void CPlotViewBase::InvalidateCursor(gdc::Point previous)
{
    const PlotViewState* s = ActiveState();
    if (!s || s->yLabelRects.empty())
        return;
    // The same choice of column as in DrawCursor(), so that the strips invalidated are those drawn
    // on.
    const std::size_t curve = std::min(static_cast<std::size_t>(std::max(s->activeCurve, 0)), s->yLabelRects.size() - 1);
    const gdc::Rect& column = s->yLabelRects[curve];
    const gdc::Rect& xLabels = s->xLabelRect;
    // The pen reaches the end points too, hence the extra pixel.
    const auto row = [this](int left, int right, int y) { update(QRect(left, y, right - left + 1, 1)); };
    const auto col = [this](int top, int bottom, int x) { update(QRect(x, top, 1, bottom - top + 1)); };
    // The previous point wipes the old marks and the current one brings in the new.
    for (const gdc::Point p : {previous, m_cursor}) {
        row(column.left, column.right, p.y);
        col(xLabels.top, xLabels.bottom, p.x);
    }
    if (m_selecting) {
        // The span covers the old rectangle and the new one. With the anchor at 10, the previous
        // point at 50 and the cursor at 40, rows run from 10 to 50, so the old edge is wiped too.
        const int left = std::min({m_anchor.x, previous.x, m_cursor.x});
        const int right = std::max({m_anchor.x, previous.x, m_cursor.x});
        const int top = std::min({m_anchor.y, previous.y, m_cursor.y});
        const int bottom = std::max({m_anchor.y, previous.y, m_cursor.y});
        for (const int y : {m_anchor.y, previous.y, m_cursor.y})
            row(left, right, y);
        for (const int x : {m_anchor.x, previous.x, m_cursor.x})
            col(top, bottom, x);
        row(column.left, column.right, m_anchor.y);
        col(xLabels.top, xLabels.bottom, m_anchor.x);
    }
}

PlotHit CPlotViewBase::HitTestAt(gdc::Point p, bool skipNotes) const
{
    const PlotViewState* s = ActiveState();
    if (!s)
        return {};
    // Without notes to find, no measuring device has to be set up, which matters as this runs on
    // mouse moves.
    if (skipNotes || s->notes.empty())
        return HitTest(*s, p);
    // Notes are measured in their own fonts on a device of the window.
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter painter(&probe);
    gdc::CWindowsGDC dc(&painter);
    return HitTest(*s, p, [&dc, s](const PlotNote& note) { return GetNoteRect(note, dc, 10, *s); });
}

void CPlotViewBase::TrackCursor(gdc::Point p)
{
    const gdc::Point previous = m_cursor;
    m_cursor = p;
    m_cursorValid = true;
    setCursor(Qt::CrossCursor);
    const PlotViewState* s = ActiveState();
    if (s && s->activeCurve != -1)
        InvalidateCursor(previous);
}

void CPlotViewBase::mouseMoveEvent(QMouseEvent* event)
{
    const gdc::Point p = PointOf(event);
    if (!m_lastDrawOk || !FollowsMouse()) {
        unsetCursor();
        platform::CView::mouseMoveEvent(event);
        return;
    }
    // During a zoom drag the cursor is followed outside the curve area too, so the rectangle keeps
    // up with the pointer.
    if (m_selecting || HitTestAt(p, true).code == HitCurveArea) {
        TrackCursor(p);
    } else {
        const gdc::Point previous = m_cursor;
        m_cursor = p;
        // Stops paintEvent from drawing the marks; the strips invalidated below then wipe the old
        // ones.
        m_cursorValid = false;
        unsetCursor();
        const PlotViewState* s = ActiveState();
        if (s && s->activeCurve != -1)
            InvalidateCursor(previous);
    }
    platform::CView::mouseMoveEvent(event);
}

void CPlotViewBase::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_lastDrawOk) {
        const gdc::Point p = PointOf(event);
        OnHit(HitTestAt(p, false), p);
    }
    platform::CView::mousePressEvent(event);
}

void CPlotViewBase::OnHit(PlotHit hit, gdc::Point p)
{
    SetActiveCurve(hit.index);
    if (hit.code != HitCurveArea)
        return;
    PlotViewState* s = ActiveState();
    // A shared area reports no curve of its own. Curve 0 is taken, since paintEvent draws marks
    // and rectangle only when some curve is active.
    if (s && s->activeCurve == -1)
        SetActiveCurve(0);
    m_anchor = p;
    m_selecting = true;
}

void CPlotViewBase::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_lastDrawOk && m_selecting)
        EndZoomDrag(PointOf(event));
    platform::CView::mouseReleaseEvent(event);
}

void CPlotViewBase::EndZoomDrag(gdc::Point p)
{
    // Must run while m_selecting is still true, or the strips of the rectangle would not be
    // invalidated and it would stay on the screen.
    InvalidateCursor(m_cursor);
    m_selecting = false;
    m_cursor = p;
    PlotViewState* s = ActiveState();
    // A drag that gives no zoom leaves the picture as it is and shows no hint.
    if (!s || !ApplyZoomDrag(*s, m_anchor, p))
        return;
    InvalidatePlot();
    GetPlotServices().ShowHint(PlotZoomHintText, "PlotZoom");
}

void CPlotViewBase::Toggle(bool PlotViewState::*flag, bool plotsChanged)
{
    PlotViewState* s = ActiveState();
    if (!s)
        return;
    // One handler serves all the switches by taking a pointer to the flag's member.
    s->*flag = !(s->*flag);
    if (plotsChanged)
        OnPlotsChanged();
    InvalidatePlot();
}

void CPlotViewBase::AddCommands()
{
    const struct {
        int id;
        bool PlotViewState::*flag;
        bool plotsChanged;
    } toggles[] = {
        {plotcmd::CommonY, &PlotViewState::commonY, true},   {plotcmd::LogX, &PlotViewState::logX, false},
        {plotcmd::Grid, &PlotViewState::grid, false},         {plotcmd::DiscreteX, &PlotViewState::discreteX, false},
        {plotcmd::MultipleY, &PlotViewState::multipleY, true}, {plotcmd::ZeroYOffset, &PlotViewState::zeroOffsetY, false},
    };
    for (const auto& toggle : toggles) {
        // The entry is captured by value, because the table is gone when AddCommands() returns.
        OnCommand(toggle.id, [this, toggle] { Toggle(toggle.flag, toggle.plotsChanged); });
        CCommandTarget::OnUpdate(toggle.id, [this, toggle](platform::CmdUI& ui) {
            const PlotViewState* s = ActiveState();
            bool enabled = s != nullptr;
            // Common Y is greyed while multiple Y is on, and zero offset is greyed while either of
            // the two is on.
            if (s && toggle.id == plotcmd::CommonY)
                enabled = !s->multipleY;
            if (s && toggle.id == plotcmd::ZeroYOffset)
                enabled = !s->multipleY && !s->commonY;
            ui.Enable(enabled);
            ui.SetCheck(s && s->*toggle.flag ? 1 : 0);
        });
    }
    OnCommand(plotcmd::FullView, [this] {
        // Holds the plots while the ranges are worked out, and attaches the states if an update
        // had detached them.
        PlotsHold plots(*this, AcquirePlots());
        if (plots.Get() && ActiveState()) {
            vexdesk::FullView(*ActiveState());
            InvalidatePlot();
        }
    });
    CCommandTarget::OnUpdate(plotcmd::FullView, [this](platform::CmdUI& ui) { ui.Enable(ActiveState() != nullptr); });
    OnCommand(plotcmd::UndoZoom, [this] {
        if (PlotViewState* s = ActiveState(); s && vexdesk::UndoZoom(*s))
            InvalidatePlot();
    });
    CCommandTarget::OnUpdate(plotcmd::UndoZoom, [this](platform::CmdUI& ui) {
        const PlotViewState* s = ActiveState();
        // Index 0 is the start of the zoom history, with nothing before it.
        ui.Enable(s && s->zoomIndex != 0);
    });
    OnCommand(plotcmd::RedoZoom, [this] {
        if (PlotViewState* s = ActiveState(); s && vexdesk::RedoZoom(*s))
            InvalidatePlot();
    });
    CCommandTarget::OnUpdate(plotcmd::RedoZoom, [this](platform::CmdUI& ui) {
        const PlotViewState* s = ActiveState();
        // With three levels, redo is offered at index 0 and 1. The cast to int makes an empty
        // history give -1 instead of a huge unsigned number.
        ui.Enable(s && s->zoomIndex < static_cast<int>(s->zoomLevels.size()) - 1);
    });
}

CPlotView::CPlotView(int viewKind, QWidget* parent) : CPlotViewBase(parent), m_viewKind(viewKind)
{
    AddInteractionCommands();
    AddOutputCommands();
}

std::string CPlotView::GetFontFace() const
{
    return GetPlotServices().PlotFontFace();
}

int CPlotView::GetFontSize() const
{
    return GetPlotServices().PlotFontSize();
}

void CPlotView::SetActiveCurve(int curve)
{
    PlotViewState* s = ActiveState();
    if (!s)
        return;
    const bool changed = s->activeCurve != curve;
    // Set before UpdateToolbar(), which reads it to select the curve in the list.
    s->activeCurve = curve;
    UpdateToolbar();
    // The tags show which curve is active.
    if (changed)
        InvalidatePlot();
    // Taken even when the curve is unchanged, so that keys and mouse moves go to the view after a
    // choice made elsewhere.
    setFocus();
}

}  // namespace vexdesk
