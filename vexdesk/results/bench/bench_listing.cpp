/*
 * Times loading, searching and painting a generated listing of about 100 MB, using Google
 * Benchmark and an off-screen Qt window. LargeListing writes the file on its first call and
 * returns the same path from then on. The load and first find benchmarks use a CResultListing
 * directly; the others go through Window, which ties a document to a view and draws a page into an
 * image. The QApplication must exist before the benchmarks run, since they make widgets.
 */
#include <benchmark/benchmark.h>

#include "vexdesk/results/ResultDoc.h"
#include "vexdesk/results/ResultView.h"
#include "vexdesk/results/core/ListingFind.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include "vexdesk/results/core/ResultListing.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kLines = 1000000;

// A listing of 10^6 lines of 100 bytes (100 MB): table rows, a message every
// 1000 lines, one operator function near the end; made once per run.
const std::string& LargeListing()
{
    // The initialiser runs once and its stream is closed when the lambda returns, so callers get
    // the path of a finished file. The process id keeps concurrent runs apart.
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / ("results-bench-" + std::to_string(::getpid()) + ".o")).string();
        std::ofstream out(file, std::ios::binary);
        std::string line;
        for (int i = 0; i < kLines; ++i) {
            // True for i = 999, 1999 and so on, 1000 lines in all; their leading '?' is what
            // CListingScanner marks as a warning.
            if (i % 1000 == 999) {
                line = "? Warning: step " + std::to_string(i);
            } else {
                char row[128];
                std::snprintf(row, sizeof row, " %14.6e %14.6e %14.6e %14.6e %14.6e %14.6e", i * 1e-6, i * 0.5,
                              -i * 0.25, i * 2.0, 1.0 / (i + 1), i * 3.0);
                line = row;
            }
            // Six fields of 15 characters make 90; padding to 98 and adding CR LF brings the line
            // to exactly 100 bytes.
            line.resize(98, ' ');
            out << line << "\r\n";
        }
        out << "$ end\nPoles of the operator function 'F'\n\nh\n-1 0\n\nGain constant: 2\n";
        return file;
    }();
    return path;
}

void BM_LoadLargeListing(benchmark::State& state)
{
    // Writes the file ahead of the timed loop, so that its creation isn't counted in the first
    // load.
    LargeListing();
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        vexdesk::CResultListing listing;
        std::string error;
        if (!listing.Load(LargeListing(), error))
            state.SkipWithError(error.c_str());
        const std::size_t after = mallinfo2().uordblks;
        // Counters are assigned, not summed, so the report shows the last iteration's figures.
        state.counters["lines"] = static_cast<double>(listing.LineCount());
        state.counters["heap_bytes_per_line"] =
            static_cast<double>(after - before) / static_cast<double>(listing.LineCount());
        state.counters["table_bytes_per_line"] =
            static_cast<double>(listing.HeapBytes()) / static_cast<double>(listing.LineCount());
    }
}
BENCHMARK(BM_LoadLargeListing)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindThroughLargeListing(benchmark::State& state)
{
    vexdesk::CResultListing listing;
    std::string error;
    if (!listing.Load(LargeListing(), error))
        state.SkipWithError(error.c_str());
    for (auto _ : state) {
        vexdesk::FindHit hit;
        // Not there: every line is searched once.
        const auto result = vexdesk::FindInListing(listing, "NotInTheListing", {}, 0, 0, hit);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_FindThroughLargeListing)->Unit(benchmark::kMillisecond)->Iterations(3);

// A result window of 800 x 600 over the listing, off screen.
struct Window {
    std::unique_ptr<vexdesk::CResultDoc> document = std::make_unique<vexdesk::CResultDoc>();
    std::unique_ptr<vexdesk::CResultView> view;

    bool Open()
    {
        if (!document->OnOpenDocument(LargeListing()))
            return false;
        document->SetPathName(LargeListing());
        view = std::make_unique<vexdesk::CResultView>();
        document->AddView(view.get());
        view->OnInitialUpdate();
        view->resize(800, 600);
        view->show();
        return true;
    }
    // The view has to leave the document while both still exist; the members then go in reverse
    // order, the view first. It is null when the document did not open.
    ~Window()
    {
        if (view)
            document->RemoveView(view.get());
    }
    // Draws straight into an image of the viewport's size, because no event loop runs here to
    // deliver paint events.
    void PaintPage()
    {
        QImage image(view->TextArea()->viewport()->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        view->DrawLines(painter, image.rect(), view->GetTopLine(), view->GetOffsetChar(), true);
    }
};

// From nothing to the first page drawn: map, scan, make the window, paint.
void BM_FirstPageOfLargeListing(benchmark::State& state)
{
    LargeListing();
    for (auto _ : state) {
        // Built and destroyed inside the loop, so each iteration starts with a new document and
        // view, and the teardown is timed too.
        Window window;
        if (!window.Open())
            state.SkipWithError("cannot open");
        window.PaintPage();
    }
}
BENCHMARK(BM_FirstPageOfLargeListing)->Unit(benchmark::kMillisecond)->Iterations(3);

// One page anywhere in the listing, its lines not cached before.
void BM_PaintAnyPage(benchmark::State& state)
{
    Window window;
    if (!window.Open())
        state.SkipWithError("cannot open");
    // The fixed seed gives the same sequence of pages in each run, which keeps results comparable.
    std::mt19937 random(7);
    for (auto _ : state) {
        window.view->ClearLineCache();
        window.view->ScrollToLine(static_cast<int>(random() % kLines));
        window.PaintPage();
    }
}
BENCHMARK(BM_PaintAnyPage)->Unit(benchmark::kMillisecond)->Iterations(200);

// Find in the window: from the caret through every line, wrapping.
void BM_FindInWindow(benchmark::State& state)
{
    Window window;
    if (!window.Open())
        state.SkipWithError("cannot open");
    for (auto _ : state)
        benchmark::DoNotOptimize(window.view->FindText("NotInTheListing", {}));
}
BENCHMARK(BM_FindInWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin while being constructed.
    // The 0 keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove(LargeListing(), ignored);
    return 0;
}
