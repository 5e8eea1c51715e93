#pragma once

// What the diagram benchmarks share: libraries read from text once, a symbol
// source that answers the file readers with one symbol, and the sizes of the
// timings that are checked for linear growth.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "diagram/Diagram.h"
#include "diagram/DiagramFile.h"
#include "diagram/Library.h"

namespace diagram_bench {

// A library read from the text and kept for the whole run.
inline diagram::CDLibrary* KeptLibrary(const char* text)
{
    auto* made = new diagram::CDLibrary;
    made->ReadSymbols(text);
    return made;
}

// Answers every lookup of its symbol's name, with a reference for the caller.
class OneSymbolSource : public diagram::ILibrarySymbols {
public:
    explicit OneSymbolSource(diagram::CDSymbol* symbol) : m_symbol(symbol) {}

    diagram::CDSymbol* FindLibrarySymbol(const std::string&, const std::string& symbol, const std::string&) override
    {
        if (symbol != m_symbol->GetName())
            return nullptr;
        m_symbol->AddRef();
        return m_symbol;
    }
    int GetModelDirCount() const override { return 0; }
    std::string GetModelDir(int) const override { return {}; }

private:
    diagram::CDSymbol* m_symbol;
};

// 10^3, 10^4 and 10^5 objects, each long enough for several iterations at the
// largest size, so that the first touch of that much memory is not all that
// one iteration measures.
inline void LinearSizes(benchmark::internal::Benchmark* timing)
{
    timing->Arg(1000)->Arg(10000)->Arg(100000)->MinTime(2.0)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

// Times work on a diagram that prepare fills afresh for each iteration;
// neither filling nor freeing it is timed. Counts items per iteration.
template <class Prepare, class Work>
void TimeOnFreshDiagrams(benchmark::State& state, const char* counter, int items, Prepare prepare, Work work)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto diagram = std::make_unique<diagram::CDDiagram>();
        prepare(*diagram);
        state.ResumeTiming();
        work(*diagram);
        benchmark::DoNotOptimize(diagram->GetConnectors().size());
        state.PauseTiming();
        diagram.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(items);
    state.counters[counter] =
        benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace diagram_bench
