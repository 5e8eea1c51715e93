// The way a newcomer draws a circuit in a real vexdesk with fresh settings,
// by keys and clicks: a new diagram, a source, a resistor turned with R
// before it is placed, a capacitor turned after it is placed, ground, the
// links, the values and a node name, Analysis > Nonlinear with two variables
// ticked and Ctrl+F5 to the plot; then Save As into another folder, a run
// there, and the drawing closed and opened again.

#include "AnalysisEndToEnd.h"
#include "DiagramEndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace e2e = vexdesk_e2e;
namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kNewcomerPause{100};

std::string NewcomerState(e2e::CChild& program, const std::string& part, int tries = 300)
{
    return e2e::AskUntil([&] { return program.Ask("state"); }, part, tries, kNewcomerPause);
}

// V.C1 in the listing's row of the time; -1 without such a row.
double NewcomerValueAt(const std::string& listing, double time)
{
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        double x = 0;
        double value = 0;
        if (fields >> x >> value && std::fabs(x - time) < time * 1e-9)
            return value;
    }
    return -1;
}

// Where the parts stand, the links and the labels of the diagram field: what
// a drawing is, without its view's scroll, its undo steps or the numbers its
// unnamed ground parts are shown with.
std::string NewcomerDrawing(const std::string& diagram)
{
    const std::size_t from = diagram.find("\"partPlaces\":");
    const std::size_t to = diagram.find(",\"multilinkEntries\"");
    const std::size_t labels = diagram.find("\"labels\":");
    const std::size_t notes = diagram.find(",\"notes\"");
    if (from == std::string::npos || to == std::string::npos || labels == std::string::npos ||
        notes == std::string::npos)
        return {};
    return diagram.substr(from, to - from) + "," + diagram.substr(labels, notes - labels);
}

const char* const kNewcomerParts[] = {"{\"name\":\"E1\",\"value\":\"1\",\"symbol\":\"Voltage Source\"}",
                                      "{\"name\":\"R1\",\"value\":\"1k\",\"symbol\":\"Resistor\"}",
                                      "{\"name\":\"C1\",\"value\":\"1u\",\"symbol\":\"Capacitor\"}"};

TEST(NewcomerDiagramEndToEnd, FromAnEmptySheetToThePlotAndAgainAfterSaveAs)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path data = folders.DataFolder();
    const fs::path elsewhere = folders.Folder("elsewhere");

    const auto started = std::chrono::steady_clock::now();
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";

    // File > New > Diagram named rc.
    std::string diagram = e2e::NewDiagram(program, "rc");
    ASSERT_FALSE(diagram.empty());
    // At zoom 0 a pixel is 10 units; the view may have scrolled meanwhile.
    const auto click = [&](int x, int y, const std::string& action = "click") {
        const std::string now = e2e::DiagramField(program.Ask("state"));
        const std::string at = std::to_string(x / 10 - e2e::DiagramInt(now, "scrollX")) + " " +
                               std::to_string(y / 10 - e2e::DiagramInt(now, "scrollY"));
        if (action == "click" || action == "double") {
            ASSERT_EQ(program.Ask("mouse press " + at), "ok");
            ASSERT_EQ(program.Ask("mouse release " + at), "ok");
        }
        if (action != "click") {
            ASSERT_EQ(program.Ask("mouse " + std::string(action == "double" ? "dblclick " : "rightclick ") + at), "ok");
        }
    };

    // The source; the resistor turned by R typed right after choosing it
    // (the Place Part window has the keys then); the capacitor turned after
    // it was placed, selected by a click on it; ground.
    ASSERT_EQ(program.Ask("cmd 6138"), "ok");
    NewcomerState(program, "\"placePart\":{\"shown\":true", 50);
    ASSERT_EQ(program.Ask("place basic Voltage Source"), "ok");
    click(1000, 2000);
    ASSERT_TRUE(e2e::WaitForActiveFrame(program));
    ASSERT_EQ(program.Ask("place basic Resistor"), "ok");
    ASSERT_EQ(program.Ask("syskey R"), "ok");
    click(1600, 1200);
    ASSERT_EQ(program.Ask("place basic Capacitor"), "ok");
    click(2400, 1800);
    ASSERT_EQ(program.Ask("syskey Escape"), "ok");
    click(2380, 1820);
    ASSERT_EQ(program.Ask("syskey R"), "ok");
    ASSERT_EQ(program.Ask("place basic Ground"), "ok");
    click(1000, 2600);
    diagram = e2e::DiagramField(program.Ask("state"));
    // Turned in place: every pin stays on the grid, so the links join.
    EXPECT_TRUE(e2e::Contains(diagram, "\"partPlaces\":[[1000,2000,0,0],[1600,1200,1,0],[2400,1800,1,0],"
                                       "[1000,2600,0,0]]"))
        << diagram;

    // The links, each chain ended by two right clicks.
    ASSERT_EQ(program.Ask("cmd 6039"), "ok");
    const std::vector<std::vector<std::pair<int, int>>> chains = {{{1000, 1800}, {1000, 1000}, {1600, 1000}},
                                                                  {{1600, 1400}, {1600, 1600}, {2400, 1600}},
                                                                  {{2400, 2000}, {2400, 2500}, {1000, 2500}},
                                                                  {{1000, 2200}, {1000, 2500}}};
    for (const auto& chain : chains) {
        ASSERT_EQ(program.Ask("cmd 6130"), "ok");
        for (const auto& [x, y] : chain)
            click(x, y);
        click(chain.back().first, chain.back().second, "right");
        click(chain.back().first, chain.back().second, "right");
    }
    // A node label on the input: it comes with a number for its name, and is
    // named by a double click on its name.
    ASSERT_EQ(program.Ask("cmd 6137"), "ok");
    click(1300, 1000);
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_TRUE(e2e::Contains(diagram, "\"labels\":[\"1\"]")) << diagram;
    ASSERT_EQ(program.Ask("cmd 6039"), "ok");
    click(1320, 880, "double");
    e2e::WaitForDialog(program, "Node Name Label");
    ASSERT_EQ(program.Ask("set 1117 in"), "ok");
    ASSERT_EQ(program.Ask("press 1"), "ok");
    // The values, each in its part's dialog.
    for (const auto& [x, y, value] : std::vector<std::tuple<int, int, std::string>>{
             {1000, 2000, "1"}, {1600, 1200, "1k"}, {2400, 1800, "1u"}}) {
        click(x, y, "double");
        const std::string asked = NewcomerState(program, "\"template\":307", 50);
        // The dialog reads the related text; no window of it comes up.
        EXPECT_FALSE(e2e::Contains(asked, "{\"title\":\"rc.prb")) << asked;
        ASSERT_EQ(program.Ask("set 1150 " + value), "ok");
        ASSERT_EQ(program.Ask("press 1"), "ok");
        e2e::WaitForNoDialog(program);
    }
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_EQ(e2e::SegmentCount(diagram, "links"), 8) << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "\"labels\":[\"in\"]")) << diagram;
    for (const char* part : kNewcomerParts)
        EXPECT_TRUE(e2e::Contains(diagram, part)) << diagram;

    // Analysis > Nonlinear: 5 ms at 501 points, V.C1 and in ticked in the
    // list of the drawing's variables.
    ASSERT_EQ(program.Ask("cmd 6003"), "ok");
    e2e::WaitForDialog(program, "Nonlinear Analysis");
    // No window of the text opens behind the sheet.
    const std::string behind = program.Ask("state");
    EXPECT_FALSE(e2e::Contains(behind, "{\"title\":\"rc.prb")) << behind;
    ASSERT_EQ(program.Ask("set 1131 5m"), "ok");
    ASSERT_EQ(program.Ask("check 1153 1"), "ok");
    ASSERT_EQ(program.Ask("tab 1"), "ok");
    const std::string sheet = NewcomerState(program, "\"template\":350", 50);
    ASSERT_TRUE(e2e::Contains(sheet, "{\"texts\":[\"in\",\"\"],\"depth\":0,\"kind\":0,\"selected\":false,"
                                     "\"checked\":false}"))
        << sheet;
    for (const char* row : {"6", "1"}) {  // V.C1, in
        ASSERT_EQ(program.Ask(std::string("select 1188 ") + row), "ok");
        ASSERT_EQ(program.Ask("key Space"), "ok");
    }
    ASSERT_EQ(program.Ask("press 1"), "ok");
    e2e::WaitForNoDialog(program);
    const std::string text = e2e::ReadText(data / "rc.prb");
    EXPECT_TRUE(e2e::Contains(text, "E1 in = 1;\nR1 in-1 = 1k;\nC1 1 = 1u;\n")) << text;
    EXPECT_TRUE(e2e::Contains(text, "TR 0 5m;\nPRINT(501) V.C1, in;\nRUN;")) << text;
    // The part dialogs and the analysis left no text window behind.
    std::string state = program.Ask("state");
    EXPECT_FALSE(e2e::Contains(state, "{\"title\":\"rc.prb")) << state;

    // Ctrl+F5 in the diagram: both columns, and one time constant after the
    // step V.C1 = 1 - 1/e.
    click(5000, 3000);
    ASSERT_EQ(program.Ask("syskey Ctrl+F5"), "ok");
    state = NewcomerState(program, "{\"title\":\"Plot: rc.o\",\"kind\":4");
    ASSERT_TRUE(e2e::Contains(state, "{\"title\":\"Plot: rc.o\",\"kind\":4")) << state;
    e2e::PrintTiming("first start to the plot", started);
    EXPECT_TRUE(e2e::Contains(state, "\"boxes\":[]")) << state;
    const std::string listing = e2e::ReadText(data / "rc.o");
    EXPECT_TRUE(e2e::Contains(listing, "1 ...    V.C1")) << listing;
    EXPECT_TRUE(e2e::Contains(listing, "2 ...    in")) << listing;
    EXPECT_NEAR(NewcomerValueAt(listing, 1e-3), 1 - std::exp(-1.0), 1e-3) << listing;
    const std::string drawing = NewcomerDrawing(diagram);
    ASSERT_FALSE(drawing.empty()) << diagram;

    // Save As into another folder: the text goes along, the document is
    // clean, and a run there computes the same.
    ASSERT_EQ(program.Ask("window Problem rc"), "ok");
    ASSERT_EQ(program.Ask("file " + (elsewhere / "rc2.dia").string()), "ok");
    ASSERT_EQ(program.Ask("cmd 57604"), "ok");
    state = NewcomerState(program, "{\"title\":\"Problem rc2\",\"kind\":5", 50);
    EXPECT_TRUE(e2e::Contains(state, "{\"title\":\"Problem rc2\",\"kind\":5")) << state;
    EXPECT_EQ(e2e::ReadText(elsewhere / "rc2.prb"), text);
    click(5000, 3000);
    ASSERT_EQ(program.Ask("syskey Ctrl+F5"), "ok");
    state = NewcomerState(program, "{\"title\":\"Plot: rc2.o\",\"kind\":4");
    ASSERT_TRUE(e2e::Contains(state, "{\"title\":\"Plot: rc2.o\",\"kind\":4")) << state;
    const std::string moved = e2e::ReadText(elsewhere / "rc2.o");
    EXPECT_NEAR(NewcomerValueAt(moved, 1e-3), NewcomerValueAt(listing, 1e-3), 1e-12) << moved;

    // Closing asks nothing; opened again, the drawing is the same.
    ASSERT_EQ(program.Ask("window Problem rc2"), "ok");
    ASSERT_EQ(program.Ask("cmd 57602"), "ok");
    for (int tries = 0; tries < 50 && e2e::Contains(state, "{\"title\":\"Problem rc2"); ++tries) {
        std::this_thread::sleep_for(kNewcomerPause);
        state = program.Ask("state");
    }
    EXPECT_FALSE(e2e::Contains(state, "{\"title\":\"Problem rc2")) << state;
    EXPECT_TRUE(e2e::Contains(state, "\"boxes\":[]")) << state;
    ASSERT_EQ(program.Ask("file " + (elsewhere / "rc2.dia").string()), "ok");
    ASSERT_EQ(program.Ask("cmd 57601"), "ok");
    const std::string reopened = e2e::WaitForDiagram(program, "\"title\":\"Problem rc2\"");
    EXPECT_EQ(NewcomerDrawing(reopened), drawing);
    for (const char* part : kNewcomerParts)
        EXPECT_TRUE(e2e::Contains(reopened, part)) << reopened;
    EXPECT_TRUE(e2e::Contains(reopened, "\"modified\":false")) << reopened;
    EXPECT_EQ(e2e::ReadText(elsewhere / "rc2.prb"), text);

    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

}  // namespace
