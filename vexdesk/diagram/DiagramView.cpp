#include "vexdesk/diagram/DiagramView.h"

#include "diagram/Diagram.h"
#include "platform/StandardCommands.h"
#include "platform/gdc/qt/WindowsGDC.h"
#include "utils/MessageSink.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramPlacePartDlg.h"
#include "vexdesk/diagram/DiagramTextCommands.h"
#include "vexdesk/diagram/DiagramPropsDlgs.h"
#include "vexdesk/diagram/core/DiagramViewDrawing.h"

#include <QCursor>
#include <QDate>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace vexdesk {

namespace {

IDiagramViewServices g_defaultDiagramViewServices;
IDiagramViewServices* g_diagramViewServices = nullptr;

constexpr int kDiagramDefaultFontSize = 8;
constexpr int kDiagramTooltipMs = 10000;

// A painter over a one-pixel image of the resolution, for measuring texts
// where no window or printer may be painted on.
struct CDiagramMeasure {
    explicit CDiagramMeasure(int dpi) : image(1, 1, QImage::Format_RGB32)
    {
        const int perMetre = static_cast<int>(std::lround(dpi / 0.0254));
        image.setDotsPerMeterX(perMetre);
        image.setDotsPerMeterY(perMetre);
        painter.begin(&image);
    }
    QImage image;
    QPainter painter;
};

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

}  // namespace

IDiagramViewServices* SetDiagramViewServices(IDiagramViewServices* services)
{
    return std::exchange(g_diagramViewServices, services);
}

IDiagramViewServices& GetDiagramViewServices()
{
    return g_diagramViewServices ? *g_diagramViewServices : g_defaultDiagramViewServices;
}

CDiagramView::CDiagramView(CDiagramDoc& document)
    : m_document(document),
      m_context(diagramview::ZoomScale(0), 0, 0, &diagram::GetDiagramMapper(gdc::OutputDisplay)),
      m_bars(*this, [this] {
          DropCachedPicture();
          update();
      })
{
    m_modes = std::make_unique<CDiagramEditModes>(document, *this);
    m_select = std::make_unique<CDiagramSelectHandler>(*m_modes);
    m_text = std::make_unique<CDiagramTextCommands>(*this);
    InstallDiagramTextCommands(*this, *m_text);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);

    OnCommand(ZoomInCommand, [this] { SetZoomLevel(m_level + 1); });
    OnUpdate(ZoomInCommand, [this](platform::CmdUI& ui) { ui.Enable(m_level < diagramview::MaxZoomLevel); });
    OnCommand(ZoomOutCommand, [this] { SetZoomLevel(m_level - 1); });
    OnUpdate(ZoomOutCommand, [this](platform::CmdUI& ui) { ui.Enable(m_level > diagramview::MinZoomLevel); });
    OnCommand(platform::cmd::EditUndo, [this] {
        m_document.Undo();
        m_document.UpdateAllScrollSizes();
    });
    OnUpdate(platform::cmd::EditUndo, [this](platform::CmdUI& ui) { ui.Enable(m_document.CanUndo()); });
    OnCommand(platform::cmd::EditRedo, [this] {
        m_document.Redo();
        m_document.UpdateAllScrollSizes();
    });
    OnUpdate(platform::cmd::EditRedo, [this](platform::CmdUI& ui) { ui.Enable(m_document.CanRedo()); });
    OnUpdate(platform::cmd::FileSave, [this](platform::CmdUI& ui) { ui.Enable(m_document.IsModified()); });
    OnCommand(platform::cmd::FilePrint, [this] { OnFilePrint(); });
    OnCommand(platform::cmd::FilePrintDirect, [this] {
        QPrinter printer(QPrinter::HighResolution);
        PrintDiagram(printer);
    });
    OnCommand(platform::cmd::FilePrintPreview, [this] { OnFilePrintPreview(); });
    OnCommand(static_cast<int>(ID_DIAGRAM_DELETE), [this] {
        m_select->DeleteSelection();
        m_document.InvalidateViews();
    });
    OnUpdate(static_cast<int>(ID_DIAGRAM_DELETE), [this](platform::CmdUI& ui) { ui.Enable(m_select->CanDelete()); });
    OnCommand(static_cast<int>(ID_DIAGRAM_SELECT_ALL), [this] { m_select->SelectAll(); });
    OnUpdate(static_cast<int>(ID_DIAGRAM_SELECT_ALL), [](platform::CmdUI& ui) { ui.Enable(true); });
    for (const unsigned int id : {ID_DIAGRAM_SELECT, ID_DIAGRAM_PLACE_LINK, ID_DIAGRAM_PLACE_MULTILINK_ENTRY,
                                  ID_DIAGRAM_PLACE_JUNCTION, ID_DIAGRAM_PLACE_NODE_LABEL, ID_DIAGRAM_PLACE_POLE_LABEL,
                                  ID_DIAGRAM_PLACE_TEXT_NOTE, ID_DIAGRAM_PLACE_RECTANGLE}) {
        OnCommand(static_cast<int>(id), [this, id] { m_modes->OnModeCommand(id); });
        OnUpdate(static_cast<int>(id), [this, id](platform::CmdUI& ui) {
            const EditCommandState state = m_modes->GetModeCommandState(id);
            ui.Enable(state.enabled);
            ui.SetCheck(state.checked ? 1 : 0);
        });
    }
    OnCommand(static_cast<int>(ID_DIAGRAM_PLACE_PART), [this] { OnPlacePart(); });
    OnUpdate(static_cast<int>(ID_DIAGRAM_PLACE_PART), [this](platform::CmdUI& ui) {
        ui.Enable(!m_document.IsReadOnly());
        ui.SetCheck(m_modes->GetMode() == ModePart ? 1 : 0);
    });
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

void CDiagramView::SetZoomLevel(int level)
{
    m_level = diagramview::ClampZoomLevel(level);
    m_context = diagram::CDContext(diagramview::ZoomScale(m_level), 0, 0,
                                   &diagram::GetDiagramMapper(gdc::OutputDisplay));
    UpdateScrollSizes();
    InvalidateDiagram();
}

gdc::Font CDiagramView::DiagramFont(const gdc::CGDC& g, int section, double scale) const
{
    IDiagramViewServices& services = GetDiagramViewServices();
    std::string face = services.StyleFontFace(section);
    if (face.empty())
        face = "Arial";
    int size = services.StyleFontSize(section);
    if (size <= 0)
        size = kDiagramDefaultFontSize;
    return g.CreatePointFont(diagramview::DiagramFontTenths(size, scale) / 10.0, face);
}

gdc::Rect CDiagramView::GetDiagramExtent() const
{
    CDiagramMeasure measure(logicalDpiY());
    gdc::CWindowsGDC g(&measure.painter);
    g.zoom = m_context.GetScale();
    g.SetExtentCache(&m_extents);
    const gdc::Font previous = g.SelectFont(DiagramFont(g, DiagramScreenStyleSection, m_context.GetScale()));
    const gdc::Rect extent = diagramview::DiagramExtent(g, *m_document.GetDiagram(), m_context);
    g.SelectFont(previous);
    return extent;
}

void CDiagramView::UpdateScrollSizes()
{
    const gdc::Rect extent = GetDiagramExtent();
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
    if (m_suspended)
        return;
    DropCachedPicture();
    update();
}

void CDiagramView::InvalidatePreview()
{
    update();
}

void CDiagramView::RenderDiagram()
{
    const QRect client = ClientRect();
    const int perMetre = static_cast<int>(std::lround(logicalDpiY() / 0.0254));
    if (m_picture.size() != client.size() || m_picture.dotsPerMeterY() != perMetre) {
        m_picture = QImage(client.size(), QImage::Format_RGB32);
        m_picture.setDotsPerMeterX(perMetre);
        m_picture.setDotsPerMeterY(perMetre);
    }
    {
        QPainter painter(&m_picture);
        const QPoint scroll = ScrollPosition();
        painter.translate(-scroll.x(), -scroll.y());
        gdc::CWindowsGDC g(&painter);
        g.zoom = m_context.GetScale();
        g.SetExtentCache(&m_extents);
        diagramview::DiagramPicture picture;
        picture.visible = {scroll.x(), scroll.y(), scroll.x() + client.width(), scroll.y() + client.height()};
        picture.readOnly = m_document.IsReadOnly();
        picture.font = DiagramFont(g, DiagramScreenStyleSection, m_context.GetScale());
        diagram::CDDiagram& sheet = *m_document.GetDiagram();
        const auto setPixels = [&g, &painter](const std::vector<gdc::Point>& dots, gdc::ColorRef color) {
            g.Flush();
            QPolygon points(static_cast<int>(dots.size()));
            for (std::size_t i = 0; i < dots.size(); ++i)
                points.setPoint(static_cast<int>(i), dots[i].x, dots[i].y);
            const QPen previous = painter.pen();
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
    m_restoredScroll.reset();
    const QRect client = ClientRect();
    if (!m_pictureValid || m_picture.size() != client.size())
        RenderDiagram();
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
    // The corner between the scroll bars.
    painter.fillRect(QRect(client.right() + 1, client.bottom() + 1, width(), height()), palette().window());
    painter.setClipRect(client);
    const QPoint scroll = ScrollPosition();
    painter.translate(-scroll.x(), -scroll.y());
    gdc::CWindowsGDC g(&painter);
    g.zoom = m_context.GetScale();
    g.SetExtentCache(&m_extents);
    const gdc::Font previous = g.SelectFont(DiagramFont(g, DiagramScreenStyleSection, m_context.GetScale()));
    m_modes->DrawPreview(g, m_context);
    g.SelectFont(previous);
    g.Flush();
    if (const std::optional<diagram::Rect> band = m_select->GetRubberBand()) {
        // Over the cached picture, so the band never has to be erased.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(band->left, band->top), QPoint(band->right, band->bottom)).normalized());
    }
}

void CDiagramView::resizeEvent(QResizeEvent* event)
{
    platform::CView::resizeEvent(event);
    m_bars.Layout();
    if (m_restoredScroll)
        SetScrollPosition(*m_restoredScroll);
    DropCachedPicture();
}

diagram::Point CDiagramView::DevicePoint(const QPointF& client) const
{
    const QPoint at = client.toPoint() + ScrollPosition();
    return {at.x(), at.y()};
}

void CDiagramView::mousePressEvent(QMouseEvent* event)
{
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
    event->accept();
}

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
    m_ctrlDown = event->modifiers() & Qt::ControlModifier;
    m_modes->HandleMove(DevicePoint(event->position()), event->modifiers() & Qt::AltModifier);
    event->accept();
}

void CDiagramView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    m_ctrlDown = modifiers & Qt::ControlModifier;
    // The keypad's plus and minus zoom; the frame's accelerators give undo
    // and redo, which a key sent to the window itself must reach too.
    int id = 0;
    if (event->key() == Qt::Key_Plus && (event->modifiers() & Qt::KeypadModifier))
        id = ZoomInCommand;
    else if (event->key() == Qt::Key_Minus && (event->modifiers() & Qt::KeypadModifier))
        id = ZoomOutCommand;
    else if (event->key() == Qt::Key_Z && modifiers == Qt::ControlModifier)
        id = platform::cmd::EditUndo;
    else if (event->key() == Qt::Key_Y && modifiers == Qt::ControlModifier)
        id = platform::cmd::EditRedo;
    else if (event->key() == Qt::Key_A && modifiers == Qt::ControlModifier)
        id = static_cast<int>(ID_DIAGRAM_SELECT_ALL);
    else if (event->key() == Qt::Key_Delete && modifiers == Qt::NoModifier)
        id = static_cast<int>(ID_DIAGRAM_DELETE);
    if (id != 0) {
        // As from the menu: not while disabled.
        platform::CmdUI state(id);
        if (UpdateCommand(state) && state.IsEnabled())
            ExecuteCommand(id);
        event->accept();
        return;
    }
    const EditKey key = DiagramEditKeyOf(event->key());
    if (key != EditKey::Other)
        m_modes->OnKeyDown(key, modifiers & Qt::ControlModifier, modifiers & Qt::ShiftModifier, event->isAutoRepeat());
    const QString text = event->text();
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

void CDiagramView::wheelEvent(QWheelEvent* event)
{
    // The wheel only scrolls; zooming is the commands' and the keypad's.
    m_bars.Scroll(*event, [](int) {});
    event->accept();
}

void CDiagramView::contextMenuEvent(QContextMenuEvent* event)
{
    // A right press that cancelled a drawing mode shows no menu.
    m_modes->ConsumeRightClick();
    event->accept();
}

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

void CDiagramView::OnInitialUpdate()
{
    platform::CView::OnInitialUpdate();
    UpdateScrollSizes();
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

void CDiagramView::OnActivateView(bool active)
{
    if (IPlacePartHost* host = GetPlacePartHost())
        if (CDiagramPlacePartDlg* dialog = host->GetPlacePartDlg())
            dialog->SetActiveView(active ? this : nullptr);
    if (!active)
        m_modes->OnDeactivate();
}

void CDiagramView::OnPlacePart()
{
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

void CDiagramView::CaptureMouse(bool capture)
{
    if (capture)
        grabMouse();
    else
        releaseMouse();
}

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
    const diagram::CDDiagram& sheet = *m_document.GetDiagram();
    const bool empty = sheet.GetParts().empty() && sheet.GetConnectors().empty() && sheet.GetBusEntries().empty() &&
                       sheet.GetLabels().empty() && sheet.GetTextNotes().empty() && sheet.GetRectangles().empty();
    if (empty)
        return 0;
    const int dpi = printer.resolution();
    const QSize page = printer.pageRect(QPrinter::DevicePixel).size().toSize();
    const diagram::CDContext print(dpi * 0.001, 0, 0, &diagram::GetDiagramMapper(gdc::OutputPrint));
    CDiagramMeasure measure(dpi);
    gdc::CWindowsGDC g(&measure.painter);
    const gdc::Font previous = g.SelectFont(DiagramFont(g, DiagramPrintStyleSection, 0.1));
    const gdc::Rect bounds = sheet.GetBoundingRect(g, print, nullptr, false);
    g.SelectFont(previous);
    return diagramview::ComputePageCounts(page.width(), page.height(), dpi, bounds).Total();
}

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
        gdc::CWindowsGDC g(&painter);
        diagramview::HeaderTexts texts;
        texts.date = QDate::currentDate().toString("dd/MM/yyyy").toStdString();
        texts.title = diagramview::PrintTitle(m_document.GetPathName(), sheet.GetTitle());
        texts.page = diagramview::PageText(page + 1, counts.Total());
        diagramview::DrawPrintHeader(g, whole, dpi, texts);
    }
    const diagramview::PagePlacement placement = diagramview::PlacePage(whole, dpi, counts.across, page + 1);
    painter.save();
    painter.setClipRect(QRect(placement.clip.left, placement.clip.top, placement.clip.Width(),
                              placement.clip.Height()),
                        Qt::IntersectClip);
    painter.translate(placement.origin.x, placement.origin.y);
    {
        gdc::CWindowsGDC g(&painter);
        const gdc::Font previous = g.SelectFont(DiagramFont(g, DiagramPrintStyleSection, 0.1));
        gdc::Rect shown = placement.clip;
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
    if (!CheckSomethingToPrint(printer))
        return false;
    Print(printer);
    return true;
}

void CDiagramView::OnFilePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!CheckSomethingToPrint(printer))
        return;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintDiagram(printer);
}

void CDiagramView::OnFilePrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!CheckSomethingToPrint(printer))
        return;
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { Print(*target); });
    preview.exec();
}

}  // namespace vexdesk
