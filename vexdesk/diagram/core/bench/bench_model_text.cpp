// Model text of a generated diagram, written fresh and merged into the text
// of the same diagram with a tenth of its parts renamed. The time per part
// should stay flat from 10^3 to 10^5 parts.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "diagram/Diagram.h"
#include "diagram/DiagramFile.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "utils/TextFile.h"
#include "vexdesk/diagram/core/ModelTextGenerator.h"

namespace {

const char* const kBenchLibraryFolder = MORVEX_BENCH_DATA_DIR;

// Rows of 100 resistors, each sharing a node with its neighbours; every
// tenth refers to the one before it, so the order has work to do.
std::string BenchDiagramLines(int parts, const char* renamedPrefix)
{
    std::string lines = "title \"Bench\"\n";
    for (int i = 0; i < parts; ++i) {
        const int x = (i % 100) * 400;
        const int y = (i / 100) * 400;
        const std::string name = (i % 10 == 5 ? std::string(renamedPrefix) : std::string("R")) + std::to_string(i);
        const std::string value = i % 10 == 9 ? "2*I.R" + std::to_string(i - 1) : "1k";
        lines += "part \"gen\" Resistor " + std::to_string(x) + " " + std::to_string(y) + " 0 \"" + name +
                 "\" 1 0 -120 \"" + value + "\" 1 0 100\n";
    }
    return lines;
}

std::string BenchGenerate(const std::string& lines, const std::string& existing, CSystemInfo* info)
{
    diagram::CFileLibrarySymbols libraries;
    diagram::CDDiagram drawing;
    const std::string path = std::string(kBenchLibraryFolder) + "/bench.dia";
    drawing.Read(lines, path, libraries, nullptr);
    utils::CTextFile text(existing);
    vexdesk::modeltext::GenerateModelText(drawing, nullptr, path, text, info);
    return std::string(text.GetData(), static_cast<std::size_t>(text.GetLength()));
}

// One diagram read anew for every run: generation changes it.
void RunGeneration(benchmark::State& state, bool inPlace)
{
    const int parts = static_cast<int>(state.range(0));
    const std::string path = std::string(kBenchLibraryFolder) + "/bench.dia";
    CProblemInfo* empty = ParseProblemText("", nullptr);
    const std::string existing = inPlace ? BenchGenerate(BenchDiagramLines(parts, "R"), "", empty->system) : "";
    empty->SafeDelete();
    CProblemInfo* parsed = ParseProblemText(existing, nullptr);
    const std::string lines = BenchDiagramLines(parts, "RN");
    diagram::CFileLibrarySymbols libraries;
    for (auto _ : state) {
        state.PauseTiming();
        auto drawing = std::make_unique<diagram::CDDiagram>();
        drawing->Read(lines, path, libraries, nullptr);
        utils::CTextFile text(existing);
        state.ResumeTiming();
        vexdesk::modeltext::GenerateModelText(*drawing, nullptr, path, text, parsed->system);
        benchmark::DoNotOptimize(text.GetLength());
        state.PauseTiming();
        drawing.reset();
        state.ResumeTiming();
    }
    parsed->SafeDelete();
    state.SetItemsProcessed(state.iterations() * parts);
}

void BM_GenerateFresh(benchmark::State& state) { RunGeneration(state, false); }
void BM_GenerateInPlace(benchmark::State& state) { RunGeneration(state, true); }

BENCHMARK(BM_GenerateFresh)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateInPlace)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
