// The solver's start and handshake against a stand-in that fails on request,
// and a whole session with the real solver on the example problem.

#include "debugger/core/DebugPages.h"
#include "debugger/core/SolverConnection.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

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
    EXPECT_EQ(steps, 97);
    pages.Refresh(channel);
    EXPECT_EQ(pages.TimeText(), "0.01");
    EXPECT_EQ(pages.Statistics().FirstRow()->GetValue(), "96");

    connection.Shutdown();
    EXPECT_FALSE(Alive(id));
}

}  // namespace
