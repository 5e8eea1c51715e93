// Solver-run, layout and large-file timings: from the run command to the
// started solver, the completion that brings a 10 MB listing into an open
// result window, a layout of 20 windows saved and restored, and a 20 MB
// problem opened up to its first paint, with the memory it leaves behind
// once closed.

#include "platform/Application.h"
#include "platform/DocTemplate.h"
#include "platform/View.h"
#include "vexdesk/shell/DocumentRunResults.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/ScreenLayouts.h"
#include "vexdesk/shell/ShellTemplates.h"
#include "vexdesk/shell/SolverRuns.h"
#include "vexdesk/shell/bench/BenchApplication.h"
#include "vexdesk/text/InputDoc.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder()
{
    static const fs::path folder = [] {
        const fs::path path = vexdesk::bench::BenchFolder();
        std::ofstream(path / "solver") << "#!/bin/sh\nprintf 'listing\\n' > \"$3\"\n";
        fs::permissions(path / "solver", fs::perms::owner_all);
        std::ofstream(path / "rc.prb") << "problem\n";
        return path;
    }();
    return folder;
}

// RunSolver of an asynchronous run: save, temporary file, process start.
void BM_RunCommandToSolverStart(benchmark::State& state)
{
    const fs::path folder = BenchFolder();
    std::promise<vexdesk::SolverRun>* finished = nullptr;
    vexdesk::CSolverRuns::Environment environment;
    environment.programDir = folder.string();
    environment.modelDirs = [] { return std::string("/nowhere"); };
    environment.postFinished = [&finished](vexdesk::SolverRun run) { finished->set_value(std::move(run)); };
    vexdesk::CSolverRuns runs(std::move(environment));
    for (auto _ : state) {
        std::promise<vexdesk::SolverRun> done;
        finished = &done;
        runs.RunSolver((folder / "rc.prb").string(), 0);
        state.PauseTiming();
        const vexdesk::SolverRun run = done.get_future().get();
        runs.OnSolverFinished(run);
        fs::remove(run.temporary);
        state.ResumeTiming();
    }
}
// Each run ends through the wait thread, which looks twice a second.
BENCHMARK(BM_RunCommandToSolverStart)->Unit(benchmark::kMillisecond)->Iterations(10);

// An open result window takes and shows a 10 MB listing.
void BM_CompletionWith10MbListing(benchmark::State& state)
{
    vexdesk::bench::Application();
    const fs::path folder = BenchFolder();
    const std::string result = (folder / "big.o").string();
    std::ofstream(result) << "listing\n";
    platform::CDocTemplate* text = vexdesk::GetDocTemplate(vexdesk::doctemplate::ResultText);
    text->OpenDocumentFile(result, true);
    std::string listing;
    while (listing.size() < 10'000'000)
        listing += "  0.000100000000  1.234567890000E-03  9.876543210000E-01  -4.5E+00\n";
    vexdesk::CDocumentRunResults results;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string temporary = (folder / "$big.tmp").string();
        std::ofstream(temporary) << listing;
        const vexdesk::SolverRun run{1, (folder / "big.prb").string(), temporary, result, false};
        state.ResumeTiming();
        vexdesk::CompleteRun(vexdesk::PlanCompletion(false, false, true, false), run, results);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_CompletionWith10MbListing)->Unit(benchmark::kMillisecond)->Iterations(3);

// A layout of 20 text windows written to a file, then reopened from it.
void BM_LayoutOf20Windows(benchmark::State& state)
{
    platform::CApplication& application = vexdesk::bench::Application();
    auto& frame = static_cast<vexdesk::CMainFrame&>(*application.MainFrame());
    const fs::path folder = BenchFolder();
    for (int i = 0; i < 20; ++i) {
        const fs::path file = folder / ("model" + std::to_string(i) + ".prb");
        std::ofstream(file) << std::string(2000, 'x') << "\n";
        vexdesk::GetDocTemplate(vexdesk::doctemplate::Problem)->OpenDocumentFile(file.string(), true);
    }
    const std::string layout = (folder / "twenty.lay").string();
    const bool restore = state.range(0) != 0;
    vexdesk::SaveScreenLayout(frame, true, layout);
    for (auto _ : state) {
        if (restore)
            vexdesk::RestoreScreenLayout(frame, true, layout, false);
        else
            vexdesk::SaveScreenLayout(frame, true, layout);
        QApplication::processEvents();
    }
    frame.CloseAllWindows(true);
}
BENCHMARK(BM_LayoutOf20Windows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// Resident memory of this process in kB.
long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Notes the first paint of a widget.
class CPaintProbe : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        painted = painted || event->type() == QEvent::Paint;
        return QObject::eventFilter(watched, event);
    }
};

// File Open of a 20 MB problem until its text has been drawn (the check
// that follows is not part of it), then its window closed: busyCursor counts
// the opens that showed the wait cursor, wholeTextMs is the mean time from
// File Open until the whole text is in (and editable), residentGrowthMb is
// the memory kept after the last close.
void BM_Open20MbProblemToFirstPaint(benchmark::State& state)
{
    platform::CApplication& application = vexdesk::bench::Application();
    auto& frame = static_cast<vexdesk::CMainFrame&>(*application.MainFrame());
    frame.show();
    QApplication::processEvents();
    const fs::path path = BenchFolder() / "big20.prb";
    {
        std::ofstream file(path);
        file << "*: generated problem\n*SYSTEM;\nE1 n0 = 1;\n";
        std::size_t size = 0;
        for (int i = 1; size < 20u << 20; ++i) {
            const std::string lines = "R" + std::to_string(i) + " n" + std::to_string(i - 1) + " n" + std::to_string(i) +
                                      " = 1k; : series part " + std::to_string(i) + "\nC" + std::to_string(i) + " n" +
                                      std::to_string(i) + " = 1u; :: shunt capacitor of stage\n";
            file << lines;
            size += lines.size();
        }
        file << "*TR;\nTR 0 1m;\nRUN;\n*END;\n";
    }
    const long before = ResidentKb();
    int busy = 0;
    double whole = 0;
    for (auto _ : state) {
        CPaintProbe probe;
        const auto start = std::chrono::steady_clock::now();
        platform::CDocument* document = vexdesk::OpenDocumentByExtension(path.string());
        const bool waiting = QApplication::overrideCursor() != nullptr;
        platform::CView* view = frame.ActiveView();
        if (!document || !view) {
            state.SkipWithError("the problem did not open");
            break;
        }
        for (QWidget* widget : view->findChildren<QWidget*>())
            widget->installEventFilter(&probe);
        while (!probe.painted)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        busy += waiting ? 1 : 0;
        state.PauseTiming();
        auto* input = dynamic_cast<vexdesk::CInputDoc*>(document);
        while (input && input->GetTextBuffer().IsFilling())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        whole += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        frame.CloseAllWindows(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["busyCursor"] = busy;
    state.counters["wholeTextMs"] = whole / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.counters["residentGrowthMb"] = static_cast<double>(ResidentKb() - before) / 1024.0;
}
BENCHMARK(BM_Open20MbProblemToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
