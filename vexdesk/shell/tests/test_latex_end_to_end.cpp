// A LaTeX text in the real program: typed into, built with texlive, its PDF
// handed to the desktop's opener, its caret back after a restart, and the
// Java client started through the runtime setting.

#include "EndToEnd.h"
#include "utils/SettingsStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::ReadText;

// A program of the test's own that writes its arguments, one a line, to a
// file beside it named after it.
void FakeProgram(const fs::path& path)
{
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n";
    ::chmod(path.c_str(), 0755);
}

class CPathPrefix {
public:
    explicit CPathPrefix(const std::string& folder) : m_old(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        ::setenv("PATH", (folder + ":" + m_old).c_str(), 1);
    }
    ~CPathPrefix() { ::setenv("PATH", m_old.c_str(), 1); }

private:
    std::string m_old;
};

TEST(LatexEndToEnd, TypeBuildViewRestoreAndStartTheJavaClient)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    if (utils::FindProgramOnPath("pdflatex").empty())
        GTEST_SKIP() << "pdflatex is not installed (scripts/setup.sh installs texlive-latex-base)";
    CIsolatedFolders folders;
    const fs::path work = folders.Folder("docs");
    const fs::path bin = folders.Folder("bin");
    FakeProgram(bin / "xdg-open");
    FakeProgram(bin / "java");
    CPathPrefix path(bin.string());
    utils::WriteRegistryString("Software\\QOR\\vexdesk\\Settings\\Run", "JavaRuntime", (bin / "java").string());
    // The client's archive in the program folder, for this test only.
    const fs::path jars = fs::path(VEXDESK_PROGRAM).parent_path() / "jars";
    const bool madeJars = !fs::exists(jars);
    fs::create_directories(jars);
    const bool madeArchive = !fs::exists(jars / "kbt.jar");
    if (madeArchive)
        std::ofstream(jars / "kbt.jar") << "jar";

    const fs::path tex = work / "manual.tex";
    std::ofstream(tex) << "\\documentclass{article}\n\\begin{document}\n\nHello.\n\\end{document}\n";
    {
        CChild program;
        ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {tex.string()}));
        const std::string opened = program.Ask("state");
        ASSERT_TRUE(Contains(opened, "{\"title\":\"manual.tex\",\"kind\":2,\"active\":true}")) << opened;
        EXPECT_TRUE(Contains(opened, "\"&Insert\",\"&Publishing\"")) << opened;
        EXPECT_TRUE(Contains(opened, "{\"title\":\"LaTeX\",\"visible\":true")) << opened;
        EXPECT_EQ(program.Ask("caret 2 0"), "2 0");
        EXPECT_EQ(program.Ask("type \\section{Intro}"), "ok");

        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(program.Ask("cmd 6022"), "ok");
        // Disabled while the build runs; the first answer "ok" opens the PDF.
        const std::string viewed = AskUntil([&] { return program.Ask("cmd 6026"); }, "ok", 600,
                                            std::chrono::milliseconds(100));
        vexdesk_e2e::PrintTiming("PDF build of a small LaTeX text", start);
        EXPECT_EQ(viewed, "ok");
        EXPECT_TRUE(Contains(ReadText(tex), "\\section{Intro}")) << ReadText(tex);
        EXPECT_TRUE(fs::exists(work / "manual.pdf"));
        const std::string opener = (bin / "xdg-open.args").string();
        // The fake writes its file while the test looks: wait for a whole line.
        AskUntil([&] { return ReadText(opener).ends_with("\n") ? std::string("ok") : std::string(); }, "ok", 100,
                 std::chrono::milliseconds(50));
        EXPECT_EQ(ReadText(opener), (work / "manual.pdf").string() + "\n");
        const std::string state = program.Ask("state");
        EXPECT_TRUE(Contains(state, "\"boxes\":[]")) << state;
        EXPECT_TRUE(Contains(state, "The publishing system has finished processing the report.")) << state;

        EXPECT_EQ(program.Ask("cmd 6231"), "ok");
        const std::string started = (bin / "java.args").string();
        const std::string jarLine = "-jar\n" + (jars / "kbt.jar").string() + "\n";
        AskUntil([&] { return Contains(ReadText(started), jarLine) ? std::string("ok") : std::string(); }, "ok", 100,
                 std::chrono::milliseconds(50));
        const std::string arguments = ReadText(started);
        EXPECT_TRUE(Contains(arguments, jarLine)) << arguments;
        EXPECT_TRUE(Contains(arguments, "-Dorg.prenta.errorFile=")) << arguments;

        EXPECT_EQ(program.Ask("caret 3 4"), "3 4");
        EXPECT_EQ(program.Ask("close"), "ok");
        EXPECT_EQ(program.Wait(), 0);
    }
    {
        // The global layout brings the window back with its caret.
        CChild again;
        ASSERT_TRUE(vexdesk_e2e::StartVexdesk(again));
        const std::string state = AskUntil([&] { return again.Ask("state"); }, "manual.tex", 50,
                                           std::chrono::milliseconds(50));
        EXPECT_TRUE(Contains(state, "{\"title\":\"manual.tex\",\"kind\":2,\"active\":true}")) << state;
        EXPECT_EQ(again.Ask("caret"), "3 4");
        EXPECT_EQ(again.Ask("close"), "ok");
        EXPECT_EQ(again.Wait(), 0);
    }
    std::error_code ignored;
    if (madeArchive)
        fs::remove(jars / "kbt.jar", ignored);
    if (madeJars)
        fs::remove(jars, ignored);
}

}  // namespace
