// Every numerical frequency and operator-function analysis of the examples,
// opened in its sheet and accepted unchanged, rewrites a text that reads back
// with the same messages and solves to the same listing.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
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

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the solver
// runs in the environment of the test.
extern char** environ;

namespace vexdesk {
namespace {

// Binary mode keeps the \r\n pairs, so the text is the file byte for byte. A file that cannot be
// opened gives an empty string, which the callers treat as a failure.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// OK of a sheet that was never shown: every page takes its values.
bool Accept(CAnalysisSheet& sheet, AnalysisSheetData& data)
{
    sheet.OnInitDialog();
    // The first page that refuses its values ends the loop before GetData, so data is then left as
    // the caller passed it.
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
        // The stream is a temporary and closes at the end of this statement, so the whole text is
        // on disk before the solver starts.
        std::ofstream(path, std::ios::binary) << text;
        std::vector<std::string> arguments = {MORVEX_SOLVER_PROGRAM, path, "--hidden"};
        std::vector<char*> argv;
        // The pointers lead into the strings of arguments, which therefore must not change until
        // the process has been spawned.
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        // posix_spawn finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = 0;
        // posix_spawn returns an error number rather than -1, hence the test against 0. Waiting
        // for the child makes sure that the listing is finished before it is read.
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid)
            return "(no run)";
        std::istringstream listing(ReadFile(Path(name + ".o")));
        std::string kept;
        bool echo = true;
        for (std::string line; std::getline(listing, line);) {
            // Drops every line up to and including " *END;", where the echo of the input ends. The
            // echo has to go because a rewritten text may differ in wording while its results are
            // the same. A listing without that line gives an empty string.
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

    // Compares the message codes of the two readings first, then the two listings. The suffixes
    // _before and _after keep the files of the two runs apart. An empty listing is refused
    // explicitly, since two empty ones would otherwise count as equal.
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

// Makes the edits through the given rewrite and builds the new text from them. When the rewrite
// refuses or Build fails, the marker is returned in place of a text and goes on into the caller's
// comparisons.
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
    // Counts the analyses really opened. Without the check at the end, examples whose sections
    // were no longer recognised would be skipped and the test would still pass.
    int analyses = 0;
    for (const char* name : {"rc_filter_ac", "opamp_lowpass", "rlc_operator_functions", "thermal_rc"}) {
        const std::string text = ReadFile(std::string(MORVEX_SOURCE_DIR) + "/examples/" + name + ".prb");
        ASSERT_FALSE(text.empty()) << name;
        Problem problem(text);
        for (int run = 0; run < problem->GetCommandCount(); ++run) {
            // Each analysis is named by the index of its RUN command, so other commands and the
            // runs of other sections are passed over.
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
        // An example without a PZ run has no operator functions for the group sheet, so it ends
        // here with its AC analyses alone.
        if (problem->FindLastRunOfSection(ckSectionPz) < 0)
            continue;
        // The answer -2 stands for the semisymbolic group as a whole and is the position handed to
        // the sheet below, where the AC sheets get the index of one run.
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

// What a command means as far as the semisymbolic pages write it.
std::string Meaning(const CSectionCommand& command, const CSystemInfo& system)
{
    // Symbols are written by name and not by reference, because the two texts compared are read
    // into separate problems. A command of a class not listed here contributes its kind alone.
    std::ostringstream out;
    out << command.kind;
    auto name = [&](const SymbolRef& ref) { return system.GetSymbolName(ref, true, "-"); };
    // The first cast that fits decides, so a class derived from another one in this chain has to
    // be tried before its base.
    if (const auto* tra = dynamic_cast<const CTraPrintCommand*>(&command)) {
        out << " " << tra->pointCount.value;
        for (const TraPrintItem& item : tra->items)
            out << " " << item.input.kind << ":" << name(item.input) << "." << name(item.function) << "+"
                << name(item.cascade);
    } else if (const auto* print = dynamic_cast<const CPrintCommand*>(&command)) {
        out << " " << print->pointCount.value;
        for (const PositionedRef& variable : print->variables)
            out << " " << name(variable.ref);
    } else if (const auto* list = dynamic_cast<const CListCommand*>(&command)) {
        out << " " << list->mode << " " << list->from.value << " " << list->to.value;
        for (const SourceValue* value : list->values.items)
            out << " " << value->value;
    } else if (const auto* tran = dynamic_cast<const CTranCommand*>(&command)) {
        for (const SymbolRef& ref : tran->functions)
            if (const OperatorFunctionRecord* function = system.GetOperatorFunction(ref))
                out << " " << function->name << "=" << name(function->output) << "/" << name(function->input)
                    << (function->coef ? " COEF" : "");
    }
    return out.str();
}

std::vector<std::string> Meanings(const std::string& text)
{
    // One entry for each command, in the order of the text. Comparing two of these lists therefore
    // also finds a command that was added, lost or moved.
    Problem problem(text);
    std::vector<std::string> meanings;
    for (const CSectionCommand* command : problem->commands)
        meanings.push_back(Meaning(*command, problem.System()));
    return meanings;
}

// Through "Semisymbolic Linear..." (the group) and through the list of
// analyses (each time-response and frequency analysis on its own page).
TEST_F(SheetRoundTrip, TimeResponsesAndFrequencyCharacteristicsOpenedAndAcceptedUnchanged)
{
    int analyses = 0;
    // The iterator promises no order, so the test relies on the number of analyses and on the file
    // names, not on a sequence.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(MORVEX_SOURCE_DIR) + "/examples")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".prb")
            continue;
        const std::string text = ReadFile(entry.path().string());
        // Only a quick filter on the raw text. Which runs are opened is decided below from the
        // section kinds of the parsed problem.
        if (text.find("*TRA") == std::string::npos && text.find("*FRE") == std::string::npos)
            continue;
        const std::string name = entry.path().stem().string();
        Problem problem(text);
        // Equal listings alone could hide a changed command that happens not to affect the output,
        // so the meanings of all commands are compared as well.
        auto check = [&](const std::string& what, const std::string& out) {
            ExpectSameResults(name + "_" + what, text, out);
            EXPECT_EQ(Meanings(out), Meanings(text)) << name << " " << what << "\n" << out;
            // An example with one time-response and one frequency analysis counts three times:
            // once for each of them and once for the group.
            ++analyses;
        };
        for (int run = 0; run < problem->GetCommandCount(); ++run) {
            const int kind = problem->GetSectionKindAt(run);
            if (problem->commands[run]->kind != ckRun || (kind != ckSectionTra && kind != ckSectionFre))
                continue;
            // The last argument is 1 for a time-response run and 2 for a frequency run; the group
            // sheet further down gets -1.
            CSemisymbSheet sheet(nullptr, problem.problem, run, kind == ckSectionTra ? 1 : 2);
            AnalysisSheetData data;
            ASSERT_TRUE(Accept(sheet, data)) << name << " " << run;
            check(std::to_string(run), Rewritten(text, [&](CTextEdits& edits) {
                      return kind == ckSectionTra
                                 ? RewriteTimeResponses(edits, run, *problem.problem, data.responses)
                                 : RewriteFrequencyCharacteristics(edits, run, *problem.problem, data.characteristics);
                  }));
        }
        int kind = 19;
        ASSERT_EQ(PickAnalysis(*problem.problem, kind, nullptr), -2) << name;
        CSemisymbSheet sheet(nullptr, problem.problem, -2, -1);
        AnalysisSheetData data;
        ASSERT_TRUE(Accept(sheet, data)) << name;
        // The group rewrite puts operator functions, time responses and frequency characteristics
        // into one set of edits, so all three must fit together in a single Build.
        check("group", Rewritten(text, [&](CTextEdits& edits) {
                  return RewriteSemisymbolicGroup(edits, *problem.problem, data.functions, data.responses,
                                                  data.characteristics);
              }));
    }
    // Two examples, each with one time-response and one frequency analysis.
    EXPECT_EQ(analyses, 6);
}

}  // namespace
}  // namespace vexdesk
