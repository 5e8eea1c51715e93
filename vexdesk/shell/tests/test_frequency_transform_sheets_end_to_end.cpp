// The numerical frequency and semisymbolic analyses set up in their sheets as
// a user does it: the analysis is rewritten in place and one Undo takes the
// rewrite back.

#include "AnalysisEndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

// Passed to the waits of this file. It also bounds how fine the printed timings are, since a
// dialog is noticed only at the next poll.
constexpr std::chrono::milliseconds kPause(20);

using vexdesk_e2e::OpenExample;
using vexdesk_e2e::Text;
using vexdesk_e2e::WaitForDialog;
using vexdesk_e2e::WaitForNoDialog;

// The rows of the tree list of the last dialog shown that has one.
std::string LastRows(const std::string& state)
{
    // The search is held between the dialogs and the field that follows them. Going backwards from
    // the end finds the last list, so with one dialog open over another the upper one's rows are
    // taken. A list found before the dialogs belongs to something else and counts as none.
    const std::size_t dialogs = state.find("\"dialogs\":");
    const std::size_t end = state.find("\"firstPaintMs\"", dialogs);
    if (dialogs == std::string::npos || end == std::string::npos)
        return {};
    const std::size_t rows = state.rfind("\"rows\":[", end);
    return rows == std::string::npos || rows < dialogs ? std::string() : state.substr(rows, end - rows);
}

// The index among those rows of the row whose first text is the name; -1
// when none.
int RowIndex(const std::string& state, const std::string& name)
{
    // Each row begins with the same ten characters, so the first text starts at offset 10. The
    // comparison includes both quotes, hence the 2: looking for in compares four characters and
    // does not match a row named input. The index counts from 0 in the order of the JSON, as the
    // select and cell requests expect it.
    const std::string rows = LastRows(state);
    int index = 0;
    for (std::size_t at = rows.find("{\"texts\":["); at != std::string::npos;
         at = rows.find("{\"texts\":[", at + 1), ++index)
        if (rows.compare(at + 10, name.size() + 2, "\"" + name + "\"") == 0)
            return index;
    return -1;
}

// The JSON of that row; empty when none.
std::string RowJson(const std::string& state, const std::string& name)
{
    const std::string rows = LastRows(state);
    // The piece runs from the row's opening brace to the first closing one, both included. That
    // keeps a field such as image from being read out of a neighbouring row, and it holds as long
    // as a row has no nested object.
    const std::size_t at = rows.find("{\"texts\":[\"" + name + "\"");
    return at == std::string::npos ? std::string() : rows.substr(at, rows.find('}', at) - at + 1);
}

// The dialog must be gone before Undo is sent, so that the command reaches the document. Undo is
// sent once only: a rewrite recorded as several steps would leave the text different from the
// original and fail here.
void ExpectUndoRestores(CChild& program, const std::string& original)
{
    WaitForNoDialog(program);
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);
}

// The sheet is changed on two pages, the range on the first and the printed variables on the
// second, and both changes must arrive in one rewrite of the existing section.
TEST(FrequencySheetsEndToEnd, NumericalFrequencyAnalysisRewrittenInPlace)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    // The text is kept from before any change, as the reference for Undo. An empty one means the
    // example did not open, and the rest would be meaningless.
    const std::string original = OpenExample(program, folders, "rc_filter_ac.prb");
    ASSERT_FALSE(original.empty());
    ASSERT_TRUE(Contains(original, "FREQ 10, 1MEG;")) << original;

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(program.Ask("cmd 6002"), "ok");
    std::string state = WaitForDialog(program, "Numerical Frequency Analysis");
    vexdesk_e2e::PrintTiming("6002 to the numerical frequency sheet", start);
    ASSERT_TRUE(Contains(state, "Numerical Frequency Analysis")) << state;
    EXPECT_EQ(program.Ask("text 1131"), "\"1MEG\"");
    EXPECT_EQ(program.Ask("check 1231 1"), "ok");
    EXPECT_EQ(program.Ask("set 1130 0"), "ok");
    ASSERT_EQ(program.Ask("tab 1"), "ok");
    // The state is asked for again after the change of page, because the one read before describes
    // the first page and not the list of variables.
    state = program.Ask("state");
    const int acout = RowIndex(state, "acout");
    ASSERT_GE(acout, 0) << state;
    // The printed variable carries the marker, the others none.
    EXPECT_TRUE(Contains(RowJson(state, "acout"), "\"image\":0")) << state;
    EXPECT_TRUE(Contains(RowJson(state, "in"), "\"image\":-1")) << state;
    // The row is looked up by name and not fixed, so the test does not depend on the order in
    // which the sheet lists the variables.
    EXPECT_EQ(program.Ask("select 1188 " + std::to_string(acout)), "ok");
    EXPECT_EQ(program.Ask("check 1044 1"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    const std::string text = AskUntil([&] { return Text(program); }, "IM.acout", 150, kPause);
    // The document text comes as JSON, so line ends are matched as written escapes. FREQ 10, 1MEG
    // becomes FREQ /LIN 0 1MEG: the start was set to 0 and the end is the untouched 1MEG. IM.acout
    // is added after the variables already printed.
    EXPECT_TRUE(Contains(text, "*AC;\\r\\nFREQ /LIN 0 1MEG;\\r\\n"
                               "PRINT MOD.acout, DB.acout, DEG.acout, MOD.I.R2, IM.acout;\\r\\nRUN;"))
        << text;
    // The nonlinear analysis before it is untouched.
    EXPECT_TRUE(Contains(text, "*TR;\\r\\nTR 0 1m;\\r\\nPRINT (200) V.C1, I.R1, out;\\r\\nRUN;")) << text;
    EXPECT_TRUE(Contains(program.Ask("state"), "\"boxes\":[]"));
    ExpectUndoRestores(program, original);
}

// Here there is no section to rewrite, so a new one has to be written between the last RUN and
// *END. The three fields become one statement: H, V.C1 and E1 give TRAN H=V.C1/E1.
TEST(FrequencySheetsEndToEnd, FirstOperatorFunctionGetsItsSection)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    const std::string original = OpenExample(program, folders, "rc_lowpass.prb");

    ASSERT_EQ(program.Ask("cmd 6005"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "Semisymbolic Analysis"), "Semisymbolic Analysis"));
    EXPECT_EQ(program.Ask("set 1106 H"), "ok");
    EXPECT_EQ(program.Ask("set 1122 V.C1"), "ok");
    EXPECT_EQ(program.Ask("set 1108 E1"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    const std::string text = AskUntil([&] { return Text(program); }, "TRAN", 150, kPause);
    EXPECT_TRUE(Contains(text, "RUN;\\r\\n*PZ;\\r\\nTRAN H=V.C1/E1;\\r\\nRUN;\\r\\n*END;")) << text;
    ExpectUndoRestores(program, original);
}

// A second transform is added to an existing list, with the initial state in place of a source.
// Its values come from a dialog opened over the sheet, so they pass through two dialogs before
// they reach the text.
TEST(FrequencySheetsEndToEnd, TransformOfTheInitialStateWithItsInit)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    const std::string original = OpenExample(program, folders, "rlc_operator_functions.prb");

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(program.Ask("cmd 6005"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "Semisymbolic Analysis"), "Semisymbolic Analysis"));
    vexdesk_e2e::PrintTiming("6005 to the semisymbolic sheet", start);
    EXPECT_EQ(program.Ask("text 1106"), "\"FV\"");
    EXPECT_EQ(program.Ask("press 1206"), "ok");
    // The new name is made from the current one, FV giving FV2. It is polled because the field
    // still holds FV until the press has been handled.
    EXPECT_EQ(AskUntil([&] { return program.Ask("text 1106"); }, "FV2", 150, kPause), "\"FV2\"");
    EXPECT_EQ(program.Ask("check 1229 1"), "ok");
    EXPECT_EQ(program.Ask("press 1027"), "ok");
    std::string state = WaitForDialog(program, "Initial State");
    ASSERT_TRUE(Contains(state, "\"title\":\"Initial State\"")) << state;
    const int c1 = RowIndex(state, "V.C1");
    ASSERT_GE(c1, 0) << state;
    EXPECT_EQ(program.Ask("cell 1188 " + std::to_string(c1) + " 1 0.5"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    // This wait also keeps the order right. The same press accepts both dialogs, so the value must
    // be back in the sheet, and the upper dialog closed, before the next press is sent to the
    // sheet.
    EXPECT_EQ(AskUntil([&] { return program.Ask("text 1318"); }, "V.C1=0.5", 150, kPause), "\"V.C1=0.5\"");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    const std::string text = AskUntil([&] { return Text(program); }, "INIT", 150, kPause);
    // The numerator V.R2 is carried over from FV, while INIT stands where the others have E1. The
    // INIT statement with the value from the dialog follows in the same section, before its RUN.
    EXPECT_TRUE(Contains(text, "TRAN FV=V.R2/E1, FI=I.L1/E1, FV2=V.R2/INIT;\\r\\nINIT V.C1=0.5;\\r\\nRUN;\\r\\n\\r\\n*TRA;"))
        << text;
    // The time and frequency sections mean what they meant, written anew;
    // the new transform, never chosen there, adds nothing to them.
    EXPECT_TRUE(Contains(text, "*TRA;\\r\\nTIME 0 5m;\\r\\nPRINT(300) STEP.FV, FI;\\r\\nRUN;")) << text;
    EXPECT_TRUE(Contains(text, "*FRE;\\r\\nFREQ /LIN 100 10k;\\r\\nPRINT MOD.FV, DEG.FV, DB.FI;\\r\\nRUN;")) << text;
    EXPECT_TRUE(Contains(program.Ask("state"), "\"boxes\":[]"));
    ExpectUndoRestores(program, original);
}

}  // namespace

namespace {

// Neither dialog is accepted or cancelled: the program is closed with the Initial State dialog
// still running inside the sheet. Both have to unwind in turn, and the exit code shows whether
// they did.
TEST(FrequencySheetsEndToEnd, ClosingTheProgramUnderTheInitialStateDialogEndsCleanly)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    OpenExample(program, folders, "rlc_operator_functions.prb");
    ASSERT_EQ(program.Ask("cmd 6005"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "Semisymbolic Analysis"), "Semisymbolic Analysis"));
    EXPECT_EQ(program.Ask("check 1229 1"), "ok");
    EXPECT_EQ(program.Ask("press 1027"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "Initial State"), "\"title\":\"Initial State\""));
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
