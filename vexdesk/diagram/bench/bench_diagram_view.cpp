// The diagram window on the 10^4-part sheet: a repaint (one copy of the
// cached picture and the preview) and the render of the visible area after
// a scroll, a zoom or an edit, at zoom 0 and at -5, where all of it shows;
// a rubber band around about 10^3 objects (the first five rows), the start
// of a drag and one drag step of 10^3 parts (every other one of the first
// twenty rows), each with its two links stretched.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <memory>

#include "DiagramBenchWindow.h"

namespace {

using diagram_doc_bench::CBenchWindow;

// Made on first use, gone before the application.
std::unique_ptr<CBenchWindow> g_benchWindow;

CBenchWindow& BenchWindow()
{
    if (!g_benchWindow)
        g_benchWindow = std::make_unique<CBenchWindow>();
    return *g_benchWindow;
}

// What a paint does: the copy of the picture and the preview.
void PaintOnce(vexdesk::CDiagramView& view, QImage& target)
{
    view.render(&target);
}

void BM_DiagramRepaint(benchmark::State& state)
{
    vexdesk::CDiagramView& view = *BenchWindow().view;
    view.SetZoomLevel(0);
    view.RenderDiagram();
    QImage target(view.size(), QImage::Format_RGB32);
    for (auto _ : state)
        PaintOnce(view, target);
}
BENCHMARK(BM_DiagramRepaint)->Unit(benchmark::kMillisecond);

// The argument is the zoom level.
void BM_DiagramRenderVisible(benchmark::State& state)
{
    vexdesk::CDiagramView& view = *BenchWindow().view;
    view.SetZoomLevel(static_cast<int>(state.range(0)));
    view.SetScrollPosition({0, 0});
    for (auto _ : state)
        view.RenderDiagram();
}
BENCHMARK(BM_DiagramRenderVisible)->Arg(0)->Arg(-5)->Unit(benchmark::kMillisecond);

// After an edit the whole window is drawn anew: the render and the copy.
void BM_DiagramRepaintAfterEdit(benchmark::State& state)
{
    vexdesk::CDiagramView& view = *BenchWindow().view;
    view.SetZoomLevel(0);
    QImage target(view.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        view.InvalidateDiagram();
        PaintOnce(view, target);
    }
}
BENCHMARK(BM_DiagramRepaintAfterEdit)->Unit(benchmark::kMillisecond);

// The band around the first five rows, device points at zoom 0.
constexpr diagram::Point SelectBenchBandFrom{-100, -100};
constexpr diagram::Point SelectBenchBandTo{10100, 450};

vexdesk::CDiagramView& SelectBenchView()
{
    vexdesk::CDiagramView& view = *BenchWindow().view;
    view.SetZoomLevel(0);
    view.SetScrollPosition({0, 0});
    view.Selector().RubberBandSelect(SelectBenchBandFrom, SelectBenchBandTo);
    return view;
}

// Every other part of the first twenty rows: the links between them stretch.
vexdesk::CDiagramView& SelectBenchDragView()
{
    vexdesk::CDiagramView& view = SelectBenchView();
    vexdesk::CDiagramDoc& doc = view.GetDiagramDoc();
    doc.ClearSelection();
    for (diagram::CDPart& part : doc.GetDiagram()->GetParts()) {
        const diagram::Point p = part.GetPosition();
        if (p.y < 20 * diagram_doc_bench::GridStep && p.x % (2 * diagram_doc_bench::GridStep) == 0)
            doc.GetSelection().insert(&part);
    }
    return view;
}

// The band, then the drag start, which names the nodes and makes the
// stretch records.
void BM_SelectBandAndDragStart(benchmark::State& state, bool band)
{
    vexdesk::CDiagramView& view = band ? SelectBenchView() : SelectBenchDragView();
    vexdesk::CDiagramSelectHandler& select = view.Selector();
    for (auto _ : state) {
        if (band)
            select.RubberBandSelect(SelectBenchBandFrom, SelectBenchBandTo);
        else
            select.BeginDrag(false, true);
    }
    state.counters["selected"] = static_cast<double>(view.GetDiagramDoc().GetSelection().size());
    state.counters["records"] = static_cast<double>(select.GetStretchRecords().size());
}
BENCHMARK_CAPTURE(BM_SelectBandAndDragStart, band, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SelectBandAndDragStart, begin_drag, false)->Unit(benchmark::kMillisecond);

// One step moves, stretches and renders the visible area again; steps go
// down and back up. The first step (undo state, drag start) is not timed.
void BM_SelectDragStep(benchmark::State& state)
{
    vexdesk::CDiagramView& view = SelectBenchDragView();
    vexdesk::DiagramEditState& edit = view.Modes().GetState();
    edit.gesture = true;
    edit.changed = false;
    edit.anchorPoint = {0, 0};
    view.Selector().MoveSelection({0, 100}, false);
    edit.anchorPoint = {0, 100};
    int y = 100;
    for (auto _ : state) {
        y = y == 100 ? 0 : 100;
        view.Selector().MoveSelection({0, y}, false);
        edit.anchorPoint = {0, y};
        view.RenderDiagram();
    }
    state.counters["selected"] = static_cast<double>(view.GetDiagramDoc().GetSelection().size());
    state.counters["records"] = static_cast<double>(view.Selector().GetStretchRecords().size());
    edit.gesture = false;
    view.GetDiagramDoc().Undo();
}
BENCHMARK(BM_SelectDragStep)->Unit(benchmark::kMillisecond);

}  // namespace

void PreparePlacePartBench();
void ReleasePlacePartBench();

int main(int argc, char** argv)
{
    // Off screen unless the caller names a display platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    PreparePlacePartBench();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_benchWindow.reset();
    ReleasePlacePartBench();
    benchmark::Shutdown();
    return 0;
}
