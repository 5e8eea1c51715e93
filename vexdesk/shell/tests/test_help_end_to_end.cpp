// The help window in the real program: F1 in the Open dialog, F1 in a
// problem window and in a file list, the Help menu's books, and its place
// kept in a layout.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

// The command of F1 in the main window's accelerators.
constexpr int kHelpCommand = 0xE146;

std::string HelpField(const std::string& state)
{
    const std::size_t at = state.find("\"help\":");
    return at == std::string::npos ? std::string("missing") : state.substr(at + 7, state.find_first_of(",}", at) - at - 7);
}

TEST(HelpEndToEnd, F1AndTheHelpMenuOpenTheHelpWindowAtTheirPage)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vexdesk help " + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string problem = (folder / "rc.prb").string();
    std::filesystem::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/rc_lowpass.prb", problem,
                               std::filesystem::copy_options::overwrite_existing);

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    EXPECT_EQ(HelpField(program.Ask("state")), "null");

    // F1 in the Open dialog: the page of File Open.
    EXPECT_EQ(program.Ask("dialog open"), "ok");
    EXPECT_EQ(program.Ask("key F1"), "ok");
    EXPECT_EQ(program.Ask("help"), "topic 1008");
    EXPECT_EQ(HelpField(program.Ask("state")), "\"guide/files.html#open\"");

    // F1 in a dialog of the tables: its entry.
    EXPECT_EQ(program.Ask("dialog 332"), "ok");
    EXPECT_EQ(program.Ask("key F1"), "ok");
    EXPECT_EQ(HelpField(program.Ask("state")), "\"guide/dialogs.html#d332\"");

    // F1 in a problem window: the editors' page.
    EXPECT_EQ(program.Ask("file " + problem), "ok");
    EXPECT_EQ(program.Ask("cmd 57601"), "ok");
    EXPECT_TRUE(Contains(program.Ask("state"), "rc.prb"));
    EXPECT_EQ(program.Ask("cmd " + std::to_string(kHelpCommand)), "ok");
    EXPECT_EQ(HelpField(program.Ask("state")), "\"guide/windows.html#editor\"");

    // F1 in a file list: the page of the file lists.
    EXPECT_EQ(program.Ask("cmd 6211"), "ok");
    EXPECT_TRUE(Contains(program.Ask("state"), "\"title\":\"List of Problems\""));
    EXPECT_EQ(program.Ask("cmd " + std::to_string(kHelpCommand)), "ok");
    EXPECT_EQ(HelpField(program.Ask("state")), "\"guide/windows.html#folders\"");

    // The Help menu opens each book at its start.
    EXPECT_EQ(program.Ask("cmd 6092"), "ok");
    EXPECT_EQ(HelpField(program.Ask("state")), "\"basics/index.html\"");
    EXPECT_EQ(program.Ask("cmd 6100"), "ok");
    EXPECT_EQ(HelpField(program.Ask("state")), "\"tutorials/index.html\"");
    EXPECT_FALSE(Contains(program.Ask("state"), "Help is not installed")) << "the books are missing";

    // A saved layout keeps the help window with its page.
    const std::string layout = (folder / "with help.lay").string();
    EXPECT_EQ(program.Ask("file " + layout), "ok");
    EXPECT_EQ(program.Ask("cmd 6083"), "ok");
    EXPECT_EQ(program.Ask("cmd 6091"), "ok");
    EXPECT_EQ(HelpField(program.Ask("state")), "\"course/index.html\"");
    EXPECT_EQ(program.Ask("file " + layout), "ok");
    EXPECT_EQ(program.Ask("cmd 6072"), "ok");
    EXPECT_EQ(HelpField(program.Ask("state")), "\"tutorials/index.html\"");

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
    std::filesystem::remove_all(folder);
}

}  // namespace
