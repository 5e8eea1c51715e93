// The diagram window's commands on its related text over the grid sheets of
// 10^3 to 10^5 parts: a forwarded command's own cost (the text parsed,
// regenerated from the drawing and parsed again), whose time per part should
// stay flat, and a run from the 10^4-part diagram: the run file written,
// opened, brought up to date, saved and handed to the solver, with the text
// windows in a real frame.
#include <benchmark/benchmark.h>

#include <QMdiArea>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "GridDiagramBench.h"
#include "language/ParseResults.h"
#include "platform/Application.h"
#include "platform/MDIFrame.h"
#include "platform/MultiDocTemplate.h"
#include "utils/FileUtils.h"
#include "utils/TextFile.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramTextCommands.h"
#include "vexdesk/diagram/DiagramView.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/ProblemView.h"
#include "vexdesk/text/TextServices.h"

namespace {

// The text documents in windows of the frame, found and opened as the shell
// does; the solver start is only counted.
class CTextBenchServices : public vexdesk::CPlainTextServices {
public:
    vexdesk::CInputDoc* FindOpenTextDocument(int, const std::string& path) override
    {
        return dynamic_cast<vexdesk::CInputDoc*>(problems->FindDocument(path));
    }
    platform::CViewBase* ShowDocument(int, const std::string& path) override
    {
        platform::CDocument* document = problems->OpenDocumentFile(path);
        return document && !document->GetViews().empty() ? document->GetViews().front() : nullptr;
    }
    void RunSolver(const std::string&, unsigned) override { ++runs; }

    std::unique_ptr<platform::CMultiDocTemplate> problems;
    int runs = 0;
};

// A grid sheet of the size and its related text with an analysis, in a
// folder of its own, with its window.
struct CTextBenchSheet {
    explicit CTextBenchSheet(int parts)
    {
        char pattern[] = "/tmp/diagram-text-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        std::filesystem::copy_file(MORVEX_SOURCE_DIR "/vexdesk/submodels/basic.lbr", folder + "/basic.lbr");
        path = folder + "/grid.dia";
        std::ofstream(path) << diagram_doc_bench::GridDiagramText(parts);
        std::ofstream(folder + "/grid.prb") << "*: grid\n*SYSTEM;\n*TR;\nTR 0 1m;\nRUN;\n*END;\n";
        if (!doc.OnOpenDocument(path))
            std::abort();
        doc.SetPathName(path);
        view = std::make_unique<vexdesk::CDiagramView>(doc);
        doc.AddView(view.get());
        view->resize(1000, 700);
        view->OnInitialUpdate();
        // The text in step with the drawing once, as after a Synchronize.
        utils::CTextFile buffer{std::string_view(utils::ReadWholeFile(folder + "/grid.prb"))};
        CProblemInfo* problem = view->TextCommands().ParseUpdatedProblemText(buffer, folder + "/grid.prb");
        if (problem)
            problem->Release();
        text.assign(buffer.GetData(), static_cast<std::size_t>(buffer.GetLength()));
        std::ofstream(folder + "/grid.prb", std::ios::binary) << text;
    }
    ~CTextBenchSheet()
    {
        doc.RemoveView(view.get());
        view.reset();
        std::filesystem::remove_all(folder);
    }
    std::string folder;
    std::string path;
    std::string text;
    vexdesk::CDiagramDoc doc;
    std::unique_ptr<vexdesk::CDiagramView> view;
};

std::map<int, std::unique_ptr<CTextBenchSheet>> g_textBenchSheets;
CTextBenchServices* g_textBenchServices = nullptr;

CTextBenchSheet& TextBenchSheet(int parts)
{
    std::unique_ptr<CTextBenchSheet>& sheet = g_textBenchSheets[parts];
    if (!sheet)
        sheet = std::make_unique<CTextBenchSheet>(parts);
    return *sheet;
}

void BM_ForwardedCommandParse(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    CTextBenchSheet& sheet = TextBenchSheet(parts);
    const std::string textPath = sheet.folder + "/grid.prb";
    for (auto _ : state) {
        utils::CTextFile buffer{std::string_view(sheet.text)};
        CProblemInfo* problem = sheet.view->TextCommands().ParseUpdatedProblemText(buffer, textPath);
        benchmark::DoNotOptimize(problem);
        if (problem)
            problem->Release();
    }
    state.SetItemsProcessed(state.iterations() * parts);
}
BENCHMARK(BM_ForwardedCommandParse)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RunFromDiagram(benchmark::State& state)
{
    CTextBenchSheet& sheet = TextBenchSheet(10000);
    g_textBenchServices->runs = 0;
    for (auto _ : state) {
        sheet.view->TextCommands().RunFromDiagram(vexdesk::textcmd::RunAnalysis);
        state.PauseTiming();
        // The closed windows' documents go before the next run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    if (g_textBenchServices->runs != static_cast<int>(state.iterations()))
        state.SkipWithError("the solver was not started on every run");
}
BENCHMARK(BM_RunFromDiagram)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Off screen unless the caller names a display platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::CApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    auto* frame = new platform::CMDIFrame;
    application.SetMainFrame(frame);
    frame->resize(1000, 800);
    frame->show();
    CTextBenchServices services;
    services.problems = std::make_unique<platform::CMultiDocTemplate>(
        100, "Problem\nProblem\nProblem\nProblems (*.prb)\n.prb;.diaprb",
        [] { return std::make_unique<vexdesk::CProblemDoc>(); },
        [](platform::CDocument&) -> platform::CView* { return new vexdesk::CProblemView; });
    g_textBenchServices = &services;
    vexdesk::ITextServices* previous = vexdesk::SetTextServices(&services);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_textBenchSheets.clear();
    services.problems->CloseAllDocuments();
    frame->MdiArea()->closeAllSubWindows();
    delete frame;
    application.SetMainFrame(nullptr);
    vexdesk::SetTextServices(previous);
    benchmark::Shutdown();
    return 0;
}
