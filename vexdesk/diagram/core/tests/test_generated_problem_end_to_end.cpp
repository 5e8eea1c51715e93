// A drawn RC low-pass merged into the problem text it belongs to, whose
// analysis section stays, runs in the solver to the values of the circuit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "CapturedRun.h"
#include "GeneratorTestSupport.h"
#include "ListingRows.h"
#include "language/SolverHost.h"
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

// An example drawing shipped for newcomers with the shipped libraries and
// device submodels beside it: its related text is the example problem itself,
// already in step (regenerating it changes nothing, and every part writes its
// statement), and it runs. Gives the listing.
class ShippedExampleDrawing : public GeneratedProblemEndToEnd {
protected:
    // examples: the files of the examples folder the drawing uses besides
    // the shipped libraries.
    std::string GenerateAndRun(const std::string& name, std::size_t parts,
                               const std::vector<std::string>& examples = {})
    {
        const std::string source = MORVEX_SOURCE_DIR;
        fs::copy_file(source + "/examples/" + name + ".dia", Path(name + ".dia"));
        fs::copy_file(source + "/examples/" + name + ".prb", Path(name + ".prb"));
        for (const std::string& file : examples)
            fs::copy_file(source + "/examples/" + file, Path(file));
        for (const auto& entry : fs::directory_iterator(source + "/vexdesk/submodels"))
            fs::copy_file(entry.path(), Path(entry.path().filename().string()));
        const std::string original = ReadWholeFile(Path(name + ".prb"));
        // Submodels and catalogues are found beside the drawing, as the
        // solver finds them.
        qor_solver::CSolverHost host({dir});
        CParserHostScope hostScope(&host);

        diagram::CFileLibrarySymbols libraries;
        diagram::CDDiagram drawing;
        drawing.LoadFile(Path(name + ".dia"), libraries, nullptr);
        EXPECT_EQ(drawing.GetParts().size(), parts);
        drawing.BuildConnectivity(nullptr);
        for (const diagram::DiagramMarker& marker : drawing.GetMarkers())
            ADD_FAILURE() << marker.message;
        utils::CTextFile text(Path(name + ".prb"), false);
        EXPECT_TRUE(text.IsValid());
        ParsedText parsed(original, false);
        EXPECT_FALSE(parsed.System()->HasFatalErrors());
        vexdesk::modeltext::GenerateModelText(drawing, nullptr, Path(name + ".dia"), text, parsed.System());
        EXPECT_EQ(std::string(text.GetData(), static_cast<std::size_t>(text.GetLength())), original);

        const CapturedRun run = RunCaptured(
            {MORVEX_SOLVER_PROGRAM, Path(name + ".prb"), "-o", Path(name + ".o"), "-m", dir, "--hidden"},
            Path(name + ".log"));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return ReadWholeFile(Path(name + ".o"));
    }
};

TEST_F(ShippedExampleDrawing, TheRcLowPassRunsToItsPeak)
{
    const std::string listing = GenerateAndRun("rc_lowpass", 5);
    // The pulse charges C1 through R1 for two time constants: the highest
    // V.C1, at the end of the pulse, is 1 - 1/e^2.
    const std::size_t max = listing.find("MAX");
    ASSERT_NE(max, std::string::npos) << listing;
    std::istringstream fields(listing.substr(max + 3));
    double highest = -1;
    fields >> highest;
    EXPECT_NEAR(highest, 1 - std::exp(-2.0), 1e-3) << listing;
}

// The common-emitter stage drawn from its submodels: the operating point and
// the gain of the hand figures. By hand: the 56k/12k divider from 12 V as its
// Thevenin source, 0.68 V across the junction, a forward gain of 290, 1k in
// the emitter and 4.7k in the collector; the gain is gm (Rc || RL).
TEST_F(ShippedExampleDrawing, TheCommonEmitterStageHasItsHandFigures)
{
    const std::string listing = GenerateAndRun("ce_amplifier", 16,
                                               {"examples.lbr", "npn.mod", "divider.mod", "sensor.mod", "bjts.cat"});
    const double thevenin = 12.0 * 12e3 / 68e3;
    const double source = 56e3 * 12e3 / 68e3;
    const double base = (thevenin - 0.68) / (source + 291 * 1e3);
    const double collectorCurrent = 290 * base;
    const double collector = 12 - 4.7e3 * collectorCurrent;
    const double emitter = 291 * base * 1e3;
    const double gain = collectorCurrent / 26e-3 * (4.7e3 * 10e3 / 14.7e3);

    // The operating point: col, emit, base, isense (1 V per mA).
    const std::vector<std::vector<double>> point = ListingRows(listing, 4);
    ASSERT_EQ(point.size(), 1u) << listing;
    EXPECT_NEAR(point[0][0], collector, 0.02 * collector) << listing;
    EXPECT_NEAR(point[0][1], emitter, 0.02 * emitter) << listing;
    EXPECT_NEAR(point[0][2], thevenin - source * base, 0.02 * thevenin) << listing;
    EXPECT_NEAR(point[0][3], collectorCurrent * 1e3, 0.02 * collectorCurrent * 1e3) << listing;

    // The 10 mV signal at out over the last period, peak to peak.
    double low = 1e300;
    double high = -1e300;
    for (const std::vector<double>& row : ListingRows(listing, 5)) {
        if (row[0] >= 4e-3) {
            low = std::min(low, row[1]);
            high = std::max(high, row[1]);
        }
    }
    EXPECT_NEAR(high - low, 2 * 10e-3 * gain, 0.05 * 2 * 10e-3 * gain) << listing;
}

// The drawn AC source drives the sweep: the magnitude of acout is
// 1 / sqrt(1 + (f/fc)^2) with fc = 1 / (2 pi R C), 3 dB down at fc.
TEST_F(ShippedExampleDrawing, TheAcFilterIsThreeDecibelsDownAtItsCorner)
{
    const std::string listing = GenerateAndRun("rc_filter_ac", 10);
    const double corner = 1 / (2 * M_PI * 1e3 * 100e-9);
    // The rows of the sweep: frequency, MOD.acout, DB.acout, DEG.acout,
    // MOD.I.R2.
    int checked = 0;
    double below = 0;
    double above = 0;
    for (const std::vector<double>& row : ListingRows(listing, 5)) {
        const double f = row[0];
        const double magnitude = row[1];
        EXPECT_NEAR(magnitude, 1 / std::sqrt(1 + (f / corner) * (f / corner)), 1e-6) << f;
        // Seven digits printed: decibels to 1e-5 at most.
        EXPECT_NEAR(row[2], 20 * std::log10(magnitude), 2e-5) << f;
        if (row[2] > -3.0103)
            below = f;
        else if (above == 0)
            above = f;
        ++checked;
    }
    EXPECT_GT(checked, 10) << listing;
    EXPECT_LT(below, corner);
    EXPECT_GT(above, corner);
    EXPECT_LT(above / below, 1.5) << "the sweep's points around the corner";
}

}  // namespace
