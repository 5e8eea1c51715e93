// Selecting and moving in the diagram window of a real vexdesk: a rubber
// band takes two parts, R turns them, Delete removes them and Ctrl+Z brings
// them back; dragging the source moves the corner of its links so that the
// horizontal one stays horizontal.

#include "DiagramEndToEnd.h"
#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace e2e = vexdesk_e2e;

TEST(DiagramSelectionEndToEnd, BandRotateDeleteUndoAndDrag)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const std::filesystem::path work = e2e::CopyRcDiagram(folders, "diagrams");

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    std::string diagram = e2e::WaitForDiagram(program, "\"diagram\":{");
    ASSERT_TRUE(e2e::Contains(diagram, "\"partPlaces\":[[0,0,0,0],[1000,-1000,0,0],[2000,0,0,0]")) << diagram;
    const int scrollX = e2e::DiagramInt(diagram, "scrollX");
    const int scrollY = e2e::DiagramInt(diagram, "scrollY");
    // Logical points to the window's points at zoom 0 (10 units a pixel).
    const auto at = [&](int x, int y) {
        return std::to_string(x / 10 - scrollX) + " " + std::to_string(y / 10 - scrollY);
    };

    // A band from empty ground around R1 and C1 (not the source or the grounds).
    ASSERT_EQ(program.Ask("mouse press " + at(700, -1300)), "ok");
    ASSERT_EQ(program.Ask("mouse move " + at(1500, -500)), "ok");
    ASSERT_EQ(program.Ask("mouse move " + at(2400, 400)), "ok");
    ASSERT_EQ(program.Ask("mouse release " + at(2400, 400)), "ok");
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_GE(e2e::DiagramInt(diagram, "selection"), 2) << diagram;
    const int undoBefore = e2e::DiagramInt(diagram, "undoIndex");

    ASSERT_EQ(program.Ask("key R"), "ok");
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_EQ(e2e::DiagramInt(diagram, "undoIndex"), undoBefore + 1) << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "\"partPlaces\":[[0,0,0,0],[")) << diagram;
    EXPECT_FALSE(e2e::Contains(diagram, "[1000,-1000,0,0]")) << diagram;
    EXPECT_FALSE(e2e::Contains(diagram, "[2000,0,0,0]")) << diagram;

    ASSERT_EQ(program.Ask("key Delete"), "ok");
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_EQ(e2e::DiagramInt(diagram, "selection"), 0) << diagram;
    EXPECT_FALSE(e2e::Contains(diagram, "\"R1\"")) << diagram;
    EXPECT_FALSE(e2e::Contains(diagram, "\"C1\"")) << diagram;

    ASSERT_EQ(program.Ask("key Ctrl+Z"), "ok");
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_TRUE(e2e::Contains(diagram, "\"R1\"")) << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "\"C1\"")) << diagram;
    EXPECT_EQ(e2e::DiagramInt(diagram, "undoIndex"), undoBefore + 1) << diagram;

    // The source dragged one step right: the corner above it follows, so
    // the link from it to the label "in" stays horizontal and the one down
    // to the source stays vertical. (The turned R1's pin joins that link
    // at (300, -1000), cutting it in two.)
    ASSERT_EQ(program.Ask("mouse press " + at(0, 50)), "ok");
    ASSERT_EQ(program.Ask("mouse move " + at(50, 50)), "ok");
    ASSERT_EQ(program.Ask("mouse move " + at(100, 50)), "ok");
    ASSERT_EQ(program.Ask("mouse release " + at(100, 50)), "ok");
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_TRUE(e2e::Contains(diagram, "\"partPlaces\":[[100,0,0,0]")) << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "[100,-1000,300,-1000]")) << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "[300,-1000,400,-1000]")) << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "[100,-1000,100,-200]")) << diagram;
    EXPECT_EQ(e2e::DiagramInt(diagram, "undoIndex"), undoBefore + 2) << diagram;

    ASSERT_EQ(program.Ask("cmd 57603"), "ok");  // Save
    e2e::WaitForDiagram(program, "\"modified\":false");
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
    const std::string saved = e2e::ReadText(work / "rc.dia");
    EXPECT_TRUE(e2e::Contains(saved, "part \"rc\" Source 100 0 0")) << saved;
}

}  // namespace
