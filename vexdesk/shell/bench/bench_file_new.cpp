// The New File dialog's folder tree over a folder of 10^3 subfolders, the
// examples index searched and the documentation cache answering.

#include "BenchApplication.h"

#include "vexdesk/shell/Examples.h"
#include "vexdesk/ui/TreeFunctions.h"

#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Times three lookups, each with its input prepared before the timed loop: a folder tree on disk,
// an index in memory and a cache filled by a first call. The wide folder is built once per process
// and shared through a static.
std::string WideFolder()
{
    static const std::string folder = [] {
        const auto path = vexdesk::bench::BenchFolder() / "wide";
        // The inner folder gives each of the 1000 folders a subfolder of its own, so every item
        // has something to expand.
        for (int i = 0; i < 1000; ++i)
            std::filesystem::create_directories(path / ("folder" + std::to_string(i)) / "inner");
        return path.string();
    }();
    return folder;
}

// The root shown with its placeholder, then expanded: 10^3 items, each with
// its own placeholder.
void BM_FolderTreeOf1000Subfolders(benchmark::State& state)
{
    vexdesk::bench::Application();
    const std::string folder = WideFolder();
    for (auto _ : state) {
        // Built anew in each iteration so that no items are left from the last one. The tree owns
        // the root item and deletes it with the rest.
        QTreeWidget tree;
        auto* root = new QTreeWidgetItem(QStringList{QString::fromStdString(folder)});
        tree.addTopLevelItem(root);
        if (vexdesk::ui::FolderHasSubfolders(folder, {}))
            vexdesk::ui::FillFolderItem(tree, folder, root, {});
        benchmark::DoNotOptimize(root->childCount());
    }
}
BENCHMARK(BM_FolderTreeOf1000Subfolders)->Unit(benchmark::kMillisecond);

void BM_IndexOf1000LinesSearched(benchmark::State& state)
{
    std::vector<std::string> index;
    for (int i = 0; i < 1000; ++i)
        index.push_back("examples/group" + std::to_string(i) + " a" + std::to_string(i) + " b" + std::to_string(i) +
                        " c" + std::to_string(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(vexdesk::FindExampleFolder(index, "c999"));
}
BENCHMARK(BM_IndexOf1000LinesSearched)->Unit(benchmark::kMicrosecond);

void BM_HasModelDocumentationCached(benchmark::State& state)
{
    const std::string model = (vexdesk::bench::BenchFolder() / "model.prb").string();
    // This untimed call fills the cache for the name, which leaves only cached answers in the
    // loop.
    vexdesk::HasModelDocumentation(model);
    for (auto _ : state)
        benchmark::DoNotOptimize(vexdesk::HasModelDocumentation(model));
}
BENCHMARK(BM_HasModelDocumentationCached)->Unit(benchmark::kNanosecond);

}  // namespace
