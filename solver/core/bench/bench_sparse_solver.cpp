// Time of one decomposition (factor and solve, pivot search included) of
// circuit matrices by the sparse LU solver.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "solver/core/SparseSolver.h"
#include "solver/core/bench/BenchSystems.h"

namespace {

// Largest residual |A·x - b| of the solver's solution.
double Residual(const bench::CscMatrix& a, const qor_solver::TSparseSLESolver<double>& solver)
{
    std::vector<double> r(a.rhs);
    for (int k = 0; k < a.n; ++k) {
        const double x = solver.GetSolution(k);
        for (int e = a.columnStart[k]; e < a.columnStart[k + 1]; ++e)
            r[a.rowIndex[e]] -= a.values[e] * x;
    }
    double worst = 0.0;
    for (const double v : r)
        worst = std::max(worst, std::fabs(v));
    return worst;
}

void Decompose(benchmark::State& state, const std::string& kind)
{
    const bench::CscMatrix a = bench::MakeSystem(kind, static_cast<int>(state.range(0)));
    bench::CscData data(a);
    qor_solver::TSparseSLESolver<double> solver(&data, nullptr, false, false, 1e-14);
    solver.Order();
    if (!solver.DecomposeAndSolve() || !(Residual(a, solver) < 1e-9)) {
        state.SkipWithError("the system is not solved");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(solver.DecomposeAndSolve());
    state.counters["n"] = a.n;
    state.counters["nnz"] = static_cast<double>(a.values.size());
}

}  // namespace

BENCHMARK_CAPTURE(Decompose, Ladder, std::string("ladder"))->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Decompose, MnaInterleaved, std::string("mna-interleaved"))
    ->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Decompose, MnaSourcesLast, std::string("mna-sources-last"))
    ->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Decompose, Grid, std::string("grid"))->Arg(1024)->Arg(4096)->Arg(10000)->Unit(benchmark::kMicrosecond);
