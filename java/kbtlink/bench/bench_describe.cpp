// The XML description against the parse it describes: a problem of 10^5
// lines described from its file, and the writing alone over four sizes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include "java/kbtlink/KbtFiles.h"
#include "java/kbtlink/KbtXml.h"
#include "language/InputDevice.h"
#include "language/MorvexParser.h"
#include "language/ParseResults.h"

namespace {

// lines statements with comments and descriptions, so the description has
// entities, comments, parameters and escaping to write.
std::string GeneratedProblem(int lines)
{
    // The head has four lines, each pass of the loop adds two and the end adds one. For 100000 the
    // loop runs 49998 times and the text has 100001 lines, so the result is near the number asked
    // for, not equal to it.
    std::string text = "*: generated <ladder> & co\n::: a \"quoted\" description\n*SYSTEM;\nE1 n0 = 1;\n";
    for (int i = 1; i + 4 <= lines; i += 2) {
        const std::string left = "n" + std::to_string(i - 1);
        const std::string right = "n" + std::to_string(i);
        text += "RS" + std::to_string(i) + " " + left + ", " + right + " = 1k; :: series <" + std::to_string(i) + ">\n";
        text += "P" + std::to_string(i) + " = " + std::to_string(i) + " * 2; :: value & scale\n";
    }
    text += "*END;\n";
    return text;
}

// A temporary file of the generated problem, removed at the end.
struct TempProblem {
    // The process id keeps two runs at the same time apart, and the line count keeps the sizes
    // within one run apart.
    explicit TempProblem(int lines)
        : path("/tmp/kbtlink-bench-" + std::to_string(::getpid()) + "-" + std::to_string(lines) + ".prb")
    {
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before anyone reads it.
        std::ofstream(path, std::ios::binary) << GeneratedProblem(lines);
    }
    ~TempProblem() { std::remove(path.c_str()); }
    // A copy would remove the file in its destructor while the other object still names it.
    TempProblem(const TempProblem&) = delete;
    TempProblem& operator=(const TempProblem&) = delete;
    std::string path;
};

// Writes the file on the first request for a size and hands out the same one afterwards, so
// repeated calls of a benchmark do not generate it again. The map lives until the process ends,
// which keeps the returned reference valid and removes the files at exit.
const std::string& ProblemFile(int lines)
{
    static std::map<int, std::unique_ptr<TempProblem>> files;
    std::unique_ptr<TempProblem>& file = files[lines];
    if (!file)
        file = std::make_unique<TempProblem>(lines);
    return file->path;
}

// The device and the parser end with this function while the problem lives on; the caller must
// release it with SafeDelete.
CProblemInfo* Parse(const std::string& path)
{
    CMemoryInputDevice device(kbtlink::ReadFileText(path), path.c_str(), 0);
    CMorvexParser parser(&device);
    return parser.ParseProblem();
}

// The parse alone, as buildProblemInfo0 does it: read, check, parse, delete.
void BM_ParseProblemFile(benchmark::State& state)
{
    const std::string& path = ProblemFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CProblemInfo* problem = Parse(path);
        benchmark::DoNotOptimize(problem->system->declarationOrder.size());
        problem->SafeDelete();
    }
    // Counts the lines asked for as items, so the reported rate reads as lines per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Times reading, parsing, writing and deleting together. Set against BM_ParseProblemFile on the
// same file, the difference is the cost of the description.
void BM_BuildProblemInfo(benchmark::State& state)
{
    const std::string& path = ProblemFile(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(kbtlink::BuildProblemInfo(path).size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WriteProblemXml(benchmark::State& state)
{
    // Parsed once before the timed loop, so only the writing is measured; the problem must stay
    // alive until the loop is done.
    CProblemInfo* problem = Parse(ProblemFile(static_cast<int>(state.range(0))));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string xml = kbtlink::WriteProblemXml(*problem);
        bytes = xml.size();
        benchmark::DoNotOptimize(xml.data());
    }
    problem->SafeDelete();
    state.SetComplexityN(state.range(0));
    state.counters["xml_bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_ParseProblemFile)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildProblemInfo)->Arg(100000)->Unit(benchmark::kMillisecond);
// Four sizes, each double the one before, give the linear fit its points; the size handed to
// SetComplexityN is the N of that fit.
BENCHMARK(BM_WriteProblemXml)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
