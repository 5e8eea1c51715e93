// The Place Part window's library tree over 100 folders holding 10^3
// libraries: the folder scan alone, the window's first build, a rebuild that
// keeps every item, and reactivating the same view (which rebuilds nothing;
// the "rebuilds" counter says so). Part of the window benchmarks' program.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramPlacePartDlg.h"
#include "vexdesk/diagram/DiagramView.h"
#include "vexdesk/diagram/core/LibraryTree.h"

namespace {

namespace fs = std::filesystem;

// Owns a temporary directory for the whole run; the sheet lies beside the group folders, so one
// root serves both the scan and the document.
struct CPlaceBenchFolder {
    CPlaceBenchFolder()
    {
        // mkdtemp writes the generated name over the X's in place, so it needs a writable buffer,
        // and the string holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "place-part-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        for (int folder = 0; folder < 100; ++folder) {
            const fs::path sub = fs::path(root) / ("group" + std::to_string(folder));
            fs::create_directories(sub);
            // Numbers run on across folders, so no two libraries share a file name: group37 holds
            // lib370.lbr to lib379.lbr.
            for (int library = 0; library < 10; ++library)
                std::ofstream(sub / ("lib" + std::to_string(folder * 10 + library) + ".lbr"))
                    << "symbol A\nborder 0 0 100 100\n";
            // Every tenth folder gets an index that names its last library: group20 lists
            // lib209.lbr.
            if (folder % 10 == 0)
                std::ofstream(sub / "index") << "lib" << folder * 10 + 9 << ".lbr Last first\n";
        }
        std::ofstream(fs::path(root) / "sheet.dia") << "title \"\"\n";
    }
    ~CPlaceBenchFolder()
    {
        // The overload with an error code does not throw on a file system error, which would end
        // the program from a destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string root;
};

struct CPlaceBenchWindow {
    explicit CPlaceBenchWindow(const std::string& path)
    {
        if (!doc.OnOpenDocument(path))
            std::abort();
        view = std::make_unique<vexdesk::CDiagramView>(doc);
        doc.AddView(view.get());
    }
    // Members go in reverse order, the view before the document, so the document must drop its
    // pointer to the view first.
    ~CPlaceBenchWindow() { doc.RemoveView(view.get()); }
    vexdesk::CDiagramDoc doc;
    std::unique_ptr<vexdesk::CDiagramView> view;
};

std::unique_ptr<CPlaceBenchFolder> g_placeFolder;
std::unique_ptr<CPlaceBenchWindow> g_placeWindow;

// Needs g_placeFolder, so PreparePlacePartBench must have run before the first call.
CPlaceBenchWindow& PlaceWindow()
{
    if (!g_placeWindow)
        g_placeWindow = std::make_unique<CPlaceBenchWindow>(g_placeFolder->root + "/sheet.dia");
    return *g_placeWindow;
}

void BM_LibraryTreeScan(benchmark::State& state)
{
    PlaceWindow();
    for (auto _ : state)
        benchmark::DoNotOptimize(vexdesk::BuildLibraryTree(g_placeFolder->root, {}));
}
BENCHMARK(BM_LibraryTreeScan)->Unit(benchmark::kMillisecond);

// Timed are the window's construction and its first SetActiveView; its destruction falls in the
// paused stretch.
void BM_PlacePartFirstBuild(benchmark::State& state)
{
    vexdesk::CDiagramView* view = PlaceWindow().view.get();
    for (auto _ : state) {
        auto dialog = std::make_unique<vexdesk::CDiagramPlacePartDlg>();
        dialog->SetActiveView(view);
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlacePartFirstBuild)->Unit(benchmark::kMillisecond);

// A window whose tree is built over the folders.
std::unique_ptr<vexdesk::CDiagramPlacePartDlg> PlaceBuiltDialog()
{
    auto dialog = std::make_unique<vexdesk::CDiagramPlacePartDlg>();
    dialog->SetActiveView(PlaceWindow().view.get());
    return dialog;
}

void BM_PlacePartRebuildKeepingItems(benchmark::State& state)
{
    const auto dialog = PlaceBuiltDialog();
    for (auto _ : state)
        dialog->RefreshTree();
}
BENCHMARK(BM_PlacePartRebuildKeepingItems)->Unit(benchmark::kMillisecond);

void BM_PlacePartReactivateSameView(benchmark::State& state)
{
    const auto dialog = PlaceBuiltDialog();
    vexdesk::CDiagramView* view = dialog->GetActiveView();
    // Read after the build in PlaceBuiltDialog, so the counter holds only the rebuilds that the
    // timed loop caused.
    const int before = dialog->RefreshCount();
    for (auto _ : state) {
        dialog->SetActiveView(nullptr);
        dialog->SetActiveView(view);
    }
    state.counters["rebuilds"] = dialog->RefreshCount() - before;
}
BENCHMARK(BM_PlacePartReactivateSameView)->Unit(benchmark::kMicrosecond);

}  // namespace

// The folders, and settings of their own: the window keeps its tree's
// branches there, never in the user's. Before the application.
void PreparePlacePartBench()
{
    // The folder comes first because the settings directory lies inside it and is removed with it.
    // The last argument of setenv replaces a value the caller's environment may already have.
    g_placeFolder = std::make_unique<CPlaceBenchFolder>();
    fs::create_directories(g_placeFolder->root + "/config");
    setenv("XDG_CONFIG_HOME", (g_placeFolder->root + "/config").c_str(), 1);
}

// Gone before the application.
void ReleasePlacePartBench()
{
    // The window goes first, as its document was opened from a file in the folder.
    g_placeWindow.reset();
    g_placeFolder.reset();
}
