// The curve search over four curves of 10^6 points each, and a tracing step
// (advance by a pixel, the values at the new point) on a curve of 10^6
// points.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "vexdesk/plot/core/PlotTracing.h"

namespace {

constexpr int kTracedPoints = 1000000;

struct Curves {
    std::unique_ptr<vexdesk::CPlot> plot = std::make_unique<vexdesk::CPlot>();
    vexdesk::PlotViewState state;

    Curves(int curves, double noise)
    {
        for (int k = 0; k <= curves; ++k) {
            auto variable = std::make_unique<vexdesk::PlotVariable>();
            variable->name = k == 0 ? "time" : "v" + std::to_string(k);
            variable->values.reserve(kTracedPoints);
            for (int i = 0; i < kTracedPoints; ++i) {
                const double t = static_cast<double>(i) / kTracedPoints;
                variable->Append(k == 0 ? t : std::sin(t * 60 * k) + noise * ((i * 7919 + k) % 101) / 101.0);
            }
            plot->variables.push_back(std::move(variable));
        }
        state = vexdesk::PlotViewState(plot.get());
        state.dependents.clear();
        state.xAxis.min = 0;
        state.xAxis.max = 1;
        for (int k = 1; k <= curves; ++k) {
            state.dependents.push_back(static_cast<unsigned>(k));
            vexdesk::AxisScale y;
            y.min = -1.2;
            y.max = 1.2;
            y.ascending = false;
            state.yAxes.push_back(y);
        }
        state.curveAreaRects = {{60, 20, 960, 620}};
    }
};

void BM_CurveSearch(benchmark::State& state)
{
    Curves curves(4, 0.1);
    int step = 0;
    for (auto _ : state) {
        // Points on and off the curves.
        const gdc::Point p{60 + (step * 37) % 900, 20 + (step * 53) % 600};
        ++step;
        benchmark::DoNotOptimize(vexdesk::FindCurve(curves.state, p));
    }
    state.counters["points"] = 4.0 * kTracedPoints;
}
BENCHMARK(BM_CurveSearch)->Unit(benchmark::kMillisecond);

// range(0): 1 for a noisy curve (long segments), 0 for a smooth one (about
// a thousand segments a pixel).
void BM_TraceStep(benchmark::State& state)
{
    Curves curves(1, state.range(0) ? 0.1 : 0);
    const vexdesk::CurvePolyline line(curves.state, 0);
    vexdesk::TracePosition at{0, 0};
    const vexdesk::TraceLimits limits{{0, 0}, {line.LastSegment(), 1}};
    double d = 1;
    for (auto _ : state) {
        at = vexdesk::AdvanceTrace(line, at, d, limits);
        if (at == limits.high || at == limits.low)
            d = -d;
        const gdc::Point pixel = vexdesk::TracePixel(line, at);
        benchmark::DoNotOptimize(vexdesk::ComputeCursorValues(curves.state, vexdesk::TraceValues(line, at), pixel, 0));
    }
}
BENCHMARK(BM_TraceStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
