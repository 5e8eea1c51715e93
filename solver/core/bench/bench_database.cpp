// Build time of the equation database on generated models, the parse done
// once outside the timing: every lookup of the registration is indexed, so
// the build grows linearly with the model.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "language/ParseResults.h"
#include "language/Parser.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/tests/GeneratedProblems.h"

namespace {

// An RC ladder of about `elements` elements: fixed resistors (converted into
// conductances) or resistors valued by a definition (each keeping its
// through variable), with a capacitor to ground at every node.
std::string RcLadder(int elements, bool keptResistors)
{
    std::string text = "*SYSTEM;\nr = 1k;\nE0 n0 = 1;\n";
    for (int i = 1; i <= elements / 2; ++i) {
        const std::string k = std::to_string(i);
        text += "R" + k + " n" + std::to_string(i - 1) + ", n" + k + (keptResistors ? " = r;\n" : " = 1k;\n");
        text += "C" + k + " n" + k + " = 1u;\n";
    }
    return text + "*END;\n";
}

// Builds the model's database over and over.
void BuildRepeatedly(benchmark::State& state, const std::string& text)
{
    CProblemInfo* problem = ParseProblemText(text, nullptr);
    if (problem->system->GetErrorCount() != 0)
        state.SkipWithError("the generated model does not parse cleanly");
    for (auto _ : state) {
        std::ostringstream listing;
        qor_solver::COutput output(listing, false);
        qor_solver::CSolverDatabase database(&output, problem);
        if (!database.Build()) {
            state.SkipWithError("the generated model does not build");
            break;
        }
        benchmark::DoNotOptimize(database.GetSolvedVariableCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    problem->SafeDelete();
}

void BuildLadder(benchmark::State& state, bool keptResistors)
{
    BuildRepeatedly(state, RcLadder(static_cast<int>(state.range(0)), keptResistors));
}

// A source whose value is the product of n driven nodes: the build
// differentiates it by each of them, so the derivatives hold about n^2 / 2
// instructions, and the cost must stay within that.
void BM_BuildLongProduct(benchmark::State& state)
{
    BuildRepeatedly(state, generated::LongProduct(static_cast<int>(state.range(0))));
}

void BM_BuildRcLadder(benchmark::State& state) { BuildLadder(state, false); }
void BM_BuildRcLadderKeptResistors(benchmark::State& state) { BuildLadder(state, true); }

}  // namespace

BENCHMARK(BM_BuildLongProduct)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildRcLadder)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildRcLadderKeptResistors)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond);
