// A problem text and its diagram kept in step in a real vexdesk: a value
// changed in the text reaches the diagram through Synchronize, a part placed
// in the diagram reaches the text when the text window comes back to the
// front, and Diagram on a problem without one creates it.

#include "DiagramEndToEnd.h"
#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace e2e = vexdesk_e2e;

constexpr const char* kSyncProblem = "*: RC low-pass filter driven by a 2 ms pulse\n"
                                     "*SYSTEM;\n"
                                     "E1 in = (time > 1m) & (time < 3m);\n"
                                     "R1 in-out = 1k;\n"
                                     "C1 out = 1u;\n"
                                     "*TR;\nTR 0 3m;\nPRINT V.C1;\nRUN;\n*END;\n";

// The diagram window is named after the diagram's kind, name and title.
const std::string kSyncDiagramWindow = "Problem rc (RC low-pass filter driven by a 2 ms pulse)";

std::string SyncState(e2e::CChild& program) { return program.Ask("state"); }

// Brings the document's window to the front, its title marked changed or not.
std::string SyncWindow(e2e::CChild& program, const std::string& name)
{
    const std::string answer = program.Ask("window " + name);
    return answer == "ok" ? answer : program.Ask("window " + name + "*");
}

// The "boxes" list of a state line, up to the dialogs that follow it.
std::string SyncBoxes(const std::string& state)
{
    const std::size_t start = state.find("\"boxes\":[");
    const std::size_t end = state.find("],\"dialogs\":", start);
    return start == std::string::npos || end == std::string::npos ? std::string() : state.substr(start, end - start);
}

TEST(DiagramSyncEndToEnd, TextAndDiagramFollowEachOther)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const std::filesystem::path work = e2e::CopyRcDiagram(folders, "sync");
    std::ofstream(work / "rc.prb", std::ios::binary) << kSyncProblem;
    std::ofstream(work / "plain.prb", std::ios::binary) << "*SYSTEM;\nR1 a-0 = 1;\n*END;\n";
    // The diagram was drawn before the text was last saved.
    std::filesystem::last_write_time(work / "rc.dia",
                                     std::filesystem::last_write_time(work / "rc.prb") - std::chrono::hours(1));

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    std::string diagram = e2e::WaitForDiagram(program, "\"R1\"");
    ASSERT_TRUE(e2e::Contains(diagram, "\"name\":\"R1\",\"value\":\"1k\"")) << diagram;
    for (const char* name : {"plain.prb", "rc.prb"}) {
        ASSERT_EQ(program.Ask("file " + (work / name).string()), "ok");
        ASSERT_EQ(program.Ask("cmd 57601"), "ok");
        const std::string opened = e2e::AskUntil([&] { return SyncState(program); },
                                                 "{\"title\":\"" + std::string(name) + "\"", 600, e2e::kDiagramPause);
        ASSERT_TRUE(e2e::Contains(opened, "{\"title\":\"" + std::string(name) + "\"")) << opened;
    }
    const int scrollX = e2e::DiagramInt(diagram, "scrollX");
    const int scrollY = e2e::DiagramInt(diagram, "scrollY");

    // The text changed and the diagram brought in line with it: the dialog
    // comes preset to updating the diagram, whose question is answered Yes.
    ASSERT_EQ(SyncWindow(program, "rc.prb"), "ok");
    EXPECT_EQ(program.Ask("replace R1 in-out = 1k;\tR1 in-out = 2.2k;"), "ok 1");
    ASSERT_EQ(program.Ask("answer 6"), "ok");
    ASSERT_EQ(program.Ask("cmd 6042"), "ok");
    std::string state =
        e2e::AskUntil([&] { return SyncState(program); }, "\"template\":377", 600, e2e::kDiagramPause);
    ASSERT_TRUE(e2e::Contains(state, "\"template\":377")) << state;
    EXPECT_TRUE(e2e::Contains(state, "\"1228\":{\"text\":\"Update Diagram according to Text\",\"enabled\":true,"
                                     "\"checked\":true}"))
        << state;
    ASSERT_EQ(program.Ask("press 1"), "ok");
    state = e2e::AskUntil([&] { return SyncState(program); },
                          "diagram file 'rc' differs from the related problem file", 600, e2e::kDiagramPause);
    EXPECT_TRUE(e2e::Contains(SyncBoxes(state), "Value of 'R1' has changed: '1k' --> '2.2k'")) << state;
    ASSERT_EQ(SyncWindow(program, kSyncDiagramWindow), "ok");
    diagram = e2e::WaitForDiagram(program, "\"value\":\"2.2k\"");
    EXPECT_TRUE(e2e::Contains(diagram, "\"name\":\"R1\",\"value\":\"2.2k\"")) << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "\"modified\":true")) << diagram;

    // A capacitor placed in the diagram; back in the text, the question
    // shows what the regenerated text changes, and Yes writes it.
    ASSERT_EQ(program.Ask("cmd 6138"), "ok");
    ASSERT_EQ(program.Ask("place basic C"), "ok");
    e2e::Click(program, 3500 / 10 - scrollX, -500 / 10 - scrollY);
    diagram = e2e::DiagramField(SyncState(program));
    EXPECT_TRUE(e2e::Contains(diagram, "\"symbol\":\"Capacitor\"}]")) << diagram;
    const int boxesBefore = static_cast<int>(SyncBoxes(SyncState(program)).size());
    ASSERT_EQ(program.Ask("answer 6"), "ok");
    ASSERT_EQ(SyncWindow(program, "rc.prb"), "ok");
    state = e2e::AskUntil([&] { return SyncState(program); }, "Problem file 'rc' differs", 600, e2e::kDiagramPause);
    const std::string boxes = SyncBoxes(state).substr(static_cast<std::size_t>(boxesBefore));
    EXPECT_TRUE(e2e::Contains(boxes, "\"answer\":6")) << boxes;
    EXPECT_TRUE(e2e::Contains(boxes, "From line 6 on\\r\\n    + C2 ")) << boxes;
    std::string text = program.Ask("doctext");
    EXPECT_TRUE(e2e::Contains(text, "C2 ")) << text;
    EXPECT_TRUE(e2e::Contains(text, "R1 in-out = 2.2k;")) << text;
    EXPECT_TRUE(e2e::Contains(text, "PRINT V.C1;")) << text;

    // Both sides agree now: a second visit asks nothing.
    ASSERT_EQ(SyncWindow(program, kSyncDiagramWindow), "ok");
    ASSERT_EQ(SyncWindow(program, "rc.prb"), "ok");
    const std::string settled = SyncBoxes(SyncState(program));
    EXPECT_EQ(settled.size(), SyncBoxes(state).size()) << settled;

    // Diagram on a problem without one offers to create it and shows it.
    ASSERT_EQ(SyncWindow(program, "plain.prb"), "ok");
    ASSERT_EQ(program.Ask("answer 6"), "ok");
    ASSERT_EQ(program.Ask("cmd 6206"), "ok");
    state = e2e::AskUntil([&] { return SyncState(program); }, "{\"title\":\"Problem plain\"", 600,
                          e2e::kDiagramPause);
    EXPECT_TRUE(e2e::Contains(state, "This file does not exist.")) << state;
    EXPECT_TRUE(e2e::Contains(state, "{\"title\":\"Problem plain\",\"kind\":5,\"active\":true}")) << state;
    EXPECT_TRUE(std::filesystem::exists(work / "plain.dia"));

    ASSERT_EQ(SyncWindow(program, "rc.prb"), "ok");
    ASSERT_EQ(program.Ask("cmd 57603"), "ok");  // Save
    e2e::AskUntil([&] { return SyncState(program); }, "\"title\":\"rc.prb\"", 600, e2e::kDiagramPause);
    EXPECT_TRUE(e2e::Contains(e2e::ReadText(work / "rc.prb"), "C2 "));

    // The changed diagram is not kept.
    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
    EXPECT_EQ(e2e::ReadText(work / "rc.dia"),
              e2e::ReadText(std::string(MORVEX_SOURCE_DIR) + "/diagram/tests/data/rc_lowpass/rc_lowpass.dia"));
}

}  // namespace
