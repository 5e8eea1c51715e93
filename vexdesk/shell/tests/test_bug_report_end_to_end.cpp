// Help > Report a bug and the dialog screenshot switch, in the real program
// on a virtual display.

#include "EndToEnd.h"

#include "utils/SettingsStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace {

using vexdesk_e2e::CChild;
using vexdesk_e2e::Contains;

// Width and height of a PNG file from its header; (0, 0) when it is none.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::filesystem::path& path)
{
    const std::string bytes = vexdesk_e2e::ReadText(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return {0, 0};
    const auto number = [&bytes](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {number(16), number(20)};
}

// The program answers without a box shown, then closes cleanly.
// Starts vexdesk on a script that pictures the About box and the details
// box into the folder it answers, with input waiting for the hook.
std::string StartScreenshotRun(CChild& program, vexdesk_e2e::CIsolatedFolders& folders, const std::string& input = {})
{
    const std::string work = folders.Folder("shots");
    const std::string pictures = folders.Folder("pictures");
    std::ofstream(work + "/DialogScreenshots.txt") << "CAboutDlg\n\n; the details box\nCMessageDetailsDlg\n\n";
    EXPECT_TRUE(program.Start(vexdesk_e2e::OnVirtualDisplay({VEXDESK_PROGRAM, "--dialog-screenshots",
                                                             work + "/DialogScreenshots.txt", "--screenshot-dir",
                                                             pictures}),
                              {}, input));
    return pictures;
}

void ExpectNoBoxAndClose(CChild& program)
{
    const std::string state = program.Ask("state");
    EXPECT_TRUE(Contains(state, "Morvex Shell\",\"enabled\":true")) << state;
    EXPECT_TRUE(Contains(state, "\"boxes\":[]")) << state;
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

std::set<std::string> FileNames(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(BugReportEndToEnd, ReportReachesTheHtmlViewerWithTheSolversVersion)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    vexdesk_e2e::CIsolatedFolders folders;
    const std::string work = folders.Folder("viewer");
    const std::string viewed = work + "/viewed";
    const std::string viewer = work + "/viewer";
    std::ofstream(viewer) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << viewed << ".new' && mv '" << viewed << ".new' '"
                          << viewed << "'\n";
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    utils::WriteRegistryString("Software\\QOR\\vexdesk\\Settings\\Run", "HTMLViewer", viewer);
    utils::WriteRegistryString("Software\\QOR\\vexdesk\\Settings\\Solver\\Proxy", "Password", "pw-e2e-5Tq");

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    EXPECT_EQ(program.Ask("cmd 6097"), "ok");
    // The viewer starts without being waited for.
    const std::string answer = vexdesk_e2e::AskUntil(
        [&viewed] { return std::filesystem::exists(viewed) ? std::string("viewed") : std::string(); }, "viewed",
        200, std::chrono::milliseconds(50));
    ASSERT_EQ(answer, "viewed");
    const std::string report = folders.DataFolder() + "/BugReport.html";
    EXPECT_EQ(vexdesk_e2e::ReadText(viewed), report);
    const std::string page = vexdesk_e2e::ReadText(report);
    // The program folder's solver answers its version.
    EXPECT_TRUE(Contains(page, "<td><pre>Version ")) << page;
    EXPECT_FALSE(Contains(page, "pw-e2e-5Tq"));
    ExpectNoBoxAndClose(program);
}

TEST(BugReportEndToEnd, ScreenshotSwitchCapturesTheScriptsDialogs)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    vexdesk_e2e::CIsolatedFolders folders;
    CChild program;
    const std::string pictures = StartScreenshotRun(program, folders);
    ASSERT_FALSE(HasFailure());
    // The program answers while it runs the script; the pictures come.
    const std::string pictured = vexdesk_e2e::AskUntil(
        [&program, &pictures] {
            program.Ask("state");
            return std::to_string(FileNames(pictures).size());
        },
        "2", 200, std::chrono::milliseconds(50));
    EXPECT_EQ(pictured, "2");
    EXPECT_EQ(FileNames(pictures), (std::set<std::string>{"aboutbox.png", "message-details.png"}));
    const auto about = PngSize(std::filesystem::path(pictures) / "aboutbox.png");
    const auto details = PngSize(std::filesystem::path(pictures) / "message-details.png");
    EXPECT_GT(about.first, 100u);
    EXPECT_GT(about.second, 50u);
    EXPECT_GT(details.first, 100u);
    EXPECT_GT(details.second, 50u);
    EXPECT_NE(about, details);
    ExpectNoBoxAndClose(program);
}

// The run pumps events, so a close of the main window can come in its
// middle: here the hook's lines wait in the input before the program starts,
// and the run's first pumping (the About box open) reads them. The run stops
// after that dialog, which closes, and vexdesk ends instead of hanging.
TEST(BugReportEndToEnd, ClosingTheMainWindowDuringTheScriptEndsTheRunAndTheProgram)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    vexdesk_e2e::CIsolatedFolders folders;
    CChild program;
    const std::string pictures = StartScreenshotRun(program, folders, "state\nclose\n");
    ASSERT_FALSE(HasFailure());
    const std::string state = program.ReadLine();
    // Answered in the middle of the run, the About box open.
    EXPECT_TRUE(Contains(state, "\"dialogs\":[{\"title\":\"About Morvex Shell\"")) << state;
    EXPECT_EQ(program.ReadLine(), "ok");
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(FileNames(pictures), (std::set<std::string>{"aboutbox.png"}));
}

TEST(BugReportEndToEnd, ScriptInTheWorkingFolderDoesNothingWithoutTheSwitch)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    vexdesk_e2e::CIsolatedFolders folders;
    const std::filesystem::path work = vexdesk_e2e::CopyExample(folders);
    std::ofstream(work / "DialogScreenshots.txt") << "CAboutDlg\nfilename about\n\n";
    const std::set<std::string> before = FileNames(work);

    CChild program;
    ASSERT_TRUE(program.Start(
        vexdesk_e2e::OnVirtualDisplay({VEXDESK_PROGRAM, (work / "rc_lowpass.prb").string()}), work.string()));
    const std::string state = program.Ask("state");
    // The problem's window stays open, no box, nothing written.
    EXPECT_TRUE(Contains(state, "rc_lowpass.prb")) << state;
    EXPECT_EQ(FileNames(work), before);
    ExpectNoBoxAndClose(program);
}

}  // namespace
