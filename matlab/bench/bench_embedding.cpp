// Embedding the submodels a problem references: 10^3 references into a model
// tree of 10^4 files spread over nested folders.

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "matlab/MexArguments.h"
#include "matlab/StartCommand.h"

namespace {

// Discards output, so printing costs don't enter the measurement.
class CQuietConsole : public qor_mex::IMexConsole {
public:
    void Print(const std::string&) override {}
    void Warn(const std::string&) override {}
};

// 100 folders two levels deep, 100 submodels each; every tenth is
// referenced, the referenced ones spread over the whole tree.
struct ModelTree {
    explicit ModelTree(int files, int referenced)
    {
        std::string pattern = "/tmp/morvex-bench-XXXXXX";
        // mkdtemp writes the generated name over the X characters, hence the modifiable string.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        const int perFolder = 100;
        for (int i = 0; i < files; ++i) {
            // File 1234 becomes g1/f12/M1234.mod: 100 files to a folder and ten such folders to a
            // group.
            const std::string folder =
                root + "/g" + std::to_string(i / (perFolder * 10)) + "/f" + std::to_string(i / perFolder);
            std::filesystem::create_directories(folder);
            std::ofstream(folder + "/M" + std::to_string(i) + ".mod")
                << "*:M" << i << "\nM" << i << " a, b;\nR1 a, b = 1k;\n";
        }
        problem = "*:generated\n*SYSTEM;\nE1 in = 1;\n";
        // With 10000 files and 1000 references the step is 10, giving M0, M10 up to M9990. The
        // referenced count must be neither zero, which would divide by zero, nor above the file
        // count, which would make every reference M0.
        const int step = files / referenced;
        for (int i = 0; i < referenced; ++i)
            problem += "X" + std::to_string(i) + " in, 0 = @M" + std::to_string(i * step) + ";\n";
        problem += "*TR;\nTR 0 1m;\nRUN;\n*END;\n";
    }
    ~ModelTree() { std::filesystem::remove_all(root); }

    std::string root;
    std::string problem;
};

void BM_EmbedReferencedSubmodels(benchmark::State& state)
{
    // Built outside the timed loop, so writing the files is not measured.
    const ModelTree tree(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CQuietConsole console;
    std::size_t length = 0;
    for (auto _ : state) {
        qor_mex::CMorvexUtils utilities(console);
        // A fresh index in each iteration makes the folder walk part of the measured time; one
        // kept across iterations would walk the tree just once.
        qor_mex::CModelIndex index({tree.root});
        length = utilities.IncludeMacros(tree.problem, false, index).size();
        benchmark::DoNotOptimize(length);
    }
    state.counters["text_bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_EmbedReferencedSubmodels)->Args({10000, 1000})->Unit(benchmark::kMillisecond);

}  // namespace
