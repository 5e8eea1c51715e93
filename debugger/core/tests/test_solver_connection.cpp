// The solver's start and handshake against a stand-in that fails on request,
// and a whole session with the real solver on the example problem.

#include "debugger/core/DebugPages.h"
#include "debugger/core/SolverConnection.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace debugger;

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "debugger-test-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Alive(pid_t id)
{
    return ::kill(id, 0) == 0;
}

TEST(SolverCommandLine, OptionsFolderAndPort)
{
    EXPECT_EQ(SolverCommand({"/opt/m x/solver", "p.prb", "--debug"}, 4242),
              (std::vector<std::string>{"/opt/m x/solver", "p.prb", "--debug", "-c", "-p", "4242", "--debug"}));
    EXPECT_EQ(SolverFolder("/opt/m x/solver"), "/opt/m x");
    EXPECT_EQ(SolverFolder("solver"), "");
    const int port = PickFreePort();
    EXPECT_GT(port, 1023);
    // Free again: the probe let go of it.
    qor_utils::CSocket again;
    EXPECT_TRUE(again.Create(port, qor_utils::SocketType::Stream, "127.0.0.1"));
}

// The solver runs in its own folder: every path it reads is made absolute
// against the folder the debugger was started in, and nothing else moves.
TEST(SolverCommandLine, PathsAreTakenFromTheStartFolder)
{
    using Args = std::vector<std::string>;
    struct Case {
        const char* what;
        Args given;
        Args expected;
    };
    const Case cases[] = {
        {"as the README writes it",
         {"build/vexdesk/solver", "file.prb", "-o", "file.o", "-m", "lib;../shared"},
         {"/home/u/top/build/vexdesk/solver", "/home/u/top/file.prb", "-o", "/home/u/top/file.o", "-m",
          "/home/u/top/lib;/home/u/top/../shared"}},
        {"absolute paths stay",
         {"/opt/m/solver", "/p/a.prb", "-o", "/p/a.o", "-m", "/lib;/usr/lib", "--hidden", "--debug"},
         {"/opt/m/solver", "/p/a.prb", "-o", "/p/a.o", "-m", "/lib;/usr/lib", "--hidden", "--debug"}},
        {"a bare solver name is looked up on PATH",
         {"solver", "./a.prb"},
         {"solver", "/home/u/top/./a.prb"}},
        {"long and slash options, values that are no paths",
         {"./solver", "--output", "out/a.o", "/m", "lib", "-p", "12", "--maxvars", "5", "/o", "b.o", "a.prb"},
         {"/home/u/top/./solver", "--output", "/home/u/top/out/a.o", "/m", "/home/u/top/lib", "-p", "12",
          "--maxvars", "5", "/o", "/home/u/top/b.o", "/home/u/top/a.prb"}},
        {"a value that looks like an option is still a value",
         {"/s", "-o", "-x.o", "a.prb"},
         {"/s", "-o", "/home/u/top/-x.o", "/home/u/top/a.prb"}},
        {"an unknown option and a second problem are left to the solver",
         {"/s", "-z", "a.prb", "b.prb"},
         {"/s", "-z", "/home/u/top/a.prb", "b.prb"}},
        {"empty and backslash model folders, one with a semicolon",
         {"/s", "a.prb", "-m", ";\\lib;\"x;y\";sub\\m"},
         {"/s", "/home/u/top/a.prb", "-m", ";\\lib;\"/home/u/top/x;y\";/home/u/top/sub\\m"}},
        {"a list without a relative folder is kept as written",
         {"/s", "a.prb", "-m", "\"/a;b\";/c"},
         {"/s", "/home/u/top/a.prb", "-m", "\"/a;b\";/c"}},
        {"an option without its value",
         {"/s", "a.prb", "-o"},
         {"/s", "/home/u/top/a.prb", "-o"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AbsoluteCommandPaths(c.given, "/home/u/top"), c.expected);
        EXPECT_EQ(AbsoluteCommandPaths(c.given, "/home/u/top/"), c.expected);
        EXPECT_EQ(AbsoluteCommandPaths(c.given, ""), c.given);
    }
    // A start folder with a semicolon keeps the folder one entry.
    EXPECT_EQ(AbsoluteCommandPaths({"/s", "/a.prb", "-m", "lib"}, "/x;y"),
              (Args{"/s", "/a.prb", "-m", "\"/x;y/lib\""}));
}

TEST(SolverStart, MissingArgumentsAndAMissingProgram)
{
    CSolverConnection connection;
    StartFailure failure;
    EXPECT_FALSE(connection.Start({}, failure));
    EXPECT_TRUE(failure.missingArguments);
    EXPECT_EQ(failure.text, "Missing command line arguments.");
    EXPECT_FALSE(connection.Start({"", "p.prb"}, failure));
    EXPECT_TRUE(failure.missingArguments);

    EXPECT_FALSE(connection.Start({"/nonexistent/solver", "p.prb"}, failure));
    EXPECT_FALSE(failure.missingArguments);
    EXPECT_EQ(failure.text, "Failed to run solver\n/nonexistent/solver\nNo such file or directory");
}

// Every failed start names its reason and leaves no solver running.
TEST(SolverStart, FailuresOfTheSolverSide)
{
    struct Case {
        const char* mode;
        const char* text;
        const char* sent;  // what the stand-in received
    };
    const Case cases[] = {
        {"exit", "Check output file for details.", ""},
        {"ok-blank", "Check output file for details.", ""},
        {"OK", "Check output file for details.", ""},
        {"no", "Your solver does not support debugging.\nPlease obtain Morvex solver version 3.6.2 or higher.",
         "debug\nexit\n"},
        {"close", "Failed to receive data: Connection reset by peer", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempFolder folder;
        const std::string log = folder.Path() + "/sent.txt";
        CSolverConnection connection;
        StartFailure failure;
        EXPECT_FALSE(connection.Start({FAKE_SOLVER_PROGRAM, c.mode, "-o", log}, failure));
        EXPECT_EQ(failure.text, c.text);
        EXPECT_EQ(connection.Process(), nullptr);
        EXPECT_EQ(ReadText(log), c.sent);
    }
}

TEST(SolverStart, ALateListenerIsReachedAndToldToExit)
{
    TempFolder folder;
    const std::string log = folder.Path() + "/sent.txt";
    CSolverConnection connection;
    StartFailure failure;
    ASSERT_TRUE(connection.Start({FAKE_SOLVER_PROGRAM, "late", "-o", log}, failure)) << failure.text;
    ASSERT_NE(connection.Process(), nullptr);
    const pid_t id = connection.Process()->GetId();
    connection.Shutdown();
    EXPECT_EQ(connection.Process(), nullptr);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(ReadText(log), "debug\nexit\n");
}

// A solver that never answers keeps the window alive through the pump, and
// the user's cancel ends the start and the solver.
TEST(SolverStart, ASilentSolverIsWaitedForUntilCancelled)
{
    TempFolder folder;
    int pumps = 0;
    int waitsEnded = 0;
    CSolverConnection* self = nullptr;
    CSolverConnection connection([&] { if (++pumps == 3) self->CancelWaits(); }, [&] { ++waitsEnded; });
    self = &connection;
    StartFailure failure;
    EXPECT_FALSE(connection.Start({FAKE_SOLVER_PROGRAM, "silent", "-o", folder.Path() + "/sent.txt"}, failure));
    EXPECT_EQ(failure.text, WaitCancelledText);
    EXPECT_GE(pumps, 3);
    EXPECT_GE(waitsEnded, 1);
    EXPECT_EQ(connection.Process(), nullptr);
}

// The window closed while the start waits (its close shuts the connection
// down from the pump), at each wait of the start: the start fails as
// cancelled and ends the solver, and the wait never meets a process taken
// from under it.
TEST(SolverStart, AShutdownFromThePumpCancelsTheStart)
{
    struct Case {
        const char* what;
        const char* mode;
        int pumps;  // the pump that shuts down
    };
    const Case cases[] = {
        {"while the solver does not listen", "deaf", 2},
        {"while waiting for its first line", "silent", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        int pumps = 0;
        pid_t id = 0;
        CSolverConnection* self = nullptr;
        CSolverConnection connection(
            [&] {
                if (self->Process())
                    id = self->Process()->GetId();
                if (++pumps == c.pumps)
                    self->Shutdown();
            },
            {});
        self = &connection;
        StartFailure failure;
        EXPECT_FALSE(connection.Start({FAKE_SOLVER_PROGRAM, c.mode, "-o", folder.Path() + "/sent.txt"}, failure));
        EXPECT_EQ(failure.text, WaitCancelledText);
        EXPECT_EQ(connection.Process(), nullptr);
        ASSERT_NE(id, 0);
        EXPECT_FALSE(Alive(id));
        // Once the start is over, a shutdown is an ordinary one again.
        connection.Shutdown();
    }
}

// A solver that ignores "exit" is ended once the wait is over.
TEST(SolverStart, ASolverThatStaysIsEnded)
{
    TempFolder folder;
    CSolverConnection connection;
    StartFailure failure;
    ASSERT_TRUE(connection.Start({FAKE_SOLVER_PROGRAM, "good", "-o", folder.Path() + "/sent.txt"}, failure));
    const pid_t id = connection.Process()->GetId();
    // Nothing is sent: the stand-in keeps waiting for lines.
    connection.Socket().Close();
    connection.EndSolver();
    EXPECT_FALSE(Alive(id));
}

// One that stays after "exit" and ignores SIGTERM is killed after the waits.
TEST(SolverStart, ASolverThatIgnoresEverythingIsKilled)
{
    TempFolder folder;
    CSolverConnection connection;
    StartFailure failure;
    ASSERT_TRUE(connection.Start({FAKE_SOLVER_PROGRAM, "stubborn", "-o", folder.Path() + "/sent.txt"}, failure));
    const pid_t id = connection.Process()->GetId();
    connection.Shutdown(std::chrono::milliseconds(100));
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(ReadText(folder.Path() + "/sent.txt"), "debug\nexit\n");
}

// Run from the user's folder with relative paths, as a user types it: the
// solver is found, reads the problem and the submodels of the model folder
// and writes the listing there, though it runs in its own folder.
TEST(RealSolver, RelativePathsAreTheUsersFolder)
{
    TempFolder folder;
    const fs::path top = folder.Path();
    fs::create_directories(top / "lib");
    fs::create_directories(top / "out");
    fs::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/ladder.prb", top / "ladder.prb");
    for (const char* file : {"ladder.mod", "rcstage.mod", "parts.cat"})
        fs::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/" + file, top / "lib" / file);
    const fs::path solver = fs::absolute(SOLVER_PROGRAM);
    ASSERT_NE(solver.parent_path(), top);
    const fs::path before = fs::current_path();
    fs::current_path(top);
    CSolverConnection connection;
    StartFailure failure;
    const bool started = connection.Start({fs::relative(solver, top).string(), "ladder.prb", "-o", "out/ladder.o",
                                           "-m", "lib", "--hidden", "--debug"},
                                          failure);
    fs::current_path(before);
    ASSERT_TRUE(started) << failure.text;
    CSocketChannel channel(connection.Socket());
    CDebugPages pages;
    pages.Populate(channel);
    EXPECT_GT(pages.Primaries().RowCount(), 0);
    connection.Shutdown();
    EXPECT_TRUE(fs::is_regular_file(top / "out" / "ladder.o"));
    EXPECT_FALSE(fs::exists(solver.parent_path() / "out" / "ladder.o"));
}

TEST(RealSolver, StepsToTheEndAndShutsDown)
{
    TempFolder folder;
    const std::string problem = folder.Path() + "/rc_lowpass.prb";
    fs::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/rc_lowpass.prb", problem);
    CSolverConnection connection;
    StartFailure failure;
    ASSERT_TRUE(connection.Start({SOLVER_PROGRAM, problem, "-o", folder.Path() + "/rc_lowpass.o", "-m",
                                  std::string(MORVEX_SOURCE_DIR) + "/examples", "--hidden", "--debug"},
                                 failure))
        << failure.text;
    const pid_t id = connection.Process()->GetId();
    CSocketChannel channel(connection.Socket());
    CDebugPages pages;
    pages.Populate(channel);
    pages.Refresh(channel);
    std::vector<std::string> names;
    for (CVarGridRow* row = pages.Variables().FirstRow(); row; row = row->next)
        names.push_back(row->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"in", "out", "I.E1", "I.R1", "R", "C", "E1", "R1", "C1"}));
    EXPECT_EQ(pages.Primaries().RowCount(), 4);
    EXPECT_EQ(pages.Statistics().FirstRow()->GetName(), "Steps");
    EXPECT_EQ(pages.TimeText(), "1e-07");

    int steps = 0;
    for (;;) {
        channel.Send("step\n");
        const std::string reply = channel.ReadLine();
        pages.CollectSample(channel);
        if (reply != "0.0") {
            EXPECT_EQ(reply, "-1.0");
            break;
        }
        ASSERT_LT(++steps, 10000);
    }
    pages.Refresh(channel);
    EXPECT_EQ(pages.TimeText(), "0.01");
    // Each command took one step, whatever their number: the solver's count
    // of steps is the commands' but the one that found the run's end.
    const std::string taken = pages.Statistics().FirstRow()->GetValue();
    EXPECT_GT(steps, 1);
    EXPECT_EQ(taken, std::to_string(steps - 1));

    connection.Shutdown();
    EXPECT_FALSE(Alive(id));
}

// The rectifier's diode edges take steps below the minimal step: the
// Statistics page counts them as the listing's statistics line of the same
// run does.
TEST(RealSolver, StatisticsCountTheStepsBelowTheMinimalStep)
{
    TempFolder folder;
    const std::string problem = folder.Path() + "/rectifier.prb";
    fs::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/rectifier.prb", problem);
    const std::string listing = folder.Path() + "/rectifier.o";
    CSolverConnection connection;
    StartFailure failure;
    ASSERT_TRUE(connection.Start({SOLVER_PROGRAM, problem, "-o", listing, "-m",
                                  std::string(MORVEX_SOURCE_DIR) + "/examples", "--hidden", "--debug"},
                                 failure))
        << failure.text;
    CSocketChannel channel(connection.Socket());
    CDebugPages pages;
    pages.Populate(channel);
    CVarGridRow* below = pages.Statistics().FirstRow();
    while (below && below->GetName() != "Steps below the minimal step")
        below = below->next;
    ASSERT_NE(below, nullptr);
    // Stepped to the end as the debugger's Run does.
    int steps = 0;
    for (;;) {
        channel.Send("step\n");
        if (channel.ReadLine() != "0.0")
            break;
        ASSERT_LT(++steps, 100000);
    }
    pages.Refresh(channel);
    EXPECT_EQ(pages.TimeText(), "0.1");
    const std::string count = below->GetValue();
    connection.Shutdown();
    EXPECT_GT(std::atoi(count.c_str()), 0) << count;
    EXPECT_NE(ReadText(listing).find(", " + count + " steps below the minimal step\n"), std::string::npos)
        << count << "\n"
        << ReadText(listing);
}

}  // namespace
