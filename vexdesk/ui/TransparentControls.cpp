#include "vexdesk/ui/TransparentControls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace vexdesk::ui {

namespace {

QFont ParentFont(const QWidget* widget)
{
    return widget->parentWidget() ? widget->parentWidget()->font() : widget->font();
}

}  // namespace

CTransparentStatic::CTransparentStatic(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(false);
}

void CTransparentStatic::SetText(const std::string& text)
{
    m_text = text;
    update();
}

int CTransparentStatic::GetTextHeight() const
{
    const QFontMetrics metrics(ParentFont(this));
    return metrics.boundingRect(QRect(0, 0, width(), 100000), Qt::TextWordWrap, QString::fromStdString(m_text))
        .height();
}

void CTransparentStatic::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setFont(ParentFont(this));
    painter.drawText(rect(), Qt::TextWordWrap, QString::fromStdString(m_text));
}

CTransparentButton::CTransparentButton(const QString& caption, QWidget* parent) : QAbstractButton(parent)
{
    setText(caption);
    setAutoFillBackground(false);
}

void CTransparentButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setFont(ParentFont(this));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

CTransparentCheck::CTransparentCheck(const QString& caption, QWidget* parent)
    : QWidget(parent), m_caption(caption), m_boxColour(palette().color(QPalette::Window))
{
    setAutoFillBackground(false);
}

void CTransparentCheck::SetChecked(bool checked)
{
    m_checked = checked;
    update();
}

void CTransparentCheck::SetBoxColor(const QColor& colour)
{
    m_boxColour = colour;
    update();
}

void CTransparentCheck::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setFont(ParentFont(this));
    const int side = painter.fontMetrics().boundingRect(QChar('x')).height();
    const QRect box(0, (height() - side) / 2, side, side);
    painter.fillRect(box, m_boxColour);
    if (m_checked) {
        const QPoint first[] = {{4, 7}, {7, 11}, {10, 3}};
        const QPoint second[] = {{4, 8}, {7, 9}, {9, 4}};
        painter.save();
        painter.translate(box.topLeft());
        painter.drawPolyline(first, 3);
        painter.drawPolyline(second, 3);
        painter.restore();
    }
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.drawText(QRect(side * 3 / 2, 0, width() - side * 3 / 2, height()), Qt::AlignVCenter | Qt::TextSingleLine,
                     m_caption);
}

void CTransparentCheck::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        SetChecked(!m_checked);
    QWidget::mouseReleaseEvent(event);
}

}  // namespace vexdesk::ui
