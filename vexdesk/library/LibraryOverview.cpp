/*
 * Shows the symbols of a library as a scrollable column of cells, where one is chosen, dragged to
 * another place, copied, deleted or added. Changes go to the document, whose update hints come
 * back through OnUpdate; library undo and redo send no hints, so AfterLibraryChange refreshes the
 * panes. Mouse positions become cells through m_layout, which must be recomputed whenever the
 * symbols or the pane's size change. Painting uses m_picture, a cached image of the visible part:
 * whatever alters the look empties it, and the next paintEvent draws it anew.
 */
#include "vexdesk/library/LibraryOverview.h"

#include "platform/ChildFrame.h"
#include "platform/StandardCommands.h"
#include "platform/gdc/qt/WindowsGDC.h"
#include "platform/gdc/styles/DiagramStyles.h"
#include "vexdesk/library/LibraryDoc.h"
#include "vexdesk/library/LibraryView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>

#include <algorithm>

namespace vexdesk {

namespace {

gdc::ColorRef ToColorRef(const QColor& color)
{
    return gdc::Rgb(color.red(), color.green(), color.blue());
}

}  // namespace

CLibraryOverview::CLibraryOverview() : m_vertical(new QScrollBar(Qt::Vertical, this))
{
    // Qt does not clear the background first, so the picture has to cover the whole area beside
    // the scroll bar.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Using the scroll bar must not take the keyboard focus from the pane, which handles the keys.
    m_vertical->setFocusPolicy(Qt::NoFocus);
    connect(m_vertical, &QScrollBar::valueChanged, this, [this] {
        // The picture holds one scroll position only, so scrolling makes it stale.
        m_picture = QPixmap();
        update();
    });

    OnCommand(platform::cmd::EditUndo, [this] { LibraryUndo(false); });
    OnUpdate(platform::cmd::EditUndo, [this](platform::CmdUI& ui) {
        const CLibraryDoc* document = GetLibraryDoc();
        ui.Enable(document && document->CanUndoLibrary());
    });
    OnCommand(platform::cmd::EditRedo, [this] { LibraryUndo(true); });
    OnUpdate(platform::cmd::EditRedo, [this](platform::CmdUI& ui) {
        const CLibraryDoc* document = GetLibraryDoc();
        ui.Enable(document && document->CanRedoLibrary());
    });
    OnCommand(DeleteCommand, [this] {
        CLibraryDoc* document = GetLibraryDoc();
        if (document && document->GetSymbolCount() > 0)
            document->DeleteSymbol(m_current);
    });
    OnUpdate(DeleteCommand, [this](platform::CmdUI& ui) {
        const CLibraryDoc* document = GetLibraryDoc();
        // Offered from two symbols on, so that one remains: with 2 symbols the command is enabled,
        // with 1 it is greyed out.
        ui.Enable(document && !document->IsReadOnly() && document->GetSymbolCount() >= 2);
    });
    for (const int id : {NewSymbolCommand, DuplicateCommand}) {
        OnCommand(id, [this, id] {
            CLibraryDoc* document = GetLibraryDoc();
            if (!document)
                return;
            const int previous = m_current;
            // Set before the insertion, whose update hint limits the current index to the last
            // symbol. With 4 symbols the new one gets index 4, which is valid by the time the hint
            // arrives. The old index is kept in previous as the source of a duplicate.
            m_current = document->GetSymbolCount();
            document->InsertSymbol(-1, id == DuplicateCommand ? previous : -1);
            // The insertion's hints have recomputed the layout by now, so the new cell can be
            // found in it.
            ScrollToSymbol(-1);
        });
        OnUpdate(id, [this](platform::CmdUI& ui) {
            const CLibraryDoc* document = GetLibraryDoc();
            ui.Enable(document && !document->IsReadOnly());
        });
    }
    OnUpdate(platform::cmd::FileSave, [this](platform::CmdUI& ui) {
        ui.Enable(GetDocument() && GetDocument()->IsModified());
    });
    // The editor's commands work from here too.
    for (const int id : {CLibraryView::ZoomInCommand, CLibraryView::ZoomOutCommand, int{platform::cmd::Help},
                         CLibraryView::SelectToolCommand, CLibraryView::SelectAllCommand,
                         CLibraryView::SymbolPropertiesCommand, CLibraryView::ExportPostScriptCommand,
                         int{platform::cmd::EditCopy}, int{platform::cmd::EditCut}, int{platform::cmd::EditPaste}}) {
        OnCommand(id, [this, id] {
            if (CLibraryView* view = GetLibraryView())
                view->ExecuteCommand(id);
        });
        OnUpdate(id, [this](platform::CmdUI& ui) {
            CLibraryView* view = GetLibraryView();
            // A command whose state the editor does not determine itself is enabled as long as
            // there is an editor.
            if (!view || !view->UpdateCommand(ui))
                ui.Enable(view != nullptr);
        });
    }
}

CLibraryView* CLibraryOverview::GetLibraryView() const
{
    return SiblingPane<CLibraryView>(1);
}

int CLibraryOverview::ClientWidth() const
{
    // The scroll bar's room is set aside even when there is nothing to scroll: a pane 100 wide
    // with a bar of 16 draws on 84. At least 1, so that the picture never has an empty width.
    return std::max(1, width() - m_vertical->sizeHint().width());
}

int CLibraryOverview::ScrollPosition() const
{
    return m_vertical->value();
}

void CLibraryOverview::SetScrollPosition(int y)
{
    m_vertical->setValue(y);
}

void CLibraryOverview::SetCurrentSymbol(int index)
{
    const CLibraryDoc* document = GetLibraryDoc();
    // An index out of range is ignored, not limited. The arrow keys rely on this at both ends of
    // the list, as does a click that hits no cell.
    if (!document || index < 0 || index > document->GetSymbolCount() - 1)
        return;
    m_current = index;
    ScrollToSymbol(m_current);
    if (CLibraryView* view = GetLibraryView())
        view->OnSymbolChanged();
    m_picture = QPixmap();
    update();
}

void CLibraryOverview::SelectSymbolByName(const std::string& name)
{
    if (const CLibraryDoc* document = GetLibraryDoc())
        SetCurrentSymbol(document->FindSymbolIndex(name));
}

void CLibraryOverview::ScrollToSymbol(int index)
{
    // A negative index stands for the current symbol. One the layout does not know yet is passed
    // over.
    if (index < 0)
        index = m_current;
    if (index >= m_layout.Count())
        return;
    const int target = library::ScrollToCell(m_layout.Top(index), m_layout.Height(index), height(), ScrollPosition());
    if (target != ScrollPosition())
        SetScrollPosition(target);
}

double CLibraryOverview::NameFontPoints()
{
    // Qt reports a point size of -1 for a font set in pixels; 9 then takes its place. Measuring
    // and drawing both ask here, so that the cell heights fit the names drawn.
    return QApplication::font().pointSizeF() > 0 ? QApplication::font().pointSizeF() : 9;
}

void CLibraryOverview::RecomputeLayout()
{
    if (const CLibraryDoc* document = GetLibraryDoc()) {
        // Measured as the picture draws them: a long name takes more lines.
        QPixmap scratch(1, 1);
        // Nothing is drawn on this pixmap; it only gives the font a device to be measured on.
        QPainter painter(&scratch);
        gdc::CWindowsGDC g(&painter);
        g.zoom = library::OverviewScale;
        g.SelectFont(g.CreatePointFont(NameFontPoints()));
        const int width = ClientWidth();
        m_layout = library::COverviewLayout::ForSymbols(
            document->History(), library::OverviewScale,
            [&g, width](const std::string& name) { return library::OverviewNameExtraHeight(g, name, width); });
    }
    // The largest scroll value puts the last cell at the lower edge: cells of 900 in all in a pane
    // 300 high give a range of 0 to 600. If everything fits, the range is 0 to 0. A value beyond
    // the new range is pulled back by the scroll bar.
    m_vertical->setRange(0, std::max(0, m_layout.TotalHeight() - height()));
    m_vertical->setPageStep(std::max(1, height()));
    m_vertical->setSingleStep(20);
}

void CLibraryOverview::RefreshOverview(bool newScrollHeight)
{
    // Without newScrollHeight the cells keep their places and are only drawn again, which suits
    // changes that affect no name, size or count.
    m_picture = QPixmap();
    update();
    if (newScrollHeight)
        RecomputeLayout();
}

void CLibraryOverview::OnInitialUpdate()
{
    RecomputeLayout();
    update();
}

void CLibraryOverview::OnUpdate(platform::CViewBase* /*sender*/, long hint, void* /*hintObject*/)
{
    // Symbols may have gone, so the current index is limited before anything is drawn with it.
    // Every hint, not just this one, recomputes the layout.
    if (hint == CLibraryDoc::HintSymbolChanged)
        if (const CLibraryDoc* document = GetLibraryDoc(); document && document->GetSymbolCount() > 0)
            ClampCurrentSymbol(document->GetSymbolCount() - 1);
    RefreshOverview(true);
}

void CLibraryOverview::RenderPicture()
{
    // paintEvent compares this size with the pane's to see whether the picture still fits.
    m_picture = QPixmap(ClientWidth(), std::max(1, height()));
    QPainter painter(&m_picture);
    gdc::CWindowsGDC g(&painter);
    g.zoom = library::OverviewScale;
    library::OverviewFrame frame;
    frame.width = m_picture.width();
    frame.height = m_picture.height();
    frame.scroll = ScrollPosition();
    frame.current = m_current;
    frame.focused = hasFocus();
    const CLibraryDoc* document = GetLibraryDoc();
    frame.readOnly = document && document->IsReadOnly();
    frame.nameFontPoints = NameFontPoints();
    library::OverviewPalette colours;
    colours.background = diagram::GetDiagramMapper(gdc::OutputDisplay).MapColor(gdc::DiagramBackground);
    // Taken from the active colour group, so the highlight does not change with the window's
    // activation; frame.focused tells the drawing about the focus.
    colours.highlight = ToColorRef(palette().color(QPalette::Active, QPalette::Highlight));
    colours.highlightText = ToColorRef(palette().color(QPalette::Active, QPalette::HighlightedText));
    colours.menu = ToColorRef(palette().color(QPalette::Button));
    colours.windowText = ToColorRef(palette().color(QPalette::WindowText));
    if (document)
        library::RenderOverview(g, document->History(), m_layout, frame, colours);
    else
        g.FillRect({0, 0, frame.width, frame.height}, colours.background);
}

void CLibraryOverview::paintEvent(QPaintEvent* /*event*/)
{
    if (m_picture.isNull() || m_picture.width() != ClientWidth() || m_picture.height() != height())
        RenderPicture();
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
    // A negative m_drop means that no drag is under way. A value equal to the count is valid: it
    // is the boundary below the last cell.
    if (m_drop < 0 || m_drop > m_layout.Count())
        return;
    // The insertion marker: a bar with arrow heads at the boundary.
    const int l = 0;
    const int r = ClientWidth();
    // The marker is drawn over the cached picture and not into it, so a drag needs a repaint but
    // no new picture.
    const int c = m_layout.Top(m_drop) - ScrollPosition();
    const QPolygon marker({QPoint(l, c - 6), QPoint(l + 4, c - 2), QPoint(r - 5, c - 2), QPoint(r - 1, c - 6),
                           QPoint(r - 1, c + 6), QPoint(r - 5, c + 2), QPoint(l + 4, c + 2), QPoint(l, c + 6)});
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::black);
    painter.drawPolygon(marker);
}

void CLibraryOverview::resizeEvent(QResizeEvent* event)
{
    CLibraryPane::resizeEvent(event);
    m_vertical->setGeometry(ClientWidth(), 0, width() - ClientWidth(), height());
    m_picture = QPixmap();
    RecomputeLayout();
}

void CLibraryOverview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CLibraryPane::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // From pane to layout coordinates: a click at 40 in a pane scrolled by 200 falls on 240.
    // Computed before SetCurrentSymbol, which may scroll.
    const int y = event->position().toPoint().y() + ScrollPosition();
    SetCurrentSymbol(m_layout.CellAt(y));
    const CLibraryDoc* document = GetLibraryDoc();
    // A drag can start only in a writable library; without the capture, moves and the release go
    // to the base class.
    m_captured = document && !document->IsReadOnly();
}

void CLibraryOverview::ShowDragCursor(bool copy)
{
    setCursor(copy ? Qt::DragCopyCursor : Qt::ArrowCursor);
}

void CLibraryOverview::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_captured) {
        CLibraryPane::mouseMoveEvent(event);
        return;
    }
    ShowDragCursor(event->modifiers() & Qt::ControlModifier);
    const int drop = m_layout.DropPositionAt(event->position().toPoint().y() + ScrollPosition());
    if (drop != m_drop) {
        m_drop = drop;
        update();
    }
}

void CLibraryOverview::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_captured) {
        CLibraryPane::mouseReleaseEvent(event);
        return;
    }
    m_captured = false;
    unsetCursor();
    CLibraryDoc* document = GetLibraryDoc();
    // No move came between press and release: a plain click, which has already selected its
    // symbol.
    if (m_drop < 0 || !document) {
        m_drop = -1;
        return;
    }
    // Control counts as it is at the release, whatever it was during the drag.
    const library::DropOutcome outcome =
        library::ResolveDrop(m_current, m_drop, event->modifiers() & Qt::ControlModifier);
    // Cleared before the document changes, so that the repaint that follows shows no marker.
    m_drop = -1;
    if (outcome.copy)
        document->InsertSymbol(outcome.current, m_current);
    else if (outcome.move)
        document->MoveSymbol(m_current, outcome.moveTo);
    AfterLibraryChange(outcome.current);
}

// Not in a read-only library, where OK would change it: as the command.
void CLibraryOverview::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CLibraryPane::mouseDoubleClickEvent(event);
        return;
    }
    // Ends the drag begun by the press, so that the release after the double click drops nothing.
    m_captured = false;
    m_drop = -1;
    RunIfEnabled(CLibraryView::SymbolPropertiesCommand);
}

// The index becomes current; the editor shows it, both panes repaint.
void CLibraryOverview::AfterLibraryChange(int current)
{
    m_current = current;
    // The index may lie past the end, for instance after an undo that removed a symbol.
    if (const CLibraryDoc* document = GetLibraryDoc(); document && document->GetSymbolCount() > 0)
        ClampCurrentSymbol(document->GetSymbolCount() - 1);
    if (CLibraryView* view = GetLibraryView()) {
        view->OnSymbolChanged();
        view->UpdateView(true, true);
    } else {
        RefreshOverview(true);
    }
    ScrollToSymbol(-1);
}

void CLibraryOverview::LibraryUndo(bool redo)
{
    CLibraryDoc* document = GetLibraryDoc();
    if (!document)
        return;
    const int index = redo ? document->RedoLibrary() : document->UndoLibrary();
    // At -1 the history names no symbol to go to and the current one stays, limited to those that
    // are left.
    AfterLibraryChange(index != -1 ? index : m_current);
}

void CLibraryOverview::keyPressEvent(QKeyEvent* event)
{
    const auto modifiers = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    int id = 0;
    switch (event->key()) {
    case Qt::Key_Up:
        SetCurrentSymbol(m_current - 1);
        break;
    case Qt::Key_Down:
        SetCurrentSymbol(m_current + 1);
        break;
    case Qt::Key_Control:
        // Pressing Control in mid-drag changes the cursor at once, without waiting for a mouse
        // move.
        if (m_captured)
            ShowDragCursor(true);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only where the double click opens it: not while read-only.
        id = CLibraryView::SymbolPropertiesCommand;
        break;
    case Qt::Key_Insert:
        id = NewSymbolCommand;
        break;
    case Qt::Key_Delete:
        id = DeleteCommand;
        break;
    case Qt::Key_Plus:
        id = CLibraryView::ZoomInCommand;
        break;
    case Qt::Key_Minus:
        id = CLibraryView::ZoomOutCommand;
        break;
    case Qt::Key_Z:
        // Control must be the only modifier. With any other combination the id stays 0, and the
        // key is accepted without effect.
        id = modifiers == Qt::ControlModifier ? int{platform::cmd::EditUndo} : 0;
        break;
    case Qt::Key_Y:
        id = modifiers == Qt::ControlModifier ? int{platform::cmd::EditRedo} : 0;
        break;
    default:
        id = LibraryClipboardKey(*event);
        if (id == 0) {
            // The editor's keys work here too.
            if (CLibraryView* view = GetLibraryView(); !view || !view->TranslateToolKey(event))
                CLibraryPane::keyPressEvent(event);
            return;
        }
    }
    if (id != 0)
        RunIfEnabled(id);
    event->accept();
}

void CLibraryOverview::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control && m_captured)
        ShowDragCursor(false);
    CLibraryPane::keyReleaseEvent(event);
}

void CLibraryOverview::wheelEvent(QWheelEvent* event)
{
    // One notch of 120 moves three single steps, 3 * 20 = 60 pixels; a positive delta scrolls up.
    m_vertical->setValue(m_vertical->value() - event->angleDelta().y() / 120 * 3 * m_vertical->singleStep());
    event->accept();
}

void CLibraryOverview::focusInEvent(QFocusEvent* event)
{
    // The picture is drawn with the focus state, so gaining or losing the focus makes it stale.
    m_picture = QPixmap();
    update();
    CLibraryPane::focusInEvent(event);
}

void CLibraryOverview::focusOutEvent(QFocusEvent* event)
{
    m_picture = QPixmap();
    update();
    CLibraryPane::focusOutEvent(event);
}

}  // namespace vexdesk
