// Keys in a real vexdesk's diagram window: plus and minus of the main keyboard zoom, a copy pasted beside its
// original takes the next free names, and F1 in the Synchronize dialog opens
// that dialog's help.

#include "DiagramEndToEnd.h"
#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace e2e = vexdesk_e2e;

TEST(DiagramKeysEndToEnd, ZoomPasteAndSynchronizeHelpFromTheKeyboard)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const std::filesystem::path work = e2e::CopyRcDiagram(folders, "keys");
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    std::string diagram = e2e::WaitForDiagram(program, "\"diagram\":{");
    ASSERT_EQ(e2e::DiagramInt(diagram, "zoom"), 0) << diagram;
    // A click on an empty spot gives the window the keyboard.
    e2e::Click(program, 5, 5);

    struct Row {
        const char* key;
        int zoom;
    };
    for (const Row& row : {Row{"+", 1}, Row{"+", 2}, Row{"-", 1}, Row{"-", 0}}) {
        ASSERT_EQ(program.Ask(std::string("key ") + row.key), "ok") << row.key;
        diagram = e2e::DiagramField(program.Ask("state"));
        EXPECT_EQ(e2e::DiagramInt(diagram, "zoom"), row.zoom) << row.key << " " << diagram;
    }

    // Everything selected, copied and pasted: the copies take the next free
    // names.
    ASSERT_EQ(program.Ask("key Ctrl+A"), "ok");
    ASSERT_EQ(program.Ask("key Ctrl+C"), "ok");
    ASSERT_EQ(program.Ask("key Ctrl+V"), "ok");
    diagram = e2e::WaitForDiagram(program, "\"name\":\"R2\"");
    for (const char* part : {"{\"name\":\"R1\",\"value\":\"1k\"", "{\"name\":\"R2\",\"value\":\"1k\"",
                             "{\"name\":\"C2\",\"value\":\"1u\"", "{\"name\":\"E2\",\"value\":\"(time"})
        EXPECT_TRUE(e2e::Contains(diagram, part)) << part << " " << diagram;
    // The pasted labels too: no name is marked as used twice.
    EXPECT_TRUE(e2e::Contains(diagram, "\"labels\":[\"in\",\"out\",\"in1\",\"out1\"]")) << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "\"markers\":[]")) << diagram;

    // F1 in the Synchronize dialog: that dialog's own place in the help.
    ASSERT_EQ(program.Ask("help"), "none");
    ASSERT_EQ(program.Ask("cmd 6042"), "ok");
    const std::string state =
        e2e::AskUntil([&] { return program.Ask("state"); }, "\"template\":377", 600, e2e::kDiagramPause);
    ASSERT_TRUE(e2e::Contains(state, "\"template\":377")) << state;
    ASSERT_EQ(program.Ask("key F1"), "ok");
    EXPECT_EQ(program.Ask("help"), "topic 1173");
    ASSERT_EQ(program.Ask("press 2"), "ok");

    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
