// Every numerical frequency and operator-function analysis of the examples,
// opened in its sheet and accepted unchanged, rewrites a text that reads back
// with the same messages and solves to the same listing.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolderTest.h"
#include "language/SectionCommands.h"
#include "language/tests/ParserTestSupport.h"
#include "vexdesk/analysis/AcPages.h"
#include "vexdesk/analysis/AnalysisRewrite.h"
#include "vexdesk/analysis/SemisymbSheet.h"
#include "vexdesk/analysis/TransformPage.h"

extern char** environ;

namespace vexdesk {
namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// OK of a sheet that was never shown: every page takes its values.
bool Accept(CAnalysisSheet& sheet, AnalysisSheetData& data)
{
    sheet.OnInitDialog();
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        if (!sheet.GetPage(i)->UpdateData(true))
            return false;
    sheet.GetData(data);
    return true;
}

class SheetRoundTrip : public TempFolderTest {
protected:
    // The solver's listing of the text after its echo, without the lines
    // that carry dates and times.
    std::string Solved(const std::string& text, const std::string& name)
    {
        const std::string path = Path(name + ".prb");
        std::ofstream(path, std::ios::binary) << text;
        std::vector<std::string> arguments = {MORVEX_SOLVER_PROGRAM, path, "--hidden"};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = 0;
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid)
            return "(no run)";
        std::istringstream listing(ReadFile(Path(name + ".o")));
        std::string kept;
        bool echo = true;
        for (std::string line; std::getline(listing, line);) {
            if (echo) {
                echo = line != " *END;";
                continue;
            }
            if (line.starts_with("Program MORVEX") || line.starts_with("Total seconds"))
                continue;
            kept += line + "\n";
        }
        return kept;
    }

    void ExpectSameResults(const std::string& name, const std::string& before, const std::string& after)
    {
        Problem original(before);
        Problem rewritten(after);
        EXPECT_EQ(Codes(rewritten.System()), Codes(original.System())) << name << "\n" << after;
        const std::string expected = Solved(before, name + "_before");
        EXPECT_FALSE(expected.empty()) << name;
        EXPECT_EQ(Solved(after, name + "_after"), expected) << name << "\n" << after;
    }
};

std::string Rewritten(const std::string& text, const std::function<bool(CTextEdits&)>& rewrite)
{
    CTextEdits edits(text);
    std::string out;
    if (!rewrite(edits) || !edits.Build(out))
        return "(not written)";
    return out;
}

TEST_F(SheetRoundTrip, ExamplesOpenedAndAcceptedUnchanged)
{
    int analyses = 0;
    for (const char* name : {"rc_filter_ac", "opamp_lowpass", "rlc_operator_functions", "thermal_rc"}) {
        const std::string text = ReadFile(std::string(MORVEX_SOURCE_DIR) + "/examples/" + name + ".prb");
        ASSERT_FALSE(text.empty()) << name;
        Problem problem(text);
        for (int run = 0; run < problem->GetCommandCount(); ++run) {
            if (problem->commands[run]->kind != ckRun || problem->GetSectionKindAt(run) != ckSectionAc)
                continue;
            CAcSheet sheet(nullptr, problem.problem, run);
            AnalysisSheetData data;
            ASSERT_TRUE(Accept(sheet, data)) << name << " " << run;
            const std::string out = Rewritten(
                text, [&](CTextEdits& edits) { return RewriteAcAnalysis(edits, run, *problem.problem, data.ac); });
            ExpectSameResults(std::string(name) + "_" + std::to_string(run), text, out);
            ++analyses;
        }
        int kind = 19;
        if (problem->FindLastRunOfSection(ckSectionPz) < 0)
            continue;
        ASSERT_EQ(PickAnalysis(*problem.problem, kind, nullptr), -2) << name;
        CSemisymbSheet sheet(nullptr, problem.problem, -2, -1);
        AnalysisSheetData data;
        ASSERT_TRUE(Accept(sheet, data)) << name;
        const std::string out = Rewritten(
            text, [&](CTextEdits& edits) { return RewriteGroupOperatorFunctions(edits, *problem.problem, data.functions); });
        ExpectSameResults(std::string(name) + "_group", text, out);
        ++analyses;
    }
    EXPECT_EQ(analyses, 6);
}

}  // namespace
}  // namespace vexdesk
