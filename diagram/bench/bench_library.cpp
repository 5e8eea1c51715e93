// Loading generated symbol libraries of about 1 kB a symbol from disk, and
// finding a symbol in a cached library.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "GeneratedSymbols.h"
#include "diagram/Library.h"

namespace {

// Times two costs of a symbol library: parsing a generated file from disk, and looking up a name
// in a library that is already loaded. WriteLibrary makes the input for both. The file is written
// before the timed loop and removed by the benchmark after it, so neither step is measured.
std::string WriteLibrary(int count)
{
    char path[] = "/tmp/morvex-bench-XXXXXX.lbr";
    // The 4 is the length of ".lbr", which mkstemps keeps while it replaces the X's before it.
    const int fd = ::mkstemps(path, 4);
    ::close(fd);
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < count; ++i)
        out << GeneratedSymbolBlock("Sym" + std::to_string(i));
    return path;
}

void BM_LoadLibrary(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string path = WriteLibrary(count);
    std::size_t symbols = 0;
    for (auto _ : state) {
        diagram::CDLibrary library("Generated", path);
        symbols = library.GetSymbols().size();
        benchmark::DoNotOptimize(symbols);
    }
    // Opened at its end, so that tellg gives the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    state.counters["bytes"] = static_cast<double>(in.tellg());
    state.counters["symbols"] = static_cast<double>(symbols);
    state.SetComplexityN(count);
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadLibrary)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_FindSymbol(benchmark::State& state)
{
    const std::string path = WriteLibrary(1000);
    diagram::CDLibrary library("Generated", path);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(library.FindSymbol(i % 2 ? "sym517" : "SYM42"));
        ++i;
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_FindSymbol);

}  // namespace

BENCHMARK_MAIN();
