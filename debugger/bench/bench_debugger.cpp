/*
 * Times the debugger's page refresh, grid painting, plot redraw and pane layout against made-up
 * data. The refresh benchmark drives the real page code through a line channel that queues a whole
 * reply when a command is sent and hands it out line by line. The painting and plot benchmarks
 * build their rows or samples before the timed loop and render widgets into a pixmap inside it.
 * Widgets and pixmaps need an application object, so the entry point creates one before it runs
 * any benchmark.
 */
#include "debugger/ui/VarGridCtrl.h"
#include "debugger/core/DebugPages.h"
#include "debugger/core/PaneLayout.h"
#include "debugger/ui/DebugPlotDoc.h"
#include "debugger/ui/DebugPlotView.h"
#include "debugger/ui/DebuggerDlg.h"

#include "platform/Application.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

using namespace debugger;

// Answers each command with the replies of a problem of that size, as the
// solver would, without a socket.
class CScriptedSolver : public ILineChannel {
public:
    CScriptedSolver(int variables, int primaries) : m_variables(variables), m_primaries(primaries) {}

    // Queues the complete reply at once, so the reader must take exactly the lines of one command
    // before it sends the next. A command that matches no branch queues nothing.
    void Send(const std::string& text) override
    {
        // Counts every command, not every refresh. A refresh sends four, so the reported time
        // moves on by 4e-4 each round and no sample counts as a repeat of the last one.
        ++m_sample;
        if (text == "varlist\n") {
            Add(std::to_string(m_variables));
            for (int i = 0; i < m_variables; ++i)
                Add("v" + std::to_string(i) + ":s:" + std::to_string(m_sample * 0.001 + i));
        } else if (text == "primaries\n") {
            Add(std::to_string(m_primaries));
            // Six fields separated by colons, the number the page code demands; a line with
            // another count would be skipped there.
            for (int i = 0; i < m_primaries; ++i)
                Add("p" + std::to_string(i) + ":" + std::to_string(m_sample * 0.5) + ":1e-3:0.5:1e-9:1e-6");
        } else if (text == "getw time\n") {
            Add(std::to_string(m_sample * 1e-4));
        } else if (text.rfind("stat", 0) == 0) {
            // Matches both "stat" and "stat 20": the first filling sends the bare command, a
            // refresh adds the number of primaries.
            for (const char* line : {"Steps:1", "Rejected:0", "Iterations:2", "Iterations:2", "Orders:1:0:0:0:0:0",
                                     "Iterations in this step:1", "Relative error in this iteration:1e-5",
                                     "Step:1e-4", "Order:1"})
                Add(line);
            // The empty line ends the statistics, which carry no count line. The first filling
            // stops at it and a refresh reads it after its last row.
            Add("");
        }
    }
    std::string ReadLine() override
    {
        // A line must be waiting here, because front() on an empty queue is undefined.
        std::string line = std::move(m_lines.front());
        m_lines.pop_front();
        return line;
    }

private:
    void Add(std::string line) { m_lines.push_back(std::move(line)); }

    int m_variables;
    int m_primaries;
    int m_sample = 0;
    std::deque<std::string> m_lines;
};

// One refresh of every page: the sample, the variables, the primaries and
// the statistics, with the plot copy.
void BM_Refresh(benchmark::State& state)
{
    CScriptedSolver solver(static_cast<int>(state.range(0)), 20);
    CDebugPages pages;
    // The rows must exist before the loop, since a refresh only updates rows and adds none.
    pages.Populate(solver);
    for (auto _ : state) {
        pages.Refresh(solver);
        benchmark::DoNotOptimize(pages.Variables().FirstRow()->GetValue().size());
    }
}
BENCHMARK(BM_Refresh)->Arg(10000)->Unit(benchmark::kMillisecond);

// A full repaint of the last page of the Variables grid.
void BM_PaintLastPage(benchmark::State& state)
{
    CVarGridCtrl grid(1002, VGS_HEADER);
    grid.resize(300, 340);
    grid.AddColumn("Variable", 0.5);
    grid.AddColumn("Value", 0);
    // Names of one length, so that only the row count differs.
    for (int i = 0; i < state.range(0); ++i) {
        // Row 42 becomes "v000042". Six digits are enough for the largest argument, whose last row
        // is 99999.
        const std::string number = std::to_string(i);
        grid.Model().AppendRow(MakeRow("v" + std::string(6 - number.size(), '0') + number, "1.25"));
    }
    grid.show();
    grid.Model().SetTopIndex(grid.Model().VisibleCount());
    grid.Refresh();
    // The pixmap is made once, outside the timing, so the loop measures painting and not its
    // allocation.
    QPixmap target(grid.viewport()->size());
    for (auto _ : state) {
        grid.viewport()->render(&target);
        benchmark::DoNotOptimize(target.cacheKey());
    }
}
BENCHMARK(BM_PaintLastPage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A timer refresh during a long run: one new sample, the copy of what is
// new since the last one, and a full redraw of 20 variables.
void BM_PlotRefresh(benchmark::State& state)
{
    const auto samples = static_cast<std::size_t>(state.range(0));
    constexpr int Primaries = 20;
    PlotData data;
    // One series more than the primaries, because series 0 holds the time.
    data.series.resize(Primaries + 1);
    for (std::size_t k = 0; k < samples; ++k) {
        data.series[0].Add(static_cast<double>(k) * 1e-4);
        for (int i = 1; i <= Primaries; ++i)
            data.series[static_cast<std::size_t>(i)].Add(std::sin(static_cast<double>(k) * 1e-3 * i));
    }
    std::vector<std::string> names{"time"};
    for (int i = 1; i <= Primaries; ++i)
        names.push_back("p" + std::to_string(i));
    // The names follow the order of the series: "time" first, then p1 to p20, so that number i
    // means the same variable in both.
    CDebugPlotDoc document;
    document.MakePlot(names);
    UpdatePlotVariables(data, *document.Plot());
    CDebugPlotView view;
    document.AddView(&view);
    view.OnInitialUpdate();
    std::vector<int> shown;
    // Shows 1 to 20; number 0 is the time and is left out.
    for (int i = 1; i <= Primaries; ++i)
        shown.push_back(i);
    view.SetShown(shown);
    view.resize(800, 500);
    QPixmap target(view.size());
    double t = static_cast<double>(samples) * 1e-4;
    for (auto _ : state) {
        // The time has to grow, and the data grows with it: each round adds one value to all 21
        // series on top of the prepared samples.
        t += 1e-4;
        data.series[0].Add(t);
        // Continues the curves of the setup: there k * 1e-3 is the phase, and with t = k * 1e-4
        // that is t * 10.
        for (int i = 1; i <= Primaries; ++i)
            data.series[static_cast<std::size_t>(i)].Add(std::sin(t * 10.0 * i));
        UpdatePlotVariables(data, *document.Plot());
        document.UpdatePlotViews();
        view.render(&target);
        benchmark::DoNotOptimize(target.cacheKey());
    }
}
BENCHMARK(BM_PlotRefresh)->Arg(100000)->Unit(benchmark::kMillisecond);

// The panes' rectangles alone, and the dialog's whole layout on a resize in
// four-pane mode.
void BM_LayoutPanes(benchmark::State& state)
{
    DialogFrame frame;
    frame.area = {8, 8, 600, 400};
    frame.lastWidth = 640;
    // A last size other than zero makes the first resize move the edges instead of only recording
    // the size.
    frame.lastHeight = 480;
    int grow = 1;
    for (auto _ : state) {
        // Swings between 639 x 479 and 640 x 480, so each round has a real change and the frame
        // does not drift however long the loop runs.
        grow = -grow;
        ResizeFrame(frame, frame.lastWidth + grow, frame.lastHeight + grow);
        const PaneLayout layout = LayoutPanes(ModeFourPanes, {0, 1, 2, 3}, frame.area);
        benchmark::DoNotOptimize(layout.pages[3]);
    }
}
BENCHMARK(BM_LayoutPanes)->Unit(benchmark::kMicrosecond);

void BM_ResizeDialog(benchmark::State& state)
{
    CDebuggerDlg dialog({});
    dialog.show();
    dialog.OnTileBoth();
    const QSize base = dialog.size();
    int grow = 1;
    for (auto _ : state) {
        grow = -grow;
        // The size alternates between 10 and 30 pixels above the base. Two rounds in a row never
        // ask for the same size, for which Qt would send no resize event.
        dialog.resize(base.width() + 20 + grow * 10, base.height() + 20 + grow * 10);
        benchmark::DoNotOptimize(dialog.Grid(IDC_VARIABLES)->geometry());
    }
}
BENCHMARK(BM_ResizeDialog)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, as Qt picks its platform when that is built. The
    // last argument 0 keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The dialog takes its commands from the program's application object.
    platform::CApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
