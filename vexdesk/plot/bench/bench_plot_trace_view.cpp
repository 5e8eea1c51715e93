// A tracing step in a plot window: the arrow key moves the traced point along
// a curve of 10^6 points, the cursor window gets the values and the strips
// of the old and new cross-hair are painted again.

#include "vexdesk/plot/PlotDocBase.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/plot/PlotWindows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// Opens SetPlots to the benchmark, so the curve can be set directly instead of being loaded.
class TraceDoc : public vexdesk::CPlotDocBase {
public:
    using CPlotDocBase::SetPlots;
};

// One curve over X from 0 to just below 1; sin(20 t) makes about three periods, so neighbouring
// points lie close together.
vexdesk::PlotsPtr SmoothCurve(int points)
{
    vexdesk::PlotsPtr plots(new vexdesk::CPlots);
    auto* plot = new vexdesk::CPlot;
    plot->title = "Smooth";
    for (int k = 0; k <= 1; ++k) {
        auto variable = std::make_unique<vexdesk::PlotVariable>();
        variable->name = k == 0 ? "time" : "v";
        variable->values.reserve(static_cast<std::size_t>(points));
        for (int i = 0; i < points; ++i) {
            const double t = static_cast<double>(i) / points;
            variable->Append(k == 0 ? t : std::sin(t * 20));
        }
        plot->variables.push_back(std::move(variable));
    }
    plots->push_back(plot);
    return plots;
}

void BM_TraceStepInView(benchmark::State& state)
{
    TraceDoc document;
    document.SetPlots(SmoothCurve(1000000));
    auto* view = new vexdesk::CPlotView(4);
    document.AddView(view);
    view->resize(1000, 700);
    view->show();
    view->OnUpdate(nullptr, vexdesk::plothint::PlotsLoaded, nullptr);
    view->repaint();
    QApplication::processEvents();
    const vexdesk::PlotViewState& s = *view->ActiveState();
    const vexdesk::CurvePolyline line(s, 0);
    // The middle point of the drawn polyline, in view pixels, so that the press lands on the
    // curve.
    const gdc::Point start = vexdesk::RoundToPoint(line.Pixel(line.PointCount() / 2));
    view->ExecuteCommand(6146);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(start.x, start.y), view->mapToGlobal(QPointF(start.x, start.y)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    // Checked because key presses without tracing would measure something else.
    if (view->TrackingMode() != 2)
        state.SkipWithError("the press did not start tracing");
    int step = 0;
    for (auto _ : state) {
        // Back and forth over 400 pixels.
        QKeyEvent key(QEvent::KeyPress, (step++ / 400) % 2 ? Qt::Key_Left : Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(view, &key);
        // Inside the timed loop, so the repaint caused by the key is measured too.
        QApplication::processEvents();
    }
    // The view leaves the document before it is deleted, so the document keeps no pointer to it.
    // The shared windows are not the view's and are deleted separately.
    document.RemoveView(view);
    delete view;
    vexdesk::DestroyPlotWindows();
}
BENCHMARK(BM_TraceStepInView)->Unit(benchmark::kMicrosecond);

}  // namespace
