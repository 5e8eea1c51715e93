#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "language/Parser.h"
#include "language/SectionCommands.h"
#include "vexdesk/analysis/AnalysisRewrite.h"

namespace {

using namespace vexdesk;

// A problem of about `bytes` of text: a long system, then a TR section whose
// last analysis has `commands` PRINT commands before its RUN.
std::string ProblemText(std::size_t bytes, int commands)
{
    std::string text = "*: large\r\n*SYSTEM;\r\nE1 n0 = 1;\r\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += "R" + std::to_string(i + 1) + " n" + std::to_string(i) + ", n" + std::to_string(i + 1) +
                " = 1k; : a resistor of the ladder\r\n";
    text += "*TR;\r\nTR 0 1m;\r\n";
    for (int i = 0; i < commands; ++i)
        text += "PRINT V.n0;\r\n";
    text += "RUN;\r\n*END;\r\n";
    return text;
}

void RewriteOne(benchmark::State& state)
{
    const std::string text = ProblemText(static_cast<std::size_t>(state.range(0)) << 20, static_cast<int>(state.range(1)));
    CProblemInfo* problem = ParseProblemText(text, nullptr);
    // On the heap: on the stack the compiler's inlining mistakes the texts
    // for uninitialised.
    const auto owned = std::make_unique<NonlinearSheetData>();
    NonlinearSheetData& sheet = *owned;
    sheet.analysis.timeFrom.text = "0";
    sheet.analysis.timeTo.text = "2m";
    sheet.output = {SymbolRef(skNode, 0)};
    const int run = problem->FindLastRunOfSection(ckSectionTr);
    std::string out;
    for (auto _ : state) {
        CTextEdits edits(text);
        if (!RewriteNonlinearAnalysis(edits, run, *problem, sheet) || !edits.Build(out))
            state.SkipWithError("rewrite failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    problem->SafeDelete();
}
BENCHMARK(RewriteOne)->Args({1, 1})->Args({5, 1})->Args({10, 1})->Args({1, 1000})->Unit(benchmark::kMillisecond);

}  // namespace
