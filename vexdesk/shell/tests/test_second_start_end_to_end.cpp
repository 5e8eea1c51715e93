// Starts beside a running vexdesk: a plain one brings the running window
// back as it was, "--help" only prints the usage, one beside an instance
// that does not answer soon says so and works on its own, and every window
// keeps automatic copies of what it edits while no other running one offers
// or deletes them. The real program on virtual displays.

#include "EndToEnd.h"
#include "utils/tests/ScopedEnvironment.h"
#include "vexdesk/shell/StartupOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::ReadText;
using vexdesk_e2e::WaitForFile;

constexpr auto kPause = std::chrono::milliseconds(100);
// Autosave on at the shortest period the setting allows.
const std::string kAutosaveOn = "[Settings\\Editor]\n\"AutosaveEnabled\"=dword:00000001\n"
                                "\"AutosaveFreq\"=dword:00000014\n";

// Autosave on in the store, and a problem "u.prb" in a folder of the test's;
// answers the problem.
fs::path PutProblem(const CIsolatedFolders& folders)
{
    vexdesk_e2e::PutFile(folders.StoreFile(), kAutosaveOn);
    const fs::path problem = fs::path(folders.Folder("models")) / "u.prb";
    vexdesk_e2e::PutFile(problem, "// u\n");
    return problem;
}

std::string Question(const fs::path& file)
{
    return "There is a version of the file\\n" + file.string() +
           " saved automatically.\\nDo you want to recover this version?";
}

// The running vexdesk's display, for a start beside it.
std::string OnlyDisplay(const CIsolatedFolders& folders)
{
    const std::vector<std::string> displays = folders.ServedDisplays();
    return displays.size() == 1 ? displays[0] : std::string();
}

// Starts vexdesk with the arguments on the display, with no virtual display
// of its own.
bool StartOn(CChild& program, const std::string& display, const std::vector<std::string>& arguments,
             const std::string& folder = {})
{
    ScopedEnvironment x("DISPLAY", display.empty() ? nullptr : display.c_str());
    ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
    std::vector<std::string> command = {VEXDESK_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return program.Start(command, folder);
}

// Opens the file through File > Open; the state once its window is there.
std::string OpenFile(CChild& program, const fs::path& file)
{
    EXPECT_EQ(program.Ask("file " + file.string()), "ok");
    EXPECT_EQ(program.Ask("cmd 57601"), "ok");
    return AskUntil([&] { return program.Ask("state"); }, "\"title\":\"" + file.filename().string(), 100, kPause);
}

// Minimised from maximised, the window comes back maximised and active when
// vexdesk is started again without a file; the start ends at once.
TEST(SecondStartEndToEnd, APlainStartBringsTheMinimisedWindowBackAsItWas)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild first;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(first));
    ASSERT_FALSE(first.Ask("state").empty()) << "no answer from vexdesk";
    EXPECT_EQ(first.Ask("framestate maximized"), "ok");
    EXPECT_EQ(first.Ask("framestate minimized"), "ok");
    const std::string minimised = first.Ask("state");
    ASSERT_TRUE(Contains(minimised, "\"minimized\":true,\"maximized\":true")) << minimised;

    CChild second;
    ASSERT_TRUE(StartOn(second, OnlyDisplay(folders), {}));
    EXPECT_EQ(second.Wait(), 0);
    const std::string back =
        AskUntil([&] { return first.Ask("state"); }, "\"minimized\":false", 100, kPause);
    EXPECT_TRUE(Contains(back, "\"minimized\":false,\"maximized\":true")) << back;
    EXPECT_TRUE(vexdesk_e2e::WaitForActiveFrame(first));
    EXPECT_EQ(first.Ask("close"), "ok");
    EXPECT_EQ(first.Wait(), 0);
}

// "--help" prints the usage and ends, alone and beside a running vexdesk,
// which it leaves as it is.
TEST(SecondStartEndToEnd, HelpPrintsTheUsageAndEnds)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild first;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(first));
    ASSERT_FALSE(first.Ask("state").empty()) << "no answer from vexdesk";
    EXPECT_EQ(first.Ask("framestate minimized"), "ok");

    for (const std::string& display : {std::string(), OnlyDisplay(folders)}) {
        SCOPED_TRACE("display " + display);
        CChild help;
        ASSERT_TRUE(StartOn(help, display, {"--help"}));
        EXPECT_EQ(help.Wait(), 0);
        // Its blank lines read as empty lines; the end of the output too.
        const std::string usage = vexdesk::UsageText;
        std::string printed;
        for (std::size_t i = 0, lines = std::count(usage.begin(), usage.end(), '\n'); i < lines; ++i)
            printed += help.ReadLine() + "\n";
        EXPECT_EQ(printed, usage);
        EXPECT_EQ(printed.rfind("Usage: vexdesk [-c] [FILE...]\n", 0), 0u) << printed;
    }
    const std::string untouched = first.Ask("state");
    EXPECT_TRUE(Contains(untouched, "\"minimized\":true")) << untouched;
    EXPECT_EQ(first.Ask("close"), "ok");
    EXPECT_EQ(first.Wait(), 0);
}

// Beside a vexdesk that was stopped, a start with a file gives up waiting
// after a few seconds, says so in its window, opens the file itself and
// copies its edits; killed, the copy holds them, and the stopped one, let go
// on, does not open the file it was handed too late. Opened there afterwards,
// the copy is offered and brings the edit back.
TEST(SecondStartEndToEnd, AStartBesideAStoppedInstanceSaysSoAndCopiesItsEdits)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path problem = PutProblem(folders);
    const fs::path copy = problem.parent_path() / "u.backup.prb";
    const fs::path other = problem.parent_path() / "other.prb";
    vexdesk_e2e::PutFile(other, "// other\n");
    CChild first;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(first));
    ASSERT_FALSE(first.Ask("state").empty()) << "no answer from vexdesk";
    const std::string display = OnlyDisplay(folders);
    ASSERT_FALSE(display.empty());
    ASSERT_TRUE(vexdesk_e2e::SignalVexdesk(first, SIGSTOP));
    struct Resume {
        const CChild& child;
        ~Resume() { vexdesk_e2e::SignalVexdesk(child, SIGCONT); }
    } resume{first};

    {
        CChild beside;
        ASSERT_TRUE(StartOn(beside, display, {problem.string()}));
        // Waiting a minute, as it once did, it would not answer by then.
        beside.Send("state");
        const std::string state = beside.ReadLine(45000);
        ASSERT_FALSE(state.empty()) << "the start beside the stopped vexdesk did not come up";
        EXPECT_TRUE(Contains(state, "\"notice\":\"" + std::string(vexdesk::UnansweredNotice) + "\"")) << state;
        EXPECT_TRUE(Contains(state, "\"autosave\":20")) << state;
        EXPECT_EQ(beside.Ask("window u.prb"), "ok");
        EXPECT_EQ(beside.Ask("type // typed\\n"), "ok");
        ASSERT_TRUE(WaitForFile(copy));
        const std::string saved = AskUntil([&] { return beside.Ask("state"); }, "automatically saved", 100, kPause);
        EXPECT_TRUE(Contains(saved, "All open files have been automatically saved")) << saved;
        ASSERT_TRUE(Contains(ReadText(copy), "// typed"));
        ASSERT_EQ(::kill(beside.Pid(), SIGKILL), 0);
        beside.Wait();
    }
    EXPECT_EQ(ReadText(problem), "// u\n");
    EXPECT_TRUE(Contains(ReadText(copy), "// typed"));

    ASSERT_TRUE(vexdesk_e2e::SignalVexdesk(first, SIGCONT));
    // A file handed over now opens; the late request came before it.
    CChild third;
    ASSERT_TRUE(StartOn(third, display, {other.string()}));
    EXPECT_EQ(third.Wait(), 0);
    const std::string handed = AskUntil([&] { return first.Ask("state"); }, "other.prb", 100, kPause);
    EXPECT_TRUE(Contains(handed, "\"title\":\"other.prb\"")) << handed;
    EXPECT_FALSE(Contains(handed, "\"title\":\"u.prb")) << handed;

    EXPECT_EQ(first.Ask("answer 6"), "ok");
    const std::string offered = OpenFile(first, problem);
    EXPECT_TRUE(Contains(offered, Question(problem))) << offered;
    EXPECT_EQ(AskUntil([&] { return first.Ask("doctext"); }, "typed", 50, kPause), "\"// typed\\r\\n// u\\r\\n\"");
    EXPECT_EQ(first.Ask("answer 7"), "ok");
    EXPECT_EQ(first.Ask("close"), "ok");
    EXPECT_EQ(first.Wait(), 0);
}

// A second vexdesk on another display, beside the one that keeps the
// session, copies its edits; the first, opening the same file meanwhile,
// neither offers nor deletes that copy. Once the second is killed, the copy
// is offered and brings the edit back.
TEST(SecondStartEndToEnd, ASecondWindowCopiesItsEditsAndTheFirstLeavesThemAlone)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path problem = PutProblem(folders);
    const fs::path copy = problem.parent_path() / "u.backup.prb";
    CChild first;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(first));
    const std::string keeper = first.Ask("state");
    ASSERT_TRUE(Contains(keeper, "\"session\":true,\"autosave\":20")) << keeper;

    CChild second;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(second, {problem.string()}));
    const std::string beside = second.Ask("state");
    EXPECT_TRUE(Contains(beside, "\"session\":false,\"autosave\":20}")) << beside;
    EXPECT_TRUE(Contains(beside, "\"notice\":\"\"")) << beside;
    EXPECT_EQ(second.Ask("window u.prb"), "ok");
    EXPECT_EQ(second.Ask("type // typed\\n"), "ok");
    ASSERT_TRUE(WaitForFile(copy));
    ASSERT_TRUE(Contains(ReadText(copy), "// typed"));

    // The copy is the running second's: not offered, not deleted.
    const std::string opened = OpenFile(first, problem);
    EXPECT_TRUE(Contains(opened, "\"boxes\":[]")) << opened;
    EXPECT_TRUE(Contains(opened, "\"title\":\"u.prb\",")) << opened;
    EXPECT_TRUE(Contains(ReadText(copy), "// typed"));
    EXPECT_EQ(first.Ask("cmd 57602"), "ok");
    AskUntil([&] { return first.Ask("state"); }, "\"windows\":[]", 100, kPause);

    ASSERT_TRUE(vexdesk_e2e::KillVexdesk(second));
    second.Wait();
    EXPECT_EQ(first.Ask("answer 6"), "ok");
    const std::string offered = OpenFile(first, problem);
    EXPECT_TRUE(Contains(offered, Question(problem))) << offered;
    EXPECT_EQ(AskUntil([&] { return first.Ask("doctext"); }, "typed", 50, kPause), "\"// typed\\r\\n// u\\r\\n\"");
    EXPECT_EQ(first.Ask("answer 7"), "ok");
    EXPECT_EQ(first.Ask("close"), "ok");
    EXPECT_EQ(first.Wait(), 0);
}

}  // namespace
