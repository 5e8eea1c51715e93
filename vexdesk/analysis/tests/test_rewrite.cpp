#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/SectionCommands.h"
#include "language/tests/ParserTestSupport.h"
#include "vexdesk/analysis/AnalysisRewrite.h"

namespace vexdesk {
namespace {

SourceValue Value(const std::string& text)
{
    SourceValue value;
    value.text = text;
    return value;
}

const char* const System = "*: t\r\n*SYSTEM;\r\nu = 1;\r\nE1 1 = u;\r\nR1 1, 2 = 1k;\r\nC1 2 = 1u;\r\n";

template <typename Rewrite>
std::string Rewritten(const std::string& text, Rewrite rewrite)
{
    Problem problem(text);
    EXPECT_TRUE(Codes(problem.System()).empty()) << text;
    CTextEdits edits(text);
    EXPECT_TRUE(rewrite(edits, *problem.problem));
    std::string out;
    EXPECT_TRUE(edits.Build(out));
    // What was written reads back without a message.
    Problem again(out);
    EXPECT_TRUE(Codes(again.System()).empty()) << out;
    return out;
}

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
    NonlinearSheetData clear = Transient("0", "2m");
    clear.initialValuesMode = ivClearLastSolution;
    NonlinearSheetData quiescent = Transient("0", "1m");
    quiescent.initialValuesMode = ivQuiescentPoint;
    NonlinearSheetData lists = Transient("0", "1m");
    lists.initialValues = {{SymbolRef(skNode, 0), Value("1")}};
    lists.parametersShown = true;
    lists.parameters = {{SymbolRef(skElement, 1), Value("2k")}};
    lists.analysis.holdResults = true;
    NonlinearSheetData hidden = Transient("0", "1m");  // no parameters page
    NonlinearSheetData noPrint = Transient("0", "1m");
    noPrint.output.clear();
    const std::vector<Case> cases = {
        {"two PRINTs: the later is rewritten, the earlier goes with its line",
         "*TR;\r\nTR 0 1m;\r\nPRINT V.1; : first\r\nPRINT V.2;\r\nRUN;\r\n", Transient("0", "1m"), true,
         "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\n"},
        {"clear last solution keeps one RESET at the start",
         "*TR;\r\nRESET;\r\nTR 0 1m;\r\nRESET;\r\nPRINT V.1;\r\nRUN;\r\n", clear, true,
         "*TR;\r\nRESET;\r\nTR 0 2m;\r\nPRINT V.1;\r\nRUN;\r\n"},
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
        const std::string text = System + c.before + "*END;\r\n";
        const std::string out = Rewritten(text, [&](CTextEdits& edits, const CProblemInfo& problem) {
            int position = problem.GetCommandCount();
            if (c.existing)
                position = problem.FindLastRunOfSection(ckSectionTr);
            return RewriteNonlinearAnalysis(edits, position, problem, c.sheet);
        });
        const std::string expected = c.after.empty() ? text : System + c.after + "*END;\r\n";
        EXPECT_EQ(out, expected) << c.what;
    }
}

}  // namespace
}  // namespace vexdesk
