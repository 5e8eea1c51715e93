// The diagram window on the 10^4-part sheet: a repaint (one copy of the
// cached picture and the preview) and the render of the visible area after
// a scroll, a zoom or an edit, at zoom 0 and at -5, where all of it shows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <memory>

#include "GridDiagramBench.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramView.h"

namespace {

struct CBenchWindow {
    CBenchWindow()
    {
        if (!doc.OnOpenDocument(diagram_doc_bench::Folder().path))
            std::abort();
        view = std::make_unique<vexdesk::CDiagramView>(doc);
        doc.AddView(view.get());
        view->resize(1000, 700);
        view->OnInitialUpdate();
        view->show();
    }
    ~CBenchWindow() { doc.RemoveView(view.get()); }
    vexdesk::CDiagramDoc doc;
    std::unique_ptr<vexdesk::CDiagramView> view;
};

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
