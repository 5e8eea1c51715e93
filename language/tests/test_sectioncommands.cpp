/*
 * Checks the texts that section commands give for an offset in their source, and the lookup of
 * optimization goals by index. The description tests build commands by hand, with ranges chosen to
 * touch, nest or leave gaps, and pass them through one helper that supplies the output buffer. For
 * TR, PRINT, FREQ and MODIFY an offset inside a value or variable is answered by the fake
 * describer, so the expected string shows which record was picked. An offset outside those ranges
 * falls back to the command's own text. No parser runs here, so the ranges need not match a real
 * text.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "language/SectionCommands.h"
#include "language/tests/ParserTestSupport.h"

namespace {


// Answers which reference or value it was asked about.
class FakeDescriber : public ICommandDescriber {
public:
    // The kind is printed as a number, so expectations such as "symbol 19:2" depend on the numeric
    // values of the symbol kinds: 19 for skElement, 21 for skElementThrough, 39 for skDefinition
    // and 40 for skTime. Renumbering that enumeration means changing these strings too.
    std::string DescribeSymbol(const SymbolRef& ref) const override
    {
        return "symbol " + std::to_string(ref.kind) + ":" + std::to_string(ref.index);
    }
    std::string DescribeValueAt(const SourceValue& value, int offset) const override
    {
        // The offset is echoed to show that the command passes on the offset it was asked about,
        // not the start of the value: offset 8 in a value at 7 to 9 gives "@8".
        return "value " + value.text + "@" + std::to_string(offset);
    }
};

// Sets the text and the range alone; the remaining members keep their defaults, which is enough
// because descriptions are chosen by position.
SourceValue Value(const char* text, int from, int to)
{
    SourceValue value;
    value.text = text;
    value.position = Range(from, to);
    return value;
}

std::string Describe(const CSectionCommand& command, int offset, const ICommandDescriber* describer)
{
    // The buffer starts with other text, so a Describe that appends to it, or leaves it untouched,
    // fails the comparison in the caller.
    std::string out = "stale";
    std::string& result = command.Describe(out, offset, describer, 0);
    // The returned reference must be the caller's own buffer, which lets calls be chained without
    // a copy.
    EXPECT_EQ(&result, &out);
    return out;
}

}  // namespace

TEST(SectionCommandDescribe, BaseTextOfEveryKind)
{
    // The texts are compared character for character, so a changed wording in the command table
    // has to be repeated here.
    const std::pair<CommandKind, const char*> rows[] = {
        {ckSectionTr, "beginning of the input data section TR (specification of nonlinear analysis)"},
        {ckSectionAc, "beginning of the input data section AC (specification of numerical frequency analysis)"},
        {ckSectionPz, "beginning of the input data section PZ (computation of poles and zeros of operator functions)"},
        {ckSectionTra, "beginning of the input data section TRA (time respones of operator functions)"},
        {ckSectionFre, "beginning of the input data section FRE (frequency respones of operator functions)"},
        {ckTr, "command TR (specification of a mode and range for nonlinear analysis)"},
        {ckOptimize, "command OPTIMIZE (specification of optimization problem)"},
        {ckPrint, "command PRINT (specification of desired variables)"},
        {ckInit, "command INIT (specification of initial values either given or estimated)"},
        {ckModify, "command MODIFY (modification of parameters)"},
        {ckSave, "command SAVE (saving solved variables to a file)"},
        {ckLoad, "command LOAD (loading solved variables from a file)"},
        {ckReset, "command RESET (setting solved variables to zero)"},
        {ckRun, "command RUN (start of computation)"},
        {ckAc, "command AC (specification of range for numerical frequency analysis)"},
        {ckTran, "command TRAN (specification of desired operator functions)"},
        {ckTime, "command TIME (specification of range for time responses of operator functions)"},
        {ckSymb, "command SYMB (specification of variables desired in a semisymbolic form)"},
        {ckFreq, "command FREQ (specification of range for frequency response of operator functions)"},
    };
    FakeDescriber describer;
    for (const auto& [kind, text] : rows) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(Describe(CSectionCommand(kind, Range(0, 10)), 3, &describer), text);
    }
    // Kinds just outside the table, -1 and CommandKindCount, must give an empty string.
    // EXPECT_STREQ tells a null pointer from "", so returning null would fail.
    EXPECT_STREQ(GetCommandKeyword(-1), "");
    EXPECT_STREQ(GetCommandKeyword(CommandKindCount), "");
    EXPECT_STREQ(GetCommandDescription(CommandKindCount), "");
}

TEST(SectionCommandDescribe, SubclassesWithoutOwnTextsUseTheBase)
{
    FakeDescriber describer;
    CTraPrintCommand symb(ckSymb);
    symb.items.push_back({SymbolRef(skOperatorFunction, 0), SymbolRef(), SymbolRef()});
    EXPECT_EQ(Describe(symb, 0, &describer),
              "command SYMB (specification of variables desired in a semisymbolic form)");
    EXPECT_EQ(Describe(CTranCommand(), 0, &describer), "command TRAN (specification of desired operator functions)");
    EXPECT_EQ(Describe(CFileTransferCommand(ckLoad), 0, &describer),
              "command LOAD (loading solved variables from a file)");
    COptimCommand optimize;
    // The parameter value covers 0 to 5 and the question is about offset 2, yet the base text is
    // expected: OPTIMIZE does not describe its parameters by position.
    optimize.parameters.push_back({SymbolRef(skElement, 0), Value("2", 0, 5)});
    EXPECT_EQ(Describe(optimize, 2, &describer), "command OPTIMIZE (specification of optimization problem)");
    EXPECT_EQ(Describe(CTimeCommand(), 0, &describer),
              "command TIME (specification of range for time responses of operator functions)");
}

TEST(SectionCommandDescribe, TrDescribesItsValuesAndVariables)
{
    CTrCommand tr(Range(0, 40));
    tr.mode = trDcSweep;
    tr.firstFrom = Value("0", 5, 6);
    tr.firstTo = Value("1m", 7, 9);
    tr.fourThirdValue = Value("7", 30, 31);
    tr.sweptVariable = {SymbolRef(skElement, 2), Range(2, 4)};
    tr.secondVariable = {SymbolRef(skTime, 0), Range(12, 16)};
    tr.secondPointCount = Value("10", 17, 19);
    FakeDescriber describer;
    // Ranges include their start and exclude their end. Offset 12 is the first character of the
    // second variable (12 to 16) and finds it, while 9 is the end of firstTo (7 to 9) and already
    // gives the command text.
    const std::pair<int, const char*> rows[] = {
        {5, "value 0@5"},
        {8, "value 1m@8"},
        {30, "value 7@30"},
        {18, "value 10@18"},
        {3, "symbol 19:2"},
        {12, "symbol 40:0"},
        {9, "command TR (specification of a mode and range for nonlinear analysis)"},
        {0, "command TR (specification of a mode and range for nonlinear analysis)"},
    };
    for (const auto& [offset, text] : rows) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(Describe(tr, offset, &describer), text);
    }
    // Offset 5 lies in firstFrom, but without a describer there is nobody to word the value, so
    // the command text is the answer and the null pointer is not used.
    EXPECT_EQ(Describe(tr, 5, nullptr), "command TR (specification of a mode and range for nonlinear analysis)");
}

TEST(SectionCommandDescribe, TrDefaults)
{
    CTrCommand tr;
    EXPECT_EQ(tr.kind, ckTr);
    EXPECT_EQ(tr.mode, trPlain);
    // A TR command sweeps time until told otherwise, while its second variable starts as "none",
    // so the two defaults must not be mixed up.
    EXPECT_EQ(tr.sweptVariable.ref, SymbolRef(skTime, 0));
    EXPECT_EQ(tr.secondVariable.ref.kind, skNone);
    EXPECT_EQ(CPrintCommand().pointCount.value, UnsetValue);
}

TEST(SectionCommandDescribe, PrintListInitAndRun)
{
    FakeDescriber describer;

    CPrintCommand print(Range(0, 20));
    print.variables.push_back({SymbolRef(skNode, 1), Range(6, 8)});
    print.variables.push_back({SymbolRef(skElementThrough, 4), Range(10, 14)});
    EXPECT_EQ(Describe(print, 11, &describer), "symbol 21:4");
    // Offset 9 falls in the gap between the variables at 6 to 8 and 10 to 14, so neither of them
    // answers.
    EXPECT_EQ(Describe(print, 9, &describer), "command PRINT (specification of desired variables)");

    CFreqCommand freq(Range(0, 30));
    freq.mode = fmList;
    // The list stores pointers to records made with new; the test hands them over and does not
    // delete them.
    freq.values.items.push_back(new SourceValue(Value("10", 7, 9)));
    freq.values.items.push_back(new SourceValue(Value("1k", 11, 13)));
    freq.from = Value("1", 20, 21);
    freq.to = Value("2", 22, 23);
    EXPECT_EQ(Describe(freq, 12, &describer), "value 1k@12");
    // The list mode does not hide the from and to values: offset 22 is found in "to" although the
    // command also holds a value list.
    EXPECT_EQ(Describe(freq, 22, &describer), "value 2@22");
    EXPECT_EQ(Describe(freq, 10, &describer),
              "command FREQ (specification of range for frequency response of operator functions)");

    CInitCommand modify(ckModify, Range(0, 20));
    auto* item = new InitRecord;
    item->variable = SymbolRef(skDefinition, 3);
    item->position = Range(7, 15);
    item->value = Value("2*k", 12, 15);
    modify.items.push_back(item);
    EXPECT_EQ(Describe(modify, 8, &describer), "symbol 39:3");
    // The record's range, 7 to 15, encloses that of its value, 12 to 15. Offset 13 lies in both
    // and must give the value, so the value has to be tried before the record; offset 8 lies in
    // the record alone and gives the variable.
    EXPECT_EQ(Describe(modify, 13, &describer), "value 2*k@13");
    EXPECT_EQ(Describe(modify, 16, &describer), "command MODIFY (modification of parameters)");

    CRunCommand run(Range(0, 30));
    // The parameters are built out of index order (0, 18, 17) with gaps between them, so the text
    // has to come from the stored index and not from the place in the list.
    for (auto [index, from, to] : {std::tuple{0, 4, 12}, std::tuple{18, 14, 18}, std::tuple{17, 20, 29}}) {
        auto* parameter = new RunParameter;
        parameter->index = index;
        parameter->position = Range(from, to);
        run.parameters.push_back(parameter);
    }
    // RUN parameters are worded from their index, so these answers need no describer, unlike the
    // values and variables above.
    EXPECT_EQ(Describe(run, 5, nullptr),
              "computational control parameter EPS - permitted relative solution error");
    EXPECT_EQ(Describe(run, 15, nullptr),
              "computational control parameter HOLD - hold analysis results rather than print them to the result file");
    EXPECT_EQ(Describe(run, 25, nullptr), "computational control parameter PIVOT - minimum pivot value");
    EXPECT_EQ(Describe(run, 13, nullptr), "command RUN (start of computation)");
}

TEST(OptimCommands, GoalsByIndex)
{
    COptimCommand optimize;
    auto* goal = new COptimValue;
    goal->goal = Value("V.C1 - 2", 10, 18);
    optimize.goals.push_back(goal);
    const IOptimCommand& goals = optimize;
    EXPECT_EQ(goals.GetGoalCount(), 1);
    EXPECT_EQ(goals.GetGoal(0), goal);
    // An index equal to the count and a negative one both give null, so a caller may probe past
    // the end without checking the count first.
    EXPECT_EQ(goals.GetGoal(1), nullptr);
    EXPECT_EQ(goals.GetGoal(-1), nullptr);

    std::string name;
    // The name of a goal is its source text, written to the caller's string; it is available here
    // without a second argument. A goal for which just the expression is filled in reports no goal
    // variable.
    EXPECT_EQ(goal->GetName(name, nullptr), "V.C1 - 2");
    EXPECT_EQ(goal->GetGoalValue(), &goal->goal);
    EXPECT_EQ(goal->GetGoalVariable(), nullptr);
}
