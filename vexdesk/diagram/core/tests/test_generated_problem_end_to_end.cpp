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

// Names that make no statement of the language are found before anything is
// written; a text that does not parse is written afresh but keeps its
// analysis sections.
TEST_F(GeneratedProblemEndToEnd, PartNamesThatAreNoNamesAreFoundAndAFreshTextKeepsItsSections)
{
    const std::string fixture = std::string(MORVEX_DIAGRAM_DATA_DIR) + "/rc_lowpass/";
    fs::copy_file(fixture + "rc.lbr", Path("rc.lbr"));
    diagram::CFileLibrarySymbols libraries;
    diagram::CDDiagram drawing;
    std::string lines;
    const char* const names[] = {"1", "R_1", "2a", "_x9", "R??", "1", "R 1", "Ab.c"};
    int x = 0;
    for (const char* name : names) {
        lines += "part \"rc\" Resistor " + std::to_string(x) + " 0 0 \"" + name + "\" 1 0 -120 \"1k\" 1 0 100\n";
        x += 3000;
    }
    lines += "part \"rc\" Ground 0 1000 0\n";
    drawing.Read(lines, Path("rc.dia"), libraries, nullptr);
    EXPECT_EQ(vexdesk::modeltext::InvalidPartNames(drawing), (std::vector<std::string>{"1", "2a", "R 1", "Ab.c"}));

    const std::string sections = "*TR;\nTR 0 3m;\nPRINT V.C1;\nRUN;\n*END;\n";
    for (const std::string& system : {std::string("*SYSTEM;\n1 a-b = 1k;\n\n"), std::string(" *system;\n)\n")}) {
        SCOPED_TRACE(system);
        const std::string old = "*: draft\n" + system + sections;
        utils::CTextFile text{std::string_view(old)};
        ParsedText parsed(std::string(text.GetData(), static_cast<std::size_t>(text.GetLength())), false);
        ASSERT_TRUE(parsed.System()->HasFatalErrors());
        diagram::CDDiagram rc;
        rc.LoadFile(fixture + "rc_lowpass.dia", libraries, nullptr);
        vexdesk::modeltext::GenerateModelText(rc, nullptr, Path("rc.dia"), text, parsed.System());
        const std::string written(text.GetData(), static_cast<std::size_t>(text.GetLength()));
        EXPECT_TRUE(written.starts_with("*: RC low-pass filter driven by a 2 ms pulse\r\n*SYSTEM;\r\n")) << written;
        EXPECT_TRUE(written.ends_with("\n" + sections)) << written;
        EXPECT_EQ(written.find("*END;"), written.size() - 6) << written;
    }
}

// The example drawing shipped for newcomers: its related text is the example
// problem itself, already in step (regenerating it changes nothing), and it
// runs to the values of the circuit.
TEST_F(GeneratedProblemEndToEnd, TheShippedExampleDrawingIsInStepWithItsProblemAndRuns)
{
    const std::string source = MORVEX_SOURCE_DIR;
    fs::copy_file(source + "/examples/rc_lowpass.dia", Path("rc_lowpass.dia"));
    fs::copy_file(source + "/examples/rc_lowpass.prb", Path("rc_lowpass.prb"));
    fs::copy_file(source + "/vexdesk/submodels/basic.lbr", Path("basic.lbr"));
    const std::string original = ReadWholeFile(Path("rc_lowpass.prb"));

    diagram::CFileLibrarySymbols libraries;
    diagram::CDDiagram drawing;
    drawing.LoadFile(Path("rc_lowpass.dia"), libraries, nullptr);
    ASSERT_EQ(drawing.GetParts().size(), 5u);
    drawing.BuildConnectivity(nullptr);
    EXPECT_TRUE(drawing.GetMarkers().empty());
    utils::CTextFile text(Path("rc_lowpass.prb"), false);
    ASSERT_TRUE(text.IsValid());
    ParsedText parsed(original, false);
    ASSERT_FALSE(parsed.System()->HasFatalErrors());
    vexdesk::modeltext::GenerateModelText(drawing, nullptr, Path("rc_lowpass.dia"), text, parsed.System());
    EXPECT_EQ(std::string(text.GetData(), static_cast<std::size_t>(text.GetLength())), original);

    const CapturedRun run = RunCaptured(
        {MORVEX_SOLVER_PROGRAM, Path("rc_lowpass.prb"), "-o", Path("rc_lowpass.o"), "--hidden"}, Path("rc.log"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string listing = ReadWholeFile(Path("rc_lowpass.o"));
    // The pulse charges C1 through R1 for two time constants: the highest
    // V.C1, at the end of the pulse, is 1 - 1/e^2.
    const std::size_t max = listing.find("MAX");
    ASSERT_NE(max, std::string::npos) << listing;
    std::istringstream fields(listing.substr(max + 3));
    double highest = -1;
    fields >> highest;
    EXPECT_NEAR(highest, 1 - std::exp(-2.0), 1e-3) << listing;
}

}  // namespace
