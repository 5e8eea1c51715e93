// The semisymbolic sheet and the list of analyses as a user drives them on
// the operator-function example: a form added to a frequency characteristic
// leaves the other analyses meaning what they meant, "Add new" makes a second
// analysis of a kind, and one Undo takes each rewrite back.

#include "EndToEnd.h"
#include "utils/FileUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

constexpr std::chrono::milliseconds kPause(20);

// The answer comes quoted, its line ends escaped as \r\n, so the texts expected below spell them
// that way.
std::string Text(CChild& program) { return program.Ask("doctext"); }

// Does not fail when the dialog stays away: the caller has to check the returned state. The
// closing quote in the sought text makes the caption match to its end.
std::string WaitForDialog(CChild& program, const std::string& caption)
{
    return AskUntil([&] { return program.Ask("state"); }, "\"title\":\"" + caption + "\"", 150, kPause);
}

// Each test gets its own folders, its own vexdesk and a fresh copy of the example. A skip or a
// failed assertion in SetUp keeps the test body from running.
class SemisymbolicEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (utils::FindProgramOnPath("xvfb-run").empty())
            GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
        // The tests work on a copy, so the example in the source tree stays as it is.
        const fs::path copy = fs::path(folders.Folder("models")) / "rlc_operator_functions.prb";
        fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "examples" / "rlc_operator_functions.prb", copy);
        ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {copy.string()}));
        AskUntil([&] { return program.Ask("state"); }, "\"title\":\"rlc_operator_functions.prb\"", 150, kPause);
        original = Text(program);
        // The forms checked later build on this line: one test adds DEL.FI to it, the other
        // repeats it in a second analysis.
        ASSERT_TRUE(Contains(original, "PRINT MOD.FV, DEG.FV, DB.FI;")) << original;
    }

    // Waits for the rewrite, then one Undo gives the original back.
    std::string Rewritten(const std::string& part)
    {
        // The part must be absent from the original text, or the wait would end before the
        // rewrite.
        const std::string text = AskUntil([&] { return Text(program); }, part, 150, kPause);
        // The dialogs have to be gone before Undo is sent to the document.
        AskUntil([&] { return program.Ask("state"); }, "\"dialogs\":[]", 150, kPause);
        EXPECT_EQ(program.Ask("cmd 57643"), "ok");
        // The whole text is compared, so a rewrite that took two undo steps would fail here.
        EXPECT_EQ(AskUntil([&] { return Text(program); }, original, 50, kPause), original);
        return text;
    }

    // Declared before the program, so the folders are set up first and outlive it.
    CIsolatedFolders folders;
    CChild program;
    std::string original;
};

TEST_F(SemisymbolicEndToEnd, AFormAddedOnTheFrequencyPage)
{
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(program.Ask("cmd 6005"), "ok");
    ASSERT_TRUE(Contains(WaitForDialog(program, "Semisymbolic Analysis"), "\"template\":374"));
    vexdesk_e2e::PrintTiming("6005 to the semisymbolic sheet with its three pages", start);
    // Tabs count from 0: this turns to the third page, and the template changes from 374 to 373.
    ASSERT_EQ(program.Ask("tab 2"), "ok");
    std::string state = program.Ask("state");
    ASSERT_TRUE(Contains(state, "\"template\":373")) << state;
    // Both transfer functions print something: both carry the marker.
    EXPECT_TRUE(Contains(state, "{\"texts\":[\"FV\"],\"depth\":0,\"kind\":0,\"selected\":true,\"image\":0}")) << state;
    EXPECT_TRUE(Contains(state, "{\"texts\":[\"FI\"],\"depth\":0,\"kind\":0,\"selected\":false,\"image\":0}")) << state;
    EXPECT_TRUE(Contains(state, "\"1039\":{\"text\":\"&Magnitude\",\"enabled\":true,\"checked\":true}")) << state;
    // Row 1 is FI, printed as DB.FI, so the check boxes now show decibels on and plain magnitude
    // off.
    EXPECT_EQ(program.Ask("select 1188 1"), "ok");
    state = program.Ask("state");
    EXPECT_TRUE(Contains(state, "\"1040\":{\"text\":\"Magnitude in d&B\",\"enabled\":true,\"checked\":true}"))
        << state;
    EXPECT_TRUE(Contains(state, "\"1039\":{\"text\":\"&Magnitude\",\"enabled\":true,\"checked\":false}")) << state;
    // Applies to the selected FI only: DEL.FI joins the PRINT line while the forms of FV stay.
    EXPECT_EQ(program.Ask("check 1045 1"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");

    const std::string text = Rewritten("DEL.FI");
    EXPECT_TRUE(Contains(text, "*FRE;\\r\\nFREQ /LIN 100 10k;\\r\\nPRINT MOD.FV, DEG.FV, DB.FI, DEL.FI;\\r\\nRUN;"))
        << text;
    // The operator functions and the time responses as they were, written anew.
    EXPECT_TRUE(Contains(text, "TRAN FV=V.R2/E1, FI=I.L1/E1;\\r\\nRUN;")) << text;
    EXPECT_TRUE(Contains(text, "*TRA;\\r\\nTIME 0 5m;\\r\\nPRINT(300) STEP.FV, FI;\\r\\nRUN;")) << text;
    EXPECT_FALSE(Contains(text, "SYMB")) << text;
}

TEST_F(SemisymbolicEndToEnd, TheListOfAnalysesAddsANewOne)
{
    ASSERT_EQ(program.Ask("cmd 6001"), "ok");
    std::string state = WaitForDialog(program, "List of Analyses");
    // Rows are numbered across kinds, not within one: PZ is #1, TRA #2 and FRE #3.
    int row = 1;
    for (const char* type : {"PZ", "TRA", "FRE"})
        EXPECT_TRUE(Contains(state, std::string("{\"texts\":[\"") + type + "\",\"Analysis #" +
                                        std::to_string(row++) + "\"]"))
            << state;
    EXPECT_EQ(program.Ask("press 1001"), "ok");
    // Asked again until the menu is up and takes the choice; the first "ok" ends the asking, so
    // one analysis is added.
    EXPECT_EQ(AskUntil([&] { return program.Ask("popup &Frequency characteristics of transfer functions..."); },
                       "ok", 100, kPause),
              "ok");
    state = WaitForDialog(program, "Semisymbolic Analysis");
    // The frequency page alone, starting from the section's last analysis.
    ASSERT_TRUE(Contains(state, "\"template\":373")) << state;
    // With a single page, tab 0 is the only one.
    EXPECT_EQ(program.Ask("tab 1"), "error no tab 1");
    EXPECT_EQ(program.Ask("text 1130"), "\"100\"");
    EXPECT_EQ(program.Ask("press 1"), "ok");

    // The first FREQ follows the *FRE; header, so a FREQ right after a RUN; shows the second
    // analysis.
    const std::string text = Rewritten("RUN;\\r\\nFREQ");
    // The existing analysis keeps its comma in "100, 10k"; the added one is written without it,
    // before *END.
    EXPECT_TRUE(Contains(text, "*FRE;\\r\\nFREQ /LIN 100, 10k;\\r\\nPRINT MOD.FV, DEG.FV, DB.FI;\\r\\nRUN;\\r\\n"
                               "FREQ /LIN 100 10k;\\r\\nPRINT MOD.FV, DEG.FV, DB.FI;\\r\\nRUN;\\r\\n*END;"))
        << text;
}

}  // namespace
