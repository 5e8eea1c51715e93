// The diagram window's commands on the 10^4-part sheet: copying 10^3 parts
// (text and picture), pasting them back (one undo step with the
// connectivity), the EPS export of the whole sheet, building a part's
// context menu, and one pass of every command's update rule.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>

#include <cstdlib>
#include <memory>
#include <string>

#include "DiagramBenchWindow.h"
#include "diagram/Diagram.h"
#include "platform/CmdUI.h"
#include "vexdesk/diagram/DiagramCommands.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramView.h"

namespace {

// The first 10^3 parts of the sheet (ten rows), alone selected.
void SelectThousand(vexdesk::CDiagramDoc& doc)
{
    doc.ClearSelection();
    int count = 0;
    for (diagram::CDPart& part : doc.GetDiagram()->GetParts()) {
        if (count++ == 1000)
            break;
        doc.GetSelection().insert(&part);
    }
}

using CCommandsBenchWindow = diagram_doc_bench::CBenchWindow;

std::unique_ptr<CCommandsBenchWindow> g_commandsWindow;

CCommandsBenchWindow& CommandsWindow()
{
    if (!g_commandsWindow)
        g_commandsWindow = std::make_unique<CCommandsBenchWindow>();
    return *g_commandsWindow;
}

void BM_DiagramCopyThousand(benchmark::State& state)
{
    CCommandsBenchWindow& window = CommandsWindow();
    SelectThousand(window.doc);
    for (auto _ : state)
        window.view->OnEditCopy();
}
BENCHMARK(BM_DiagramCopyThousand)->Unit(benchmark::kMillisecond);

void BM_DiagramPasteThousand(benchmark::State& state)
{
    CCommandsBenchWindow& window = CommandsWindow();
    SelectThousand(window.doc);
    window.view->CopySelectionText();
    for (auto _ : state) {
        window.view->OnEditPaste();
        state.PauseTiming();
        window.view->UndoEdit();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DiagramPasteThousand)->Unit(benchmark::kMillisecond);

void BM_DiagramEpsExport(benchmark::State& state)
{
    CCommandsBenchWindow& window = CommandsWindow();
    const std::string path = diagram_doc_bench::Folder().folder + "/grid.eps";
    for (auto _ : state)
        window.view->WriteEps(path, *window.doc.GetDiagram());
}
BENCHMARK(BM_DiagramEpsExport)->Unit(benchmark::kMillisecond);

void BM_DiagramContextMenu(benchmark::State& state)
{
    CCommandsBenchWindow& window = CommandsWindow();
    // R1 of the first row.
    const diagram::Point device = window.view->GetContext().ToDevicePoint({0, 0});
    for (auto _ : state) {
        std::unique_ptr<QMenu> menu = window.view->BuildContextMenu(device);
        benchmark::DoNotOptimize(menu.get());
    }
}
BENCHMARK(BM_DiagramContextMenu)->Unit(benchmark::kMillisecond);

void BM_DiagramUpdatePass(benchmark::State& state)
{
    CCommandsBenchWindow& window = CommandsWindow();
    SelectThousand(window.doc);
    for (auto _ : state)
        for (const vexdesk::DiagramCommandRow& row : vexdesk::DiagramCommandTable()) {
            platform::CmdUI ui(row.id);
            window.view->UpdateCommand(ui);
            benchmark::DoNotOptimize(ui.IsEnabled());
        }
}
BENCHMARK(BM_DiagramUpdatePass)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Off screen unless the caller names a display platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_commandsWindow.reset();
    benchmark::Shutdown();
    return 0;
}
