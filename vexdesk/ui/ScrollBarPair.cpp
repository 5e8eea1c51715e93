/*
 * Keeps two scroll bars at the owner's edges and their ranges in step with the scroll area.
 * SetArea and Layout both end in UpdateRanges, which works from ClientRect. The position is held
 * by the bars alone, so whatever changes a bar's value, be it the user, the wheel or a narrower
 * range, is reported through the same callback.
 */
#include "vexdesk/ui/ScrollBarPair.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

namespace vexdesk::ui {

CScrollBarPair::CScrollBarPair(QWidget& owner, std::function<void()> moved)
    : m_owner(owner),
      m_horizontal(new QScrollBar(Qt::Horizontal, &owner)),
      m_vertical(new QScrollBar(Qt::Vertical, &owner))
{
    for (QScrollBar* bar : {m_horizontal, m_vertical}) {
        bar->setFocusPolicy(Qt::NoFocus);
        QObject::connect(bar, &QScrollBar::valueChanged, &owner, [moved] {
            if (moved)
                moved();
        });
    }
}

QRect CScrollBarPair::ClientRect() const
{
    // The size hints are used rather than the bars' geometry, so the result is right even before
    // the first Layout.
    return QRect(0, 0, std::max(1, m_owner.width() - m_vertical->sizeHint().width()),
                 std::max(1, m_owner.height() - m_horizontal->sizeHint().height()));
}

QPoint CScrollBarPair::Position() const
{
    return {m_horizontal->value(), m_vertical->value()};
}

void CScrollBarPair::SetPosition(QPoint position)
{
    // Each bar reports on its own: a move in both directions calls back twice, the first time with
    // the old vertical value.
    m_horizontal->setValue(position.x());
    m_vertical->setValue(position.y());
}

void CScrollBarPair::SetArea(const QRect& area)
{
    m_area = area;
    UpdateRanges();
}

void CScrollBarPair::Layout()
{
    const QRect client = ClientRect();
    m_vertical->setGeometry(client.width(), 0, m_owner.width() - client.width(), client.height());
    m_horizontal->setGeometry(0, client.height(), client.width(), m_owner.height() - client.height());
    UpdateRanges();
}

void CScrollBarPair::UpdateRanges()
{
    const QRect client = ClientRect();
    // An area from -50 with width 300 and a client width of 200 scrolls from -50 to 50. When the
    // client is wider than the area, the range shrinks to the left edge.
    m_horizontal->setRange(m_area.left(), std::max(m_area.left(), m_area.left() + m_area.width() - client.width()));
    m_horizontal->setPageStep(client.width());
    m_horizontal->setSingleStep(std::max(1, client.width() / 10));
    m_vertical->setRange(m_area.top(), std::max(m_area.top(), m_area.top() + m_area.height() - client.height()));
    m_vertical->setPageStep(client.height());
    m_vertical->setSingleStep(std::max(1, client.height() / 10));
}

void CScrollBarPair::Scroll(const QWheelEvent& event, const std::function<void(int steps)>& zoom)
{
    if (event.modifiers() & Qt::ControlModifier) {
        if (const int steps = event.angleDelta().y() / 120; steps != 0)
            zoom(steps);
        return;
    }
    QScrollBar* bar = (event.modifiers() & Qt::ShiftModifier) ? m_horizontal : m_vertical;
    // A wheel notch is 120 units and positive when turned up, hence the minus. With a client
    // height of 400 one notch moves 40 units.
    bar->setValue(bar->value() - event.angleDelta().y() / 120 * bar->singleStep());
}

}  // namespace vexdesk::ui
