// A screen layout of 20 plot windows (each zoomed, with two curves and a
// note) saved to a layout file, and restored from it: Close All, the 20
// listings opened again and each window's plot layout applied once its plots
// have arrived. No imported listings.

#include "platform/DocTemplate.h"
#include "platform/Document.h"
#include "vexdesk/plot/PlotDoc.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/ScreenLayouts.h"
#include "vexdesk/shell/bench/BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <fstream>

namespace {

// Opens 20 plot windows once, then times saving their layout and restoring it. OpenWindows is the
// shared setup and returns early if the windows are there, so either benchmark can run alone or
// after the other. Plots arrive after the open call has returned, so WaitForPlots handles events
// until AllApplied holds or 20 s have passed.
constexpr int kWindows = 20;

std::string MakeListing(int n)
{
    const std::string path = (vexdesk::bench::BenchFolder() / ("plot" + std::to_string(n) + ".o")).string();
    std::ofstream out(path, std::ios::binary);
    out << "#  Transient\n\n  X ...    time [s]\n  1 ...    V.a\n  2 ...    V.b\n\n"
        << "       X               1              2      \n";
    char row[128];
    // X runs from 0 to 0.499 in steps of 0.001, while V.a rises by 0.5 and V.b falls by 1 per row;
    // row 200 reads 0.2, 100 and -100.
    for (int i = 0; i < 500; ++i) {
        std::snprintf(row, sizeof row, " %14.6e %14.6e %14.6e\n", i * 1e-3, i * 0.5, 100.0 - i);
        out << row;
    }
    out << "\n";
    return path;
}

std::vector<vexdesk::CPlotView*> PlotViews()
{
    std::vector<vexdesk::CPlotView*> views;
    for (platform::CDocument* document : vexdesk::GetDocTemplate(vexdesk::doctemplate::Plot)->GetDocuments())
        for (platform::CViewBase* view : document->GetViews())
            if (auto* plot = dynamic_cast<vexdesk::CPlotView*>(view))
                views.push_back(plot);
    return views;
}

// Every plot has arrived and every window has taken its layout.
bool AllApplied()
{
    const std::vector<vexdesk::CPlotView*> views = PlotViews();
    // Another count means windows are still missing or not yet closed, so the state is not final.
    if (views.size() != kWindows)
        return false;
    for (vexdesk::CPlotView* view : views) {
        const auto* document = dynamic_cast<vexdesk::CPlotDoc*>(view->GetDocument());
        // A view that still holds a saved layout has not applied it, even if its plots are in.
        if (!document || document->IsLoading() || !document->GetPlots() || view->HasSavedLayout())
            return false;
    }
    return true;
}

void WaitForPlots()
{
    QElapsedTimer clock;
    clock.start();
    // The limit keeps a plot that never arrives from blocking the run; callers that need certainty
    // ask AllApplied again.
    while (!AllApplied() && clock.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void OpenWindows()
{
    vexdesk::bench::Application();
    if (PlotViews().size() == kWindows)
        return;
    for (int n = 0; n < kWindows; ++n)
        vexdesk::GetDocTemplate(vexdesk::doctemplate::Plot)->OpenDocumentFile(MakeListing(n), true);
    WaitForPlots();
    for (vexdesk::CPlotView* view : PlotViews()) {
        // The bitmap is rebuilt before the active state is asked for; a view that still has none
        // is skipped.
        view->RebuildPlotBitmap();
        vexdesk::PlotViewState* s = view->ActiveState();
        if (!s)
            continue;
        s->dependents = {1, 2};
        vexdesk::PushZoomLevel(*s);
        // The data reaches from 0 to 0.499, so this range shows rows 100 to 300 only and the
        // layout has a real zoom to keep.
        vexdesk::SetXRange(*s, {0.1, 0.3});
        auto note = std::make_unique<vexdesk::PlotNote>();
        *note = {"peak, first", "Arial", 12, 4, 1, 0.2, 100};
        s->notes.push_back(std::move(note));
    }
}

const std::string& LayoutPath()
{
    static const std::string path = (vexdesk::bench::BenchFolder() / "plots.lay").string();
    return path;
}

vexdesk::CMainFrame& Frame()
{
    // The cast holds because Application() installs a CMainFrame as its main frame.
    return *dynamic_cast<vexdesk::CMainFrame*>(vexdesk::bench::Application().MainFrame());
}

void BM_Save20PlotWindows(benchmark::State& state)
{
    OpenWindows();
    for (auto _ : state)
        vexdesk::SaveScreenLayout(Frame(), true, LayoutPath());
}
BENCHMARK(BM_Save20PlotWindows)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Restore20PlotWindows(benchmark::State& state)
{
    OpenWindows();
    // Saved here as well, so the restore does not depend on the save benchmark having run before.
    vexdesk::SaveScreenLayout(Frame(), true, LayoutPath());
    for (auto _ : state) {
        vexdesk::RestoreScreenLayout(Frame(), true, LayoutPath(), true);
        // Part of the measured time: the layouts are applied only as the plots arrive, after the
        // restore call has returned.
        WaitForPlots();
    }
    if (!AllApplied())
        state.SkipWithError("the windows did not come back");
    else if (PlotViews().front()->ActiveState() == nullptr) {
        PlotViews().front()->RebuildPlotBitmap();
    }
    const vexdesk::PlotViewState* s = PlotViews().front()->ActiveState();
    // One note and two dependents are what OpenWindows gave each window. The first window is
    // checked as a sample.
    if (!s || s->notes.size() != 1 || s->dependents.size() != 2)
        state.SkipWithError("the layout was not applied");
}
BENCHMARK(BM_Restore20PlotWindows)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
