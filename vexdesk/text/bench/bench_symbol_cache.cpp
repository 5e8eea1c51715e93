/*
 * Times a cache hit: a symbol is looked up in a library written to a temporary folder, after one
 * untimed lookup has read it in.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diagram/Library.h"
#include "vexdesk/text/InfoCaches.h"

using namespace vexdesk;

namespace {

// An environment that offers only folders: it reports no open documents, so no text or parse
// result comes from one.
class Folders : public IInfoCacheEnvironment {
public:
    std::vector<std::string> GetModelFolders() const override { return folders; }
    bool GetOpenDocumentText(const std::string&, std::string&) const override { return false; }
    bool GetOpenDocumentInfo(const std::string&, bool, CSystemInfo*&) const override { return false; }
    std::vector<std::string> folders;
};

// A symbol of a library of 1000 already in the cache, found by a name spelled
// in another case, as every part of a diagram asks for its symbol.
void FindCachedLibrarySymbol(benchmark::State& state)
{
    std::string folder = "/tmp/morvex-bench-XXXXXX";
    // mkdtemp writes the name it chose over the X's in folder itself.
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::filesystem::create_directories(folder + "/symbols");
    {
        // The block closes the stream, so the file is complete before the cache reads it.
        std::ofstream out(folder + "/symbols/Electric.lbr");
        for (int i = 0; i < 1000; ++i)
            out << "symbol Part" << i << "\nborder 0 0 200 200\npin -100 100 0 100 a\nrect 0 0 200 200\n\n";
    }
    Folders environment;
    environment.folders = {folder};
    CInfoCaches caches(environment);
    // This lookup fills the cache. Both names differ in case from what was written, "Electric.lbr"
    // and "Part517".
    diagram::CDSymbol* first = caches.FindLibrarySymbol("electric", "PART517", std::string());
    if (!first) {
        state.SkipWithError("library not found");
        return;
    }
    first->Release();
    for (auto _ : state) {
        diagram::CDSymbol* symbol = caches.FindLibrarySymbol("electric", "PART517", std::string());
        benchmark::DoNotOptimize(symbol);
        // Each lookup's reference is given back at once, so references do not pile up over the
        // iterations.
        symbol->Release();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(FindCachedLibrarySymbol);

}  // namespace
