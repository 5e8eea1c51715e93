#include "vexdesk/statements/TabBarEx.h"

#include <QKeyEvent>
#include <QStackedWidget>

#include <algorithm>

namespace vexdesk {

CTabBarEx::CTabBarEx(QWidget* parent) : QTabBar(parent)
{
    m_model.selectionChanged = [this](int) { ShowModelSelection(); };
    connect(this, &QTabBar::currentChanged, this, &CTabBarEx::OnCurrentChanged);
}

bool CTabBarEx::EnableTab(int index, bool enable)
{
    const bool done = m_model.EnableTab(index, enable);
    for (int i = 0; i < count(); ++i)
        setTabEnabled(i, m_model.IsTabEnabled(i));
    ShowModelSelection();
    return done;
}

void CTabBarEx::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        m_model.StepBackward();
        event->accept();
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        m_model.StepForward();
        event->accept();
        return;
    default:
        QTabBar::keyPressEvent(event);
    }
}

void CTabBarEx::tabInserted(int index)
{
    QTabBar::tabInserted(index);
    m_model.SetCount(count());
    if (!m_syncing)
        m_model.SetCurrentTab(std::max(0, currentIndex()));
}

void CTabBarEx::tabRemoved(int index)
{
    QTabBar::tabRemoved(index);
    m_model.SetCount(count());
    m_model.SetCurrentTab(std::max(0, currentIndex()));
}

// The toolkit changed the tab by itself: put the model's tab back, then ask
// the model for the change.
void CTabBarEx::OnCurrentChanged(int index)
{
    if (m_syncing || index == m_model.CurrentTab() || index < 0)
        return;
    ShowModelSelection();
    m_model.SelectTab(index);
}

void CTabBarEx::ShowModelSelection()
{
    if (currentIndex() == m_model.CurrentTab())
        return;
    m_syncing = true;
    setCurrentIndex(m_model.CurrentTab());
    m_syncing = false;
}

CTabWidgetEx::CTabWidgetEx(QWidget* parent) : QTabWidget(parent), m_bar(new CTabBarEx(this))
{
    setTabBar(m_bar);
    // A refused change is undone inside the bar's signal, before the widget's
    // own handler shows the asked-for page: show the bar's page again last.
    connect(m_bar, &QTabBar::currentChanged, this, [this] {
        auto* stack = findChild<QStackedWidget*>("qt_tabwidget_stackedwidget", Qt::FindDirectChildrenOnly);
        if (stack && stack->currentIndex() != m_bar->currentIndex())
            stack->setCurrentIndex(m_bar->currentIndex());
    });
}

}  // namespace vexdesk
