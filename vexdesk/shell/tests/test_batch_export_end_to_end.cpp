// Batch Processing and Export File in the real program on a virtual display,
// driven through its test hook.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

const auto kPause = std::chrono::milliseconds(100);

std::string State(CChild& program) { return program.Ask("state"); }

// The documentation converter is not installed here: every row ends
// "failed", the run ends with "Done" and one box tells why.
TEST(BatchExportEndToEnd, BatchRunListsEveryDocumentAndEnds)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const std::string work = folders.Folder("docs");
    fs::create_directories(work + "/sub");
    std::ofstream(work + "/top.prb") << "*:top\nR1 a, 0 = 1;\n*END;\n";
    std::ofstream(work + "/sub/inner.mod") << "INNER a, b;\nR1 a, b = 1;\nEO@;\n";
    std::ofstream(work + "/notes.tex") << "x";

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    ASSERT_FALSE(State(program).empty()) << "no answer from vexdesk";
    EXPECT_EQ(program.Ask("cmd 6016"), "ok");
    vexdesk_e2e::AskUntil([&] { return State(program); }, "\"title\":\"Batch Processing\"", 50, kPause);
    EXPECT_EQ(program.Ask("set 1138 " + work), "ok");
    EXPECT_EQ(program.Ask("press 1250"), "ok");
    const std::string done = vexdesk_e2e::AskUntil([&] { return State(program); }, "\"Done\"", 100, kPause);
    EXPECT_TRUE(Contains(done, "\"texts\":[\"inner\",\"failed\"]")) << done;
    EXPECT_TRUE(Contains(done, "\"texts\":[\"top\",\"failed\"]")) << done;
    EXPECT_LT(done.find("\"inner\""), done.find("\"top\""));
    EXPECT_FALSE(Contains(done, "\"notes\"")) << done;
    const std::string told =
        vexdesk_e2e::AskUntil([&] { return State(program); }, "could not be converted", 50, kPause);
    EXPECT_TRUE(Contains(told, "2 documents could not be converted")) << told;
    EXPECT_EQ(program.Ask("press 2"), "ok");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// A problem with two levels of submodels and a catalogue packs into one
// archive of four files; a folder export onto the problem's own folder is
// refused and deletes nothing.
TEST(BatchExportEndToEnd, ExportPacksTheProblemWithEverythingItUses)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    if (utils::FindProgramOnPath("cabextract").empty())
        GTEST_SKIP() << "cabextract is not installed";
    CIsolatedFolders folders;
    const std::string work = folders.Folder("model");
    for (const char* name : {"ladder.prb", "ladder.mod", "rcstage.mod", "parts.cat"})
        fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "examples" / name, fs::path(work) / name);
    std::ofstream(work + "/ladder.o") << "an old listing\n";

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {work + "/ladder.prb"}));
    vexdesk_e2e::AskUntil([&] { return State(program); }, "\"title\":\"ladder.prb\"", 50, kPause);
    EXPECT_EQ(program.Ask("cmd 6068"), "ok");
    vexdesk_e2e::AskUntil([&] { return State(program); }, "Export of Problem or Submodel", 50, kPause);
    EXPECT_EQ(program.Ask("check 1229 1"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    const std::string exported =
        vexdesk_e2e::AskUntil([&] { return State(program); }, "sucessfully exported", 50, kPause);
    EXPECT_TRUE(Contains(exported, "The file 'ladder.prb' has been sucessfully exported into the folder/archive\\n'" +
                                       work + "/ladder.cab'"))
        << exported;
    const std::string out = folders.Folder("out");
    ASSERT_EQ(std::system(("cabextract -q -d '" + out + "' '" + work + "/ladder.cab' >/dev/null").c_str()), 0);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(out))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ladder.mod", "ladder.prb", "parts.cat", "rcstage.mod"}));
    // No work folder is left beside the problem.
    for (const fs::directory_entry& entry : fs::directory_iterator(work))
        EXPECT_FALSE(entry.is_directory()) << entry.path();

    EXPECT_EQ(program.Ask("cmd 6068"), "ok");
    vexdesk_e2e::AskUntil([&] { return State(program); }, "Export of Problem or Submodel", 50, kPause);
    EXPECT_EQ(program.Ask("check 1228 1"), "ok");
    EXPECT_EQ(program.Ask("set 1092 " + work), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    const std::string refused =
        vexdesk_e2e::AskUntil([&] { return State(program); }, "Failed to export file", 50, kPause);
    EXPECT_TRUE(Contains(refused, "holds the exported file")) << refused;
    EXPECT_TRUE(fs::exists(work + "/ladder.prb"));
    EXPECT_TRUE(fs::exists(work + "/rcstage.mod"));
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
