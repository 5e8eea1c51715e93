// The diagram and its text in step for generated diagrams of 10^3 to 10^5
// resistors: the text regenerated in place and compared, the difference
// report of texts a hundredth of whose lines differ, and the diagram updated
// from a text with a tenth of its values changed. Time per part should stay
// flat.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "diagram/Diagram.h"
#include "diagram/DiagramFile.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"
#include "vexdesk/diagram/core/DiagramTextUpdate.h"
#include "vexdesk/diagram/core/DiffReport.h"
#include "vexdesk/diagram/core/ModelTextGenerator.h"

namespace {

std::string SyncBenchPath() { return std::string(MORVEX_BENCH_DATA_DIR) + "/bench.dia"; }

// Rows of 100 resistors sharing nodes with their neighbours.
std::string SyncBenchLines(int parts)
{
    std::string lines = "title \"Bench\"\n";
    for (int i = 0; i < parts; ++i) {
        lines += "part \"gen\" Resistor " + std::to_string((i % 100) * 400) + " " + std::to_string((i / 100) * 400) +
                 " 0 \"R" + std::to_string(i) + "\" 1 0 -120 \"1k\" 1 0 100\n";
    }
    return lines;
}

std::unique_ptr<diagram::CDDiagram> SyncBenchDiagram(const std::string& lines, diagram::CFileLibrarySymbols& libraries)
{
    auto drawing = std::make_unique<diagram::CDDiagram>();
    drawing->Read(lines, SyncBenchPath(), libraries, nullptr);
    return drawing;
}

// The text the diagram generates from nothing.
std::string SyncBenchText(const std::string& lines)
{
    diagram::CFileLibrarySymbols libraries;
    auto drawing = SyncBenchDiagram(lines, libraries);
    CProblemInfo* empty = ParseProblemText("", nullptr);
    utils::CTextFile text{std::string_view()};
    vexdesk::modeltext::GenerateModelText(*drawing, nullptr, SyncBenchPath(), text, empty->system);
    empty->SafeDelete();
    return std::string(text.GetData(), static_cast<std::size_t>(text.GetLength()));
}

// Runs the step on a diagram read anew, untimed, for every iteration: the
// steps change the diagram.
template <class Step>
void RunOnFreshDiagrams(benchmark::State& state, const std::string& lines, Step step)
{
    diagram::CFileLibrarySymbols libraries;
    for (auto _ : state) {
        state.PauseTiming();
        auto drawing = SyncBenchDiagram(lines, libraries);
        state.ResumeTiming();
        step(*drawing);
        state.PauseTiming();
        drawing.reset();
        state.ResumeTiming();
    }
}

void BM_RegenerateAndCompare(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    const std::string lines = SyncBenchLines(parts);
    const std::string existing = SyncBenchText(lines);
    CProblemInfo* parsed = ParseProblemText(existing, nullptr);
    RunOnFreshDiagrams(state, lines, [&](diagram::CDDiagram& drawing) {
        utils::CTextFile text{std::string_view(existing)};
        vexdesk::modeltext::GenerateModelText(drawing, nullptr, SyncBenchPath(), text, parsed->system);
        const bool same = std::string_view(text.GetData(), static_cast<std::size_t>(text.GetLength())) == existing;
        benchmark::DoNotOptimize(same);
    });
    parsed->SafeDelete();
    state.SetItemsProcessed(state.iterations() * parts);
}

void BM_DiffReport(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::string oldText;
    std::string newText;
    for (int i = 0; i < count; ++i) {
        const std::string line = "R" + std::to_string(i) + " n" + std::to_string(i) + "-n" + std::to_string(i + 1) +
                                 " = 1k;\r\n";
        oldText += line;
        // One line in a hundred differs, spread over the text.
        newText += i % 100 == 37 ? "R" + std::to_string(i) + " changed = 2k;\r\n" : line;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(vexdesk::modeltext::DiffReport(oldText, newText, "From line {} on"));
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_UpdateDiagramFromText(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    const std::string lines = SyncBenchLines(parts);
    std::string text = SyncBenchText(lines);
    // Every tenth value changed.
    for (int i = 0; i < parts; i += 10) {
        const std::string from = "R" + std::to_string(i) + " ";
        const std::size_t at = text.find(from);
        const std::size_t value = at == std::string::npos ? at : text.find("= 1k;", at);
        if (value != std::string::npos)
            text.replace(value, 5, "= 2k;");
    }
    CProblemInfo* parsed = ParseProblemText(text, nullptr);
    RunOnFreshDiagrams(state, lines, [&](diagram::CDDiagram& drawing) {
        const auto report = vexdesk::modeltext::UpdateDiagramFromInfo(drawing, nullptr, *parsed->system);
        benchmark::DoNotOptimize(report.changes.size());
    });
    parsed->SafeDelete();
    state.SetItemsProcessed(state.iterations() * parts);
}

BENCHMARK(BM_RegenerateAndCompare)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffReport)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateDiagramFromText)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
