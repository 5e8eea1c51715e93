#include "debugger/ui/DebugPlotView.h"

#include "debugger/core/DebugPlot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace debugger {

namespace {

// Room for the axis numbers left of and below the plot area.
constexpr int AxisWidth = 56;
constexpr int Margin = 8;
constexpr int LegendHeight = 18;

const QColor SeriesColours[] = {QColor(0, 0, 200),   QColor(200, 0, 0),   QColor(0, 140, 0),  QColor(160, 0, 160),
                                QColor(0, 140, 140), QColor(160, 120, 0), QColor(90, 90, 90), QColor(230, 100, 0)};

struct Range {
    double low = 0.0;
    double high = 0.0;
};

Range Widened(double low, double high)
{
    if (!(low <= high))
        return {0.0, 1.0};
    if (low == high) {
        const double pad = low == 0.0 ? 1.0 : std::abs(low) * 0.05;
        return {low - pad, high + pad};
    }
    return {low, high};
}

QString Number(double value)
{
    return QString::number(value, 'g', 4);
}

}  // namespace

CDebugPlotView::CDebugPlotView(const PlotData& data, QWidget* parent) : QWidget(parent), m_data(data)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Follows the mouse without the focus.
    setMouseTracking(true);
}

void CDebugPlotView::SetVariableNames(std::vector<std::string> names)
{
    m_names = std::move(names);
    UpdatePlotView();
}

void CDebugPlotView::OnCommand(int id)
{
    if (id == ID_PLOT_COMMON_Y)
        m_commonY = !m_commonY;
    else if (id == ID_PLOT_MULTIPLE_Y)
        m_multipleY = !m_multipleY;
    // The full view: the debugger offers no zoom, so the view is whole already.
    update();
}

void CDebugPlotView::UpdatePlotView()
{
    DropUnknownVariables(m_shown, m_names.size());
    update();
}

int CDebugPlotView::Check() const
{
    PlotCheckInput input;
    input.shownCount = static_cast<std::size_t>(
        std::count_if(m_shown.begin(), m_shown.end(), [this](int n) { return static_cast<std::size_t>(n) < m_data.series.size(); }));
    input.timeValues = m_data.series.empty() ? 0 : m_data.series[0].values.size();
    const std::size_t axes = m_multipleY ? m_shown.size() : 1;
    input.fits = PlotFits(width() - 2 * Margin - static_cast<int>(axes) * AxisWidth,
                          height() - 2 * Margin - LegendHeight - 16, axes);
    return CheckPlot(input);
}

std::string CDebugPlotView::Message() const
{
    return PlotMessage(Check());
}

void CDebugPlotView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        OnCommand(ID_PLOT_FULL_VIEW);
    QWidget::mousePressEvent(event);
}

void CDebugPlotView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const int check = Check();
    if (check != 0) {
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter, QString::fromStdString(PlotMessage(check)));
        return;
    }
    const PlotSeries& time = m_data.series[0];
    const std::size_t axes = m_multipleY ? m_shown.size() : 1;
    const QRect area(Margin + static_cast<int>(axes) * AxisWidth, Margin + LegendHeight,
                     width() - 2 * Margin - static_cast<int>(axes) * AxisWidth,
                     height() - 2 * Margin - LegendHeight - 16);
    const Range x = Widened(time.values.front(), time.values.back());

    // One range for all, or one per variable.
    Range common{1e300, -1e300};
    for (const int n : m_shown) {
        if (static_cast<std::size_t>(n) >= m_data.series.size())
            continue;
        const PlotSeries& series = m_data.series[static_cast<std::size_t>(n)];
        common.low = std::min(common.low, series.minimum);
        common.high = std::max(common.high, series.maximum);
    }
    common = Widened(common.low, common.high);

    painter.setPen(Qt::black);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.drawText(QRect(area.left(), area.bottom() + 2, area.width(), 14), Qt::AlignLeft, Number(x.low));
    painter.drawText(QRect(area.left(), area.bottom() + 2, area.width(), 14), Qt::AlignRight, Number(x.high));
    painter.drawText(QRect(area.left(), area.bottom() + 2, area.width(), 14), Qt::AlignHCenter, QStringLiteral("time"));

    // Aliased thin lines: a dense series strokes in time linear in its points.
    int legendX = area.left();
    for (std::size_t i = 0; i < m_shown.size(); ++i) {
        const int n = m_shown[i];
        if (static_cast<std::size_t>(n) >= m_data.series.size())
            continue;
        const PlotSeries& series = m_data.series[static_cast<std::size_t>(n)];
        const QColor colour = SeriesColours[i % std::size(SeriesColours)];
        const Range y = m_commonY && !m_multipleY ? common : Widened(series.minimum, series.maximum);
        if (m_multipleY || i == 0) {
            // The axis of this variable, or the one axis.
            const int axisRight = area.left() - static_cast<int>(m_multipleY ? i : 0) * AxisWidth - 2;
            painter.setPen(m_multipleY || m_shown.size() == 1 || m_commonY ? colour : QColor(Qt::black));
            painter.drawText(QRect(axisRight - AxisWidth, area.top() - 6, AxisWidth - 2, 14), Qt::AlignRight,
                             Number(y.high));
            painter.drawText(QRect(axisRight - AxisWidth, area.bottom() - 8, AxisWidth - 2, 14), Qt::AlignRight,
                             Number(y.low));
        }
        const std::vector<PlotPoint> points = ReduceSeries(time.values, series.values, x.low, x.high, area.width());
        QPolygonF line;
        line.reserve(static_cast<qsizetype>(points.size()));
        for (const PlotPoint& point : points)
            line.append(QPointF(area.left() + (point.x - x.low) / (x.high - x.low) * (area.width() - 1),
                                area.bottom() - (point.y - y.low) / (y.high - y.low) * (area.height() - 1)));
        painter.setPen(QPen(colour, 0));
        painter.setClipRect(area);
        painter.drawPolyline(line);
        painter.setClipping(false);
        const QString name = n < static_cast<int>(m_names.size()) ? QString::fromStdString(m_names[n]) : QString();
        painter.drawText(QPoint(legendX, Margin + 12), name);
        legendX += painter.fontMetrics().horizontalAdvance(name) + 12;
    }
}

}  // namespace debugger
