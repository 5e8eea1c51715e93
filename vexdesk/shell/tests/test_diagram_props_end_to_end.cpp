// Editing a part's value in a real vexdesk: a double click on R1's value
// tag opens the element dialog with the focus in the parameter field, and
// OK gives R1 the new value as one undo step.

#include "DiagramEndToEnd.h"
#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace e2e = vexdesk_e2e;

std::string WaitForPropsDialog(e2e::CChild& program, const std::string& part)
{
    return e2e::AskUntil([&] { return program.Ask("state"); }, part, 150, e2e::kDiagramPause);
}

TEST(DiagramPropsEndToEnd, DoubleClickOnTheValueTagEditsTheValue)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const std::filesystem::path work = e2e::CopyRcDiagram(folders, "diagrams");

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    std::string diagram = e2e::WaitForDiagram(program, "\"diagram\":{");
    const int scrollX = e2e::DiagramInt(diagram, "scrollX");
    const int scrollY = e2e::DiagramInt(diagram, "scrollY");
    const int undoBefore = e2e::DiagramInt(diagram, "undoIndex");
    // R1 stands at (1000, -1000); its value tag "1k" 100 units below.
    const std::string at =
        std::to_string(1000 / 10 - scrollX) + " " + std::to_string(-900 / 10 - scrollY);

    ASSERT_EQ(program.Ask("mouse press " + at), "ok");
    ASSERT_EQ(program.Ask("mouse release " + at), "ok");
    ASSERT_EQ(program.Ask("mouse dblclick " + at), "ok");
    std::string state = WaitForPropsDialog(program, "\"template\":307");
    ASSERT_TRUE(e2e::Contains(state, "\"1150\":{\"text\":\"1k\"")) << state;
    // The parameter field has the focus with its text selected: a key
    // replaces it.
    ASSERT_EQ(program.Ask("key 3"), "ok");
    state = program.Ask("state");
    EXPECT_TRUE(e2e::Contains(state, "\"1150\":{\"text\":\"3\"")) << state;

    ASSERT_EQ(program.Ask("set 1150 2k"), "ok");
    ASSERT_EQ(program.Ask("press 1"), "ok");
    state = WaitForPropsDialog(program, "\"dialogs\":[]");
    diagram = e2e::DiagramField(state);
    EXPECT_TRUE(e2e::Contains(diagram, "{\"name\":\"R1\",\"value\":\"2k\"")) << diagram;
    EXPECT_EQ(e2e::DiagramInt(diagram, "undoIndex"), undoBefore + 1) << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "\"modified\":true")) << diagram;

    // Undo gives the old value back.
    ASSERT_EQ(program.Ask("cmd 57643"), "ok");
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_TRUE(e2e::Contains(diagram, "{\"name\":\"R1\",\"value\":\"1k\"")) << diagram;

    ASSERT_EQ(program.Ask("answer 7"), "ok");  // do not save
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

// The dialog opened on R1's body has the focus in the name: Tab goes on to
// the parameter field, so a value typed after it is R1's value; what is
// typed on the box beside the field goes into the field too.
TEST(DiagramPropsEndToEnd, AValueTypedAfterTabIsKept)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const std::filesystem::path work = e2e::CopyRcDiagram(folders, "tabs");

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    std::string diagram = e2e::WaitForDiagram(program, "\"diagram\":{");
    const std::string at = std::to_string(1000 / 10 - e2e::DiagramInt(diagram, "scrollX")) + " " +
                           std::to_string(-1000 / 10 - e2e::DiagramInt(diagram, "scrollY"));
    ASSERT_EQ(program.Ask("mouse press " + at), "ok");
    ASSERT_EQ(program.Ask("mouse release " + at), "ok");
    ASSERT_EQ(program.Ask("mouse dblclick " + at), "ok");
    std::string state = WaitForPropsDialog(program, "\"template\":307");
    ASSERT_TRUE(e2e::Contains(state, "\"1117\":{\"text\":\"R1\"")) << state;
    for (const char* key : {"Tab", "4", "7", "k"})
        ASSERT_EQ(program.Ask(std::string("key ") + key), "ok") << key;
    state = program.Ask("state");
    EXPECT_TRUE(e2e::Contains(state, "\"1150\":{\"text\":\"47k\"")) << state;
    EXPECT_TRUE(e2e::Contains(state, "\"1117\":{\"text\":\"R1\"")) << state;
    // On to the box that shows the value: a digit typed there is no tick.
    for (const char* key : {"Tab", "2", "2", "k"})
        ASSERT_EQ(program.Ask(std::string("key ") + key), "ok") << key;
    state = program.Ask("state");
    EXPECT_TRUE(e2e::Contains(state, "\"1150\":{\"text\":\"22k\"")) << state;
    EXPECT_TRUE(e2e::Contains(state, "\"1053\":{\"text\":\"&Parameter:\",\"enabled\":true,\"checked\":true}"))
        << state;

    ASSERT_EQ(program.Ask("press 1"), "ok");
    state = WaitForPropsDialog(program, "\"dialogs\":[]");
    diagram = e2e::DiagramField(state);
    EXPECT_TRUE(e2e::Contains(diagram, "{\"name\":\"R1\",\"value\":\"22k\"")) << diagram;

    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

}  // namespace
