// The help window opening at a topic, as F1 in a dialog does: the request
// through the help seam, the place from the context map, the page loaded
// into the browser and the window shown. Cold: the window is made first;
// warm: it already shows another page.

#include "vexdesk/shell/ContextHelp.h"
#include "vexdesk/shell/HelpWindow.h"
#include "vexdesk/shell/bench/BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

void BM_HelpWindowOpensAtTopic(benchmark::State& state)
{
    vexdesk::bench::Application();
    vexdesk::InstallHelpViewer(MORVEX_PROGRAM_DIR);
    const bool warm = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (warm) {
            vexdesk::ShowHelpContext(1008);
        } else {
            delete vexdesk::FindHelpWindow();
        }
        QApplication::processEvents();
        state.ResumeTiming();
        // Dialog 332 (Interface): the dialogs page, the longest the map names.
        vexdesk::ShowHelpContext(1120);
        QApplication::processEvents();
    }
    if (!vexdesk::FindHelpWindow() || vexdesk::FindHelpWindow()->CurrentPlace() != "guide/dialogs.html#d332")
        state.SkipWithError("the help window is not at the topic");
}
BENCHMARK(BM_HelpWindowOpensAtTopic)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
