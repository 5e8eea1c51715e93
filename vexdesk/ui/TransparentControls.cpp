/*
 * Draws a label, a push button and a check box without a background of their own. Each paintEvent
 * draws straight over what the parent painted and does not call the base class. Measuring and
 * painting both take their font from ParentFont, so that measured sizes fit the drawn text. The
 * check state itself is kept by QAbstractButton.
 */
#include "vexdesk/ui/TransparentControls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace vexdesk::ui {

namespace {

QFont ParentFont(const QWidget* widget)
{
    // Asked anew at each use, so a changed parent font takes effect with the next paint.
    return widget->parentWidget() ? widget->parentWidget()->font() : widget->font();
}

}  // namespace

CTransparentStatic::CTransparentStatic(QWidget* parent) : QLabel(parent)
{
    setAutoFillBackground(false);
    // Text that looks like markup is kept as it is, which matches the plain drawText in
    // paintEvent.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void CTransparentStatic::SetText(const std::string& text)
{
    setText(QString::fromStdString(text));
}

int CTransparentStatic::GetTextHeight() const
{
    const QFontMetrics metrics(ParentFont(this));
    // The height of 100000 leaves the width as the only limit. The result holds for the current
    // width, and the wrap flag must stay the same as in paintEvent.
    return metrics.boundingRect(QRect(0, 0, width(), 100000), Qt::TextWordWrap, text()).height();
}

void CTransparentStatic::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setFont(ParentFont(this));
    painter.drawText(rect(), Qt::TextWordWrap, text());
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
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so both are
    // reduced to keep the right and bottom edges inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
}

CTransparentCheck::CTransparentCheck(const QString& caption, QWidget* parent)
    : QAbstractButton(parent), m_boxColour(palette().color(QPalette::Window))
{
    setText(caption);
    // Without this, click() would not change the check state.
    setCheckable(true);
    setAutoFillBackground(false);
}

void CTransparentCheck::SetBoxColor(const QColor& colour)
{
    m_boxColour = colour;
    update();
}

QSize CTransparentCheck::sizeHint() const
{
    const QFontMetrics metrics(ParentFont(this));
    const int side = metrics.boundingRect(QChar('x')).height();
    // The caption starts one and a half box sides from the left: a side of 12 puts it at 18.
    // paintEvent uses the same formula, so the two must change together.
    return {side * 3 / 2 + metrics.horizontalAdvance(text()), std::max(side, metrics.height())};
}

void CTransparentCheck::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setFont(ParentFont(this));
    const int side = painter.fontMetrics().boundingRect(QChar('x')).height();
    const QRect box(0, (height() - side) / 2, side, side);
    painter.fillRect(box, m_boxColour);
    if (isChecked()) {
        // Two slightly different strokes make the tick thicker. The points are pixels from the
        // box's corner, hence the translation, which is undone before the outline is drawn in
        // widget coordinates.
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
                     text());
}

void CTransparentCheck::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    // The base class is not called on this path, so the pressed look is cleared here before
    // click() toggles the state.
    setDown(false);
    click();
    event->accept();
}

}  // namespace vexdesk::ui
