// The diagram document on a generated 10^4-part sheet drawn from basic.lbr:
// opening (read and connectivity), pushing one undo state, and the memory of
// a full history of 64 snapshots.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <string>
#include <utility>

#include "GridDiagramBench.h"
#include "vexdesk/diagram/DiagramDoc.h"

namespace {

using diagram_doc_bench::Folder;

// Pages the process touched for the first time: on a virtual machine each
// costs tens of microseconds, often more than the work that touched it.
long MinorFaults()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void CountFaultsSince(benchmark::State& state, long before)
{
    state.counters["page_faults"] =
        benchmark::Counter(static_cast<double>(MinorFaults() - before), benchmark::Counter::kAvgIterations);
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

// In a full history, as after the first edits: each push packs a state and
// drops the oldest. Arg 0 starts from the opened document instead.
void BM_PushUndoState(benchmark::State& state)
{
    vexdesk::CDiagramDoc doc;
    doc.OnOpenDocument(Folder().path);
    if (state.range(0) != 0)
        for (int i = 1; i < vexdesk::CDiagramDoc::MaxStates; ++i)
            doc.PushUndoState();
    const long faults = MinorFaults();
    for (auto _ : state)
        doc.PushUndoState();
    CountFaultsSince(state, faults);
}
BENCHMARK(BM_PushUndoState)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The pushes right after opening, each timed with its page faults: the
// first 8 (first_*), where a history of copies took memory never used
// before, and the rest until the history is full (later_*). Run alone
// (--benchmark_filter=FirstPushes) for a process that has used no memory
// before, as after the program's start.
void BM_FirstPushes(benchmark::State& state)
{
    constexpr int firstPushes = 8;
    for (auto _ : state) {
        vexdesk::CDiagramDoc doc;
        doc.OnOpenDocument(Folder().path);
        struct Span {
            double ms = 0;
            double slowest = 0;
            long faults = 0;
            int pushes = 0;
        } first, later;
        for (int i = 1; i < vexdesk::CDiagramDoc::MaxStates; ++i) {
            const long faults = MinorFaults();
            const auto start = std::chrono::steady_clock::now();
            doc.PushUndoState();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            Span& span = i <= firstPushes ? first : later;
            span.ms += ms;
            span.slowest = std::max(span.slowest, ms);
            span.faults += MinorFaults() - faults;
            ++span.pushes;
        }
        for (const auto& [name, span] : {std::pair{"first", first}, std::pair{"later", later}}) {
            state.counters[std::string(name) + "_ms"] = span.ms / span.pushes;
            state.counters[std::string(name) + "_max_ms"] = span.slowest;
            state.counters[std::string(name) + "_faults"] = static_cast<double>(span.faults) / span.pushes;
        }
    }
}
BENCHMARK(BM_FirstPushes)->Iterations(1)->Unit(benchmark::kMillisecond);

// The time this thread ran: on a shared machine a push's wall time also
// holds the time others ran.
double ThreadCpuMs()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Each of the first 64 pushes after opening on its own (the 64th is the
// first to drop the oldest state), each followed by an edit as in the
// program, a part moved: ms_NN its time, cpu_NN the thread's time in it,
// pf_NN its page faults. Run alone, as BM_FirstPushes.
void BM_EachFirstPush(benchmark::State& state)
{
    for (auto _ : state) {
        vexdesk::CDiagramDoc doc;
        doc.OnOpenDocument(Folder().path);
        auto part = doc.GetDiagram()->GetParts().begin();
        for (int push = 1; push <= vexdesk::CDiagramDoc::MaxStates; ++push) {
            const long faults = MinorFaults();
            const double cpuStart = ThreadCpuMs();
            const auto start = std::chrono::steady_clock::now();
            doc.PushUndoState();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            char name[16];
            std::snprintf(name, sizeof name, "ms_%02d", push);
            state.counters[name] = ms;
            std::snprintf(name, sizeof name, "cpu_%02d", push);
            state.counters[name] = ThreadCpuMs() - cpuStart;
            std::snprintf(name, sizeof name, "pf_%02d", push);
            state.counters[name] = static_cast<double>(MinorFaults() - faults);
            (part++)->MoveBy({0, 100});
        }
    }
}
BENCHMARK(BM_EachFirstPush)->Iterations(1)->Unit(benchmark::kMillisecond);

// Undo through a full history: into whole states, and into packed ones,
// which are rebuilt from their text (restored first from the newer one's).
void BM_UndoFullHistory(benchmark::State& state)
{
    for (auto _ : state) {
        vexdesk::CDiagramDoc doc;
        doc.OnOpenDocument(Folder().path);
        for (int i = 1; i < vexdesk::CDiagramDoc::MaxStates; ++i)
            doc.PushUndoState();
        double whole = 0;
        double packed = 0;
        int packedSteps = 0;
        while (doc.CanUndo()) {
            const bool rebuilt = doc.GetState(doc.GetStateIndex() - 1).IsPacked();
            const auto start = std::chrono::steady_clock::now();
            doc.Undo();
            doc.GetDiagram();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            (rebuilt ? packed : whole) += ms;
            packedSteps += rebuilt ? 1 : 0;
        }
        const int wholeSteps = vexdesk::CDiagramDoc::MaxStates - 1 - packedSteps;
        state.counters["whole_ms"] = wholeSteps ? whole / wholeSteps : 0;
        state.counters["packed_ms"] = packedSteps ? packed / packedSteps : 0;
    }
}
BENCHMARK(BM_UndoFullHistory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The share of a push that keeps an older state as text.
void BM_PackState(benchmark::State& state)
{
    vexdesk::CDiagramDoc doc;
    doc.OnOpenDocument(Folder().path);
    vexdesk::CDiagramState& opened = const_cast<vexdesk::CDiagramState&>(doc.GetState(0));
    // As in a full history, where the state that goes gives its text's room.
    std::string room;
    const long faults = MinorFaults();
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<vexdesk::CDiagramState>(opened, Folder().path);
        state.ResumeTiming();
        copy->Pack(std::move(room));
        state.PauseTiming();
        room = copy->TakePackedText();
        copy.reset();
        state.ResumeTiming();
    }
    CountFaultsSince(state, faults);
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

// The heap set up as the program's start does (vexdesk/shell/main.cpp);
// --heap-defaults leaves glibc's.
int main(int argc, char** argv)
{
    bool defaults = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--heap-defaults") {
            defaults = true;
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            break;
        }
    if (!defaults) {
        ::mallopt(M_TRIM_THRESHOLD, 16 << 20);
        ::mallopt(M_MMAP_THRESHOLD, 16 << 20);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
