/*
 * Takes three example problems through a round trip: parse the text, rebuild the sheet data of
 * each RUN from the commands before it, let the rewriters queue edits, then parse the edited text
 * and compare it with the original command by command. The edits and the parsed problem must come
 * from the same string, because command positions in one are used to change the other. The small
 * helpers find the command that applies to a RUN and list the variables a PRINT names.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "language/SectionCommands.h"
#include "language/tests/ParserTestSupport.h"
#include "vexdesk/analysis/AnalysisRewrite.h"

namespace vexdesk {
namespace {

std::string ReadExample(const std::string& name)
{
    // Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives
    // an empty string, which the test refuses before parsing.
    std::ifstream in(std::string(MORVEX_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const CSectionCommand* Last(const CProblemInfo& problem, int kind, int before)
{
    // The search ends at a section start but not at an earlier RUN, so a RUN without its own PRINT
    // gets the one of a previous block in the same section.
    for (int i = before - 1; i >= 0 && !IsSectionStart(problem.commands[i]->kind); --i)
        if (problem.commands[i]->kind == kind)
            return problem.commands[i];
    return nullptr;
}

std::vector<SymbolRef> Printed(const CSectionCommand* print)
{
    std::vector<SymbolRef> refs;
    if (print)
        for (const PositionedRef& variable : static_cast<const CPrintCommand*>(print)->variables)
            refs.push_back(variable.ref);
    return refs;
}

// Each analysis of the examples rewritten with the data its own text holds
// reads back without a message, with the same commands and values.
TEST(AnalysisExamples, RewrittenFromTheirOwnDataReadBackTheSame)
{
    for (const char* name : {"rc_lowpass.prb", "rc_filter_ac.prb", "parameter_stepping.prb"}) {
        const std::string text = ReadExample(name);
        ASSERT_FALSE(text.empty()) << name;
        Problem problem(text);
        ASSERT_TRUE(Codes(problem.System()).empty()) << name;
        CTextEdits edits(text);
        // From the last analysis to the first, so no edit moves a position still used.
        for (int run = problem->GetCommandCount() - 1; run >= 0; --run) {
            if (problem->commands[run]->kind != ckRun)
                continue;
            const CSectionCommand* print = Last(*problem.problem, ckPrint, run);
            // A missing PRINT and a PRINT without a count both leave UnsetValue here, and the two
            // branches below treat them alike.
            const double points = print ? static_cast<const CPrintCommand*>(print)->pointCount.value : UnsetValue;
            if (problem->GetSectionKindAt(run) == ckSectionTr) {
                const auto& tr = static_cast<const CTrCommand&>(*Last(*problem.problem, ckTr, run));
                NonlinearSheetData sheet;
                // A mode other than trDcSweep is rebuilt as transient, so an example with a
                // Fourier analysis does not fit this loop.
                sheet.analysis.mode = tr.mode == trDcSweep ? nmStatic : nmTransient;
                sheet.analysis.sweeping = tr.mode == trDcSweep;
                sheet.analysis.sweptName = problem->system->GetSymbolName(tr.sweptVariable.ref, true, "?");
                sheet.analysis.timeFrom = sheet.analysis.sweptFrom = tr.firstFrom;
                sheet.analysis.timeTo = sheet.analysis.sweptTo = tr.firstTo;
                // No other field set here holds the second variable or its limit, which the checks
                // at the end compare.
                sheet.analysis.carried = CarriedPartsOf(tr, *problem->system);
                sheet.analysis.equidistant = points != UnsetValue;
                sheet.analysis.equidistantPoints = points;
                sheet.output = Printed(print);
                ASSERT_TRUE(RewriteNonlinearAnalysis(edits, run, *problem.problem, sheet)) << name;
            } else {
                const auto& freq = static_cast<const CFreqCommand&>(*Last(*problem.problem, ckFreq, run));
                AcSheetData sheet;
                sheet.scale.from = freq.from;
                sheet.scale.to = freq.to;
                sheet.scale.points = points == UnsetValue ? 501 : points;
                sheet.output = Printed(print);
                ASSERT_TRUE(RewriteAcAnalysis(edits, run, *problem.problem, sheet)) << name;
            }
        }
        std::string out;
        ASSERT_TRUE(edits.Build(out));
        Problem again(out);
        EXPECT_TRUE(Codes(again.System()).empty()) << out;
        // Fatal on a mismatch, because the loop below uses one index for both command lists.
        ASSERT_EQ(again->GetCommandCount(), problem->GetCommandCount()) << out;
        for (int i = 0; i < problem->GetCommandCount(); ++i) {
            const CSectionCommand& before = *problem->commands[i];
            const CSectionCommand& after = *again->commands[i];
            EXPECT_EQ(after.kind, before.kind) << name << " " << i;
            if (before.kind == ckPrint) {
                EXPECT_EQ(Printed(&after), Printed(&before)) << name << " " << i;
            }
            if (before.kind == ckTr) {
                const auto& a = static_cast<const CTrCommand&>(after);
                const auto& b = static_cast<const CTrCommand&>(before);
                EXPECT_EQ(a.mode, b.mode) << name;
                // Compares the written text rather than the number, so 5m has to come back as 5m
                // and not as 0.005.
                EXPECT_EQ(a.firstTo.text, b.firstTo.text) << name;
                EXPECT_EQ(a.secondVariable.ref, b.secondVariable.ref) << name;
                EXPECT_EQ(a.secondTo.text, b.secondTo.text) << name;
            }
        }
    }
}

}  // namespace
}  // namespace vexdesk
