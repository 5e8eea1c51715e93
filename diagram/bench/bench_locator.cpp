// The search for missing symbols in a tree of 100 generated libraries of 50
// symbols each (about 5 MB): one missing name, and 100 different ones, each
// with a fresh locator as one diagram load has.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GeneratedSymbols.h"
#include "diagram/DiagramFile.h"
#include "diagram/SymbolLocator.h"
#include "utils/DirManager.h"

namespace {

// Builds a folder tree of symbol libraries on disk and times how long a locator takes to find
// symbols by name in it. The tree is made before the timed loop and deleted by its destructor, so
// only the search is measured. RunLocatorLoad makes the library source, the chooser and the
// locator anew in each iteration, so nothing these objects keep is carried from one iteration to
// the next.
constexpr int LocatorBenchLibraries = 100;
constexpr int LocatorBenchSymbolsPerLibrary = 50;

// 10 libraries beside the diagram, 90 in nested folders of one model folder.
class LocatorBenchTree {
public:
    LocatorBenchTree()
    {
        std::string pattern = "/tmp/morvex-bench-XXXXXX";
        // mkdtemp writes the folder's real name into the string it is given, so pattern is the
        // root path afterwards.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
        for (int library = 0; library < LocatorBenchLibraries; ++library) {
            // Libraries 0 to 9 go beside the diagram. The others are spread by number: library 47
            // lands in group4/set2, since 47 / 10 is 4 and 47 % 3 is 2.
            const std::string folder = library < 10 ? Sheet()
                                                    : Models() + "/group" + std::to_string(library / 10) + "/set" +
                                                          std::to_string(library % 3);
            std::filesystem::create_directories(folder);
            std::ofstream out(folder + "/lib" + std::to_string(library) + ".lbr", std::ios::binary);
            // The numbers run on across libraries, so no name occurs twice: library 3 holds Sym150
            // to Sym199.
            for (int i = 0; i < LocatorBenchSymbolsPerLibrary; ++i)
                out << GeneratedSymbolBlock("Sym" + std::to_string(library * LocatorBenchSymbolsPerLibrary + i));
        }
    }
    ~LocatorBenchTree() { utils::DeleteFolderTree(m_root, true); }
    LocatorBenchTree(const LocatorBenchTree&) = delete;
    LocatorBenchTree& operator=(const LocatorBenchTree&) = delete;

    std::string Sheet() const { return m_root + "/sheet"; }
    std::string Models() const { return m_root + "/models"; }

private:
    std::string m_root;
};

// Takes the first library offered, as a user who accepts the dialog would.
class FirstLibraryChooser : public diagram::IMissingSymbolChooser {
public:
    bool ChooseLibrary(const std::string&, const std::string&, const std::vector<std::string>& libraries,
                       std::string& chosen) override
    {
        chosen = libraries.front();
        return true;
    }
    void ReportNotFound(const std::string&) override {}
};

// Every tenth name is in no library.
std::string LocatorBenchName(int i)
{
    // Stepping by 47 spreads the names over the libraries: i = 2 gives sym94, from library 1. As
    // 47 and 5000 share no factor, no number repeats within 5000 names.
    return i % 10 == 9 ? "Absent" + std::to_string(i) : "sym" + std::to_string(i * 47 % 5000);
}

void RunLocatorLoad(benchmark::State& state, const LocatorBenchTree& tree, int names)
{
    std::size_t found = 0;
    std::size_t loads = 0;
    for (auto _ : state) {
        diagram::CFileLibrarySymbols libraries({tree.Models()});
        FirstLibraryChooser chooser;
        diagram::CFolderSymbolLocator locator(libraries, chooser);
        // Reset in each iteration, so the counter tells the finds of one load and not their sum.
        found = 0;
        for (int i = 0; i < names; ++i) {
            if (diagram::CDSymbol* symbol = locator.Locate("gone", LocatorBenchName(i), tree.Sheet())) {
                ++found;
                symbol->Release();
            }
        }
        loads = locator.GetLoadCount();
    }
    state.counters["found"] = static_cast<double>(found);
    state.counters["libraries read"] = static_cast<double>(loads);
}

void BM_LocateOneMissingSymbol(benchmark::State& state)
{
    const LocatorBenchTree tree;
    RunLocatorLoad(state, tree, 1);
}
BENCHMARK(BM_LocateOneMissingSymbol)->Unit(benchmark::kMillisecond);

void BM_LocateHundredMissingSymbols(benchmark::State& state)
{
    const LocatorBenchTree tree;
    RunLocatorLoad(state, tree, 100);
}
BENCHMARK(BM_LocateHundredMissingSymbols)->Unit(benchmark::kMillisecond);

}  // namespace
