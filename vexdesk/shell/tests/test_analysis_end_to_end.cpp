// The Analysis menu of a problem window as a user drives it: the nonlinear
// and semisymbolic sheets rewrite their analyses in place, the list of
// analyses picks one of several or adds one, and one Undo takes each rewrite
// back.

#include "AnalysisEndToEnd.h"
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

// Rests between two tries of AskUntil: 150 tries wait about 3 s in all, 50 tries about 1 s,
// besides the time the answers take.
constexpr std::chrono::milliseconds kPause(20);

using vexdesk_e2e::OpenExample;
using vexdesk_e2e::Text;
using vexdesk_e2e::WaitForDialog;
using vexdesk_e2e::WaitForNoDialog;

// Drives one sheet from opening to Undo: a refused page change in the middle must neither close
// the sheet nor lose the values already set, since the text expected at the end holds all of them.
TEST(AnalysisEndToEnd, NonlinearSheetRewritesTheAnalysisInPlace)
{
    // The skip has to stand in the test body itself, because GTEST_SKIP returns from the function
    // it is written in; nothing has been started at this point.
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    // Declared before the program so that it is destroyed after it: the folders outlive the
    // process working in them.
    CIsolatedFolders folders;
    CChild program;
    const std::string original = OpenExample(program, folders, "rc_lowpass.prb");
    // The line ends are compared in escaped form: the answer carries a backslash and a letter, not
    // the control characters. Failing here ends the test, as every later expectation builds on
    // this analysis.
    ASSERT_TRUE(Contains(original, "TR 0 10m;\\r\\nPRINT V.C1, I.R1;\\r\\nRUN;")) << original;

    ASSERT_EQ(program.Ask("cmd 6003"), "ok");
    std::string state = WaitForDialog(program, "Nonlinear Analysis");
    // The template number tells which page is in front: 347 here, 348 once the fourth page is
    // reached.
    ASSERT_TRUE(Contains(state, "\"template\":347")) << state;
    // One analysis command at a time.
    EXPECT_EQ(program.Ask("cmd 6001"), "error disabled 6001");
    // The sheet starts from the text of the problem: 10m is the end time in TR 0 10m. Text answers
    // come back in quotes, so the quotes belong to the expected value.
    EXPECT_EQ(program.Ask("text 1131"), "\"10m\"");
    EXPECT_EQ(program.Ask("set 1131 20m"), "ok");
    // This check and the 101 set in 1128 further down together give the PRINT(101) of the
    // rewritten analysis, which had a plain PRINT before.
    EXPECT_EQ(program.Ask("check 1153 1"), "ok");
    // One point fails its check: the page stays in front.
    EXPECT_EQ(program.Ask("set 1128 1"), "ok");
    // Changing the page runs the check of the page being left, so the 1 in 1128 is reported here
    // and not when it is set.
    EXPECT_EQ(program.Ask("tab 1"), "error tab refused 1");
    state = program.Ask("state");
    EXPECT_TRUE(Contains(state, "Number of equidistant points should be 2 at least.")) << state;
    EXPECT_TRUE(Contains(state, "\"template\":347")) << state;
    // A valid count has to be in place before the next page change, or that one would be refused
    // too.
    EXPECT_EQ(program.Ask("set 1128 101"), "ok");
    // The first analysis has no System Parameters page: Computation
    // Control is the fourth.
    EXPECT_EQ(program.Ask("tab 3"), "ok");
    state = program.Ask("state");
    ASSERT_TRUE(Contains(state, "\"template\":348")) << state;
    // The value typed in this cell comes out as EPS=1E-4 on the RUN command, which had no
    // parameters before.
    EXPECT_EQ(program.Ask("cell 1188 0 1 1E-4"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    WaitForNoDialog(program);
    const std::string text = AskUntil([&] { return Text(program); }, "20m", 150, kPause);
    // The expected piece runs from *TR; to *END; without a gap, so an analysis added beside the
    // old one, instead of replacing it, would fail here.
    EXPECT_TRUE(Contains(text, "*TR;\\r\\nTR 0 20m;\\r\\nPRINT(101) V.C1, I.R1;\\r\\nRUN EPS=1E-4;\\r\\n*END;")) << text;
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    // AskUntil ends the wait, but the comparison is for equality: a text that merely contains the
    // original does not pass. A single Undo has to bring back every change of the sheet.
    EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);
}

TEST(AnalysisEndToEnd, ANewAnalysisInAProblemWithoutSections)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path problem = fs::path(folders.Folder("models")) / "bare.prb";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the program starts and reads it.
    std::ofstream(problem) << "*:no analysis yet\n*SYSTEM;\nE1 in = 1;\nR1 in = 1k;\n*END;\n";
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem.string()}));
    // The text is kept for the Undo comparison, so it is read only after the wait for the
    // document's title.
    AskUntil([&] { return program.Ask("state"); }, "\"title\":\"bare.prb\"", 150, kPause);
    const std::string original = Text(program);

    ASSERT_EQ(program.Ask("cmd 6003"), "ok");
    const std::string state = WaitForDialog(program, "Nonlinear Analysis");
    // Defaults: transient from 0 to 1.
    EXPECT_EQ(program.Ask("text 1130"), "\"0\"");
    EXPECT_EQ(program.Ask("text 1131"), "\"1\"");
    // Button 1 is OK (IDOK). The defaults are accepted untouched and must still make a complete
    // analysis.
    EXPECT_EQ(program.Ask("press 1"), "ok");
    WaitForNoDialog(program);
    // No variables chosen: no PRINT, which would not read back without one.
    const std::string text = AskUntil([&] { return Text(program); }, "*TR;", 150, kPause);
    // The new section goes between the last line of the system and *END;, with its own *TR;
    // heading.
    EXPECT_TRUE(Contains(text, "R1 in = 1k;\\r\\n*TR;\\r\\nTR 0 1;\\r\\nRUN;\\r\\n*END;")) << text;
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);
}

TEST(AnalysisEndToEnd, TheListOfAnalysesPicksOneOfSeveral)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    const std::string original = OpenExample(program, folders, "rlc_transient_fourier.prb");
    ASSERT_TRUE(Contains(original, "SAVE startup;\\r\\nFOUR 20m, 20;\\r\\nPRINT V.C1;\\r\\nRUN;")) << original;

    ASSERT_EQ(program.Ask("cmd 6003"), "ok");
    // The same command that opened the sheet directly for one analysis or none asks first which
    // one is meant when the problem has several.
    std::string state = WaitForDialog(program, "List of Analyses");
    // The first row is labelled with the text that follows :: in the problem; the rows after it
    // fall back on their number.
    EXPECT_TRUE(Contains(state, "{\"texts\":[\"TR\",\"first run: start-up from rest\"]")) << state;
    for (const char* row : {"Analysis #2", "Analysis #3", "Analysis #4"})
        EXPECT_TRUE(Contains(state, std::string("{\"texts\":[\"TR\",\"") + row + "\"]")) << state;
    // Together with the rows found above, this fixes the list at four analyses.
    EXPECT_FALSE(Contains(state, "Analysis #5")) << state;
    // Rows count from 0, so row 1 is Analysis #2, the one with FOUR 20m, 20.
    EXPECT_EQ(program.Ask("select 1188 1"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    state = WaitForDialog(program, "Nonlinear Analysis");
    // The second analysis: Fourier over 20 ms with 20 harmonics.
    EXPECT_EQ(program.Ask("text 1126"), "\"20m\"");
    EXPECT_EQ(program.Ask("text 1103"), "\"20\"");
    EXPECT_EQ(program.Ask("set 1103 30"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    WaitForNoDialog(program);
    const std::string text = AskUntil([&] { return Text(program); }, "FOUR 20m, 30", 150, kPause);
    // Only that analysis changed; its SAVE stays, and its RUN repeats the
    // control values it inherits from the first.
    EXPECT_TRUE(Contains(text, "RUN EPS = 1m, MAXIT = 20;\\r\\n:: first run: start-up from rest\\r\\n"
                               "SAVE startup;\\r\\nFOUR 20m, 30;\\r\\nPRINT V.C1;\\r\\nRUN EPS=1m, MAXIT=20;\\r\\n"
                               "MODIFY RL = 47;\\r\\nDC;"))
        << text;
    // The last analysis is checked as well, up to *END;, since a rewrite of the second could
    // disturb those that follow it.
    EXPECT_TRUE(Contains(text, "DC RL 10 100;\\r\\nPRINT V.C1, I.RL;\\r\\nRUN;\\r\\n*END;")) << text;
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);
}

// The semisymbolic sheet on the operator-function example: a form added to a
// frequency characteristic leaves the other analyses meaning what they meant.
TEST(AnalysisEndToEnd, SemisymbolicSheetAddsAFrequencyForm)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    const std::string original = OpenExample(program, folders, "rlc_operator_functions.prb");
    ASSERT_TRUE(Contains(original, "PRINT MOD.FV, DEG.FV, DB.FI;")) << original;

    // The time is only printed; no limit is checked against it.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(program.Ask("cmd 6005"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "Semisymbolic Analysis"), "\"template\":374"));
    vexdesk_e2e::PrintTiming("6005 to the semisymbolic sheet with its three pages", start);
    // Pages count from 0: tab 2 is the third and last page, the one for the frequency forms.
    ASSERT_EQ(program.Ask("tab 2"), "ok");
    std::string state = program.Ask("state");
    ASSERT_TRUE(Contains(state, "\"template\":373")) << state;
    // Both transfer functions print something: both carry the marker.
    EXPECT_TRUE(Contains(state, "{\"texts\":[\"FV\"],\"depth\":0,\"kind\":0,\"selected\":true,\"image\":0}")) << state;
    EXPECT_TRUE(Contains(state, "{\"texts\":[\"FI\"],\"depth\":0,\"kind\":0,\"selected\":false,\"image\":0}")) << state;
    EXPECT_TRUE(Contains(state, "\"1039\":{\"text\":\"&Magnitude\",\"enabled\":true,\"checked\":true}")) << state;
    // The check boxes show the forms of the selected function only. FV has MOD, so Magnitude was
    // checked; FI has just DB, so after this selection the decibel box is checked and Magnitude is
    // not.
    EXPECT_EQ(program.Ask("select 1188 1"), "ok");
    state = program.Ask("state");
    EXPECT_TRUE(Contains(state, "\"1040\":{\"text\":\"Magnitude in d&B\",\"enabled\":true,\"checked\":true}"))
        << state;
    EXPECT_TRUE(Contains(state, "\"1039\":{\"text\":\"&Magnitude\",\"enabled\":true,\"checked\":false}")) << state;
    // Applies to FI, the function selected now, and adds DEL.FI at the end of PRINT; the forms of
    // FV stay as they are.
    EXPECT_EQ(program.Ask("check 1045 1"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    WaitForNoDialog(program);
    const std::string text = AskUntil([&] { return Text(program); }, "DEL.FI", 150, kPause);
    EXPECT_TRUE(Contains(text, "*FRE;\\r\\nFREQ /LIN 100 10k;\\r\\nPRINT MOD.FV, DEG.FV, DB.FI, DEL.FI;\\r\\nRUN;"))
        << text;
    // The operator functions and the time responses as they were, written anew.
    EXPECT_TRUE(Contains(text, "TRAN FV=V.R2/E1, FI=I.L1/E1;\\r\\nRUN;")) << text;
    EXPECT_TRUE(Contains(text, "*TRA;\\r\\nTIME 0 5m;\\r\\nPRINT(300) STEP.FV, FI;\\r\\nRUN;")) << text;
    EXPECT_FALSE(Contains(text, "SYMB")) << text;
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);
}

// A transform renamed in the semisymbolic sheet takes its time response and
// its frequency forms along, though their pages are not visited again.
TEST(AnalysisEndToEnd, SemisymbolicSheetRenamesATransformEverywhere)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    const std::string original = OpenExample(program, folders, "rlc_operator_functions.prb");

    ASSERT_EQ(program.Ask("cmd 6005"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "Semisymbolic Analysis"), "\"template\":374"));
    EXPECT_EQ(program.Ask("text 1106"), "\"FV\"");
    // Only the name on the first page is changed before OK, so the other two sections can get it
    // only from the sheet itself.
    EXPECT_EQ(program.Ask("set 1106 VOUT"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    WaitForNoDialog(program);
    const std::string text = AskUntil([&] { return Text(program); }, "VOUT", 150, kPause);
    EXPECT_TRUE(Contains(text, "TRAN VOUT=V.R2/E1, FI=I.L1/E1;\\r\\nRUN;")) << text;
    EXPECT_TRUE(Contains(text, "*TRA;\\r\\nTIME 0 5m;\\r\\nPRINT(300) STEP.VOUT, FI;\\r\\nRUN;")) << text;
    EXPECT_TRUE(Contains(text, "PRINT MOD.VOUT, DEG.VOUT, DB.FI;\\r\\nRUN;")) << text;
    // Catches a reference left behind anywhere in the problem, also outside the three pieces
    // checked above.
    EXPECT_FALSE(Contains(text, "FV")) << text;
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);
}

// "Add new" in the list of analyses makes a second analysis of a kind.
TEST(AnalysisEndToEnd, TheListOfAnalysesAddsANewOne)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    const std::string original = OpenExample(program, folders, "rlc_operator_functions.prb");

    ASSERT_EQ(program.Ask("cmd 6001"), "ok");
    std::string state = WaitForDialog(program, "List of Analyses");
    // The numbers run on across the sections: PZ is #1, TRA #2 and FRE #3, though each is the only
    // one of its kind.
    int row = 1;
    for (const char* type : {"PZ", "TRA", "FRE"})
        EXPECT_TRUE(Contains(state, std::string("{\"texts\":[\"") + type + "\",\"Analysis #" +
                                        std::to_string(row++) + "\"]"))
            << state;
    EXPECT_EQ(program.Ask("press 1001"), "ok");
    // The question is repeated until the menu opened by the button is up and takes the item, for
    // about 2 s at most.
    EXPECT_EQ(AskUntil([&] { return program.Ask("popup &Frequency characteristics of transfer functions..."); },
                       "ok", 100, kPause),
              "ok");
    state = WaitForDialog(program, "Semisymbolic Analysis");
    // The frequency page alone, starting from the section's last analysis.
    ASSERT_TRUE(Contains(state, "\"template\":373")) << state;
    // The answer differs from that of a refused change: here the page does not exist, while "tab
    // refused" means that a check held the current one.
    EXPECT_EQ(program.Ask("tab 1"), "error no tab 1");
    EXPECT_EQ(program.Ask("text 1130"), "\"100\"");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    WaitForNoDialog(program);
    // This piece can appear only once a second FREQ follows a RUN; the first one comes directly
    // after *FRE;.
    const std::string text = AskUntil([&] { return Text(program); }, "RUN;\\r\\nFREQ", 150, kPause);
    // The comma tells the two apart: the old analysis keeps its "100, 10k" as the user wrote it,
    // while the added one is written by the program as "100 10k".
    EXPECT_TRUE(Contains(text, "*FRE;\\r\\nFREQ /LIN 100, 10k;\\r\\nPRINT MOD.FV, DEG.FV, DB.FI;\\r\\nRUN;\\r\\n"
                               "FREQ /LIN 100 10k;\\r\\nPRINT MOD.FV, DEG.FV, DB.FI;\\r\\nRUN;\\r\\n*END;"))
        << text;
    EXPECT_EQ(program.Ask("cmd 57643"), "ok");
    EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);
}

}  // namespace
