/*
 * Measures how long plots take to draw, once by rendering straight into an image and once through
 * a real view that reacts to mouse moves. Both benchmarks build the same kind of plot with
 * FourCurves, in which variable 0 is X and variables 1 to 4 are the curves. The QApplication made
 * in main has to exist before either runs, since they use fonts and widgets.
 */
#include "platform/gdc/qt/WindowsGDC.h"
#include "vexdesk/plot/PlotDocBase.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/plot/core/PlotRender.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// A plot of X and four noisy curves of the points given.
vexdesk::PlotsPtr FourCurves(int points)
{
    vexdesk::PlotsPtr plots(new vexdesk::CPlots);
    auto* plot = new vexdesk::CPlot;
    plot->title = "Four curves";
    for (int k = 0; k <= 4; ++k) {
        auto variable = std::make_unique<vexdesk::PlotVariable>();
        variable->name = k == 0 ? "time" : "v" + std::to_string(k);
        variable->values.reserve(static_cast<std::size_t>(points));
        for (int i = 0; i < points; ++i) {
            const double t = static_cast<double>(i) / points;
            variable->Append(k == 0 ? t : std::sin(t * 60 * k) + 0.1 * ((i * 7919 + k) % 101) / 101.0);
        }
        plot->variables.push_back(std::move(variable));
    }
    plots->push_back(plot);
    return plots;
}

// range(0): points per curve; range(1): the X range drawn in percent of the whole.
void BM_RenderFourCurves(benchmark::State& state)
{
    const vexdesk::PlotsPtr plots = FourCurves(static_cast<int>(state.range(0)));
    std::vector<std::unique_ptr<vexdesk::PlotViewState>> states;
    int active = 0;
    vexdesk::SynchronizeStates(states, *plots, active);
    vexdesk::PlotViewState& s = *states[0];
    // Indices into the plot's variables; 0 is the time variable and serves as X.
    s.dependents = {1, 2, 3, 4};
    s.clientRect = {0, 0, 1000, 700};
    const double part = static_cast<double>(state.range(1)) / 100;
    // With range(1) at 1, part is 0.01 and the X range becomes 0.5 to 0.51. At 100 the full range
    // stays and no zoom level is pushed.
    if (part < 1) {
        vexdesk::PushZoomLevel(s);
        vexdesk::SetXRange(s, {0.5, 0.5 + part});
    }
    QImage image(1000, 700, QImage::Format_RGB32);
    for (auto _ : state) {
        // The painter and the font are set up inside the loop, so their cost is part of the
        // measured time.
        QPainter painter(&image);
        {
            // The inner scope destroys the device context before the painter it draws with is
            // ended.
            gdc::CWindowsGDC dc(&painter);
            dc.SelectFont(dc.CreatePointFont(9, "Sans"));
            if (!vexdesk::RenderPlot(dc, s))
                state.SkipWithError("no plot drawn");
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetComplexityN(state.range(0));
}
// Six runs: three curve lengths, each drawn whole and zoomed to one percent.
BENCHMARK(BM_RenderFourCurves)
    ->ArgsProduct({{10000, 100000, 1000000}, {100, 1}})
    ->Unit(benchmark::kMillisecond);

// Makes SetPlots callable from the benchmark, so plots can be handed over without reading a file.
class BenchPlotDoc : public vexdesk::CPlotDocBase {
public:
    using CPlotDocBase::SetPlots;
};

// A mouse move over the curve area of a drawn plot window of four curves of
// 10^6 points, until its strips are painted again.
void BM_CursorMove(benchmark::State& state)
{
    BenchPlotDoc document;
    document.SetPlots(FourCurves(1000000));
    auto* view = new vexdesk::CPlotView(4);
    document.AddView(view);
    view->resize(1000, 700);
    view->show();
    view->activateWindow();
    view->setFocus();
    // Showing and activating take effect through events, so these must be handled before the focus
    // is tested.
    QApplication::processEvents();
    if (!view->hasFocus())
        state.SkipWithError("the view has no focus: the mouse would not move its cursor");
    view->OnUpdate(nullptr, vexdesk::plothint::PlotsLoaded, nullptr);
    view->repaint();
    QApplication::processEvents();
    // Read after the repaint, so the rectangle belongs to the plot as it was drawn.
    const gdc::Rect area = view->ActiveState()->curveAreaRects[0];
    int step = 0;
    int painted = 0;
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* count) : count(count) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            *count += event->type() == QEvent::Paint;
            return false;
        }
    } counter(&painted);
    // Installed after the first paint, so only paints during the moves count. The filter returns
    // false, which lets the view still receive its events.
    view->installEventFilter(&counter);
    for (auto _ : state) {
        // Successive moves differ by one pixel in each direction until an offset wraps, at 500
        // across and 300 down, so no move repeats the position before it.
        const QPointF p(area.left + 10 + (step % 500), area.top + 10 + (step % 300));
        ++step;
        QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        // The strips the move invalidated are painted.
        QApplication::processEvents();
    }
    view->removeEventFilter(&counter);
    // The lower bound of 1 avoids a division by zero when no iteration ran.
    state.counters["paintsPerMove"] = static_cast<double>(painted) / std::max<std::int64_t>(state.iterations(), 1);
    document.RemoveView(view);
    delete view;
}
BENCHMARK(BM_CursorMove)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform already set in the environment. It has to come before
    // QApplication, which reads the variable when it is constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
