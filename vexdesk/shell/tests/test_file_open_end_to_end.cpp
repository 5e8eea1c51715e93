// File Open and dialog help in the real program, driven through its test hook.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::ReadText;

// One file is opened twice, by two spellings of its path. The first opening also has to leave its
// folder and filter in the store, and the second must not add another window.
TEST(FileOpenEndToEnd, OpensTheChosenProblemAndRemembersFolderAndFilter)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    // Blanks, a quote, letters beyond ASCII and a detour through "..".
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vexdesk open " + std::to_string(::getpid()) + " \xC3\xBC'x");
    // The folder sub has to exist although nothing is put in it: the path goes through it and
    // back, and the system resolves that only for a real folder.
    std::filesystem::create_directories(folder / "sub");
    std::ofstream(folder / "rc model.prb") << "problem text\n";
    const std::string chosen = (folder / "sub" / ".." / "rc model.prb").string();

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    // The path is handed over before the command, so that it is ready when the command asks for a
    // file.
    EXPECT_EQ(program.Ask("file " + chosen), "ok");
    EXPECT_EQ(program.Ask("cmd 57601"), "ok");
    const std::string state = program.Ask("state");
    EXPECT_TRUE(Contains(state, "rc model.prb")) << state;

    const std::string store = ReadText(folders.StoreFile());
    EXPECT_TRUE(Contains(store, "[Layout\\Dialogs\\OpenFile]")) << store;
    // The stored folder is the plain one, without the detour through sub and back that the chosen
    // path took.
    EXPECT_TRUE(Contains(store, "\"InitDir\"=\"" + folder.string() + "\"")) << store;
    EXPECT_TRUE(Contains(store, "\"FilterIndex\"=dword:00000001")) << store;

    // Opening the same file by its plain path finds the open document.
    EXPECT_EQ(program.Ask("file " + (folder / "rc model.prb").string()), "ok");
    EXPECT_EQ(program.Ask("cmd 57601"), "ok");
    const std::string again = program.Ask("state");
    // One window of it; the frame's title and the recent files name it too.
    const std::string window = "{\"title\":\"rc model.prb\",\"kind\"";
    // Both checks are needed. Equal first and last positions mean a single window, but they are
    // also equal, both npos, when there is none.
    EXPECT_NE(again.find(window), std::string::npos) << again;
    EXPECT_EQ(again.find(window), again.rfind(window)) << again;

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
    // This folder lies outside the isolated ones, so the test removes it itself, after the program
    // has ended.
    std::filesystem::remove_all(folder);
}

TEST(FileOpenEndToEnd, F1InADialogShowsTheDialogsTopic)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    // The hook reports no help before the key is pressed, so the topic read afterwards can only
    // come from F1. The later command then replaces that topic with a help file.
    EXPECT_EQ(program.Ask("help"), "none");
    EXPECT_EQ(program.Ask("dialog 332"), "ok");
    EXPECT_EQ(program.Ask("key F1"), "ok");
    EXPECT_EQ(program.Ask("help"), "topic 1120");
    EXPECT_EQ(program.Ask("cmd 6091"), "ok");
    EXPECT_EQ(program.Ask("help"), "file Course 0");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
