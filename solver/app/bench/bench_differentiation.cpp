// Build of the equations of a source whose value is the product of n driven
// nodes: the build differentiates the product by each of them, so the
// derivatives hold about n^2 / 2 instructions, and the cost must stay within
// that. The parse is done once outside the timing.
#include <benchmark/benchmark.h>

#include <sstream>

#include "language/ParseResults.h"
#include "language/Parser.h"
#include "solver/app/tests/GeneratedProblems.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"

namespace {

void BM_BuildLongProduct(benchmark::State& state)
{
    CProblemInfo* problem = ParseProblemText(generated::LongProduct(static_cast<int>(state.range(0))), nullptr);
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
    problem->SafeDelete();
}

}  // namespace

BENCHMARK(BM_BuildLongProduct)->RangeMultiplier(2)->Range(200, 1600)->Unit(benchmark::kMillisecond);
