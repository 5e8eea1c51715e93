#pragma once

// The generated sheet of the diagram document's benchmarks: a grid of
// resistors from basic.lbr joined in rows, each row grounded at its start,
// written once into a temporary folder beside a copy of the library.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace diagram_doc_bench {

// Parts stand 1000 units apart, 100 to a row.
inline constexpr int GridSide = 100;
inline constexpr int GridStep = 1000;

inline std::string GridDiagramText(int parts)
{
    std::string text = "title \"grid\"\n";
    for (int i = 0; i < parts; ++i) {
        const int x = (i % GridSide) * GridStep;
        const int y = (i / GridSide) * GridStep;
        text += "part \"basic\" Resistor " + std::to_string(x) + ' ' + std::to_string(y) + " 0 \"R" +
                std::to_string(i + 1) + "\" 1 0 -120 \"1k\" 1 0 100\n";
        text += "connector " + std::to_string(x + 200) + ' ' + std::to_string(y) + ' ' + std::to_string(x + 800) +
                ' ' + std::to_string(y) + '\n';
        if (i % GridSide == 0)
            text += "part \"basic\" Ground " + std::to_string(x - 200) + ' ' + std::to_string(y + 100) + " 0\n";
    }
    return text;
}

// A sheet of the given size beside a copy of the library, in a folder of
// its own.
struct SizedBenchFolder {
    explicit SizedBenchFolder(int resistors)
    {
        char pattern[] = "/tmp/diagram-doc-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        std::filesystem::copy_file(MORVEX_SOURCE_DIR "/vexdesk/submodels/basic.lbr", folder + "/basic.lbr");
        path = folder + "/grid.dia";
        std::ofstream(path) << GridDiagramText(resistors);
    }
    ~SizedBenchFolder() { std::filesystem::remove_all(folder); }
    std::string folder;
    std::string path;
};

struct BenchFolder : SizedBenchFolder {
    BenchFolder() : SizedBenchFolder(10000) {}
};

// The 10^4-part sheet, made on first use.
inline BenchFolder& Folder()
{
    static BenchFolder folder;
    return folder;
}

}  // namespace diagram_doc_bench
