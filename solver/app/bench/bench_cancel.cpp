// How long a Cancel takes to end a job that is busy in a loop that reports
// no progress of its own: from the moment the flag is set until the worker
// has written the listing and ended. Each job would run for seconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "solver/app/Worker.h"
#include "solver/app/bench/BenchJobs.h"
#include "solver/core/tests/GeneratedProblems.h"

namespace {

// A static solution that no continuation method finds: a node with no
// solution beside a ladder of sections sections, each method run to its end.
std::string NoStaticSolution(int sections)
{
    std::string text = "*SYSTEM;\nE1 n0 = 1;\n";
    for (int k = 1; k <= sections; ++k) {
        const std::string i = std::to_string(k);
        text += "R" + i + " n" + std::to_string(k - 1) + ", n" + i + " = 1k;\nRG" + i + " n" + i + " = 1meg;\n";
    }
    return text + "BO1 y = y * y + 1;\n*TR;\nDC;\nPRINT y;\nRUN;\n*END;\n";
}

// A ladder of sections RC sections fed by a current source: in a static
// solution every node floats, and the report of the singular system names
// them all, its table a number for each of them in each equation.
std::string FloatingLadder(int sections)
{
    std::string text = "*SYSTEM;\nJ0 n0 = 1m;\n";
    for (int k = 1; k <= sections; ++k) {
        const std::string i = std::to_string(k);
        text += "R" + i + " n" + std::to_string(k - 1) + ", n" + i + " = 1k;\nC" + i + " n" + i + " = 1u;\n";
    }
    return text + "*TR;\nDC;\nPRINT n" + std::to_string(sections) + ";\nRUN;\n*END;\n";
}

// range(0): 0 the poles and zeros of a 1500-section ladder, 1 the build of a
// 6000-factor product, 2 the continuation methods on a 10000-section ladder
// beside a node with no solution, 3 the report of a singular 3000-section
// ladder; range(1): milliseconds the job runs before Cancel.
void BM_CancelLatency(benchmark::State& state)
{
    bench_jobs::JobFolder job("cancel", state.range(0) == 0   ? generated::RcLadderPolesZeros(1500)
                                        : state.range(0) == 1 ? generated::LongProduct(6000)
                                        : state.range(0) == 2 ? NoStaticSolution(10000)
                                                              : FloatingLadder(3000));
    const qor_solver::SolverOptions& options = job.options;
    for (auto _ : state) {
        qor_solver::testing::NullProgressSink window;
        qor_solver::CProgressChannel channel(&window);
        qor_solver::CSolverWorker worker;
        worker.Start(options, "", channel);
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(1)));
        const auto cancelled = std::chrono::steady_clock::now();
        channel.interrupt = true;
        worker.Join();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelled).count());
    }
}

}  // namespace

BENCHMARK(BM_CancelLatency)
    ->ArgNames({"job", "after_ms"})
    ->Args({0, 300})
    ->Args({0, 1500})
    ->Args({1, 300})
    ->Args({1, 1000})
    ->Args({2, 3000})
    ->Args({3, 300})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
