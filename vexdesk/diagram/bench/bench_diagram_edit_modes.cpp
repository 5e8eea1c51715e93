// The drawing modes on the generated 10^4-part sheet: the hit tests of one
// hover's tooltip, and one placement (undo push, insert, connectivity; the
// window is a fake, so no re-render is timed). On a sheet of 2,042 parts:
// one turn of a wired part, one drag of it, and one drag of a link by its
// middle.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "GridDiagramBench.h"
#include "diagram/Connectivity.h"
#include "diagram/Diagram.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramEditModes.h"
#include "vexdesk/diagram/DiagramSelectHandler.h"
#include "vexdesk/diagram/tests/DiagramEditHostFake.h"

namespace {

// The sheet opened in a document, with the modes of a window at zoom 0 (a
// pixel is 10 units).
struct EditModesBench {
    explicit EditModesBench(benchmark::State& state)
    {
        if (!doc.OnOpenDocument(diagram_doc_bench::Folder().path))
            state.SkipWithError("open failed");
    }
    vexdesk::CDiagramDoc doc;
    vexdesk_test::FakeEditHost host;
    vexdesk::CDiagramEditModes modes{doc, host};
};

// The first device row below the sheet.
constexpr int EditBenchBelow = diagram_doc_bench::GridSide * diagram_doc_bench::GridStep / 10 + 100;

// Device points on the sheet's middle row.
void BM_HoverTooltip(benchmark::State& state, diagram::Point device)
{
    EditModesBench bench(state);
    std::size_t length = 0;
    for (auto _ : state) {
        length += bench.modes.GetTooltipText(device).size();
        benchmark::DoNotOptimize(length);
    }
    state.counters["tip_chars"] = static_cast<double>(length) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_HoverTooltip, part, diagram::Point{5000, 5000})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HoverTooltip, link, diagram::Point{5050, 5000})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HoverTooltip, pin, diagram::Point{5015, 5000})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HoverTooltip, nothing, diagram::Point{5050, 5050})->Unit(benchmark::kMicrosecond);

// Each press places one more part below the sheet, 100 to a row.
void BM_PlacePart(benchmark::State& state)
{
    EditModesBench bench(state);
    bench.modes.BeginPlacePart("basic", "Resistor");
    if (!bench.modes.GetPlacedSymbol())
        state.SkipWithError("no symbol");
    int placed = 0;
    for (auto _ : state) {
        bench.modes.HandlePress({placed % 100 * 100, EditBenchBelow + placed / 100 * 100});
        ++placed;
    }
    state.counters["parts"] = static_cast<double>(bench.doc.GetDiagram()->GetParts().size());
}
BENCHMARK(BM_PlacePart)->Unit(benchmark::kMillisecond);

// One segment of a chain of links below the sheet: a staircase, so that no
// segment continues the one before.
void BM_PlaceLinkSegment(benchmark::State& state)
{
    EditModesBench bench(state);
    bench.modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_LINK);
    bench.modes.HandlePress({0, EditBenchBelow});
    int step = 0;
    for (auto _ : state) {
        ++step;
        bench.modes.HandlePress({(step + 1) / 2 * 10, EditBenchBelow + step / 2 * 10});
    }
    state.counters["links"] = static_cast<double>(bench.doc.GetDiagram()->GetConnectors().size());
}
BENCHMARK(BM_PlaceLinkSegment)->Unit(benchmark::kMillisecond);

// 2,021 resistors and a ground at each of their 21 rows: 2,042 parts.
constexpr int EditBenchResistors = 2021;

diagram_doc_bench::SizedBenchFolder& EditBenchTurnFolder()
{
    static diagram_doc_bench::SizedBenchFolder folder(EditBenchResistors);
    return folder;
}

// A wired resistor in the middle of the sheet, selected by a click on it.
struct TurnBench {
    explicit TurnBench(benchmark::State& state)
    {
        if (!doc.OnOpenDocument(EditBenchTurnFolder().path))
            state.SkipWithError("open failed");
        modes.HandlePress(Device(part));
        modes.HandleRelease(Device(part));
        if (doc.GetSelection().size() != 1)
            state.SkipWithError("the part is not selected");
    }
    static diagram::Point Device(diagram::Point logical) { return {logical.x / 10, logical.y / 10}; }
    // Press at from, two moves, release dy below it.
    void DragDown(diagram::Point from, int dy)
    {
        const diagram::Point to{from.x, from.y + dy};
        modes.HandlePress(Device(from));
        modes.HandleMove(Device({from.x, from.y + dy / 2}), false);
        modes.HandleMove(Device(to), false);
        modes.HandleRelease(Device(to));
    }
    const diagram::Point part{50 * diagram_doc_bench::GridStep, 10 * diagram_doc_bench::GridStep};
    vexdesk::CDiagramDoc doc;
    vexdesk_test::FakeEditHost host;
    vexdesk::CDiagramEditModes modes{doc, host};
    vexdesk::CDiagramSelectHandler select{modes};
};

// One quarter turn ("R"); four bring the part back.
void BM_TurnWiredPart(benchmark::State& state)
{
    TurnBench bench(state);
    const std::vector<std::size_t> nets = diagram::PinNets(*bench.doc.GetDiagram());
    for (auto _ : state)
        bench.modes.OnChar(U'R');
    state.counters["nets_kept"] = diagram::PinNets(*bench.doc.GetDiagram()) == nets ? 1 : 0;
    state.counters["parts"] = static_cast<double>(bench.doc.GetDiagram()->GetParts().size());
    state.counters["links"] = static_cast<double>(bench.doc.GetDiagram()->GetConnectors().size());
}
BENCHMARK(BM_TurnWiredPart)->Unit(benchmark::kMillisecond);

// One drag of the part by a grid step, down and back up by turns: press,
// two moves, release.
void BM_DragWiredPart(benchmark::State& state)
{
    TurnBench bench(state);
    const std::vector<std::size_t> nets = diagram::PinNets(*bench.doc.GetDiagram());
    int step = 0;
    for (auto _ : state) {
        const int dy = step++ % 2 == 0 ? 100 : -100;
        const diagram::Point from = bench.doc.GetSelection().size() == 1
                                        ? static_cast<diagram::CDPart*>(*bench.doc.GetSelection().begin())->GetPosition()
                                        : bench.part;
        bench.DragDown(from, dy);
    }
    state.counters["links"] = static_cast<double>(bench.doc.GetDiagram()->GetConnectors().size());
    state.counters["nets_kept"] = diagram::PinNets(*bench.doc.GetDiagram()) == nets ? 1 : 0;
}
BENCHMARK(BM_DragWiredPart)->Unit(benchmark::kMillisecond);

// One drag of the link from the part's right pin to the next part, pressed
// in its middle, a grid step down and back up by turns: it stretches from
// both pins, and the nets are checked at the drop.
void BM_DragLinkByItsMiddle(benchmark::State& state)
{
    TurnBench bench(state);
    const std::vector<std::size_t> nets = diagram::PinNets(*bench.doc.GetDiagram());
    int step = 0;
    for (auto _ : state) {
        const int dy = step++ % 2 == 0 ? 100 : -100;
        const diagram::Point from{bench.part.x + 500, bench.part.y + (dy > 0 ? 0 : 100)};
        bench.DragDown(from, dy);
    }
    state.counters["links"] = static_cast<double>(bench.doc.GetDiagram()->GetConnectors().size());
    state.counters["nets_kept"] = diagram::PinNets(*bench.doc.GetDiagram()) == nets ? 1 : 0;
}
BENCHMARK(BM_DragLinkByItsMiddle)->Unit(benchmark::kMillisecond);

}  // namespace
