// Insert Submodel and Edit System Parameters as a user drives them: the
// submodel is picked by typing its name, its poles and parameters filled in
// on the other tabs, and each write is taken back by one Undo.

#include "EndToEnd.h"
#include "utils/FileUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

constexpr std::chrono::milliseconds kPause(20);

const char* const kProblem =
    "*:Amplifier stage with a local divider\n"
    "*SYSTEM;\n"
    "DEFMAC :: Local divider\n"
    "LDIV top, mid / RT = 47k;\n"
    "R1 top, mid = RT;\n"
    "EO@;\n"
    "a = 5; b = 6;\n"
    "E1 in = 1;\n"
    "R1 in, out = a*b;\n"
    "*TR;\n"
    "TR 0 1m;\n"
    "PRINT out;\n"
    "RUN;\n"
    "*END;\n";

const char* const kAmplifier =
    ":: Ideal amplifier\n"
    "amp in, :: input\n"
    "    out, :: output\n"
    "    ref / :: reference\n"
    "    GAIN = 1; :: voltage gain\n"
    "E1 out, ref = GAIN*in;\n"
    "EO@;\n";

std::string Text(CChild& program) { return program.Ask("doctext"); }

std::string WaitForDialog(CChild& program, const std::string& caption)
{
    return AskUntil([&] { return program.Ask("state"); }, "\"title\":\"" + caption + "\"", 150, kPause);
}

void WaitForNoDialog(CChild& program)
{
    AskUntil([&] { return program.Ask("state"); }, "\"dialogs\":[]", 150, kPause);
}

TEST(SubmodelDialogsEndToEnd, InsertSubmodelAndEditSystemParameters)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const std::string models = folders.Folder("models");
    fs::create_directories(models + "/sub");
    std::ofstream(models + "/sub/amp.mod") << kAmplifier;
    fs::create_directories(fs::path(folders.StoreFile()).parent_path());
    std::ofstream(folders.StoreFile()) << "[Settings\\Dirs]\n\"ModelCount\"=dword:00000002\n\"Model1\"=\"" << models
                                       << "\"\n";
    const fs::path problem = fs::path(folders.Folder("work")) / "stage.prb";
    std::ofstream(problem) << kProblem;

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem.string()}));
    std::string state = AskUntil([&] { return program.Ask("state"); }, "\"title\":\"stage.prb\"", 150, kPause);
    ASSERT_TRUE(Contains(state, "\"title\":\"stage.prb\"")) << state;
    const std::string original = Text(program);

    // Insert Submodel in front of E1: the tree offers the embedded models
    // and the model folder; typing the name opens "sub" and selects amp.
    ASSERT_EQ(program.Ask("caret 7 0"), "7 0");
    ASSERT_EQ(program.Ask("cmd 6191"), "ok");
    state = WaitForDialog(program, "Insert Submodel");
    ASSERT_TRUE(Contains(state, "\"Embedded Models\"")) << state;
    EXPECT_EQ(program.Ask("tab 1"), "error disabled tab 1");
    EXPECT_EQ(program.Ask("set 1106 X1"), "ok");
    EXPECT_EQ(program.Ask("set 1116 amp"), "ok");
    state = program.Ask("state");
    EXPECT_TRUE(Contains(state, "{\"texts\":[\"sub\"],\"depth\":2,\"kind\":0,\"selected\":true}")) << state;
    EXPECT_TRUE(Contains(state, "{\"texts\":[\"amp\",")) << state;
    EXPECT_EQ(program.Ask("tab 1"), "ok");
    for (const char* line : {"cell 1188 0 1 in", "cell 1188 1 1 out", "cell 1188 2 1 0"})
        EXPECT_EQ(program.Ask(line), "ok") << line;
    EXPECT_EQ(program.Ask("tab 2"), "ok");
    EXPECT_EQ(program.Ask("cell 1188 0 1 10"), "ok");
    EXPECT_EQ(program.Ask("text 1251"), "\"X1 > @amp in,out,0 / GAIN=10;\"");
    EXPECT_EQ(program.Ask("press 1185"), "ok");
    std::string text = AskUntil([&] { return Text(program); }, "X1 > @amp", 150, kPause);
    EXPECT_TRUE(Contains(text, "a = 5; b = 6;\\r\\nX1 > @amp in,out,0 / GAIN=10;\\r\\nE1 in = 1;")) << text;
    // The dialog opens again for the next statement; Cancel ends the series.
    ASSERT_TRUE(Contains(WaitForDialog(program, "Insert Submodel"), "Insert Submodel"));
    EXPECT_EQ(program.Ask("press 2"), "ok");
    WaitForNoDialog(program);

    // Edit Statement on the new line starts from what it says.
    ASSERT_EQ(program.Ask("caret 7 1"), "7 1");
    ASSERT_EQ(program.Ask("cmd 6182"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "Insert Submodel"), "Insert Submodel"));
    EXPECT_EQ(AskUntil([&] { return program.Ask("text 1251"); }, "GAIN", 50, kPause),
              "\"X1 > @amp in,out,0 / GAIN=10;\"");
    EXPECT_EQ(program.Ask("press 2"), "ok");
    WaitForNoDialog(program);
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);

    // Edit System Parameters: a value and a description in place; the second
    // definition of the line moves to a line of its own.
    ASSERT_EQ(program.Ask("cmd 6193"), "ok");
    state = WaitForDialog(program, "System Parameters");
    ASSERT_TRUE(Contains(state, "\"texts\":[\"b\",\"6\",\"\"]")) << state;
    EXPECT_EQ(program.Ask("cell 1188 0 1 7"), "ok");
    EXPECT_EQ(program.Ask("cell 1188 0 2 gain"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    text = AskUntil([&] { return Text(program); }, "gain", 150, kPause);
    EXPECT_TRUE(Contains(text, "EO@;\\r\\na = 7; :: gain\\r\\nb = 6;\\r\\nE1 in = 1;")) << text;
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);

    // New writes the definition at once and its row pairs with it, so the
    // value typed into that row goes into that definition.
    ASSERT_EQ(program.Ask("cmd 6193"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "System Parameters"), "System Parameters"));
    EXPECT_EQ(program.Ask("press 1206"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "Insert Equation"), "Insert Equation"));
    EXPECT_EQ(program.Ask("set 1106 c"), "ok");
    EXPECT_EQ(program.Ask("set 1150 4"), "ok");
    EXPECT_EQ(program.Ask("press 1185"), "ok");
    state = AskUntil([&] { return program.Ask("state"); }, "\"texts\":[\"c\",\"4\",\"\"]", 150, kPause);
    ASSERT_TRUE(Contains(state, "\"texts\":[\"c\",\"4\",\"\"]")) << state;
    EXPECT_EQ(program.Ask("cell 1188 2 1 40"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    text = AskUntil([&] { return Text(program); }, "c = 40;", 150, kPause);
    EXPECT_TRUE(Contains(text, "b = 6;\\r\\nc = 40;\\r\\nE1 in = 1;")) << text;
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    text = AskUntil([&] { return Text(program); }, "c = 4;", 50, kPause);
    EXPECT_TRUE(Contains(text, "c = 4;")) << text;
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);

    EXPECT_EQ(program.Ask("answer 7"), "ok");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
