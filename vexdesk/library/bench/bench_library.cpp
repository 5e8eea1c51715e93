// A library of 1,000 symbols (about 1 MB): opening with the first overview
// screen, saving, overview repaints wherever scrolled, an editor repaint of
// a symbol of 1,000 primitives and the memory of its 16 states; the editor's
// hit test and drag step on that symbol and the pin position on the largest
// border.

#include "diagram/Library.h"
#include "platform/gdc/qt/WindowsGDC.h"
#include "utils/FileUtils.h"
#include "vexdesk/library/core/LibraryDisplay.h"
#include "vexdesk/library/core/LibraryHistory.h"
#include "vexdesk/library/core/LibrarySaving.h"
#include "vexdesk/library/core/SymbolEditing.h"
#include "vexdesk/library/core/SymbolEditor.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace vexdesk::library;

// Symbol blocks of about a kilobyte each: pins, a border rectangle and lines.
std::string GeneratedLibrary(int symbols, int linesEach)
{
    // The text is built entirely in memory. With 45 lines each, 1,000 symbols come to roughly a
    // megabyte; with 1,000 lines, a single symbol becomes the heavy case for the editor
    // benchmarks.
    std::string text;
    for (int s = 0; s < symbols; ++s) {
        text += "symbol S" + std::to_string(s) + "\ntype R\nborder 0 0 300 200\n";
        text += "pin -100 100 0 100 a generic\npin 400 100 300 100 b output\nrect 0 0 300 200\n";
        for (int l = 0; l < linesEach; ++l)
            text += "polyline " + std::to_string(l % 300) + " 0 " + std::to_string((l * 7) % 300) + " 200\n";
        text += "\n";
    }
    return text;
}

// The stream is a temporary that is flushed and closed at the end of its statement, so the file is
// complete before the path is returned. An existing file of the same name is overwritten, hence
// the different name in each benchmark; the caller removes the file.
std::string BenchFile(const std::string& name, const std::string& text)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::vector<SymbolPointer> Load(const std::string& path)
{
    diagram::CDLibrary library;
    library.Load(path);
    std::vector<SymbolPointer> symbols;
    // The loop variable is a reference to the library's own pointer, so setting it to null clears
    // the slot. Without that, the library would still hold symbols now handed to the returned
    // vector when it is destroyed at the end of this function.
    for (diagram::CDSymbol*& symbol : library.GetSymbols()) {
        symbols.emplace_back(symbol);
        symbol = nullptr;
    }
    return symbols;
}

void DrawOverview(QImage& image, const CLibraryHistory& history, const COverviewLayout& layout, int scroll)
{
    // The painter is declared before the drawing context that uses it and so is destroyed after
    // it. Its destructor ends painting, which lets the next call open a new painter on the same
    // image.
    QPainter painter(&image);
    gdc::CWindowsGDC g(&painter);
    OverviewFrame frame;
    frame.width = image.width();
    frame.height = image.height();
    frame.scroll = scroll;
    RenderOverview(g, history, layout, frame, OverviewPalette());
}

void BM_OpenAndFirstOverviewScreen(benchmark::State& state)
{
    const std::string text = GeneratedLibrary(1000, 45);
    const std::string path = BenchFile("bench_open.lbr", text);
    QImage image(160, 900, QImage::Format_RGB32);
    for (auto _ : state) {
        // The history is local to the pass, so each pass starts from the file again, and
        // destroying the symbols counts in the time too.
        CLibraryHistory history;
        history.Reset(Load(path));
        const COverviewLayout layout = COverviewLayout::ForSymbols(history);
        DrawOverview(image, history, layout, 0);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenAndFirstOverviewScreen)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state)
{
    const std::string path = BenchFile("bench_save.lbr", GeneratedLibrary(1000, 45));
    CLibraryHistory history;
    history.Reset(Load(path));
    for (auto _ : state) {
        const LibraryText written = ComposeLibraryText(history);
        // This works on the history shared by all passes, so a later pass composes its text from
        // the state left here.
        RecentreShownSymbols(history);
        utils::WriteFileAtomically(path, written.text, path + ".XXXXXX", 0, 0644);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// range(0): the scroll position in percent of the whole height.
void BM_OverviewRepaint(benchmark::State& state)
{
    const std::string path = BenchFile("bench_overview.lbr", GeneratedLibrary(1000, 45));
    CLibraryHistory history;
    history.Reset(Load(path));
    const COverviewLayout layout = COverviewLayout::ForSymbols(history);
    // Multiplying before dividing keeps the percentage exact to the unit, and the 64-bit product
    // can't overflow: a height of 40,000 at 95 gives 3,800,000 / 100 = 38,000.
    const int scroll = static_cast<int>(static_cast<long long>(layout.TotalHeight()) * state.range(0) / 100);
    QImage image(160, 900, QImage::Format_RGB32);
    for (auto _ : state)
        DrawOverview(image, history, layout, scroll);
    std::filesystem::remove(path);
}
BENCHMARK(BM_OverviewRepaint)->Arg(0)->Arg(50)->Arg(95)->Unit(benchmark::kMillisecond);

void BM_EditorRepaintOf1000Primitives(benchmark::State& state)
{
    const std::string path = BenchFile("bench_editor.lbr", GeneratedLibrary(1, 1000));
    CLibraryHistory history;
    history.Reset(Load(path));
    const diagram::CDSymbol& symbol = *history.GetSymbol(0);
    const diagram::Point origin = EditorOrigin(symbol);
    const diagram::CDContext context(1.0, origin.x, origin.y, nullptr);
    QImage image(1000, 700, QImage::Format_RGB32);
    EditorFrame frame;
    frame.visible = {0, 0, 1000, 700};
    for (auto _ : state) {
        QPainter painter(&image);
        gdc::CWindowsGDC g(&painter);
        RenderSymbolEditor(g, &symbol, history.GetSelection(0), nullptr, context, frame);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_EditorRepaintOf1000Primitives)->Unit(benchmark::kMillisecond);

void BM_SixteenStatesOf1000Primitives(benchmark::State& state)
{
    const std::string path = BenchFile("bench_states.lbr", GeneratedLibrary(1, 1000));
    double bytes = 0;
    for (auto _ : state) {
        CLibraryHistory history;
        history.Reset(Load(path));
        // Taken after loading, so the first state is not part of the difference. The figure is
        // glibc's count of allocated heap bytes.
        const std::size_t before = mallinfo2().uordblks;
        // The loaded symbol is already one state, so 16 states need 15 pushes.
        for (int i = 0; i < SymbolHistory::MostStates - 1; ++i)
            history.PushSymbolState(0);
        bytes = static_cast<double>(mallinfo2().uordblks - before);
    }
    state.counters["bytes_for_15_more_states"] = bytes;
    std::filesystem::remove(path);
}
BENCHMARK(BM_SixteenStatesOf1000Primitives)->Unit(benchmark::kMillisecond)->Iterations(5);

// A symbol of 1,000 lines in the editor at scale 1.
struct EditedSymbolBench {
    explicit EditedSymbolBench(const std::string& name) : path(BenchFile(name, GeneratedLibrary(1, 1000)))
    {
        history.Reset(Load(path));
        // The target points into this same object, so a bench must stay where it was built; a copy
        // would still refer to the first one's history.
        target.history = &history;
        const diagram::Point origin = EditorOrigin(*history.GetSymbol(0));
        target.context = diagram::CDContext(1.0, origin.x, origin.y, nullptr);
    }
    ~EditedSymbolBench() { std::filesystem::remove(path); }
    gdc::Point Device(int x, int y) const { return target.context.ToDevicePoint({x, y}); }

    // Must stay ahead of the other members only in meaning: the constructor body loads from it,
    // and the destructor removes the file it names.
    std::string path;
    CLibraryHistory history;
    EditorTarget target;
    CSymbolEditor editor;
};

// What a mouse move over the symbol costs in Select: the handles under the
// cursor and a hit test of every primitive and pin.
void BM_HitTestWithHandlesOf1000Primitives(benchmark::State& state)
{
    EditedSymbolBench bench("bench_hit.lbr");
    int x = 0;
    for (auto _ : state) {
        // Since 7 and 300 share no factor, x visits all 300 positions before repeating; after 294
        // comes 1.
        x = (x + 7) % 300;
        // The handle test takes a device point, while the hit test below takes symbol units.
        benchmark::DoNotOptimize(bench.editor.OverHandle(bench.target, bench.Device(x, 100)));
        benchmark::DoNotOptimize(bench.editor.HitTestAndSelect(bench.target, {x, 100}, false));
    }
}
BENCHMARK(BM_HitTestWithHandlesOf1000Primitives)->Unit(benchmark::kMicrosecond);

// One mouse move of a drag of all 1,000 primitives (after the first, which
// also copies the symbol for undo).
void BM_DragStepOf1000Primitives(benchmark::State& state)
{
    EditedSymbolBench bench("bench_drag.lbr");
    bench.editor.SelectAll(bench.target);
    bench.editor.ButtonDown(bench.target, bench.Device(0, 100), false);
    int step = 0;
    for (auto _ : state) {
        // Alternates the target between x = 20 and x = 10, so each pass really moves the selection
        // by 10 units and the symbol never drifts away.
        step = 1 - step;
        bench.editor.MouseMove(bench.target, bench.Device(10 * step + 10, 100), false);
    }
    bench.editor.ButtonUp(bench.target, bench.Device(0, 100), false);
}
BENCHMARK(BM_DragStepOf1000Primitives)->Unit(benchmark::kMillisecond);

// The nearest pin position on a border of 2 * 10^9 units each way.
void BM_PinPositionOnTheLargestBorder(benchmark::State& state)
{
    const diagram::Rect border{-diagram::CoordinateLimit, -diagram::CoordinateLimit, diagram::CoordinateLimit,
                               diagram::CoordinateLimit};
    int y = 0;
    for (auto _ : state) {
        // The sum stays below about 1,000,123,457, which fits in an int, and the changing y keeps
        // the calls from all asking for the same point.
        y = (y + 123457) % diagram::CoordinateLimit;
        benchmark::DoNotOptimize(NearestPinPosition(border, 1, {diagram::CoordinateLimit - 3, y}));
    }
}
BENCHMARK(BM_PinPositionOnTheLargestBorder)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when constructed.
    // The final 0 keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
