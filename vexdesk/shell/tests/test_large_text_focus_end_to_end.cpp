// A large problem text is checked beside the window thread when its window
// loses the focus to another window, as after a change: the window thread
// never parses it nor waits for its parse.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "utils/testsupport/LargeProblem.h"

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

TEST(LargeTextFocusEndToEnd, ALargeTextLosingTheFocusIsCheckedBesideTheWindow)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path problem = fs::path(folders.Folder("models")) / "large.prb";
    std::ofstream(problem, std::ios::binary) << qor_testsupport::MakeLargeProblem(3u << 19);

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    const auto state = [&] { return program.Ask("state"); };
    ASSERT_TRUE(Contains(AskUntil(state, "\"title\"", 500, std::chrono::milliseconds(20)), "\"title\""));
    ASSERT_EQ(program.Ask("file " + problem.string()), "ok");
    ASSERT_EQ(program.Ask("cmd 57601"), "ok");
    const auto parses = [&] { return program.Ask("parses"); };
    ASSERT_TRUE(Contains(AskUntil(parses, "1 current 1 beside", 3000, std::chrono::milliseconds(20)),
                         "1 current 1 beside"));

    // A key typed into the text, and the Find dialog takes the focus at once.
    ASSERT_EQ(program.Ask("caret 5 0"), "5 0");
    ASSERT_EQ(program.Ask("syskey x"), "ok");
    ASSERT_EQ(program.Ask("cmd 57636"), "ok");
    const std::string found = "\"activeWindow\":{\"title\":\"Find\"";
    ASSERT_TRUE(Contains(AskUntil(state, found, 500, std::chrono::milliseconds(20)), found));
    const std::string checked = AskUntil(parses, "2 current", 3000, std::chrono::milliseconds(20));
    EXPECT_EQ(checked, "2 current 2 beside");
    const std::string line = program.Ask("line");
    EXPECT_TRUE(Contains(line, "1 x: stage")) << "the key did not reach the text: " << line;

    EXPECT_EQ(program.Ask("answer 7"), "ok");  // not saved
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
