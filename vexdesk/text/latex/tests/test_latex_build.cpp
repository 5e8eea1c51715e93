// Building with texlive: the programs' arguments, the log's errors, a real
// pdflatex run and a program that runs too long.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "utils/Process.h"
#include "vexdesk/text/latex/LatexBuild.h"

namespace {

namespace fs = std::filesystem;
using namespace vexdesk;

using Commands = std::vector<std::vector<std::string>>;

// Checks the texlive builds at two levels: the pure functions that make argument vectors and cut
// the errors out of a log, then CLatexBuilds running real or scripted programs in a temporary
// folder. A build reports through a callback from its own thread, so RunAndWait turns each one
// into a blocking call. Tests that need installed programs skip without them, while the tests of a
// hanging and of a missing program change PATH around the build and put it back afterwards.
TEST(LatexBuild, ProgramsOfEachModeAreArgumentVectors)
{
    // These options are common to latex and pdflatex: the run never stops to wait for input, ends
    // at the first error, and the document cannot start shell commands.
    const std::vector<std::string> tex = {"-interaction=nonstopmode", "-halt-on-error", "-no-shell-escape"};
    const auto with = [&tex](const std::string& program, const std::string& file) {
        std::vector<std::string> arguments = {program};
        arguments.insert(arguments.end(), tex.begin(), tex.end());
        arguments.push_back(file);
        return arguments;
    };
    // A blank, quotes or a semicolon in a name are only text.
    const std::string path = "/w/my \"doc\";x.tex";
    // The arguments hold bare file names without "/w", so the programs have to run in the
    // document's folder. Mode 1 needs two programs in this order, because dvips reads the .dvi
    // file that latex writes.
    EXPECT_EQ(LatexBuildCommands(1, path),
              (Commands{with("latex", "my \"doc\";x.tex"), {"dvips", "-R", "-o", "my \"doc\";x.ps", "my \"doc\";x.dvi"}}));
    EXPECT_EQ(LatexBuildCommands(2, path), (Commands{with("pdflatex", "my \"doc\";x.tex")}));
    EXPECT_EQ(LatexBuildCommands(3, path),
              (Commands{{"latex2html", "-dir", "my \"doc\";x", "-mkdir", "-noinfo", "-image_type", "png", "my \"doc\";x.tex"}}));
    // A mode outside 1 to 3 gives no commands at all.
    EXPECT_TRUE(LatexBuildCommands(0, path).empty());
    // Only the last extension is removed, so the dot inside "a.b" stays.
    EXPECT_EQ(LatexHtmlFolder("/w/a.b.tex"), "/w/a.b");
}

TEST(LatexBuild, LogErrorsUpToTheirLine)
{
    // The log mixes both kinds of line end. An error runs from a line starting with "!" to the
    // first line starting with "l." and a number; "more" follows the end of the first error and is
    // dropped, while "<*> doc.tex" lies inside the second and is kept. The result has plain line
    // feeds only.
    const std::string log =
        "This is pdfTeX\r\n(./doc.tex\r\n! Undefined control sequence.\r\nl.3 \\foo\r\n\r\nmore\n"
        "! Emergency stop.\n<*> doc.tex\nl.9\nend\n";
    EXPECT_EQ(LatexLogErrors(log), "! Undefined control sequence.\nl.3 \\foo\n! Emergency stop.\n<*> doc.tex\nl.9\n");
    EXPECT_EQ(LatexLogErrors("nothing wrong\n"), "");
    // The second argument caps the length: the error line has 101 characters and is cut to 10.
    EXPECT_EQ(LatexLogErrors(std::string("!") + std::string(100, 'x') + "\n", 10).size(), 10u);
}

class LatexBuildRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's folder.
        // Tests of one process reuse the name, which works because TearDown removes the folder
        // with all build outputs.
        m_folder = fs::temp_directory_path() / ("latex-build-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    LatexBuildResult RunAndWait(CLatexBuilds& builds, const std::string& path, int mode)
    {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        LatexBuildResult result;
        builds.Start(path, mode, [&](LatexBuildResult got) {
            // The lock is held through the notification, so the waiting thread cannot return and
            // destroy the condition variable while notify_all still uses it.
            std::lock_guard<std::mutex> lock(mutex);
            result = std::move(got);
            done = true;
            ended.notify_all();
        });
        std::unique_lock<std::mutex> lock(mutex);
        // The wait tests done rather than relying on the signal, so a build that ends before the
        // wait begins is not missed.
        ended.wait_for(lock, std::chrono::seconds(100), [&] { return done; });
        EXPECT_TRUE(done);
        return result;
    }

    fs::path m_folder;
};

TEST_F(LatexBuildRun, RealPdflatexBuildsThePdfAndReportsErrors)
{
    if (utils::FindProgramOnPath("pdflatex").empty())
        GTEST_SKIP() << "pdflatex is not installed (scripts/setup.sh installs texlive-latex-base)";
    // The blank in the name shows that the path reaches pdflatex as one argument.
    const fs::path good = m_folder / "good doc.tex";
    std::ofstream(good) << "\\documentclass{article}\n\\begin{document}\nHello.\n\\end{document}\n";
    CLatexBuilds builds;
    const LatexBuildResult built = RunAndWait(builds, good.string(), LatexModePdf);
    EXPECT_TRUE(built.ok) << built.errors;
    EXPECT_TRUE(fs::exists(m_folder / "good doc.pdf"));

    // The unknown command stands on the third line of the source, which is why the errors must
    // hold "l.3".
    const fs::path bad = m_folder / "bad.tex";
    std::ofstream(bad) << "\\documentclass{article}\n\\begin{document}\n\\nosuchcommand\n\\end{document}\n";
    const LatexBuildResult failed = RunAndWait(builds, bad.string(), LatexModePdf);
    EXPECT_FALSE(failed.ok);
    EXPECT_NE(failed.errors.find("! Undefined control sequence."), std::string::npos) << failed.errors;
    EXPECT_NE(failed.errors.find("l.3"), std::string::npos) << failed.errors;
    // Each thread ends just after it reported; the bound only ends a hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (builds.Running() > 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(builds.Running(), 0);
}

TEST_F(LatexBuildRun, RealPostScriptAndHtmlBuildsTwice)
{
    // The PostScript build needs both latex and dvips, so all three programs have to be present
    // before anything is built.
    for (const char* program : {"latex", "dvips", "latex2html"})
        if (utils::FindProgramOnPath(program).empty())
            GTEST_SKIP() << program << " is not installed (scripts/setup.sh installs texlive-latex-base and latex2html)";
    const fs::path tex = m_folder / "guide.tex";
    std::ofstream(tex) << "\\documentclass{article}\n\\begin{document}\n\\section{Intro}\nHello $x^2$.\n\\end{document}\n";
    CLatexBuilds builds;
    // A second build finds the outputs of the first and must not stop to ask.
    for (int run = 0; run < 2; ++run) {
        const LatexBuildResult ps = RunAndWait(builds, tex.string(), LatexModePs);
        EXPECT_TRUE(ps.ok) << ps.errors;
        EXPECT_TRUE(fs::exists(m_folder / "guide.ps"));
        const LatexBuildResult html = RunAndWait(builds, tex.string(), LatexModeHtml);
        EXPECT_TRUE(html.ok) << html.errors;
        EXPECT_TRUE(fs::exists(m_folder / "guide" / "index.html"));
    }
}

TEST_F(LatexBuildRun, AProgramThatRunsTooLongIsKilled)
{
    // A pdflatex of the test's own that never ends.
    const fs::path bin = m_folder / "bin";
    fs::create_directories(bin);
    // With exec the sleep takes over the shell's process, so killing that process ends the sleep
    // itself and leaves no child behind.
    std::ofstream(bin / "pdflatex") << "#!/bin/sh\nexec sleep 60\n";
    ::chmod((bin / "pdflatex").c_str(), 0755);
    // The old PATH is kept behind the new folder because the script still has to find sleep there.
    // An unset PATH becomes an empty string, since a string cannot be made from a null pointer.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    std::ofstream(m_folder / "slow.tex") << "x";
    CLatexBuilds builds(300);
    const auto start = std::chrono::steady_clock::now();
    const LatexBuildResult result = RunAndWait(builds, (m_folder / "slow.tex").string(), LatexModePdf);
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.errors.find("was stopped after"), std::string::npos) << result.errors;
    // The program would sleep for 60 seconds, so an end within 30 shows that it was stopped and
    // not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(LatexBuildRun, MissingProgramIsAClearError)
{
    // During the build PATH names only the test's folder, which holds no programs, so latex2html
    // is missing even on a machine that has it installed.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", m_folder.c_str(), 1);
    std::ofstream(m_folder / "a.tex") << "x";
    CLatexBuilds builds;
    const LatexBuildResult result = RunAndWait(builds, (m_folder / "a.tex").string(), LatexModeHtml);
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.errors.find("'latex2html' was not found"), std::string::npos) << result.errors;
}

}  // namespace
