// What the rows of a PRINT with a point count cost in a transient: an RC
// ladder driven by a pulse, its far node listed at a fixed spacing finer or
// coarser than the steps, against the same run listing every step. Rows
// between accepted points are formed from the step's polynomial; each forms
// only what it lists, so the runs differ by little more than the rows
// written.
#include <benchmark/benchmark.h>

#include <string>

#include "solver/app/Worker.h"
#include "solver/app/bench/BenchJobs.h"

namespace {

// sections RC sections of 10 ohm and 1 pF under a 1 V pulse over 1 us;
// points 0 lists every accepted step.
std::string PulsedLadder(int sections, int points)
{
    std::string text = "*:ladder\n*SYSTEM;\npls / PULSE / L1 = 0, L2 = 1, TD = 10n, TR = 1n, TT = 300n, TF = 1n, "
                       "P = 10u;\nE1 n0 = pls(time);\n";
    for (int k = 1; k <= sections; ++k) {
        const std::string i = std::to_string(k);
        text += "R" + i + " n" + std::to_string(k - 1) + ", n" + i + " = 10;\nC" + i + " n" + i + " = 1p;\n";
    }
    const std::string print = points > 0 ? "PRINT (" + std::to_string(points) + ") " : "PRINT ";
    return text + "*TR;\nTR 0 1u;\n" + print + "n" + std::to_string(sections) + ";\nRUN;\n*END;\n";
}

// range(0): sections; range(1): listed points (0: every step).
void BM_ListedRows(benchmark::State& state)
{
    const bench_jobs::JobFolder job(
        "rows", PulsedLadder(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    for (auto _ : state) {
        qor_solver::testing::NullProgressSink window;
        qor_solver::CProgressChannel channel(&window);
        qor_solver::CSolverWorker worker;
        worker.Start(job.options, "", channel);
        worker.Join();
    }
}

}  // namespace

BENCHMARK(BM_ListedRows)
    ->ArgNames({"sections", "points"})
    ->Args({100, 0})
    ->Args({100, 1001})
    ->Args({100, 10001})
    ->Args({2000, 0})
    ->Args({2000, 1001})
    ->Args({2000, 10001})
    ->Unit(benchmark::kMillisecond);
