// Poles and zeros of RC ladders: the pencil reduction with its balancing,
// the full matrix and its eigenvalues must stay within the cube of the
// ladder's length. The database is built once outside the timing.
#include <benchmark/benchmark.h>

#include <sstream>

#include "language/ParseResults.h"
#include "language/Parser.h"
#include "solver/app/PolesZeros.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/tests/GeneratedProblems.h"

namespace {

void BM_PolesZerosOfRcLadder(benchmark::State& state)
{
    CProblemInfo* problem = ParseProblemText(generated::RcLadderPolesZeros(static_cast<int>(state.range(0))), nullptr);
    std::ostringstream listing;
    qor_solver::COutput output(listing, false);
    qor_solver::CSolverDatabase database(&output, problem);
    if (problem->system->GetErrorCount() != 0 || !database.Build()) {
        state.SkipWithError("the generated ladder does not build");
    } else {
        qor_solver::CPzAnalysis analysis(output, database);
        for (auto _ : state) {
            listing.str("");
            analysis.PolesZerosOfFunction(0);
            if (database.EntityEntries().at(0).state != 2) {
                state.SkipWithError("the poles and zeros were not found");
                break;
            }
        }
    }
    problem->SafeDelete();
}

}  // namespace

BENCHMARK(BM_PolesZerosOfRcLadder)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
