// The bug report over a settings store of 10^4 values, and a screenshot
// script of 100 dialogs drawn off screen.

#include "BenchApplication.h"

#include "utils/SettingsStore.h"
#include "vexdesk/shell/BugReport.h"
#include "vexdesk/shell/DialogScreenshots.h"
#include "vexdesk/shell/SettingsTable.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Both benchmarks call Application() first, because it points the settings store at the bench
// folder before anything is read or written. Their input is prepared outside the timed loop:
// stored values for the report, script lines for the pictures.
void BM_BugReportOver10000StoredValues(benchmark::State& state)
{
    vexdesk::bench::Application();
    const std::filesystem::path data = vexdesk::bench::BenchFolder() / "report";
    std::filesystem::create_directories(data);
    std::vector<utils::RegistryValue> values;
    for (int i = 0; i < 10000; ++i)
        values.push_back({"", "Value" + std::to_string(i), false, "text <" + std::to_string(i) + "> & more", 0});
    utils::WriteRegistryValues(std::string(vexdesk::ProgramKey) + "\\Settings\\Bench", values);
    for (auto _ : state)
        benchmark::DoNotOptimize(vexdesk::WriteBugReport(MORVEX_PROGRAM_DIR, data.string()));
}
BENCHMARK(BM_BugReportOver10000StoredValues)->Unit(benchmark::kMillisecond);

// 100 blocks over the registered dialogs in turn, each filled a little and
// written as a picture.
void BM_ScreenshotScriptOf100Dialogs(benchmark::State& state)
{
    vexdesk::bench::Application();
    const std::filesystem::path pictures = vexdesk::bench::BenchFolder() / "pictures";
    std::filesystem::create_directories(pictures);
    const std::vector<vexdesk::DialogRegistration>& registry = vexdesk::DialogRegistry();
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
        // The index wraps round the registry: with 30 dialogs, block 31 uses entry 1. At least one
        // dialog must be registered, or the remainder divides by zero.
        lines.push_back(registry[static_cast<std::size_t>(i) % registry.size()].className);
        lines.push_back("; picture " + std::to_string(i));
        // The block number keeps the file names apart when a dialog comes up more than once.
        lines.push_back("filename shot" + std::to_string(i));
        lines.push_back("");
    }
    for (auto _ : state) {
        // A new tool for each iteration, so Captures() counts the pictures of this run alone.
        vexdesk::CDialogScreenshots tool(registry, pictures.string(), {}, {});
        tool.Run(lines);
        benchmark::DoNotOptimize(tool.Captures().size());
    }
}
BENCHMARK(BM_ScreenshotScriptOf100Dialogs)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
