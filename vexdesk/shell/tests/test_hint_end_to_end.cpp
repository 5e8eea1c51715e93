// The About box and a hint in the real program on a virtual display, driven
// through the test hook.

#include "EndToEnd.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using vexdesk_e2e::CChild;
using vexdesk_e2e::Contains;

// The "[x,y]" of a hint answer; false when there is none.
bool PositionOf(const std::string& answer, int& x, int& y)
{
    const std::size_t at = answer.find("\"position\":[");
    // The search comes first, so an answer without the field, such as "none", gives false before
    // any scan. The scan must fill both numbers: "[120,80]" returns 2 and succeeds, while a lone
    // "[120" returns 1 and fails.
    return at != std::string::npos && std::sscanf(answer.c_str() + at, "\"position\":[%d,%d]", &x, &y) == 2;
}

TEST(HintEndToEnd, AboutBoxAndADraggedHintThatIsNotShownAgain)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    // Declared outside the block below, so both runs of the program use the same folders and the
    // second one reads what the first one saved.
    vexdesk_e2e::CIsolatedFolders folders;
    const auto pause = std::chrono::milliseconds(100);
    {
        CChild program;
        ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
        ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";

        EXPECT_EQ(program.Ask("cmd 57664"), "ok");
        // The box may be listed a little after the command has answered, so the state is asked
        // again, up to 50 times with 100 ms between.
        const std::string about = vexdesk_e2e::AskUntil([&] { return program.Ask("state"); },
                                                        "\"title\":\"About Morvex Shell\"", 50, pause);
        EXPECT_TRUE(Contains(about, "\"template\":300,\"modal\":true")) << about;
        EXPECT_TRUE(Contains(about, "\"1394\":{\"text\":\"Morvex Shell v4.0.1\"")) << about;
        EXPECT_TRUE(Contains(about, "\"1067\":{\"text\":\"Release date: February 22, 2015\"")) << about;
        // The box is modal, so it has to be gone from the list of dialogs before the hint is asked
        // for.
        EXPECT_EQ(program.Ask("press 1"), "ok");
        const std::string closed = vexdesk_e2e::AskUntil([&] { return program.Ask("state"); }, "\"dialogs\":[]", 50,
                                                         pause);
        EXPECT_TRUE(Contains(closed, "\"dialogs\":[]")) << closed;

        EXPECT_EQ(program.Ask("hint 3233 DocHintProblem"), "ok");
        const std::string shown = vexdesk_e2e::AskUntil([&] { return program.Ask("hint"); }, "\"text\"", 50, pause);
        EXPECT_TRUE(Contains(shown, "{\"text\":\"To get help about this editor, press F1.\",\"mode\":0,")) << shown;
        int x = 0;
        int y = 0;
        ASSERT_TRUE(PositionOf(shown, x, y)) << shown;
        const std::string state = program.Ask("state");
        EXPECT_TRUE(Contains(state, "\"template\":341,\"modal\":false")) << state;

        // The drag is relative: a hint shown at [500,300] has to answer [540,270] afterwards.
        EXPECT_EQ(program.Ask("hintdrag 40 -30"), "ok");
        int draggedX = 0;
        int draggedY = 0;
        const std::string dragged = program.Ask("hint");
        ASSERT_TRUE(PositionOf(dragged, draggedX, draggedY)) << dragged;
        EXPECT_EQ(draggedX, x + 40);
        EXPECT_EQ(draggedY, y - 30);
        // An unknown button only gives an error; the hint stays up, so the next press still finds
        // it.
        EXPECT_EQ(program.Ask("hintpress yes"), "error no button yes");
        EXPECT_EQ(program.Ask("hintpress close 1"), "ok");
        EXPECT_EQ(vexdesk_e2e::AskUntil([&] { return program.Ask("hint"); }, "none", 50, pause), "none");
        EXPECT_EQ(program.Ask("close"), "ok");
        EXPECT_EQ(program.Wait(), 0);

        // The store is read after the program has ended, so settings written on the way out are in
        // it too.
        const std::string store = vexdesk::test::ReadAll(folders.StoreFile());
        EXPECT_TRUE(Contains(store, "[Layout\\DoNotShow]\n\"DocHintProblem\"=dword:00000001")) << store;
        // The position is kept as one string, not two numbers, and it is the place after the drag.
        EXPECT_TRUE(Contains(store, "[Layout\\Dialogs\\Hint]\n\"position\"=\"[" + std::to_string(x + 40) + "," +
                                        std::to_string(y - 30) + "]\""))
            << store;
    }

    CChild again;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(again));
    ASSERT_FALSE(again.Ask("state").empty()) << "no answer from vexdesk";
    EXPECT_EQ(again.Ask("hint 3233 DocHintProblem"), "ok");
    // The request's call runs before the next line.
    EXPECT_EQ(again.Ask("hint"), "none");
    EXPECT_EQ(again.Ask("close"), "ok");
    EXPECT_EQ(again.Wait(), 0);
    // A run that showed no hint must leave the position saved by the first run in place.
    const std::string store = vexdesk::test::ReadAll(folders.StoreFile());
    EXPECT_TRUE(Contains(store, "\"position\"=\"[")) << store;
}

}  // namespace
