// Timings of the nonlinear sheet on large problems: opening it (every page
// loaded, every tree filled) and OK to the rewritten text in the editor.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <string>

#include "language/Parser.h"
#include "language/SectionCommands.h"
#include "vexdesk/analysis/AnalysisRewrite.h"
#include "vexdesk/analysis/NonlinearPages.h"
#include "vexdesk/analysis/TextEdits.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/ProblemView.h"
#include "vexdesk/text/TextViewCommands.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace {

using namespace vexdesk;

// A ladder of `statements` element statements (or of `bytes` of text when
// given), then a TR section with two analyses.
std::string ProblemText(int statements, std::size_t bytes = 0)
{
    std::string text = "*: large\r\n*SYSTEM;\r\nE1 n0 = 1;\r\n";
    for (int i = 0; bytes ? text.size() < bytes : i < statements; ++i)
        text += (i % 2 ? "C" : "R") + std::to_string(i + 1) + " n" + std::to_string(i) + ", n" +
                std::to_string(i + 1) + " = 1k; : an element of the ladder\r\n";
    text += "*TR;\r\nTR 0 1m;\r\nPRINT V.n0;\r\nRUN EPS=1m;\r\nINIT V.C2=1;\r\nTR 0 2m;\r\nPRINT(11) V.n1;\r\nRUN;\r\n"
            "*END;\r\n";
    return text;
}

struct ParsedProblem {
    explicit ParsedProblem(const std::string& text) : problem(ParseProblemText(text, nullptr)) {}
    ~ParsedProblem() { problem->SafeDelete(); }
    CProblemInfo* problem;
};

void SheetOpens(benchmark::State& state)
{
    const ParsedProblem parsed(ProblemText(static_cast<int>(state.range(0))));
    const int run = parsed.problem->FindLastRunOfSection(ckSectionTr);
    for (auto _ : state) {
        CNonlinearSheet sheet(nullptr, parsed.problem, run);
        sheet.OnInitDialog();
        benchmark::DoNotOptimize(sheet.outputPage->Tree(false)->GetItemCount());
    }
}
BENCHMARK(SheetOpens)->Arg(10000)->Unit(benchmark::kMillisecond);

// From the accepted sheet's data to the rewritten text in the editor: the
// document's text, the edits, the new text and the change of the buffer.
void OkToEditor(benchmark::State& state, const std::string& text)
{
    CProblemDoc document;
    document.OnNewDocument();
    document.ReplaceText(text, nullptr, 0);
    auto* view = new CProblemView;
    document.AddView(view);
    view->OnInitialUpdate();
    const ParsedProblem parsed(text);
    const int run = parsed.problem->FindLastRunOfSection(ckSectionTr);
    CNonlinearSheet sheet(nullptr, parsed.problem, run);
    sheet.OnInitDialog();
    AnalysisSheetData data;
    sheet.GetData(data);
    bool longer = true;
    for (auto _ : state) {
        // Each pass changes the analysis against the one before.
        data.nonlinear.analysis.timeTo.text = longer ? "20m" : "2m";
        longer = !longer;
        const std::string before = document.GetText();
        CTextEdits edits(before);
        std::string after;
        if (!RewriteNonlinearAnalysis(edits, run, *parsed.problem, data.nonlinear) || !edits.Build(after))
            state.SkipWithError("rewrite failed");
        document.ReplaceText(after, view, AnalysisActionCode, &before);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    document.RemoveView(view);
    delete view;
}

void OkToEditorStatements(benchmark::State& state)
{
    OkToEditor(state, ProblemText(static_cast<int>(state.range(0))));
}
BENCHMARK(OkToEditorStatements)->Arg(10000)->Unit(benchmark::kMillisecond);

void OkToEditorMegabytes(benchmark::State& state)
{
    OkToEditor(state, ProblemText(0, static_cast<std::size_t>(state.range(0)) << 20));
}
BENCHMARK(OkToEditorMegabytes)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
