// Editing drawn circuits in a real vexdesk as a user does: a wired part
// turned and a source dragged keep their links straight and joined; a
// function inserted from the diagram serves a part's value in a run; a part
// without its symbol stops the run with its name; a singular run's listing
// tells its nodes by their pins; files of the wrong kind open in no window
// and stay as they were.

#include "AnalysisEndToEnd.h"
#include "DiagramEndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace e2e = vexdesk_e2e;
namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kEditPause{100};

std::string AskState(e2e::CChild& program, const std::string& part, int tries = 300)
{
    return e2e::AskUntil([&] { return program.Ask("state"); }, part, tries, kEditPause);
}

// Every link of the state's diagram runs horizontally or vertically.
bool AllLinksStraight(const std::string& diagram, std::string& slanted)
{
    const std::size_t start = diagram.find("\"links\":[");
    if (start == std::string::npos)
        return false;
    const std::string list = diagram.substr(start, diagram.find("]]", start) + 2 - start);
    const std::regex link("\\[(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)\\]");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), link); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m[1] != m[3] && m[2] != m[4])
            slanted += m.str() + " ";
    }
    return slanted.empty();
}

// The related text of the copied RC diagram, with a transient analysis
// printing V.C1, older than the drawing: nothing to take from it.
void WriteRcText(const fs::path& work, const std::string& statements, const std::string& end)
{
    std::ofstream(work / "rc.prb", std::ios::binary)
        << "*: RC\r\n*SYSTEM;\r\n" << statements << "*TR;\r\nTR 0 " << end << ";\r\nPRINT V.C1;\r\nRUN;\r\n*END;\r\n";
    fs::last_write_time(work / "rc.prb", fs::last_write_time(work / "rc.dia") - std::chrono::hours(1));
}

// Where the window shows a logical point, at zoom 0 (ten units a pixel).
struct ViewPoints {
    explicit ViewPoints(const std::string& diagram)
        : scrollX(e2e::DiagramInt(diagram, "scrollX")), scrollY(e2e::DiagramInt(diagram, "scrollY"))
    {
    }
    std::string operator()(int x, int y) const
    {
        return std::to_string(x / 10 - scrollX) + " " + std::to_string(y / 10 - scrollY);
    }
    int scrollX;
    int scrollY;
};

TEST(DiagramEditingEndToEnd, ATurnedPartAndADraggedSourceKeepTheirLinksStraightAndJoined)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = e2e::CopyRcDiagram(folders, "diagrams");

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    std::string diagram = e2e::WaitForDiagram(program, "\"diagram\":{");
    const ViewPoints at(diagram);

    // R1 clicked and turned with R: its pins go up and down, and the links
    // from "in" and to "out" follow them.
    ASSERT_EQ(program.Ask("mouse press " + at(1000, -1000)), "ok");
    ASSERT_EQ(program.Ask("mouse release " + at(1000, -1000)), "ok");
    ASSERT_EQ(program.Ask("key R"), "ok");
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_TRUE(e2e::Contains(diagram, "[1000,-1000,1,0]")) << diagram;
    std::string slanted;
    EXPECT_TRUE(AllLinksStraight(diagram, slanted)) << slanted << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "\"markers\":[]")) << diagram;

    // The source dragged one step right: the link down to the ground's pin
    // stays vertical, and a short link joins it to the pin.
    ASSERT_EQ(program.Ask("mouse press " + at(0, 50)), "ok");
    ASSERT_EQ(program.Ask("mouse move " + at(50, 50)), "ok");
    ASSERT_EQ(program.Ask("mouse move " + at(100, 50)), "ok");
    ASSERT_EQ(program.Ask("mouse release " + at(100, 50)), "ok");
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_TRUE(e2e::Contains(diagram, "\"partPlaces\":[[100,0,0,0]")) << diagram;
    slanted.clear();
    EXPECT_TRUE(AllLinksStraight(diagram, slanted)) << slanted << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "[100,200,100,900]")) << diagram;

    // Synchronize writes the circuit as drawn: R1 still joins in and out.
    ASSERT_EQ(program.Ask("cmd 6042"), "ok");
    AskState(program, "\"title\":\"Diagram vs. Text Synchronization\"", 50);
    ASSERT_EQ(program.Ask("answer 6"), "ok");
    ASSERT_EQ(program.Ask("press 1"), "ok");
    const std::string text = e2e::AskUntil([&] { return program.Ask("doctext"); }, "C1", 100, kEditPause);
    EXPECT_TRUE(e2e::Contains(text, "R1 in-out = 1k;")) << text;
    EXPECT_TRUE(e2e::Contains(text, "C1 out = 1u;")) << text;

    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

TEST(DiagramEditingEndToEnd, AFunctionInsertedFromTheDiagramServesAPartsValueInTheRun)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = e2e::CopyRcDiagram(folders, "diagrams");
    WriteRcText(work, "E1 in = (time > 1m) & (time < 3m);\r\nR1 in-out = 1k;\r\nC1 out = 1u;\r\n", "5m");

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    std::string diagram = e2e::WaitForDiagram(program, "\"diagram\":{");
    const ViewPoints at(diagram);

    // Insert > Polynomial by coefficients from the diagram: g, constant 1.
    ASSERT_EQ(program.Ask("cmd 6189"), "ok");
    ASSERT_TRUE(e2e::Contains(e2e::WaitForDialog(program, "Insert Function"), "Insert Function"));
    ASSERT_EQ(program.Ask("set 1106 g"), "ok");
    ASSERT_EQ(program.Ask("press 1185"), "ok");
    ASSERT_EQ(program.Ask("cell 1188 0 1 1"), "ok");
    ASSERT_EQ(program.Ask("press d1185"), "ok");
    ASSERT_TRUE(e2e::Contains(e2e::WaitForDialog(program, "Insert Function"), "Insert Function"));
    ASSERT_EQ(program.Ask("press 2"), "ok");
    e2e::WaitForNoDialog(program);
    std::string text = e2e::AskUntil([&] { return e2e::ReadText(work / "rc.prb"); }, "POLY", 100, kEditPause);
    // Before the parts' statements, which may then use it.
    EXPECT_TRUE(e2e::Contains(text, "*SYSTEM;\r\ng /POLY/ 1;\r\nE1 in")) << text;

    // E1 = 10*g(time) through its value tag.
    const std::string tag = at(200, 120);
    ASSERT_EQ(program.Ask("mouse press " + tag), "ok");
    ASSERT_EQ(program.Ask("mouse release " + tag), "ok");
    ASSERT_EQ(program.Ask("mouse dblclick " + tag), "ok");
    AskState(program, "\"template\":307", 150);
    ASSERT_EQ(program.Ask("set 1150 10*g(time)"), "ok");
    ASSERT_EQ(program.Ask("press 1"), "ok");
    diagram = e2e::DiagramField(AskState(program, "\"dialogs\":[]", 150));
    EXPECT_TRUE(e2e::Contains(diagram, "{\"name\":\"E1\",\"value\":\"10*g(time)\"")) << diagram;

    // F5: the run takes the function; C1 charges towards 10 V with 1 ms.
    ASSERT_EQ(program.Ask("cmd 6156"), "ok");
    AskState(program, "{\"title\":\"rc.o\",\"kind\":3,\"active\":true}");
    const std::string listing = e2e::ReadText(work / "rc.o");
    EXPECT_FALSE(e2e::Contains(listing, "precedes its specification")) << listing;
    std::istringstream lines(listing);
    std::string line;
    double time = -1;
    double value = 0;
    const std::regex row("^\\s*([-+0-9.e]+)\\s+([-+0-9.e]+)\\s*\\r?$");
    std::smatch m;
    while (std::getline(lines, line))
        if (std::regex_match(line, m, row)) {
            time = std::stod(m[1]);
            value = std::stod(m[2]);
        }
    EXPECT_NEAR(time, 5e-3, 1e-9) << listing;
    EXPECT_NEAR(value, 10 * (1 - std::exp(-5.0)), 1e-2) << listing;

    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

TEST(DiagramEditingEndToEnd, ARunWithAPartWithoutItsSymbolStopsAndNamesThePart)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = e2e::CopyRcDiagram(folders, "diagrams");
    // R1 was drawn with a symbol LoadR that no library holds any more.
    std::string drawing = e2e::ReadText(work / "rc.dia");
    const std::size_t from = drawing.find("Resistor");
    ASSERT_NE(from, std::string::npos);
    drawing.replace(from, 8, "LoadR");
    std::ofstream(work / "rc.dia", std::ios::binary) << drawing;
    WriteRcText(work, "E1 in = 1;\r\nR1 in-out = 1k;\r\nC1 out = 1u;\r\n", "1m");

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    e2e::WaitForDiagram(program, "\"diagram\":{");
    ASSERT_EQ(program.Ask("cmd 6156"), "ok");
    const std::string state = AskState(program, "The diagram is not run", 100);
    EXPECT_TRUE(e2e::Contains(state, "R1: Symbol LoadR is missing from library rc")) << state;
    EXPECT_FALSE(fs::exists(work / "rc.o"));

    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

// A resistor left unwired makes the run singular; the listing tells the
// nodes the message names by the pins on them.
TEST(DiagramEditingEndToEnd, ASingularRunsListingTellsItsNodesByThePinsOnThem)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = e2e::CopyRcDiagram(folders, "diagrams");
    std::ofstream(work / "rc.dia", std::ios::app | std::ios::binary)
        << "part \"rc\" Resistor 3000 -2000 0 \"R2\" 1 0 -120 \"1k\" 1 0 100\n";
    WriteRcText(work, "E1 in = 1;\r\nR1 in-out = 1k;\r\nC1 out = 1u;\r\n", "1m");

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    e2e::WaitForDiagram(program, "\"R2\"");
    ASSERT_EQ(program.Ask("cmd 6156"), "ok");
    AskState(program, "{\"title\":\"rc.o\",\"kind\":3,\"active\":true}");
    const std::string listing = e2e::ReadText(work / "rc.o");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(listing, m, std::regex("singular - check variable\\(s\\) V\\.(\\d+), V\\.(\\d+)")))
        << listing;
    const std::string first = m[1];
    const std::string second = m[2];
    EXPECT_TRUE(e2e::Contains(listing, ": node " + first + " - pin a of R2")) << listing;
    EXPECT_TRUE(e2e::Contains(listing, ": node " + second + " - pin b of R2")) << listing;
    // The related text stays as the user keeps it.
    EXPECT_FALSE(e2e::Contains(e2e::ReadText(work / "rc.prb"), ": node")) << e2e::ReadText(work / "rc.prb");

    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

TEST(DiagramEditingEndToEnd, FilesOfTheWrongKindOpenInNoWindowAndStayAsTheyWere)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = e2e::CopyRcDiagram(folders, "diagrams");
    const std::string drawing = e2e::ReadText(work / "rc.dia");
    const std::string library = e2e::ReadText(work / "rc.lbr");
    std::ofstream(work / "drawing.lbr", std::ios::binary) << drawing;
    std::ofstream(work / "symbols.dia", std::ios::binary) << library;

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    for (const char* name : {"drawing.lbr", "symbols.dia"}) {
        ASSERT_EQ(program.Ask("file " + (work / name).string()), "ok");
        ASSERT_EQ(program.Ask("cmd 57601"), "ok");
    }
    const std::string state = AskState(program, "symbols.dia: not a diagram file", 100);
    EXPECT_TRUE(e2e::Contains(state, "drawing.lbr: not a symbol library file")) << state;
    EXPECT_TRUE(e2e::Contains(state, "symbols.dia: not a diagram file")) << state;
    EXPECT_FALSE(e2e::Contains(state, "\"title\":\"drawing")) << state;
    EXPECT_FALSE(e2e::Contains(state, "\"title\":\"Problem symbols")) << state;
    EXPECT_TRUE(e2e::Contains(state, "\"diagram\":null")) << state;

    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
    EXPECT_EQ(e2e::ReadText(work / "drawing.lbr"), drawing);
    EXPECT_EQ(e2e::ReadText(work / "symbols.dia"), library);
}

}  // namespace
