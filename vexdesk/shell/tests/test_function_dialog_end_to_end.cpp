// Function definitions composed in the insert-function dialog as a user
// drives it: the modifier tabs wait for an identifier, rows and modifiers
// make the preview, an undefined function is defined from the equation
// dialog, and Edit Statement rewrites a definition in place; one Undo takes
// each write back.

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
    "*:RC low-pass filter driven by a shaped source\n"
    "*SYSTEM;\n"
    "F /SIN/ A=2,P=6.28;\n"
    "E1 in = F(time);\n"
    "R1 in, out = 1k;\n"
    "C1 out = 1u;\n"
    "*TR;\n"
    "TR 0 10m;\n"
    "PRINT V.C1;\n"
    "RUN;\n"
    "*END;\n";

std::string Text(CChild& program) { return program.Ask("doctext"); }

std::string WaitForDialog(CChild& program, const std::string& caption)
{
    return AskUntil([&] { return program.Ask("state"); }, "\"caption\":\"" + caption + "\"", 150, kPause);
}

void WaitForNoDialog(CChild& program)
{
    AskUntil([&] { return program.Ask("state"); }, "\"dialogs\":[]", 150, kPause);
}

class FunctionDialogEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        if (!vexdesk_e2e::HaveVirtualDisplay())
            GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
        const fs::path problem = fs::path(folders.Folder("models")) / "shaped.prb";
        std::ofstream(problem) << kProblem;
        ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem.string()}));
        const std::string state =
            AskUntil([&] { return program.Ask("state"); }, "\"title\":\"shaped.prb\"", 150, kPause);
        ASSERT_TRUE(Contains(state, "\"title\":\"shaped.prb\"")) << state;
        original = Text(program);
        ASSERT_TRUE(Contains(original, "C1 out = 1u;\\r\\n")) << original;
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        EXPECT_EQ(program.Ask("answer 7"), "ok");
        EXPECT_EQ(program.Ask("close"), "ok");
        EXPECT_EQ(program.Wait(), 0);
    }

    CIsolatedFolders folders;
    CChild program;
    std::string original;
};

TEST_F(FunctionDialogEndToEnd, RootsPageWithModifiersIsInsertedAndUndone)
{
    ASSERT_EQ(program.Ask("caret 5 0"), "5 0");
    ASSERT_EQ(program.Ask("cmd 6190"), "ok");
    std::string state = WaitForDialog(program, "Insert Function");
    ASSERT_TRUE(Contains(state, "Insert Function")) << state;
    EXPECT_EQ(program.Ask("tab 1"), "error disabled tab 1");
    EXPECT_EQ(program.Ask("tab 3"), "error disabled tab 3");
    EXPECT_EQ(program.Ask("set 1106 R"), "ok");

    // Insert puts a row before the selected one: the second row typed goes first.
    EXPECT_EQ(program.Ask("press 1185"), "ok");
    EXPECT_EQ(program.Ask("cell 1188 0 0 -1"), "ok");
    EXPECT_EQ(program.Ask("cell 1188 0 1 3"), "ok");
    EXPECT_EQ(program.Ask("press 1185"), "ok");
    EXPECT_EQ(program.Ask("cell 1188 0 0 2"), "ok");
    EXPECT_EQ(program.Ask("text 1251"), "\"R /ROOT/ 1,2,[-1,3];\"");
    EXPECT_EQ(program.Ask("tab 1"), "ok");
    EXPECT_EQ(program.Ask("set 1076 2"), "ok");
    EXPECT_EQ(program.Ask("set 1080 1"), "ok");
    EXPECT_EQ(program.Ask("text 1017"), "\"R\"");
    EXPECT_EQ(program.Ask("text 1251"), "\"R /ROOT/ 1,2,[-1,3], A=2;\"");

    EXPECT_EQ(program.Ask("press d1185"), "ok");
    const std::string text = AskUntil([&] { return Text(program); }, "ROOT", 150, kPause);
    EXPECT_TRUE(Contains(text, "R1 in, out = 1k;\\r\\nR /ROOT/ 1,2,[-1,3], A=2;\\r\\nC1 out = 1u;")) << text;
    // The dialog opens again for the next one; Cancel ends the series.
    ASSERT_TRUE(Contains(WaitForDialog(program, "Insert Function"), "Insert Function"));
    EXPECT_EQ(program.Ask("press 2"), "ok");
    WaitForNoDialog(program);
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);
}

TEST_F(FunctionDialogEndToEnd, UndefinedFunctionIsDefinedByCoefficientsFromTheEquationDialog)
{
    ASSERT_EQ(program.Ask("caret 5 0"), "5 0");
    ASSERT_EQ(program.Ask("cmd 6187"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "Insert Equation"), "Insert Equation"));
    EXPECT_EQ(program.Ask("set 1106 v"), "ok");
    EXPECT_EQ(program.Ask("set 1150 g(time)"), "ok");
    EXPECT_EQ(program.Ask("press 1185"), "ok");
    std::string state = WaitForDialog(program, "Unknown Function");
    ASSERT_TRUE(Contains(state, "Unknown Function")) << state;
    EXPECT_EQ(program.Ask("press 1"), "ok");  // "Given by coeffitients"

    state = WaitForDialog(program, "Insert Function");
    ASSERT_TRUE(Contains(state, "\"template\":322")) << state;
    EXPECT_EQ(program.Ask("text 1106"), "\"g\"");
    EXPECT_EQ(program.Ask("press 1185"), "ok");
    EXPECT_EQ(program.Ask("cell 1188 0 1 1"), "ok");
    EXPECT_EQ(program.Ask("text 1251"), "\"g /POLY/ 1;\"");
    EXPECT_EQ(program.Ask("press d1185"), "ok");
    std::string text = AskUntil([&] { return Text(program); }, "POLY", 150, kPause);
    EXPECT_TRUE(Contains(text, "R1 in, out = 1k;\\r\\ng /POLY/ 1;\\r\\nC1 out = 1u;")) << text;

    // Back in the equation dialog, the second Insert goes through.
    ASSERT_TRUE(Contains(WaitForDialog(program, "Insert Equation"), "Insert Equation"));
    EXPECT_EQ(program.Ask("press 1185"), "ok");
    text = AskUntil([&] { return Text(program); }, "v = g(time);", 150, kPause);
    EXPECT_TRUE(Contains(text, "g /POLY/ 1;\\r\\nv = g(time);\\r\\nC1 out = 1u;")) << text;
    ASSERT_TRUE(Contains(WaitForDialog(program, "Insert Equation"), "Insert Equation"));
    EXPECT_EQ(program.Ask("press 2"), "ok");
    WaitForNoDialog(program);
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    text = AskUntil([&] { return Text(program); }, "POLY", 50, kPause);
    EXPECT_FALSE(Contains(text, "v = g(time);")) << text;
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);
}

TEST_F(FunctionDialogEndToEnd, EditStatementRewritesAnAlteredFunctionInPlace)
{
    ASSERT_EQ(program.Ask("caret 2 3"), "2 3");
    ASSERT_EQ(program.Ask("cmd 6182"), "ok");
    const std::string state = WaitForDialog(program, "Insert Function");
    ASSERT_TRUE(Contains(state, "\"template\":322")) << state;
    // SIN is the selected row of the function list.
    EXPECT_TRUE(Contains(state, "{\"texts\":[\"SIN\"")) << state;
    const std::size_t sin = state.find("{\"texts\":[\"SIN\"");
    ASSERT_NE(sin, std::string::npos);
    EXPECT_TRUE(Contains(state.substr(sin, state.find('}', sin) - sin), "\"selected\":true")) << state;
    EXPECT_EQ(program.Ask("text 1251"), "\"F /SIN/ A=2,P=6.28;\"");
    EXPECT_EQ(program.Ask("tab 3"), "ok");
    EXPECT_EQ(program.Ask("set 1123 10"), "ok");
    EXPECT_EQ(program.Ask("press d1185"), "ok");
    const std::string text = AskUntil([&] { return Text(program); }, "P=10", 150, kPause);
    EXPECT_TRUE(Contains(text, "*SYSTEM;\\r\\nF /SIN/ A=2,P=10;\\r\\nE1 in = F(time);")) << text;
    WaitForNoDialog(program);
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);
}

// The impulse page accepted as it opens writes a pulse the parser takes:
// its defaults, as the page shows them.
TEST_F(FunctionDialogEndToEnd, ImpulsePageTakenAsItOpensWritesItsDefaults)
{
    ASSERT_EQ(program.Ask("caret 5 0"), "5 0");
    ASSERT_EQ(program.Ask("cmd 6188"), "ok");
    const std::string state = WaitForDialog(program, "Insert Function");
    ASSERT_TRUE(Contains(state, "\"template\":322")) << state;
    ASSERT_TRUE(Contains(state, "Impulse")) << state;
    EXPECT_EQ(program.Ask("set 1106 stp"), "ok");
    const std::string statement = "stp /PULSE/ L1=0,L2=1,TD=0,TR=0,TT=1,TF=0;";
    EXPECT_EQ(program.Ask("text 1251"), "\"" + statement + "\"");
    EXPECT_EQ(program.Ask("press d1185"), "ok");
    const std::string text = AskUntil([&] { return Text(program); }, "PULSE", 150, kPause);
    EXPECT_TRUE(Contains(text, "R1 in, out = 1k;\\r\\n" + statement + "\\r\\nC1 out = 1u;")) << text;
    // No complaint: the dialog opens again for the next one.
    const std::string next = WaitForDialog(program, "Insert Function");
    EXPECT_TRUE(Contains(next, "\"template\":322")) << next;
    EXPECT_FALSE(Contains(next, "expected")) << next;
    EXPECT_EQ(program.Ask("press 2"), "ok");
    WaitForNoDialog(program);
}

// Closing the program while a function dialog runs nested in the equation
// dialog (or while Unknown Function asks) ends it cleanly: the dialogs die
// with their window and nothing of them is touched afterwards.
TEST_F(FunctionDialogEndToEnd, ClosingUnderNestedDialogsEndsCleanly)
{
    ASSERT_EQ(program.Ask("caret 5 0"), "5 0");
    ASSERT_EQ(program.Ask("cmd 6187"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "Insert Equation"), "Insert Equation"));
    EXPECT_EQ(program.Ask("set 1150 g(time)"), "ok");
    EXPECT_EQ(program.Ask("press 1185"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "Unknown Function"), "Unknown Function"));
    EXPECT_EQ(program.Ask("check 1229 1"), "ok");  // "Given by roots"
    EXPECT_EQ(program.Ask("press 1"), "ok");
    const std::string state = WaitForDialog(program, "Insert Function");
    EXPECT_TRUE(Contains(state, "\"1087\"")) << state;  // the roots page's constant
    // TearDown closes the program and expects a clean exit.
}

}  // namespace
