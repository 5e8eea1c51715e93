// A drawn RC low-pass merged into the problem text it belongs to, whose
// analysis section stays, runs in the solver to the values of the circuit.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "CapturedRun.h"
#include "GeneratorTestSupport.h"
#include "TempFolderTest.h"

namespace {

namespace fs = std::filesystem;
using namespace generator_test;

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class GeneratedProblemEndToEnd : public TempFolderTest {};

TEST_F(GeneratedProblemEndToEnd, DrawnRcMergedIntoItsProblemRunsToTheExpectedValue)
{
    const std::string fixture = std::string(MORVEX_DIAGRAM_DATA_DIR) + "/rc_lowpass/";
    fs::copy_file(fixture + "rc_lowpass.dia", Path("rc.dia"));
    fs::copy_file(fixture + "rc.lbr", Path("rc.lbr"));
    // Written by hand before the drawing changed: R1 had another value, R9
    // is no longer drawn, C1 is still missing.
    std::ofstream(Path("rc.prb")) << "*: draft\n*SYSTEM;\n"
                                     "R1 in-out = 10k; : to be redrawn\n"
                                     "R9 in-out = 1;\n"
                                     "\n*TR;\nTR 0 3m;\nPRINT V.C1;\nRUN;\n*END;\n";

    diagram::CFileLibrarySymbols libraries;
    diagram::CDDiagram drawing;
    drawing.LoadFile(Path("rc.dia"), libraries, nullptr);
    utils::CTextFile text(Path("rc.prb"), false);
    ASSERT_TRUE(text.IsValid());
    ParsedText parsed(std::string(text.GetData(), static_cast<std::size_t>(text.GetLength())), false);
    ASSERT_FALSE(parsed.System()->HasFatalErrors());
    vexdesk::modeltext::GenerateModelText(drawing, nullptr, Path("rc.dia"), text, parsed.System());
    ASSERT_TRUE(text.Save());

    const std::string generated = ReadWholeFile(Path("rc.prb"));
    EXPECT_EQ(generated, "*: RC low-pass filter driven by a 2 ms pulse\n*SYSTEM;\n"
                         "R1 in-out = 1k; : to be redrawn\n"
                         "\nE1 in = (time > 1m) & (time < 3m);\r\nC1 out = 1u;\r\n"
                         "*TR;\nTR 0 3m;\nPRINT V.C1;\nRUN;\n*END;\n");

    const CapturedRun run =
        RunCaptured({MORVEX_SOLVER_PROGRAM, Path("rc.prb"), "-o", Path("rc.o"), "--hidden"}, Path("rc.log"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string listing = ReadWholeFile(Path("rc.o"));
    // The 1 V pulse has charged C1 through R1 for two time constants.
    std::istringstream rows(listing);
    std::string row;
    double atEnd = -1;
    while (std::getline(rows, row)) {
        std::istringstream fields(row);
        double x = 0;
        double value = 0;
        if (fields >> x >> value && std::fabs(x - 3e-3) < 1e-12)
            atEnd = value;
    }
    EXPECT_NEAR(atEnd, 1 - std::exp(-2.0), 1e-3) << listing;
}

}  // namespace
