/*
 * Holds the arithmetic for placing MDI document windows and their tool windows and for switching
 * tool-bar layouts, and applies the grid to live windows. CGridSnapper filters the events of each
 * window given to Watch and queues a Snap for every move or resize. Snap then acts only if the
 * modifier probe says yes and the frame is off the grid.
 */
#include "vexdesk/ui/MdiFrames.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>

namespace vexdesk::ui {

namespace {

constexpr const char* kWatched = "gridSnapWatched";

int SnapEdge(int edge)
{
    // Integer division drops the remainder: 74 becomes 99 / 50 * 50 = 50, and 75 becomes 100 / 50
    // * 50 = 100.
    return (edge + 25) / 50 * 50;
}

}  // namespace

GridRect SnapToGrid(const GridRect& rect)
{
    return {SnapEdge(rect.left), SnapEdge(rect.top), SnapEdge(rect.right), SnapEdge(rect.bottom)};
}

// Set 0 is the layout used while no document window is active. Activating a first window of kind 3
// saves 0 and restores 3; switching to kind 5 saves 3, then restores 5; closing that last one
// saves 5 and restores 0.
std::vector<BarStep> ActivationSteps(int viewKind, bool activated, bool other)
{
    if (viewKind < 1 || viewKind > 7)
        return {};
    if (activated) {
        if (!other)
            return {{BarStep::Save, 0}, {BarStep::Restore, viewKind}};
        return {{BarStep::Restore, viewKind}};
    }
    if (!other)
        return {{BarStep::Save, viewKind}, {BarStep::Restore, 0}};
    return {{BarStep::Save, viewKind}};
}

bool ToolWindowVisible(const ToolWindowState& window, int viewKind, bool activated)
{
    return activated && window.wanted && (window.kind == viewKind || window.kind == 9);
}

GridRect ToolWindowBeside(const GridRect& view, int width, int height, const GridRect& screen)
{
    constexpr int gap = 8;
    const auto at = [width, height](int left, int top) { return GridRect{left, top, left + width, top + height}; };
    const GridRect inside = at(view.right - gap - width, view.top + gap);
    const GridRect candidates[] = {at(view.right + gap, view.top), at(view.left - gap - width, view.top), inside};
    const int middleX = (view.left + view.right) / 2;
    const int middleY = (view.top + view.bottom) / 2;
    // On a 1920 x 1080 screen with a view from (100, 100) to (1800, 900), a 200 x 300 tool window
    // would end at 2008 on the right and start at -108 on the left, so it goes inside at (1592,
    // 108).
    for (const GridRect& place : candidates) {
        const bool onScreen = place.left >= screen.left && place.top >= screen.top && place.right <= screen.right &&
                              place.bottom <= screen.bottom;
        const bool overMiddle = place.left <= middleX && middleX < place.right && place.top <= middleY &&
                                middleY < place.bottom;
        if (onScreen && !overMiddle)
            return place;
    }
    return inside;
}

CGridSnapper::CGridSnapper(QObject* parent) : QObject(parent)
{
    m_probe = [] {
        // Asks for the keys held right now, since the queued snap runs after the event that caused
        // it.
        const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
        return (held & Qt::ControlModifier) && (held & Qt::ShiftModifier);
    };
}

void CGridSnapper::Watch(QMdiSubWindow* window)
{
    // The mark sits on the window itself, so a second Watch does not install the filter twice.
    if (!window || window->property(kWatched).toBool())
        return;
    window->setProperty(kWatched, true);
    window->installEventFilter(this);
}

void CGridSnapper::Snap(QMdiSubWindow* window)
{
    if (!window || !m_probe || !m_probe())
        return;
    // The window's geometry is already in its MDI area's coordinates.
    const QRect frame = window->geometry();
    const GridRect now{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
    const GridRect snapped = SnapToGrid(now);
    // setGeometry below raises new move and resize events, which queue Snap again; a frame already
    // on the grid stops here.
    if (snapped == now)
        return;
    window->setGeometry(QRect(QPoint(snapped.left, snapped.top), QPoint(snapped.right - 1, snapped.bottom - 1)));
    window->update();
}

bool CGridSnapper::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        // If the window is deleted before the queued call runs, the QPointer turns null and Snap
        // returns at once.
        QPointer<QMdiSubWindow> window = qobject_cast<QMdiSubWindow*>(watched);
        // Queued, as the window posts itself the snap after it moved.
        QMetaObject::invokeMethod(
            this, [this, window] { Snap(window); }, Qt::QueuedConnection);
    }
    return false;
}

}  // namespace vexdesk::ui
