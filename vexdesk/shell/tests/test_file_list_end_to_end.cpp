// The list of problems on the examples in a fresh data folder: the scan, the
// sort by size both ways, deleting one model's files, and the window with
// its widths and selection back after a restart.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

// The file names of the rows, in display order.
std::vector<std::string> RowTexts(const std::string& state)
{
    std::vector<std::string> texts;
    const std::regex row("\\{\"image\":[0-9],\"text\":\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(state.begin(), state.end(), row); it != std::sregex_iterator(); ++it)
        texts.push_back((*it)[1]);
    return texts;
}

std::string Idle(CChild& program)
{
    return AskUntil([&program] { return program.Ask("state"); }, "\"scanning\":false", 200,
                    std::chrono::milliseconds(50));
}

TEST(FileListEndToEnd, ScanSortDeleteAndRestart)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path data = folders.DataFolder();
    fs::create_directories(data);
    for (const char* name : {"rc_lowpass.prb", "series_rlc.prb", "dc_motor.prb", "pendulum.prb"})
        fs::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/" + name, data / name);
    // The model deleted below, with a layout and a backup copy of its text.
    std::ofstream(data / "dc_motor.lay") << "";
    std::ofstream(data / "dc_motor.backup.prb") << "";
    std::ofstream(data / "dc_motor2.prb") << "* a second motor\n";

    auto program = std::make_unique<CChild>();
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(*program));
    ASSERT_EQ(program->Ask("cmd 6211"), "ok");
    std::string state = Idle(*program);
    ASSERT_TRUE(Contains(state, "\"fileList\":{\"name\":\"List of Problems\",\"folder\":" +
                                    std::string("\"") + data.string() + "\"")) << state;
    EXPECT_TRUE(Contains(state, "{\"title\":\"List of Problems\",\"kind\":7,\"active\":true}")) << state;
    const std::vector<std::string> byName = {"dc_motor", "dc_motor2", "pendulum", "rc_lowpass", "series_rlc"};
    EXPECT_EQ(RowTexts(state), byName) << state;
    // Every example parses without messages and shows its title line.
    EXPECT_TRUE(Contains(state, "{\"image\":1,\"text\":\"rc_lowpass\",\"title\":\"")) << state;
    EXPECT_FALSE(Contains(state, "{\"image\":0,")) << state;

    // By size ascending, then the same command again reverses the order.
    ASSERT_EQ(program->Ask("cmd 6065"), "ok");
    const std::vector<std::string> bySize = RowTexts(program->Ask("state"));
    ASSERT_EQ(bySize.size(), byName.size());
    EXPECT_EQ(bySize.front(), "dc_motor2");
    ASSERT_EQ(program->Ask("cmd 6065"), "ok");
    state = program->Ask("state");
    EXPECT_EQ(RowTexts(state), std::vector<std::string>(bySize.rbegin(), bySize.rend())) << state;
    EXPECT_TRUE(Contains(state, "\"sortColumn\":3,\"descending\":true")) << state;

    // Delete dc_motor: its text, layout and backup go, dc_motor2 stays.
    ASSERT_EQ(program->Ask("cmd 6064"), "ok");
    ASSERT_EQ(program->Ask("row 0"), "ok");
    EXPECT_EQ(program->Ask("row 99"), "error no row 99");
    ASSERT_EQ(program->Ask("answer 6"), "ok");
    ASSERT_EQ(program->Ask("cmd 6235"), "ok");
    state = Idle(*program);
    EXPECT_TRUE(Contains(state, "The following files will be deleted.\\r\\n\\r\\n" + data.string() +
                                    "/\\r\\n  dc_motor.backup.prb\\r\\n  dc_motor.lay\\r\\n  dc_motor.prb"))
        << state;
    EXPECT_FALSE(fs::exists(data / "dc_motor.prb"));
    EXPECT_FALSE(fs::exists(data / "dc_motor.lay"));
    EXPECT_FALSE(fs::exists(data / "dc_motor.backup.prb"));
    EXPECT_TRUE(fs::exists(data / "dc_motor2.prb"));
    EXPECT_EQ(RowTexts(state), (std::vector<std::string>{"dc_motor2", "pendulum", "rc_lowpass", "series_rlc"}))
        << state;

    // A restart brings the window back with its widths and selection.
    ASSERT_EQ(program->Ask("row 2"), "ok");
    const std::string before = program->Ask("state");
    const std::smatch widths = [&before] {
        std::smatch match;
        std::regex_search(before, match, std::regex("\"widths\":\\[[0-9,]*\\]"));
        return match;
    }();
    ASSERT_FALSE(widths.empty()) << before;
    const std::string widthText = widths.str();
    ASSERT_EQ(program->Ask("close"), "ok");
    EXPECT_EQ(program->Wait(), 0);

    program = std::make_unique<CChild>();
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(*program));
    state = Idle(*program);
    EXPECT_TRUE(Contains(state, "{\"title\":\"List of Problems\",\"kind\":7,\"active\":true}")) << state;
    EXPECT_TRUE(Contains(state, "\"selected\":2}")) << state;
    EXPECT_TRUE(Contains(state, widthText.substr(0, widthText.rfind(',')))) << widthText << "\n" << state;
    ASSERT_EQ(program->Ask("close"), "ok");
    EXPECT_EQ(program->Wait(), 0);
}

}  // namespace
