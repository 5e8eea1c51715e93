/*
 * Shows a diagram in a scrolling, zooming window and passes mouse, keyboard, menu and print events
 * on to the edit modes, the selection handler and the document. The screen is painted in two
 * layers: RenderDiagram draws the part in view into a cached image, and paintEvent copies that
 * image and draws the live preview and the rubber band over it. Code that changes what the image
 * shows has to drop it, through DropCachedPicture or InvalidateDiagram, or the old picture stays.
 * Mouse positions become device points by adding the scroll position, and m_context, rebuilt at
 * every zoom change, turns those into diagram coordinates. Commands come from a table whose rows
 * RegisterCommands ties to handlers and to enabling rules, which get their answers from
 * CDiagramViewFacts.
 */
#include "vexdesk/diagram/DiagramView.h"

#include "diagram/DiagramFile.h"
#include "diagram/Library.h"
#include "language/ParseResults.h"
#include "platform/ChildFrame.h"
#include "platform/CommandManager.h"
#include "platform/Application.h"
#include "platform/GuiServices.h"
#include "platform/MDIFrame.h"
#include "platform/Seams.h"
#include "platform/gdc/qt/QtMeasureDC.h"
#include "platform/editkit/CrystalEditView.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"
#include "vexdesk/diagram/DiagramCommands.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/ModelViewerDialog.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/ui/DialogHelpers.h"
#include "vexdesk/ui/OwnerDrawnMenu.h"

#include "diagram/Diagram.h"
#include "platform/Dialog.h"
#include "platform/StandardCommands.h"
#include "platform/gdc/qt/WindowsGDC.h"
#include "utils/MessageSink.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramPlacePartDlg.h"
#include "vexdesk/diagram/DiagramPropsDlgs.h"
#include "vexdesk/diagram/DiagramTextCommands.h"
#include "vexdesk/diagram/core/DiagramViewDrawing.h"

#include <QCursor>
#include <QDate>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace vexdesk {

namespace {

// Answers while no other services are set, so GetDiagramViewServices can return a reference and
// its callers need no null check.
IDiagramViewServices g_defaultDiagramViewServices;
IDiagramViewServices* g_diagramViewServices = nullptr;

// Stands in when the style gives a size of zero or less.
constexpr int kDiagramDefaultFontSize = 8;
// The status bar's pane of the cursor's place.
constexpr int DiagramCursorPaneIndex = 2;
// In milliseconds, so a tooltip stays for ten seconds unless something hides it sooner.
constexpr int kDiagramTooltipMs = 10000;

// A painter over a one-pixel image of the resolution, for measuring texts
// where no window or printer may be painted on.
struct CDiagramMeasure {
    // The image takes its resolution in dots per metre and an inch is 0.0254 m: 96 dpi gives 96 /
    // 0.0254 = 3779.5, rounded to 3780. Text measured through the painter then has the size it
    // would have on a device of that dpi.
    explicit CDiagramMeasure(int dpi) : image(1, 1, QImage::Format_RGB32)
    {
        const int perMetre = static_cast<int>(std::lround(dpi / 0.0254));
        image.setDotsPerMeterX(perMetre);
        image.setDotsPerMeterY(perMetre);
        painter.begin(&image);
    }
    // Declared before the painter, so it is destroyed after it: a QPainter must end before the
    // image it paints on goes away.
    QImage image;
    QPainter painter;
};

// Reduces Qt's key codes to those the edit modes tell apart. Return and the keypad's Enter become
// one key, and Other tells the key handlers that the modes take no key-down or key-up for it.
EditKey DiagramEditKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return EditKey::Enter;
    case Qt::Key_Escape:
        return EditKey::Escape;
    case Qt::Key_Space:
        return EditKey::Space;
    case Qt::Key_Left:
        return EditKey::Left;
    case Qt::Key_Up:
        return EditKey::Up;
    case Qt::Key_Right:
        return EditKey::Right;
    case Qt::Key_Down:
        return EditKey::Down;
    default:
        return EditKey::Other;
    }
}

// The command rules' questions answered by the window.
class CDiagramViewFacts : public IDiagramCommandFacts {
public:
    // Keeps a reference to the view, so it must not outlive it; the view holds this object in
    // m_facts.
    explicit CDiagramViewFacts(CDiagramView& view) : m_view(view) {}
    bool IsReadOnly() const override { return m_view.GetDiagramDoc().IsReadOnly(); }
    bool HasSelection() const override { return !m_view.GetDiagramDoc().GetSelection().empty(); }
    bool IsDragArmed() const override { return m_view.Modes().GetState().gesture; }
    bool CanUndo() const override { return m_view.GetDiagramDoc().CanUndo(); }
    bool CanRedo() const override { return m_view.GetDiagramDoc().CanRedo(); }
    bool IsModified() const override { return m_view.GetDiagramDoc().IsModified(); }
    int ZoomLevel() const override { return m_view.GetZoomLevel(); }
    bool IsDiagramFormatAvailable() const override { return m_view.IsDiagramFormatAvailable(); }
    bool IsSubmodelDiagram() const override { return m_view.GetDiagramDoc().GetDiagram()->IsSubmodel(); }
    bool IsSolverRunning() const override { return GetTextServices().IsSolverRunning(); }
    std::string DocumentPath() const override { return m_view.GetDiagramDoc().GetPathName(); }
    // The submodel of the context menu built last, not of the current selection; it is empty when
    // that menu's part was no submodel.
    std::string SubmodelPath() const override { return m_view.GetMenuSubmodel().path; }
    bool FileExists(const std::string& path, bool cached) const override
    {
        // The cache is asked only when the caller allows it and a cache exists; otherwise the disk
        // is looked at directly.
        CInfoCaches* caches = cached ? GetTextServices().GetInfoCaches() : nullptr;
        return caches ? caches->FileExistsCached(path) : utils::FileExists(path);
    }
    bool HasModelDocumentation(const std::string& path) const override
    {
        return GetTextServices().HasModelDocumentation(path);
    }
    bool IsModeChecked(int id) const override
    {
        // The part tool's check mark follows the current mode itself, while the other mode
        // commands take theirs from the modes' own command state.
        if (id == static_cast<int>(ID_DIAGRAM_PLACE_PART))
            return m_view.Modes().GetMode() == ModePart;
        return m_view.Modes().GetModeCommandState(static_cast<unsigned int>(id)).checked;
    }

private:
    CDiagramView& m_view;
};

}  // namespace

// Returns the services set before, so that a caller can put them back later. Only the pointer is
// kept: the object stays the caller's and has to live as long as it is set. Null brings the
// default services back.
IDiagramViewServices* SetDiagramViewServices(IDiagramViewServices* services)
{
    return std::exchange(g_diagramViewServices, services);
}

IDiagramViewServices& GetDiagramViewServices()
{
    return g_diagramViewServices ? *g_diagramViewServices : g_defaultDiagramViewServices;
}

// Starts at zoom level 0 with a context for the screen. The callback given to the scroll bars
// drops the cached picture, because that picture holds just the part in view and is stale once the
// view has moved.
CDiagramView::CDiagramView(CDiagramDoc& document)
    : m_document(document),
      m_context(diagramview::ZoomScale(0), 0, 0, &diagram::GetDiagramMapper(gdc::OutputDisplay)),
      m_bars(*this, [this] {
          DropCachedPicture();
          update();
      })
{
    // The modes come first, since the selection handler is built on a reference to them.
    m_modes = std::make_unique<CDiagramEditModes>(document, *this);
    m_select = std::make_unique<CDiagramSelectHandler>(*m_modes);
    m_text = std::make_unique<CDiagramTextCommands>(*this);
    // Qt no longer clears the background before a paint, so paintEvent must cover the client area
    // and the corner between the scroll bars itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events then arrive with no button held too, which the cursor pane and the modes'
    // previews depend on.
    setMouseTracking(true);

    m_facts = std::make_unique<CDiagramViewFacts>(*this);
    RegisterCommands();
}

CDiagramView::~CDiagramView() = default;

QRect CDiagramView::ClientRect() const
{
    return m_bars.ClientRect();
}

QPoint CDiagramView::ScrollPosition() const
{
    return m_bars.Position();
}

void CDiagramView::SetScrollPosition(QPoint position)
{
    m_bars.SetPosition(position);
}

// Keeps the position as well as applying it: until the first paint each resize applies it again,
// so that the layout steps of a window being opened don't lose it.
void CDiagramView::RestoreScrollPosition(QPoint position)
{
    m_restoredScroll = position;
    SetScrollPosition(position);
}

diagram::Point CDiagramView::GetScrollPosition() const
{
    const QPoint scroll = ScrollPosition();
    return {scroll.x(), scroll.y()};
}

diagram::Size CDiagramView::GetClientSize() const
{
    const QRect client = ClientRect();
    return {client.width(), client.height()};
}

void CDiagramView::ScrollBy(int dx, int dy)
{
    DropCachedPicture();
    SetScrollPosition(ScrollPosition() + QPoint(dx, dy));
    update();
}

// Works from the clamped level, so m_level and the scale always agree. The context is replaced
// before UpdateScrollSizes, which measures the diagram with it. The scroll position isn't adapted
// here; ZoomKeepingMiddle does that.
void CDiagramView::SetZoomLevel(int level)
{
    m_level = diagramview::ClampZoomLevel(level);
    m_context = diagram::CDContext(diagramview::ZoomScale(m_level), 0, 0,
                                   &diagram::GetDiagramMapper(gdc::OutputDisplay));
    UpdateScrollSizes();
    InvalidateDiagram();
}

// Remembers which diagram point lies in the middle of the window and scrolls it back there after
// the zoom. With an 800 by 600 client scrolled to (100, 50) the middle is device point (500, 350);
// if the new zoom puts the same diagram point at (1000, 700), the new scroll position is (600,
// 400).
void CDiagramView::ZoomKeepingMiddle(int level)
{
    const QRect client = ClientRect();
    const QPoint half(client.width() / 2, client.height() / 2);
    const QPoint before = ScrollPosition() + half;
    // Has to be worked out before SetZoomLevel, which replaces the context that this conversion
    // needs.
    const diagram::Point middle = m_context.ToLogicalPoint({before.x(), before.y()}, 1);
    SetZoomLevel(level);
    const diagram::Point after = m_context.ToDevicePoint(middle);
    SetScrollPosition(QPoint(after.x, after.y) - half);
    DropCachedPicture();
    update();
}

// Makes the font of a style section for the given scale. A missing face or size falls back on its
// own, so a style that sets just one of them keeps it.
gdc::Font CDiagramView::DiagramFont(const gdc::CGDC& g, int section, double scale) const
{
    IDiagramViewServices& services = GetDiagramViewServices();
    std::string face = services.StyleFontFace(section);
    if (face.empty())
        face = "Arial";
    int size = services.StyleFontSize(section);
    if (size <= 0)
        size = kDiagramDefaultFontSize;
    // The size comes in tenths of a point, so 85 asks for a font of 8.5 points.
    return g.CreatePointFont(diagramview::DiagramFontTenths(size, scale) / 10.0, face);
}

gdc::Rect CDiagramView::GetDiagramExtent() const
{
    return GetDiagramExtent(*m_document.GetDiagram());
}

// Measures the diagram, texts included, at the current zoom on a one-pixel image of the screen's
// resolution, so it can be called outside a paint event. The diagram is a parameter because
// pasting measures one that isn't the document's own.
gdc::Rect CDiagramView::GetDiagramExtent(const diagram::CDDiagram& diagram, const diagram::ReadProgress& progress) const
{
    CDiagramMeasure measure(logicalDpiY());
    gdc::CWindowsGDC g(&measure.painter);
    g.zoom = m_context.GetScale();
    // The drawing and measuring methods for the screen share this cache of text extents.
    g.SetExtentCache(&m_extents);
    const gdc::Font previous = g.SelectFont(DiagramFont(g, DiagramScreenStyleSection, m_context.GetScale()));
    gdc::Rect extent;
    try {
        extent = diagramview::DiagramExtent(g, diagram, m_context, progress);
    } catch (...) {
        // The progress callback can end the measuring with an exception. The font is put back
        // first and the exception goes on to the caller; OnInitialUpdate is the one that handles a
        // cancel.
        g.SelectFont(previous);
        throw;
    }
    g.SelectFont(previous);
    return extent;
}

// Measures once and derives two things from the extent: the total size kept in m_total and the
// area the scroll bars cover. It has to run again after a change of zoom or of the diagram's
// bounds.
void CDiagramView::UpdateScrollSizes(const diagram::ReadProgress& progress)
{
    const gdc::Rect extent = GetDiagramExtent(*m_document.GetDiagram(), progress);
    const gdc::Size total = diagramview::ScrollTotal(extent);
    m_total = {total.cx, total.cy};
    // Objects left of or above the origin can be scrolled to as well: a
    // diagram is never shown only in part.
    const gdc::Rect area = diagramview::ScrollArea(extent);
    m_bars.SetArea(QRect(area.left, area.top, area.Width(), area.Height()));
}

void CDiagramView::DropCachedPicture()
{
    m_pictureValid = false;
}

void CDiagramView::InvalidateDiagram()
{
    // While m_suspended is set the picture isn't even marked stale, so changes made in that time
    // need another call once it is cleared.
    if (m_suspended)
        return;
    DropCachedPicture();
    update();
}

// Leaves the cached picture valid, so following the mouse costs a copy of the image and the
// preview, not a new drawing of the whole diagram.
void CDiagramView::InvalidatePreview()
{
    update();
}

// Draws the visible part of the diagram, with its selection, into m_picture and marks it valid.
// The preview and the rubber band stay out of it, because they change with every mouse move.
void CDiagramView::RenderDiagram()
{
    const QRect client = ClientRect();
    const int perMetre = static_cast<int>(std::lround(logicalDpiY() / 0.0254));
    // The image is made anew only when the client's size or the screen's resolution differs;
    // otherwise its memory is used again and painted over.
    if (m_picture.size() != client.size() || m_picture.dotsPerMeterY() != perMetre) {
        m_picture = QImage(client.size(), QImage::Format_RGB32);
        m_picture.setDotsPerMeterX(perMetre);
        m_picture.setDotsPerMeterY(perMetre);
    }
    {
        // Lives in a block of its own, so that painting on the image has ended before the picture
        // is marked valid and copied to the window.
        QPainter painter(&m_picture);
        const QPoint scroll = ScrollPosition();
        // Drawing uses device points counted from the diagram's origin; the shift brings the
        // scroll position to the image's corner. Scrolled to (100, 50), device point (120, 80)
        // lands on pixel (20, 30).
        painter.translate(-scroll.x(), -scroll.y());
        gdc::CWindowsGDC g(&painter);
        g.zoom = m_context.GetScale();
        g.SetExtentCache(&m_extents);
        diagramview::DiagramPicture picture;
        // The part in view, in those same device points: an 800 by 600 client scrolled to (100,
        // 50) gives (100, 50) to (900, 650).
        picture.visible = {scroll.x(), scroll.y(), scroll.x() + client.width(), scroll.y() + client.height()};
        picture.readOnly = m_document.IsReadOnly();
        picture.font = DiagramFont(g, DiagramScreenStyleSection, m_context.GetScale());
        diagram::CDDiagram& sheet = *m_document.GetDiagram();
        const auto setPixels = [&g, &painter](const std::vector<gdc::Point>& dots, gdc::ColorRef color) {
            // The dots go straight to the painter, past g, so what g still holds back has to be
            // drawn first to keep the order.
            g.Flush();
            QPolygon points(static_cast<int>(dots.size()));
            for (std::size_t i = 0; i < dots.size(); ++i)
                points.setPoint(static_cast<int>(i), dots[i].x, dots[i].y);
            const QPen previous = painter.pen();
            // Width 0 is a cosmetic pen, one pixel wide under any transformation. The earlier pen
            // is put back afterwards because g draws with the same painter.
            painter.setPen(QPen(gdc::ToQColor(color), 0));
            painter.drawPoints(points);
            painter.setPen(previous);
        };
        diagramview::RenderDiagramPicture(g, sheet, &m_document.GetSelection(), &m_document.GetSelectedTags(),
                                          m_document.GetCurrentNode(), m_context, picture, setPixels);
    }
    m_pictureValid = true;
}

void CDiagramView::paintEvent(QPaintEvent* /*event*/)
{
    // The first paint ends the time in which resizes apply the restored scroll position again;
    // later ones must not undo the user's own scrolling.
    m_restoredScroll.reset();
    const QRect client = ClientRect();
    // The size is compared too, so an image made for another client size is never copied to the
    // window.
    if (!m_pictureValid || m_picture.size() != client.size())
        RenderDiagram();
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
    // The corner between the scroll bars.
    painter.fillRect(QRect(client.right() + 1, client.bottom() + 1, width(), height()), palette().window());
    // Keeps the preview and the band off the scroll bars. The shift below lets both be drawn in
    // device points, as in RenderDiagram.
    painter.setClipRect(client);
    const QPoint scroll = ScrollPosition();
    painter.translate(-scroll.x(), -scroll.y());
    gdc::CWindowsGDC g(&painter);
    g.zoom = m_context.GetScale();
    g.SetExtentCache(&m_extents);
    const gdc::Font previous = g.SelectFont(DiagramFont(g, DiagramScreenStyleSection, m_context.GetScale()));
    m_modes->DrawPreview(g, m_context);
    g.SelectFont(previous);
    // The band is drawn with the painter directly, so the preview has to be out of g before it.
    g.Flush();
    if (const std::optional<diagram::Rect> band = m_select->GetRubberBand()) {
        // Over the cached picture, so the band never has to be erased.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // Combining with white by exclusive or inverts each pixel under the line: it shows black
        // on white paper and white on a black line.
        painter.setPen(QPen(Qt::white, 0));
        painter.setBrush(Qt::NoBrush);
        // A band dragged up or to the left has its corners swapped; normalizing puts them in
        // order.
        painter.drawRect(QRect(QPoint(band->left, band->top), QPoint(band->right, band->bottom)).normalized());
    }
}

// The bars are laid out first, because the scroll position depends on the new client area. The
// picture is dropped even if the client keeps its size, as the position may have changed.
void CDiagramView::resizeEvent(QResizeEvent* event)
{
    platform::CView::resizeEvent(event);
    m_bars.Layout();
    if (m_restoredScroll)
        SetScrollPosition(*m_restoredScroll);
    DropCachedPicture();
}

// Turns a position in the window into the device points the modes work with: a click at (20, 30)
// in a view scrolled to (100, 50) becomes (120, 80).
diagram::Point CDiagramView::DevicePoint(const QPointF& client) const
{
    const QPoint at = client.toPoint() + ScrollPosition();
    return {at.x(), at.y()};
}

void CDiagramView::mousePressEvent(QMouseEvent* event)
{
    // Takes the focus before the modes see the press, so that the keys that follow come to this
    // view.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton)
        m_modes->HandlePress(DevicePoint(event->position()), event->modifiers() & Qt::ControlModifier);
    else if (event->button() == Qt::RightButton)
        m_modes->HandleRightPress();
    event->accept();
}

void CDiagramView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_modes->HandleRelease(DevicePoint(event->position()), event->modifiers() & Qt::ControlModifier);
    else if (event->button() == Qt::RightButton)
        OnRightRelease(DevicePoint(event->position()), event->globalPosition().toPoint());
    event->accept();
}

// Both points are kept from the moment of the release, because the menu opens later, when the
// mouse may have moved on. The pending call belongs to the view and is dropped if the view is
// destroyed first.
void CDiagramView::OnRightRelease(diagram::Point device, QPoint global)
{
    // A right press that cancelled a drawing mode shows no menu.
    if (m_modes->ConsumeRightClick() || m_modes->GetMode() != ModeSelect)
        return;
    // Queued: the menu's own loop must not run inside the click's handling.
    QMetaObject::invokeMethod(
        this, [this, device, global] { ShowContextMenu(device, global); }, Qt::QueuedConnection);
}

// Queued as the context menu is: the editing dialog opens after the event that asked for it has
// been handled, and not at all if the view has gone by then.
void CDiagramView::EditSelectedObject(int page)
{
    QMetaObject::invokeMethod(
        this, [this, page] { EditSelectedDiagramObject(*this, page); }, Qt::QueuedConnection);
}

void CDiagramView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_modes->HandleDoubleClick(DevicePoint(event->position()));
    else if (event->button() == Qt::RightButton)
        m_modes->HandleRightPress();
    event->accept();
}

void CDiagramView::mouseMoveEvent(QMouseEvent* event)
{
    // Kept as a member so that the state of the Ctrl key is known outside this event too; key
    // presses update it as well.
    m_ctrlDown = event->modifiers() & Qt::ControlModifier;
    m_modes->HandleMove(DevicePoint(event->position()), event->modifiers() & Qt::AltModifier);
    // The pane's text is read from the cursor point in the modes' state, so it is refreshed after
    // the modes have handled the move.
    ShowCursorPane();
    event->accept();
}

// Tries three uses in turn: a command's shortcut, which ends the handling, then a key the modes
// know, then a typed character. What none of them takes goes to the base class.
void CDiagramView::keyPressEvent(QKeyEvent* event)
{
    // Leaves out Qt's other flags, above all the one for the keypad; with it set, the comparisons
    // for exactly Ctrl or no modifier below would fail.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    m_ctrlDown = modifiers & Qt::ControlModifier;
    // Plus and minus zoom, the keypad's and the main keyboard's; the frame's accelerators give undo, redo and the
    // clipboard's keys, which a key sent to the window itself must reach too.
    const bool noCtrlAlt = !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
    // Zero means that no command matches. Shift is let through for plus and minus, since many
    // keyboards need it to type a plus.
    int id = 0;
    if (event->key() == Qt::Key_Plus && noCtrlAlt)
        id = ZoomInCommand;
    else if (event->key() == Qt::Key_Minus && noCtrlAlt)
        id = ZoomOutCommand;
    else if (event->key() == Qt::Key_Z && modifiers == Qt::ControlModifier)
        id = platform::cmd::EditUndo;
    else if (event->key() == Qt::Key_Y && modifiers == Qt::ControlModifier)
        id = platform::cmd::EditRedo;
    else if (event->key() == Qt::Key_A && modifiers == Qt::ControlModifier)
        id = static_cast<int>(ID_DIAGRAM_SELECT_ALL);
    else if (event->key() == Qt::Key_C && modifiers == Qt::ControlModifier)
        id = diagramcmd::Copy;
    else if (event->key() == Qt::Key_X && modifiers == Qt::ControlModifier)
        id = diagramcmd::Cut;
    else if (event->key() == Qt::Key_V && modifiers == Qt::ControlModifier)
        id = diagramcmd::Paste;
    else if (event->key() == Qt::Key_Delete && modifiers == Qt::NoModifier)
        id = static_cast<int>(ID_DIAGRAM_DELETE);
    if (id != 0) {
        // As from the menu: not while disabled.
        platform::CmdUI state(id);
        // The key counts as handled even when the command is disabled, so a plus at the highest
        // zoom isn't passed on to the modes as a typed character.
        if (UpdateCommand(state) && state.IsEnabled())
            ExecuteCommand(id);
        event->accept();
        return;
    }
    const EditKey key = DiagramEditKeyOf(event->key());
    // Doesn't end the handling: Space reaches the modes as a key here and again as a character
    // below.
    if (key != EditKey::Other)
        m_modes->OnKeyDown(key, modifiers & Qt::ControlModifier, modifiers & Qt::ShiftModifier, event->isAutoRepeat());
    const QString text = event->text();
    // Takes single UTF-16 units only, so longer input is not passed on, and leaves out characters
    // typed with Ctrl or Alt held.
    if (text.size() == 1 && !(modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        m_modes->OnChar(text.at(0).unicode());
    if (key != EditKey::Other || !text.isEmpty()) {
        event->accept();
        return;
    }
    platform::CView::keyPressEvent(event);
}

void CDiagramView::keyReleaseEvent(QKeyEvent* event)
{
    const EditKey key = DiagramEditKeyOf(event->key());
    if (key != EditKey::Other) {
        m_modes->OnKeyUp(key, event->modifiers() & Qt::ControlModifier, event->isAutoRepeat());
        event->accept();
        return;
    }
    platform::CView::keyReleaseEvent(event);
}

// The event is accepted even if the view can't scroll any further, so that the wheel doesn't go on
// to a parent window.
void CDiagramView::wheelEvent(QWheelEvent* event)
{
    // The wheel only scrolls; zooming is the commands' and the keypad's.
    m_bars.Scroll(*event, [](int) {});
    event->accept();
}

void CDiagramView::contextMenuEvent(QContextMenuEvent* event)
{
    // The release of the right button opens the menu: mouse events that
    // were sent rather than made by the window system bring no such event.
    event->accept();
}

// Tooltips are answered here and not set on the widget, because the text depends on what lies
// under the cursor. Over the scroll bars the text stays empty, which hides a tooltip still
// showing.
bool CDiagramView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::string text = ClientRect().contains(help->pos()) ? m_modes->GetTooltipAtCursor() : std::string();
        if (text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdString(text), this, {}, kDiagramTooltipMs);
        return true;
    }
    return platform::CView::event(event);
}

void CDiagramView::focusInEvent(QFocusEvent* event)
{
    platform::CView::focusInEvent(event);
    // A window closing has left its document already.
    if (GetDocument())
        m_text->OnSetFocus();
}

// Measures the diagram, which the scroll area depends on, and then scrolls to its start. When the
// user cancels, the rest is skipped and the window closes.
void CDiagramView::OnInitialUpdate()
{
    platform::CView::OnInitialUpdate();
    // A large diagram that is being opened is measured under its progress
    // item: a Cancel then closes the window that has only just come.
    const diagram::ReadProgress progress = DiagramOpeningProgress(90, 100);
    try {
        UpdateScrollSizes(progress);
        // The callback returns true for a cancel, so one that comes after the last measuring step
        // still counts. An empty callback means that no progress is shown and nothing can be
        // cancelled.
        if (progress && !progress(100))
            throw diagram::read_cancelled();
    } catch (const diagram::read_cancelled&) {
        // The window is closed from the event loop, after this call has returned, as the code that
        // called it is still at work on the view. The timer doesn't fire if the view is gone by
        // then.
        QTimer::singleShot(0, this, [this] {
            if (platform::CMDIChildFrame* frame = GetParentFrame())
                frame->CloseWithoutAsking();
        });
        return;
    }
    // A diagram opens at its top-left corner.
    SetScrollPosition(m_bars.Area().topLeft());
    InvalidateDiagram();
}

void CDiagramView::OnUpdate(platform::CViewBase* /*sender*/, long hint, void* /*hintObject*/)
{
    if (hint == CDiagramDoc::HintScrollSizes)
        UpdateScrollSizes();
    // Everything else (an edit, undo, new styles) draws the diagram anew.
    InvalidateDiagram();
}

// The dialog for placing parts has to know which view its symbol goes to, so it is told of the
// active view and given null when this one stops being active.
void CDiagramView::OnActivateView(bool active)
{
    if (IPlacePartHost* host = GetPlacePartHost())
        if (CDiagramPlacePartDlg* dialog = host->GetPlacePartDlg())
            dialog->SetActiveView(active ? this : nullptr);
    if (!active)
        m_modes->OnDeactivate();
}

// Works as a switch for the window of parts. When it opens, the tree is refreshed, the selection
// and any gesture end, the chosen symbol is handed over and the mode changes to placing parts.
void CDiagramView::PlacePart()
{
    // Runs before the window is shown or hidden, so the symbol held so far is let go in both
    // cases.
    m_modes->ReleasePlacedSymbol();
    IPlacePartHost* host = GetPlacePartHost();
    CDiagramPlacePartDlg* dialog = host ? host->GetPlacePartDlg() : nullptr;
    // Hiding the window leaves the tool as it is.
    if (!dialog || !host->TogglePlacePart())
        return;
    dialog->RefreshTree();
    m_document.ClearSelection();
    // A chain of links still being drawn ends, as with the other tools.
    DiagramEditState& state = m_modes->GetState();
    state.gesture = false;
    state.previewPosition = NoPreview;
    dialog->PlaceSelectedSymbol();
    m_modes->SetMode(ModePart);
    InvalidateDiagram();
}

// m_fakeCursor, when set, takes the place of the real mouse here and in the two methods below. It
// is in client coordinates, without the scroll position.
bool CDiagramView::IsCursorInClient() const
{
    return ClientRect().contains(m_fakeCursor ? *m_fakeCursor : mapFromGlobal(QCursor::pos()));
}

diagram::Point CDiagramView::GetCursorClientPoint() const
{
    const QPoint at = m_fakeCursor ? *m_fakeCursor : mapFromGlobal(QCursor::pos());
    return {at.x(), at.y()};
}

void CDiagramView::SetCursorClientPoint(diagram::Point client)
{
    if (m_fakeCursor) {
        m_fakeCursor = QPoint(client.x, client.y);
        return;
    }
    // Some window systems ignore the move.
    QCursor::setPos(mapToGlobal(QPoint(client.x, client.y)));
}

// The shapes are named by the direction of resizing: SizeNWSE is the diagonal from the top left to
// the bottom right, which Qt calls SizeFDiag.
void CDiagramView::SetCursorShape(EditCursor shape)
{
    switch (shape) {
    case EditCursor::SizeWE:
        setCursor(Qt::SizeHorCursor);
        break;
    case EditCursor::SizeNS:
        setCursor(Qt::SizeVerCursor);
        break;
    case EditCursor::SizeNWSE:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case EditCursor::Arrow:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

void CDiagramView::TakeFocus()
{
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void CDiagramView::HideTooltip()
{
    QToolTip::hideText();
}

// While the mouse is grabbed its events come to this view even from outside the window, so that a
// drag can be followed there. Every grab needs its release, or other windows get no mouse events.
void CDiagramView::CaptureMouse(bool capture)
{
    if (capture)
        grabMouse();
    else
        releaseMouse();
}

// Lends the caller a context set up as for drawing on the screen, with the same zoom, font and
// cache, so measured texts match the drawn ones. The context lives only during the call; the
// callback must not keep a reference to it.
void CDiagramView::MeasureWith(const std::function<void(gdc::CGDC&)>& use) const
{
    CDiagramMeasure measure(logicalDpiY());
    gdc::CWindowsGDC g(&measure.painter);
    g.zoom = m_context.GetScale();
    g.SetExtentCache(&m_extents);
    const gdc::Font previous = g.SelectFont(DiagramFont(g, DiagramScreenStyleSection, m_context.GetScale()));
    use(g);
    g.SelectFont(previous);
}

// ---- Printing -------------------------------------------------------------

int CDiagramView::PageCount(QPrinter& printer)
{
    // Gives 0 for a diagram without objects, which CheckSomethingToPrint relies on, and otherwise
    // counts the pages its bounds take up at this printer's resolution.
    const diagram::CDDiagram& sheet = *m_document.GetDiagram();
    const bool empty = sheet.GetParts().empty() && sheet.GetConnectors().empty() && sheet.GetBusEntries().empty() &&
                       sheet.GetLabels().empty() && sheet.GetTextNotes().empty() && sheet.GetRectangles().empty();
    if (empty)
        return 0;
    const int dpi = printer.resolution();
    const QSize page = printer.pageRect(QPrinter::DevicePixel).size().toSize();
    // The scale follows from the printer's resolution, so 600 dpi gives 0.6. The screen's zoom has
    // no part in it.
    const diagram::CDContext print(dpi * 0.001, 0, 0, &diagram::GetDiagramMapper(gdc::OutputPrint));
    CDiagramMeasure measure(dpi);
    gdc::CWindowsGDC g(&measure.painter);
    const gdc::Font previous = g.SelectFont(DiagramFont(g, DiagramPrintStyleSection, 0.1));
    // OnPrint measures in the same way, with the same scale, font and arguments. The two have to
    // stay alike, or the number of pages announced differs from those drawn.
    const gdc::Rect bounds = sheet.GetBoundingRect(g, print, nullptr, false);
    g.SelectFont(previous);
    return diagramview::ComputePageCounts(page.width(), page.height(), dpi, bounds).Total();
}

// Draws one page: the header first, then the piece of the diagram that falls on it. The page
// number counts from 0, while the header and PlacePage count from 1. The bounds are measured anew
// for each page, so no state has to be kept between calls.
void CDiagramView::OnPrint(QPainter& painter, QPrinter& printer, int page)
{
    const diagram::CDDiagram& sheet = *m_document.GetDiagram();
    const int dpi = printer.resolution();
    const QSize size = printer.pageRect(QPrinter::DevicePixel).size().toSize();
    const gdc::Rect whole{0, 0, size.width(), size.height()};
    const diagram::CDContext print(dpi * 0.001, 0, 0, &diagram::GetDiagramMapper(gdc::OutputPrint));
    gdc::Rect bounds;
    {
        CDiagramMeasure measure(dpi);
        gdc::CWindowsGDC g(&measure.painter);
        const gdc::Font previous = g.SelectFont(DiagramFont(g, DiagramPrintStyleSection, 0.1));
        bounds = sheet.GetBoundingRect(g, print, nullptr, false);
        g.SelectFont(previous);
    }
    const diagramview::PageCounts counts = diagramview::ComputePageCounts(whole.Width(), whole.Height(), dpi, bounds);
    if (counts.Total() <= 0)
        return;
    {
        // In a block of its own, so that this context is gone before the painter's clip and origin
        // change below.
        gdc::CWindowsGDC g(&painter);
        diagramview::HeaderTexts texts;
        texts.date = QDate::currentDate().toString("dd/MM/yyyy").toStdString();
        texts.title = diagramview::PrintTitle(m_document.GetPathName(), sheet.GetTitle());
        texts.page = diagramview::PageText(page + 1, counts.Total());
        diagramview::DrawPrintHeader(g, whole, dpi, texts);
    }
    const diagramview::PagePlacement placement = diagramview::PlacePage(whole, dpi, counts.across, page + 1);
    // Saved and restored around the diagram, so that the clip and the shift don't carry over to
    // what is painted next.
    painter.save();
    painter.setClipRect(QRect(placement.clip.left, placement.clip.top, placement.clip.Width(),
                              placement.clip.Height()),
                        Qt::IntersectClip);
    painter.translate(placement.origin.x, placement.origin.y);
    {
        gdc::CWindowsGDC g(&painter);
        const gdc::Font previous = g.SelectFont(DiagramFont(g, DiagramPrintStyleSection, 0.1));
        gdc::Rect shown = placement.clip;
        // The clip is in page coordinates, but drawing happens after the shift, so the origin is
        // taken off. A clip from (100, 100) to (1100, 900) with origin (-900, 100) shows the part
        // of the diagram from (1000, 0) to (2000, 800).
        shown = {shown.left - placement.origin.x, shown.top - placement.origin.y, shown.right - placement.origin.x,
                 shown.bottom - placement.origin.y};
        sheet.Draw(g, print, nullptr, nullptr, false, &shown);
        g.SelectFont(previous);
    }
    painter.restore();
}

bool CDiagramView::CheckSomethingToPrint(QPrinter& printer)
{
    if (PageCount(printer) > 0)
        return true;
    utils::ShowMessage("The diagram has nothing to print.", utils::MessageStyle::IconInformation);
    return false;
}

bool CDiagramView::PrintDiagram(QPrinter& printer)
{
    // Checked here as well as before the dialog: the user may have chosen another printer or paper
    // there, and the direct print command comes without any check.
    if (!CheckSomethingToPrint(printer))
        return false;
    Print(printer);
    return true;
}

void CDiagramView::OnFilePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    // Asked before the dialog opens, so nobody goes through the print settings of an empty
    // diagram.
    if (!CheckSomethingToPrint(printer))
        return;
    QPrintDialog dialog(&printer, this);
    // F1 there explains the Print command.
    dialog.setProperty(platform::kHelpCommandProperty, platform::cmd::FilePrint);
    if (dialog.exec() == QDialog::Accepted)
        PrintDiagram(printer);
}

void CDiagramView::OnFilePrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!CheckSomethingToPrint(printer))
        return;
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for its pages again when its settings change, such as the paper's
    // orientation, so each request prints the whole document anew to the printer it passes.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { Print(*target); });
    preview.exec();
}

// ---- Commands ----------------------------------------------------------

void CDiagramView::RegisterCommands()
{
    // Gives each row of the table an update rule, and a handler where the row has one; a row
    // without a handler only shows state. A new command needs a row there and no change here.
    for (const DiagramCommandRow& row : DiagramCommandTable()) {
        if (row.handler)
            OnCommand(row.id, [this, handler = row.handler, id = row.id] { handler(*this, id); });
        // Runs whenever the command's state is asked for, long after this loop. It holds the row
        // by reference, so the table has to live as long as the view.
        OnUpdate(row.id, [this, &row](platform::CmdUI& ui) {
            ui.Enable(IsDiagramCommandEnabled(row.enable, *m_facts));
            if (row.check == DiagramCheck::Mode)
                ui.SetCheck(m_facts->IsModeChecked(row.id) ? 1 : 0);
            else if (row.check == DiagramCheck::SubmodelFlag)
                ui.SetCheck(m_document.GetDiagram()->IsSubmodel() ? 1 : 0);
            if (row.id == diagramcmd::CursorPane)
                ui.SetText(GetCursorPaneText());
        });
    }
    // The framework's printing without the dialog, which no menu offers.
    OnCommand(platform::cmd::FilePrintDirect, [this] {
        // A printer made without a dialog is the system's default one.
        QPrinter printer(QPrinter::HighResolution);
        PrintDiagram(printer);
    });
}

void CDiagramView::RunModeCommand(int id)
{
    m_modes->OnModeCommand(static_cast<unsigned int>(id));
}

void CDiagramView::UndoEdit()
{
    m_document.Undo();
    // The diagram brought back may have other bounds than the one it replaces, so the scroll areas
    // are worked out again; RedoEdit does the same.
    m_document.UpdateAllScrollSizes();
}

void CDiagramView::RedoEdit()
{
    m_document.Redo();
    m_document.UpdateAllScrollSizes();
}

void CDiagramView::DeleteSelection()
{
    m_select->DeleteSelection();
    m_document.InvalidateViews();
}

// Looks every part's symbol up again in the libraries. A part whose symbol is found gets the new
// one and is connected again, a part that never had a symbol is left alone, and the rest are
// removed and named to the user.
void CDiagramView::RefreshLibraries()
{
    // Taken before the first change, so that one undo brings back the replaced symbols and the
    // removed parts alike.
    m_document.PushUndoState();
    CInfoCaches* caches = GetTextServices().GetInfoCaches();
    if (caches)
        caches->ClearInfoCaches();
    const std::string folder = utils::GetFolder(m_document.GetPathName());
    diagram::CDDiagram& sheet = *m_document.GetDiagram();
    diagram::ILibrarySymbols& symbols = GetDiagramSymbols();
    // The pointers are collected first because removing a part in the loop below changes the list
    // that GetParts returns.
    std::vector<diagram::CDPart*> parts;
    for (diagram::CDPart& part : sheet.GetParts())
        parts.push_back(&part);
    std::string removed;
    for (diagram::CDPart* part : parts) {
        const std::string library = part->GetSymbol().GetLibraryName();
        const std::string name = part->GetSymbol().GetName();
        diagram::CDSymbol* symbol = symbols.FindLibrarySymbol(library, name, folder);
        if (symbol) {
            part->ReplaceSymbol(symbol, sheet);
            sheet.ConnectPins(*part);
            continue;
        }
        // A part that had no symbol yet stays as it was read.
        if (part->GetSymbol().IsPlaceholder())
            continue;
        // Builds the list for the message, such as "R1, U2"; the text has to be read before the
        // part is detached.
        removed += (removed.empty() ? "" : ", ") + part->GetNameTag().GetText();
        // The selection and the selected tags hold plain pointers into the part, so both have to
        // let go of it before it is detached.
        m_document.GetSelection().erase(part);
        for (diagram::CDTag* tag : {&part->GetNameTag(), &part->GetValueTag()})
            m_document.GetSelectedTags().erase(tag);
        part->Detach(sheet, true);
    }
    m_document.UpdateAllScrollSizes();
    InvalidateDiagram();
    // A diagram saved without them would lose them unnoticed.
    if (!removed.empty())
    {
        std::string message = DiagramRemovedPartsMessage;
        utils::FormatPlaceholder(message, removed);
        utils::ShowMessage(message, utils::MessageStyle::IconWarning);
    }
}

void CDiagramView::ToggleSubmodelFlag()
{
    // Taken before the flag changes, so that the switch can be undone like any other edit.
    m_document.PushUndoState();
    diagram::CDDiagram& sheet = *m_document.GetDiagram();
    sheet.SetSubmodel(!sheet.IsSubmodel());
    m_document.UpdateTitle();
    m_document.InvalidateViews();
}

// Opens a file that belongs to the diagram, found by giving the diagram's own path another
// extension. A diagram that has no path yet has no such files, so nothing happens.
void CDiagramView::ShowCompanion(int id)
{
    const std::string path = m_document.GetPathName();
    if (path.empty())
        return;
    ITextServices& services = GetTextServices();
    const std::string listing = utils::ChangeExtension(path, utils::FileExtensions::Listing);
    switch (id) {
    case textcmd::ResultText:
        services.ShowDocument(doctemplate::ResultText, listing);
        break;
    case textcmd::ResultPlot:
        services.ShowDocument(doctemplate::Plot, listing);
        break;
    case textcmd::SemisymbolicResults:
        // The command belongs to the view of the results: the listing is opened first and the same
        // command is then run there.
        if (platform::CViewBase* view = services.ShowDocument(doctemplate::ResultText, listing))
            view->ExecuteCommand(textcmd::SemisymbolicResults);
        break;
    case textcmd::LoadLayout:
        services.RestoreLayoutFile(utils::ChangeExtension(path, utils::FileExtensions::Layout));
        break;
    case textcmd::ViewPdf:
        services.OpenWithViewer("pdf", utils::ChangeExtension(path, utils::FileExtensions::Pdf));
        break;
    case textcmd::ViewHtml:
        services.ShowModelDocumentation(path);
        break;
    default:
        break;
    }
}

// Works on the part remembered by BuildContextMenu, so a menu has to be built before these
// commands mean anything.
void CDiagramView::RunContextCommand(int id)
{
    ITextServices& services = GetTextServices();
    const DiagramMenuSubmodel& submodel = m_menuSubmodel;
    // Handled ahead of the check for a submodel path below, because any part has a symbol,
    // submodel or not.
    if (id == diagramcmd::EditSymbol) {
        CInfoCaches* caches = services.GetInfoCaches();
        const std::string folder = utils::GetFolder(m_document.GetPathName());
        diagram::CDLibrary* library = caches ? caches->FindSymbolLibrary(m_menuLibrary, folder) : nullptr;
        // Without a library found, or with one that has no file behind it, there is nothing to
        // open.
        if (!library || library->GetPath().empty())
            return;
        if (platform::CViewBase* view = services.ShowDocument(doctemplate::SymbolLibrary, library->GetPath()))
            GetDiagramViewServices().SelectLibrarySymbol(*view, m_menuSymbol);
        return;
    }
    if (submodel.path.empty())
        return;
    switch (id) {
    case textcmd::ViewSubmodelText: {
        const std::pair<int, int> range{submodel.range[0], submodel.range[1]};
        // A range starting at -1 means that the submodel has a file of its own, and the viewer
        // gets no range. Otherwise the submodel is declared inside a larger text and the viewer is
        // told which piece it is.
        CModelViewerDialog dialog(submodel.path, submodel.range[0] != -1 ? &range : nullptr, this);
        dialog.DoModal();
        break;
    }
    case textcmd::SubmodelPdf:
        services.OpenWithViewer("pdf", utils::ChangeExtension(submodel.path, utils::FileExtensions::Pdf));
        break;
    case textcmd::SubmodelHtml:
        services.ShowModelDocumentation(submodel.path);
        break;
    case textcmd::EditSubmodelDiagram:
        services.ShowDocument(doctemplate::Diagram,
                              utils::ChangeExtension(submodel.path, utils::FileExtensions::Diagram));
        break;
    case textcmd::EditSubmodelText: {
        const int index = HasProblemExtension(submodel.path) ? doctemplate::Problem : doctemplate::Submodel;
        // Gives null both when nothing was opened and when the opened view is not a text editor;
        // the cursor can't be placed in either case.
        auto* view = dynamic_cast<editkit::CCrystalEditView*>(services.ShowDocument(index, submodel.path));
        if (!view || !view->GetTextBuffer())
            return;
        // Puts the cursor on the submodel's name; a negative offset counts as the start of the
        // text.
        view->SetCursorPos(view->GetTextBuffer()->OffsetToPosition(std::max<std::int64_t>(0, submodel.headerOffset)));
        view->GetEditor()->ensureCursorVisible();
        break;
    }
    default:
        break;
    }
}

void CDiagramView::ShowCursorPane()
{
    platform::CApplication* application = platform::CApplication::Instance();
    platform::CMDIFrame* frame = application ? application->MainFrame() : nullptr;
    // Pane numbers start at 0, so the frame must have at least three panes for this one to exist.
    if (frame && frame->StatusPaneCount() > DiagramCursorPaneIndex)
        frame->SetStatusText(DiagramCursorPaneIndex, QString::fromStdString(GetCursorPaneText()));
}

std::string CDiagramView::GetCursorPaneText() const
{
    const diagram::Point at = m_modes->GetState().cursorPoint;
    // The view can scroll left of and above the origin, where coordinates are negative; the pane
    // shows those as 0, so (-20, 15) reads as 0 and 15.
    return CursorPaneText(std::max(0, at.x), std::max(0, at.y));
}

// ---- Clipboard and export -----------------------------------------------

DiagramFontChoice CDiagramView::StyleFont(int section) const
{
    // Takes over only what the style really sets; a missing face or size keeps the default of
    // DiagramFontChoice, not the ones that DiagramFont uses.
    IDiagramViewServices& services = GetDiagramViewServices();
    DiagramFontChoice font;
    const std::string face = services.StyleFontFace(section);
    if (!face.empty())
        font.face = face;
    if (const int size = services.StyleFontSize(section); size > 0)
        font.size = size;
    return font;
}

bool CDiagramView::IsDiagramFormatAvailable() const
{
    return platform::IsClipboardFormatAvailable(DiagramClipboardFormat());
}

std::string CDiagramView::GetSelectionText() const
{
    return DiagramSelectionText(*m_document.GetDiagram(), m_document.GetSelection());
}

void CDiagramView::CopySelectionText()
{
    if (m_document.GetSelection().empty())
        return;
    platform::SetClipboardText(GetSelectionText(), DiagramClipboardFormat());
}

QImage CDiagramView::GetSelectionImage() const
{
    return DiagramSelectionImage(*m_document.GetDiagram(), m_document.GetSelection(), m_document.GetSelectedTags(),
                                 StyleFont(DiagramScreenStyleSection));
}

void CDiagramView::CopyAsBitmap()
{
    // Every setting replaces the whole clipboard: the text goes again with
    // the picture in the same setting.
    if (m_document.GetSelection().empty())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QImage image = GetSelectionImage();
    // If no image could be made, the text still goes to the clipboard by itself.
    platform::SetClipboardContents({{DiagramClipboardFormat(), GetSelectionText()}}, image.isNull() ? nullptr : &image);
    QGuiApplication::restoreOverrideCursor();
}

// The second call replaces what the first one set, but it carries the text again, so the clipboard
// ends up with both text and picture.
void CDiagramView::OnEditCopy()
{
    CopySelectionText();
    CopyAsBitmap();
}

// The copy has to come first, since it reads the selection that is then deleted. Unlike Copy, this
// puts no picture on the clipboard.
void CDiagramView::OnEditCut()
{
    CopySelectionText();
    DeleteSelection();
}

void CDiagramView::OnEditPaste()
{
    const std::string text = platform::GetClipboardText(DiagramClipboardFormat());
    // The pasted diagram's size is measured by this view, so that it is worked out at the current
    // zoom and with the screen's font.
    PasteDiagramText(m_document, text, m_context,
                     [this](const diagram::CDDiagram& diagram) { return GetDiagramExtent(diagram); });
}

void CDiagramView::WriteEps(const std::string& path, const diagram::CDDiagram& diagram) const
{
    // An export is measured apart from the screen, with the font of the export style, so the file
    // doesn't depend on the view's zoom.
    gdc::CQtMeasureDC measure;
    WriteDiagramEps(path, diagram, measure, StyleFont(DiagramExportStyleSection));
}

void CDiagramView::ExportPostScript()
{
    FilterList filters;
    AddStringFilter(filters, 3245);
    AddStringFilter(filters, 3239);
    const std::string& documentPath = m_document.GetPathName();
    // A diagram that was never saved has no path, so its title gives the suggested name.
    const std::string name = utils::GetBaseName(documentPath.empty() ? m_document.GetTitle() : documentPath);
    const std::string folder = utils::GetFolder(documentPath);
    platform::FileDialogRequest request;
    request.open = false;
    request.title = "Export to PostScript";
    request.filter = JoinFileFilters(filters);
    const std::string file = utils::ChangeExtension(name, utils::FileExtensions::EncapsulatedPostScript);
    // Suggests the diagram's own folder: "/work/amp" leads to "/work/amp" with the PostScript
    // extension. Without a folder the bare file name is offered.
    request.initialPath = folder.empty() ? file : folder + "/" + file;
    const std::string chosen = platform::AskFileName(request);
    if (chosen.empty())
        return;
    // The question is asked here, after the file dialog; any answer but Yes ends the export with
    // the file untouched.
    if (utils::FileExists(chosen)) {
        std::string question = utils::LoadStringResource(IDS_REPLACE_DIAGRAM_FILE);
        utils::FormatPlaceholder(question, chosen);
        if (utils::ShowMessage(question, utils::MessageStyle::YesNo | utils::MessageStyle::IconQuestion) !=
            utils::MessageResult::Yes)
            return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        WriteEps(chosen, *m_document.GetDiagram());
    } catch (const std::exception& error) {
        // The wait cursor goes before the message appears, as the user has to answer it with the
        // mouse.
        QGuiApplication::restoreOverrideCursor();
        utils::ShowMessage(error.what(), utils::MessageStyle::IconError);
        return;
    }
    QGuiApplication::restoreOverrideCursor();
}

// ---- Context menu --------------------------------------------------------

std::unique_ptr<QMenu> CDiagramView::BuildContextMenu(diagram::Point device)
{
    // Returns null when no part lies at the point. Otherwise it also changes the view's state: it
    // selects the part and remembers its symbol and submodel for RunContextCommand.
    const diagram::Point at = m_context.ToLogicalPoint(device, 1);
    diagram::CDPart* part = m_document.GetDiagram()->FindPartAt(at);
    if (!part)
        return nullptr;
    PartMenuFacts facts;
    facts.partName = part->GetNameTag().GetText();
    facts.symbolName = part->GetSymbol().GetName();
    facts.libraryName = part->GetSymbol().GetLibraryName();
    m_menuLibrary = facts.libraryName;
    m_menuSymbol = facts.symbolName;
    // The part under the mouse becomes the whole selection, so that commands in the menu that work
    // on the selection apply to it alone.
    m_select->SelectOnly(part);
    InvalidateDiagram();
    // Cleared for every menu, so that the submodel of an earlier one isn't used for this part. It
    // has to be filled before the rows are made, because their enabling rules ask for its path.
    m_menuSubmodel = DiagramMenuSubmodel();
    if (part->IsSubmodel()) {
        if (CSystemInfo* info = m_document.ResolveSubmodelInfo(part->GetSubmodelName())) {
            facts.submodel = true;
            // The name found in the text is preferred; the one written on the part serves when
            // that is empty.
            facts.submodelName = info->systemName.empty() ? part->GetSubmodelName() : info->systemName;
            m_menuSubmodel.name = facts.submodelName;
            m_menuSubmodel.path = info->GetPath();
            m_menuSubmodel.headerOffset = info->namePosition.IsValid() ? info->namePosition.from : 0;
            // A submodel with a parent is declared within the parent's text. The place of that
            // declaration is kept, so that the viewer can show just this piece of the file.
            if (CSystemInfo* owner = info->parent) {
                const int index = owner->IndexOfLocalSubmodel(info);
                // The index is checked at both ends and the entry for null, so a submodel not
                // listed with its parent simply gets no range.
                if (index >= 0 && static_cast<std::size_t>(index) < owner->localSubmodelDeclarations.size() &&
                    owner->localSubmodelDeclarations[static_cast<std::size_t>(index)]) {
                    const TextPosition& position =
                        owner->localSubmodelDeclarations[static_cast<std::size_t>(index)]->position;
                    m_menuSubmodel.range[0] = position.from;
                    m_menuSubmodel.range[1] = position.to;
                    m_menuSubmodel.range[2] = position.line;
                    m_menuSubmodel.range[3] = position.column;
                }
            }
            // Gives back the reference taken by ResolveSubmodelInfo. What the menu needs was
            // copied out before, as info may not be used after this.
            info->Release();
        }
    }
    // Owned by the caller alone: a child of the window would be deleted twice
    // when the window goes first.
    auto menu = std::make_unique<QMenu>();
    bool first = true;
    for (const MenuRow& row : BuildPartContextMenu(facts)) {
        if (row.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(row.text));
        action->setProperty("commandId", row.id);
        // Asks the same update rules as the main menu, so that a row here is enabled exactly when
        // its command is.
        platform::CmdUI state(row.id);
        UpdateCommand(state);
        action->setEnabled(state.IsEnabled());
        // The first command becomes the default one, which Qt shows in bold; separators don't
        // count as the first.
        if (first)
            menu->setDefaultAction(action);
        first = false;
        // The id is copied because the row belongs to a list that is gone once this method
        // returns.
        connect(action, &QAction::triggered, this, [this, id = row.id] { ExecuteCommand(id); });
    }
    return menu;
}

// Builds the menu, gives it its pictures and runs it at the given place on the screen. The menu is
// destroyed on return, after exec has waited for it to close.
void CDiagramView::ShowContextMenu(diagram::Point device, QPoint global)
{
    std::unique_ptr<QMenu> menu = BuildContextMenu(device);
    if (!menu)
        return;
    ui::CMenuSpawn spawn(true);
    if (platform::CApplication* application = platform::CApplication::Instance())
        spawn.SetPictureSource([application](int command) {
            // The icons are those of the application's own actions for the same commands; a
            // command without an action gets an empty icon.
            const QAction* action = application->Commands().FindAction(command);
            return action ? action->icon() : QIcon();
        });
    spawn.RemapMenu(menu.get());
    menu->exec(global);
}

}  // namespace vexdesk
