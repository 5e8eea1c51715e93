// Colouring a long LaTeX text line by line and reflowing a long paragraph.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vexdesk/text/latex/LatexColouring.h"
#include "vexdesk/text/latex/LatexEditing.h"

namespace {

// Times two text routines without a view or a document: the line colouring, which hands a state
// from each line to the next, and the paragraph reflow. Both benchmarks build their text before
// the timed loop, so only the routines and the results they produce are measured. The six sample
// lines repeat in order; the fifth opens an argument that the sixth closes, so a state other than
// 0 is carried in every full round.
std::vector<std::u16string> LatexLines(int count)
{
    const std::u16string samples[] = {
        u"\\section{Model of the {RC} low-pass}",
        u"The capacitor $C$ is charged through \\emph{the resistor} R, see \\ref{eq:rc}.",
        u"% a comment line with \\commands inside",
        u"\\begin{equation}\\label{eq:rc} u_C(t) = U_0 (1 - e^{-t/\\tau}) \\end{equation}",
        u"\\textbf{an argument that runs",
        u"over two lines} and plain text after it",
    };
    std::vector<std::u16string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        lines.push_back(samples[i % 6]);
    return lines;
}

void BM_ColourLatexLines(benchmark::State& state)
{
    const std::vector<std::u16string> lines = LatexLines(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Each pass begins at state 0, as the first line of a text does, so all passes do the same
        // work.
        std::uint32_t carried = 0;
        std::size_t blocks = 0;
        for (const std::u16string& line : lines) {
            editkit::CColourBlocks colours;
            carried = vexdesk::ColourLatexLine(line, &colours, carried);
            blocks += colours.Blocks().size();
        }
        // Using the sum of the block counts keeps the compiler from dropping the colouring as dead
        // work.
        benchmark::DoNotOptimize(blocks);
    }
}
BENCHMARK(BM_ColourLatexLines)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReflowParagraph(benchmark::State& state)
{
    std::vector<std::string> lines;
    for (int i = 0; i < state.range(0); ++i)
        lines.push_back("  some words of a long paragraph that goes on " + std::to_string(i) + " and on");
    for (auto _ : state)
        benchmark::DoNotOptimize(vexdesk::ReflowLatexParagraph(lines, static_cast<int>(lines.size() / 2)));
}
BENCHMARK(BM_ReflowParagraph)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
