// The plot window's notes, reference marks and curve tracing, and its ties
// to the cursor window, the text-properties window and the plot tool bar.

#include "vexdesk/plot/PlotCursorDlg.h"
#include "vexdesk/plot/PlotTextPropertiesDlg.h"
#include "vexdesk/plot/PlotToolbar.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/plot/PlotWindows.h"
#include "vexdesk/plot/core/PlotNotes.h"
#include "vexdesk/plot/core/PlotRender.h"

#include "platform/CmdUI.h"
#include "platform/Document.h"
#include "utils/StringUtils.h"
#include "vexdesk/text/TextServices.h"
#include "platform/gdc/qt/WindowsGDC.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <sstream>

namespace vexdesk {

namespace plotcmd {
inline constexpr int CurveTracing = 6146;
inline constexpr int ReferenceCursor = 6151;
inline constexpr int AddText = 6154;
inline constexpr int PointMarks = 6150;
inline constexpr int ProblemText = 6207;
inline constexpr int DiagramOfPlot = 6206;
inline constexpr int ResultTextOfPlot = 6208;
}  // namespace plotcmd

namespace {

// Pointer warping works only where the window system lets a program move
// the pointer.
bool CanWarpPointer()
{
    // "xcb" is Qt's name for its X11 backend. On others tracing measures from the pointer's last
    // place instead of the window's centre.
    return QGuiApplication::platformName() == "xcb";
}

int IntOf(const std::string& text, int fallback)
{
    // Reads the leading number: "12pt" gives 12, while empty text, words or a number too large for
    // int give the fallback. The range is left to the caller.
    std::istringstream in(text);
    int n = 0;
    return in >> n ? n : fallback;
}

PlotNote* EditedNote(PlotViewState* s)
{
    // Accepts a null state and an index of -1, so callers can pass ActiveState() straight in and
    // test one result.
    if (!s || s->editedNote < 0 || static_cast<std::size_t>(s->editedNote) >= s->notes.size())
        return nullptr;
    return s->notes[static_cast<std::size_t>(s->editedNote)].get();
}

// The plots held for the length of a handler.
class HandlerPlotsHold {
public:
    // Acquiring may attach the states, so handlers make the hold first and ask for ActiveState()
    // after it.
    explicit HandlerPlotsHold(CPlotViewBase& view) : m_view(view), m_plots(view.AcquirePlots()) {}
    ~HandlerPlotsHold()
    {
        if (m_plots)
            m_view.ReleasePlots(m_plots);
    }
    HandlerPlotsHold(const HandlerPlotsHold&) = delete;
    HandlerPlotsHold& operator=(const HandlerPlotsHold&) = delete;
    // False when the document has no plots; the handlers then leave without touching anything.
    explicit operator bool() const { return m_plots != nullptr; }

private:
    CPlotViewBase& m_view;
    CPlots* m_plots;
};

}  // namespace

CPlotView::~CPlotView()
{
    // In mode 2 the view has grabbed the mouse, and the grab has to end with it.
    if (m_trackingMode == 2)
        releaseMouse();
    // Detaches the text-properties window, which would otherwise keep a pointer to a deleted view.
    EndNoteEditing();
    // The tool bar is shared between views, so it is cleared only when this view is the one it
    // shows.
    if (CPlotToolbar* toolbar = PlotToolbarOf(); toolbar && toolbar->View() == this)
        toolbar->SetView(nullptr);
}

void CPlotView::AddInteractionCommands()
{
    OnCommand(plotcmd::CurveTracing, [this] { ToggleTracing(); });
    CCommandTarget::OnUpdate(plotcmd::CurveTracing, [this](platform::CmdUI& ui) {
        ui.Enable(LastDrawOk());
        ui.SetCheck(m_trackingMode != 0 ? 1 : 0);
    });
    OnCommand(plotcmd::ReferenceCursor, [this] {
        const bool show = !CursorWindowShown();
        ShowCursorWindow(show);
        // The user has now switched the window by command, so the end of tracing must not hide it.
        m_cursorWindowShownByTracing = false;
        // Brings the focus back from the cursor window, as the view may follow the mouse only
        // while focused.
        setFocus();
        m_referenceMode = show;
    });
    CCommandTarget::OnUpdate(plotcmd::ReferenceCursor, [this](platform::CmdUI& ui) {
        ui.Enable(IsAttached());
        ui.SetCheck(CursorWindowShown() ? 1 : 0);
    });
    OnCommand(plotcmd::AddText, [this] { AddNote(); });
    CCommandTarget::OnUpdate(plotcmd::AddText, [this](platform::CmdUI& ui) { ui.Enable(LastDrawOk()); });
    OnCommand(plotcmd::PointMarks, [this] {
        PlotViewState* s = ActiveState();
        if (!s)
            return;
        s->showMarks = !s->showMarks;
        // An occurrence of 0 stands for marks off in the tool bar, so switching them on needs at
        // least 1.
        if (s->showMarks && s->markOccurrence == 0)
            s->markOccurrence = 1;
        if (CPlotToolbar* toolbar = PlotToolbarOf(); toolbar && toolbar->View() == this)
            toolbar->SetMarkOccurrence(s->showMarks ? s->markOccurrence : 0);
        InvalidatePlot();
    });
    CCommandTarget::OnUpdate(plotcmd::PointMarks, [this](platform::CmdUI& ui) {
        const PlotViewState* s = ActiveState();
        ui.Enable(s != nullptr);
        ui.SetCheck(s && s->showMarks ? 1 : 0);
    });
    // The problem, diagram and listing text of the listing's name.
    const struct {
        int id;
        int templateIndex;
        const char* extension;
    } companions[] = {{plotcmd::ProblemText, doctemplate::Problem, utils::FileExtensions::Problem},
                      {plotcmd::DiagramOfPlot, doctemplate::Diagram, utils::FileExtensions::Diagram},
                      {plotcmd::ResultTextOfPlot, doctemplate::ResultText, utils::FileExtensions::Listing}};
    for (const auto& companion : companions)
        OnCommand(companion.id, [this, companion] {
            // The path is read when the command runs, so it follows the document's present name.
            // Without a path there is no companion to show.
            const std::string path = GetDocument() ? GetDocument()->GetPathName() : std::string();
            if (path.empty())
                return;
            const std::string shown = utils::ChangeExtension(path, companion.extension);
            if (companion.id == plotcmd::DiagramOfPlot)
                ShowDiagramDocument(shown);
            else
                GetTextServices().ShowDocument(companion.templateIndex, shown);
        });
    // Multiple Y going off leaves one shared area: one mark, the first.
    OnCommand(plotcmd::MultipleY, [this] {
        // Tested before the toggle, while the flag still tells that multiple Y is about to go off.
        if (PlotViewState* s = ActiveState(); s && s->multipleY)
            KeepFirstReferenceMark(*s);
        Toggle(&PlotViewState::multipleY, true);
    });
}

bool CPlotView::CursorWindowShown() const
{
    // Asks only for an existing window; one that was not made yet counts as hidden.
    const CPlotCursorDlg* window = PlotCursorWindowIfMade();
    return window && window->isVisible();
}

void CPlotView::ShowCursorWindow(bool show)
{
    // Unlike CursorWindowShown(), this needs a window in both cases, so it works with a reference
    // and no null test.
    CPlotCursorDlg& window = PlotCursorWindow();
    if (show) {
        window.show();
        window.raise();
    } else {
        window.hide();
    }
}

std::vector<std::pair<std::string, gdc::ColorRef>> CPlotView::CurveEntries() const
{
    std::vector<std::pair<std::string, gdc::ColorRef>> entries;
    const PlotViewState* s = ActiveState();
    if (!s)
        return entries;
    for (const unsigned v : s->dependents) {
        const PlotVariable* variable = s->Variable(static_cast<int>(v));
        // A variable that is not found still gets an entry, with an empty name, so that positions
        // in the list stay equal to curve numbers.
        entries.emplace_back(variable ? variable->name : std::string(), CurveColour(*s, static_cast<int>(v)));
    }
    return entries;
}

void CPlotView::OnPlotsChanged()
{
    {
        // Takes a second reference when called from AcquirePlots(), which has already marked the
        // plots as attached. The block gives it back before UpdateToolbar() takes its own.
        HandlerPlotsHold plots(*this);
        const PlotViewState* s = ActiveState();
        CPlotToolbar* toolbar = PlotToolbarOf();
        if (!plots || !s || !toolbar)
            return;
        // The list is filled only when each curve has neither a common axis nor an area of its
        // own; otherwise it is emptied.
        toolbar->FillCurveList(!s->commonY && !s->multipleY ? CurveEntries()
                                                            : std::vector<std::pair<std::string, gdc::ColorRef>>{});
        toolbar->SetMarkOccurrence(s->showMarks ? s->markOccurrence : 0);
    }
    UpdateToolbar();
}

void CPlotView::UpdateToolbar()
{
    CPlotToolbar* toolbar = PlotToolbarOf();
    if (!toolbar)
        return;
    // Ties the tool bar to this view even when there are no plots, so later choices in it come
    // here.
    toolbar->SetView(this);
    HandlerPlotsHold plots(*this);
    const PlotViewState* s = ActiveState();
    // The same condition as for filling the list: with common or multiple Y it is empty and has
    // nothing to select.
    if (plots && s && !s->commonY && !s->multipleY)
        toolbar->SelectCurve(s->activeCurve);
}

void CPlotView::SelectCurveFromToolbar(int index)
{
    SetActiveCurve(index);
}

void CPlotView::SetMarkOccurrenceFromToolbar(int n)
{
    if (PlotViewState* s = ActiveState()) {
        // Values below 1 become 1. Whether marks are shown at all is decided by showMarks, which
        // is left alone.
        s->markOccurrence = std::max(n, 1);
        InvalidatePlot();
    }
}

void CPlotView::OnActivateView(bool active)
{
    CPlotToolbar* toolbar = PlotToolbarOf();
    if (active) {
        // If the last drawing failed, the flag stays false and the next activation tries again.
        if (!m_bindFlag && LastDrawOk()) {
            m_bindFlag = true;
            OnPlotsChanged();
            if (toolbar) {
                toolbar->SetView(this);
                const PlotViewState* s = ActiveState();
                toolbar->SetMarkOccurrence(s && s->showMarks ? s->markOccurrence : 0);
            }
        }
        // Tracing goes on after the view was left, so the grab given up on deactivation is taken
        // again.
        if (m_trackingMode == 2)
            grabMouse(Qt::BlankCursor);
    } else if (m_bindFlag) {
        m_bindFlag = false;
        // Another view may have taken the tool bar already, and its tie must not be cut.
        if (toolbar && toolbar->View() == this)
            toolbar->SetView(nullptr);
        // A grab kept by an inactive view would take the mouse away from the one now in use.
        if (m_trackingMode == 2)
            releaseMouse();
    }
    CPlotViewBase::OnActivateView(active);
}

// --- cursor and tracing -----------------------------------------------------

void CPlotView::TrackCursor(gdc::Point p)
{
    // Kept before the cursor moves, since the old marks have to be wiped at the end.
    const gdc::Point previous = CursorPoint();
    SetCursorPoint(p, true);
    const PlotHit hit = HitTestAt(p, true);
    setCursor(m_trackingMode == 1 ? Qt::PointingHandCursor : Qt::CrossCursor);
    PlotViewState* s = ActiveState();
    if (!s)
        return;
    // Outside a curve's own area, and in a shared one, the active curve is used.
    const int k = hit.code == HitCurveArea && hit.index >= 0 ? hit.index : s->activeCurve;
    const gdc::Rect* area = CurveArea(*s, k);
    if (!area)
        return;
    // Right and bottom lie just outside the area, hence the -1. The inner max keeps the upper
    // limit from falling below the lower one, which std::clamp does not allow: with left and right
    // both 50, the limits are 50 and 50, not 50 and 49.
    const gdc::Point clamped{std::clamp(p.x, area->left, std::max(area->left, area->right - 1)),
                             std::clamp(p.y, area->top, std::max(area->top, area->bottom - 1))};
    SetCursorPoint(clamped, true);
    // The row carries the curve's name, so it shows the curve's own point
    // nearest in x, and the cursor sits on it (the zoom band keeps the
    // pointer).
    if (CursorWindowShown() || m_trackingMode != 0) {
        // Searches the chosen curve alone, by the clamped x, so a pointer far above or below it
        // still finds a point.
        const CurveSearchResult found = NearestPointInX(*s, k, clamped.x);
        if (found.curve < 0) {
            PlotCursorWindow().ShowNotOnCurve();
        } else {
            const CurvePolyline line(*s, k);
            const gdc::Point pixel = TracePixel(line, found.position);
            if (!Selecting())
                SetCursorPoint(pixel, true);
            UpdateCursorValues(TraceValues(line, found.position), pixel, k);
        }
    } else if (CPlotCursorDlg* window = PlotCursorWindowIfMade()) {
        // The window exists but is hidden, and clearing it keeps old values from showing when it
        // is opened again.
        window->ClearValues();
    }
    // By now the cursor has its final place, on the curve or under the pointer, so both old and
    // new strips are right.
    InvalidateCursor(previous);
}

void CPlotView::UpdateCursorValues(gdc::PointD value, gdc::Point pixel, int k)
{
    const PlotViewState* s = ActiveState();
    if (!s)
        return;
    const CursorValues row = ComputeCursorValues(*s, value, pixel, k);
    PlotCursorWindow().SetValues(row.xName, row.x, row.yName, row.y, row.colour);
}

void CPlotView::ToggleTracing()
{
    if (!LastDrawOk())
        return;
    // Switches between off and armed only. In mode 2 the command changes nothing, and tracing ends
    // by the right button.
    if (m_trackingMode == 0) {
        // Reference marks and tracing both use the left press, so arming one ends the other.
        m_referenceMode = false;
        m_trackingMode = 1;
        if (!CursorWindowShown()) {
            ShowCursorWindow(true);
            // Remembers that tracing opened the window, so that ending it hides only a window the
            // user had not opened.
            m_cursorWindowShownByTracing = true;
            setFocus();
        }
    } else if (m_trackingMode == 1) {
        m_trackingMode = 0;
        if (m_cursorWindowShownByTracing)
            ShowCursorWindow(false);
        m_cursorWindowShownByTracing = false;
    }
}

void CPlotView::StartTracing(gdc::Point p, int hitCurve)
{
    PlotViewState* s = ActiveState();
    if (!s)
        return;
    // A press off every curve snaps to the curve under it at the pointer's x.
    CurveSearchResult found = FindCurve(*s, p);
    if (found.curve < 0)
        found = SnapToCurve(*s, p, hitCurve);
    if (found.curve < 0) {
        PlotCursorWindow().ShowNotOnCurve();
        return;
    }
    // Must precede TraceStep(), which follows the active curve and not the one found here.
    SetActiveCurve(found.curve);
    const CurvePolyline line(*s, found.curve);
    m_trace = found.position;
    // The limits are worked out once from the starting point, and later steps are held to them.
    m_traceLimits = ComputeTraceLimits(line, m_trace);
    m_trackingMode = 2;
    // No pointer is shown while the cursor follows the curve; moves are
    // measured from the centre where the pointer can be put back there.
    grabMouse(Qt::BlankCursor);
    if (CanWarpPointer())
        QCursor::setPos(mapToGlobal(rect().center()));
    // The place from which the first move is measured. In a window 400 pixels wide the centre is x
    // 199, so a move to 204 gives a step of 5.
    m_tracePointer = CanWarpPointer() ? gdc::Point{rect().center().x(), rect().center().y()} : p;
    // A step of zero puts the cursor and its values on the starting point without waiting for a
    // move.
    TraceStep(0);
}

// Moves the traced point by d, positive to the right. Mouse moves give whole or tenth pixels, and
// the arrow keys give 1 or 0.1.
void CPlotView::TraceStep(double d)
{
    PlotViewState* s = ActiveState();
    if (!s || s->activeCurve < 0)
        return;
    const CurvePolyline line(*s, s->activeCurve);
    if (!line.Valid())
        return;
    // The position is replaced by the advanced one, so fractions of a step can add up over several
    // calls.
    m_trace = AdvanceTrace(line, m_trace, d, m_traceLimits);
    const gdc::Point previous = CursorPoint();
    const gdc::Point pixel = TracePixel(line, m_trace);
    SetCursorPoint(pixel, true);
    UpdateCursorValues(TraceValues(line, m_trace), pixel, s->activeCurve);
    InvalidateCursor(previous);
}

void CPlotView::DrawCursor(gdc::CGDC& dc)
{
    CPlotViewBase::DrawCursor(dc);
    const PlotViewState* s = ActiveState();
    // The base clamps the active curve to a column, but here one out of range draws nothing. A
    // zoom drag has its own rectangle and gets no cross lines.
    if (m_trackingMode != 2 || Selecting() || !s || s->activeCurve < 0 ||
        static_cast<std::size_t>(s->activeCurve) >= s->yLabelRects.size())
        return;
    const gdc::Rect& column = s->yLabelRects[static_cast<std::size_t>(s->activeCurve)];
    const gdc::Point p = CursorPoint();
    const gdc::Pen old = dc.SelectPen({gdc::PenStyle::Solid, 1, 0});
    // The base marks only the label strips; these two lines run across the plot's width and the
    // curve's height and meet on the traced point.
    dc.MoveTo(s->xLabelRect.left, p.y);
    dc.LineTo(s->xLabelRect.right, p.y);
    dc.MoveTo(p.x, column.top);
    dc.LineTo(p.x, column.bottom);
    dc.SelectPen(old);
}

void CPlotView::InvalidateCursor(gdc::Point previous)
{
    CPlotViewBase::InvalidateCursor(previous);
    const PlotViewState* s = ActiveState();
    // Matches the tracing test in DrawCursor(), so the long lines are wiped wherever they may have
    // been drawn.
    if (m_trackingMode != 2 || !s || s->activeCurve < 0 ||
        static_cast<std::size_t>(s->activeCurve) >= s->yLabelRects.size())
        return;
    const gdc::Rect& column = s->yLabelRects[static_cast<std::size_t>(s->activeCurve)];
    for (const gdc::Point p : {previous, CursorPoint()}) {
        // The extra pixel covers the line's end point, which the pen reaches too.
        update(QRect(s->xLabelRect.left, p.y, s->xLabelRect.right - s->xLabelRect.left + 1, 1));
        update(QRect(p.x, column.top, 1, column.bottom - column.top + 1));
    }
}

// --- reference marks --------------------------------------------------------

void CPlotView::SetReferenceMarkAt(PlotHit hit, gdc::Point p)
{
    PlotViewState* s = ActiveState();
    if (!s)
        return;
    // In a shared area the hit names no curve, so the active one gets the mark: index -1 with
    // curve 2 active gives 2.
    int k = hit.index >= 0 ? hit.index : s->activeCurve;
    if (k < 0) {
        // A shared area without an active curve: the first curve's mark.
        SetActiveCurve(0);
        k = 0;
    }
    // If no mark was set, the picture and the cursor stay as they are.
    if (!SetReferenceMark(*s, k, p))
        return;
    InvalidatePlot();
    TrackCursor(p);
}

bool CPlotView::OnRightButton(gdc::Point p)
{
    // Each right press steps back one stage: from tracing to armed, from armed to off, and in
    // reference mode from deleting a mark to leaving the mode. True tells the caller that the
    // press is used up.
    if (m_trackingMode == 2) {
        // Must run while the mode is still 2, since the long cross lines are invalidated only
        // then.
        InvalidateCursor(CursorPoint());
        releaseMouse();
        setCursor(Qt::CrossCursor);
        // The hidden pointer was held at the window's centre, so it is moved to the traced point
        // before it shows again.
        if (CanWarpPointer()) {
            const gdc::Point c = CursorPoint();
            QCursor::setPos(mapToGlobal(QPoint(c.x, c.y)));
        }
        m_trackingMode = 1;
        return true;
    }
    if (m_trackingMode == 1) {
        m_trackingMode = 0;
        if (m_cursorWindowShownByTracing)
            ShowCursorWindow(false);
        m_cursorWindowShownByTracing = false;
        return true;
    }
    if (!m_referenceMode)
        return false;
    PlotViewState* s = ActiveState();
    const PlotHit hit = HitTestAt(p, true);
    const int k = s ? (hit.code == HitCurveArea && hit.index >= 0 ? hit.index : s->activeCurve) : -1;
    // Marks are stored by variable number, not by curve position: with dependents 4 and 7, curve 1
    // looks for key 7. Without a usable curve, the iterator is only a placeholder.
    const auto mark = s && k >= 0 && static_cast<std::size_t>(k) < s->dependents.size()
                          ? s->referenceMarks.find(static_cast<int>(s->dependents[static_cast<std::size_t>(k)]))
                          : decltype(s->referenceMarks.end()){};
    // The range test is repeated so that the placeholder iterator is never compared with the map's
    // end.
    if (s && k >= 0 && static_cast<std::size_t>(k) < s->dependents.size() && mark != s->referenceMarks.end()) {
        s->referenceMarks.erase(mark);
        InvalidatePlot();
        TrackCursor(p);
    } else {
        // No mark on this curve: the press ends reference mode and hides the cursor window.
        m_referenceMode = false;
        ShowCursorWindow(false);
    }
    return true;
}

// --- notes ------------------------------------------------------------------

void CPlotView::AddNote()
{
    HandlerPlotsHold plots(*this);
    PlotViewState* s = ActiveState();
    if (!plots || !s)
        return;
    NoteDefaults defaults;
    if (const std::string face = PlotSetting(plotsetting::NoteFace); !face.empty())
        defaults.face = face;
    // Settings are text and may hold anything: "0" becomes 1, "5000" becomes 1000, and unreadable
    // text becomes 12.
    defaults.size = std::clamp(IntOf(PlotSetting(plotsetting::NoteSize), 12), 1, 1000);
    defaults.anchor = std::clamp(IntOf(PlotSetting(plotsetting::NoteAnchor), 0), 0, 8);
    std::unique_ptr<PlotNote> note = MakeNote(*s, defaults);
    if (!note)
        return;
    // Starts the drag points in the middle of the curve's area. Both are equal, so the note is
    // drawn without an offset.
    if (const gdc::Rect* area = CurveArea(*s, s->DependentPosition(note->curve)))
        m_noteAnchor = m_noteCursor = {(area->left + area->right) / 2, (area->top + area->bottom) / 2};
    s->notes.push_back(std::move(note));
    // The new note is the last one, so with two notes already there its index is 2.
    s->editedNote = static_cast<int>(s->notes.size()) - 1;
    CPlotTextPropertiesDlg& window = PlotTextPropertiesWindow();
    window.SetView(this);
    // Reads the note from the list, because the local pointer was emptied by the move.
    window.LoadNote(*s, *s->notes.back());
    if (!window.isVisible())
        window.show();
    // The edited note is painted over the picture, so a plain repaint shows it and the plot need
    // not be rendered again.
    update();
}

void CPlotView::EndNoteEditing()
{
    PlotViewState* s = ActiveState();
    if (s && s->editedNote != -1) {
        // The note now belongs to the picture again, which has to be redrawn to include it.
        s->editedNote = -1;
        InvalidatePlot();
    }
    CPlotTextPropertiesDlg* window = PlotTextPropertiesWindowIfMade();
    // The window is shared, so it is left alone while it works for another view.
    if (window && (window->View() == this || window->View() == nullptr)) {
        window->SetView(nullptr);
        window->hide();
    }
}

void CPlotView::DeleteNote()
{
    HandlerPlotsHold plots(*this);
    PlotViewState* s = ActiveState();
    // Read before EndNoteEditing(), which sets the index to -1. That also leaves no index pointing
    // past the end after the erase.
    const int index = s ? s->editedNote : -1;
    EndNoteEditing();
    if (s && index >= 0 && static_cast<std::size_t>(index) < s->notes.size()) {
        s->notes.erase(s->notes.begin() + index);
        InvalidatePlot();
    }
}

void CPlotView::ApplyNoteProperties(const std::string& text, const std::string& face, int size, int anchor,
                                    int curvePosition)
{
    HandlerPlotsHold plots(*this);
    PlotViewState* s = ActiveState();
    PlotNote* note = EditedNote(s);
    if (!plots || !note)
        return;
    // True drops any drag offset: with both points equal, the note is drawn at its own place.
    if (vexdesk::ApplyNoteProperties(*s, *note, text, face, size, anchor, curvePosition))
        m_noteCursor = m_noteAnchor;
    update();
}

void CPlotView::InvalidateNoteAt(gdc::Point offset)
{
    PlotViewState* s = ActiveState();
    const PlotNote* note = EditedNote(s);
    if (!note)
        return;
    // Only a device for measuring the text is needed, so one pixel is enough.
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter painter(&probe);
    gdc::CWindowsGDC dc(&painter);
    const gdc::Rect r = GetNoteRect(*note, dc, 10, *s);
    // A margin on each side, for parts that may reach past the text's rectangle, such as the
    // anchor square. A size of 12 adds 36 pixels per side; a size of 0 still adds 3.
    const int grow = 3 * std::max(note->size, 1);
    update(QRect(r.left + offset.x - grow, r.top + offset.y - grow, r.right - r.left + 2 * grow,
                 r.bottom - r.top + 2 * grow));
}

void CPlotView::OpenNoteWindow(gdc::Point p)
{
    PlotViewState* s = ActiveState();
    PlotNote* note = EditedNote(s);
    if (!note)
        return;
    CPlotTextPropertiesDlg& window = PlotTextPropertiesWindow();
    window.SetView(this);
    window.LoadNote(*s, *note);
    // A click on the note opens the window and the next click closes it again.
    window.setVisible(!window.isVisible());
    m_noteAnchor = m_noteCursor = p;
}

void CPlotView::EndNoteDrag(gdc::Point p)
{
    m_noteDragging = false;
    PlotViewState* s = ActiveState();
    PlotNote* note = EditedNote(s);
    if (!note)
        return;
    // Released where it was pressed: this was a click and not a drag, so the note stays and its
    // window is toggled.
    if (p == m_noteAnchor) {
        OpenNoteWindow(p);
        return;
    }
    MoveNote(*s, *note, m_noteAnchor, p);
    // The move is now stored in the note, so the offset has to return to zero or it would be added
    // twice.
    m_noteAnchor = m_noteCursor = p;
    // With the window open, editing goes on and the note stays above the picture. Otherwise
    // editing ends and the picture is redrawn with the note in it.
    if (const CPlotTextPropertiesDlg* window = PlotTextPropertiesWindowIfMade(); window && window->isVisible()) {
        update();
    } else {
        s->editedNote = -1;
        InvalidatePlot();
    }
}

void CPlotView::paintEvent(QPaintEvent* event)
{
    // Comes first, as it lays down the picture and may attach the states that are asked for next.
    CPlotViewBase::paintEvent(event);
    PlotViewState* s = ActiveState();
    const PlotNote* note = EditedNote(s);
    if (!note || !LastDrawOk())
        return;
    const gdc::Rect* area = CurveArea(*s, s->DependentPosition(note->curve));
    if (!area)
        return;
    // The edited note over the picture, which leaves it out: black with a
    // red anchor inside its curve's area, grey beyond.
    QPainter painter(this);
    gdc::CWindowsGDC dc(&painter);
    // While dragging, the stored place is unchanged and the offset is added at drawing: pressed at
    // (100, 80) with the pointer at (130, 70), it is (30, -10).
    const gdc::Point offset = m_noteDragging ? gdc::Point{m_noteCursor.x - m_noteAnchor.x, m_noteCursor.y - m_noteAnchor.y}
                                             : gdc::Point{0, 0};
    gdc::Rect r = GetNoteRect(*note, dc, 10, *s);
    r = {r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y};
    const gdc::Point anchor = GetNoteAnchorPoint(*note, r);
    const gdc::Rect square{anchor.x - 2, anchor.y - 2, anchor.x + 2, anchor.y + 2};
    // Called twice at the same place with different clipping, so a note across the area's edge
    // shows each part in its own colours.
    const auto draw = [&](gdc::ColorRef text, gdc::ColorRef mark) {
        const gdc::Font old = SelectNoteFont(*note, dc, 10);
        const gdc::ColorRef oldColour = dc.SetTextColor(text);
        dc.DrawRichText(r.left, r.top, note->text);
        dc.SetTextColor(oldColour);
        dc.SelectFont(old);
        dc.FillRect(square, mark);
    };
    dc.SaveDC();
    dc.ExcludeClipRect(*area);
    draw(gdc::Rgb(0x80, 0x80, 0x80), gdc::Rgb(0x80, 0x80, 0x80));
    // Takes back the last saved state, so the outside clipping does not cut away the second pass.
    dc.RestoreDC(-1);
    dc.SaveDC();
    dc.IntersectClipRect(*area);
    draw(gdc::Rgb(0, 0, 0), gdc::Rgb(0xFF, 0, 0));
    dc.RestoreDC(-1);
}

// --- mouse and keys -----------------------------------------------------------

void CPlotView::mouseMoveEvent(QMouseEvent* event)
{
    const gdc::Point p = PointOf(event);
    // The base clears the pointer shape and passes the event on in this case.
    if (!LastDrawOk() || !FollowsMouse()) {
        CPlotViewBase::mouseMoveEvent(event);
        return;
    }
    if (m_noteDragging) {
        // The old place is invalidated before the point changes and the new one after it, so no
        // trace of the note is left behind.
        InvalidateNoteAt({m_noteCursor.x - m_noteAnchor.x, m_noteCursor.y - m_noteAnchor.y});
        m_noteCursor = p;
        InvalidateNoteAt({p.x - m_noteAnchor.x, p.y - m_noteAnchor.y});
        return;
    }
    if (m_trackingMode == 2) {
        const int d = p.x - m_tracePointer.x;
        // Only sideways movement counts. This also swallows the move event caused by putting the
        // pointer back in the centre.
        if (d == 0)
            return;
        // Where the pointer cannot be moved, the next step is measured from here.
        m_tracePointer = p;
        if (CanWarpPointer()) {
            QCursor::setPos(mapToGlobal(rect().center()));
            m_tracePointer = {rect().center().x(), rect().center().y()};
        }
        const bool fine = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
        // Ctrl or Shift slows the tracing to a tenth: 5 pixels move the point by 0.5.
        TraceStep(fine ? d / 10.0 : d);
        return;
    }
    // Notes are skipped while tracing is armed or a rectangle is being dragged, so they cannot get
    // in the way of the curves.
    const PlotHit hit = HitTestAt(p, m_trackingMode != 0 || Selecting());
    if (!Selecting() && hit.code == HitNote) {
        setCursor(Qt::SizeAllCursor);
        return;
    }
    if (!Selecting() && hit.code != HitCurveArea) {
        const gdc::Point previous = CursorPoint();
        // Marks the cursor as invalid so that its marks are wiped and not drawn again outside the
        // plot.
        SetCursorPoint(p, false);
        unsetCursor();
        const PlotViewState* s = ActiveState();
        if (s && s->activeCurve != -1)
            InvalidateCursor(previous);
        if (CPlotCursorDlg* window = PlotCursorWindowIfMade())
            window->ClearValues();
        CPlotViewBase::mouseMoveEvent(event);
        return;
    }
    TrackCursor(p);
    // Goes past CPlotViewBase, whose handler would track the same move a second time.
    platform::CView::mouseMoveEvent(event);
}

void CPlotView::mousePressEvent(QMouseEvent* event)
{
    const gdc::Point p = PointOf(event);
    if (event->button() == Qt::RightButton) {
        if (OnRightButton(p))
            m_suppressContextMenu = true;
        platform::CView::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton || !LastDrawOk()) {
        CPlotViewBase::mousePressEvent(event);
        return;
    }
    const PlotHit hit = HitTestAt(p, m_trackingMode != 0);
    if (m_referenceMode && !CursorWindowShown())
        m_referenceMode = false;  // the cursor window was closed
    // With both modes off, a press selects a curve, picks up a note or starts a zoom. Otherwise it
    // sets a mark or starts tracing, and only on a curve area.
    if (m_trackingMode == 0 && !m_referenceMode)
        OnHit(hit, p);
    else if (m_referenceMode && hit.code == HitCurveArea)
        SetReferenceMarkAt(hit, p);
    else if (m_trackingMode == 1 && hit.code == HitCurveArea)
        StartTracing(p, hit.index);
    // Skips CPlotViewBase, which would handle the hit again.
    platform::CView::mousePressEvent(event);
}

void CPlotView::OnHit(PlotHit hit, gdc::Point p)
{
    PlotViewState* s = ActiveState();
    if (s && hit.code == HitNote) {
        s->editedNote = hit.index;
        // Redraws the picture without this note, which paintEvent now draws on top so that it can
        // be dragged.
        InvalidatePlot();
        m_noteAnchor = m_noteCursor = p;
        m_noteDragging = true;
        return;
    }
    // In a single shared area the hit names no curve, so the one under the pointer is looked for.
    if (s && hit.code == HitCurveArea && hit.index < 0 && s->curveAreaRects.size() == 1) {
        const CurveSearchResult found = FindCurve(*s, p);
        if (found.curve >= 0) {
            SetActiveCurve(found.curve);
            m_trace = found.position;
            // Starts the drag here, as the base would first reset the active curve to -1 and then
            // take curve 0.
            BeginZoomDrag(p);
            return;
        }
    }
    CPlotViewBase::OnHit(hit, p);
}

void CPlotView::mouseReleaseEvent(QMouseEvent* event)
{
    // A note drag is finished before the base sees the release, which it would take only as the
    // end of a zoom drag.
    if (event->button() == Qt::LeftButton && LastDrawOk() && m_noteDragging) {
        EndNoteDrag(PointOf(event));
        platform::CView::mouseReleaseEvent(event);
        return;
    }
    CPlotViewBase::mouseReleaseEvent(event);
}

void CPlotView::keyPressEvent(QKeyEvent* event)
{
    if (m_trackingMode == 2 && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        const double d = event->key() == Qt::Key_Right ? 1 : -1;
        // A plain arrow key moves by 1, and with Ctrl or Shift by 0.1. The key is used up and not
        // passed on.
        TraceStep(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier) ? d / 10 : d);
        return;
    }
    CPlotViewBase::keyPressEvent(event);
}

void CPlotView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_suppressContextMenu) {
        // Holds for one menu only, so the next right press that the view does not use opens it as
        // usual.
        m_suppressContextMenu = false;
        event->accept();
        return;
    }
    CPlotViewBase::contextMenuEvent(event);
}

}  // namespace vexdesk
