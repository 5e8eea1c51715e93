// Outputs of a large plot: an EPS export of 4 curves of 10^6 points each
// (decimated on the device) with the file's size, and the Copy as Text of
// 10^6 rows of two columns.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/gdc/MeasureDC.h"
#include "platform/gdc/styles/StyleEntry.h"
#include "vexdesk/plot/core/PlotExport.h"
#include "vexdesk/plot/core/PlotLayout.h"

namespace {

constexpr int kExportPoints = 1000000;

// The loop includes its upper bound because variable 0 is the time column, so BigPlots(4) makes
// five variables of kExportPoints values each.
vexdesk::PlotsPtr BigPlots(int curves)
{
    vexdesk::PlotsPtr plots(new vexdesk::CPlots);
    auto* plot = new vexdesk::CPlot;
    plot->title = "Bench";
    for (int k = 0; k <= curves; ++k) {
        auto variable = std::make_unique<vexdesk::PlotVariable>();
        variable->name = k == 0 ? "time" : "V.c" + std::to_string(k);
        variable->values.reserve(kExportPoints);
        for (int i = 0; i < kExportPoints; ++i) {
            const double t = i * 1e-6;
            // Time runs from 0 to just under 1 in steps of 1e-6. Curve k is a sine of angular
            // frequency 37k with a ripple of amplitude 0.01 on top, which goes through about 1432
            // periods over the table.
            variable->Append(k == 0 ? t : std::sin(t * 37 * k) + 0.01 * std::sin(t * 9000));
        }
        plot->variables.push_back(std::move(variable));
    }
    plots->push_back(plot);
    return plots;
}

void BM_ExportPostScript4Curves(benchmark::State& state)
{
    gdc::ResetStyleSets();
    vexdesk::PlotsPtr plots = BigPlots(4);
    std::vector<std::unique_ptr<vexdesk::PlotViewState>> states;
    int active = 0;
    // Creates the state for the one plot, so it has to run before states[0] is used.
    vexdesk::SynchronizeStates(states, *plots, active);
    // A new state draws variable 1 alone; the four curves are set here by global index, 0 being
    // the time.
    states[0]->dependents = {1, 2, 3, 4};
    // The process id keeps runs going on at the same time from writing to one file.
    const std::string path = "/tmp/morvex-export-bench-" + std::to_string(::getpid()) + ".eps";
    gdc::CFixedMeasureDC measure;
    for (auto _ : state)
        vexdesk::ExportPlotPostScript(path, 160, 100, *states[0], "Arial", 10, measure);
    // Each pass writes the same path, so one size is read after the loop, before the file is
    // removed.
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_ExportPostScript4Curves)->Unit(benchmark::kMillisecond);

void BM_CopyAsText1e6Rows(benchmark::State& state)
{
    vexdesk::PlotsPtr plots = BigPlots(1);
    std::vector<std::unique_ptr<vexdesk::PlotViewState>> states;
    int active = 0;
    vexdesk::SynchronizeStates(states, *plots, active);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = vexdesk::PlotDataText(*states[0]);
        // The text is gone at the end of each pass, so its size is kept outside the loop for the
        // counter.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_CopyAsText1e6Rows)->Unit(benchmark::kMillisecond);

}  // namespace

