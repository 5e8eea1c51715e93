#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QScrollBar;
class QWheelEvent;
class QWidget;

namespace vexdesk::ui {

// The scroll bars of a view that paints its whole client area itself from a
// cached picture: one along the right edge, one along the bottom, over a
// scroll area measured in device units. The client area is what the bars
// leave of the widget.
class CScrollBarPair {
public:
    // The bars become children of the owner; moved tells of every change of
    // the position (the owner drops its picture and repaints).
    CScrollBarPair(QWidget& owner, std::function<void()> moved);
    CScrollBarPair(const CScrollBarPair&) = delete;
    CScrollBarPair& operator=(const CScrollBarPair&) = delete;

    // At least one pixel each way.
    QRect ClientRect() const;
    QPoint Position() const;
    // Kept within the scroll area.
    void SetPosition(QPoint position);
    // The scroll area from the origin; the ranges follow the client area.
    void SetTotal(QSize total) { SetArea(QRect(QPoint(0, 0), total)); }
    // A scroll area that may also reach left of or above the origin.
    void SetArea(const QRect& area);
    const QRect& Area() const { return m_area; }
    // After the owner's size changed: the bars go to its edges and the ranges
    // follow.
    void Layout();
    // The wheel scrolls down and up, with Shift left and right; with Ctrl it
    // zooms by its steps instead.
    void Scroll(const QWheelEvent& event, const std::function<void(int steps)>& zoom);

private:
    void UpdateRanges();

    QWidget& m_owner;
    QScrollBar* m_horizontal;
    QScrollBar* m_vertical;
    QRect m_area{0, 0, 1, 1};
};

}  // namespace vexdesk::ui
