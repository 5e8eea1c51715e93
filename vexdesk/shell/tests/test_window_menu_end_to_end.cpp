// The Window menu with more than nine document windows: the active one is
// always listed, and "More Windows..." chooses among them all.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace e2e = vexdesk_e2e;
constexpr std::chrono::milliseconds kPause(50);

TEST(WindowMenuEndToEnd, TheActiveEleventhIsListedAndMoreWindowsReachesEveryWindow)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const std::filesystem::path work = folders.Folder("texts");
    for (int i = 1; i <= 11; ++i)
        std::filesystem::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/rc_lowpass.prb",
                                   work / ("p" + std::to_string(i) + ".prb"));
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "p1.prb").string()}));
    e2e::AskUntil([&] { return program.Ask("state"); }, "{\"title\":\"p1.prb\"", e2e::kPatientTries, kPause);
    for (int i = 2; i <= 11; ++i) {
        ASSERT_EQ(program.Ask("file " + (work / ("p" + std::to_string(i) + ".prb")).string()), "ok");
        ASSERT_EQ(program.Ask("cmd 57601"), "ok");
    }
    const std::string eleventh = "{\"title\":\"p11.prb\",\"kind\":1,\"active\":true}";
    ASSERT_TRUE(e2e::Contains(
        e2e::AskUntil([&] { return program.Ask("state"); }, eleventh, e2e::kPatientTries, kPause), eleventh));

    // Alt+W: the ninth line is the active eleventh window. The mouse in the
    // view activates the frame, and the key waits for its input focus.
    ASSERT_EQ(program.Ask("mouse move 50 50"), "ok");
    ASSERT_TRUE(e2e::WaitForActiveFrame(program));
    ASSERT_EQ(program.Ask("syskey Alt+W"), "ok");
    EXPECT_EQ(program.Ask("popup 9 p11.prb"), "ok");

    // More Windows...: every window in a list; OK on the third activates it.
    // The closed popup gives the input focus back through the window system:
    // the key is sent once a window holds it.
    ASSERT_EQ(e2e::AskUntil([&] { return program.Ask("syskey Alt+W"); }, "ok", e2e::kPatientTries, kPause), "ok");
    ASSERT_EQ(program.Ask("popup More Windows..."), "ok");
    const std::string state = e2e::AskUntil([&] { return program.Ask("state"); }, "\"title\":\"Select Window\"",
                                            e2e::kPatientTries, kPause);
    ASSERT_TRUE(e2e::Contains(state, "\"title\":\"Select Window\"")) << state;
    ASSERT_EQ(program.Ask("select 100 2"), "ok");
    ASSERT_EQ(program.Ask("press 1"), "ok");
    const std::string third = "{\"title\":\"p3.prb\",\"kind\":1,\"active\":true}";
    EXPECT_TRUE(
        e2e::Contains(e2e::AskUntil([&] { return program.Ask("state"); }, third, e2e::kPatientTries, kPause), third));

    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
