// F5 on a problem runs the real solver and shows its listing; the solve
// request of the hand-over socket answers after its run.

#include "EndToEnd.h"
#include "utils/HandOver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::CopyExample;
using vexdesk_e2e::ReadText;

bool NoTemporaries(const fs::path& folder)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("$"))
            return false;
    return true;
}

std::string FirstLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

bool Solve(const CIsolatedFolders& folders, const std::string& path)
{
    const int socket = utils::ConnectHandOver(folders.SocketPath());
    return socket >= 0 && utils::SendHandOverRequest(socket, {utils::HandOverSolveFile, path}, 60000);
}

TEST(SolverRunEndToEnd, F5RunsTheProblemAndShowsTheListing)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = CopyExample(folders);
    const std::string result = (work / "rc_lowpass.o").string();

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {(work / "rc_lowpass.prb").string()}));
    const std::string opened = program.Ask("state");
    ASSERT_TRUE(Contains(opened, "{\"title\":\"rc_lowpass.prb\",\"kind\":1,\"active\":true}")) << opened;

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(program.Ask("cmd 6156"), "ok");
    const std::string state = AskUntil([&program] { return program.Ask("state"); },
                                       "{\"title\":\"rc_lowpass.o\",\"kind\":3,\"active\":true}", 300,
                                       std::chrono::milliseconds(50));
    vexdesk_e2e::PrintTiming("F5 to the listing's window", start);
    ASSERT_TRUE(Contains(state, "{\"title\":\"rc_lowpass.o\",\"kind\":3,\"active\":true}")) << state;
    EXPECT_TRUE(Contains(state, "\"boxes\":[]")) << state;
    ASSERT_TRUE(fs::exists(result));
    EXPECT_TRUE(NoTemporaries(work));
    const std::string firstLine = FirstLine(result);
    EXPECT_TRUE(firstLine.starts_with("Program MORVEX started")) << firstLine;
    EXPECT_EQ(program.Ask("firstline"), firstLine);

    // The client's solve request: answered once the listing is in place.
    fs::remove(result);
    EXPECT_TRUE(Solve(folders, (work / "rc_lowpass.prb").string()));
    EXPECT_TRUE(fs::exists(result));
    EXPECT_TRUE(NoTemporaries(work));
    // Not a problem: refused, nothing run, no box.
    std::ofstream(work / "notes.txt") << "text\n";
    EXPECT_FALSE(Solve(folders, (work / "notes.txt").string()));
    EXPECT_FALSE(fs::exists(work / "notes.o"));
    EXPECT_TRUE(NoTemporaries(work));
    EXPECT_TRUE(Contains(program.Ask("state"), "\"boxes\":[]"));

    // Closing keeps the windows; a start without a file brings them back.
    EXPECT_EQ(program.Ask("caret 2 5"), "2 5");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
    CChild again;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(again));
    const std::string reopened = again.Ask("state");
    EXPECT_TRUE(Contains(reopened, "\"windows\":[{\"title\":\"rc_lowpass.prb\",\"kind\":1,\"active\":false},"
                                   "{\"title\":\"rc_lowpass.o\",\"kind\":3,\"active\":true}]"))
        << reopened;
    EXPECT_EQ(again.Ask("caret"), "2 5");
    EXPECT_EQ(again.Ask("close"), "ok");
    EXPECT_EQ(again.Wait(), 0);
}

// The problem window's commands on a copy of the example: a message stepped
// to with F4, the listing opened by Result Text, and the screen layout saved
// and loaded by the main frame's commands.
TEST(SolverRunEndToEnd, ProblemCommandsAndScreenLayoutCommands)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = CopyExample(folders);

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {(work / "rc_lowpass.prb").string()}));
    ASSERT_TRUE(Contains(program.Ask("state"), "\"rc_lowpass.prb\""));

    // Result Text waits for the listing; F5 writes it.
    const std::string resultWindow = "{\"title\":\"rc_lowpass.o\",\"kind\":3,\"active\":true}";
    EXPECT_EQ(program.Ask("cmd 6208"), "error disabled 6208");
    ASSERT_EQ(program.Ask("cmd 6156"), "ok");
    ASSERT_TRUE(Contains(AskUntil([&program] { return program.Ask("state"); }, resultWindow, 300,
                                  std::chrono::milliseconds(50)),
                         resultWindow));
    ASSERT_EQ(program.Ask("window rc_lowpass.prb"), "ok");
    EXPECT_EQ(program.Ask("cmd 6208"), "ok");
    EXPECT_TRUE(Contains(program.Ask("state"), resultWindow));

    // A line that does not parse: F4 puts the caret on its message.
    ASSERT_EQ(program.Ask("window rc_lowpass.prb"), "ok");
    EXPECT_EQ(program.Ask("cmd 6045"), "error disabled 6045");
    ASSERT_EQ(program.Ask("caret 9 0"), "9 0");
    ASSERT_EQ(program.Ask("type R2 out, 0 = (;"), "ok");
    ASSERT_EQ(program.Ask("caret 0 0"), "0 0");
    AskUntil([&program] { return program.Ask("cmd 6045"); }, "ok", 100, std::chrono::milliseconds(50));
    const std::string underlines = program.Ask("underlines");
    EXPECT_TRUE(program.Ask("caret").starts_with("9 ")) << underlines;
    EXPECT_TRUE(Contains(underlines, "{\"line\":9,")) << underlines;

    // Save Screen Layout into a file of the user's choice, then Close All and
    // Load Screen Layout bring both windows back, the listing in front.
    const fs::path layout = work / "session.lay";
    ASSERT_EQ(program.Ask("window rc_lowpass.o"), "ok");
    ASSERT_EQ(program.Ask("file " + layout.string()), "ok");
    ASSERT_EQ(program.Ask("cmd 6083"), "ok");
    program.Ask("state");  // the command has run once the next line is read
    const std::string saved = ReadText(layout);
    EXPECT_TRUE(Contains(saved, "Views=2")) << saved;
    EXPECT_TRUE(Contains(saved, "Path=./rc_lowpass.o")) << saved;
    EXPECT_TRUE(Contains(saved, "Path=./rc_lowpass.prb")) << saved;
    EXPECT_EQ(program.Ask("answer 7"), "ok");  // keep the changed problem
    ASSERT_EQ(program.Ask("cmd 6216"), "ok");
    EXPECT_TRUE(Contains(program.Ask("state"), "\"windows\":[]"));
    ASSERT_EQ(program.Ask("file " + layout.string()), "ok");
    ASSERT_EQ(program.Ask("cmd 6072"), "ok");
    const std::string restored = program.Ask("state");
    EXPECT_TRUE(Contains(restored, "{\"title\":\"rc_lowpass.prb\",\"kind\":1,\"active\":false}")) << restored;
    EXPECT_TRUE(Contains(restored, resultWindow)) << restored;

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
