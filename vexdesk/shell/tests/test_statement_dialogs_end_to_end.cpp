// The Insert menu of a problem window as a user drives it: each dialog
// composes its statement, Insert writes it at the caret and reopens, and one
// Undo takes each write back.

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
    "*:RC low-pass filter driven by a 2 ms pulse\n"
    "*SYSTEM;\n"
    "R = 1k;  :: series resistance\n"
    "E1 in = (time > 1m) & (time < 3m);\n"
    "R1 in, out = R;\n"
    "C1 out = 1u;\n"
    "BX1 y = in after 1m default 0;\n"
    "*TR;\n"
    "TR 0 10m;\n"
    "PRINT V.C1, I.R1;\n"
    "RUN;\n"
    "*END;\n";

// The document's text as the parser sees it (JSON-quoted, CR LF line ends).
std::string Text(CChild& program) { return program.Ask("doctext"); }

// Waits for the dialog of the caption to be the topmost one.
std::string WaitForDialog(CChild& program, const std::string& caption)
{
    return AskUntil([&] { return program.Ask("state"); }, "\"caption\":\"" + caption + "\"", 150, kPause);
}

std::string WaitForText(CChild& program, const std::string& id, const std::string& expected)
{
    return AskUntil([&] { return program.Ask("text " + id); }, expected, 150, kPause);
}

TEST(StatementDialogsEndToEnd, InsertMenuComposesWritesAndUndoes)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path problem = fs::path(folders.Folder("models")) / "rc_lowpass.prb";
    std::ofstream(problem) << kProblem;

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem.string()}));
    std::string state = AskUntil([&] { return program.Ask("state"); }, "\"title\":\"rc_lowpass.prb\"", 150, kPause);
    ASSERT_TRUE(Contains(state, "\"title\":\"rc_lowpass.prb\"")) << state;
    const std::string original = Text(program);
    ASSERT_TRUE(Contains(original, "C1 out = 1u;\\r\\n")) << original;

    // Insert Element at the caret in front of C1: the type renames the
    // name, the fields make the preview, Insert writes it and reopens.
    ASSERT_EQ(program.Ask("caret 5 0"), "5 0");
    ASSERT_EQ(program.Ask("cmd 6186"), "ok");
    state = WaitForDialog(program, "Insert Element");
    ASSERT_TRUE(Contains(state, "Insert Element")) << state;
    EXPECT_EQ(program.Ask("set 1106 Rload"), "ok");
    EXPECT_EQ(program.Ask("select 1061 5"), "ok");
    EXPECT_EQ(program.Ask("text 1106"), "\"Cload\"");
    EXPECT_EQ(program.Ask("set 1119 out"), "ok");
    EXPECT_EQ(program.Ask("set 1150 1u"), "ok");
    EXPECT_EQ(program.Ask("text 1251"), "\"Cload out = 1u;\"");
    EXPECT_EQ(program.Ask("press 1185"), "ok");
    std::string text = AskUntil([&] { return Text(program); }, "Cload", 150, kPause);
    EXPECT_TRUE(Contains(text, "R1 in, out = R;\\r\\nCload out = 1u;\\r\\nC1 out = 1u;")) << text;
    state = WaitForDialog(program, "Insert Element");
    ASSERT_TRUE(Contains(state, "Insert Element")) << state;
    EXPECT_EQ(program.Ask("press 2"), "ok");
    AskUntil([&] { return program.Ask("state"); }, "\"dialogs\":[]", 150, kPause);
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);

    // Insert Equation naming an undefined x: declared as a solved variable
    // at the system's start, then the second Insert goes through.
    ASSERT_EQ(program.Ask("caret 5 0"), "5 0");
    ASSERT_EQ(program.Ask("cmd 6187"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "Insert Equation"), "Insert Equation"));
    EXPECT_EQ(program.Ask("set 1106 v"), "ok");
    EXPECT_EQ(program.Ask("set 1150 x*2"), "ok");
    EXPECT_EQ(program.Ask("press 1185"), "ok");
    state = WaitForDialog(program, "Unknown Identifier");
    ASSERT_TRUE(Contains(state, "Unknown Identifier")) << state;
    EXPECT_EQ(program.Ask("press 1"), "ok");
    text = AskUntil([&] { return Text(program); }, "SYSVAR x;", 150, kPause);
    EXPECT_TRUE(Contains(text, "*SYSTEM;\\r\\nSYSVAR x;\\r\\nR = 1k;")) << text;
    EXPECT_EQ(program.Ask("press 1185"), "ok");
    text = AskUntil([&] { return Text(program); }, "v = x*2;", 150, kPause);
    EXPECT_TRUE(Contains(text, "R1 in, out = R;\\r\\nv = x*2;\\r\\nC1 out = 1u;")) << text;
    ASSERT_TRUE(Contains(WaitForDialog(program, "Insert Equation"), "Insert Equation"));
    EXPECT_EQ(program.Ask("press 2"), "ok");
    AskUntil([&] { return program.Ask("state"); }, "\"dialogs\":[]", 150, kPause);
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    text = AskUntil([&] { return Text(program); }, "SYSVAR", 50, kPause);
    EXPECT_FALSE(Contains(text, "v = x*2;")) << text;
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);

    // Edit Statement on the delay block keeps what follows DEFAULT.
    ASSERT_EQ(program.Ask("caret 6 2"), "6 2");
    ASSERT_EQ(program.Ask("cmd 6182"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "Insert Basic Block"), "Insert Basic Block"));
    EXPECT_EQ(program.Ask("text 1251"), "\"BX1 y = in after 1m default 0;\"");
    EXPECT_EQ(program.Ask("set 1089 2m"), "ok");
    EXPECT_EQ(program.Ask("press 1185"), "ok");
    text = AskUntil([&] { return Text(program); }, "after 2m", 150, kPause);
    EXPECT_TRUE(Contains(text, "C1 out = 1u;\\r\\nBX1 y = in after 2m default 0;\\r\\n*TR;")) << text;
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);

    // Insert Event: a unit prefix goes into the expression.
    ASSERT_EQ(program.Ask("caret 5 0"), "5 0");
    ASSERT_EQ(program.Ask("cmd 6241"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "Insert Event"), "Insert Event"));
    EXPECT_EQ(program.Ask("set 1152 2"), "ok");
    EXPECT_EQ(program.Ask("press 6174"), "ok");
    EXPECT_EQ(WaitForText(program, "1152", "2k"), "\"2k\"");
    EXPECT_EQ(program.Ask("press 2"), "ok");
    AskUntil([&] { return program.Ask("state"); }, "\"dialogs\":[]", 150, kPause);
    EXPECT_EQ(Text(program), original);

    // Closing the program under an open statement dialog ends it cleanly.
    ASSERT_EQ(program.Ask("cmd 6186"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "Insert Element"), "Insert Element"));
    EXPECT_EQ(program.Ask("answer 7"), "ok");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
