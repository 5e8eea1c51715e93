// Parsing time of large flat models, as generated from big diagrams: every
// item lives in one system, so name resolution meets long item lists.
#include <benchmark/benchmark.h>

#include <string>

#include "language/ParseResults.h"
#include "language/Parser.h"

namespace {

// count resistors: a source feeding a chain of series resistors, each node
// shunted to ground by another; count/2 nodes.
std::string LadderProblem(int count)
{
    std::string text = "*SYSTEM;\nE1 n0 = 1;\n";
    for (int i = 1; 2 * i <= count; ++i) {
        const std::string left = "n" + std::to_string(i - 1);
        const std::string right = "n" + std::to_string(i);
        text += "RS" + std::to_string(i) + " " + left + ", " + right + " = 1k;\n";
        text += "RP" + std::to_string(i) + " " + right + " = 2k;\n";
    }
    text += "*END;\n";
    return text;
}

// count definitions, each using the one before it.
std::string ChainProblem(int count)
{
    std::string text = "*SYSTEM;\nD0 = 1;\n";
    for (int i = 1; i < count; ++i)
        text += "D" + std::to_string(i) + " = D" + std::to_string(i - 1) + " + 1;\n";
    text += "*END;\n";
    return text;
}

void ParseGenerated(benchmark::State& state, std::string (*generate)(int))
{
    const std::string text = generate(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CProblemInfo* problem = ParseProblemText(text, nullptr);
        const int errors = problem && problem->system ? problem->system->GetErrorCount() : -1;
        if (problem)
            problem->SafeDelete();
        if (errors != 0) {
            state.SkipWithError("the generated model does not parse cleanly");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ParseLadder(benchmark::State& state) { ParseGenerated(state, LadderProblem); }
void BM_ParseDefinitionChain(benchmark::State& state) { ParseGenerated(state, ChainProblem); }

}  // namespace

BENCHMARK(BM_ParseLadder)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDefinitionChain)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
