/*
 * Starts real child processes, and makes temporary files, folders and short path aliases, on a
 * POSIX system with small tools such as true, sh, touch and grep. The fixture swaps the message
 * sink for one that records each text, so a test can tell a failure that was shown from one that
 * was only returned. RunProcess answers null when the start fails, while the file helpers throw
 * std::runtime_error, whose text ProcessErrorOf turns into a string to compare.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ScopedEnvironment.h"
#include "TempFolderTest.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/Process.h"
#include "utils/StringUtils.h"

using namespace utils;

namespace {

class ProcessTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The sink captures this, so it may stay installed no longer than the fixture lives.
        previous = SetMessageSink([this](const std::string& text, unsigned int, unsigned int) {
            shown.push_back(text);
            return 0;
        });
    }
    void TearDown() override
    {
        // The earlier sink goes back first, or a later message would be pushed into a destroyed
        // vector.
        SetMessageSink(previous);
        TempFolderTest::TearDown();
    }

    MessageSink previous;
    std::vector<std::string> shown;
};

// Runs the action and gives the text of its std::runtime_error. Other exception types pass
// through, and an action that throws nothing gives a text that equals no expected message.
std::string ProcessErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

}  // namespace

TEST_F(ProcessTest, WaitsAndGivesTheExitCode)
{
    struct Row {
        std::vector<std::string> arguments;
        int exitCode;
    };
    // The last row ends by a signal instead of an exit and is expected as 128 plus the signal's
    // number, the way shells report it: 128 + 15 = 143.
    const std::vector<Row> rows = {
        {{"true"}, 0},
        {{"false"}, 1},
        {{"sh", "-c", "exit 7"}, 7},
        {{"sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
    };
    for (const Row& row : rows) {
        // No row expects -5, so a code that was never written is noticed.
        int exitCode = -5;
        const auto process = RunProcess(row.arguments, 0, RunProcessWait, {}, &exitCode);
        ASSERT_NE(process, nullptr) << row.arguments.back();
        EXPECT_EQ(exitCode, row.exitCode) << row.arguments.back();
        EXPECT_FALSE(process->IsRunning());
        // Reaped: no child of that id is left.
        errno = 0;
        EXPECT_EQ(::kill(process->GetId(), 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(ProcessTest, ArgumentsReachTheProgramVerbatimInTheWorkingFolder)
{
    // No shell sees the text: the name is created as written.
    const std::string name = "a b; rm -rf $HOME `x`";
    // The name is relative, so touch creates it in dir only if the working folder took effect too.
    ASSERT_NE(RunProcess({"touch", name}, 0, RunProcessWait, dir), nullptr);
    EXPECT_TRUE(FileExists(Path(name)));
}

TEST_F(ProcessTest, OnlyTheStandardDescriptorsAreInherited)
{
    const int fd = ::open(dir.c_str(), O_RDONLY);  // not close-on-exec
    ASSERT_GE(fd, 0);
    int exitCode = -1;
    // The shell exits with 0 only when this number is not open in the child.
    const std::string test = "test ! -e /proc/self/fd/" + std::to_string(fd);
    ASSERT_NE(RunProcess({"sh", "-c", test}, 0, RunProcessWait, {}, &exitCode), nullptr);
    ::close(fd);
    EXPECT_EQ(exitCode, 0);
}

TEST_F(ProcessTest, SignalsBlockedByTheCallerAreNotBlockedInTheProgram)
{
    // As a host that keeps its signals for a thread of its own.
    sigset_t blocked;
    sigset_t previous;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGTERM);
    ::sigaddset(&blocked, SIGINT);
    // A signal mask survives fork and exec, so the child would start with both signals blocked
    // unless the start resets it. The caller's own mask is kept and put back before the asserts,
    // which may leave the test early.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
    int exitCode = -1;
    // grep itself, not a shell: a shell clears the mask when it starts.
    const auto process =
        RunProcess({"grep", "-qx", "SigBlk:[[:space:]]*0*", "/proc/self/status"}, 0, RunProcessWait, {}, &exitCode);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(exitCode, 0) << "SIGTERM would not stop the program";
}

TEST_F(ProcessTest, MissingProgramGivesNullAndShowsOnlyWhenAsked)
{
    const std::vector<std::string> missing = {Path("no-such-program")};
    EXPECT_EQ(RunProcess(missing, 0, RunProcessWait), nullptr);
    EXPECT_EQ(RunProcess({}, 0, 0), nullptr);
    EXPECT_TRUE(shown.empty());

    // The second argument of RunProcess picks this text, whose {} takes the system's error; the
    // calls above passed 0 and showed nothing.
    const StringTableEntry table[] = {{41950, "Cannot start the program:\n{}"}};
    RegisterStringTable(table);
    EXPECT_EQ(RunProcess(missing, 41950, 0), nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Cannot start the program:\n" + GetSystemErrorText(ENOENT));

    // Here the program exists but its working folder does not, which also counts as a failed start
    // and is shown.
    EXPECT_EQ(RunProcess({"true"}, 41950, RunProcessWait, Path("missing-folder")), nullptr);
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(ProcessTest, ChildLeftRunningIsReapedAfterItsHolderGoes)
{
    auto process = RunProcess({"sleep", "0.2"}, 0, 0);
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(process->IsRunning());
    const pid_t id = process->GetId();
    process.reset();
    // A zombie still answers kill; a reaped child does not. The bound only
    // ends a hang: a busy machine may be slow to end the child.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::kill(id, 0) == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(::kill(id, 0), -1);

    auto waited = RunProcess({"sh", "-c", "exit 4"}, 0, 0);
    ASSERT_NE(waited, nullptr);
    EXPECT_EQ(waited->Wait(), 4);
    // The system hands out a child's status once, so the second call must answer with a remembered
    // code.
    EXPECT_EQ(waited->Wait(), 4);
}

TEST_F(ProcessTest, TemporaryFolder)
{
    {
        // Both trailing slashes have to go, since the result is compared with the bare dir.
        ScopedEnvironment tmp("TMPDIR", (dir + "//").c_str());
        EXPECT_EQ(GetTempFolder(), dir);
    }
    {
        ScopedEnvironment tmp("TMPDIR", nullptr);
        EXPECT_EQ(GetTempFolder(), "/tmp");
    }
    {
        ScopedEnvironment tmp("TMPDIR", Path("gone").c_str());
        EXPECT_EQ(ProcessErrorOf([] { GetTempFolder(); }),
                  "Failed to determine temporary directory:\n" + GetSystemErrorText(ENOENT));
    }
}

TEST_F(ProcessTest, TemporaryFilesAreNewPrivateAndEmpty)
{
    ScopedEnvironment tmp("TMPDIR", dir.c_str());
    const std::string first = CreateTempFile();
    const std::string second = CreateTempFile("");
    const std::string inFolder = CreateTempFile(dir + "/");
    EXPECT_NE(first, second);
    for (const std::string& path : {first, second, inFolder}) {
        EXPECT_EQ(GetFolder(path), dir) << path;
        EXPECT_TRUE(StartsWith(GetBaseName(path, true), "$")) << path;
        EXPECT_TRUE(EndsWith(path, ".tmp")) << path;
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_size, 0);
        // The mask drops the file type bits; what is left must be read and write for the owner
        // alone.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    // Braces in the folder's name are part of the name, not a placeholder.
    for (const std::string& missing : {Path("missing"), Path("missing {}")}) {
        EXPECT_EQ(ProcessErrorOf([&] { CreateTempFile(missing); }),
                  "Failed to create temporary file in\n" + missing + "\n" + GetSystemErrorText(ENOENT));
    }
}

TEST_F(ProcessTest, ShortPathAliasIsThePathItself)
{
    EXPECT_EQ(GetShortPathAlias(dir), dir);
    for (const std::string& missing : {Path("Long Name.txt"), Path("Long {} Name.txt")}) {
        EXPECT_EQ(ProcessErrorOf([&] { GetShortPathAlias(missing); }),
                  "Failed to create DOS alias for\n" + missing + "\n" + GetSystemErrorText(ENOENT));
    }
}
