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

void Decompose(benchmark::State& state, const std::string& kind,
               qor_solver::ColumnOrderSetting setting = qor_solver::ColumnOrderSetting::Automatic)
{
    const bench::CscMatrix a = bench::MakeSystem(kind, static_cast<int>(state.range(0)));
    bench::CscData data(a);
    qor_solver::TSparseSLESolver<double> solver(&data, nullptr, false, false, 1e-14, setting);
    solver.Order();
    if (!solver.DecomposeAndSolve() || !(Residual(a, solver) < 1e-9)) {
        state.SkipWithError("the system is not solved");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(solver.DecomposeAndSolve());
    state.counters["n"] = a.n;
    state.counters["nnz"] = static_cast<double>(a.values.size());
    state.counters["reordered"] = solver.GetColumnOrderChoice().fillReducing ? 1 : 0;
}

// The choice of the column order: the structure read, both predictions and
// the minimum degree order, once per analysis.
void OrderColumns(benchmark::State& state, const std::string& kind)
{
    const bench::CscMatrix a = bench::MakeSystem(kind, static_cast<int>(state.range(0)));
    bench::CscData data(a);
    qor_solver::TSparseSLESolver<double> solver(&data, nullptr, false, false, 1e-14);
    for (auto _ : state)
        solver.Order();
    const qor_solver::ColumnOrderChoice& choice = solver.GetColumnOrderChoice();
    state.counters["natural"] = static_cast<double>(choice.naturalEntries);
    state.counters["reduced"] = static_cast<double>(choice.reducedEntries);
}

}  // namespace

BENCHMARK_CAPTURE(Decompose, Ladder, std::string("ladder"))->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Decompose, MnaInterleaved, std::string("mna-interleaved"))
    ->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Decompose, MnaSourcesLast, std::string("mna-sources-last"))
    ->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Decompose, Grid, std::string("grid"))->Arg(1024)->Arg(4096)->Arg(10000)->Unit(benchmark::kMicrosecond);
// The source node every bridge shares, first: in the natural order its
// elimination fills the factors in; the automatic choice leaves that order.
BENCHMARK_CAPTURE(Decompose, BridgesSourceFirst, std::string("bridges-source-first"))
    ->Arg(22)->Arg(202)->Arg(602)->Arg(2002)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Decompose, BridgesSourceFirstNatural, std::string("bridges-source-first"),
                  qor_solver::ColumnOrderSetting::Natural)
    ->Arg(22)->Arg(202)->Arg(602)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Decompose, BridgesSourceLast, std::string("bridges-source-last"))
    ->Arg(22)->Arg(202)->Arg(602)->Arg(2002)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OrderColumns, BridgesSourceFirst, std::string("bridges-source-first"))
    ->Arg(202)->Arg(2002)->Arg(20002)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OrderColumns, Ladder, std::string("ladder"))->Arg(1000)->Arg(60000)->Unit(benchmark::kMicrosecond);
