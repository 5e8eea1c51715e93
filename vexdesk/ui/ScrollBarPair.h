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
    // The scroll area; the ranges follow the client area.
    void SetTotal(QSize total);
    QSize Total() const { return m_total; }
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
    QSize m_total{1, 1};
};

}  // namespace vexdesk::ui
