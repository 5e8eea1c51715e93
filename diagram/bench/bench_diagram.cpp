// Building, copying, numbering and drawing generated diagrams: a square grid
// of resistors 1000 units apart, each pin b joined by one link to the right
// neighbour's pin a and one down to the pin b below (two links a part).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "diagram/Diagram.h"
#include "diagram/DiagramFile.h"
#include "diagram/Library.h"
#include "platform/gdc/RecordingGDC.h"

namespace {

using namespace diagram;

// Freed memory stays in the process. Otherwise the C library hands a freed
// diagram of 10^5 parts (about 100 MB) back to the kernel after every
// iteration and the next iteration times the kernel supplying fresh zeroed
// pages (tens of microseconds a page on a loaded virtual machine) instead of
// the diagram code; smaller diagrams are reused in place and would not pay it.
const bool g_diagramBenchKeepsFreedMemory = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

CDSymbol* Resistor()
{
    static CDLibrary* library = diagram_bench::KeptLibrary(
        "symbol Resistor\nshortcut R\ntype R\nborder -100 -50 200 100\n"
        "pin -200 0 -100 0 a generic\npin 200 0 100 0 b output\n"
        "rect -100 -50 200 100\ntext 50 0 0 0 \"R\"\n\n");
    return library->FindSymbol("Resistor");
}

void Build(CDDiagram& diagram, int parts)
{
    const int side = static_cast<int>(std::ceil(std::sqrt(parts)));
    for (int i = 0; i < parts; ++i) {
        const int x = (i % side) * 1000;
        const int y = (i / side) * 1000;
        CDPart part(Resistor());
        part.SetPosition({x, y});
        diagram.Insert(part);
    }
    for (int i = 0; i < parts; ++i) {
        const int x = (i % side) * 1000;
        const int y = (i / side) * 1000;
        diagram.AddConnector({x + 200, y}, {x + 800, y});
        diagram.AddConnector({x + 200, y}, {x + 200, y + 1000});
    }
}

void BM_BuildDiagram(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto diagram = std::make_unique<CDDiagram>();
        Build(*diagram, parts);
        benchmark::DoNotOptimize(diagram->GetNodes().size());
        state.PauseTiming();
        diagram.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(parts);
    state.counters["per_object"] =
        benchmark::Counter(3.0 * parts, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Enough time for several iterations at the largest size, after a warm-up
// that takes the process's first touch of that much memory.
BENCHMARK(BM_BuildDiagram)->Apply(diagram_bench::LinearSizes)->MinWarmUpTime(0.5);

void BM_UndoCopy(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    CDDiagram diagram;
    Build(diagram, parts);
    CDPart* first = &diagram.GetParts().front();
    const Selection selection{first};
    const TagSelection tags{&first->GetNameTag()};
    for (auto _ : state) {
        Selection selectionCopy;
        TagSelection tagsCopy;
        CDNode* current = nullptr;
        auto copy = std::make_unique<CDDiagram>(diagram, selection, tags, &diagram.GetNodes().front(), selectionCopy,
                                                tagsCopy, current);
        benchmark::DoNotOptimize(current);
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(parts);
    state.counters["per_object"] =
        benchmark::Counter(3.0 * parts, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UndoCopy)->Apply(diagram_bench::LinearSizes)->MinWarmUpTime(0.5);

void BM_NumberPlaceholderNames(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    CDDiagram diagram;
    for (int i = 0; i < parts; ++i)
        diagram.Insert(CDPart(Resistor()));
    for (auto _ : state) {
        state.PauseTiming();
        for (CDPart& part : diagram.GetParts())
            part.SetName("R??");
        state.ResumeTiming();
        diagram.NumberPlaceholderNames();
    }
}
BENCHMARK(BM_NumberPlaceholderNames)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole diagram, and a clip of one 1920 by 1080 screen at zoom 1 in its
// middle, on the recording device.
void BM_DrawDiagram(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    const bool clipped = state.range(1) != 0;
    CDDiagram diagram;
    Build(diagram, parts);
    diagram.NumberPlaceholderNames();
    const CDContext context(0.1, 0, 0, &GetDiagramMapper(gdc::OutputDisplay));
    const int middle = static_cast<int>(std::sqrt(parts)) * 50;
    const Rect clip{middle - 960, middle - 540, middle + 960, middle + 540};
    for (auto _ : state) {
        gdc::CRecordingGDC g;
        diagram.Draw(g, context, nullptr, nullptr, false, clipped ? &clip : nullptr);
        benchmark::DoNotOptimize(g.OpCount());
        state.counters["ops"] = static_cast<double>(g.OpCount());
    }
}
BENCHMARK(BM_DrawDiagram)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

void BM_WriteDiagramFile(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    CDDiagram diagram;
    Build(diagram, parts);
    for (auto _ : state)
        benchmark::DoNotOptimize(diagram.WriteText().size());
    state.SetComplexityN(parts);
}
BENCHMARK(BM_WriteDiagramFile)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ReadDiagramFile(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    std::string text;
    {
        CDDiagram diagram;
        Build(diagram, parts);
        text = diagram.WriteText();
    }
    diagram_bench::OneSymbolSource symbols(Resistor());
    for (auto _ : state) {
        auto diagram = std::make_unique<CDDiagram>();
        diagram->Read(text, "bench.dia", symbols, nullptr);
        benchmark::DoNotOptimize(diagram->GetConnectors().size());
        state.PauseTiming();
        diagram.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(parts);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadDiagramFile)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
