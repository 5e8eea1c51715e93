// Netlists read from files and the outside netlister, faked by small shell
// scripts that each test writes into its own folder.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "FifoBound.h"
#include "ScopedEnvironment.h"
#include "TempFolderTest.h"
#include "vexdesk/edif/core/OrcadNetlister.h"

namespace {

using vexdesk::edif::NetlisterResult;

// Written to flat.edf by the fixture and expected back unchanged wherever that file is the
// netlist.
const char* const kNetlisterEdif = "(EDIF flat (STATUS (EDIFVERSION 1 1 0)))\n";

// Each test gets a folder of its own with bin for scripts, tmp for the netlister's temporary file
// and design for the schematic passed to it. Because TMPDIR points at tmp, a file left behind by a
// run shows up in TempFiles.
class OrcadNetlisterTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::filesystem::create_directories(Path("bin"));
        std::filesystem::create_directories(Path("tmp"));
        std::filesystem::create_directories(Path("design"));
        std::ofstream(Path("design/amp.sch")) << "schematic";
        std::ofstream(Path("flat.edf")) << kNetlisterEdif;
        // The temporary netlist lands here, where the test can see it go.
        m_tmp = std::make_unique<ScopedEnvironment>("TMPDIR", Path("tmp").c_str());
    }
    void TearDown() override
    {
        // The TMPDIR guard ends before the base class tears down, so it does not outlive the
        // folder setup it refers to.
        m_tmp.reset();
        TempFolderTest::TearDown();
    }

    // An executable script of the body in bin/.
    std::string Script(const std::string& name, const std::string& body)
    {
        const std::string path = Path("bin/" + name);
        // The unnamed stream closes at the end of this statement. The script has to be closed
        // before it runs, since Linux refuses to execute a file that is still open for writing.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0755);
        return path;
    }

    // Names of whatever is in tmp at the moment. An empty result after a run means its temporary
    // netlist was removed.
    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir + "/tmp"))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Gives an empty string when the file is missing, so a failed comparison shows up as missing
    // text rather than as an exception.
    static std::string FileText(const std::string& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Runs the netlister on the fixture's schematic with the shared cancel flag. An empty setting
    // is passed on as it is and selects the lookup through PATH; the wait callback is needed just
    // by the test that cancels.
    NetlisterResult Run(const std::string& setting, const std::function<void()>& wait = {})
    {
        return vexdesk::edif::RunNetlister(setting, Path("design/amp.sch"), m_cancel, wait);
    }

    // Starts false for each test, as the test framework builds a new fixture object every time.
    std::atomic<bool> m_cancel{false};

private:
    std::unique_ptr<ScopedEnvironment> m_tmp;
};

TEST_F(OrcadNetlisterTest, GetsDesignNetlistAndFormatInItsOwnFolderAndItsNetlistIsRead)
{
    // The first line of the script truncates the log and writes the working folder; the loop then
    // appends one line per argument. The second argument is where the netlist must go, so the
    // script copies flat.edf there.
    const std::string program = Script("netlist", "pwd > \"" + Path("log") + "\"\n"
                                                  "for a in \"$@\"; do echo \"$a\" >> \"" + Path("log") + "\"; done\n"
                                                  "cp \"" + Path("flat.edf") + "\" \"$2\"\n");
    const NetlisterResult result = Run(program);
    ASSERT_EQ(result.outcome, NetlisterResult::Done) << result.error;
    EXPECT_EQ(result.netlist, kNetlisterEdif);

    std::istringstream log(FileText(Path("log")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    // One line for the working folder and four for the arguments: design, netlist, switch and
    // format. An argument split at a space would still be one line, but an extra or lost argument
    // changes the count.
    ASSERT_EQ(lines.size(), 5u) << FileText(Path("log"));
    EXPECT_EQ(lines[0], Path("bin"));
    EXPECT_EQ(lines[1], Path("design/amp.sch"));
    // A private file of its own in the temporary folder, not a shared name.
    EXPECT_EQ(lines[2].rfind(Path("tmp/$"), 0), 0u) << lines[2];
    EXPECT_NE(lines[2], Path("tmp/netlist.tmp"));
    EXPECT_EQ(lines[3], "/s");
    EXPECT_EQ(lines[4], "FLATEDIF");
    // The caller's own folder did not move.
    EXPECT_NE(std::filesystem::current_path().string(), Path("bin"));
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(OrcadNetlisterTest, FailuresChangeNothingAndLeaveNoTemporaryFile)
{
    struct Case {
        const char* name;
        const char* body;
        const char* error;
    };
    // Each script fails in a different way. "status" leaves a non-empty netlist, yet exit status 3
    // must win over it. "silent" and "removes" give different errors, because the temporary file
    // exists before the program starts and is merely empty in the first case. "signal" is reported
    // in the shell's manner, 128 + 9 = 137. "folder" puts a directory in the file's place, which
    // must be cleaned up as well.
    const Case cases[] = {
        {"status", "cp \"$0\" \"$2\"\nexit 3\n", "exit status 3"},
        {"silent", "exit 0\n", "wrote no netlist"},
        {"removes", "rm -f \"$2\"\n", "Failed to open netlist file"},
        {"signal", "kill -9 $$\n", "exit status 137"},
        {"folder", "rm -f \"$2\"; mkdir \"$2\"\n", "Failed to open netlist file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NetlisterResult result = Run(Script(c.name, c.body));
        EXPECT_EQ(result.outcome, NetlisterResult::Failed);
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        EXPECT_TRUE(result.netlist.empty());
        // Checked inside the loop, so a leftover file is blamed on the script that caused it.
        EXPECT_TRUE(TempFiles().empty());
    }
}

TEST_F(OrcadNetlisterTest, AProgramThatCannotStartFails)
{
    const NetlisterResult result = Run(Path("bin/missing"));
    EXPECT_EQ(result.outcome, NetlisterResult::Failed);
    EXPECT_NE(result.error.find("cannot be started"), std::string::npos) << result.error;
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(OrcadNetlisterTest, AHangingNetlisterIsEndedByCancel)
{
    const std::string pidFile = Path("pid");
    // The id is written to a side file and then renamed, so the test can never see pid while it is
    // empty or half written. exec replaces the shell with sleep under the same process id, so the
    // id in the file is the one of the process that hangs.
    const std::string program = Script("hang", "echo $$ > \"" + pidFile + ".new\"\nmv \"" + pidFile + ".new\" \"" +
                                                   pidFile + "\"\nexec sleep 600\n");
    int waits = 0;
    // The callback runs in the wait loop of the netlister call. Until the pid file appears it
    // sleeps for a millisecond per turn; after that it sets the flag that the call watches.
    const NetlisterResult result = Run(program, [&] {
        ++waits;
        // Cancelled once the child is surely running, as a user would.
        if (std::filesystem::exists(pidFile))
            m_cancel = true;
        else
            ::usleep(1000);
    });
    EXPECT_EQ(result.outcome, NetlisterResult::Cancelled);
    EXPECT_GT(waits, 0);
    // Signal 0 delivers nothing and just tests whether the id exists. A child that ended but was
    // not waited for would still count as existing, so the check covers the reaping too.
    const pid_t pid = std::stoi(FileText(pidFile));
    // Ended and reaped: the id names no process of ours any more.
    EXPECT_NE(::kill(pid, 0), 0);
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(OrcadNetlisterTest, WithoutASettingNetlistExeIsTakenFromPathInTheCallersFolder)
{
    // The script writes its working folder as the netlist, so the text read back tells where it
    // ran. The expected value ends in a newline because pwd prints one.
    Script("netlist.exe", "pwd > \"$2\"\n");
    {
        const ScopedEnvironment path("PATH", (Path("bin") + ":/usr/bin:/bin").c_str());
        const NetlisterResult result = Run("");
        ASSERT_EQ(result.outcome, NetlisterResult::Done) << result.error;
        EXPECT_EQ(result.netlist, std::filesystem::current_path().string() + "\n");
    }
    // With bin gone from PATH the same empty setting finds nothing, and the error has to name the
    // program that was looked for.
    const ScopedEnvironment path("PATH", "/usr/bin:/bin");
    const NetlisterResult missing = Run("");
    EXPECT_EQ(missing.outcome, NetlisterResult::Failed);
    EXPECT_NE(missing.error.find("netlist.exe"), std::string::npos) << missing.error;
}

TEST_F(OrcadNetlisterTest, NetlistsAreReadOnlyFromRegularFilesOfBoundedSize)
{
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here.
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    std::filesystem::create_directories(Path("folder.edn"));
    {
        std::ofstream huge(Path("huge.edn"));
    }
    // Sets the length to one byte past the limit without writing that much data.
    std::filesystem::resize_file(Path("huge.edn"), vexdesk::edif::MaxNetlistBytes + 1);

    struct Case {
        std::string path;
        bool read;
        const char* reason;
    };
    // /dev/zero never ends and reports no useful size, so a limit on the file size alone would not
    // stop a read from it. The folder fails at opening, before the question of its type.
    const Case cases[] = {
        {Path("flat.edf"), true, ""},
        {Path("missing.edn"), false, "cannot be opened"},
        {Path("folder.edn"), false, "cannot be opened"},
        {Path("pipe"), false, "not a regular file"},
        {"/dev/zero", false, "not a regular file"},
        {Path("huge.edn"), false, "larger than 256 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts with old content, so a failed read must clear the text and not just leave it
        // alone.
        std::string text = "old";
        std::string error;
        bool read = false;
        // The read runs inside EndsBesidePipe because a blocking open of the pipe would otherwise
        // hang the whole test run.
        EXPECT_TRUE(EndsBesidePipe(Path("pipe"), [&] { read = vexdesk::edif::ReadNetlistFile(c.path, text, error); }));
        EXPECT_EQ(read, c.read);
        if (c.read) {
            EXPECT_EQ(text, kNetlisterEdif);
            continue;
        }
        EXPECT_TRUE(text.empty());
        // rfind with position 0 matches at the start only, so the message must begin with this
        // heading and the path; the reason may follow anywhere.
        EXPECT_EQ(error.rfind(std::string("Failed to open netlist file\n") + c.path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
