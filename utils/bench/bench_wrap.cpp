#include <benchmark/benchmark.h>

#include <string>

#include "utils/WrapText.h"

namespace {

// One paragraph of as many 60-column lines as asked, wrapped at 73 columns.
void BM_WrapLongParagraph(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < state.range(0); ++i)
        text += "some words of a long paragraph about the model's equations ";
    for (auto _ : state)
        benchmark::DoNotOptimize(utils::WrapText(text, 73));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WrapLongParagraph)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
