// A diagram that cannot be read, named where vexdesk starts from (its command
// line, a layout file on it, the layout kept from the last run), is told
// about in a box and vexdesk goes on, as File > Open does.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

namespace fs = std::filesystem;

// Every kind of diagram that cannot be read, made in the folder; answers
// each path with the reason the box gives.
std::vector<std::pair<std::string, std::string>> MakeUnreadableDiagrams(const std::string& folder)
{
    const std::string pipe = folder + "/pipe.dia";
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder + "/zero.dia");
    fs::create_directory(folder + "/folder.dia");
    fs::create_symlink(folder + "/loop.dia", folder + "/loop.dia");
    std::ofstream(folder + "/binary.dia", std::ios::binary) << std::string("\x7f" "ELF\0\0\n", 7);
    return {{pipe, "not a regular file"},
            {folder + "/zero.dia", "not a regular file"},
            {folder + "/folder.dia", "Is a directory"},
            {folder + "/loop.dia", "Too many levels of symbolic links"},
            {folder + "/binary.dia", "not a diagram file"}};
}

// The program is alive, shows the box naming the file and its reason, and
// has the other window open; then it closes.
void ExpectToldAndRunning(CChild& program, const std::string& path, const std::string& reason,
                          const std::string& otherWindow)
{
    const std::string state = program.Ask("state");
    ASSERT_FALSE(state.empty()) << "vexdesk did not start with " << path;
    EXPECT_TRUE(Contains(state, path)) << state;
    EXPECT_TRUE(Contains(state, reason)) << state;
    if (!otherWindow.empty()) {
        EXPECT_TRUE(Contains(state, "{\"title\":\"" + otherWindow + "\"")) << state;
    }
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

TEST(UnreadableStartEndToEnd, ADiagramOnTheCommandLineOrInALayoutFileIsToldAndStartGoesOn)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const std::string work = folders.Folder("work");
    std::ofstream(work + "/a.prb") << "*: a\n";
    for (const auto& [path, reason] : MakeUnreadableDiagrams(work)) {
        SCOPED_TRACE(path);
        {
            CChild program;
            ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {path}));
            ExpectToldAndRunning(program, path, reason, "");
        }
        // The layout's other window still opens.
        const std::string layout = work + "/screen.lay";
        std::ofstream(layout) << "[Main]\nViews=2\n[View0]\nPath=" << path << "\nDoc=Diagram\n[View1]\nPath=" << work
                              << "/a.prb\nDoc=Problem\n";
        CChild program;
        ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {layout}));
        ExpectToldAndRunning(program, path, reason, "a.prb");
    }
}

TEST(UnreadableStartEndToEnd, TheLayoutKeptFromTheLastRunNamingAnUnreadableDiagramIsTold)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const std::string work = folders.Folder("work");
    const std::string diagram = work + "/net.dia";
    std::ofstream(diagram) << "title \"net\"\n";
    {
        // The window of the diagram goes into the layout kept at the close.
        CChild program;
        ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {diagram}));
        ASSERT_TRUE(Contains(program.Ask("state"), "net")) << "no diagram window";
        EXPECT_EQ(program.Ask("close"), "ok");
        ASSERT_EQ(program.Wait(), 0);
    }
    fs::remove(diagram);
    ASSERT_EQ(::mkfifo(diagram.c_str(), 0600), 0);
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    ExpectToldAndRunning(program, diagram, "not a regular file", "");
}

}  // namespace
