// An installation of n listed files in folders of 100, below a temporary
// folder with its own HOME and XDG folders.
#include "uninstall/core/Uninstaller.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Writes one list line of four fields per file, the form MakePlan accepts, with the file's folder
// in the second. With n = 250 the folders are d0, d1 and d2, each created when its first file
// comes up.
std::string MakeTree(const std::string& tmp, int n)
{
    const std::string root = tmp + "/install";
    std::ofstream list(root + "/setup.lst");
    for (int i = 0; i < n; ++i) {
        const std::string sub = "d" + std::to_string(i / 100);
        if (i % 100 == 0)
            fs::create_directories(root + "/" + sub);
        // The space in each name makes the quotes in the list line necessary, as fields are split
        // at spaces.
        const std::string name = "file " + std::to_string(i) + ".txt";
        std::ofstream(root + "/" + sub + "/" + name) << "x";
        list << '"' << name << "\" " << sub << " data 1\n";
    }
    // The list names itself; otherwise it would count as an unlisted file and keep the root from
    // being removed.
    list << "setup.lst \"\" list 1\n";
    return root;
}

std::string MakeTemp()
{
    char pattern[] = "/tmp/morvex_uninstall_bench_XXXXXX";
    const std::string tmp = ::mkdtemp(pattern);
    fs::create_directories(tmp + "/install");
    // home lies beside install, since a root that holds the home folder is refused.
    fs::create_directories(tmp + "/home");
    ::setenv("HOME", (tmp + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (tmp + "/sysdata").c_str(), 1);
    return tmp;
}

void BM_Plan(benchmark::State& state)
{
    const std::string tmp = MakeTemp();
    const std::string root = MakeTree(tmp, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(uninstall::MakePlan(root));
    state.SetComplexityN(state.range(0));
    fs::remove_all(tmp);
}

void BM_Remove(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Execute uses the tree up, so each iteration builds and plans a new one while the clock
        // is stopped.
        const std::string tmp = MakeTemp();
        const std::string root = MakeTree(tmp, static_cast<int>(state.range(0)));
        const uninstall::Plan plan = uninstall::MakePlan(root);
        state.ResumeTiming();
        const uninstall::Result result = uninstall::Execute(plan, false);
        state.PauseTiming();
        // Leftovers would mean less work than the benchmark is meant to time, so they fail the
        // run.
        if (!result.notRemoved.empty() || fs::exists(root))
            state.SkipWithError("not everything was removed");
        fs::remove_all(tmp);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_Plan)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_Remove)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Iterations(3)
    ->Complexity(benchmark::oN);
BENCHMARK_MAIN();
