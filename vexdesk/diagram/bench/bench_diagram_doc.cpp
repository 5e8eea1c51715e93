// The diagram document on a generated 10^4-part sheet drawn from basic.lbr:
// opening (read and connectivity), pushing one undo state, and the memory of
// a full history of 64 snapshots.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

#include "vexdesk/diagram/DiagramDoc.h"

namespace {

// A grid of resistors joined in rows, each row grounded at its start.
std::string GridDiagramText(int parts)
{
    std::string text = "title \"grid\"\n";
    const int side = 100;
    for (int i = 0; i < parts; ++i) {
        const int x = (i % side) * 1000;
        const int y = (i / side) * 1000;
        text += "part \"basic\" Resistor " + std::to_string(x) + ' ' + std::to_string(y) + " 0 \"R" +
                std::to_string(i + 1) + "\" 1 0 -120 \"1k\" 1 0 100\n";
        text += "connector " + std::to_string(x + 200) + ' ' + std::to_string(y) + ' ' + std::to_string(x + 800) +
                ' ' + std::to_string(y) + '\n';
        if (i % side == 0)
            text += "part \"basic\" Ground " + std::to_string(x - 200) + ' ' + std::to_string(y + 100) + " 0\n";
    }
    return text;
}

struct BenchFolder {
    BenchFolder()
    {
        char pattern[] = "/tmp/diagram-doc-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        std::filesystem::copy_file(MORVEX_SOURCE_DIR "/vexdesk/submodels/basic.lbr", folder + "/basic.lbr");
        path = folder + "/grid.dia";
        std::ofstream(path) << GridDiagramText(10000);
    }
    ~BenchFolder() { std::filesystem::remove_all(folder); }
    std::string folder;
    std::string path;
};

BenchFolder& Folder()
{
    static BenchFolder folder;
    return folder;
}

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
