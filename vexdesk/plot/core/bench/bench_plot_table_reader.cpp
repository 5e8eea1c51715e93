// A listing of 10^6 rows of the independent variable and 4 variables (about
// 75 MB, as the solver writes it) read in full, and a read stopped in the
// middle: the time from setting the cancel flag until the reader returns.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "vexdesk/plot/core/PlotTableReader.h"

namespace {

constexpr int kRows = 1000000;

const std::string& Listing()
{
    static const std::string path = [] {
        const std::string file = "/tmp/morvex-plot-bench-" + std::to_string(::getpid()) + ".o";
        std::ofstream out(file, std::ios::binary);
        out << "#  Bench\n\n  X ...    time [s]\n  1 ...    V.a\n  2 ...    V.b\n  3 ...    I.c\n  4 ...    I.d\n\n"
            << "       X               1              2              3              4      \n";
        char row[128];
        for (int i = 0; i < kRows; ++i) {
            const double t = i * 1e-6;
            std::snprintf(row, sizeof row, " %14.6e %14.6e %14.6e %14.6e %14.6e\n", t, t * 2.5, -t, 1.0 + t,
                          1e3 * t);
            out << row;
        }
        out << "\n      NP        " << kRows << "\n";
        return file;
    }();
    return path;
}

void BM_ReadMillionRows(benchmark::State& state)
{
    const std::string& path = Listing();
    for (auto _ : state) {
        vexdesk::PlotsPtr plots = vexdesk::LoadPlotsFromFile(path);
        if (!plots || plots->front()->variables[0]->values.size() != kRows)
            state.SkipWithError("table not read");
        benchmark::DoNotOptimize(plots.get());
    }
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    state.counters["MB"] = static_cast<double>(file.tellg()) / 1e6;
    // The values alone are 5 * 8 bytes a row.
    state.counters["ValuesMB"] = 5.0 * 8 * kRows / 1e6;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["PeakRssMB"] = static_cast<double>(usage.ru_maxrss) / 1e3;
}
BENCHMARK(BM_ReadMillionRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// Manual time: from the cancel flag to the reader's return, the flag set
// once a third of the file is read.
void BM_StopDuringRead(benchmark::State& state)
{
    const std::string& path = Listing();
    for (auto _ : state) {
        std::atomic<bool> cancel{false};
        std::atomic<bool> third{false};
        std::chrono::steady_clock::time_point stopped;
        std::thread reader([&] {
            vexdesk::PlotsPtr plots = vexdesk::LoadPlotsFromFile(path, &cancel, [&](int percent) {
                if (percent >= 33)
                    third = true;
            });
            benchmark::DoNotOptimize(plots.get());
        });
        while (!third)
            std::this_thread::yield();
        const auto start = std::chrono::steady_clock::now();
        cancel = true;
        reader.join();
        stopped = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stopped - start).count());
    }
}
BENCHMARK(BM_StopDuringRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(Listing().c_str());
    return 0;
}
