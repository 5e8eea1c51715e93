// Options timings: the sheet opening on its Tools page with 1,000 user tools
// and 100 submodel folders in the store, and the Tools menu rebuilt as it
// opens. Off screen, with a store of its own.

#include "platform/Application.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/PrefsSheet.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/shell/ShellTemplates.h"
#include "vexdesk/shell/UserTools.h"
#include "utils/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Times the options sheet, the Tools menu and the write-back against a settings store in a
// temporary folder named after the process id. Frame() makes the application and main frame once
// and redirects the store, so each benchmark calls it before writing any setting. StoreTools and
// StoreFolders then fill the store with generated rows, outside the timed loops.
fs::path BenchFolder()
{
    static const fs::path folder = [] {
        const fs::path path = fs::temp_directory_path() / ("vexdesk-options-bench-" + std::to_string(::getpid()));
        fs::create_directories(path / "data");
        return path;
    }();
    return folder;
}

vexdesk::CMainFrame& Frame()
{
    static vexdesk::CMainFrame* frame = [] {
        // The last argument decides about an existing value: 0 keeps a platform chosen by the
        // caller, while 1 below always replaces the settings folder.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("XDG_CONFIG_HOME", (BenchFolder() / "config").c_str(), 1);
        // Static because QApplication keeps referring to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "vexdeskoptions_bench";
        static char* argv[] = {name, nullptr};
        auto* application = new platform::CApplication(argc, argv);
        vexdesk::RegisterTemplates(*application);
        auto* made = new vexdesk::CMainFrame;
        application->SetMainFrame(made);
        return made;
    }();
    return *frame;
}

void StoreTools(int count)
{
    std::vector<vexdesk::UserTool> tools;
    for (int i = 0; i < count; ++i)
        tools.push_back({"Tool " + std::to_string(i), "/usr/bin/env", "$(FilePath) --line " + std::to_string(i),
                         "$(FileDir)", i % 2 ? "yes" : "no"});
    vexdesk::WriteUserTools(tools);
}

void StoreFolders(int count)
{
    std::vector<std::string> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back("/opt/models/library" + std::to_string(i));
    vexdesk::WriteModelFolders(rows);
}

void OpenSheet(benchmark::State& state)
{
    Frame();
    StoreTools(static_cast<int>(state.range(0)));
    StoreFolders(100);
    vexdesk::WriteSetting(vexdesk::setting::DataDir, (BenchFolder() / "data").string());
    vexdesk::WriteSettingInt(0, vexdesk::prefspage::Tools);
    for (auto _ : state) {
        // The callback takes the place of a user at the sheet: it shows it, lets pending events
        // run and answers Cancel, so the next iteration can open it again.
        vexdesk::ShowOptions(&Frame(), "/prog", {}, [](vexdesk::CPrefsSheet& sheet) {
            sheet.show();
            QApplication::processEvents();
            // Grabbing renders the sheet into a pixmap, which brings the cost of painting into the
            // time.
            benchmark::DoNotOptimize(sheet.grab());
            return platform::IDCANCEL;
        });
    }
}
BENCHMARK(OpenSheet)->Arg(1000)->Unit(benchmark::kMillisecond);

void RebuildToolsMenu(benchmark::State& state)
{
    vexdesk::CMainFrame& frame = Frame();
    StoreTools(static_cast<int>(state.range(0)));
    QMenu* tools = nullptr;
    // The menu is found by its exact title, including the & of the mnemonic.
    for (QAction* entry : frame.menuBar()->actions())
        if (entry->menu() && entry->text() == "&Tools")
            tools = entry->menu();
    for (auto _ : state)
        emit tools->aboutToShow();
}
BENCHMARK(RebuildToolsMenu)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// The store changed between two openings: read again, items made again.
void RebuildToolsMenuAfterChange(benchmark::State& state)
{
    vexdesk::CMainFrame& frame = Frame();
    QMenu* tools = nullptr;
    for (QAction* entry : frame.menuBar()->actions())
        if (entry->menu() && entry->text() == "&Tools")
            tools = entry->menu();
    // All entries start out equal and only the first one changes later. The count must be at least
    // 1, since front() of an empty vector is undefined.
    std::vector<vexdesk::UserTool> stored(static_cast<std::size_t>(state.range(0)),
                                          vexdesk::UserTool{"Tool", "/usr/bin/env", "$(FilePath)", "", "no"});
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new number each round makes the stored list differ from the one the menu last saw. The
        // write happens while the timer is paused, so only the rebuild counts.
        stored.front().title = "Tool " + std::to_string(++round);
        vexdesk::WriteUserTools(stored);
        state.ResumeTiming();
        emit tools->aboutToShow();
    }
}
BENCHMARK(RebuildToolsMenuAfterChange)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// What OK stores for 1,000 tools and 100 folders.
void WriteBack(benchmark::State& state)
{
    Frame();
    StoreTools(1000);
    StoreFolders(100);
    // Read once before the loop, so that the time covers writing alone; each iteration stores the
    // same values again.
    const vexdesk::OptionsValues values = vexdesk::ReadOptionsValues("/prog");
    for (auto _ : state)
        vexdesk::WriteOptionsValues(values);
}
BENCHMARK(WriteBack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
