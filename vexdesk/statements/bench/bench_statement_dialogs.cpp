// Opening each statement dialog on a large problem (context, drop-down
// edits, the identifier counts and the first paint) and the work of an
// Insert (insertion point, the statement check's parse, wrapping).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include <memory>
#include <string>

#include "language/Parser.h"
#include "language/ParseResults.h"
#include "vexdesk/statements/StatementCheck.h"
#include "vexdesk/statements/StatementDialogs.h"
#include "vexdesk/statements/StatementPlacement.h"
#include "vexdesk/text/StatementText.h"

namespace {

using namespace vexdesk;

// n statements: a chain of resistors, each node driving a block.
std::string LargeProblem(int n)
{
    // For n = 4 this gives R0 n0-n1, BS0 b0, R1 n1-n2 and BS1 b1: each pass adds two statements,
    // and an odd n is rounded down.
    std::string text = "*SYSTEM;\r\n";
    for (int i = 0; i < n / 2; ++i) {
        const std::string k = std::to_string(i);
        text += "R" + k + " n" + k + "-n" + std::to_string(i + 1) + " = 1k;\r\n";
        text += "BS" + k + " b" + k + " = " + k + ";\r\n";
    }
    text += "*END;\r\n";
    return text;
}

// The text is declared before the problem because members are initialised in that order and the
// parse reads it. The reference taken in the constructor is held across SafeDelete, so Release is
// the last use of the problem.
struct Parsed {
    std::string text;
    CProblemInfo* problem;
    explicit Parsed(int n) : text(LargeProblem(n)), problem(ParseProblemText(text, "large.prb")) { problem->AddRef(); }
    ~Parsed()
    {
        problem->SafeDelete();
        problem->Release();
    }
};

void BM_OpenDialog(benchmark::State& state)
{
    // Parsed once before the loop, so the parse stays out of the measured time. The size is fixed
    // because the benchmark's argument selects the dialog kind.
    Parsed parsed(10000);
    CSystemInfo* system = parsed.problem->system;
    StatementContext context;
    context.modelInfo = system;
    context.currentSystem = system;
    context.documentOffset = system->bodyPosition.to;
    context.textOffset = context.documentOffset;
    for (auto _ : state) {
        // The dialog lives for one pass only, so its creation and its deletion are both measured.
        std::unique_ptr<CSupportDlg> dialog = CreateStatementDialog(nullptr, static_cast<int>(state.range(0)), 1);
        dialog->SetContext(context);
        dialog->show();
        // grab() renders the widget into a pixmap at once, so the paint is measured without
        // running the event loop.
        benchmark::DoNotOptimize(dialog->grab());
        dialog->close();
    }
}
BENCHMARK(BM_OpenDialog)
    ->ArgName("kind")
    ->Arg(StatementKind::Element)
    ->Arg(StatementKind::InductiveCoupling)
    ->Arg(StatementKind::BasicBlock)
    ->Arg(StatementKind::Equation)
    ->Arg(StatementKind::Event)
    ->Unit(benchmark::kMillisecond);

void BM_Insert(benchmark::State& state)
{
    Parsed parsed(static_cast<int>(state.range(0)));
    CSystemInfo& system = *parsed.problem->system;
    // Half the byte count can fall inside a statement, so the caret is only a request and
    // PlanInsertion supplies the offset used below.
    const int caret = static_cast<int>(parsed.text.size() / 2);
    for (auto _ : state) {
        const InsertionPlan plan = PlanInsertion(system, parsed.text, caret);
        StatementCheckInput input;
        input.base = parsed.text;
        input.offset = plan.documentOffset;
        input.statement = "Cload n1 = 1u;";
        const BlockingMessage blocking = FindBlockingMessage(input);
        // A fresh copy each pass keeps the inserted statements from piling up and keeps the
        // planned offset valid for the text.
        std::string text = parsed.text;
        // The arguments are evaluated before the insertion, so the column is that of the insertion
        // point in the unchanged text.
        text.insert(static_cast<std::size_t>(plan.documentOffset),
                    WrapStatementText(input.statement + "\r\n", ColumnAt(text, plan.documentOffset)));
        benchmark::DoNotOptimize(blocking.found);
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_Insert)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform when the application is constructed, so this comes first. A value
    // already set in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    // The dialogs are registered before the benchmarks run, since those ask for a dialog by its
    // kind.
    RegisterStatementDialogs();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
