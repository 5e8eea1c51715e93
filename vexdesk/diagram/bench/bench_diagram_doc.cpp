// The diagram document on a generated 10^4-part sheet drawn from basic.lbr:
// opening (read and connectivity), pushing one undo state, and the memory of
// a full history of 64 snapshots.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <string>

#include "GridDiagramBench.h"
#include "vexdesk/diagram/DiagramDoc.h"

namespace {

using diagram_doc_bench::Folder;

void BM_OpenDiagram(benchmark::State& state)
{
    for (auto _ : state) {
        auto doc = std::make_unique<vexdesk::CDiagramDoc>();
        if (!doc->OnOpenDocument(Folder().path))
            state.SkipWithError("open failed");
        state.counters["parts"] = static_cast<double>(doc->GetDiagram()->GetParts().size());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDiagram)->Unit(benchmark::kMillisecond);

void BM_PushUndoState(benchmark::State& state)
{
    vexdesk::CDiagramDoc doc;
    doc.OnOpenDocument(Folder().path);
    for (auto _ : state)
        doc.PushUndoState();
}
BENCHMARK(BM_PushUndoState)->Unit(benchmark::kMillisecond);

// The share of a push that keeps an older state as text.
void BM_PackState(benchmark::State& state)
{
    vexdesk::CDiagramDoc doc;
    doc.OnOpenDocument(Folder().path);
    vexdesk::CDiagramState& opened = const_cast<vexdesk::CDiagramState&>(doc.GetState(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<vexdesk::CDiagramState>(opened, Folder().path);
        state.ResumeTiming();
        copy->Pack();
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PackState)->Unit(benchmark::kMillisecond);

std::size_t HeapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap growth of a history filled to its 64 states.
void BM_HistoryMemory(benchmark::State& state)
{
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        vexdesk::CDiagramDoc doc;
        doc.OnOpenDocument(Folder().path);
        const std::size_t opened = HeapInUse();
        for (int i = 1; i < vexdesk::CDiagramDoc::MaxStates; ++i)
            doc.PushUndoState();
        const std::size_t full = HeapInUse();
        state.counters["one_state_MB"] = static_cast<double>(opened - before) / 1e6;
        state.counters["history_MB"] = static_cast<double>(full - before) / 1e6;
    }
}
BENCHMARK(BM_HistoryMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
