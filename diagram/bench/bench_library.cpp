// Loading generated symbol libraries of about 1 kB a symbol from disk, and
// finding a symbol in a cached library.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "diagram/Library.h"

namespace {

std::string SymbolBlock(int i)
{
    const std::string n = std::to_string(i);
    std::string block = "symbol Sym" + n + "\nshortcut X\ntype Part" + n + "\ndesc \"generated symbol " + n +
                        "\"\ndimension \"V\"\nborder -100 -100 200 200\n";
    for (int p = 0; p < 6; ++p)
        block += "pin -200 " + std::to_string(p * 100 - 300) + " -100 " + std::to_string(p * 100 - 300) + " p" +
                 std::to_string(p) + (p % 2 ? " output\n" : " a=generic b=output\n");
    for (int k = 0; k < 5; ++k) {
        block += "polyline -100 -100 100 -100 100 100 -100 100\n";
        block += "arc 0 0 " + std::to_string(50 + k) + " 30 120\n";
        block += "circle 10 20 " + std::to_string(30 + k) + "\n";
        block += "fillrect -50 -50 " + std::to_string(20 + k) + " 40\n";
    }
    block += "text 0 -150 0 1 \"label " + n + "\"\n\n";
    return block;
}

std::string WriteLibrary(int count)
{
    char path[] = "/tmp/morvex-bench-XXXXXX.lbr";
    const int fd = ::mkstemps(path, 4);
    ::close(fd);
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < count; ++i)
        out << SymbolBlock(i);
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
