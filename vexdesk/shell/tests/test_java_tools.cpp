// The Java client's tools and the conversion of problem texts: the argument
// vector a fake java records, the error file of each start, a missing archive
// or runtime, stopping at exit, a real JVM on a jar built here, and the
// converter's jobs.

#include "ShellTestSupport.h"

#include "utils/Process.h"
#include "vexdesk/shell/JavaTools.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace vexdesk;
using vexdesk::test::ReadAll;
using vexdesk::test::TempFolder;

// Records its arguments one a line and writes the error file it is given;
// as the converter it writes the document's PDF; "sleep" in the arguments
// keeps it running.
constexpr const char* kFakeJava = R"(#!/bin/sh
out="$(dirname "$0")/recorded"
: > "$out"
for a in "$@"; do printf '%s\n' "$a" >> "$out"; done
for a in "$@"; do
  case "$a" in -Dorg.prenta.errorFile=*) printf 'tool failed' > "${a#-Dorg.prenta.errorFile=}";; esac
done
mode=""; last=""
for a in "$@"; do
  [ "$last" = "-mode" ] && mode="$a"
  [ "$a" = "sleep" ] && exec sleep 30
  last="$a"
done
if [ -n "$mode" ]; then
  case "$last" in *.prb|*.mod) : > "${last%.*}.$mode";; esac
fi
exit 0
)";

// Waits for the posted ends of the tools.
class CFinished {
public:
    void Post(const std::string& file)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files.push_back(file);
        m_signal.notify_all();
    }
    // Waits for a total since the start, not for new ends: after one tool has been seen, the next
    // is awaited with 2. The result is a copy of the whole list in the order posted. After 30
    // seconds it returns what there is, so callers check the size; a count of 0 returns at once.
    std::vector<std::string> WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_signal.wait_for(lock, std::chrono::seconds(30), [&] { return m_files.size() >= count; });
        return m_files;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_signal;
    std::vector<std::string> m_files;
};

// Lays out a program folder with placeholder archives, a folder for error files and the fake java.
// No JVM is needed unless a test puts a real one in java.
class JavaToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = folder.Path() / "program";
        errors = folder.Path() / "runtime";
        fs::create_directories(program / "jars");
        fs::create_directories(errors);
        java = (folder.Path() / "bin" / "java").string();
        fs::create_directories(folder.Path() / "bin");
        std::ofstream(java) << kFakeJava;
        ::chmod(java.c_str(), 0755);
        for (const char* archive : {"kbt.jar", "kbtCmdl.jar", "kbtAnim.jar"})
            std::ofstream(program / "jars" / archive) << "jar";
    }
    // The functions read the members when they are called, so a test can change java after the
    // tools are built and the next start sees it. They hold the fixture's address, so the tools
    // must not outlive it.
    CJavaTools::Environment Environment()
    {
        return {program.string(), [this] { return java; }, [this] { return errors.string(); },
                [this](const std::string& file) { finished.Post(file); }};
    }
    // The script empties its record at each start, so these are the arguments of the latest start
    // only. The list is empty when nothing has run.
    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> lines;
        std::ifstream file(folder.Path() / "bin" / "recorded");
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    TempFolder folder;
    fs::path program;
    fs::path errors;
    std::string java;
    CFinished finished;
};

TEST(JavaToolArguments, OneElementPerArgumentWhateverItHolds)
{
    // The folder has a space in it, which would split the arguments if a shell or a joined command
    // line came between. The expected launchPath ends in /jars/jars, because j already ends in
    // /jars.
    const std::string j = "/opt/my prog/jars";
    EXPECT_EQ(JavaToolArguments("/usr/bin/java", "/opt/my prog", "/run/E 1", "kbtAnim.jar", {"/w/a \"b\";c.prb"}),
              (std::vector<std::string>{"/usr/bin/java", "-cp", j + "/fablet.jar:" + j + "/i18n.jar:" + j + "/utils.jar",
                                        "-Djava.library.path=" + j, "-DlaunchPath=" + j + "/jars",
                                        "-Dorg.prenta.errorFile=/run/E 1", "-Xmx500M", "-jar", j + "/kbtAnim.jar",
                                        "/w/a \"b\";c.prb"}));
    // No arguments: nothing after the archive.
    EXPECT_EQ(JavaToolArguments("java", "/p", "E", "kbt.jar", {}).back(), "/p/jars/kbt.jar");
    // A path longer than any old line buffer stays whole.
    const std::string longPath = "/" + std::string(5000, 'x') + ".prb";
    EXPECT_EQ(JavaToolArguments("java", "/p", "E", "kbt.jar", {longPath}).back(), longPath);
    // Modes 0 to 2 all make a PDF and only mode 3 makes HTML.
    for (const auto& [mode, kind] : {std::pair{0, "pdf"}, {1, "pdf"}, {2, "pdf"}, {3, "html"}})
        EXPECT_EQ(ConverterArguments(mode, "/w/r.prb"), (std::vector<std::string>{"-mode", kind, "/w/r.prb"}));
}

TEST_F(JavaToolsTest, FakeJavaGetsTheVectorAndEachStartItsOwnErrorFile)
{
    CJavaTools tools(Environment());
    // False means the call does not wait for the tool, and an empty answer means that it started.
    // The record may be read only after the end has been posted, hence the wait on the next line.
    EXPECT_EQ(tools.RunJavaTool("kbtAnim.jar", false, {"/w/a b.prb"}), "");
    const std::vector<std::string> first = finished.WaitFor(1);
    ASSERT_EQ(first.size(), 1u);
    const std::string errorFile = first[0];
    EXPECT_EQ(fs::path(errorFile).parent_path(), errors);
    // The program is java itself; the rest are its arguments.
    const std::vector<std::string> line = JavaToolArguments(java, program.string(), errorFile, "kbtAnim.jar", {"/w/a b.prb"});
    // The script's "$@" leaves out the program's own name, so the first element is skipped in the
    // comparison.
    EXPECT_EQ(Recorded(), std::vector<std::string>(line.begin() + 1, line.end()));
    struct stat info {};
    ASSERT_EQ(::stat(errorFile.c_str(), &info), 0);
    // The mask drops the file type bits. The error file must be readable and writable by its owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Taking the text also removes the file, so it can be read only once.
    EXPECT_EQ(TakeJavaErrorText(errorFile), "tool failed");
    EXPECT_FALSE(fs::exists(errorFile));

    // Waiting: the call returns after the end was posted; another file.
    EXPECT_EQ(tools.RunJavaTool("kbt.jar", true, {}), "");
    const std::vector<std::string> both = finished.WaitFor(2);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_NE(both[1], errorFile);
    // This start has no arguments of its own, so the archive is the last thing recorded.
    EXPECT_EQ(Recorded().back(), (program / "jars" / "kbt.jar").string());
    TakeJavaErrorText(both[1]);
    // The first tool's wait thread ends just after it posted; the bound only
    // ends a hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (tools.Waiting() > 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(tools.Waiting(), 0);
}

TEST_F(JavaToolsTest, MissingArchiveOrRuntimeStartsNothing)
{
    CJavaTools tools(Environment());
    EXPECT_EQ(tools.RunJavaTool("nope.jar", false, {}), "Java tool 'nope.jar' is not installed");
    // An empty path stands for a machine without a runtime. The archive exists this time, so only
    // the runtime can be the reason for the message.
    java.clear();
    // A search from position 0 that must match at 0 compares only the start of the message.
    EXPECT_EQ(tools.RunJavaTool("kbt.jar", false, {}).rfind("Java Runtime Environment not found.", 0), 0u);
    // Neither refusal may run the script or leave an empty error file behind.
    EXPECT_TRUE(Recorded().empty());
    EXPECT_TRUE(fs::is_empty(errors));
    EXPECT_EQ(JavaToolFailureText("x"), "Failed to run documentation system.\r\n\r\nx");
}

TEST_F(JavaToolsTest, StoppingEndsTheWaitsAndLeavesTheToolRunning)
{
    auto tools = std::make_unique<CJavaTools>(Environment());
    // The script turns into a sleep of 30 seconds on this argument, so the tool is still running
    // when the tools object goes.
    EXPECT_EQ(tools->RunJavaTool("kbt.jar", false, {"sleep"}), "");
    EXPECT_EQ(tools->Waiting(), 1);
    const auto start = std::chrono::steady_clock::now();
    // Destroying the object has to end its waiting thread early instead of sitting out the sleep.
    tools.reset();
    // Well short of the tool's 30 s, with room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // A count of 0 does not wait; it shows that a wait cut short posted no end.
    EXPECT_TRUE(finished.WaitFor(0).empty());
}

TEST_F(JavaToolsTest, ErrorTextIsCutAt64KiB)
{
    const std::string big = (errors / "big").string();
    // 100 bytes over the limit: the text comes back at exactly the limit, and the file is removed
    // although part of it was never returned.
    std::ofstream(big) << std::string(JavaErrorTextLimit + 100, 'e');
    EXPECT_EQ(TakeJavaErrorText(big).size(), JavaErrorTextLimit);
    EXPECT_FALSE(fs::exists(big));
    // A tool that wrote no error file gives an empty text, not a failure.
    EXPECT_EQ(TakeJavaErrorText((errors / "missing").string()), "");
}

TEST_F(JavaToolsTest, ConversionJobsEndOnTheInterfaceThreadByPath)
{
    CJavaTools tools(Environment());
    std::mutex mutex;
    std::vector<std::function<void()>> queued;
    std::vector<std::pair<std::string, int>> ends;
    std::vector<std::string> failures;
    CDocumentConversions::Environment environment;
    environment.tools = &tools;
    // Stands in for the interface thread's queue. The job may post from another thread, so the
    // queue is locked; ends and failures need no lock, as they change only when the test runs the
    // queued calls.
    environment.post = [&](std::function<void()> call) {
        std::lock_guard<std::mutex> lock(mutex);
        queued.push_back(std::move(call));
    };
    environment.finished = [&](const std::string& path, int mode) { ends.emplace_back(path, mode); };
    environment.showFailure = [&](const std::string& text) { failures.push_back(text); };
    auto conversions = std::make_unique<CDocumentConversions>(environment);
    const std::string problem = (folder.Path() / "r c.prb").string();
    std::ofstream(problem) << "R1 a = 1;";
    conversions->Start(2, problem);
    // The bound only ends a hang.
    const auto runQueued = [&](std::size_t count) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limit) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (queued.size() >= count)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The calls are moved out under the lock and run without it, so a call that posts
            // another one does not block on the mutex.
            calls.swap(queued);
        }
        // Nothing reached the interface before its queued call ran.
        EXPECT_TRUE(ends.empty());
        for (auto& call : calls)
            call();
    };
    runQueued(1);
    EXPECT_EQ(ends, (std::vector<std::pair<std::string, int>>{{problem, 2}}));
    // The script swaps the document's extension for the mode, so "r c.prb" gives "r c.pdf" in the
    // same folder.
    EXPECT_TRUE(fs::exists(folder.Path() / "r c.pdf"));
    EXPECT_TRUE(failures.empty());
    const std::vector<std::string> recorded = Recorded();
    // Only the last three are compared: they are the converter's own arguments, after the JVM
    // options and the archive.
    EXPECT_EQ(std::vector<std::string>(recorded.end() - 3, recorded.end()),
              (std::vector<std::string>{"-mode", "pdf", problem}));
    for (const std::string& file : finished.WaitFor(1))
        TakeJavaErrorText(file);

    // Without the converter the job still ends, and its failure shows on the
    // interface thread.
    ends.clear();
    // The archive is looked for at each start, so removing it now makes the next job fail although
    // the tools object is the same.
    fs::remove(program / "jars" / "kbtCmdl.jar");
    conversions->Start(3, problem);
    runQueued(1);
    // The heading comes from the failure text and the last line is the reason that starting the
    // tool returned.
    EXPECT_EQ(failures, std::vector<std::string>{
                            "Failed to run documentation system.\r\n\r\nJava tool 'kbtCmdl.jar' is not installed"});
    // The end is reported for a failed job as well, with the same path and its own mode.
    EXPECT_EQ(ends, (std::vector<std::pair<std::string, int>>{{problem, 3}}));
    conversions.reset();
}

TEST_F(JavaToolsTest, RealJavaRunsAJarBuiltHere)
{
    const std::string javac = utils::FindProgramOnPath("javac");
    const std::string jar = utils::FindProgramOnPath("jar");
    const std::string realJava = utils::FindProgramOnPath("java");
    // All three programs are needed: javac and jar to build the archive, java to run it.
    if (javac.empty() || jar.empty() || realJava.empty())
        GTEST_SKIP() << "no JDK (scripts/setup.sh installs default-jdk-headless)";
    const fs::path source = folder.Path() / "src";
    fs::create_directories(source);
    // The tool writes the properties and arguments it received into the error file, so the test
    // can read back what a real JVM made of the command line.
    std::ofstream(source / "Tool.java")
        << "import java.nio.file.*;\n"
           "public class Tool { public static void main(String[] a) throws Exception {\n"
           "  String text = System.getProperty(\"java.class.path\") + \"\\n\" + System.getProperty(\"launchPath\")\n"
           "    + \"\\n\" + System.getProperty(\"java.library.path\") + \"\\n\" + String.join(\"|\", a);\n"
           "  Files.writeString(Paths.get(System.getProperty(\"org.prenta.errorFile\")), text); } }\n";
    int code = -1;
    // The result and the exit code are checked separately, since a compiler can run and still
    // report errors.
    ASSERT_TRUE(utils::RunProcess({javac, "-d", source.string(), (source / "Tool.java").string()}, 0,
                                  utils::RunProcessWait | utils::RunProcessQuiet, {}, &code));
    ASSERT_EQ(code, 0);
    // The e option names Tool as the main class in the manifest, which -jar needs. -C makes jar
    // take the class from the source folder, so it lies at the root of the archive.
    ASSERT_TRUE(utils::RunProcess({jar, "cfe", (program / "jars" / "tool.jar").string(), "Tool", "-C", source.string(),
                                   "Tool.class"},
                                  0, utils::RunProcessWait | utils::RunProcessQuiet, {}, &code));
    ASSERT_EQ(code, 0);
    // Set only now, so the tools built below start the real runtime instead of the script.
    java = realJava;
    CJavaTools tools(Environment());
    // The call waits for the tool. A space, quotes and a semicolon must reach main unchanged and
    // as two arguments, which the joining bar in the expected text shows.
    EXPECT_EQ(tools.RunJavaTool("tool.jar", true, {"a b", "\"q\";"}), "");
    const std::vector<std::string> files = finished.WaitFor(1);
    ASSERT_EQ(files.size(), 1u);
    const std::string j = (program / "jars").string();
    // With -jar the archive is the class path.
    EXPECT_EQ(TakeJavaErrorText(files[0]), j + "/tool.jar\n" + j + "/jars\n" + j + "\na b|\"q\";");
}

}  // namespace
