// A second vexdesk on the same display hands its file to the running one and
// ends before it opens a window; one on another display runs on its own.

#include "EndToEnd.h"
#include "utils/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

const std::string kExamples = std::string(MORVEX_SOURCE_DIR) + "/examples";

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The visible flags of the seven bars, in creation order, as "1010000".
std::string VisibleBars(const std::string& state)
{
    std::string flags;
    for (std::size_t at = state.find("\"visible\":"); at != std::string::npos;
         at = state.find("\"visible\":", at + 1))
        flags += state.compare(at + 10, 4, "true") == 0 ? '1' : '0';
    return flags;
}

// Starts a second instance on the display; its exit code and time taken.
std::pair<int, long long> HandOver(const std::string& argument, const std::string& workingFolder,
                                   const std::string& display)
{
    ScopedEnvironment x("DISPLAY", display.c_str());
    ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
    const auto start = std::chrono::steady_clock::now();
    CChild second;
    const bool started = second.Start({VEXDESK_PROGRAM, argument}, workingFolder);
    const int code = started ? second.Wait(10000) : -2;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return {code, ms};
}

TEST(HandOverEndToEnd, SecondInstanceHandsItsFileToTheFirst)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild first;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(first, {kExamples + "/rc_lowpass.prb"}));
    const std::string opened = first.Ask("state");
    ASSERT_FALSE(opened.empty()) << "no answer from vexdesk";
    EXPECT_TRUE(Contains(opened, "\"windows\":[{\"title\":\"rc_lowpass.prb\",\"kind\":1,\"active\":true}]")) << opened;
    // The Text Editor bar alone over a problem.
    EXPECT_EQ(VisibleBars(opened), "0100000") << opened;

    // The first serves on its virtual display.
    const std::vector<std::string> displays = folders.ServedDisplays();
    ASSERT_EQ(displays.size(), 1u);
    const std::string display = displays[0];
    const std::string socket = folders.SocketPath(display);

    // A relative path, made absolute by the second instance.
    const auto [code, ms] = HandOver("dc_motor.prb", kExamples, display);
    EXPECT_EQ(code, 0);
    std::cout << "[ timing ] hand-over to the running vexdesk: " << ms << " ms\n";
    const std::string handed = first.Ask("state");
    EXPECT_TRUE(Contains(handed, "{\"title\":\"dc_motor.prb\",\"kind\":1,\"active\":true}")) << handed;
    EXPECT_TRUE(Contains(handed, "\"boxes\":[]")) << handed;

    // A missing file is refused with the system's reason and opens nothing.
    EXPECT_EQ(HandOver("missing.prb", kExamples, display).first, 0);
    const std::string refused = first.Ask("state");
    EXPECT_TRUE(Contains(refused, "\"boxes\":[{\"text\":\"Failed to open document:\\nNo such file or directory\""))
        << refused;
    EXPECT_FALSE(Contains(refused, "missing.prb")) << refused;

    EXPECT_EQ(first.Ask("close"), "ok");
    EXPECT_EQ(first.Wait(), 0);
    // The socket goes with the instance that served it.
    EXPECT_FALSE(std::filesystem::exists(socket));
}

// The same user starts vexdesk on another display with settings of its own:
// it opens its file in a window there instead of handing it to the first.
TEST(HandOverEndToEnd, AStartOnAnotherDisplayOpensItsOwnWindow)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild first;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(first, {kExamples + "/rc_lowpass.prb"}));
    ASSERT_FALSE(first.Ask("state").empty()) << "no answer from vexdesk";
    ASSERT_EQ(folders.ServedDisplays().size(), 1u);

    CChild other;
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", folders.Folder("other-config").c_str());
        ASSERT_TRUE(vexdesk_e2e::StartVexdesk(other, {kExamples + "/dc_motor.prb"}));
    }
    const std::string own = other.Ask("state");
    ASSERT_FALSE(own.empty()) << "the start on the other display did not stay";
    EXPECT_TRUE(Contains(own, "\"windows\":[{\"title\":\"dc_motor.prb\",\"kind\":1,\"active\":true}]")) << own;
    const std::string untouched = first.Ask("state");
    EXPECT_TRUE(Contains(untouched, "\"windows\":[{\"title\":\"rc_lowpass.prb\",\"kind\":1,\"active\":true}]"))
        << untouched;
    EXPECT_FALSE(Contains(untouched, "dc_motor.prb")) << untouched;
    // Each serves on its own display.
    EXPECT_EQ(folders.ServedDisplays().size(), 2u);

    EXPECT_EQ(other.Ask("close"), "ok");
    EXPECT_EQ(other.Wait(), 0);
    EXPECT_EQ(first.Ask("close"), "ok");
    EXPECT_EQ(first.Wait(), 0);
}

TEST(HandOverEndToEnd, StartWithoutAFileShowsTheBasicBarAloneAndRecordsTheInstallation)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    const std::string state = program.Ask("state");
    ASSERT_FALSE(state.empty()) << "no answer from vexdesk";
    EXPECT_TRUE(Contains(state, "\"windows\":[]")) << state;
    EXPECT_EQ(VisibleBars(state), "1000000") << state;

    const std::string store = ReadFile(folders.StoreFile());
    const std::string folder = std::filesystem::path(VEXDESK_PROGRAM).parent_path().string();
    EXPECT_TRUE(Contains(store, "[Runtime]\n\"Path\"=\"" + folder + "\"\n\"Version\"=\"4.0.1\"\n"
                                "\"ReleaseDate\"=\"February 22, 2015\"\n"))
        << store;

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
