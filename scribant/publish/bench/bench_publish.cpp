/*
 * Measures the two text-heavy stages of publishing: preparing the LaTeX sources and
 * post-processing a converted page. MakeDocument and MakePage build the input before the timed
 * loops start. Both benchmarks run at four doubling sizes and report the time per byte, so a
 * figure that stays level across the sizes shows linear growth.
 */
#include "scribant/publish/Entities.h"
#include "scribant/publish/HtmlPostprocess.h"
#include "scribant/publish/Sources.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace scribant;

namespace {

// A document of lines lines spread over includes files of equal length, with
// special characters, comments, a conditional block and settings lines.
std::string MakeDocument(const std::string& folder, int lines, int includes)
{
    // The main file takes a share too, hence the one added to the divisor.
    const int perFile = lines / (includes + 1);
    std::string body;
    for (int i = 0; i < perFile; ++i)
        body += i % 10 == 0 ? "% a comment with \xE4\n" : "Text with \xDF and \xE4 and 50\\% of it \xB0 here.\n";
    body += "\n%begin{ps}\nonly in print\n%end\n";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything reads it.
    for (int i = 0; i < includes; ++i)
        std::ofstream(folder + "/part" + std::to_string(i) + ".tex", std::ios::binary) << body;
    std::string main = "\\documentclass{report}\n%replace_entities\n%cmdline -split 3\n%putfile data.bib\n";
    for (int i = 0; i < includes; ++i)
        main += "\\input{part" + std::to_string(i) + "}\n";
    main += body;
    const std::string path = folder + "/main.tex";
    std::ofstream(path, std::ios::binary) << main;
    return path;
}

void BM_PrepareSources(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    // The number of files grows with the input while their length stays level: 12500 lines give
    // 125 includes and 12500 / 126 = 99 lines per file, and 100000 lines give 1000 includes, again
    // with 99.
    const int includes = lines / 100;
    std::string pattern = (std::filesystem::temp_directory_path() / "scribantbenchXXXXXX").string();
    // mkdtemp writes the final name into the pattern, so it needs the string's own writable
    // buffer.
    if (!::mkdtemp(pattern.data()))
        return state.SkipWithError("no temporary folder");
    // DocumentSettings expects the real path, and the temporary folder may be reached through a
    // link.
    const std::string folder = std::filesystem::canonical(pattern).string();
    const std::string main = MakeDocument(folder, lines, includes);
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Built anew in every iteration because the steps below change the texts in place; reading
        // the files is therefore part of the measured time.
        SourceFileMap map;
        std::vector<std::string> figures, refused;
        CollectSourceFiles(folder, main, &figures, map, SCRIBANT_TEMPLATE_DIR, refused);
        DocumentSettings settings;
        settings.documentFolder = folder;
        bytes = 0;
        for (auto& [name, source] : map) {
            // Filtering comes first, so settings lines inside a dropped block are not read.
            FilterOutputBlocks(source.text, 3);
            ReadDocumentSettings(source.text, settings);
            ReplaceEntities(source.text, SCRIBANT_TEMPLATE_DIR);
            bytes += source.text.size();
        }
        benchmark::DoNotOptimize(map);
    }
    std::filesystem::remove_all(folder);
    // bytes holds the size of the texts after the last iteration's processing. Every iteration
    // handles the same files, so multiplying by the count gives the total.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["ns/byte"] = benchmark::Counter(static_cast<double>(state.iterations() * bytes),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PrepareSources)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A page of size bytes as the converter writes it, with one marker per
// thousand bytes, half of them with an argument holding a tag.
std::string MakePage(std::size_t size)
{
    std::string page = "<HTML>\n<HEAD>\n<LINK REL=\"STYLESHEET\" HREF=\"report.css\">\n</HEAD>\n<BODY >\n<H1>Title<BR></H1>\n";
    int n = 0;
    while (page.size() < size) {
        page += "<P>\nParagraph text with &#160;</A> a table BORDER=\"1\" and $&gt;$ and <sup><img src=a.gif></sup> ";
        page += "<IMG SRC=\"img1.png\" ALT=\"$x$\">\n<!-- MATH: $x$ -->\n";
        // The two marker forms alternate, starting with the one without an argument, as n is 0 at
        // first.
        page += n++ % 2 ? "88888889" "0001.<SPAN CLASS=\"textit\">target</SPAN>.99999999" : "888888870009.";
        while (page.size() % 1000 != 0 && page.size() < size)
            page += "Filler words for the page body, plain text. ";
        page += "\n";
    }
    return page + "<HR>\r\n\r\n</BODY>\n</HTML>\n";
}

void BM_PostProcessPage(benchmark::State& state)
{
    PostprocessTable table;
    LoadPostprocessTable(table, std::string(SCRIBANT_TEMPLATE_DIR) + "/postprocess.txt");
    PageSettings settings;
    settings.stylesheet = "house.css";
    settings.encoding = "windows-1250";
    settings.headCommands = {"<meta name=\"robots\" content=\"noindex\">"};
    settings.footer = "<p>footer</p>";
    const std::string page = MakePage(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Each iteration starts from the same unprocessed page; making the copy is included in the
        // time.
        std::string copy = page;
        std::vector<std::string> images;
        PostProcessHtml(copy, settings, table, true, "manual", images);
        benchmark::DoNotOptimize(copy);
    }
    // Counts the bytes of the page going in, unlike the sources benchmark, which counts what comes
    // out.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
    state.counters["ns/byte"] = benchmark::Counter(static_cast<double>(state.iterations() * page.size()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PostProcessPage)->Arg(1250000)->Arg(2500000)->Arg(5000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
