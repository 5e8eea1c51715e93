/*
 * Shows one document in a window of up to four panes, held as a vertical splitter of two rows with
 * a horizontal splitter in each. SetSplit makes and deletes views to fit the wanted rows and
 * columns, and the top left pane is the one that stays. Both closing and destruction lead to
 * DetachViews, which does its work once, takes the views off the document and closes the document
 * when no view is left.
 */
#include "platform/ChildFrame.h"

#include "platform/MultiDocTemplate.h"
#include "platform/StandardCommands.h"
#include "platform/View.h"

#include <QApplication>
#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMenu>
#include <QSplitter>

#include <algorithm>

namespace platform {

CMDIChildFrame::CMDIChildFrame(CMultiDocTemplate& docTemplate, CDocument& document)
    : m_template(docTemplate), m_document(&document)
{
    // Qt deletes the window after an accepted close, so DetachViews is reached from closeEvent and
    // again from the destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    m_rowSplitter = new QSplitter(Qt::Vertical);
    for (QSplitter*& columns : m_columnSplitters) {
        columns = new QSplitter(Qt::Horizontal);
        m_rowSplitter->addWidget(columns);
    }
    m_columnSplitters[1]->hide();
    setWidget(m_rowSplitter);
    // Makes the first view, so the splitters must already be in place.
    SetSplit(1, 1);
    // The window menu's Close takes Ctrl+F4 only: the platform's close keys
    // include Ctrl+W, which is File > Close's, and two actions of one key
    // run neither.
    if (QMenu* menu = systemMenu())
        for (QAction* action : menu->actions())
            if (!action->shortcuts().isEmpty() && action->shortcuts() == QKeySequence::keyBindings(QKeySequence::Close))
                action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));

    OnCommand(cmd::WindowNew, [this] {
        if (m_document)
            m_template.CreateFrame(*m_document);
    });
    // A toggle: any split, also 2 by 1, goes back to a single pane, and a single pane becomes 2 by
    // 2.
    OnCommand(cmd::WindowSplit, [this] {
        if (m_rows == 1 && m_columns == 1)
            SetSplit(2, 2);
        else
            SetSplit(1, 1);
    });
    OnUpdate(cmd::WindowSplit, [this](CmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(m_rows * m_columns > 1 ? 1 : 0);
    });
}

CMDIChildFrame::~CMDIChildFrame()
{
    DetachViews();
}

CView* CMDIChildFrame::GetActiveView() const
{
    return m_activeView;
}

void CMDIChildFrame::SetActiveView(CView* view)
{
    if (view == m_activeView)
        return;
    CView* previous = m_activeView;
    // Changed before either view is told, so a handler that asks for the active view gets the new
    // one. The old view hears first.
    m_activeView = view;
    if (previous)
        previous->OnActivateView(false);
    if (view)
        view->OnActivateView(true);
}

CView* CMDIChildFrame::Pane(int row, int column) const
{
    if (row < 0 || row > 1 || column < 0 || column > 1)
        return nullptr;
    return m_panes[row][column];
}

// Going from 2 by 2 to 1 by 1 deletes three panes. Rows and columns are at least 1 after the
// clamp, so pane [0][0] is always wanted and can take over activation and focus from a pane that
// goes.
void CMDIChildFrame::SetSplit(int rows, int columns)
{
    rows = std::clamp(rows, 1, 2);
    columns = std::clamp(columns, 1, 2);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            CView*& pane = m_panes[row][column];
            const bool wanted = row < rows && column < columns;
            if (wanted && !pane && m_document) {
                pane = m_template.CreateView(*m_document, row, column);
                // The slot stays empty when no view is made, and a later call tries it again.
                if (!pane)
                    continue;
                pane->setMinimumSize(kMinimumPaneSize, kMinimumPaneSize);
                m_columnSplitters[row]->insertWidget(column, pane);
                pane->OnInitialUpdate();
            } else if (!wanted && pane) {
                // Must come before the delete, because the outgoing view is still told that it is
                // no longer active.
                if (m_activeView == pane)
                    SetActiveView(m_panes[0][0]);
                // The focus goes to the pane that stays, not wherever the
                // teardown would leave it.
                const QWidget* focus = QApplication::focusWidget();
                if (m_panes[0][0] && (focus == pane || pane->isAncestorOf(focus)))
                    m_panes[0][0]->setFocus();
                // The document gives up its view before the view is destroyed.
                if (CDocument* document = pane->GetDocument())
                    document->RemoveView(pane);
                delete pane;
                pane = nullptr;
            }
        }
        m_columnSplitters[row]->setVisible(row < rows);
        // QSplitter shares out the space in proportion to the sizes, so equal numbers give equal
        // panes whatever the window measures.
        if (row < rows)
            m_columnSplitters[row]->setSizes(QList<int>(columns, 1000));
    }
    m_rowSplitter->setSizes(QList<int>(rows, 1000));
    m_rows = rows;
    m_columns = columns;
    if (!m_activeView)
        SetActiveView(m_panes[0][0]);
}

// The second of two frames on a modified document titled "plan" reads "plan:2*"; a single frame
// gets no number.
void CMDIChildFrame::RefreshTitle()
{
    if (!m_document)
        return;
    QString title = QString::fromStdString(m_document->GetTitle());
    const auto frames = m_template.Frames(*m_document);
    if (frames.size() > 1) {
        const auto index = std::find(frames.begin(), frames.end(), this) - frames.begin();
        title += QString(":%1").arg(index + 1);
    }
    // Unsaved changes show at a glance, as in other editors.
    if (m_document->IsModified())
        title += QLatin1Char('*');
    if (windowTitle() != title)
        setWindowTitle(title);
}

QRect CMDIChildFrame::NormalGeometry() const
{
    // Until a first move or resize in the normal state has been recorded, the present geometry has
    // to serve.
    return m_normalGeometry.isValid() ? m_normalGeometry : geometry();
}

void CMDIChildFrame::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    if (!isMaximized() && !isMinimized())
        m_normalGeometry = geometry();
}

void CMDIChildFrame::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    if (!isMaximized() && !isMinimized())
        m_normalGeometry = geometry();
}

void CMDIChildFrame::CloseWithoutAsking()
{
    // closeEvent reads this flag and skips the save question.
    m_asking = false;
    close();
}

void CMDIChildFrame::closeEvent(QCloseEvent* event)
{
    // The question is asked for the document's last frame alone, since other frames would keep it
    // open. A refusal leaves before DetachViews, so the window stays with its views attached.
    if (m_asking && m_document && m_template.Frames(*m_document).size() == 1 && !m_document->SaveModified()) {
        event->ignore();
        return;
    }
    DetachViews();
    QMdiSubWindow::closeEvent(event);
}

void CMDIChildFrame::DetachViews()
{
    if (m_detached)
        return;
    // Set before the calls below, so that a call which leads back here finds nothing left to do.
    m_detached = true;
    m_activeView = nullptr;
    // The local copy outlives m_document, which is cleared before the document may be closed.
    CDocument* document = m_document;
    for (auto& row : m_panes)
        for (CView*& pane : row)
            if (pane && pane->GetDocument())
                pane->GetDocument()->RemoveView(pane);
    m_document = nullptr;
    // The last window of a document closes the document.
    if (document && document->GetViews().empty() && document->GetDocTemplate() == &m_template)
        m_template.CloseDocument(document);
}

}  // namespace platform
