// The PostScript export of a library of 1,000 symbols: the whole library on
// A4 pages with names and grids, and a file per symbol.

#include "platform/gdc/qt/QtMeasureDC.h"
#include "vexdesk/library/core/LibraryExport.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vexdesk::library;

// Symbols of pins, a border rectangle and lines, in a folder of their own.
struct ExportBenchSymbols {
    explicit ExportBenchSymbols(int count)
    {
        // mkdtemp overwrites the six X characters in place, so it needs this writable buffer; when
        // it fails, folder stays empty and the destructor removes nothing.
        std::string pattern = (std::filesystem::temp_directory_path() / "library-export-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            folder = pattern;
        for (int s = 0; s < count; ++s) {
            // The border width cycles through 300, 400 and so on to 900 over seven symbols, so the
            // symbols differ in size.
            std::string text = "border 0 0 " + std::to_string(300 + (s % 7) * 100) + " 200\n";
            text += "pin -100 100 0 100 a generic\npin 400 100 300 100 b output\nrect 0 0 300 200\n";
            for (int l = 0; l < 20; ++l)
                text += "polyline " + std::to_string(l * 15) + " 0 " + std::to_string((l * 7) % 300) + " 200\n";
            diagram::CLibraryLineReader reader(text);
            auto symbol = std::make_unique<diagram::CDSymbol>("bench");
            symbol->SetName("S" + std::to_string(s));
            symbol->Read(reader);
            owned.push_back(std::move(symbol));
        }
        // These plain pointers refer to the symbols held by owned, so they are valid only while
        // this object lives.
        for (const auto& symbol : owned)
            symbols.push_back(symbol.get());
    }
    ~ExportBenchSymbols()
    {
        std::error_code ignored;
        // The overload with an error code reports a failed removal there instead of throwing out
        // of the destructor.
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    std::vector<std::unique_ptr<diagram::CDSymbol>> owned;
    std::vector<const diagram::CDSymbol*> symbols;
};

void BM_ExportWholeLibraryOf1000Symbols(benchmark::State& state)
{
    // Building the symbols and the folder stays outside the timed loop, so the figure covers the
    // export alone.
    const ExportBenchSymbols library(1000);
    gdc::CQtMeasureDC measure;
    SymbolExportOptions options;
    options.grid = 1;
    for (auto _ : state)
        ExportLibraryPages(library.folder + "/bench.ps", "bench", library.symbols, options, measure, "15/12/2026");
}
BENCHMARK(BM_ExportWholeLibraryOf1000Symbols)->Unit(benchmark::kMillisecond);

void BM_ExportAFilePerSymbolOf1000(benchmark::State& state)
{
    const ExportBenchSymbols library(1000);
    gdc::CQtMeasureDC measure;
    const SymbolExportOptions options;
    // Each iteration passes the same path, so repeated runs do not pile up under new names.
    for (auto _ : state)
        ExportSymbolFiles(library.folder + "/bench.eps", library.symbols, options, measure);
}
BENCHMARK(BM_ExportAFilePerSymbolOf1000)->Unit(benchmark::kMillisecond);

}  // namespace
