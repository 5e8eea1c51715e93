// The diagram window of a real vexdesk: a junction and a link drawn with the
// mouse, the link taken back with Ctrl+Z, zoom and scroll saved in the
// global layout and brought back by a restart; a diagram whose library
// lacks a symbol that another library holds asks in the Missing Symbol
// dialog, and taking that library modifies the document.

#include "DiagramEndToEnd.h"
#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

namespace e2e = vexdesk_e2e;

using e2e::DiagramField;
using e2e::DiagramInt;
using e2e::SegmentCount;
using e2e::WaitForDiagram;
using e2e::Click;
using e2e::kDiagramPause;

void Close(e2e::CChild& program)
{
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

TEST(DiagramWindowEndToEnd, DrawUndoZoomAndComeBackAfterARestart)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const std::filesystem::path work = e2e::CopyRcDiagram(folders, "diagrams");
    // A rectangle far off gives the window room to scroll.
    std::ofstream(work / "rc.dia", std::ios::binary | std::ios::app) << "rectangle 20000 15000 20500 15500 dashed\n";
    {
        e2e::CChild program;
        ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
        std::string diagram = WaitForDiagram(program, "\"diagram\":{");
        // The labels cut two of the six links in the file.
        ASSERT_EQ(SegmentCount(diagram, "links"), 8) << diagram;
        EXPECT_TRUE(e2e::Contains(diagram, "{\"name\":\"R1\",\"value\":\"1k\",\"symbol\":\"Resistor\"}")) << diagram;
        EXPECT_TRUE(e2e::Contains(diagram, "\"modified\":false")) << diagram;
        EXPECT_EQ(DiagramInt(diagram, "zoom"), 0);
        // The diagram reaches left of and above the origin: the window opens
        // scrolled to its top-left corner. Clicks go to logical points
        // through that scroll.
        const int scrollX = DiagramInt(diagram, "scrollX");
        const int scrollY = DiagramInt(diagram, "scrollY");
        EXPECT_LT(scrollX, 0) << diagram;
        EXPECT_LT(scrollY, -100) << diagram;
        const auto at = [&](int x, int y, const std::string& modifiers = {}) {
            Click(program, x / 10 - scrollX, y / 10 - scrollY, modifiers);
        };

        // A link across the one from (2000, 200) to (2000, 900): two clicks,
        // then two right clicks end the chain and the mode. At zoom 0 a
        // pixel is 10 units.
        ASSERT_EQ(program.Ask("cmd 6130"), "ok");
        program.Ask("state");
        at(1000, 500);
        at(3000, 500);
        diagram = DiagramField(program.Ask("state"));
        EXPECT_EQ(SegmentCount(diagram, "links"), 9) << diagram;
        EXPECT_TRUE(e2e::Contains(diagram, "[1000,500,3000,500]")) << diagram;
        EXPECT_EQ(DiagramInt(diagram, "mode"), 1) << diagram;
        EXPECT_TRUE(e2e::Contains(diagram, "\"modified\":true")) << diagram;
        at(3000, 500, " right");
        at(3000, 500, " right");
        diagram = DiagramField(program.Ask("state"));
        EXPECT_EQ(DiagramInt(diagram, "mode"), 0) << diagram;

        // A junction where they cross cuts both.
        ASSERT_EQ(program.Ask("cmd 6135"), "ok");
        program.Ask("state");
        at(2000, 500);
        diagram = DiagramField(program.Ask("state"));
        EXPECT_EQ(DiagramInt(diagram, "mode"), 3) << diagram;
        EXPECT_EQ(SegmentCount(diagram, "links"), 11) << diagram;
        EXPECT_TRUE(e2e::Contains(diagram, "[2000,500,3000,500]")) << diagram;
        EXPECT_EQ(DiagramInt(diagram, "undoIndex"), 2) << diagram;

        // Ctrl+Z takes the junction back, then the link.
        ASSERT_EQ(program.Ask("key Ctrl+Z"), "ok");
        ASSERT_EQ(program.Ask("key Ctrl+Z"), "ok");
        diagram = DiagramField(program.Ask("state"));
        EXPECT_EQ(SegmentCount(diagram, "links"), 8) << diagram;
        EXPECT_FALSE(e2e::Contains(diagram, "[1000,500,3000,500]")) << diagram;
        EXPECT_EQ(DiagramInt(diagram, "undoIndex"), 0) << diagram;
        EXPECT_TRUE(e2e::Contains(diagram, "\"modified\":false")) << diagram;
        EXPECT_TRUE(e2e::Contains(diagram, "\"title\":\"Problem rc (RC low-pass filter driven by a 2 ms pulse)\""))
            << diagram;
        // Redo brings the link again.
        ASSERT_EQ(program.Ask("key Ctrl+Y"), "ok");
        diagram = DiagramField(program.Ask("state"));
        EXPECT_EQ(SegmentCount(diagram, "links"), 9) << diagram;

        ASSERT_EQ(program.Ask("cmd 6213"), "ok");
        program.Ask("state");
        ASSERT_EQ(program.Ask("cmd 6213"), "ok");
        program.Ask("state");
        ASSERT_EQ(program.Ask("diagramscroll 40 30"), "ok");
        diagram = DiagramField(program.Ask("state"));
        EXPECT_EQ(DiagramInt(diagram, "zoom"), 2) << diagram;
        EXPECT_EQ(DiagramInt(diagram, "scrollX"), 40) << diagram;
        EXPECT_EQ(DiagramInt(diagram, "scrollY"), 30) << diagram;

        ASSERT_EQ(program.Ask("cmd 57603"), "ok");  // Save
        diagram = WaitForDiagram(program, "\"modified\":false");
        EXPECT_TRUE(e2e::Contains(diagram, "\"modified\":false")) << diagram;
        Close(program);
    }
    const std::string saved = e2e::ReadText(work / "rc.dia");
    EXPECT_TRUE(e2e::Contains(saved, "connector 1000 500 3000 500\n")) << saved;

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program));
    const std::string restored = WaitForDiagram(program, "\"diagram\":{");
    EXPECT_EQ(DiagramInt(restored, "zoom"), 2) << restored;
    EXPECT_EQ(DiagramInt(restored, "scrollX"), 40) << restored;
    EXPECT_EQ(DiagramInt(restored, "scrollY"), 30) << restored;
    EXPECT_EQ(SegmentCount(restored, "links"), 9) << restored;
    Close(program);
}

TEST(DiagramWindowEndToEnd, MissingSymbolIsTakenFromAnotherLibrary)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const std::filesystem::path work = folders.Folder("missing");
    const std::string data = std::string(MORVEX_SOURCE_DIR) + "/diagram/tests/data/";
    std::filesystem::copy_file(data + "rc_lowpass/rc.lbr", work / "rc.lbr");
    std::filesystem::copy_file(data + "Electric.lbr", work / "Electric.lbr");
    // "rc" has no Motor; Electric has.
    std::ofstream(work / "motor.dia", std::ios::binary) << "title \"motor\"\n"
                                                            "part \"rc\" Motor 0 0 0 \"M1\" 1 150 0 \"\" 1 150 100\n"
                                                            "part \"rc\" Ground 0 1000 0\n";

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program));
    ASSERT_EQ(program.Ask("file " + (work / "motor.dia").string()), "ok");
    ASSERT_EQ(program.Ask("cmd 57601"), "ok");
    const std::string asked =
        e2e::AskUntil([&] { return program.Ask("state"); }, "\"template\":394", 600, kDiagramPause);
    ASSERT_TRUE(e2e::Contains(asked, "\"template\":394")) << asked;
    // No library is proposed: the user picks Electric, then OK.
    ASSERT_EQ(program.Ask("select 1188 0"), "ok");
    ASSERT_EQ(program.Ask("press 1"), "ok");
    const std::string diagram = WaitForDiagram(program, "\"symbol\":\"Motor\"");
    EXPECT_TRUE(e2e::Contains(diagram, "{\"name\":\"M1\",\"value\":\"\",\"symbol\":\"Motor\"}")) << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "\"modified\":true")) << diagram;
    ASSERT_EQ(program.Ask("close"), "ok");
    // The modified diagram asks to be saved; the default answer keeps it.
    program.Wait();
}

}  // namespace
