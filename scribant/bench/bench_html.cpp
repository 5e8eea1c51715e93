/*
 * Times HTML colouring and paragraph formatting on generated text. The colouring benchmarks work
 * on repeated sample lines and pass a cookie into each call, while the formatting one hands its
 * lines over through a callback. Results go to DoNotOptimize so that the calls are not removed.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "scribant/core/HtmlColouring.h"
#include "scribant/core/HtmlEditing.h"

namespace {

std::vector<std::u16string> Page(int lines)
{
    const std::u16string samples[] = {
        u"<table border=1 cellpadding=\"2\"><tr><td>value &amp; unit</td></tr>",
        u"Plain text of a paragraph that explains the model and its parameters.",
        u"<!-- a comment that opens here",
        u"and closes here --> <a href=\"pump.html\">pump</a>&nbsp;<b>bold</b>",
    };
    std::vector<std::u16string> page;
    // Sample 2 opens a comment that sample 3 closes, so colouring a line depends on the one
    // before.
    for (int i = 0; i < lines; ++i)
        page.push_back(samples[i % 4]);
    return page;
}

// Colours every line of a page of 10^5 lines, as a first display does.
void BM_ColourPage(benchmark::State& state)
{
    const auto page = Page(static_cast<int>(state.range(0)));
    editkit::CColourBlocks blocks;
    for (auto _ : state) {
        // Zero starts the page; after that each line gets the cookie its predecessor returned.
        std::uint32_t cookie = 0;
        for (const auto& line : page) {
            blocks.Clear();
            cookie = scribant::ColourHtmlLine(line, &blocks, cookie);
        }
        benchmark::DoNotOptimize(cookie);
    }
}
BENCHMARK(BM_ColourPage)->Arg(100000)->Unit(benchmark::kMillisecond);

// One edited line coloured again.
void BM_ColourOneLine(benchmark::State& state)
{
    const auto page = Page(4);
    editkit::CColourBlocks blocks;
    for (auto _ : state) {
        blocks.Clear();
        benchmark::DoNotOptimize(scribant::ColourHtmlLine(page[3], &blocks, 1));
    }
}
BENCHMARK(BM_ColourOneLine);

// A paragraph of 10^4 lines formatted.
void BM_FormatParagraph(benchmark::State& state)
{
    std::vector<std::string> lines(static_cast<std::size_t>(state.range(0)),
                                   "  some words of a long paragraph about the model's equations");
    for (auto _ : state) {
        // The callback returns a copy of the string, so copying is part of the time.
        auto edit = scribant::FormatHtmlParagraph([&](int i) { return lines[static_cast<std::size_t>(i)]; },
                                                  static_cast<int>(lines.size()), 5000);
        benchmark::DoNotOptimize(edit);
    }
}
BENCHMARK(BM_FormatParagraph)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
