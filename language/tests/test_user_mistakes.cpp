/*
 * Parses small problem texts that each hold a deliberate mistake and compares what comes back: the
 * message code and position, and the elements and commands that survive. MistakeProblem puts a
 * fixed head before the text, ParseProblemText turns the result into a CProblemInfo, and the loop
 * checks that against one row of a table. A separate test covers a transfer block, because it
 * yields two messages where a table row allows one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "language/MemoryParserHost.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "language/ParserHost.h"
#include "language/SectionCommands.h"
#include "language/tests/ParserTestSupport.h"

// Mistakes users make in problem texts. Each must give one message at the
// place of the mistake, and the statements and commands around it must still
// be read. A statement that lacks its ';' runs on to the next ';', so what
// stands before that ';' goes with it; a section start or "*END" does not.

namespace {

// Lines: 1 title, 2 "*SYSTEM;", the body from line 3.
std::string MistakeProblem(const std::string& body, const std::string& sections)
{
    return "*:Mistakes\n*SYSTEM;\n" + body + sections;
}

const std::string Body = "E1 in = 1;\nR1 in, out = 1k;\nC1 out = 1u;\n";  // lines 3-5
const std::string Transient = "*TR;\nTR 0 1m;\nPRINT out;\nRUN;\n";     // lines 6-9 after Body
const std::string End = "*END;\n";

// Rows are filled by position. Three ints stand in succession, so exchanging code, line and column
// still compiles and shows only as failed comparisons.
struct Mistake {
    const char* what;
    std::string text;
    // One code serves several mistakes: 78 is expected for a missing ';', a missing '=' and an
    // unclosed parenthesis. The code alone therefore does not prove that the right mistake was
    // found; the position has to agree too.
    int code;
    int line;
    // Counted from 0, while lines count from 1. For a missing sign (78) it is the place just past
    // the last token read: "E1 in = 1" has nine characters, hence 3:9. For a missing value (86) it
    // is the token found instead: the '*' at column 9 of "R2 out = *TR;", or 7:0 when "*TR" opens
    // the next line.
    int column;
    // A statement that cannot be read as a whole is dropped, but a wrong name or argument count
    // inside a value keeps its element: "R1 in, out 1k;" loses R1, "E1 in = SIN(1, time);" keeps
    // E1.
    std::vector<std::string> elements;  // kept, in order
    // Section starts are listed as well, with kinds of their own. RUN with an unknown parameter is
    // kept, RUN with nothing after "EPS =" is not.
    std::vector<int> commands;          // kinds kept, in order
};

// What Transient yields when its commands are all kept. Rows with a mistake among the elements
// expect it too, which shows that such a mistake does not stop the commands.
const std::vector<int> TrRun{ckSectionTr, ckTr, ckPrint, ckRun};
const std::vector<std::string> All{"E1", "R1", "C1"};

}  // namespace

TEST(UserMistakes, OneClearMessageAndTheRestIsRead)
{
    CMemoryParserHost host;
    // The submodel rows depend on what is absent here: there is no STAGES and no LP2k, and STAGE
    // takes two connections, so "STAGE out" has one too few. Adding those names would remove the
    // mistakes.
    host.AddSubmodel("STAGE", "STAGE a, b / R = 1k;\nR1 a, b = R;\nEO@;\n");
    host.AddCatalog("parts", "LP1k R = 1k;\n");
    // ParseProblemText is passed no host, so this object has to live through the whole loop. The
    // host is declared first and is therefore destroyed after the scope that was given its
    // address.
    CParserHostScope scope(&host);

    const std::vector<Mistake> mistakes{
        {"missing ';' between statements: the next statement goes with it",
         MistakeProblem("E1 in = 1\nR1 in, out = 1k;\nC1 out = 1u;\n", Transient + End), 78, 3, 9, {"C1"}, TrRun},
        {"missing ';' before a section start",
         MistakeProblem("E1 in = 1;\nR1 in, out = 1k;\nC1 out = 1u\n", Transient + End), 78, 5, 11, {"E1", "R1"}, TrRun},
        {"missing ';' of a command before the next section",
         MistakeProblem(Body, "*TR;\nTR 0 1m\n*AC;\nPRINT MOD.out;\nRUN;\n" + End), 78, 7, 7, All,
         {ckSectionTr, ckSectionAc, ckPrint, ckRun}},
        {"missing ';' after RUN before *END",
         MistakeProblem(Body, "*TR;\nTR 0 1m;\nPRINT out;\nRUN\n" + End), 78, 9, 3, All, {ckSectionTr, ckTr, ckPrint}},
        {"missing ';' after a range before the next command",
         MistakeProblem(Body, "*TR;\nTR 0 1m\nPRINT out;\nRUN;\n" + End), 78, 7, 7, All, {ckSectionTr, ckRun}},
        {"value missing after '=' before a section start",
         MistakeProblem(Body + "R2 out =\n", Transient + End), 86, 7, 0, All, TrRun},
        {"value missing after '=' before a section start on the same line",
         MistakeProblem(Body + "R2 out = *TR;\nTR 0 1m;\nPRINT out;\nRUN;\n", End), 86, 6, 9, All, TrRun},
        {"value missing after '='", MistakeProblem("E1 in = 1;\nR1 in, out = ;\nC1 out = 1u;\n", Transient + End), 86, 4, 13,
         {"E1", "C1"}, TrRun},
        {"value missing after '=' in RUN", MistakeProblem(Body, "*TR;\nTR 0 1m;\nPRINT out;\nRUN EPS = ;\n" + End), 85, 9,
         10, All, {ckSectionTr, ckTr, ckPrint}},
        {"'=' missing in an element", MistakeProblem("E1 in = 1;\nR1 in, out 1k;\nC1 out = 1u;\n", Transient + End), 78, 4,
         10, {"E1", "C1"}, TrRun},
        {"misspelt command", MistakeProblem(Body, "*TR;\nTR 0 1m;\nPRNT out;\nRUN;\n" + End), 79, 8, 0, All,
         {ckSectionTr, ckTr, ckRun}},
        {"misspelt section name", MistakeProblem(Body, Transient + "*TRAN;\nTRAN F = V.C1 / E1;\n" + End), 83, 10, 1, All,
         TrRun},
        {"unknown RUN parameter", MistakeProblem(Body, "*TR;\nTR 0 1m;\nPRINT out;\nRUN EPSILON = 1m;\n" + End), 66, 9, 4,
         All, TrRun},
        {"undefined node in PRINT", MistakeProblem(Body, "*TR;\nTR 0 1m;\nPRINT out, outt;\nRUN;\n" + End), 7, 8, 11, All,
         TrRun},
        {"limits in the wrong order", MistakeProblem(Body, "*TR;\nTR 1m 0;\nPRINT out;\nRUN;\n" + End), 16, 7, 3, All,
         TrRun},
        {"wrong argument count of a built-in function",
         MistakeProblem("E1 in = SIN(1, time);\nR1 in, out = 1k;\nC1 out = 1u;\n", Transient + End), 44, 3, 8, All, TrRun},
        {"wrong argument count of a user function",
         MistakeProblem("f / TAB / 0, 0, 1, 1;\nE1 in = f(time, 1);\nR1 in, out = 1k;\nC1 out = 1u;\n", Transient + End),
         44, 4, 8, All, TrRun},
        {"pi is no name", MistakeProblem("E1 in = SIN(2 * PI * 50 * time);\nR1 in, out = 1k;\nC1 out = 1u;\n", Transient + End),
         7, 3, 16, All, TrRun},
        {"unclosed parenthesis", MistakeProblem("E1 in = 2 * (1 + time;\nR1 in, out = 1k;\nC1 out = 1u;\n", Transient + End),
         78, 3, 21, {"R1", "C1"}, TrRun},
        {"doubled ';'", MistakeProblem("E1 in = 1;;\nR1 in, out = 1k;\nC1 out = 1u;\n", Transient + End), 79, 3, 10, All,
         TrRun},
        {"missing *END;", MistakeProblem(Body, Transient), 82, 10, 0, All, TrRun},
        {"element name of no type", MistakeProblem("E1 in = 1;\nB1 in, out = 1k;\nC1 out = 1u;\n", Transient + End), 94, 4, 0,
         {"E1", "C1"}, TrRun},
        {"node named like a definition (names ignore case)",
         MistakeProblem("Vcc = 12;\nE1 vcc = Vcc;\nR1 in, out = 1k;\nC1 out = 1u;\n", Transient + End), 17, 4, 3, All,
         TrRun},
        {"submodel not found", MistakeProblem(Body + "X1 > @ STAGES out, x;\nC2 x = 1u;\n", Transient + End), 52, 6, 7,
         {"E1", "R1", "C1", "C2"}, TrRun},
        {"too few connections of a submodel", MistakeProblem(Body + "X1 > @ STAGE out;\nC2 x = 1u;\n", Transient + End), 55,
         6, 13, {"E1", "R1", "C1", "C2"}, TrRun},
        {"component missing in the catalogue",
         MistakeProblem(Body + "X1 > @ STAGE out, x / &parts.LP2k;\nC2 x = 1u;\n", Transient + End), 12, 6, 23,
         {"E1", "R1", "C1", "C2"}, TrRun},
    };

    for (const Mistake& mistake : mistakes) {
        // Names the row in each failure reported below, which would otherwise not tell which text
        // was parsed.
        SCOPED_TRACE(mistake.what);
        std::unique_ptr<CProblemInfo, SafeDeleter> problem(ParseProblemText(mistake.text, "mistake.prb"));
        ASSERT_TRUE(problem);
        const CSystemInfo& system = *problem->system;
        std::string all;
        // Gathered before the count is checked, so that a failure shows every message and not just
        // their number.
        for (const MessageRecord& message : system.messages)
            all += std::to_string(message.code) + " " + message.text + "\n";
        // Fatal because messages[0] is read next and does not exist when nothing was reported. It
        // ends the whole test, so the rows after a failing one are not run.
        ASSERT_EQ(system.messages.size(), 1u) << all;
        const MessageRecord& message = system.messages[0];
        EXPECT_EQ(message.code, mistake.code) << message.text;
        EXPECT_EQ(message.position.line, mistake.line) << message.text;
        EXPECT_EQ(message.position.column, mistake.column) << message.text;
        std::vector<std::string> elements;
        for (const ElementRecord* element : system.elements)
            elements.push_back(element->name);
        EXPECT_EQ(elements, mistake.elements);
        std::vector<int> commands;
        for (const CSectionCommand* command : problem->commands)
            commands.push_back(command->kind);
        EXPECT_EQ(commands, mistake.commands);
    }
}

TEST(UserMistakes, TransferBlockWithoutInputBeforeASection)
{
    // The "*" of "*TR" is no input of the block: the missing input and the
    // missing ';' are reported, and the section is read.
    const std::string text = MistakeProblem("num / POLY / 1;\nden / POLY / 1, 1m;\nBT1 y = num / den\n", "*TR;\nTR 0 1m;\nRUN;\n" + End);
    // No host is set up here, as the text uses neither a submodel nor a catalogue.
    std::unique_ptr<CProblemInfo, SafeDeleter> problem(ParseProblemText(text, "mistake.prb"));
    ASSERT_TRUE(problem);
    const CSystemInfo& system = *problem->system;
    std::vector<std::string> messages;
    for (const MessageRecord& message : system.messages)
        messages.push_back(std::to_string(message.code) + " @" + std::to_string(message.position.line) + ":" +
                           std::to_string(message.position.column));
    EXPECT_EQ(messages, (std::vector<std::string>{"17 @6:0", "78 @5:17"}));
    EXPECT_TRUE(system.blocks.empty());
    std::vector<int> commands;
    for (const CSectionCommand* command : problem->commands)
        commands.push_back(command->kind);
    EXPECT_EQ(commands, (std::vector<int>{ckSectionTr, ckTr, ckRun}));
}
