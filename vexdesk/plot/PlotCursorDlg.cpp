/*
 * Shows the values at the plot cursor in a small tool window that leaves activation alone. The
 * owner pushes a state in through SetValues, ClearValues or ShowNotOnCurve, and paintEvent draws
 * whichever holds: two value rows, the off-curve message or nothing. The two flags are never both
 * true, because these methods set at most one and clear the other. RowText gives a row as plain
 * text, without painting.
 */
#include "vexdesk/plot/PlotCursorDlg.h"

#include "vexdesk/plot/core/PlotTracing.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace vexdesk {

namespace {

// The lowest byte is red, then green, then blue: 0x4080FF gives red 255, green 128, blue 64.
QColor ColourOf(gdc::ColorRef c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

const QString NotOnCurveText = QStringLiteral("The pointer is not on a curve");

}  // namespace

CPlotCursorDlg::CPlotCursorDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName("355");
    setWindowTitle("Cursor");
    setModal(false);
    // It only shows values: the plot window keeps the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Holds until the first SetValues, which replaces each TickValue whole, its exponentOverride
    // included.
    for (TickValue& value : m_values)
        value.exponentOverride = AutomaticExponent;
    const QFontMetrics metrics(font());
    resize(metrics.horizontalAdvance("w") * 36, metrics.height() * 4);
}

void CPlotCursorDlg::SetValues(const std::string& xName, const TickValue& x, const std::string& yName,
                               const TickValue& y, gdc::ColorRef colour)
{
    m_names[0] = xName;
    m_values[0] = x;
    m_names[1] = yName;
    m_values[1] = y;
    m_colour = colour;
    m_hasValues = true;
    m_notOnCurve = false;
    update();
}

void CPlotCursorDlg::ClearValues()
{
    // Already blank, so repeated calls cost no repaint.
    if (!m_hasValues && !m_notOnCurve)
        return;
    m_hasValues = false;
    m_notOnCurve = false;
    update();
}

void CPlotCursorDlg::ShowNotOnCurve()
{
    if (!m_hasValues && m_notOnCurve)
        return;
    m_hasValues = false;
    m_notOnCurve = true;
    update();
}

std::string CPlotCursorDlg::RowText(int row) const
{
    // Rows count from 1 here but from 0 in the arrays: row 2 reads index 1.
    if (!m_hasValues || row < 1 || row > 2)
        return {};
    return CursorValueText(m_names[row - 1], m_values[row - 1]);
}

void CPlotCursorDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (m_notOnCurve) {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignCenter, NotOnCurveText);
        return;
    }
    if (!m_hasValues)
        return;
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int h = metrics.boundingRect("w").height() > 0 ? metrics.height() : 12;
    const int c = width() / 2;
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.75);
    const QFontMetrics smallMetrics(small);
    for (int row = 0; row < 2; ++row) {
        // With h = 16 the rows start at 8 and 32.
        const int top = row == 0 ? h / 2 : 2 * h;
        const QString name = QString::fromStdString(m_names[row] + " = ");
        // The name ends at the centre line and the value starts there, so both rows line up
        // whatever the length of their names.
        const int nameWidth = metrics.horizontalAdvance(name);
        painter.setFont(font());
        painter.drawText(QRect(c - nameWidth, top, nameWidth, h), Qt::AlignLeft | Qt::AlignTop, name);
        int x = c;
        const QString mantissa = QString::fromStdString(CursorMantissaText(m_values[row]));
        painter.drawText(QRect(x, top, metrics.horizontalAdvance(mantissa) + 1, h), Qt::AlignLeft | Qt::AlignTop,
                         mantissa);
        x += metrics.horizontalAdvance(mantissa);
        // A zero exponent leaves the mantissa alone; otherwise the power of ten follows, its
        // exponent in the small font and a third of a row higher.
        if (const int e = CursorExponent(m_values[row]); e != 0) {
            const QString times = " x 10";
            painter.drawText(QRect(x, top, metrics.horizontalAdvance(times) + 1, h), Qt::AlignLeft | Qt::AlignTop,
                             times);
            x += metrics.horizontalAdvance(times);
            painter.setFont(small);
            const QString exponent = QString::number(e);
            painter.drawText(QRect(x, top - h / 3, smallMetrics.horizontalAdvance(exponent) + 1, h),
                             Qt::AlignLeft | Qt::AlignTop, exponent);
        }
        if (row == 1) {
            // With c = 200, h = 16 and a name 50 wide, right is 142: the square spans 126 to 142,
            // and its fill is 12 by 12 inside the frame.
            const int right = c - h / 2 - nameWidth;
            const QRect square(right - h, 2 * h, h, h);
            QStyleOptionFrame frame;
            frame.initFrom(this);
            frame.rect = square;
            frame.lineWidth = 1;
            frame.state |= QStyle::State_Sunken;
            style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
            painter.fillRect(square.adjusted(2, 2, -2, -2), ColourOf(m_colour));
        }
    }
}

}  // namespace vexdesk
