// Opening the numerical frequency sheet (every page loaded, the variables
// tree filled), the semisymbolic sheet and its initial-state dialog on a
// problem of 10^4 statements.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

#include "language/Parser.h"
#include "language/SectionCommands.h"
#include "vexdesk/analysis/AcPages.h"
#include "vexdesk/analysis/SemisymbInitDlg.h"
#include "vexdesk/analysis/SemisymbSheet.h"
#include "vexdesk/analysis/TransformPage.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace {

using namespace vexdesk;

// A ladder of resistors and capacitors: one node and two variables per
// statement, with an AC and a PZ analysis at the end.
std::string LadderText(int statements)
{
    // The source E1 counts as the first statement, so the loop adds one element fewer than asked:
    // 10000 gives E1 and 9999 rungs. Rung i joins n(i-1) to ni, as C10 joins n9 to n10.
    std::string text = "*: ladder\r\n*SYSTEM;\r\nE1 n0 = 1;\r\n";
    for (int i = 1; i < statements; ++i)
        text += (i % 10 == 0 ? "C" : "R") + std::to_string(i) + " n" + std::to_string(i - 1) + ", n" +
                std::to_string(i) + (i % 10 == 0 ? " = 1u;\r\n" : " = 1k;\r\n");
    text += "*AC;\r\nFREQ 10, 1MEG;\r\nPRINT MOD.n1, DB.V.R1;\r\nRUN;\r\n";
    // The transforms name C10 and C20, so the ladder needs at least 21 statements for both to
    // exist.
    text += "*PZ;\r\nTRAN H1 = V.C10 / E1, H2 = V.C20 / INIT;\r\nINIT V.C10 = 1;\r\nRUN;\r\n*END;\r\n";
    return text;
}

// Owns the parsed problem. It is built ahead of the timing loop, which keeps parsing out of the
// measured time, and it outlives the sheets that are given its pointer.
struct Parsed {
    CProblemInfo* problem;
    explicit Parsed(int statements) : problem(ParseProblemText(LadderText(statements), nullptr)) {}
    ~Parsed() { problem->SafeDelete(); }
};

void BM_OpenAcSheet(benchmark::State& state)
{
    const Parsed parsed(static_cast<int>(state.range(0)));
    const int run = parsed.problem->FindLastRunOfSection(ckSectionAc);
    int rows = 0;
    // The sheet is built, loaded and destroyed inside each iteration, so its teardown is timed
    // too.
    for (auto _ : state) {
        CAcSheet sheet(nullptr, parsed.problem, run);
        sheet.OnInitDialog();
        rows = sheet.outputPage->Tree()->GetItemCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenAcSheet)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OpenSemisymbolicSheet(benchmark::State& state)
{
    const Parsed parsed(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CSemisymbSheet sheet(nullptr, parsed.problem, -2, -1);
        sheet.OnInitDialog();
        benchmark::DoNotOptimize(sheet.functionsPage->Transforms().Size());
    }
}
BENCHMARK(BM_OpenSemisymbolicSheet)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OpenInitialStateDialog(benchmark::State& state)
{
    const Parsed parsed(static_cast<int>(state.range(0)));
    // Declared outside the loop because the dialog receives its address; being empty, it opens the
    // dialog with no initial values given.
    const std::vector<InitialValueEntry> entries;
    int rows = 0;
    for (auto _ : state) {
        CSemisymbInitDlg dialog(*parsed.problem, &entries);
        dialog.OnInitDialog();
        rows = dialog.Tree()->GetItemCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenInitialStateDialog)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The platform must be set before QApplication is constructed, which is when Qt reads it. A
    // value already in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
