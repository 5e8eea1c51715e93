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
#include <sstream>
#include <string>

#include "diagram/Diagram.h"
#include "diagram/DiagramFile.h"
#include "diagram/Library.h"
#include "platform/gdc/RecordingGDC.h"

namespace {

using namespace diagram;

CDSymbol* GridElement()
{
    static CDLibrary* library = [] {
        auto* made = new CDLibrary;
        made->ReadSymbols("symbol Element\nshortcut R\ntype R\nborder -100 -50 200 100\n"
                          "pin -200 0 -100 0 a generic\npin 200 0 100 0 b generic\n"
                          "rect -100 -50 200 100\n\n");
        return made;
    }();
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
// Enough time for several iterations at the largest size, so that the first
// touch of that much memory is not all that one iteration measures.
BENCHMARK(BM_BuildConnectivity)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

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
BENCHMARK(BM_NameNodes)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The grid element answers every lookup of the reader.
class GridSymbols : public ILibrarySymbols {
public:
    CDSymbol* FindLibrarySymbol(const std::string&, const std::string& symbol, const std::string&) override
    {
        CDSymbol* found = symbol == "Element" ? GridElement() : nullptr;
        if (found)
            found->AddRef();
        return found;
    }
    int GetModelDirCount() const override { return 0; }
    std::string GetModelDir(int) const override { return {}; }
};

// What the diagram document does with a file: read it, connect it, draw it
// on the screen and write it back.
void BM_ReadConnectDrawWrite(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    std::string text;
    {
        CDDiagram diagram;
        BuildConnectivityGrid(diagram, parts);
        std::ostringstream out;
        diagram.Write(out);
        text = out.str();
    }
    GridSymbols symbols;
    const CDContext context(0.1, 0, 0, &GetDiagramMapper(gdc::OutputDisplay));
    for (auto _ : state) {
        auto diagram = std::make_unique<CDDiagram>();
        diagram->Read(text, "bench.dia", symbols, nullptr);
        diagram->BuildConnectivity();
        gdc::CRecordingGDC g;
        diagram->Draw(g, context, nullptr, nullptr, false);
        std::ostringstream out;
        diagram->Write(out);
        benchmark::DoNotOptimize(out.str().size());
        state.PauseTiming();
        diagram.reset();
        state.ResumeTiming();
    }
    CountObjects(state, parts);
}
BENCHMARK(BM_ReadConnectDrawWrite)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
