#include "vexdesk/library/LibraryView.h"

#include "platform/ChildFrame.h"
#include "platform/StandardCommands.h"
#include "platform/gdc/qt/WindowsGDC.h"
#include "platform/gdc/styles/DiagramStyles.h"
#include "vexdesk/library/LibraryDoc.h"
#include "vexdesk/library/LibraryOverview.h"
#include "vexdesk/library/core/LibraryDisplay.h"
#include "vexdesk/ui/CSDialog.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace vexdesk {

namespace {

constexpr int kLibraryHelpTopic = 1112;

}  // namespace

CLibraryView::CLibraryView()
    : m_bars(*this, [this] {
          DropCachedPicture();
          update();
      })
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    SetZoomLevel(0);

    OnCommand(ZoomInCommand, [this] { SetZoomLevel(m_level + 1); });
    OnUpdate(ZoomInCommand, [this](platform::CmdUI& ui) { ui.Enable(m_level < library::MostZoomLevel); });
    OnCommand(ZoomOutCommand, [this] { SetZoomLevel(m_level - 1); });
    OnUpdate(ZoomOutCommand, [this](platform::CmdUI& ui) { ui.Enable(m_level > -library::MostZoomLevel); });
    OnCommand(platform::cmd::EditUndo, [this] {
        if (CLibraryDoc* document = GetLibraryDoc())
            document->UndoSymbol(CurrentSymbol());
    });
    OnUpdate(platform::cmd::EditUndo, [this](platform::CmdUI& ui) {
        const CLibraryDoc* document = GetLibraryDoc();
        ui.Enable(document && document->CanUndoSymbol(CurrentSymbol()));
    });
    OnCommand(platform::cmd::EditRedo, [this] {
        if (CLibraryDoc* document = GetLibraryDoc())
            document->RedoSymbol(CurrentSymbol());
    });
    OnUpdate(platform::cmd::EditRedo, [this](platform::CmdUI& ui) {
        const CLibraryDoc* document = GetLibraryDoc();
        ui.Enable(document && document->CanRedoSymbol(CurrentSymbol()));
    });
    OnUpdate(platform::cmd::FileSave, [this](platform::CmdUI& ui) {
        ui.Enable(GetDocument() && GetDocument()->IsModified());
    });
    // The library's own commands belong to the overview.
    OnCommandRange(CLibraryOverview::DuplicateCommand, CLibraryOverview::NewSymbolCommand, [this](int id) {
        if (CLibraryOverview* overview = GetOverview())
            overview->ExecuteCommand(id);
    });
    OnUpdateRange(CLibraryOverview::DuplicateCommand, CLibraryOverview::NewSymbolCommand,
                  [this](platform::CmdUI& ui) {
                      const CLibraryDoc* document = GetLibraryDoc();
                      ui.Enable(document && !document->IsReadOnly() &&
                                (ui.Id() == CLibraryOverview::DuplicateCommand ||
                                 ui.Id() == CLibraryOverview::NewSymbolCommand));
                  });
    OnCommand(platform::cmd::Help, [] { ShowHelpContext(kLibraryHelpTopic); });
}

CLibraryOverview* CLibraryView::GetOverview() const
{
    return SiblingPane<CLibraryOverview>(0);
}

int CLibraryView::CurrentSymbol() const
{
    const CLibraryOverview* overview = GetOverview();
    return overview ? overview->GetCurrentSymbol() : 0;
}

QRect CLibraryView::ClientRect() const
{
    return m_bars.ClientRect();
}

QPoint CLibraryView::ScrollPosition() const
{
    return m_bars.Position();
}

void CLibraryView::SetScrollPosition(QPoint position)
{
    m_bars.SetPosition(position);
}

void CLibraryView::SetZoomLevel(int level)
{
    m_level = library::ClampZoomLevel(level);
    const double scale = library::ZoomScale(m_level);
    const diagram::Point origin = m_context.GetOrigin();
    if (!GetDocument()) {
        m_context = diagram::CDContext(scale, origin.x, origin.y, nullptr);
        return;
    }
    const QRect client = ClientRect();
    const QPoint centre = client.center() + ScrollPosition();
    const diagram::Point logical = m_context.ToLogicalPoint({centre.x(), centre.y()}, 0);
    m_context = diagram::CDContext(scale, origin.x, origin.y, nullptr);
    DropCachedPicture();
    update();
    UpdateScrollSizes();
    const diagram::Point device = m_context.ToDevicePoint(logical);
    SetScrollPosition({device.x - client.width() / 2, device.y - client.height() / 2});
    UpdateScrollSizes();
}

void CLibraryView::UpdateScrollSizes()
{
    const CLibraryDoc* document = GetLibraryDoc();
    const diagram::CDSymbol* symbol = document ? document->GetSymbol(CurrentSymbol()) : nullptr;
    const gdc::Size total = symbol ? library::EditorScrollSize(*symbol, m_context) : gdc::Size{1, 1};
    m_bars.SetTotal(QSize(total.cx, total.cy));
}

void CLibraryView::OnSymbolChanged()
{
    CLibraryDoc* document = GetLibraryDoc();
    CLibraryOverview* overview = GetOverview();
    if (document && overview && document->GetSymbolCount() > 0 &&
        overview->GetCurrentSymbol() > document->GetSymbolCount() - 1)
        overview->ClampCurrentSymbol(document->GetSymbolCount() - 1);
    if (const diagram::CDSymbol* symbol = document ? document->GetSymbol(CurrentSymbol()) : nullptr) {
        const diagram::Point origin = library::EditorOrigin(*symbol);
        m_context = diagram::CDContext(m_context.GetScale(), origin.x, origin.y, nullptr);
    }
    UpdateScrollSizes();
    DropCachedPicture();
    update();
}

void CLibraryView::UpdateView(bool updateOverview, bool newScrollSizes)
{
    DropCachedPicture();
    update();
    if (updateOverview)
        if (CLibraryOverview* overview = GetOverview())
            overview->RefreshOverview(newScrollSizes);
    if (newScrollSizes)
        UpdateScrollSizes();
}

void CLibraryView::OnInitialUpdate()
{
    OnSymbolChanged();
}

void CLibraryView::OnUpdate(platform::CViewBase* /*sender*/, long hint, void* /*hintObject*/)
{
    if (hint == CLibraryDoc::HintSymbolChanged)
        OnSymbolChanged();
    else
        UpdateView(false, true);
}

void CLibraryView::OnActivateView(bool /*active*/)
{
    DropCachedPicture();
    update();
}

void CLibraryView::DropCachedPicture()
{
    m_picture = QPixmap();
}

void CLibraryView::RenderPicture()
{
    const QRect client = ClientRect();
    m_picture = QPixmap(client.size());
    QPainter painter(&m_picture);
    const QPoint scroll = ScrollPosition();
    painter.translate(-scroll.x(), -scroll.y());
    gdc::CWindowsGDC g(&painter);
    g.zoom = m_context.GetScale();
    CLibraryDoc* document = GetLibraryDoc();
    const int current = CurrentSymbol();
    const diagram::CDSymbol* symbol = document ? document->GetSymbol(current) : nullptr;
    library::EditorFrame frame;
    frame.visible = {scroll.x(), scroll.y(), scroll.x() + client.width(), scroll.y() + client.height()};
    frame.level = m_level;
    frame.mode = m_mode;
    frame.readOnly = document && document->IsReadOnly();
    const diagram::CDContext::CDVisualMapper& display = diagram::GetDiagramMapper(gdc::OutputDisplay);
    frame.background = display.MapColor(gdc::DiagramBackground);
    frame.gridDots = display.MapColor(gdc::DiagramGrid);
    static const std::set<diagram::CDDrawingPrimitive*> kNoSelection;
    library::RenderSymbolEditor(g, symbol, symbol ? document->GetSelection(current) : kNoSelection,
                                symbol ? document->GetSelectedPin(current) : nullptr, m_context, frame);
}

void CLibraryView::paintEvent(QPaintEvent* /*event*/)
{
    if (m_picture.isNull() || m_picture.size() != ClientRect().size())
        RenderPicture();
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
    // The corner between the scroll bars.
    painter.fillRect(QRect(ClientRect().right() + 1, ClientRect().bottom() + 1, width(), height()),
                     palette().window());
}

void CLibraryView::resizeEvent(QResizeEvent* event)
{
    CLibraryPane::resizeEvent(event);
    m_bars.Layout();
    DropCachedPicture();
    UpdateScrollSizes();
}

void CLibraryView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint() + ScrollPosition();
    const int step = (event->modifiers() & Qt::ControlModifier) ? 1 : 10;
    const diagram::Point logical = m_context.ToLogicalPoint({at.x(), at.y()}, step);
    const QString text = QString::fromStdString(library::CoordinateStatus(logical));
    m_statusText = text;
    CLibraryPane::mouseMoveEvent(event);
}

void CLibraryView::keyPressEvent(QKeyEvent* event)
{
    const auto modifiers = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    int id = 0;
    if (event->key() == Qt::Key_Plus)
        id = ZoomInCommand;
    else if (event->key() == Qt::Key_Minus)
        id = ZoomOutCommand;
    else if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier)
        id = CLibraryOverview::NewSymbolCommand;
    else if (event->key() == Qt::Key_Z && modifiers == Qt::ControlModifier)
        id = platform::cmd::EditUndo;
    else if (event->key() == Qt::Key_Y && modifiers == Qt::ControlModifier)
        id = platform::cmd::EditRedo;
    if (id != 0) {
        RunIfEnabled(id);
        event->accept();
        return;
    }
    CLibraryPane::keyPressEvent(event);
}

void CLibraryView::wheelEvent(QWheelEvent* event)
{
    m_bars.Scroll(*event, [this](int steps) { SetZoomLevel(m_level + steps); });
    event->accept();
}

bool CLibraryView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const std::string hint = library::ModeHint(m_mode);
        auto* help = static_cast<QHelpEvent*>(event);
        if (hint.empty() || !ClientRect().contains(help->pos()))
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdString(hint).left(1024), this, {}, 10000);
        return true;
    }
    return CLibraryPane::event(event);
}

}  // namespace vexdesk
