// Parsing time of deep and wide submodel structure as generators write it:
// nested local submodels, a chain of external submodels each using the next,
// and many local submodels each used once. Each should cost the same per
// item at every size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "language/MemoryParserHost.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "language/ParserHost.h"
#include "language/tests/GeneratedModels.h"

namespace {

// Parses text (through the installed host) and fails the run unless it
// parses cleanly.
bool ParseCleanly(benchmark::State& state, const std::string& text)
{
    CProblemInfo* problem = ParseProblemText(text, nullptr);
    const int errors = problem && problem->system ? problem->system->GetErrorCount() : -1;
    if (problem)
        problem->SafeDelete();
    if (errors == 0)
        return true;
    state.SkipWithError("the generated model does not parse cleanly");
    return false;
}

// One text made by generate at the benchmark's size, parsed in each round.
void ParseText(benchmark::State& state, std::string (*generate)(int))
{
    const std::string text = generate(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (!ParseCleanly(state, text))
            break;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ParseNestedLocals(benchmark::State& state)
{
    ParseText(state, [](int depth) { return generated::NestedLocals(depth); });
}

void BM_ParseManyLocals(benchmark::State& state) { ParseText(state, generated::ManyLocals); }

// Every submodel of the chain is parsed in each round: the host is new. Each
// submodel holds the flattened instance tree (and series relation) of all
// below it, so the result grows with the square of the depth; the cost is
// counted per instance-tree entry of the result: depth (depth + 1) / 2 in the
// chain and depth + 1 in the problem.
void BM_ParseSubmodelChain(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    const std::string text = generated::ChainProblem();
    for (auto _ : state) {
        CMemoryParserHost host;
        generated::AddSubmodelChain(host, depth);
        CParserHostScope scope(&host);
        if (!ParseCleanly(state, text))
            break;
    }
    const int64_t entries = depth * (depth + 1) / 2 + depth + 1;
    state.SetItemsProcessed(state.iterations() * entries);
}

}  // namespace

// Deeper nesting is refused (CMorvexParser::MaxSubmodelNesting, 256).
BENCHMARK(BM_ParseNestedLocals)->RangeMultiplier(2)->Range(32, 256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseSubmodelChain)->RangeMultiplier(2)->Range(32, 256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseManyLocals)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);
