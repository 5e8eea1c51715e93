#include "platform/MDIFrame.h"

#include "platform/Application.h"
#include "platform/ChildFrame.h"
#include "platform/CommandManager.h"
#include "platform/DocTemplate.h"
#include "platform/MultiDocTemplate.h"
#include "platform/SelectWindowDlg.h"
#include "platform/StandardCommands.h"
#include "platform/View.h"

#include <algorithm>

#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>

namespace platform {

CMDIFrame::CMDIFrame(QWidget* parent) : CFrame(parent), m_mdiArea(new QMdiArea)
{
    m_mdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMDIFrame::OnSubWindowActivated);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });

    OnCommand(cmd::WindowCascade, [this] { CascadeChildren(); });
    OnCommand(cmd::WindowTileHorz, [this] { m_mdiArea->tileSubWindows(); });
    OnCommand(cmd::WindowTileVert, [this] { m_mdiArea->tileSubWindows(); });
    OnCommand(cmd::WindowArrange, [this] { m_mdiArea->tileSubWindows(); });
    for (int id : {cmd::WindowCascade, cmd::WindowTileHorz, cmd::WindowTileVert, cmd::WindowArrange})
        OnUpdate(id, [this](CmdUI& ui) { ui.Enable(!m_mdiArea->subWindowList().isEmpty()); });
}

CMDIFrame::~CMDIFrame()
{
    // Tearing down the widgets moves the focus and activates no window; the
    // handlers must not run on a frame that is already half gone.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    disconnect(m_mdiArea, nullptr, this, nullptr);
}

void CMDIFrame::OnMenuBarBuilt()
{
    AttachWindowList(menuBar()->actions());
}

QRect CMDIFrame::NewChildGeometry(const QRect& area, const QRect& previous, int step)
{
    // The first window fills the area; later ones take three quarters of it
    // (at least 400 by 300 where it fits), one title bar below and right of
    // the window before, and start again at the corner when they would leave it.
    if (!previous.isValid() || area.isEmpty())
        return area;
    const QSize size(std::min(area.width(), std::max(area.width() * 3 / 4, 400)),
                     std::min(area.height(), std::max(area.height() * 3 / 4, 300)));
    QPoint at = previous.topLeft() + QPoint(step, step);
    if (!area.contains(QRect(at, size)))
        at = area.topLeft();
    return QRect(at, size);
}

void CMDIFrame::AddChild(CMDIChildFrame* child)
{
    const QMdiSubWindow* previous = m_mdiArea->currentSubWindow();
    m_mdiArea->addSubWindow(child);
    if (child->windowIcon().cacheKey() != windowIcon().cacheKey())
        child->setWindowIcon(windowIcon());
    const int step = child->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, child);
    child->setGeometry(NewChildGeometry(m_mdiArea->viewport()->rect(),
                                        previous && !previous->isMaximized() ? previous->geometry() : QRect(),
                                        std::max(step, 16)));
    child->show();
    m_mdiArea->setActiveSubWindow(child);
    if (CView* view = child->GetActiveView())
        view->setFocus();
}

void CMDIFrame::CascadeChildren()
{
    // The area's own cascade sizes each window to its size hint, which leaves
    // a view too small to use; here every window gets the size a new one
    // gets, back to front, so that the front window stays on top.
    const QRect area = m_mdiArea->viewport()->rect();
    QRect previous;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::StackingOrder)) {
        if (window->isHidden() || window->isMinimized())
            continue;
        if (window->isMaximized())
            window->showNormal();
        const int step = std::max(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 16);
        if (!previous.isValid())
            previous = QRect(area.topLeft() - QPoint(step, step), area.size());
        previous = NewChildGeometry(area, previous, step);
        window->setGeometry(previous);
    }
}

bool CMDIFrame::event(QEvent* event)
{
    // Coming back to the frame (a dialog or another window closed or was
    // left) with no focus inside it would focus the first widget of the tab
    // chain, and so activate the first document window instead of the one
    // the user worked in: its view takes the focus first.
    if (event->type() == QEvent::WindowActivate) {
        const QWidget* focus = focusWidget();
        if (!focus || !focus->isVisible())
            if (CView* view = ActiveView())
                view->setFocus(Qt::ActiveWindowFocusReason);
    }
    return CFrame::event(event);
}

CMDIChildFrame* CMDIFrame::ActiveChild() const
{
    // The current window stays current while the application is inactive.
    return qobject_cast<CMDIChildFrame*>(m_mdiArea->currentSubWindow());
}

CView* CMDIFrame::ActiveView() const
{
    CMDIChildFrame* child = ActiveChild();
    return child ? child->GetActiveView() : nullptr;
}

CDocument* CMDIFrame::ActiveDocument() const
{
    CMDIChildFrame* child = ActiveChild();
    return child ? child->GetDocument() : nullptr;
}

CCommandTarget* CMDIFrame::ActiveWindowTarget() const
{
    return ActiveChild();
}

void CMDIFrame::OnIdleUpdate()
{
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        if (auto* child = qobject_cast<CMDIChildFrame*>(window))
            child->RefreshTitle();
}

bool CMDIFrame::CloseAllChildren()
{
    CApplication* application = CApplication::Instance();
    if (application && !application->DocManager().SaveAllModified())
        return false;
    if (application)
        application->DocManager().CloseAllDocuments();
    // Windows of documents no registered template owns ask for themselves.
    bool allClosed = true;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        allClosed = window->close() && allClosed;
    return allClosed;
}

void CMDIFrame::AttachWindowList(const QList<QAction*>& barActions)
{
    for (QAction* action : barActions) {
        QMenu* menu = action->menu();
        if (!menu || action->text() != m_windowMenuTitle || menu->property("windowList").toBool())
            continue;
        menu->setProperty("windowList", true);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowList(menu); });
    }
}

void CMDIFrame::FillWindowList(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->property("windowListItem").toBool()) {
            menu->removeAction(action);
            action->deleteLater();
        }
    }
    const auto windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    menu->addSeparator()->setProperty("windowListItem", true);
    const int count = static_cast<int>(windows.size());
    const std::vector<int> entries = WindowMenuEntries(count, static_cast<int>(windows.indexOf(m_mdiArea->currentSubWindow())));
    for (std::size_t line = 0; line < entries.size(); ++line) {
        QMdiSubWindow* window = windows[entries[line]];
        QAction* action = menu->addAction(QString("&%1 %2").arg(line + 1).arg(window->windowTitle()));
        action->setProperty("windowListItem", true);
        action->setCheckable(true);
        action->setChecked(window == m_mdiArea->currentSubWindow());
        connect(action, &QAction::triggered, this, [this, target = QPointer<QMdiSubWindow>(window)] {
            if (target)
                m_mdiArea->setActiveSubWindow(target);
        });
    }
    if (count > static_cast<int>(entries.size())) {
        QAction* more = menu->addAction(QStringLiteral("&More Windows..."));
        more->setProperty("windowListItem", true);
        // Queued: the dialog runs once the menu has closed.
        connect(more, &QAction::triggered, this, [this] { ShowMoreWindows(); }, Qt::QueuedConnection);
    }
}

std::vector<int> CMDIFrame::WindowMenuEntries(int count, int active)
{
    constexpr int listed = 9;
    std::vector<int> entries;
    for (int index = 0; index < count && index < listed; ++index)
        entries.push_back(index);
    if (active >= listed && active < count)
        entries.back() = active;
    return entries;
}

void CMDIFrame::ShowMoreWindows()
{
    const auto windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    QStringList titles;
    for (const QMdiSubWindow* window : windows)
        titles.push_back(window->windowTitle());
    CSelectWindowDlg dialog(titles, static_cast<int>(windows.indexOf(m_mdiArea->currentSubWindow())), this);
    if (dialog.DoModal() != IDOK)
        return;
    // A window closed while the dialog was open is gone from the list.
    const auto now = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    const int chosen = dialog.Chosen();
    if (chosen >= 0 && chosen < windows.size() && now.contains(windows[chosen]))
        m_mdiArea->setActiveSubWindow(windows[chosen]);
}

void CMDIFrame::closeEvent(QCloseEvent* event)
{
    if (!CloseAllChildren()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void CMDIFrame::OnSubWindowActivated(QMdiSubWindow* window)
{
    // A null window while one is still current only means the application
    // lost the focus.
    if (!window && m_mdiArea->currentSubWindow())
        return;
    auto* child = qobject_cast<CMDIChildFrame*>(window);
    if (child == m_lastActive)
        return;
    CMDIChildFrame* before = m_lastActive;
    m_lastActive = child;
    if (before && before->GetActiveView())
        before->GetActiveView()->OnActivateView(false);
    if (child && child->GetActiveView())
        child->GetActiveView()->OnActivateView(true);
    ShowMenuFor(child ? &child->GetTemplate() : nullptr);
    emit childActivated(child, before);
}

void CMDIFrame::ShowMenuFor(const CMultiDocTemplate* docTemplate)
{
    if (docTemplate && docTemplate->Menu().empty())
        docTemplate = nullptr;
    if (docTemplate == m_menuTemplate)
        return;
    if (!m_ownMenuTaken) {
        m_ownMenu = menuBar()->actions();
        m_ownMenuTaken = true;
    }
    QList<QAction*> wanted = m_ownMenu;
    if (docTemplate) {
        auto it = m_templateMenus.find(docTemplate);
        if (it == m_templateMenus.end()) {
            const QList<QAction*> actions =
                CApplication::Instance()->Commands().MakeMenuBarActions(this, docTemplate->Menu());
            AttachWindowList(actions);
            it = m_templateMenus.emplace(docTemplate, actions).first;
        }
        wanted = it->second;
    }
    for (QAction* action : menuBar()->actions())
        menuBar()->removeAction(action);
    menuBar()->addActions(wanted);
    m_menuTemplate = docTemplate;
}

void CMDIFrame::OnFocusChanged(QWidget* now)
{
    for (QWidget* widget = now; widget; widget = widget->parentWidget()) {
        if (auto* view = qobject_cast<CView*>(widget)) {
            if (CMDIChildFrame* frame = view->GetParentFrame())
                frame->SetActiveView(view);
            return;
        }
    }
}

}  // namespace platform
