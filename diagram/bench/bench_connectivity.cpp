// The connectivity pass and the naming of nodes on generated diagrams, and
// a diagram read, connected, drawn and written in one go. The diagram: a
// square grid of two-pin parts 1000 units apart, each joined by one link from
// its right pin to the right neighbour's left pin and one from its left pin
// down to the left pin below (two links a part), and a label on the first
// part of every row.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "diagram/Diagram.h"
#include "platform/gdc/RecordingGDC.h"

namespace {

using namespace diagram;

CDSymbol* GridElement()
{
    static CDLibrary* library = diagram_bench::KeptLibrary(
        "symbol Element\nshortcut R\ntype R\nborder -100 -50 200 100\n"
        "pin -200 0 -100 0 a generic\npin 200 0 100 0 b generic\nrect -100 -50 200 100\n\n");
    return library->FindSymbol("Element");
}

void BuildConnectivityGrid(CDDiagram& diagram, int parts)
{
    const int side = static_cast<int>(std::ceil(std::sqrt(parts)));
    for (int i = 0; i < parts; ++i) {
        CDPart part(GridElement());
        part.SetPosition({(i % side) * 1000, (i / side) * 1000});
        part.SetName("R" + std::to_string(i + 1));
        diagram.Insert(part);
    }
    for (int i = 0; i < parts; ++i) {
        const int x = (i % side) * 1000;
        const int y = (i / side) * 1000;
        diagram.AddConnector({x + 200, y}, {x + 800, y});
        diagram.AddConnector({x - 200, y}, {x - 200, y + 1000});
        if (i % side == 0) {
            CDNodeLabel label(false, {x - 200, y}, 3);
            label.SetName("row" + std::to_string(i / side));
            diagram.Insert(label);
        }
    }
}

// Parts and links: what one time per object is measured against.
void CountObjects(benchmark::State& state, int parts)
{
    state.SetComplexityN(parts);
    state.counters["per_object"] =
        benchmark::Counter(3.0 * parts, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BuildConnectivity(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto diagram = std::make_unique<CDDiagram>();
        BuildConnectivityGrid(*diagram, parts);
        state.ResumeTiming();
        diagram->BuildConnectivity();
        benchmark::DoNotOptimize(diagram->GetNodes().size());
        state.PauseTiming();
        diagram.reset();
        state.ResumeTiming();
    }
    CountObjects(state, parts);
}
BENCHMARK(BM_BuildConnectivity)->Apply(diagram_bench::LinearSizes);

void BM_NameNodes(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    CDDiagram diagram;
    BuildConnectivityGrid(diagram, parts);
    diagram.BuildConnectivity();
    for (auto _ : state) {
        diagram.NameNodes();
        benchmark::DoNotOptimize(diagram.GetNodes().front().GetName().size());
    }
    CountObjects(state, parts);
}
BENCHMARK(BM_NameNodes)->Apply(diagram_bench::LinearSizes);

// A wire of many pieces with one long link drawn over all of it, as when a
// run is drawn again end to end: merging leaves one link between each pair
// of neighbouring nodes. The long link must not slow every later search on
// its line once it is cut up.
void BM_ConnectLinkDrawnOverManyPieces(benchmark::State& state)
{
    const int pieces = static_cast<int>(state.range(0));
    diagram_bench::TimeOnFreshDiagrams(
        state, "per_piece", pieces,
        [&](CDDiagram& diagram) {
            for (int i = 0; i < pieces; ++i)
                diagram.AddConnector(Point{i * 100, 0}, Point{(i + 1) * 100, 0});
            diagram.AddConnector(Point{0, 0}, Point{pieces * 100, 0});
        },
        [](CDDiagram& diagram) { diagram.BuildConnectivity(); });
}
BENCHMARK(BM_ConnectLinkDrawnOverManyPieces)->Apply(diagram_bench::LinearSizes);

// One long link cut at every point along it in order, as an editor placing
// nodes along a drawn wire: the piece left over stays long, so the search for
// the link under the next point must not pass every piece cut before it.
void BM_CutOneLinkInOrder(benchmark::State& state)
{
    const int cuts = static_cast<int>(state.range(0));
    diagram_bench::TimeOnFreshDiagrams(
        state, "per_cut", cuts,
        [&](CDDiagram& diagram) { diagram.AddConnector(Point{0, 0}, Point{(cuts + 1) * 100, 0}); },
        [&](CDDiagram& diagram) {
            for (int i = 1; i <= cuts; ++i)
                diagram.GetOrCreateNode(Point{i * 100, 0}, true);
        });
}
BENCHMARK(BM_CutOneLinkInOrder)->Apply(diagram_bench::LinearSizes);

// What the diagram document does with a file: read it, connect it, draw it
// on the screen and write it back. All four steps are timed, or only the one
// numbered (0 read, 1 connect, 2 draw, 3 write), to tell which of them keeps
// the whole from growing linearly.
constexpr int AllSteps = -1;

void TimeReadConnectDrawWrite(benchmark::State& state, int parts, long timed)
{
    std::string text;
    {
        CDDiagram diagram;
        BuildConnectivityGrid(diagram, parts);
        text = diagram.WriteText();
    }
    diagram_bench::OneSymbolSource symbols(GridElement());
    const CDContext context(0.1, 0, 0, &GetDiagramMapper(gdc::OutputDisplay));
    const auto step = [&](int which, auto&& work) {
        if (which == timed)
            state.ResumeTiming();
        work();
        if (which == timed)
            state.PauseTiming();
    };
    for (auto _ : state) {
        if (timed != AllSteps)
            state.PauseTiming();
        auto diagram = std::make_unique<CDDiagram>();
        auto g = std::make_unique<gdc::CRecordingGDC>();
        step(0, [&] { diagram->Read(text, "bench.dia", symbols, nullptr); });
        step(1, [&] { diagram->BuildConnectivity(); });
        step(2, [&] { diagram->Draw(*g, context, nullptr, nullptr, false); });
        step(3, [&] { benchmark::DoNotOptimize(diagram->WriteText().size()); });
        if (timed == AllSteps)
            state.PauseTiming();
        // Neither the diagram nor the recording is freed in the time.
        diagram.reset();
        g.reset();
        state.ResumeTiming();
    }
    CountObjects(state, parts);
}

void BM_ReadConnectDrawWrite(benchmark::State& state)
{
    TimeReadConnectDrawWrite(state, static_cast<int>(state.range(0)), AllSteps);
}
BENCHMARK(BM_ReadConnectDrawWrite)->Apply(diagram_bench::LinearSizes);

void BM_ReadConnectDrawWriteStep(benchmark::State& state)
{
    TimeReadConnectDrawWrite(state, static_cast<int>(state.range(0)), static_cast<long>(state.range(1)));
}
BENCHMARK(BM_ReadConnectDrawWriteStep)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1, 2, 3}})
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);

// Drawing alone, again and again, on a fresh recording device: the draw
// step of the above without the work around it.
void BM_DrawConnectedDiagram(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    CDDiagram diagram;
    BuildConnectivityGrid(diagram, parts);
    diagram.BuildConnectivity();
    const CDContext context(0.1, 0, 0, &GetDiagramMapper(gdc::OutputDisplay));
    for (auto _ : state) {
        auto g = std::make_unique<gdc::CRecordingGDC>();
        diagram.Draw(*g, context, nullptr, nullptr, false);
        benchmark::DoNotOptimize(g->OpCount());
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
    CountObjects(state, parts);
}
BENCHMARK(BM_DrawConnectedDiagram)->Apply(diagram_bench::LinearSizes);

}  // namespace
