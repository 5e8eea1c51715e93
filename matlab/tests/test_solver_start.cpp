// Starting a solver and taking its connection, against a stand-in program.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "matlab/OptCommand.h"
#include "matlab/SolverConnection.h"
#include "matlab/tests/FakeArrays.h"
#include "matlab/tests/StoreTest.h"
#include "utils/Process.h"

using namespace qor_mex;
using qor_mex::testing::RecordingConsole;

namespace {

class SolverStart : public StoreTest {
protected:
    // A complete local installation except for the program itself, which Install adds. Type 3
    // selects a local solver.
    void SetUp() override
    {
        StoreTest::SetUp();
        std::filesystem::create_directories(Path("install"));
        SetText("Runtime", "Path", Path("install"));
        SetNumber("Settings\\Solver", "Type", 3);
    }
    // Kept apart from SetUp so that a test can run without the program.
    void Install() { std::filesystem::create_symlink(MORVEX_FAKE_SOLVER, Path("install/solver")); }

    // A caller that expects a connection should pass handle, because otherwise nobody can close
    // it.
    std::string Start(const std::string& text, const SolverStartStyle& style, SolverConnectionHandle* handle = nullptr)
    {
        try {
            const SolverConnectionHandle started = StartLocalSolver(text, Path("p.o"), style, console);
            if (handle)
                *handle = started;
            return "(connected)";
        } catch (const std::runtime_error& error) {
            return error.what();
        }
    }

    RecordingConsole console;
};

}  // namespace

TEST_F(SolverStart, CommandLinesOfTheTwoCommands)
{
    Install();
    SetNumber("Settings\\Dirs", "ModelCount", 2);
    SetText("Settings\\Dirs", "Model1", "/models;x");
    const std::string failure = "failed to establish connection with Morvex solver";
    EXPECT_EQ(Start("args\n", {true, false}), failure);
    // The listing is printed without its carriage returns.
    const std::string head =
        "failed to establish connection with Morvex solver\n(probably error in input file). The output file "
        "follows:\n\n";
    ASSERT_EQ(console.printed.rfind(head, 0), 0u) << console.printed;
    std::string lines = console.printed.substr(head.size());
    const std::size_t input = lines.find('\n');
    // The first line is the input file, whose name changes from run to run. The port after -p
    // changes too, so the expected text takes it from the output itself; the 3 skips "-p\n". The
    // semicolon within the model directory is passed on unchanged.
    EXPECT_EQ(lines.substr(input + 1), "-m\n" + Path("install") + "/submodels;/models;x\n-r\n-o\n" + Path("p.o") +
                                           "\n--hidden\n-c\n-p\n" + lines.substr(lines.rfind("-p\n") + 3));
    EXPECT_EQ(lines.substr(0, input).find(utils::GetTempFolder() + "/morvex-mex-"), 0u) << lines;

    console.printed.clear();
    EXPECT_EQ(Start("args\n", {false, true}), failure);
    lines = console.printed.substr(head.size());
    // 13 is the length of "-r\n-o\n" (6) plus "\n-c\n-p\n" (7) around the path. Starting right
    // after the input file, the match shows that -m and --hidden are absent in this style.
    EXPECT_EQ(lines.substr(lines.find('\n') + 1, 13 + Path("p.o").size()), "-r\n-o\n" + Path("p.o") + "\n-c\n-p\n");
}

TEST_F(SolverStart, AGreetingWithMoreBehindItIsNoticedAndTaken)
{
    Install();
    // The style only chooses where the notice goes, to the warnings or to the printed text; the
    // connection is taken in both cases.
    for (const bool asWarning : {true, false}) {
        RecordingConsole notices;
        const SolverStartStyle style{false, asWarning};
        const SolverConnectionHandle handle = StartLocalSolver("greet surplus\n", Path("p.o"), style, notices);
        EXPECT_NE(handle, NoConnection);
        OptExit(handle, notices);
        if (asWarning)
            EXPECT_EQ(notices.warnings, std::vector<std::string>{"qorStart: accidentaly read data :-("});
        else
            EXPECT_EQ(notices.printed, "qorStart: accidentaly read data :-(\n");
    }
}

namespace {

// The stand-in's process id once it has written it, else 0.
std::string g_pidFile;

int StandInPid()
{
    // The 0 has to be set here: if the file does not exist yet, the read leaves the variable
    // untouched.
    int pid = 0;
    std::ifstream(g_pidFile) >> pid;
    return pid;
}

// Asked between connection attempts: holds the start until the stand-in
// runs, so that a slow start of the program does not use up the short wait
// for it to listen. The bound only ends a hang.
bool WaitForTheStandIn()
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (StandInPid() <= 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // False in any case: this check only delays the start and never stops it.
    return false;
}

// The user stops the start once the stand-in has written its id: the silent
// one while it does not listen, the mute one once it took the connection.
bool StopOnceTheStandInRuns()
{
    return StandInPid() > 0;
}

}  // namespace

TEST_F(SolverStart, ASolverThatNeverListensIsStopped)
{
    Install();
    SolverStartStyle style;
    // Short, because this test waits it out in full.
    style.listenWaitMs = 300;
    const std::string pidFile = Path("pid");
    g_pidFile = pidFile;
    SetInterruptCheck(WaitForTheStandIn);
    EXPECT_EQ(Start("silent " + pidFile + "\n", style), "failed to establish connection with Morvex solver");
    SetInterruptCheck(nullptr);
    int pid = 0;
    std::ifstream(pidFile) >> pid;
    // Fatal, because kill with process id 0 would probe the test's own process group and succeed.
    ASSERT_GT(pid, 0);
    // Signal 0 sends nothing and only asks whether the process exists. One that has ended but was
    // not waited for still exists, so this also shows that the solver was reaped.
    EXPECT_NE(::kill(pid, 0), 0) << "the solver was left waiting for a peer";
    EXPECT_NE(console.printed.find("The output file follows:\n\n"), std::string::npos);
}

TEST_F(SolverStart, TheUserStopsAStartThatHangs)
{
    Install();
    // Never listening, or taking the connection without a greeting.
    for (const char* mode : {"silent ", "mute "}) {
        SolverStartStyle style;
        // Long enough that only the stop can end the start in time.
        style.listenWaitMs = 20000;
        const std::string pidFile = Path(std::string(mode) + "pid");
        g_pidFile = pidFile;
        SetInterruptCheck(StopOnceTheStandInRuns);
        const std::string result = Start(mode + pidFile + "\n", style);
        SetInterruptCheck(nullptr);
        EXPECT_EQ(result, "interrupted by the user") << mode;
        int pid = 0;
        std::ifstream(pidFile) >> pid;
        ASSERT_GT(pid, 0) << mode;
        EXPECT_NE(::kill(pid, 0), 0) << mode << "the solver is stopped";
    }
    EXPECT_EQ(console.printed, "") << "no listing: nothing failed";
}

TEST_F(SolverStart, MissingProgramOrInstallation)
{
    EXPECT_EQ(Start("x", {}), "Selected solver is not installed");
    // Type 1 is the remote solver, which this function refuses before it looks for a program: none
    // is installed, yet the message differs.
    SetNumber("Settings\\Solver", "Type", 1);
    EXPECT_EQ(Start("x", {}), "Remote solver is selected in the Morvex environment.\nPlease select local solver");
    // A link that leads nowhere counts as not installed.
    std::filesystem::create_symlink("/nonexistent", Path("install/solver"));
    SetNumber("Settings\\Solver", "Type", 2);
    EXPECT_EQ(Start("x", {}), "Selected solver is not installed");
    EXPECT_EQ(console.printed, "");
}
