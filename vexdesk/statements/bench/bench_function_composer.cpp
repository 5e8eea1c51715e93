// Recomposing a function definition on a keystroke: the kind text of a list
// page with many rows joined with the modifier list.

#include <benchmark/benchmark.h>

#include <string>

#include "vexdesk/statements/FunctionComposer.h"

namespace {

using namespace vexdesk;

void BM_ComposeRootFunction(benchmark::State& state)
{
    RootFields root;
    for (int i = 0; i < state.range(0); ++i)
        root.roots.emplace_back(std::to_string(-i), i % 2 ? std::to_string(i) : std::string());
    ModifierFields modifiers;
    modifiers.values[0] = "2";
    modifiers.values[5] = "-1";
    modifiers.values[9] = "6.28";
    for (auto _ : state)
        benchmark::DoNotOptimize(ComposeFunction(RootKindText(root), modifiers));
}
BENCHMARK(BM_ComposeRootFunction)->Arg(10)->Arg(1000);

void BM_ComposeAlteredFunction(benchmark::State& state)
{
    AlteredFields altered{"F", 0};
    ModifierFields modifiers;
    modifiers.values[0] = "2";
    modifiers.values[9] = "6.28";
    for (auto _ : state)
        benchmark::DoNotOptimize(ComposeFunction(AlteredKindText(altered), modifiers));
}
BENCHMARK(BM_ComposeAlteredFunction);

}  // namespace
