// The Diagram column of the list of problems: a problem its diagram still
// generates reads OK, and after its text is edited outside and the list
// refreshed, Out-of-date; a problem without a diagram leaves it empty.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

const char* const kRcProblem = "*: RC low-pass filter driven by a 2 ms pulse\n*SYSTEM;\n"
                               "R1 in-out = 1k;\nE1 in = (time > 1m) & (time < 3m);\nC1 out = 1u;\n"
                               "*TR;\nTR 0 3m;\nPRINT V.C1;\nRUN;\n*END;\n";

TEST(FileListDiagramEndToEnd, OkThenOutOfDateAfterAnEditOutside)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    // Declared before the program so that it is destroyed after it, as locals go in reverse order.
    CIsolatedFolders folders;
    const fs::path data = folders.DataFolder();
    fs::create_directories(data);
    const std::string fixture = std::string(MORVEX_SOURCE_DIR) + "/diagram/tests/data/rc_lowpass/";
    // The diagram takes the base name of rc.prb, and the row rc is the one expected to show a
    // status; plain.prb gets no diagram.
    fs::copy_file(fixture + "rc_lowpass.dia", data / "rc.dia");
    fs::copy_file(fixture + "rc.lbr", data / "rc.lbr");
    std::ofstream(data / "rc.prb", std::ios::binary) << kRcProblem;
    std::ofstream(data / "plain.prb", std::ios::binary) << "*: no drawing\n*SYSTEM;\nR1 a-0 = 1;\n*END;\n";

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    ASSERT_EQ(program.Ask("cmd 6211"), "ok");
    const auto pause = std::chrono::milliseconds(50);
    // The command's "ok" does not say that the scan is done, so the state is asked until it is.
    std::string state = AskUntil([&program] { return program.Ask("state"); }, "\"scanning\":false", 200, pause);
    EXPECT_TRUE(Contains(state, "\"text\":\"rc\",\"title\":\"RC low-pass filter driven by a 2 ms pulse\","
                                "\"diagram\":\"OK\"}"))
        << state;
    EXPECT_TRUE(Contains(state, "\"text\":\"plain\",\"title\":\"no drawing\",\"diagram\":\"\"}")) << state;

    // Another editor changes a value; the file's time moves on for certain.
    const auto before = fs::last_write_time(data / "rc.prb");
    std::string edited = kRcProblem;
    edited.replace(edited.find("= 1k"), 4, "= 2k");
    std::ofstream(data / "rc.prb", std::ios::binary | std::ios::trunc) << edited;
    // Counting from the time the scan saw, not from the second write, keeps the two times apart
    // even when both writes fall into one clock tick.
    fs::last_write_time(data / "rc.prb", before + std::chrono::seconds(2));
    ASSERT_EQ(program.Ask("cmd 6060"), "ok");
    // Waits for the new status instead of the end of scanning, since "scanning" may still read
    // false from the first scan.
    state = AskUntil([&program] { return program.Ask("state"); }, "\"diagram\":\"Out-of-date\"", 200, pause);
    EXPECT_TRUE(Contains(state, "\"text\":\"rc\",\"title\":\"RC low-pass filter driven by a 2 ms pulse\","
                                "\"diagram\":\"Out-of-date\"}"))
        << state;
    EXPECT_TRUE(Contains(state, "\"text\":\"plain\",\"title\":\"no drawing\",\"diagram\":\"\"}")) << state;

    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
