// A circuit drawn as a diagram file runs through the real solver: loaded,
// connected, its parts' statements written into a problem, and the listing
// gives the values of the same circuit written as text.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "DiagramTestSupport.h"
#include "diagram/Diagram.h"
#include "diagram/DiagramFile.h"
#include "diagram/Part.h"
#include "CapturedRun.h"
#include "TempFolderTest.h"

namespace {

using namespace diagram;
namespace fs = std::filesystem;

// The rows of the listing's result table: the lines from the one naming the x
// column up to the run time, so the echoed problem text and the times are left
// out.
std::vector<std::string> ListingTableRows(const std::string& listing)
{
    std::vector<std::string> rows;
    std::istringstream in(listing);
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        if (line.find("X ...") != std::string::npos)
            inTable = true;
        if (line.rfind("Total seconds", 0) == 0)
            break;
        if (inTable && !line.empty())
            rows.push_back(line);
    }
    return rows;
}

std::string SolveListing(const std::string& folder, const std::string& name, const std::string& problemText)
{
    const std::string problem = folder + "/" + name + ".prb";
    const std::string output = folder + "/" + name + ".o";
    std::ofstream(problem) << problemText;
    const CapturedRun run = RunCaptured({MORVEX_SOLVER_PROGRAM, problem, "-o", output, "--hidden"}, output + ".log");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::ifstream in(output);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DrawnCircuitEndToEnd : public TempFolderTest {};

TEST_F(DrawnCircuitEndToEnd, TheDrawnRcLowPassGivesTheListingOfItsText)
{
    for (const char* file : {"rc_lowpass.dia", "rc.lbr"})
        fs::copy_file(diagram_test::FixturePath("rc_lowpass/") + file, Path(file));

    CFileLibrarySymbols libraries;
    CDDiagram diagram;
    diagram.LoadFile(Path("rc_lowpass.dia"), libraries, nullptr);
    diagram.BuildConnectivity();
    EXPECT_TRUE(diagram.GetMarkers().empty());

    std::string statements;
    for (const CDPart& part : diagram.GetParts()) {
        if (!part.HasType())
            continue;
        const std::string statement = part.WriteModelText(nullptr);
        EXPECT_FALSE(statement.empty()) << part.GetName();
        statements += statement + "\n";
    }
    EXPECT_EQ(statements,
              "E1 in = (time > 1m) & (time < 3m);\n"
              "R1 in-out = 1k;\n"
              "C1 out = 1u;\n");

    const std::string analysis = "\n*TR;\nTR 0 10m;\nPRINT V.C1, I.R1;\nRUN;\n*END;\n";
    const std::string heading = "*:RC low-pass filter driven by a 2 ms pulse\n*SYSTEM;\n";
    const std::string drawn = SolveListing(dir, "drawn", heading + statements + analysis);
    std::ifstream example(std::string(MORVEX_SOURCE_DIR) + "/examples/rc_lowpass.prb");
    const std::string written =
        SolveListing(dir, "written", std::string(std::istreambuf_iterator<char>(example), {}));
    const std::vector<std::string> rows = ListingTableRows(drawn);
    ASSERT_GT(rows.size(), 20u) << drawn;
    const std::vector<std::string> expected = ListingTableRows(written);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << "row " << i;
}

}  // namespace
