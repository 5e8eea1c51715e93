#include "debugger/ui/VarGridCtrl.h"
#include "debugger/core/DebugPages.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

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

    void Send(const std::string& text) override
    {
        ++m_sample;
        if (text == "varlist\n") {
            Add(std::to_string(m_variables));
            for (int i = 0; i < m_variables; ++i)
                Add("v" + std::to_string(i) + ":s:" + std::to_string(m_sample * 0.001 + i));
        } else if (text == "primaries\n") {
            Add(std::to_string(m_primaries));
            for (int i = 0; i < m_primaries; ++i)
                Add("p" + std::to_string(i) + ":" + std::to_string(m_sample * 0.5) + ":1e-3:0.5:1e-9:1e-6");
        } else if (text == "getw time\n") {
            Add(std::to_string(m_sample * 1e-4));
        } else if (text.rfind("stat", 0) == 0) {
            for (const char* line : {"Steps:1", "Rejected:0", "Iterations:2", "Iterations:2", "Orders:1:0:0:0:0:0",
                                     "Iterations in this step:1", "Relative error in this iteration:1e-5",
                                     "Step:1e-4", "Order:1"})
                Add(line);
            Add("");
        }
    }
    std::string ReadLine() override
    {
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
        const std::string number = std::to_string(i);
        grid.Model().AppendRow(MakeRow("v" + std::string(6 - number.size(), '0') + number, "1.25"));
    }
    grid.show();
    grid.Model().SetTopIndex(grid.Model().VisibleCount());
    grid.Refresh();
    QPixmap target(grid.viewport()->size());
    for (auto _ : state) {
        grid.viewport()->render(&target);
        benchmark::DoNotOptimize(target.cacheKey());
    }
}
BENCHMARK(BM_PaintLastPage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
