// Every example with time-domain responses or frequency characteristics,
// each such analysis opened on its page and accepted unchanged: the text
// reads back to the same commands without a message and solves to the same
// results.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "language/SectionCommands.h"
#include "language/tests/ParserTestSupport.h"
#include "solver/app/tests/SolverRunSupport.h"
#include "vexdesk/analysis/AnalysisRewrite.h"
#include "vexdesk/analysis/FreqCharPage.h"
#include "vexdesk/analysis/TimeResponsePage.h"

namespace vexdesk {
namespace {

namespace fs = std::filesystem;

// The search for *TRA or *FRE is only a coarse filter on the raw text; the test itself decides by
// the section kind of each RUN.
std::vector<std::string> ExamplesWithResponses()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(std::string(MORVEX_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".prb")
            continue;
        const std::string text = solver_run::ReadFile(entry.path().string());
        if (text.find("*TRA") != std::string::npos || text.find("*FRE") != std::string::npos)
            names.push_back(entry.path().string());
    }
    // Directory iteration has no defined order; sorting keeps the order of runs and failures the
    // same everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

// What a command means, as far as these pages write it.
std::string Meaning(const CSectionCommand& command, const CSystemInfo& system)
{
    // Starts with the kind of the command, which for kinds without a branch below is all that gets
    // compared. The others add the value fields rather than the source text, so a changed
    // separator, as in "0, 1m" and "0 1m", makes no difference.
    std::ostringstream out;
    out << command.kind;
    auto name = [&](const SymbolRef& ref) { return system.GetSymbolName(ref, true, "-"); };
    switch (command.kind) {
    case ckPrint:
    case ckSymb:
        // One command kind is shared by two classes, so the class has to be tested at run time
        // before the plain print command is assumed.
        if (const auto* tra = dynamic_cast<const CTraPrintCommand*>(&command)) {
            out << " " << tra->pointCount.value;
            for (const TraPrintItem& item : tra->items)
                out << " " << item.input.kind << ":" << name(item.input) << "." << name(item.function) << "+"
                    << name(item.cascade);
        } else {
            const auto& print = static_cast<const CPrintCommand&>(command);
            out << " " << print.pointCount.value;
            for (const PositionedRef& variable : print.variables)
                out << " " << name(variable.ref);
        }
        break;
    case ckTime:
    case ckFreq: {
        const auto& list = static_cast<const CListCommand&>(command);
        out << " " << list.mode << " " << list.from.value << " " << list.to.value;
        for (const SourceValue* value : list.values.items)
            out << " " << value->value;
        break;
    }
    default:
        break;
    }
    return out.str();
}

// One string per command, in order, so a lost, added or moved command shows up as well as a
// changed one.
std::vector<std::string> Meanings(const CProblemInfo& problem)
{
    std::vector<std::string> meanings;
    for (const CSectionCommand* command : problem.commands)
        meanings.push_back(Meaning(*command, *problem.system));
    return meanings;
}

// The listing after the echo of the problem, without its dates and times.
std::string Results(const std::string& listing)
{
    // The echo repeats the problem text, whose spelling may change in a rewrite, so comparing it
    // would report false differences. If the marker is not found, the whole listing is kept.
    const std::size_t end = listing.find("*END;");
    std::istringstream in(listing.substr(end == std::string::npos ? 0 : end));
    std::string results;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Program MORVEX", 0) != 0 && line.rfind("Total seconds", 0) != 0)
            results += line + "\n";
    return results;
}

class SemisymbolicExamples : public solver_run::SolverRunTest {
protected:
    // Rewrites the text, checks that it reads back the same and solves to the
    // same results.
    void ExpectSameMeaning(const std::string& text, const std::string& rewritten, const std::string& what)
    {
        Problem before(text);
        Problem after(rewritten);
        EXPECT_EQ(Codes(after.System()), Codes(before.System())) << what << "\n" << rewritten;
        EXPECT_EQ(Meanings(*after.problem), Meanings(*before.problem)) << what << "\n" << rewritten;
        // A failed ASSERT leaves only this helper, so the test goes on to the next analysis.
        ASSERT_EQ(Solve(text, "before"), 0) << what;
        // Taken before the second Solve, because both runs deliver their output through the same
        // listing member.
        const std::string expected = Results(listing);
        ASSERT_EQ(Solve(rewritten, "after"), 0) << what;
        EXPECT_EQ(Results(listing), expected) << what << "\n" << rewritten;
    }
};

TEST_F(SemisymbolicExamples, EachAnalysisOpenedAndAcceptedUnchanged)
{
    const std::vector<std::string> examples = ExamplesWithResponses();
    // Without this an empty or misplaced examples directory would let the loop pass with nothing
    // checked.
    ASSERT_GE(examples.size(), 2u);
    for (const std::string& path : examples) {
        const std::string text = solver_run::ReadFile(path);
        Problem problem(text);
        // The original must be free of messages; comparing codes later then means the rewritten
        // text is free of them too.
        ASSERT_TRUE(Codes(problem.System()).empty()) << path;
        for (int run = 0; run < problem->GetCommandCount(); ++run) {
            const int kind = problem->GetSectionKindAt(run);
            if (problem->commands[run]->kind != ckRun || (kind != ckSectionTra && kind != ckSectionFre))
                continue;
            // Each RUN starts again from the original text with new edits, so run and the parsed
            // positions stay valid and a difference belongs to one rewrite alone.
            CTextEdits edits(text);
            if (kind == ckSectionTra) {
                CSemisymbTimeState page;
                // The page gets its problem and RUN before it is initialized, and its data is read
                // straight afterwards with no field touched, which amounts to accepting it
                // unchanged.
                page.SetContext(problem.problem, run);
                page.OnInitDialog();
                ASSERT_TRUE(RewriteTimeResponses(edits, run, *problem.problem, page.Data()));
            } else {
                CSemisymbFreqState page;
                page.SetContext(problem.problem, run);
                page.OnInitDialog();
                FrequencyCharacteristicsData data;
                page.FillData(data);
                ASSERT_TRUE(RewriteFrequencyCharacteristics(edits, run, *problem.problem, data));
            }
            std::string rewritten;
            ASSERT_TRUE(edits.Build(rewritten));
            ExpectSameMeaning(text, rewritten, path + " at " + std::to_string(run));
        }
    }
}

}  // namespace
}  // namespace vexdesk
