// Runs the real vexdesk program on a virtual display and drives it through its test
// hook on standard input and output.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace {

using vexdesk_e2e::CChild;
using vexdesk_e2e::Contains;

TEST(EndToEnd, MainFrameThroughTheTestHook)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;

    vexdesk_e2e::CIsolatedFolders folders;
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));

    const std::string state = program.Ask("state");
    ASSERT_FALSE(state.empty()) << "no answer from vexdesk";
    EXPECT_TRUE(Contains(state, "\"title\":\"Morvex Shell\"")) << state;
    EXPECT_TRUE(Contains(state, "\"menus\":[\"&File\",\"&View\",\"&Tools\",\"&Window\",\"&Help\"]")) << state;
    EXPECT_TRUE(Contains(state, "\"toolbars\":[{\"title\":\"Basic\",\"visible\":true,\"buttons\":4,")) << state;
    EXPECT_TRUE(Contains(state, "\"status\":[\"Ready\",")) << state;
    EXPECT_TRUE(Contains(state, "\"windows\":[],\"activeViewKind\":0")) << state;
    EXPECT_TRUE(Contains(state, "\"boxes\":[]")) << state;

    // A command of a window that is not open is refused.
    EXPECT_EQ(program.Ask("cmd 6001"), "error disabled 6001");

    EXPECT_EQ(program.Ask("throw"), "ok");
    const std::string after = program.Ask("state");
    EXPECT_TRUE(Contains(after, "\"boxes\":[{\"text\":\"Error:\\ntest hook: a handler failed\",\"style\":0,"))
        << after;
    EXPECT_TRUE(Contains(after, "\"enabled\":true")) << after;
    // The frame's own commands still run after the failure: View Toolbar.
    EXPECT_EQ(program.Ask("cmd 59392"), "ok");
    const std::string hidden = program.Ask("state");
    EXPECT_TRUE(Contains(hidden, "{\"title\":\"Basic\",\"visible\":false,")) << hidden;

    const std::size_t paint = after.find("\"firstPaintMs\":");
    ASSERT_NE(paint, std::string::npos);
    std::cout << "[ timing ] vexdesk start to first paint: " << after.substr(paint + 15, after.size() - paint - 16)
              << " ms\n";

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
