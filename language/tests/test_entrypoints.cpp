/*
 * Feeds short MORVEX texts to the parser's entry points (from memory, through an input device,
 * from files) and checks the result objects that come back. A problem result carries its section
 * commands itself, while messages, elements, titles and descriptions are read from the system it
 * holds. Syntax errors cost the statement they stand in and an unknown section ends the reading,
 * so the tests look both at what was reported and at what survived. The last test drives the
 * parser by hand, where the problem and the error processor must be set before anything is
 * reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "language/InputDevice.h"
#include "language/MorvexParser.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "language/SectionCommands.h"
#include "language/tests/ParserTestSupport.h"

namespace {

// Table test for the outer frame of a problem: sections, their commands and the closing "*END;".
// Comparing whole lists of codes also proves that one fault gives one message: after an unknown
// section, for instance, no end-of-file message follows.
TEST(ParseProblem, Frame)
{
    struct Case {
        const char* text;
        std::vector<int> codes;     // messages in the order reported
        std::vector<int> commands;  // command kinds
    };
    // SYSVAR is refused as a section although it is a valid statement word inside the body. An
    // empty LIST is accepted, but a number in its place for a name is an error.
    const std::vector<Case> cases = {
        {"*SYSTEM;\n*END;\n", {}, {}},
        {"*system;*end;", {}, {}},
        // Without a title line the problem still parses.
        {"\n\n*SYSTEM;\r\n*END;", {}, {}},
        {"*: Title\n*SYSTEM;\n*END;", {}, {}},
        // Text after "*END;" is never read.
        {"*SYSTEM;\n*END;\n garbage ( ) ;; *TR; RUN;\n", {}, {}},
        {"*SYSTEM;\n*TR;\nRUN;\n*END;", {}, {ckSectionTr, ckRun}},
        {"*SYSTEM;\n*TR;\nRUN;\n*AC;\nRUN;\n*END;", {}, {ckSectionTr, ckRun, ckSectionAc, ckRun}},
        // An unknown section stops the reading; the commands before it stay.
        {"*SYSTEM;\n*TR;\nRUN;\n*FOO;\n*AC;\nRUN;\n*END;", {msg::UnknownSection}, {ckSectionTr, ckRun}},
        {"*SYSTEM;\n*SYSVAR;\n*END;", {msg::UnknownSection}, {}},
        // A text that stops without "*END;".
        {"*SYSTEM;\nR1 a b = 10;\n", {msg::UnexpectedEndOfFile}, {}},
        {"*SYSTEM;\n*TR;\nRUN;\n", {msg::UnexpectedEndOfFile}, {ckSectionTr, ckRun}},
        // The end of the text where a section name is expected.
        {"*SYSTEM;\n*", {msg::UnexpectedEndOfFile}, {}},
        {"*SYSTEM;\n*TR;\nRUN;\n*", {msg::UnexpectedEndOfFile}, {ckSectionTr, ckRun}},
        // No '*' at all after the body.
        {"*SYSTEM;\n", {msg::UnexpectedEndOfFile}, {}},
        {"SYSTEM;\n*END;", {msg::Expected}, {}},
        // A broken LIST statement is reported and the problem read on.
        {"*LIST SYMBOLIC, 5;\n*SYSTEM;\n*TR;\nRUN;\n*END;", {msg::IdentifierExpected}, {ckSectionTr, ckRun}},
        {"*LIST ;\n*SYSTEM;\n*END;", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Problem problem(c.text);
        ASSERT_NE(problem.problem, nullptr);
        EXPECT_EQ(problem->GetRefCount(), 0);
        EXPECT_EQ(Codes(problem.System()), c.codes);
        EXPECT_EQ(Kinds(*problem.problem), c.commands);
        // The problem's own system is named "#main", and entry 0 of its instance tree stands for
        // it even when the text has no instances.
        EXPECT_EQ(problem.System().systemName, "#main");
        ASSERT_EQ(problem.System().instanceTree.size(), 1u);
        EXPECT_EQ(problem.System().instanceTree[0]->instanceName, "#main");
    }
}

TEST(ParseProblem, UnknownSectionIsReportedAtItsName)
{
    const std::string text = "*SYSTEM;\n*TR;\nRUN;\n*FOO;\n";
    Problem problem(text);
    ASSERT_EQ(problem.System().messages.size(), 1u);
    const MessageRecord& message = problem.System().messages[0];
    EXPECT_EQ(message.text, "Unknown section of MORVEX input data");
    EXPECT_EQ(message.position.from, static_cast<int>(text.find("FOO")));
    EXPECT_EQ(message.position.line, 4);
    EXPECT_EQ(message.position.column, 1);
}

// Where a "::" or ":::" line stands decides which field gets its text: before the title line,
// between title and "*SYSTEM;", after "*SYSTEM;", or after "*END;".
TEST(ParseProblem, TitleAndDocumentation)
{
    const std::string text =
        ":: the title text\n"
        "*:  Amplifier test \t\r\n"
        "::: first description line\n"
        ":::second\n"
        "*SYSTEM;\n"
        "::: system text\n"
        "*END;\n"
        "::: trailing text\n";
    Problem problem(text);
    const CSystemInfo& system = problem.System();
    EXPECT_TRUE(system.messages.empty());
    // Blanks, the tab and the CR around the title are cut off, so CR LF files give the same name
    // as LF files.
    EXPECT_EQ(system.name, "Amplifier test");
    EXPECT_EQ(system.title, "the title text");
    const int titleStart = static_cast<int>(text.find("*:"));
    EXPECT_EQ(system.documentation.from, titleStart);
    EXPECT_EQ(system.documentation.line, 2);
    EXPECT_EQ(system.documentation.column, 0);
    // Consecutive ":::" lines are joined by a newline, with or without a blank after the colons.
    EXPECT_EQ(system.description, "first description line\nsecond");
    EXPECT_EQ(system.secondText, "system text");
    EXPECT_EQ(system.trailingDocumentation, "trailing text");
}

TEST(ParseProblem, WithoutTitleLine)
{
    Problem problem(std::string("*SYSTEM;\n*END;\n"));
    EXPECT_EQ(problem.System().name, "");
    // With no title line the position keeps its default value, which is how a caller can tell that
    // there was none.
    EXPECT_EQ(problem.System().documentation, TextPosition());
}

// Despite its name, the system part takes in the sections too. Here it runs from offset 5 to 24,
// where 24 is the '*' of "*END;" and no longer belongs to it.
TEST(ParseProblem, SystemPartRunsToTheLastAsteriskBeforeEnd)
{
    const std::string text = "*: t\n*SYSTEM;\n*TR;\nRUN;\n*END;\n";
    Problem problem(text);
    EXPECT_EQ(problem->systemPart.from, static_cast<int>(text.find("*SYSTEM")));
    EXPECT_EQ(problem->systemPart.line, 2);
    EXPECT_EQ(problem->systemPart.to, static_cast<int>(text.find("*END")));
}

// Option names match in any case, and an unknown one such as Foo is skipped without a message.
TEST(ParseProblem, ListOptions)
{
    Problem problem(std::string("*LIST SYMBOLIC, lu, Foo, Eigen;\n*SYSTEM;\n*END;"));
    EXPECT_TRUE(problem.System().messages.empty());
    std::vector<int> set;
    // Collecting by option number makes the result independent of the order in the text; the
    // expected list therefore follows the numbering of the options.
    for (int option = 0; option < ListOptionCount; ++option)
        if (problem->HasListOption(option))
            set.push_back(option);
    EXPECT_EQ(set, (std::vector<int>{loSymbolic, loLu, loEigen}));
}

// The parser copies what the device knows about its source into the system; the folder is the path
// without the file name and its separator.
TEST(ParseProblem, DeviceGivesSizePathAndTime)
{
    const std::string text = "*SYSTEM;\n*END;\n";
    CMemoryInputDevice device(text, "folder/circuit.prb", 1234);
    CMorvexParser parser(&device);
    Problem problem(parser.ParseProblem());
    EXPECT_EQ(problem.System().size, static_cast<int64_t>(text.size()));
    EXPECT_EQ(problem.System().path, "folder/circuit.prb");
    EXPECT_EQ(problem.System().time, 1234);
    EXPECT_EQ(problem.System().GetFolder(), "folder");
}

TEST(ParseProblem, StatementWithSyntaxErrorIsDroppedAndTheRestRead)
{
    Problem problem(std::string("*SYSTEM;\nR1 a b 10;\nR2 a, b = 10;\n*TR;\nTR 0 1m;\nPRINT (;\nRUN;\n*END;\n"));
    const CSystemInfo& system = problem.System();
    ASSERT_EQ(system.elements.size(), 1u);
    EXPECT_EQ(system.elements[0]->name, "R2");
    // One for R1, which lacks its '=', and one for PRINT. Both count as fatal, yet reading resumes
    // after the ';' of the broken statement.
    EXPECT_EQ(system.GetFatalCount(), 2);
    EXPECT_EQ(Kinds(*problem.problem), (std::vector<int>{ckSectionTr, ckTr, ckRun}));
}

// After "*END;" the first word of a "::" line names an item and the rest, trimmed, becomes its
// description. Names are looked up among elements, their voltages, nodes and the functions defined
// in sections.
TEST(ParseProblem, ItemDescriptionsAfterEnd)
{
    const std::string text =
        "*SYSTEM;\n"
        "R1 a, b = 1k;\n"
        "E1 a = 1;\n"
        "*PZ;\n"
        "TRAN F = b / E1;\n"
        "RUN;\n"
        "*END;\n"
        ":: R1 load resistor \n"
        ":: V.R1 voltage across R1\n"
        ":: a\tinput node\n"
        ":: F transfer function\n"
        ":: nothing matches this\n"
        ":: 1 starts with a digit\n"
        "::: trailing\n";
    Problem problem(text);
    const CSystemInfo& system = problem.System();
    EXPECT_TRUE(system.messages.empty());
    struct Row {
        SymbolRef ref;
        std::string text;
    };
    std::vector<Row> found;
    for (const ItemDescription* description : system.itemDescriptions)
        found.push_back({description->ref, description->text});
    // Six "::" lines give four descriptions: the one whose first word names nothing and the one
    // starting with a digit are dropped without a message.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].ref, SymbolRef(skElement, 0));
    EXPECT_EQ(found[0].text, "load resistor");
    // V.R1 has the same index as R1 itself; only the kind tells the voltage from the element.
    EXPECT_EQ(found[1].ref, SymbolRef(skElementAcross, 0));
    EXPECT_EQ(found[1].text, "voltage across R1");
    EXPECT_EQ(found[2].ref.kind, skNode);
    EXPECT_EQ(found[2].text, "input node");
    EXPECT_EQ(found[3].ref, SymbolRef(skOperatorFunction, 0));
    EXPECT_EQ(found[3].text, "transfer function");
    EXPECT_EQ(system.trailingDocumentation, "trailing");
}

TEST(ParseSystemText, SubmodelEntryPoint)
{
    CSystemInfo* system = ParseSystemText("Amp in, out / gain = 2;\nR1 in, out = gain;\nEO@;\n", "lib/amp.mod", "AMP");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetRefCount(), 0);
    // The name comes from the argument, not from the "Amp" in the text.
    EXPECT_EQ(system->systemName, "AMP");
    EXPECT_EQ(system->path, "lib/amp.mod");
    EXPECT_EQ(system->GetErrorCount(), 0);
    // Only in and out are pins; gain, after the '/', is a parameter.
    EXPECT_EQ(system->pins.size(), 2u);
    // The result arrives with count 0 and no holder, so the caller has to end it.
    system->SafeDelete();
}

// The flag chooses the grammar: a whole problem or a submodel text. Non-fatal errors such as the
// undefined x fail the check as well, while warnings do not.
TEST(CheckSyntax, ErrorsOnlyCount)
{
    struct Case {
        const char* text;
        bool asSystem;
        bool clean;
    };
    const std::vector<Case> cases = {
        {"*SYSTEM;\n*END;\n", false, true},
        // Warnings only: the repeated solved variable.
        {"*SYSTEM;\nSYSVAR a;\nSYSVAR a;\n*END;\n", false, true},
        {"*SYSTEM;\nR1 a, b = x;\n*END;\n", false, false},
        {"*SYSTEM;\n*FOO;\n", false, false},
        {"Amp a, b;\nR1 a, b = 1;\nEO@;\n", true, true},
        {"Amp a, b;\nSYSVAR c;\nSYSVAR c;\nEO@;\n", true, true},
        {"Amp a, b;\nR1 a b 1;\nEO@;\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CMemoryInputDevice device(c.text);
        EXPECT_EQ(CheckSyntax(&device, c.asSystem), c.clean);
    }
    // Without a device there is nothing to check, and the answer is false rather than true.
    EXPECT_FALSE(CheckSyntax(nullptr, false));
}

class ProblemFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name in the folder name keeps the tests of this fixture from sharing, and
        // removing, one another's files.
        folder = std::filesystem::temp_directory_path() /
                 ("morvex_entry_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Write(const char* name, const std::string& text)
    {
        const std::filesystem::path path = folder / name;
        // Binary mode keeps the CR LF pairs as written. The temporary stream closes at the end of
        // this statement, so the file is complete before a parser opens it.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::filesystem::path folder;
};

TEST_F(ProblemFiles, FileEntryPoints)
{
    const std::string problemPath = Write("circuit.prb", "*: Test\r\n*SYSTEM;\r\nR1 a = 1;\r\n*END;\r\n");
    Problem problem(ParseProblemFile(problemPath.c_str()));
    ASSERT_NE(problem.problem, nullptr);
    EXPECT_EQ(problem->GetRefCount(), 0);
    EXPECT_EQ(problem.System().path, problemPath);
    EXPECT_EQ(problem.System().name, "Test");
    EXPECT_EQ(problem.System().elements.size(), 1u);
    EXPECT_EQ(problem.System().GetErrorCount(), 0);

    const std::string submodelPath = Write("amp.mod", "Amp a, b;\nR1 a, b = 1;\nEO@;\n");
    CSystemInfo* system = ParseSystemFile(submodelPath.c_str(), "Amp");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->path, submodelPath);
    EXPECT_EQ(system->GetErrorCount(), 0);
    system->SafeDelete();
}

TEST_F(ProblemFiles, MissingFileGivesNull)
{
    const std::string missing = (folder / "missing.prb").string();
    EXPECT_EQ(ParseProblemFile(missing.c_str()), nullptr);
    EXPECT_EQ(ParseSystemFile(missing.c_str(), "missing"), nullptr);
    // A folder exists but cannot be read as a file; it must give null too, not an empty problem.
    EXPECT_EQ(ParseProblemFile(folder.string().c_str()), nullptr);
    EXPECT_EQ(ParseProblemFile(nullptr), nullptr);
    EXPECT_EQ(ParseSystemFile(nullptr, nullptr), nullptr);
}

// A fatal message blocks commands only until the parser has passed the next ';', so one broken
// statement does not cost the following ones.
TEST(AddCommand, AppendsOnlyWithoutFatalMessage)
{
    CMemoryInputDevice device("RUN;");
    CMorvexParser parser(&device);
    EXPECT_FALSE(parser.AddCommand(new CSectionCommand(ckReset)));  // no problem: deleted

    Problem problem(new CProblemInfo);
    parser.SetProblem(problem.problem);
    // Messages go to the problem's system; this has to be set before the first report below.
    parser.GetScanner().SetErrorProcessor(problem.problem->system);
    EXPECT_TRUE(parser.AddCommand(new CSectionCommand(ckReset)));
    parser.ReportAtToken(msg::UnknownSection);  // fatal
    EXPECT_FALSE(parser.AddCommand(new CSectionCommand(ckRun)));
    // These two calls consume the device's "RUN;" and so end the statement with the fatal message.
    parser.GetScanner().Accept(KwRun);
    parser.GetScanner().Accept(TokSemicolon);  // reporting again after the ';'
    parser.ReportAtToken(msg::IdentifierNotDefined);  // an error, not fatal
    EXPECT_TRUE(parser.AddCommand(new CSectionCommand(ckRun)));
    // The RUN refused after the fatal message is missing, so one ckRun remains of the two offered.
    EXPECT_EQ(Kinds(*problem.problem), (std::vector<int>{ckReset, ckRun}));
}

}  // namespace
