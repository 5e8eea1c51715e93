/*
 * Checks that the rewriting functions turn sheet data into the expected problem text and keep what
 * the sheet does not speak for. Most tests pass a text and a callback to one helper, which parses
 * the text, lets the callback record edits by command position, builds the new text and parses it
 * again. The sheets are filled by hand, and results are compared as whole strings, line ends
 * included. The index of a RUN asks for that analysis to be rewritten; the command count asks for
 * a new one. The last two tests bypass the helper to check the choice of an analysis and edits
 * that cannot be applied.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/SectionCommands.h"
#include "language/tests/ParserTestSupport.h"
#include "vexdesk/analysis/AnalysisRewrite.h"

namespace vexdesk {
namespace {

// Only the text is filled, and the written commands are expected to repeat it: "2m" comes out as
// 2m, not as a number worked out from it.
SourceValue Value(const std::string& text)
{
    SourceValue value;
    value.text = text;
    return value;
}

// Indexes count from 0 in this system: SymbolRef(skNode, 0) is written V.1, SymbolRef(skNodeMod,
// 1) is written MOD.2, and element 1 is R1 because E1 comes first. Reordering these lines would
// change the expected texts. The closing *END; is absent because sections have to be appended
// first.
const char* const kRewriteSystem = "*: t\r\n*SYSTEM;\r\nu = 1;\r\nE1 1 = u;\r\nR1 1, 2 = 1k;\r\nC1 2 = 1u;\r\n";

// The text must parse without a message both before and after the rewrite. All failures here are
// non-fatal, so the caller still gets the built text and can show how it differs.
template <typename Rewrite>
std::string Rewritten(const std::string& text, Rewrite rewrite)
{
    Problem problem(text);
    for (const MessageRecord& message : problem.System().messages)
        ADD_FAILURE() << message.code << " " << message.text << " at " << message.position.from << " in\n" << text;
    // The edits must work on the same text the problem was parsed from, since the commands carry
    // positions in that text.
    CTextEdits edits(text);
    EXPECT_TRUE(rewrite(edits, *problem.problem));
    std::string out;
    EXPECT_TRUE(edits.Build(out));
    // What was written reads back without a message.
    Problem again(out);
    for (const MessageRecord& message : again.System().messages)
        ADD_FAILURE() << message.code << " " << message.text << " at " << message.position.from << " in\n" << out;
    return out;
}

// Fields not set here keep their defaults, so each case changes just the ones it is about. The
// output is node 0, which gives PRINT V.1.
NonlinearSheetData Transient(const char* from, const char* to)
{
    NonlinearSheetData sheet;
    sheet.analysis.timeFrom = Value(from);
    sheet.analysis.timeTo = Value(to);
    sheet.output = {SymbolRef(skNode, 0)};
    return sheet;
}

TEST(AnalysisRewrite, NonlinearAnalysis)
{
    struct Case {
        const char* what;
        std::string before;  // the sections after the system
        NonlinearSheetData sheet;
        bool existing;  // rewrite the single RUN, else a new analysis
        std::string after;
    };
    // Ends at 2m while the old texts say 1m, so a rewritten TR can be told from an untouched one:
    // in the case with SAVE and LOAD the first block stays TR 0 1m and the last becomes TR 0 2m.
    NonlinearSheetData clear = Transient("0", "2m");
    clear.initialValuesMode = ivClearLastSolution;
    NonlinearSheetData quiescent = Transient("0", "1m");
    quiescent.initialValuesMode = ivQuiescentPoint;
    // Fills every list at once to pin the order of created commands: a block with only TR and RUN
    // gets MODIFY R1=2k, INIT V.1=1 and PRINT V.1 between them, and holdResults turns RUN into RUN
    // HOLD.
    NonlinearSheetData lists = Transient("0", "1m");
    lists.initialValues = {{SymbolRef(skNode, 0), Value("1")}};
    // Decides whether the sheet speaks for MODIFY. Without the flag an empty parameter list does
    // not mean removal: MODIFY R1=3k stays in the case that uses the hidden sheet.
    lists.parametersShown = true;
    lists.parameters = {{SymbolRef(skElement, 1), Value("2k")}};
    lists.analysis.holdResults = true;
    NonlinearSheetData hidden = Transient("0", "1m");  // no parameters page
    NonlinearSheetData noPrint = Transient("0", "1m");
    noPrint.output.clear();
    // The expected texts also fix where a missing TR lands: ahead of an existing MODIFY, and ahead
    // of a RESET that is created with it, although a RESET already at the start stays in front of
    // TR. After RUN HOLD no PRINT is written even though the sheet lists V.1.
    const std::vector<Case> cases = {
        {"two PRINTs: the later is rewritten, the earlier goes with its line",
         "*TR;\r\nTR 0 1m;\r\nPRINT V.1; : first\r\nPRINT V.2;\r\nRUN;\r\n", Transient("0", "1m"), true,
         "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\n"},
        {"clear last solution keeps one RESET at the start",
         "*TR;\r\nRESET;\r\nTR 0 1m;\r\nRESET;\r\nPRINT V.1;\r\nRUN;\r\n", clear, true,
         "*TR;\r\nRESET;\r\nTR 0 2m;\r\nPRINT V.1;\r\nRUN;\r\n"},
        {"a RESET between SAVE and LOAD keeps its place",
         "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\nSAVE s;\r\nRESET;\r\nLOAD s;\r\nTR 0 1m;\r\nPRINT V.1;\r\n"
         "RUN;\r\n",
         clear, true,
         "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\nSAVE s;\r\nRESET;\r\nLOAD s;\r\nTR 0 2m;\r\nPRINT V.1;\r\n"
         "RUN;\r\n"},
        {"a block that continues a HOLD session gets no PRINT",
         "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN HOLD;\r\nMODIFY R1=2k;\r\nRUN;\r\n", Transient("0", "1m"), true,
         "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN HOLD;\r\nTR 0 1m;\r\nMODIFY R1=2k;\r\nRUN;\r\n"},
        {"a new analysis after a held RUN gets no PRINT", "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN HOLD;\r\n",
         Transient("0", "1m"), false, "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN HOLD;\r\nTR 0 1m;\r\nRUN;\r\n"},
        {"another mode removes every RESET", "*TR;\r\nRESET;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\n",
         Transient("0", "1m"), true, "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\n"},
        {"quiescent operating point gives DCTR", "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\n", quiescent, true,
         "*TR;\r\nDCTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\n"},
        {"missing commands: MODIFY, INIT, then RUN", "*TR;\r\nTR 0 1m;\r\nRUN;\r\n", lists, true,
         "*TR;\r\nTR 0 1m;\r\nMODIFY R1=2k;\r\nINIT V.1=1;\r\nPRINT V.1;\r\nRUN HOLD;\r\n"},
        {"a mode command goes in front of RESET", "*TR;\r\nPRINT V.1;\r\nRUN;\r\n", clear, true,
         "*TR;\r\nTR 0 2m;\r\nRESET;\r\nPRINT V.1;\r\nRUN;\r\n"},
        {"a MODIFY the sheet did not show is kept",
         "*TR;\r\nTR 0 1m;\r\nRUN;\r\nTR 0 1m;\r\nMODIFY R1=3k;\r\nRUN;\r\n", hidden, true,
         "*TR;\r\nTR 0 1m;\r\nRUN;\r\nTR 0 1m;\r\nMODIFY R1=3k;\r\nPRINT V.1;\r\nRUN;\r\n"},
        {"no variables: no PRINT", "*TR;\r\nTR 0 1m;\r\nPRINT V.1; : old\r\nRUN;\r\n", noPrint, true,
         "*TR;\r\nTR 0 1m;\r\nRUN;\r\n"},
        {"a new analysis follows the last RUN", "*TR;\r\nTR 0 1m;\r\nRUN; : one\r\n*AC;\r\nFREQ 1 2;\r\nRUN;\r\n",
         clear, false,
         "*TR;\r\nTR 0 1m;\r\nRUN; : one\r\nRESET;\r\nTR 0 2m;\r\nPRINT V.1;\r\nRUN;\r\n*AC;\r\nFREQ 1 2;\r\nRUN;\r\n"},
        {"a new section goes before the closing statement", "", Transient("0", "1"), false,
         "*TR;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\n"},
    };
    for (const Case& c : cases) {
        // The cases hold only the sections, so the system and *END; are added here. With an empty
        // before there is no section at all, and *TR; has to be created too.
        const std::string text = kRewriteSystem + c.before + "*END;\r\n";
        const std::string out = Rewritten(text, [&](CTextEdits& edits, const CProblemInfo& problem) {
            // The count lies past the last command and only says "new"; it does not fix the place.
            // With *TR followed by *AC, the new block still goes behind the last RUN of *TR, not
            // behind *AC.
            int position = problem.GetCommandCount();
            if (c.existing)
                position = problem.FindLastRunOfSection(ckSectionTr);
            return RewriteNonlinearAnalysis(edits, position, problem, c.sheet);
        });
        const std::string expected = c.after.empty() ? text : kRewriteSystem + c.after + "*END;\r\n";
        EXPECT_EQ(out, expected) << c.what;
    }
}

TEST(AnalysisRewrite, WhatNoPageShowsIsKept)
{
    // A stepped second variable rides through a rewrite of the sweep.
    const std::string stepping =
        "*: divider\r\n*SYSTEM;\r\nu = 1;\r\nRL = 1k;\r\nE1 in = u;\r\nR1 in, out = 1k;\r\nR2 out = RL;\r\n"
        "*TR;\r\nDC u 0 10 RL (3) 1k 3k;\r\nPRINT(6) out;\r\nRUN;\r\n*END;\r\n";
    EXPECT_EQ(Rewritten(stepping,
                        [](CTextEdits& edits, const CProblemInfo& problem) {
                            // The casts rely on the order of the text: command 0 is the *TR line,
                            // 1 is DC, 2 is PRINT and 3 is RUN. A command added in front would
                            // make them cast to the wrong type.
                            const auto& tr = static_cast<const CTrCommand&>(*problem.commands[1]);
                            const auto& print = static_cast<const CPrintCommand&>(*problem.commands[2]);
                            NonlinearSheetData sheet;
                            sheet.analysis.mode = nmStatic;
                            sheet.analysis.sweeping = true;
                            sheet.analysis.sweptName = "u";
                            sheet.analysis.sweptFrom = tr.firstFrom;
                            sheet.analysis.sweptTo = tr.firstTo;
                            // No other field filled here names RL; its part of the command, RL (3)
                            // 1k 3k, is handed over through carried.
                            sheet.analysis.carried = CarriedPartsOf(tr, *problem.system);
                            sheet.analysis.equidistant = true;
                            // Comes back as the 6 in PRINT(6).
                            sheet.analysis.equidistantPoints = 6;
                            for (const PositionedRef& variable : print.variables)
                                sheet.output.push_back(variable.ref);
                            return RewriteNonlinearAnalysis(edits, 3, problem, sheet);
                        }),
              stepping);

    // "*TR;;" has no page mode: it stays, and no TR joins it.
    const std::string plain = std::string(kRewriteSystem) + "*TR;;\r\nPRINT V.1;\r\nRUN;\r\n*END;\r\n";
    // The sheet asks for times 0 to 1, yet the expected text is the input itself.
    EXPECT_EQ(Rewritten(plain,
                        [](CTextEdits& edits, const CProblemInfo& problem) {
                            return RewriteNonlinearAnalysis(edits, problem.FindLastRunOfSection(ckSectionTr),
                                                            problem, Transient("0", "1"));
                        }),
              plain);

    // The frequency sheet has no initial values and no control data.
    const std::string ac = std::string(kRewriteSystem) +
                           "*AC;\r\nFREQ 10, 1MEG;\r\nINIT V.1=1;\r\nPRINT MOD.1;\r\nRUN HOLD, EPS=1m;\r\n*END;\r\n";
    AcSheetData acSheet;
    acSheet.scale.from = Value("1");
    acSheet.scale.to = Value("1k");
    acSheet.output = {SymbolRef(skNodeMod, 1)};
    // FREQ and PRINT are written anew, so 10, 1MEG becomes 1 1k without the comma, while INIT and
    // the RUN options come back exactly as they were.
    EXPECT_EQ(Rewritten(ac,
                        [&](CTextEdits& edits, const CProblemInfo& problem) {
                            return RewriteAcAnalysis(edits, problem.FindLastRunOfSection(ckSectionAc), problem,
                                                     acSheet);
                        }),
              std::string(kRewriteSystem) + "*AC;\r\nFREQ 1 1k;\r\nINIT V.1=1;\r\nPRINT MOD.2;\r\nRUN HOLD, EPS=1m;\r\n*END;\r\n");
}

TEST(AnalysisRewrite, NewSections)
{
    const std::string tr = std::string(kRewriteSystem) + "*TR;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\n";
    AcSheetData acSheet;
    acSheet.scale.from = Value("1");
    acSheet.scale.to = Value("1k");
    acSheet.output = {SymbolRef(skNodeMod, 1)};
    EXPECT_EQ(Rewritten(tr + "*END;\r\n",
                        [&](CTextEdits& edits, const CProblemInfo& problem) {
                            return RewriteAcAnalysis(edits, problem.GetCommandCount(), problem, acSheet);
                        }),
              tr + "*AC;\r\nFREQ 1 1k;\r\nPRINT MOD.2;\r\nRUN;\r\n*END;\r\n");

    OperatorFunctionsData functions;
    functions.transforms = {{"FV", {}, "V.2", "E1", false}};
    TimeResponsesData time;
    time.rows = {"FV"};
    // Both flags of FV are off and fre.forms is still empty, so neither *TRA nor *FRE is wanted
    // yet.
    time.responses = {{false, false}};
    FrequencyCharacteristicsData fre;
    fre.rows = {"FV"};
    // Captures the three sheets by reference, so the changes made to time and fre further down
    // take effect in the later call.
    auto group = [&](CTextEdits& edits, const CProblemInfo& problem) {
        return RewriteSemisymbolicGroup(edits, problem, functions, time, fre);
    };
    // Nothing to print: only the operator functions are written.
    const std::string pz = tr + "*PZ;\r\nTRAN FV = V.1 / E1;\r\nRUN;\r\n";
    // An existing *PZ section is rewritten in place and a missing one is created, and both ways
    // must end in the same text.
    EXPECT_EQ(Rewritten(pz + "*END;\r\n", group), tr + "*PZ;\r\nTRAN FV=V.2/E1;\r\nRUN;\r\n*END;\r\n");
    EXPECT_EQ(Rewritten(tr + "*END;\r\n", group), tr + "*PZ;\r\nTRAN FV=V.2/E1;\r\nRUN;\r\n*END;\r\n");

    // New sections come out in the order PZ, TRA, FRE.
    time.timeCode = 1;
    time.from = Value("0");
    time.to = Value("5m");
    time.responses = {{true, false}};
    fre.forms.Insert("FV", 1);
    EXPECT_EQ(Rewritten(tr + "*END;\r\n", group),
              tr + "*PZ;\r\nTRAN FV=V.2/E1;\r\nRUN;\r\n*TRA;\r\nTIME 0 5m;\r\nPRINT FV;\r\nRUN;\r\n"
                   "*FRE;\r\nFREQ;\r\nPRINT MOD.FV;\r\nRUN;\r\n*END;\r\n");

    // A section without RUN stays; the new analysis follows its section line.
    const std::string noRun = pz + "*TRA;\r\nTIME 0, 1m;\r\n";
    // Only the time responses are rewritten, so TRAN FV = V.1 / E1 keeps its old operands and
    // spacing although the functions sheet says V.2. The old TIME ends up behind the new RUN.
    EXPECT_EQ(Rewritten(noRun + "*END;\r\n",
                        [&](CTextEdits& edits, const CProblemInfo& problem) {
                            return RewriteTimeResponses(edits, problem.GetCommandCount(), problem, time);
                        }),
              pz + "*TRA;\r\nTIME 0 5m;\r\nPRINT FV;\r\nRUN;\r\nTIME 0, 1m;\r\n*END;\r\n");
}

}  // namespace
}  // namespace vexdesk

namespace vexdesk {
namespace {

TEST(AnalysisRewrite, PickAnalysis)
{
    const std::string sections = std::string(kRewriteSystem) +
                                 "*TR;\r\nTR 0 1;\r\nRUN;\r\n*AC;\r\nFREQ 1 2;\r\nRUN;\r\nFREQ 1 3;\r\nRUN;\r\n"
                                 "*PZ;\r\nTRAN FV = V.1 / E1;\r\nRUN;\r\n*END;\r\n";
    Problem problem(sections);
    const int count = problem->GetCommandCount();
    int asked = -100;
    // Takes the place of the list: it notes the filter it was called with and picks command 5, the
    // first RUN of *AC. Commands count from 0 with the section lines included, so the RUN of *TR
    // is 2.
    auto choose = [&](int filter, int& position, int& kind) {
        asked = filter;
        position = 5;
        kind = problem->GetSectionKindAt(position);
        return true;
    };
    struct Case {
        int kind;
        int position;
        int askedFilter;  // -100: the list was not shown
        int kindAfter;
    };
    const std::vector<Case> cases = {
        {ckSectionTr, 2, -100, ckSectionTr},       // one analysis: straight to it
        {ckSectionAc, 5, ckSectionAc, ckSectionAc},  // two: the list with that kind
        {ckSectionTra, count, -100, ckSectionTra},   // none: a new one
        {19, -2, -100, 19},                          // no kind with two: the group sheet
    };
    for (const Case& c : cases) {
        // Reset for each case, so that -100 afterwards proves the list was not asked for. The two
        // analyses of *AC do not count for kind 19, which gives -2.
        asked = -100;
        int kind = c.kind;
        EXPECT_EQ(PickAnalysis(*problem.problem, kind, choose), c.position) << c.kind;
        EXPECT_EQ(asked, c.askedFilter) << c.kind;
        EXPECT_EQ(kind, c.kindAfter) << c.kind;
    }
    // *AC has two analyses, so the list is asked; a list left without a choice gives -1.
    int kind = ckSectionAc;
    EXPECT_EQ(PickAnalysis(*problem.problem, kind, [](int, int&, int&) { return false; }), -1);
}

TEST(AnalysisRewrite, AFailedEditLeavesTheTextAlone)
{
    // Positions of a parse that no longer fits the text: the rewrite stops.
    const std::string text = std::string(kRewriteSystem) + "*TR;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\n*END;\r\n";
    Problem problem(text);
    // The text has 102 characters and the cut leaves 51, which ends inside the C1 line. The *TR
    // section starts at 62, so every command position lies past the end.
    const std::string shorter = text.substr(0, text.size() / 2);
    CTextEdits edits(shorter);
    EXPECT_FALSE(RewriteNonlinearAnalysis(edits, 3, *problem.problem, Transient("0", "2")));
    // A second set of edits keeps the new-analysis attempt independent of whatever the first
    // attempt recorded.
    CTextEdits fresh(shorter);
    EXPECT_FALSE(RewriteNonlinearAnalysis(fresh, problem->GetCommandCount(), *problem.problem, Transient("0", "2")));
}

}  // namespace
}  // namespace vexdesk
