/*
 * Feeds short texts of the *TR, *AC, *PZ, *TRA and *FRE sections to the problem parser and checks
 * the commands, symbol references and messages that come back. The texts go behind one fixed
 * model, so expected indices and offsets depend on the order and length of its lines. Valid
 * commands run through tables that compare the command count with that of the bare section head;
 * faulty ones are checked for message code, position and mostly text. The *TRA and *FRE tables
 * need a *PZ section first, which defines the operator functions. The last test parses example
 * files from disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "language/ItemDescription.h"
#include "language/Parser.h"
#include "language/ParseResults.h"
#include "language/SectionCommands.h"
#include "language/tests/ParserTestSupport.h"

namespace {

// Every kind of item the commands refer to. R3 is written in series with L1;
// v depends on a variable, so v and R4 are not constant; w is declared but
// connected to nothing.
const std::string Model = R"(*:analysis grammar fixture
*SYSTEM;
E1 in = 1;
R1 in, a = 1k;
L1 a, b = 1m;
C1 b = 1u;
R3 - L1 = 5;
G1 b = 1m;
J1 b = 1m;
k = 2;
v = V.b * 2;
R4 b, c = v;
BS1 u = 1;
P1 / POLY / 1, 2;
BT1 y = 1 / P1 (u);
EVENT ev = time - 1m;
INTERVAL iv = 1m;
SYSVAR w;
)";

// Operator functions for *TRA and *FRE: F and K are driven by E1, H and K
// answer the initial state; F and H share their output, K has another.
const std::string Functions = "*PZ;\nTRAN F = V.b / E1, H = V.b / INIT, K = V.a / INIT;\n";

// Puts the sections directly behind the model, so an offset s within sections is offset
// Model.size() + s in the parsed text. The position checks rely on this and call the same function
// to rebuild the text they search.
std::string ProblemText(const std::string& sections) { return Model + sections + "\n*END;\n"; }

// The returned pointer owns the problem and ends it through SafeDelete, so commands, messages and
// references taken from it are valid only while that pointer lives.
ProblemPtr Parse(const std::string& sections)
{
    return ProblemPtr(ParseProblemText(ProblemText(sections), nullptr));
}

// Joins the messages into one string with a line for each, in the form "79 @512: 'FOO'
// unexpected". An empty string means a quiet parse, so comparing with "" both tests for that and
// prints the unwanted messages when it fails. The problem must have its system.
std::string Messages(const CProblemInfo& problem)
{
    std::string all;
    for (const MessageRecord& message : problem.system->messages)
        all += std::to_string(message.code) + " @" + std::to_string(message.position.from) + ": " +
               message.text + "\n";
    return all;
}

// Gives the command as its concrete class, checked at run time, because kind alone does not prove
// the class: INIT and MODIFY share one class, while OPTIMIZE has different ones in *TR and *AC.
// The reference points into the problem and must not outlive it.
template <class T>
const T& As(const CSectionCommand* command)
{
    const T* typed = dynamic_cast<const T*>(command);
    // The cast gives null for a wrong class and for a null command alike. Throwing ends the
    // current test with a failure, where reading through the null pointer would take down the
    // whole test run.
    if (!typed)
        throw std::logic_error("command of another class");
    return *typed;
}

// One valid command after a section head: it must parse without a message,
// append exactly one command of the kind, and satisfy the check.
struct CommandRow {
    // Only the command itself, with its ';'. The section head comes from the prelude that the
    // whole table shares.
    const char* text;
    CommandKind kind;
    // May be nullptr, which leaves the function empty; the row then tests only for a quiet parse,
    // a single new command and its kind. An ASSERT inside a check leaves that check alone, not the
    // table.
    std::function<void(const CSectionCommand&, const CProblemInfo&)> check;
};

// Parses the prelude alone for a baseline, then parses the prelude again with one row added, so
// rows cannot influence each other. It has to return void because the ASSERT macros return without
// a value. A failed ASSERT skips the remaining rows of the table, a failed EXPECT does not.
void RunCommandTable(const std::string& prelude, const std::vector<CommandRow>& rows)
{
    const ProblemPtr bare = Parse(prelude);
    ASSERT_TRUE(bare);
    // The prelude has to be quiet by itself; otherwise its message would turn up in every row and
    // hide which row is at fault.
    ASSERT_EQ(Messages(*bare), "");
    // The prelude brings commands of its own. "*TR;" gives 1, its section start; the operator
    // functions followed by "*TRA;" give 3: the *PZ start, the TRAN and the *TRA start. A row of
    // that table must then end at 4.
    const size_t before = bare->commands.size();
    for (const CommandRow& row : rows) {
        // Adds the row's text to each failure reported below, including those from within its
        // check, since the line numbers are the same for every row.
        SCOPED_TRACE(row.text);
        const ProblemPtr problem = Parse(prelude + row.text + "\n");
        ASSERT_TRUE(problem);
        EXPECT_EQ(Messages(*problem), "");
        // Must be an ASSERT, as back() below needs a command to be there. The exact count also
        // catches a row that is split into two commands or dropped without a message.
        ASSERT_EQ(problem->commands.size(), before + 1);
        const CSectionCommand& command = *problem->commands.back();
        EXPECT_EQ(command.kind, row.kind);
        if (row.check)
            row.check(command, *problem);
    }
}

// Yields a reference with kind and index -2 when i is beyond the list, so that a list that came
// out too short fails the comparison instead of being read past its end.
SymbolRef Variable(const CPrintCommand& print, size_t i)
{
    return i < print.variables.size() ? print.variables[i].ref : SymbolRef(-2, -2);
}

// Comparing the whole vector of kinds tests number, order and kind of the printed variables at
// once. The index of each reference is lost here and has to be checked separately where it
// matters.
std::vector<int> VariableKinds(const CPrintCommand& print)
{
    std::vector<int> kinds;
    for (const PositionedRef& variable : print.variables)
        kinds.push_back(variable.ref.kind);
    return kinds;
}

}  // namespace

// The other tests build on this one: a message from the model itself would break each expectation
// of a quiet parse or of an exact message count. The system section adds no entry to the commands.
TEST(AnalysisGrammar, FixtureModelParsesCleanly)
{
    const ProblemPtr problem = Parse("");
    ASSERT_TRUE(problem);
    EXPECT_EQ(Messages(*problem), "");
    EXPECT_TRUE(problem->commands.empty());
}

// Sections are not nested in the result: a section start is an entry of the same flat list as the
// commands, and a command belongs to the last start before it. FREQ has the same kind in *AC and
// *FRE, so only that order tells them apart.
TEST(AnalysisGrammar, SectionsProduceTheirStartsAndCommandsInOrder)
{
    // Functions opens *PZ and gives its TRAN, so the "RUN;" added behind it still belongs to *PZ.
    // The *TRA and *FRE that follow can then be parsed with those functions known.
    const ProblemPtr problem = Parse("*TR; TR 0 1m; PRINT V.C1, I.R1; RUN;\n*AC; FREQ 10 1k; RUN;\n" + Functions +
                                     "RUN;\n*TRA; TIME 0 1m; RUN;\n*FRE; FREQ; RUN;");
    ASSERT_TRUE(problem);
    EXPECT_EQ(Messages(*problem), "");
    EXPECT_EQ(Kinds(*problem), (std::vector<int>{ckSectionTr, ckTr, ckPrint, ckRun, ckSectionAc, ckFreq, ckRun,
                                                 ckSectionPz, ckTran, ckRun, ckSectionTra, ckTime, ckRun,
                                                 ckSectionFre, ckFreq, ckRun}));
    // The same sections string goes to ProblemText and to Parse, so offsets found in this copy are
    // offsets in the parsed text.
    const std::string text = ProblemText("*TR; TR 0 1m;");
    const ProblemPtr small = Parse("*TR; TR 0 1m;");
    ASSERT_EQ(small->commands.size(), 2u);
    // A section start spans its keyword; a command runs to its ';'.
    const size_t tr = text.find("TR;", Model.size());
    const int line = 1 + int(std::count(text.begin(), text.begin() + tr, '\n'));
    // The end offset is exclusive: "TR" covers tr to tr + 2. The last argument is the column
    // counted from 0, which is 1 here because the '*' takes column 0 and is not part of the
    // position.
    EXPECT_EQ(small->commands[0]->position, TextPosition(int(tr), int(tr + 2), line, 1));
    const size_t command = text.find("TR 0 1m;");
    EXPECT_EQ(small->commands[1]->position.from, int(command));
    // "TR 0 1m;" has 8 characters, so the end lies just behind the ';' and the semicolon belongs
    // to the command's span.
    EXPECT_EQ(small->commands[1]->position.to, int(command + 8));
}

// The first ';' ends the section head and the second stands for a whole command, so "*TR;;" gives
// two entries, the section start and a TR command with a mode of its own.
TEST(AnalysisGrammar, SemicolonDirectlyAfterTrAddsPlainAnalysis)
{
    const ProblemPtr problem = Parse("*TR;;RUN;");
    ASSERT_TRUE(problem);
    EXPECT_EQ(Messages(*problem), "");
    ASSERT_EQ(Kinds(*problem), (std::vector<int>{ckSectionTr, ckTr, ckRun}));
    EXPECT_EQ(As<CTrCommand>(problem->commands[1]).mode, trPlain);

    // Only *TR knows the form; elsewhere the ';' is unexpected.
    const ProblemPtr other = Parse("*AC;;RUN;");
    ASSERT_EQ(other->system->messages.size(), 1u);
    EXPECT_EQ(other->system->messages[0].text, "';' unexpected");
}

// The PRINT lacks a comma and FOO is no command. After an error the parser skips to the next ';'
// and carries on there, which is why RESET and RUN survive. BAR causes no second message, since it
// lies in the skipped part.
TEST(AnalysisGrammar, CommandWithSyntaxErrorIsDroppedAndItsNeighboursKept)
{
    const ProblemPtr problem = Parse("*TR; TR 0 1m; PRINT V.C1 V.b; RESET; FOO BAR; RUN;");
    ASSERT_TRUE(problem);
    EXPECT_EQ(Kinds(*problem), (std::vector<int>{ckSectionTr, ckTr, ckReset, ckRun}));
    // One message per broken command: the rest of it stays quiet.
    ASSERT_EQ(problem->system->messages.size(), 2u);
    EXPECT_EQ(problem->system->messages[0].text, "';' (semicolon) expected");
    EXPECT_EQ(problem->system->messages[1].text, "'FOO' unexpected");
}

// Covers the *TR forms, with the emphasis on what a command holds when optional parts are left
// out: numbers stay at UnsetValue, an omitted swept variable becomes time and an omitted second
// variable stays skNone.
TEST(AnalysisGrammar, TrSectionCommands)
{
    const std::vector<CommandRow> rows = {
        {"TR 0 1m;", ckTr,
         [](const CSectionCommand& c, const CProblemInfo&) {
             const auto& tr = As<CTrCommand>(&c);
             EXPECT_EQ(tr.mode, trTr);
             EXPECT_EQ(tr.firstFrom.value, 0);
             // The suffix m scales by 1e-3, so the result may carry a rounding error; the
             // comparison allows a few units in the last place, while unscaled numbers are
             // compared exactly.
             EXPECT_DOUBLE_EQ(tr.firstTo.value, 1e-3);
             // No variable is named in "TR 0 1m", and the parser fills in time instead of leaving
             // the reference empty.
             EXPECT_EQ(tr.sweptVariable.ref.kind, skTime);
             EXPECT_EQ(tr.secondVariable.ref.kind, skNone);
             EXPECT_FALSE(tr.infinite);
         }},
        {"TR TIME 0, k INFINITE;", ckTr,
         [](const CSectionCommand& c, const CProblemInfo&) {
             const auto& tr = As<CTrCommand>(&c);
             // The model sets k to 2, but the command does not take that number over: the limit
             // keeps the name as text and its value remains unset.
             EXPECT_EQ(tr.firstTo.text, "k");
             EXPECT_EQ(tr.firstTo.value, UnsetValue);  // a name is no number
             EXPECT_TRUE(tr.infinite);
         }},
        {"DCTR 0 1m time (5) 0 1;", ckTr,
         [](const CSectionCommand& c, const CProblemInfo&) {
             const auto& tr = As<CTrCommand>(&c);
             EXPECT_EQ(tr.mode, trDcTr);
             // The order is first range, then second variable, its point count in parentheses and
             // its range: 0 to 1m, then time with 5 points from 0 to 1.
             EXPECT_EQ(tr.secondVariable.ref.kind, skTime);
             EXPECT_EQ(tr.secondPointCount.value, 5);
             EXPECT_EQ(tr.secondTo.value, 1);
         }},
        {"DC;", ckTr, [](const CSectionCommand& c, const CProblemInfo&) { EXPECT_EQ(As<CTrCommand>(&c).mode, trDc); }},
        {"DC R1 1 10;", ckTr,
         [](const CSectionCommand& c, const CProblemInfo&) {
             const auto& tr = As<CTrCommand>(&c);
             EXPECT_EQ(tr.mode, trDcSweep);
             // Elements are numbered from 0 in the order of the model: E1 is 0, R1 is 1, L1 is 2,
             // C1 is 3. Inserting an element ahead of these shifts the indices expected in several
             // tests.
             EXPECT_EQ(tr.sweptVariable.ref, SymbolRef(skElement, 1));
             EXPECT_EQ(tr.firstTo.value, 10);
         }},
        {"DC 0 5;", ckTr,
         [](const CSectionCommand& c, const CProblemInfo&) {
             const auto& tr = As<CTrCommand>(&c);
             // A range is what makes a DC a sweep: "DC;" alone gives trDc, while "DC 0 5;" is a
             // sweep over time although no variable is named.
             EXPECT_EQ(tr.mode, trDcSweep);
             EXPECT_EQ(tr.sweptVariable.ref.kind, skTime);
         }},
        {"DC k 1 2 R1 (3) 1 10;", ckTr,
         [](const CSectionCommand& c, const CProblemInfo&) {
             const auto& tr = As<CTrCommand>(&c);
             EXPECT_EQ(tr.sweptVariable.ref.kind, skDefinition);
             EXPECT_EQ(tr.secondVariable.ref.kind, skElement);
             EXPECT_EQ(tr.secondPointCount.value, 3);
         }},
        {"FOUR 1m, 10, -3 SYNTH;", ckTr,
         [](const CSectionCommand& c, const CProblemInfo&) {
             // The three numbers are taken by place, and the third may be negative. Leaving out
             // the later ones is allowed, as the next row shows with "FOUR 20m;".
             const auto& tr = As<CTrCommand>(&c);
             EXPECT_EQ(tr.mode, trFour);
             EXPECT_DOUBLE_EQ(tr.fourValue.value, 1e-3);
             EXPECT_EQ(tr.fourSecondValue.value, 10);
             EXPECT_EQ(tr.fourThirdValue.value, -3);
             EXPECT_TRUE(tr.synthesis);
         }},
        {"FOUR 20m;", ckTr,
         [](const CSectionCommand& c, const CProblemInfo&) {
             const auto& tr = As<CTrCommand>(&c);
             EXPECT_EQ(tr.fourSecondValue.value, UnsetValue);
             EXPECT_FALSE(tr.synthesis);
         }},
        {"PRINT (100) V.C1, I.R1, b, 0, k, time, ev, iv, !XALL, L1, w;", ckPrint,
         [](const CSectionCommand& c, const CProblemInfo&) {
             const auto& print = As<CPrintCommand>(&c);
             EXPECT_EQ(print.pointCount.value, 100);
             // The prefix decides the kind: I.R1 is the through quantity and V.C1 the across
             // quantity, but a bare L1 is the element itself. The 0 is the reference node, not a
             // number, and w, declared by SYSVAR and connected to nothing, counts as a node.
             EXPECT_EQ(VariableKinds(print),
                       (std::vector<int>{skElementAcross, skElementThrough, skNode, skReference, skDefinition,
                                         skTime, skEvent, skInterval, skXAll, skElement, skNode}));
         }},
        {"PRINT b;", ckPrint,
         [](const CSectionCommand& c, const CProblemInfo&) {
             EXPECT_EQ(As<CPrintCommand>(&c).pointCount.value, UnsetValue);
         }},
        {"INIT V.C1 = 1, I.L1 = 0, b = 2 * 2, !XMAX = 5, BT1.x0 = k;", ckInit,
         [](const CSectionCommand& c, const CProblemInfo&) {
             const auto& init = As<CInitCommand>(&c);
             ASSERT_EQ(init.items.size(), 5u);
             EXPECT_EQ(init.items[0]->variable.kind, skElementAcross);
             EXPECT_EQ(init.items[1]->variable.kind, skElementThrough);
             EXPECT_EQ(init.items[2]->variable.kind, skNode);
             // An expression made of numbers alone is worked out while parsing, so 2 * 2 arrives
             // as 4. This differs from a name such as k, which leaves the value unset.
             EXPECT_EQ(init.items[2]->value.value, 4);
             EXPECT_EQ(init.items[3]->variable.kind, skXMax);
             EXPECT_EQ(init.items[4]->variable.kind, skBtState);
         }},
        {"MODIFY R1 = 2, k = 3, temp = 27;", ckModify,
         [](const CSectionCommand& c, const CProblemInfo&) {
             // MODIFY fills the same class as INIT, so only the command's kind separates the two.
             // What differs is the left side: here elements, definitions and the temperature are
             // accepted.
             const auto& modify = As<CInitCommand>(&c);
             ASSERT_EQ(modify.items.size(), 3u);
             EXPECT_EQ(modify.items[0]->variable, SymbolRef(skElement, 1));
             EXPECT_EQ(modify.items[1]->variable.kind, skDefinition);
             EXPECT_EQ(modify.items[2]->variable.kind, skTemperature);
             EXPECT_EQ(modify.items[2]->value.value, 27);
         }},
        {"SAVE state;", ckSave,
         [](const CSectionCommand& c, const CProblemInfo&) {
             EXPECT_EQ(As<CFileTransferCommand>(&c).fileName, "state");
         }},
        {"LOAD run1.ic;", ckLoad,
         [](const CSectionCommand& c, const CProblemInfo&) {
             // The dot and the extension belong to the file name; it is not split into a prefix
             // and a name as in V.b.
             EXPECT_EQ(As<CFileTransferCommand>(&c).fileName, "run1.ic");
         }},
        {"RESET;", ckReset, nullptr},
        {"RUN;", ckRun,
         [](const CSectionCommand& c, const CProblemInfo&) { EXPECT_TRUE(As<CRunCommand>(&c).parameters.empty()); }},
        {"RUN HOLD, EPS = 1m, maxit = -50, HOLD = 1;\n:: first run\n", ckRun,
         [](const CSectionCommand& c, const CProblemInfo&) {
             // HOLD may stand without a value, whereas EPS without one is an error. Naming HOLD
             // twice is no error either: both entries are kept in the order written, giving 4
             // parameters. Lower-case maxit is recognised, and the "::" line after the ';' becomes
             // the comment without its marker and leading blank.
             const auto& run = As<CRunCommand>(&c);
             ASSERT_EQ(run.parameters.size(), 4u);
             EXPECT_EQ(run.parameters[0]->index, 18);
             EXPECT_EQ(run.parameters[0]->value.value, UnsetValue);
             EXPECT_EQ(run.parameters[1]->index, 0);
             EXPECT_DOUBLE_EQ(run.parameters[1]->value.value, 1e-3);
             EXPECT_EQ(run.parameters[2]->index, 2);
             EXPECT_EQ(run.parameters[2]->value.value, -50);
             EXPECT_EQ(run.parameters[3]->value.value, 1);
             EXPECT_EQ(run.comment, "first run");
         }},
        {"OPTIMIZE R1 (10), k / (V.b)(1m) = 0.5 (2), 2 * (V.a) (2m) = 1;", ckOptimize,
         [](const CSectionCommand& c, const CProblemInfo&) {
             // Parameters come before the '/', each with an optional scale in parentheses; goals
             // follow as goal (argument) = target (weight). In the first goal the argument is 1m,
             // the target 0.5 and the weight 2.
             const auto& optimize = As<COptimCommand>(&c);
             ASSERT_EQ(optimize.parameters.size(), 2u);
             EXPECT_EQ(optimize.parameters[0].parameter, SymbolRef(skElement, 1));
             EXPECT_EQ(optimize.parameters[0].scale.value, 10);
             EXPECT_EQ(optimize.parameters[1].parameter.kind, skDefinition);
             // An expression of -1 marks a part that was not written, here the scale of k.
             EXPECT_EQ(optimize.parameters[1].scale.expression, -1);
             ASSERT_EQ(optimize.GetGoalCount(), 2);
             EXPECT_EQ(optimize.goals[0]->goal.text, "(V.b)");
             EXPECT_DOUBLE_EQ(optimize.goals[0]->argument.value, 1e-3);
             EXPECT_EQ(optimize.goals[0]->target.value, 0.5);
             EXPECT_EQ(optimize.goals[0]->weight.value, 2);
             // The goal's text stops before its argument and is trimmed: from "2 * (V.a) (2m)"
             // only "2 * (V.a)" remains, with the goal's own parentheses kept.
             EXPECT_EQ(optimize.goals[1]->goal.text, "2 * (V.a)");
             EXPECT_EQ(optimize.goals[1]->weight.value, UnsetValue);
         }},
        // The "(" right after a goal's last name opens the argument, not a call.
        {"OPTIMIZE k / V.b(1m) = 2, V.a + V.b (2m) = 1 (3), SIN(V.b)(3m) = 0;", ckOptimize,
         [](const CSectionCommand& c, const CProblemInfo& problem) {
             const auto& optimize = As<COptimCommand>(&c);
             ASSERT_EQ(optimize.GetGoalCount(), 3);
             const SourceValue& first = optimize.goals[0]->goal;
             EXPECT_EQ(first.text, "V.b");
             // The expression is an index into the system's code, so a negative one must be ruled
             // out before the next line uses it.
             ASSERT_GE(first.expression, 0);
             // A plain node at this place shows that V.b was read as a variable and that "(1m)"
             // did not become part of the goal.
             EXPECT_EQ(problem.system->code[first.expression].kind, skNode);
             EXPECT_DOUBLE_EQ(optimize.goals[0]->argument.value, 1e-3);
             EXPECT_EQ(optimize.goals[0]->target.value, 2);
             EXPECT_EQ(optimize.goals[1]->goal.text, "V.a + V.b");
             EXPECT_DOUBLE_EQ(optimize.goals[1]->argument.value, 2e-3);
             EXPECT_EQ(optimize.goals[1]->weight.value, 3);
             // SIN is a function, so its first parentheses are a real call and stay in the goal;
             // only the second pair, "(3m)", is the argument.
             EXPECT_EQ(optimize.goals[2]->goal.text, "SIN(V.b)");
             EXPECT_DOUBLE_EQ(optimize.goals[2]->argument.value, 3e-3);
         }},
    };
    RunCommandTable("*TR;\n", rows);
}

TEST(AnalysisGrammar, AcSectionCommands)
{
    const std::vector<CommandRow> rows = {
        {"PRINT (20) MOD.b, DB.b, RAD.V.R1, IM.I.R1, DEG.V.C1;", ckPrint,
         [](const CSectionCommand& c, const CProblemInfo&) {
             const auto& print = As<CPrintCommand>(&c);
             EXPECT_EQ(print.pointCount.value, 20);
             // Each pair of a prefix such as MOD or DB and a quantity such as node, across or
             // through has a kind of its own, so "IM.I.R1" is one reference and not a prefix plus
             // I.R1.
             EXPECT_EQ(VariableKinds(print), (std::vector<int>{skNodeMod, skNodeDb, skElementAcrossRad,
                                                               skElementThroughIm, skElementAcrossDeg}));
         }},
        {"FREQ = 10, 100, 2 * k;", ckFreq,
         [](const CSectionCommand& c, const CProblemInfo&) {
             const auto& freq = As<CFreqCommand>(&c);
             EXPECT_EQ(freq.mode, fmList);
             ASSERT_EQ(freq.values.items.size(), 3u);
             EXPECT_EQ(freq.values.items[2]->text, "2 * k");
             // The list keeps its whole text as written next to the separate items, whose texts
             // are trimmed: the third is "2 * k".
             EXPECT_EQ(freq.values.text, "10, 100, 2 * k");
         }},
        {"FREQ / LIN;", ckFreq, [](const CSectionCommand& c, const CProblemInfo&) { EXPECT_EQ(As<CFreqCommand>(&c).mode, fmLin); }},
        {"FREQ 10 1MEG;", ckFreq,
         [](const CSectionCommand& c, const CProblemInfo&) {
             const auto& freq = As<CFreqCommand>(&c);
             EXPECT_EQ(freq.mode, fmRange);
             EXPECT_EQ(freq.from.value, 10);
             // MEG means 1e6, whereas m means 1e-3; a reader that stopped at the M would be wrong
             // by nine orders of magnitude.
             EXPECT_EQ(freq.to.value, 1e6);
         }},
        {"FREQ /lin 10, 1k;", ckFreq, [](const CSectionCommand& c, const CProblemInfo&) { EXPECT_EQ(As<CFreqCommand>(&c).mode, fmLinRange); }},
        {"INIT V.C1 = 0;", ckInit, nullptr},
        {"MODIFY k = 1;", ckModify, nullptr},
        {"RESET;", ckReset, nullptr},
        {"RUN EPS = 1u;", ckRun, nullptr},
        {"OPTIMIZE R1 / MOD.b (1k) = 0.5, DB.V.R1 (2k) = -3 (4);", ckOptimize,
         [](const CSectionCommand& c, const CProblemInfo& problem) {
             // In *AC a goal is a single prefixed variable stored as a reference, not an
             // expression, and the command has its own class for that.
             const auto& optimize = As<CAcOptimCommand>(&c);
             ASSERT_EQ(optimize.GetGoalCount(), 2);
             EXPECT_EQ(optimize.goals[0]->goalVariable.kind, skNodeMod);
             EXPECT_EQ(optimize.goals[0]->argument.value, 1000);
             EXPECT_EQ(optimize.goals[1]->goalVariable.kind, skElementAcrossDb);
             EXPECT_EQ(optimize.goals[1]->weight.value, 4);
             std::string name;
             // The goal stores only kind and index. GetName needs the system to turn them back
             // into the name as written.
             EXPECT_EQ(optimize.goals[1]->GetName(name, problem.system), "DB.V.R1");
         }},
    };
    RunCommandTable("*AC;\n", rows);
}

TEST(AnalysisGrammar, PzSectionCommands)
{
    const std::vector<CommandRow> rows = {
        {"TRAN F = V.C1 / E1;", ckTran,
         [](const CSectionCommand& c, const CProblemInfo& problem) {
             const auto& tran = As<CTranCommand>(&c);
             ASSERT_EQ(tran.functions.size(), 1u);
             // The command holds only references; the function records belong to the system. The
             // numbering starts at 0 because this prelude defines no functions.
             EXPECT_EQ(tran.functions[0], SymbolRef(skOperatorFunction, 0));
             const OperatorFunctionRecord* f = problem.system->GetOperatorFunction(tran.functions[0]);
             ASSERT_NE(f, nullptr);
             EXPECT_EQ(f->name, "F");
             // Index 3 is C1 and, on the next line, index 0 is E1, counted in the order of the
             // model.
             EXPECT_EQ(f->output, SymbolRef(skElementAcross, 3));
             EXPECT_EQ(f->input, SymbolRef(skElement, 0));
             EXPECT_EQ(f->transferBlock.kind, skNone);
             EXPECT_FALSE(f->coef);
         }},
        {"TRAN F = b / INIT COEF, G = BT1, H = BT1 COEF, I = I.L1 / J.J1, J = 0 / BS.u, K = V.a / E.E1, M = b / BS1, "
         "N = b / nowhere;",
         ckTran,
         [](const CSectionCommand& c, const CProblemInfo& problem) {
             // Goes through the forms of a definition: output / stimulus, or a transfer block
             // alone, each with an optional COEF. An output of 0 is the reference node. I, J and K
             // serve as function names here without clashing with the I. and J. prefixes.
             const auto& tran = As<CTranCommand>(&c);
             ASSERT_EQ(tran.functions.size(), 8u);
             const auto& functions = problem.system->operatorFunctions;
             ASSERT_EQ(functions.size(), 8u);
             EXPECT_EQ(functions[0]->input.kind, skInputInit);
             EXPECT_TRUE(functions[0]->coef);
             EXPECT_EQ(functions[1]->transferBlock.kind, skBlock);
             EXPECT_FALSE(functions[1]->coef);
             EXPECT_TRUE(functions[2]->coef);
             EXPECT_EQ(functions[3]->output.kind, skElementThrough);
             EXPECT_EQ(functions[3]->input.kind, skSourceJ);
             EXPECT_EQ(functions[4]->output.kind, skReference);
             EXPECT_EQ(functions[4]->input.kind, skBsNode);
             EXPECT_EQ(functions[5]->input.kind, skSourceE);
             EXPECT_EQ(functions[6]->input.kind, skBlock);
             EXPECT_EQ(functions[7]->input.kind, skNone);  // a stimulus may name nothing declared
             EXPECT_EQ(tran.functions[7], SymbolRef(skOperatorFunction, 7));
         }},
        {"INIT V.C1 = 1, I.L1 = 0;", ckInit, nullptr},
        {"RESET;", ckReset, nullptr},
        {"RUN;", ckRun, nullptr},
    };
    RunCommandTable("*PZ;\n", rows);
}

TEST(AnalysisGrammar, TraSectionCommands)
{
    // The indices follow the order in Functions: F is 0, H is 1 and K is 2.
    const SymbolRef f(skOperatorFunction, 0), h(skOperatorFunction, 1);
    const std::vector<CommandRow> rows = {
        {"TIME;", ckTime, [](const CSectionCommand& c, const CProblemInfo&) { EXPECT_EQ(As<CTimeCommand>(&c).mode, tmNone); }},
        {"TIME 0 1m;", ckTime,
         [](const CSectionCommand& c, const CProblemInfo&) {
             const auto& time = As<CTimeCommand>(&c);
             EXPECT_EQ(time.mode, tmRange);
             EXPECT_DOUBLE_EQ(time.to.value, 1e-3);
         }},
        {"TIME = 0, 1m, 2m;", ckTime,
         [](const CSectionCommand& c, const CProblemInfo&) {
             const auto& time = As<CTimeCommand>(&c);
             EXPECT_EQ(time.mode, tmList);
             EXPECT_EQ(time.values.items.size(), 3u);
         }},
        {"PRINT (50) F, STEP.F, BT1.F, F + H, H;", ckPrint,
         [f, h](const CSectionCommand& c, const CProblemInfo&) {
             const auto& print = As<CTraPrintCommand>(&c);
             EXPECT_EQ(print.pointCount.value, 50);
             ASSERT_EQ(print.items.size(), 5u);
             EXPECT_EQ(print.items[0].function, f);
             EXPECT_EQ(print.items[0].cascade.kind, skNone);
             // No prefix gives skInputNone, which is a valid input kind and differs from skNone,
             // the mark for no input at all.
             EXPECT_EQ(print.items[0].input.kind, skInputNone);
             EXPECT_EQ(print.items[1].input.kind, skInputStep);
             // BT1 has index 1 because BS1 comes before it; P1, declared between them, does not
             // take a block number.
             EXPECT_EQ(print.items[2].input, SymbolRef(skBlock, 1));
             EXPECT_EQ(print.items[3].function, f);
             // In "F + H" the first function is the response to the source and the second the
             // response to the initial state. They may be added because both have the output V.b.
             EXPECT_EQ(print.items[3].cascade, h);
             // A response to the initial state alone moves to the cascade place.
             EXPECT_EQ(print.items[4].function.kind, skNone);
             EXPECT_EQ(print.items[4].cascade, h);
             EXPECT_EQ(print.items[4].input.kind, skNone);
         }},
        {"SYMB F, STEP.F;", ckSymb,
         [](const CSectionCommand& c, const CProblemInfo&) {
             const auto& symb = As<CTraPrintCommand>(&c);
             EXPECT_EQ(symb.items.size(), 2u);
             // SYMB shares the class of PRINT but takes no point count, so that field stays unset;
             // writing one is an error.
             EXPECT_EQ(symb.pointCount.value, UnsetValue);
         }},
        {"RESET;", ckReset, nullptr},
        {"RUN;", ckRun, nullptr},
    };
    RunCommandTable(Functions + "*TRA;\n", rows);
}

TEST(AnalysisGrammar, FreSectionCommands)
{
    const std::vector<CommandRow> rows = {
        {"FREQ;", ckFreq, [](const CSectionCommand& c, const CProblemInfo&) { EXPECT_EQ(As<CFreqCommand>(&c).mode, fmNone); }},
        {"FREQ /LIN 1, 1k;", ckFreq, [](const CSectionCommand& c, const CProblemInfo&) { EXPECT_EQ(As<CFreqCommand>(&c).mode, fmLinRange); }},
        {"PRINT MOD.F, DB.F, RAD.F, DEG.F, RE.F, IM.F, DEL.F, SLO.K;", ckPrint,
         [](const CSectionCommand& c, const CProblemInfo&) {
             const auto& print = As<CPrintCommand>(&c);
             EXPECT_EQ(VariableKinds(print),
                       (std::vector<int>{skOperatorFunctionMod, skOperatorFunctionDb, skOperatorFunctionRad,
                                         skOperatorFunctionDeg, skOperatorFunctionRe, skOperatorFunctionIm,
                                         skOperatorFunctionDel, skOperatorFunctionSlo}));
             // K is the third operator function, so its index is 2. The kinds alone would not
             // notice if SLO.K had been tied to another function.
             EXPECT_EQ(Variable(print, 7).index, 2);
         }},
        {"RESET;", ckReset, nullptr},
        {"RUN;", ckRun, nullptr},
    };
    RunCommandTable(Functions + "*FRE;\n", rows);
}

// Each row holds a single fault and must give exactly one message, which shows that no follow-up
// messages arise from it. The row fixes the message's code and start, and its wording where a text
// is given.
TEST(AnalysisGrammar, ErrorCases)
{
    struct Row {
        std::string sections;
        MessageCode code;
        const char* at;  // the message starts at this text (searched after the model) ...
        // Needed where the message points into or behind the searched text. For "SAVE;" a shift of
        // 4 leads to the ';', and for "PRINT b" without a semicolon a shift of 7 leads to the
        // place just after the b.
        int shift;       // ... moved on by this many characters
        const char* text;  // the message text, when it is worth checking
    };
    // *TRA and *FRE print operator functions, so their preludes define F, H and K first; otherwise
    // each PRINT of these would report an undefined function.
    const std::string tr = "*TR;\n", ac = "*AC;\n", pz = "*PZ;\n", tra = Functions + "*TRA;\n",
                      fre = Functions + "*FRE;\n";
    // Many rows turn on properties of the model: R4 and v may not be modified because v depends on
    // V.b; R3 is in series with L1, which rules out V.R3 as an output; F and K have different
    // outputs; H answers the initial state and so takes no STEP input. Changing the model or
    // Functions can change which message a row gives.
    const std::vector<Row> rows = {
        {tr + "TR 1, 0;", 16, "1, 0", 0, "The lower limit should be less than the upper one"},
        {tr + "TR 1m 1m;", 16, "1m 1m", 0, nullptr},
        {tr + "RUN FOO = 1;", 66, "FOO", 0, "An identifier of RUN parameter expected"},
        {tr + "RUN EPS;", 78, "EPS;", 3, "'=' (equality sign) expected"},
        {tr + "RUN EPS = k;", 85, "k;", 0, "Numeric constant expected"},
        {tr + "MODIFY R4 = 2;", 64, "R4 =", 0, "Constant parameters only can be modified"},
        {tr + "MODIFY v = 2;", 64, "v =", 0, nullptr},
        {tr + "MODIFY V.b = 1;", 63, "V.b", 0, "Invalid identifier in MODIFY command"},
        {tr + "MODIFY 1 = 1;", 87, "1 =", 0, "Identifier expected"},
        {tr + "XYZ;", 79, "XYZ", 0, "'XYZ' unexpected"},
        {tr + "FREQ 1 2;", 79, "FREQ", 0, "'FREQ' unexpected"},
        {tr + "PRINT BT1;", 59, "BT1;", 0, "Invalid identifier in PRINT command"},
        {tr + "PRINT nothere;", 7, "nothere", 0, "Identifier 'nothere' has not been defined"},
        {tr + "PRINT (2.5) b;", 84, "2.5", 0, "Integer constant expected"},
        {tr + "PRINT ,;", 87, ",;", 0, "Identifier expected"},
        {tr + "TR 0 1 k (10) 0 1;", 58, "k (", 0, "Identifier of a parameter expected"},
        {tr + "DC BT1 0 1;", 58, "BT1", 0, nullptr},
        {tr + "FOUR 1m, 2.5;", 84, "2.5", 0, nullptr},
        {tr + "FOUR 1m 3 SINTH;", 88, "SINTH", 0, "'SYNTH' keyword expected"},
        {tr + "INIT V.R1 = 0;", 25, "V.R1", 0, "Element of type C (capacitor or inertor) expected"},
        {tr + "INIT I.C1 = 0;", 22, "I.C1", 0, "class Z element expected"},
        {tr + "INIT k = 0;", 62, "k =", 0, "Invalid identifier in INIT statement"},
        {tr + "SAVE;", 78, "SAVE;", 4, "identifier expected"},
        {tr + "OPTIMIZE R4 / (b)(1m) = 1;", 64, "R4 /", 0, nullptr},
        {tr + "OPTIMIZE V.b / (b)(1m) = 1;", 63, "V.b /", 0, nullptr},
        {tr + "PRINT b", 78, "PRINT b", 7, "';' (semicolon) expected"},
        {tr + "OPTIMIZE k / nothere(1m) = 2;", 7, "nothere", 0, "Identifier 'nothere' has not been defined"},
        {tr + "OPTIMIZE k / V.b + * b(1m) = 2;", 86, "* b", 0, "Identifier, number or expression expected"},
        {tr + "OPTIMIZE k / V.a b(1m) = 2;", 78, " b(1m", 0, nullptr},
        {ac + "FREQ;", 85, "FREQ;", 4, "Numeric constant expected"},
        {ac + "TR 0 1;", 79, "TR 0", 0, "'TR' unexpected"},
        {ac + "PRINT V.b;", 60, "V.b", 0, "Invalid identifier in PRINT command for numerical frequency analysis"},
        {ac + "PRINT MOD.V.R3;", 23, "MOD.V.R3", 0, "The element cannot be connected 'in-series' to other elements"},
        {ac + "PRINT MOD.I.C1;", 22, "MOD.I.C1", 0, nullptr},
        {ac + "PRINT 1;", 87, "1;", 0, nullptr},
        {ac + "FREQ / LOG 1 10;", 88, "LOG", 0, "'LIN' keyword expected"},
        {ac + "OPTIMIZE R1 / V.b (1k) = 0.5;", 60, "V.b", 0, nullptr},
        {pz + "INIT V.b = 0;", 62, "V.b", 0, nullptr},
        {pz + "INIT I.R1 = 0;", 24, "I.R1", 0, "Element of type L (inductor or spring) expected"},
        {pz + "PRINT b;", 79, "PRINT", 0, "'PRINT' unexpected"},
        {pz + "TRAN F = R1;", 28, "R1;", 0, "Identifier of a transfer block (type BT) expected"},
        {pz + "TRAN F = V.R3 / E1;", 21, "V.R3", 0, "class Y element expected"},
        {pz + "TRAN F = I.C1 / E1;", 22, "I.C1", 0, "class Z element expected"},
        {pz + "TRAN F = k / E1;", 34, "k /", 0, "Invalid output variable"},
        {pz + "TRAN F = V.b / R1;", 30, "R1;", 0, "identifier of a source element (type E or J) expected"},
        {pz + "TRAN F = V.b / BT1;", 29, "BT1;", 0, "Identifier of an explicit block (type BS) expected"},
        {pz + "TRAN F = V.b / k;", 33, "k;", 0, "Invalid stimulus identifier"},
        {pz + "TRAN F = V.b / E1 XCOEF;", 88, "XCOEF", 0, "'COEF' keyword expected"},
        {pz + "TRAN F V.b / E1;", 78, "F V", 1, "'=' (equality sign) expected"},
        {tra + "PRINT k.F;", 70, "k.F", 0,
         "Invalid input for the time characteristics (expected empty, 'PULSE' or a transfer block prefix)"},
        {tra + "PRINT F + MOD.F;", 67, "MOD.F", 0, "An identifier of a transfer function expected"},
        {tra + "PRINT F + F;", 68, "+ F", 2,
         "Expected operator function defined as the transform of a response to initial conditions"},
        {tra + "PRINT F + K;", 3, "K;", 0, "Outputs of operator functions 'F' and 'K'do not match"},
        {tra + "PRINT STEP.H;", 71, "STEP.H", 0,
         "Operator function is defined as the transform of a response to initial conditions"},
        {tra + "PRINT H + H;", 71, "H + H", 0, nullptr},
        {tra + "PRINT F + 1;", 87, "1;", 0, nullptr},
        {tra + "SYMB (5) F;", 87, "(5)", 0, nullptr},
        {tra + "PRINT G;", 8, "G;", 0, "Function 'G' has not been defined"},
        {fre + "PRINT F;", 61, "F;", 0, "Invalid identifier in PRINT command for semisymbolic frequency analysis"},
        {fre + "PRINT MOD.G;", 8, "MOD.G", 0, "Function 'MOD.G' has not been defined"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sections);
        const std::string text = ProblemText(row.sections);
        const ProblemPtr problem = Parse(row.sections);
        ASSERT_TRUE(problem);
        const auto& messages = problem->system->messages;
        ASSERT_EQ(messages.size(), 1u) << Messages(*problem);
        // The fixture's own operator functions come first in *TRA and *FRE rows.
        const size_t searchFrom = row.sections.rfind("*");
        // searchFrom counts within the sections, so the model's length is added to get an offset
        // in the whole text.
        const size_t at = text.find(row.at, Model.size() + searchFrom);
        // A search text that does not occur is a mistake in the row; stopping here keeps npos out
        // of the position arithmetic.
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(messages[0].code, row.code);
        EXPECT_EQ(messages[0].position.from, int(at) + row.shift);
        if (row.text) {
            EXPECT_EQ(messages[0].text, row.text);
        }
    }
}

// A command that can be read but has a wrong meaning is reported and kept, so its other parts can
// still be used; one that cannot be read to its end is reported and dropped whole.
TEST(AnalysisGrammar, SemanticErrorsKeepTheCommandSyntaxErrorsDropIt)
{
    // 64 is an error: the MODIFY stays; 88 is fatal: the FOUR goes.
    const ProblemPtr problem = Parse("*TR; MODIFY R4 = 2; FOUR 1m BAD; RUN;");
    EXPECT_EQ(Kinds(*problem), (std::vector<int>{ckSectionTr, ckModify, ckRun}));

    // An unknown INIT variable is kept as unresolved.
    const ProblemPtr init = Parse("*TR; INIT nothere = 1, b = 2;");
    ASSERT_EQ(init->commands.size(), 2u);
    const auto& command = As<CInitCommand>(init->commands[1]);
    // Both items are kept, so b stays at place 1 and the items still line up with the text as
    // written.
    ASSERT_EQ(command.items.size(), 2u);
    EXPECT_EQ(command.items[0]->variable.kind, skNone);
    EXPECT_EQ(command.items[1]->variable.kind, skNode);

    // RUN FOO reports, but the known parameters remain.
    const ProblemPtr run = Parse("*TR; RUN FOO = 1, EPS = 1m;");
    ASSERT_EQ(run->commands.size(), 2u);
    const auto& runCommand = As<CRunCommand>(run->commands[1]);
    // Unlike the unknown INIT variable, FOO leaves no empty entry: EPS, index 0, is the only
    // parameter left.
    ASSERT_EQ(runCommand.parameters.size(), 1u);
    EXPECT_EQ(runCommand.parameters[0]->index, 0);
}

// Checks whole problem files through ParseProblemFile, where the other tests pass text from
// memory. Only the sequence of kinds is compared, so adding or moving a command in an example
// means changing its list here.
TEST(AnalysisGrammar, ExampleProblemsOfTheAnalysesParseWithoutMessages)
{
    // MORVEX_SOURCE_DIR has to be defined by the build as a string literal; this makes the test
    // independent of the directory it is started from.
    const std::filesystem::path folder = std::filesystem::path(MORVEX_SOURCE_DIR) / "examples";
    const struct {
        const char* file;
        std::vector<int> kinds;
    } examples[] = {
        {"rc_filter_ac.prb",
         {ckSectionTr, ckTr, ckPrint, ckRun, ckSectionAc, ckFreq, ckPrint, ckRun}},
        {"rlc_operator_functions.prb",
         {ckSectionPz, ckTran, ckRun, ckSectionTra, ckTime, ckPrint, ckRun, ckSectionFre, ckFreq, ckPrint, ckRun}},
        {"rlc_transient_fourier.prb",
         {ckSectionTr, ckInit, ckTr, ckPrint, ckRun, ckSave, ckTr, ckPrint, ckRun, ckModify, ckTr, ckPrint, ckRun,
          ckTr, ckPrint, ckRun}},
    };
    for (const auto& example : examples) {
        SCOPED_TRACE(example.file);
        // Converted to a std::string because the path's own c_str() yields wide characters on
        // Windows, which the parser's narrow file name could not take.
        const std::string path = (folder / example.file).string();
        const ProblemPtr problem(ParseProblemFile(path.c_str()));
        ASSERT_TRUE(problem);
        EXPECT_EQ(Messages(*problem), "");
        EXPECT_EQ(Kinds(*problem), example.kinds);
    }
}
