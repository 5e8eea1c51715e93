#include <benchmark/benchmark.h>

#include "vexdesk/results/core/ListingFind.h"
#include "vexdesk/results/core/ResultListing.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kLines = 1000000;

// A listing of 10^6 lines of 100 bytes (100 MB): table rows, a message every
// 1000 lines, one operator function near the end; made once per run.
const std::string& LargeListing()
{
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / ("results-bench-" + std::to_string(::getpid()) + ".o")).string();
        std::ofstream out(file, std::ios::binary);
        std::string line;
        for (int i = 0; i < kLines; ++i) {
            if (i % 1000 == 999) {
                line = "? Warning: step " + std::to_string(i);
            } else {
                char row[128];
                std::snprintf(row, sizeof row, " %14.6e %14.6e %14.6e %14.6e %14.6e %14.6e", i * 1e-6, i * 0.5,
                              -i * 0.25, i * 2.0, 1.0 / (i + 1), i * 3.0);
                line = row;
            }
            line.resize(98, ' ');
            out << line << "\r\n";
        }
        out << "$ end\nPoles of the operator function 'F'\n\nh\n-1 0\n\nGain constant: 2\n";
        return file;
    }();
    return path;
}

struct RemoveListing {
    ~RemoveListing()
    {
        std::error_code ignored;
        std::filesystem::remove(LargeListing(), ignored);
    }
};

void BM_LoadLargeListing(benchmark::State& state)
{
    RemoveListing cleanup;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        vexdesk::CResultListing listing;
        std::string error;
        if (!listing.Load(LargeListing(), error))
            state.SkipWithError(error.c_str());
        const std::size_t after = mallinfo2().uordblks;
        state.counters["lines"] = static_cast<double>(listing.LineCount());
        state.counters["heap_bytes_per_line"] =
            static_cast<double>(after - before) / static_cast<double>(listing.LineCount());
        state.counters["table_bytes_per_line"] =
            static_cast<double>(listing.HeapBytes()) / static_cast<double>(listing.LineCount());
    }
}
BENCHMARK(BM_LoadLargeListing)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindThroughLargeListing(benchmark::State& state)
{
    vexdesk::CResultListing listing;
    std::string error;
    if (!listing.Load(LargeListing(), error))
        state.SkipWithError(error.c_str());
    for (auto _ : state) {
        vexdesk::FindHit hit;
        // Not there: every line is searched once.
        const auto result = vexdesk::FindInListing(listing, "NotInTheListing", {}, 0, 0, hit);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_FindThroughLargeListing)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
