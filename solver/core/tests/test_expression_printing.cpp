// Compiled expressions printed back: precedence and parentheses, the names of
// operators and functions, the expanded form and the value lines.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "language/Evaluate.h"
#include "solver/core/tests/BuiltDatabase.h"
#include "solver/core/tests/ExpressionTestSupport.h"

using namespace qor_solver;
using expression_tests::ExpressionCodeTest;

namespace {

// Precedence is a small integer where a larger number binds tighter, from 1 for the logical
// operators up to 5 for the power. The other tests in this file depend on this order when they
// expect or omit parentheses.
TEST(ExpressionPrecedence, Table)
{
    // And shares level 1 with or, and the comparisons share level 2, except OperatorNotEqual. That
    // one gives -1, the same answer as numbers that are no operator at all, such as -1 and 99, so
    // it ranks below every level in the table.
    const std::vector<std::pair<int, int>> rows = {
        {OperatorAnd, 1},     {OperatorOr, 1},       {OperatorEqual, 2},          {OperatorLess, 2},
        {OperatorLessOrEqual, 2}, {OperatorGreater, 2}, {OperatorGreaterOrEqual, 2}, {OperatorAdd, 3},
        {OperatorSubtract, 3}, {OperatorMultiply, 4}, {OperatorDivide, 4},        {OperatorPower, 5},
        {OperatorNotEqual, -1}, {-1, -1},              {OperatorDifferentiate, -1}, {99, -1},
    };
    for (const auto& [operation, precedence] : rows)
        EXPECT_EQ(ExpressionPrecedence(operation), precedence) << operation;
}

TEST(SolverOperatorName, OperationsThenFunctionsFromEntry16)
{
    // One index covers two ranges: operations start at 0 and functions at 16, so function 17 is
    // entry 33, SQRT. The gap at 15, the entry after the last function tested (47) and a negative
    // index must all give "?".
    const std::vector<std::pair<int, std::string>> rows = {
        {0, "+"},  {4, "**"}, {6, "<>"},  {12, "|"},        {16, "SIN"},     {16 + 7, "ATAN2"},
        {16 + 17, "SQRT"}, {16 + 22, "-"}, {16 + 23, "~"}, {16 + 30, "NORMAL"}, {15, "?"}, {47, "?"}, {-1, "?"},
    };
    for (const auto& [entry, name] : rows)
        EXPECT_EQ(SolverOperatorName(entry), name) << entry;
}

using Printing = ExpressionCodeTest;

TEST_F(Printing, ParenthesesFollowPrecedence)
{
    // The variables serve as leaves for every tree below. Their value 0 has no effect, because
    // only names and structure are printed.
    const int a = Variable("a", 0);
    const int b = Variable("b", 0);
    const int c = Variable("c", 0);
    const auto op = [this](int operation, int left, int right) { return Op(operation, left, right); };
    // Each root is an instruction index, made while the table is initialized, so all trees exist
    // together in the same database before the first one is printed. Constants come out with five
    // significant digits: 2.302585092994 becomes 2.3026.
    const struct {
        int root;
        const char* text;
    } rows[] = {
        {op(OperatorMultiply, op(OperatorAdd, a, b), c), "(a+b)*c"},
        {op(OperatorMultiply, Constant(2), op(OperatorAdd, a, b)), "2*(a+b)"},
        {op(OperatorMultiply, a, op(OperatorMultiply, b, c)), "a*b*c"},
        {op(OperatorDivide, a, op(OperatorMultiply, b, c)), "a/(b*c)"},
        {op(OperatorDivide, op(OperatorDivide, a, b), c), "a/b/c"},
        {op(OperatorPower, a, op(OperatorPower, b, c)), "a**b**c"},
        {op(OperatorPower, op(OperatorPower, a, b), c), "a**b**c"},
        {op(OperatorSubtract, a, op(OperatorSubtract, b, c)), "a-(b-c)"},
        {op(OperatorSubtract, op(OperatorSubtract, a, b), c), "a-b-c"},
        {op(OperatorSubtract, a, op(OperatorAdd, b, c)), "a-(b+c)"},
        {op(OperatorAdd, a, op(OperatorSubtract, b, c)), "a+b-c"},
        {op(OperatorAnd, op(OperatorNotEqual, a, b), c), "(a<>b)&c"},
        {op(OperatorAnd, op(OperatorEqual, a, b), c), "a=b&c"},
        {op(OperatorNotEqual, a, b), "a<>b"},
        {op(OperatorLessOrEqual, op(OperatorOr, a, b), c), "(a|b)<=c"},
        {Call(FunctionSqrt, op(OperatorNotEqual, a, b)), "SQRT(a<>b)"},
        {Call(FunctionNegate, op(OperatorAdd, a, b)), "-(a+b)"},
        {op(OperatorMultiply, Call(FunctionNegate, a), b), "-a*b"},
        {Call(FunctionNegate, op(OperatorMultiply, a, b)), "-a*b"},
        {Call(FunctionNot, op(OperatorSubtract, a, b)), "'(a-b)"},
        {Atan2(op(OperatorAdd, a, b), c), "ATAN2(a+b,c)"},
        {Call(FunctionLog10, op(OperatorMultiply, a, Constant(0.5))), "LOG10(a*0.5)"},
        {Constant(2.302585092994), "2.3026"},
        {Constant(1e300), "1e+300"},
        {Constant(3), "3"},
    };
    // Different trees may share one text: both groupings of a**b**c print alike, as do (-a)*b and
    // -(a*b). The text therefore cannot be relied on to recover the tree.
    for (const auto& row : rows)
        EXPECT_EQ(db.ExpressionText(row.root), row.text);
}

// Equal precedence needs parentheses only for a right operand under minus or divide, where
// dropping them would change the value: a-(b+c) is not a-b+c. Elsewhere only a strictly lower
// precedence needs them.
TEST(NeedsParentheses, LowerOrEqualOnTheRightOfMinusAndDivide)
{
    // A parent of -1 means there is no enclosing operator, so nothing is wrapped, not even
    // OperatorNotEqual, whose own precedence is -1. Under OperatorAnd it is wrapped, since -1 is
    // below 1.
    const struct {
        int operation, parent;
        bool right, expected;
    } rows[] = {
        {OperatorAdd, OperatorMultiply, false, true},  {OperatorMultiply, OperatorAdd, true, false},
        {OperatorAdd, OperatorSubtract, true, true},   {OperatorAdd, OperatorSubtract, false, false},
        {OperatorMultiply, OperatorDivide, true, true}, {OperatorMultiply, OperatorMultiply, true, false},
        {OperatorPower, OperatorPower, true, false},   {OperatorNotEqual, -1, false, false},
        {OperatorNotEqual, OperatorAnd, false, true},  {OperatorNotEqual, OperatorNotEqual, true, false},
        {OperatorAdd, -1, true, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NeedsParentheses(row.operation, row.parent, row.right), row.expected)
            << row.operation << " under " << row.parent << (row.right ? " right" : " left");
}

TEST_F(Printing, ExpandedFormSubstitutesDefinitions)
{
    // Q comes first because the definition of P needs its index. Expansion nests: P opens a
    // bracket with its name, and Q opens another inside it.
    const int q = Parameter("Q", Constant(3));
    const int p = Parameter("P", Op(OperatorMultiply, Constant(2), Append({ikParameter, q})));
    const int pRef = Append({ikParameter, p});
    EXPECT_EQ(db.ExpressionText(pRef, true), "[{P}2*[{Q}3]]");
    EXPECT_EQ(db.ExpressionText(pRef, false), "P");

    // A definition that refers to itself is marked where it recurs; one
    // without an expression stays a name.
    const int r = Parameter("R", -1);
    const int free = Parameter("F", -1);
    // The definition is filled in after creation because it must contain R's own index, which is
    // not known earlier.
    db.Parameters()[r].expression = Op(OperatorAdd, Append({ikParameter, r}), Append({ikParameter, free}));
    EXPECT_EQ(db.ExpressionText(Append({ikParameter, r}), true), "[{R}[!{R}]+F]");
    // The same parameter twice side by side is expanded twice.
    EXPECT_EQ(db.ExpressionText(Op(OperatorAdd, pRef, pRef), true), "[{P}2*[{Q}3]]+[{P}2*[{Q}3]]");
}

TEST_F(Printing, ExpressionLineAndValueLines)
{
    // x is used twice in the product and again inside k, yet gets a single value line.
    const int x = Variable("x", 1.5);
    const int product = Op(OperatorMultiply, x, x);
    // y is reached only through the definition of k, so its line shows that the listing follows
    // definitions. The value passed is 0.001 + 1.5 = 1.501, and k's line shows it before the
    // unexpanded definition. Variables have a value only.
    const int k = Parameter("k", Op(OperatorAdd, Variable("y", 0.001), x), 1.501);
    const int root = Op(OperatorSubtract, product, Append({ikParameter, k}));
    // Both calls write to the same listing, so their order fixes the expected text.
    db.PrintExpressionLine(root);
    db.PrintExpressionValues(root);
    EXPECT_EQ(listing.str(),
              "Expression: x*x-k;\n"
              "Values used in expression were as follows:\n"
              "k = 1.501 = y+x\n"
              "x = 1.5\n"
              "y = 1e-003\n"
              "\n");
}

TEST_F(Printing, ValueLinesOfAFunctionRecordListItsWrittenParameters)
{
    // Whether a function parameter is listed depends on which parameter the slot refers to, not on
    // its value: B and C both equal 1, but only C has a parameter of its own.
    DbFunction record;
    record.kind = FunctionSin;
    record.named[1] = Parameter("", Constant(0.25), 0.25);      // A
    record.named[2] = ConstantOne;                               // B: its default, the special constant 1
    record.named[3] = Parameter("", Constant(1), 1);             // C: written as 1 all the same
    record.named[7] = 8;                                         // L: the default -1e300
    db.Functions().push_back(record);
    db.names[{ikUserFunction, 0}] = "F";
    db.names[{ikUserFunctionSlope, 0}] = "VD.F";
    const int x = Variable("x", 2);
    // The argument's operand instruction is appended directly before the call that takes it, and
    // again before the slope.
    Append({ikOperand, x});
    const int value = Append({ikUserFunction, 0});
    Append({ikOperand, x});
    // The slope refers to the same record 0 as the value, so F.A and F.C are still listed once,
    // under the function's name and not under VD.F.
    const int slope = Append({ikUserFunctionSlope, 0});
    const int root = Op(OperatorAdd, value, slope);
    EXPECT_EQ(db.ExpressionText(root), "F(x)+VD.F(x)");
    db.PrintExpressionValues(root);
    EXPECT_EQ(listing.str(),
              "Values used in expression were as follows:\n"
              "F.A = 0.25 = 0.25\n"
              "F.C = 1 = 1\n"
              "x = 2\n"
              "\n");
}

}  // namespace

namespace {

using qor_solver::testing::BuiltDatabase;

// Both problems below end with these same element lines, so they differ only in their definitions.
const std::string Circuit = "R1 a, 0 = 1;\nJ1 a, 0 = 1;\n";

// The instruction that reads the named parameter, appended for printing.
int ReferenceTo(BuiltDatabase& built, const std::string& name)
{
    // This grows the instruction list of the built database. The new instruction is the last one,
    // so its index is the size less one.
    built.db.Instructions().push_back({ikParameter, built.db.FindParameter(built.Resolve(name), 0)});
    return static_cast<int>(built.db.Instructions().size()) - 1;
}

TEST(ProblemPrinting, ExpandedDefinitionsWithTheirNames)
{
    // The expected text matches the hand-built P and Q test, but here the definitions come from
    // problem source. A failed build stops the test before any name is looked up.
    BuiltDatabase built("*SYSTEM;\nQ = 3;\nP = 2*Q;\n" + Circuit + "*END;\n");
    ASSERT_TRUE(built.built) << built.Listing();
    EXPECT_EQ(built.db.ExpressionText(ReferenceTo(built, "P"), true), "[{P}2*[{Q}3]]");
}

TEST(ProblemPrinting, ValueLinesListEachReferenceOnce)
{
    BuiltDatabase built("*SYSTEM;\nx = 1.5;\ny = x*x;\n" + Circuit + "*END;\n");
    ASSERT_TRUE(built.built) << built.Listing();
    const int y = built.db.FindParameter(built.Resolve("y"), 0);
    // Passing y's expression instead of a reference to y keeps y itself out of the list. x is a
    // parameter here, so its line has both value and definition, unlike the plain variables above.
    built.db.PrintExpressionValues(built.db.Parameters()[y].expression);
    EXPECT_EQ(built.Listing(), "Values used in expression were as follows:\nx = 1.5 = 1.5\n\n");
}

}  // namespace
