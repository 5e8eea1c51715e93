// The scanner over a generated flat netlist (bytes per second), the naming
// of many nets, and a design written fresh and into its own earlier text.
// The time per part should stay flat from 10^3 to 10^5 parts.

#include <benchmark/benchmark.h>

#include <string>

#include "utils/TextFile.h"
#include "vexdesk/edif/core/EdifAnalyser.h"
#include "vexdesk/edif/core/NodeNames.h"
#include "vexdesk/edif/core/tests/EdifTestSupport.h"

using namespace vexdesk::edif;

namespace {

// Instances of a two-pin cell and the nets that join them in a chain.
std::string BenchNetlist(int parts)
{
    std::string text = "(edif bench (status (edifVersion 1 1 0))\n (library main\n  (cell TOP (view netlist NETLIST "
                       "(contents\n";
    for (int i = 0; i < parts; ++i)
        text += "   (instance R" + std::to_string(i) +
                " (viewRef NETLIST (cellRef RES)) (property VALUE (string \"1k\")))\n";
    for (int i = 0; i < parts; ++i)
        text += "   (net N" + std::to_string(100000 + i) + " (joined (portRef 2 (instanceRef R" + std::to_string(i) +
                ")) (portRef 1 (instanceRef R" + std::to_string(i + 1) + "))))\n";
    return text + "))))\n";
}

void BM_Scan(benchmark::State& state)
{
    const std::string text = BenchNetlist(20000);
    for (auto _ : state) {
        CMemoryInputDevice device(text);
        EdifScanner scanner(device);
        int tokens = 0;
        while (scanner.NextToken() != tkEnd)
            ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Nets named one after another; reserved tells whether the namer is told
// their count first, as a reader that has counted them can.
void RunNameNets(benchmark::State& state, bool reserved)
{
    const int nets = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CNodeNamer namer;
        if (reserved)
            namer.Reserve(static_cast<std::size_t>(nets));
        for (int i = 0; i < nets; ++i)
            benchmark::DoNotOptimize(namer.NodeOf(i % 2 ? "N" + std::to_string(i) : "CLK-" + std::to_string(i)));
    }
    state.SetItemsProcessed(state.iterations() * nets);
}

void BM_NameNets(benchmark::State& state) { RunNameNets(state, true); }
void BM_NameNetsUncounted(benchmark::State& state) { RunNameNets(state, false); }

// A chain of resistors, every tenth valued by the one before it.
void BenchFillDesign(EdifDesign& design, edif_test::ImportRun& run, int parts)
{
    for (int i = 0; i < parts; ++i) {
        diagram::PartInstance part("R" + std::to_string(i), "R", i % 10 == 9 ? "2*R" + std::to_string(i - 1) : "1k");
        part.pins = {{"1", "-"}, {"2", "-"}};
        design.AddPart(std::move(part));
    }
    for (int i = 0; i < parts; ++i) {
        const std::string node = design.NodeOfNet("N" + std::to_string(100000 + i), run.analyser);
        design.Connect("R" + std::to_string(i), node, "2");
        design.Connect("R" + std::to_string(i + 1), node, "1");
    }
    for (diagram::PartInstance& part : design.Parts())
        part.ConnectFloatingPins(run.analyser);
}

void RunWrite(benchmark::State& state, bool inPlace)
{
    const int parts = static_cast<int>(state.range(0));
    edif_test::ImportRun run("");
    std::string existing;
    if (inPlace) {
        EdifDesign first("main");
        BenchFillDesign(first, run, parts);
        utils::CTextFile out;
        first.Write(out, "bench.prb", false, false, false, run.analyser, "bench.prb", "Bench");
        existing.assign(out.GetData(), static_cast<std::size_t>(out.GetLength()));
    }
    for (auto _ : state) {
        state.PauseTiming();
        EdifDesign design("main");
        utils::CTextFile out(existing);
        state.ResumeTiming();
        BenchFillDesign(design, run, parts);
        design.Write(out, "bench.prb", false, false, inPlace, run.analyser, "bench.prb", "Bench");
        benchmark::DoNotOptimize(out.GetLength());
    }
    state.SetItemsProcessed(state.iterations() * parts);
}

void BM_WriteFresh(benchmark::State& state) { RunWrite(state, false); }
void BM_WriteInPlace(benchmark::State& state) { RunWrite(state, true); }

BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameNets)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameNetsUncounted)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFresh)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteInPlace)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
