// Opening the insert-function dialog with its four pages on a large problem
// (context, pages, the function list, the first paint) and the dialog's work
// on a keystroke in a modifier field (page field, composer, tab states,
// preview).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>

#include <memory>
#include <string>

#include "language/Parser.h"
#include "language/ParseResults.h"
#include "vexdesk/statements/FunctionDialog.h"
#include "vexdesk/statements/StatementDialogs.h"

namespace {

using namespace vexdesk;

// Builds n / 2 pairs of statements, so an odd n loses one. Pair 0 is "R0 n0-n1 = 1k;" and "BS0 b0
// = 0;", and each R shares a node with the next.
std::string LargeProblem(int n)
{
    std::string text = "*SYSTEM;\r\n";
    for (int i = 0; i < n / 2; ++i) {
        const std::string k = std::to_string(i);
        text += "R" + k + " n" + k + "-n" + std::to_string(i + 1) + " = 1k;\r\n";
        text += "BS" + k + " b" + k + " = " + k + ";\r\n";
    }
    text += "*END;\r\n";
    return text;
}

// text must stay declared before problem, whose initializer reads it. The reference taken in the
// constructor is given back last, after SafeDelete, and a copy would give it back twice.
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

// The context holds plain pointers into parsed, which must therefore outlive any dialog that is
// given it. Both offsets are the end of the system's body.
StatementContext ContextOf(const Parsed& parsed)
{
    CSystemInfo* system = parsed.problem->system;
    StatementContext context;
    context.modelInfo = system;
    context.currentSystem = system;
    context.documentOffset = system->bodyPosition.to;
    context.textOffset = context.documentOffset;
    return context;
}

void BM_OpenFunctionDialog(benchmark::State& state)
{
    // Parsing stays outside the loop, so only the dialog's own work is timed, including its
    // destruction at the end of each pass.
    const Parsed parsed(10000);
    const StatementContext context = ContextOf(parsed);
    for (auto _ : state) {
        std::unique_ptr<CSupportDlg> dialog =
            CreateStatementDialog(nullptr, StatementKind::Function, static_cast<int>(state.range(0)));
        dialog->SetContext(context);
        dialog->show();
        // grab renders the widget at once, so the paint is measured without an event loop running.
        benchmark::DoNotOptimize(dialog->grab());
        dialog->close();
    }
}
BENCHMARK(BM_OpenFunctionDialog)
    ->ArgName("code")
    ->Arg(1)
    ->Arg(24)
    ->Arg(25)
    ->Arg(27)
    ->Arg(28)
    ->Unit(benchmark::kMillisecond);

void BM_FunctionDialogKeystroke(benchmark::State& state)
{
    const Parsed parsed(10000);
    CInsertFunctionDlg dialog(28);
    dialog.SetContext(ContextOf(parsed));
    dialog.show();
    qobject_cast<QLineEdit*>(dialog.KindPage().GetDlgItem(fnid::Identifier))->setText("R");
    auto* a = qobject_cast<QLineEdit*>(dialog.TransformationPage().GetDlgItem(fnid::A));
    int i = 0;
    for (auto _ : state) {
        // The digits run 1 to 9, then 0, so each text differs from the one before; QLineEdit does
        // not signal a change when the same text is set again.
        a->setText(QString::number(++i % 10));
        benchmark::DoNotOptimize(dialog.GetStatementText());
    }
}
BENCHMARK(BM_FunctionDialogKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin on construction. A platform
    // set by the user is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    // Done before the benchmarks run, as one of them gets its dialogs from CreateStatementDialog.
    RegisterStatementDialogs();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
