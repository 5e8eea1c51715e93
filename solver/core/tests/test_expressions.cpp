// The expression compiler and evaluator of the equation database: the pool,
// folding, evaluation with its failure reports, and the parameter pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "language/Evaluate.h"
#include "language/SectionCommands.h"
#include "solver/core/tests/BuiltDatabase.h"
#include "solver/core/tests/ExpressionTestSupport.h"

using namespace qor_solver;
using expression_tests::ExpressionCodeTest;
using qor_solver::testing::BuiltDatabase;

namespace {

TEST(SpecialConstantIndex, ExactValuesOnly)
{
    const struct {
        double value;
        int index;
    } rows[] = {
        {0.0, 0},  {0.5, 1},  {1.0, 2},  {-1.0, 3}, {2.0, 4}, {-2.0, 5}, {2.302585092994, 6}, {1e300, 7},
        {-1e300, 8}, {3.7, 0}, {2.302585092994046, 0}, {-0.0, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SpecialConstantIndex(row.value), row.index) << row.value;
}

using ConstantPool = ExpressionCodeTest;

TEST_F(ConstantPool, FindsTheFirstEqualEntryAndAppendsTheRest)
{
    EXPECT_EQ(db.FindOrAppendConstant(0.5), 1);
    EXPECT_EQ(db.FindOrAppendConstant(-0.0), 0);
    EXPECT_EQ(db.Constants().size(), 9u);

    const int fresh = db.FindOrAppendConstant(3.7);
    EXPECT_EQ(fresh, 9);
    EXPECT_EQ(db.FindOrAppendConstant(3.7), fresh);

    // Entries that others append directly are found too, the first one first.
    db.Constants().push_back(42.0);
    db.Constants().push_back(42.0);
    EXPECT_EQ(db.FindOrAppendConstant(42.0), 10);

    // Not a number equals nothing: each gets an entry of its own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int first = db.FindOrAppendConstant(nan);
    EXPECT_NE(db.FindOrAppendConstant(nan), first);
}

TEST_F(ConstantPool, MinusZeroIsStoredAsZero)
{
    db.Constants().clear();
    EXPECT_EQ(db.FindOrAppendConstant(-0.0), 0);
    EXPECT_FALSE(std::signbit(db.Constants()[0]));
}

TEST_F(ConstantPool, ShrunkPoolIsIndexedAnew)
{
    EXPECT_EQ(db.FindOrAppendConstant(12.5), 9);
    db.Constants().resize(9);
    EXPECT_EQ(db.FindOrAppendConstant(7.0), 9);
    EXPECT_EQ(db.FindOrAppendConstant(12.5), 10);
}

using Folding = ExpressionCodeTest;

// 2*3+1: three constants and two operations of three instructions each.
TEST_F(Folding, RewritesEachFoldedOperationInPlace)
{
    const std::size_t before = db.Instructions().size();
    const int product = Op(OperatorMultiply, Constant(2), Constant(3));
    const int root = Op(OperatorAdd, product, Constant(1));
    ASSERT_EQ(db.Instructions().size() - before, 9u);

    EXPECT_EQ(db.FoldConstants(root), 7.0);
    EXPECT_EQ(db.Instructions().size() - before, 9u);
    const Instruction folded = db.Instructions()[product];
    ASSERT_EQ(folded.kind, ikConstant);
    EXPECT_EQ(db.Constants()[folded.value], 6.0);
    ASSERT_EQ(db.Instructions()[root].kind, ikConstant);
    EXPECT_EQ(db.Constants()[db.Instructions()[root].value], 7.0);
    // The constants 2 and 1 were the special ones: the pool grew by 3, 6 and 7.
    EXPECT_EQ(db.Constants().size(), 12u);
}

TEST_F(Folding, ConstantsAlreadyInThePoolAreFoundAgain)
{
    const int root = Op(OperatorDivide, Constant(1), Constant(2));
    const std::size_t size = db.Constants().size();
    EXPECT_EQ(db.FoldConstants(root), 0.5);
    EXPECT_EQ(db.Instructions()[root], (Instruction{ikConstant, 1}));
    EXPECT_EQ(db.Constants().size(), size);
}

TEST_F(Folding, ZeroTimesAnythingIsZeroButNotRewritten)
{
    const int x = Variable("x", 5);
    const int root = Op(OperatorMultiply, Constant(0), x);
    EXPECT_EQ(db.FoldConstants(root), 0.0);
    EXPECT_EQ(db.Instructions()[root], (Instruction{ikOperation, OperatorMultiply}));
    // x * 0 is not constant.
    EXPECT_EQ(db.FoldConstants(Op(OperatorMultiply, x, Constant(0))), UnsetValue);
}

TEST_F(Folding, FoldsConstantPartsBelowAVariable)
{
    const int inner = Op(OperatorMultiply, Constant(4), Constant(5));
    const int root = Op(OperatorAdd, Variable("x", 1), inner);
    EXPECT_EQ(db.FoldConstants(root), UnsetValue);
    EXPECT_EQ(db.Instructions()[root].kind, ikOperation);
    ASSERT_EQ(db.Instructions()[inner].kind, ikConstant);
    EXPECT_EQ(db.Constants()[db.Instructions()[inner].value], 20.0);
}

TEST_F(Folding, DomainErrorsFoldToTheirValueWithoutReport)
{
    const int root = Op(OperatorPower, Constant(-8), Constant(0.5));
    EXPECT_TRUE(std::isnan(db.FoldConstants(root)));
    EXPECT_EQ(db.Instructions()[root].kind, ikConstant);
    double value = 0;
    EXPECT_FALSE(Fails(root, &value));
    EXPECT_TRUE(std::isnan(value));
    // SQRT(-1) has no value at all: it stays as it is.
    const int call = Call(FunctionSqrt, Constant(-1));
    EXPECT_EQ(db.FoldConstants(call), UnsetValue);
    EXPECT_EQ(db.Instructions()[call].kind, ikFunction);
    EXPECT_EQ(listing.str(), "");
}

using Evaluation = ExpressionCodeTest;

TEST_F(Evaluation, ValuesAgreeWithTheSharedDefinitions)
{
    const int x = Variable("x", 0.3);
    const struct {
        int root;
        double expected;
    } rows[] = {
        {Op(OperatorDivide, Constant(1), Constant(0)), 1 / 1e-30},
        {Op(OperatorPower, Constant(0), Constant(-1)), 0.0},
        {Op(OperatorSubtract, Constant(7), x), 7 - 0.3},
        {Call(FunctionExp, x), std::exp(0.3)},
        {Call(FunctionNegate, x), -0.3},
        // ATAN2 gives the angle of the first argument over the second.
        {Atan2(Constant(1), Constant(2)), std::atan2(1.0, 2.0)},
        {Atan2(x, Constant(-1)), std::atan2(0.3, -1.0)},
    };
    for (const auto& row : rows) {
        double value = 0;
        EXPECT_FALSE(Fails(row.root, &value));
        EXPECT_EQ(value, row.expected);
        // Folding the constant ones gives the same double.
        if (db.FoldConstants(row.root) != UnsetValue) {
            EXPECT_EQ(db.EvaluateExpressionTree(row.root), row.expected);
        }
    }
    EXPECT_EQ(listing.str(), "");
}

TEST_F(Evaluation, PowerOfANegativeBaseReportsBothOperands)
{
    const int x = db.AppendParameter({-8, -1, SymbolRef(skDefinition, 0)});
    db.names[{ikParameter, x}] = "x";
    const int root = Op(OperatorPower, Append({ikParameter, x}), Constant(0.5));
    EXPECT_TRUE(Fails(root));
    EXPECT_EQ(listing.str(),
              "!Run-time error: Domain error in operation '**'\n"
              "Left operand: -8 = x\n"
              "Right operand: 0.5 = 0.5\n");
}

TEST_F(Evaluation, FunctionAndUserFunctionFailuresNameTheirArgument)
{
    EXPECT_TRUE(Fails(Call(FunctionSqrt, Op(OperatorSubtract, Constant(0), Constant(1)))));
    Append({ikOperand, Variable("y", 2.5)});
    EXPECT_TRUE(Fails(Append({ikUserFunction, 99})));  // no such record
    const int x = Constant(1);
    const int y = Constant(2);
    Append({ikOperand, x});
    Append({ikOperand, y});
    EXPECT_TRUE(Fails(Append({ikTable3DSlopeX, -1})));
    EXPECT_EQ(listing.str(),
              "!Run-time error: Domain error in function 'SQRT'\n"
              "Argument: -1 = 0-1\n"
              "!Run-time error: Domain error in user defined function '?'\n"
              "Argument: 2.5 = y\n"
              "!Run-time error: Domain error in user defined function '?'\n"
              "1st argument: 1 = 1\n"
              "2nd argument: 2 = 2\n");
}

TEST_F(Evaluation, ZeroTimesSkipsAFailingRightSide)
{
    const int failing = Call(FunctionSqrt, Constant(-1));
    double value = 1;
    EXPECT_FALSE(Fails(Op(OperatorMultiply, Constant(0), failing), &value));
    EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(Fails(Op(OperatorMultiply, failing, Constant(0))));
}

TEST_F(Evaluation, UnsetValueCountsAsFailure)
{
    // LIN has no value of its own outside a function record.
    EXPECT_TRUE(Fails(Call(FunctionLin, Constant(1))));
    const int unset = Constant(UnsetValue);
    EXPECT_TRUE(Fails(Op(OperatorAdd, unset, Constant(1))));
}

TEST_F(Evaluation, FirstFailureIsTheLeftmost)
{
    const int left = Call(FunctionLog, Constant(-1));
    const int right = Call(FunctionSqrt, Constant(-1));
    EXPECT_TRUE(Fails(Op(OperatorAdd, left, right)));
    EXPECT_EQ(listing.str().find("'SQRT'"), std::string::npos);
    EXPECT_NE(listing.str().find("'LOG'"), std::string::npos);
}

// Derivative code reaches instructions along many paths: each level here
// refers to the one below twice, so the plain recursion would take 2^200
// steps. The references are read once per pass.
TEST_F(Evaluation, SharedOperandsAreEvaluatedOncePerPass)
{
    int level = Variable("x", 1.5);
    for (int k = 0; k < 200; ++k)
        level = Op(OperatorAdd, level, level);
    EXPECT_EQ(db.EvaluateExpressionTree(level), std::ldexp(1.5, 200));
    EXPECT_EQ(db.valueReads, 1);
    // A new pass reads the current value.
    db.values[{ikVariable, 1}] = 2;
    EXPECT_EQ(db.EvaluateExpressionTree(level), std::ldexp(2.0, 200));
    EXPECT_EQ(db.valueReads, 2);
    // Folding walks the same code once as well.
    EXPECT_EQ(db.FoldConstants(level), UnsetValue);
}

// Code cut off and replaced by other code between two passes.
TEST_F(Evaluation, SharingStaysLinearAfterTheListWasCutAndGrownAgain)
{
    const int x = Variable("x", 1);
    int chain = x;
    for (int k = 0; k < 300; ++k)
        chain = Op(OperatorAdd, chain, x);
    EXPECT_EQ(db.EvaluateExpressionTree(chain), 301.0);
    db.Instructions().resize(static_cast<std::size_t>(x) + 1);
    int level = x;
    for (int k = 0; k < 400; ++k)
        level = Op(OperatorAdd, level, level);
    EXPECT_EQ(db.EvaluateExpressionTree(level), std::ldexp(1.0, 400));
    EXPECT_EQ(db.EvaluateExpressionTree(level), std::ldexp(1.0, 400));
}

TEST_F(Evaluation, LongChainsNeedNoDeepRecursion)
{
    int chain = Constant(1);
    const int x = Variable("x", 1);
    for (int k = 0; k < 200000; ++k)
        chain = Op(OperatorAdd, chain, x);
    EXPECT_EQ(db.EvaluateExpressionTree(chain), 200001.0);
    EXPECT_EQ(db.FoldConstants(chain), UnsetValue);
    EXPECT_EQ(db.ExpressionText(chain).size(), 2 * 200000u + 1);
}

using ParameterPass = ExpressionCodeTest;

TEST_F(ParameterPass, TableOrderWithSkippedIndependentAndSweptParameters)
{
    const int b = Parameter("b", Constant(5));
    const int a = Parameter("a", Op(OperatorAdd, Append({ikParameter, b}), Constant(1)));
    const int early = Parameter("e", -1);
    const int late = Parameter("l", Constant(8), 1);
    db.Parameters()[early].expression = Append({ikParameter, late});
    const int swept = Parameter("s", Constant(9), 3);
    const int independent = Parameter("t", Constant(9), 4);
    DesiredVariable sweep;
    sweep.kind = ikParameter;
    sweep.index = swept;
    db.SetSweepParameter(sweep);
    DesiredVariable variable;
    variable.kind = ikParameter;
    variable.index = independent;
    db.SetIndependentVariable(variable);

    ASSERT_TRUE(db.EvaluateParameters());
    // a comes after b: it sees the new b at once; e comes before l and sees
    // the old l until the next pass.
    const std::vector<std::pair<int, double>> expected = {
        {b, 5}, {a, 6}, {early, 1}, {late, 8}, {swept, 3}, {independent, 4}};
    for (const auto& [parameter, value] : expected)
        EXPECT_EQ(db.Parameters()[parameter].value, value) << db.names[{ikParameter, parameter}];
    for (int k = 0; k < SpecialConstantCount; ++k)
        EXPECT_EQ(db.Parameters()[k].value, SpecialConstants[k]);
    ASSERT_TRUE(db.EvaluateParameters());
    EXPECT_EQ(db.Parameters()[early].value, 8.0);
    EXPECT_EQ(listing.str(), "");
}

// Parameters of constant code are kept between passes; every change made
// outside a pass (MODIFY, a peer's setting, the swept and independent
// values) reaches them and whatever depends on them at the next pass.
TEST(FixedParameters, FollowEveryChangeMadeOutsideThePass)
{
    BuiltDatabase b("*SYSTEM;\nk = 2;\nm = k*3;\nn = m + k;\nw = 2*TIME + m;\nE1 a = n;\nR1 a = 1;\n*END;\n");
    ASSERT_TRUE(b.built) << b.Listing();
    CSolverDatabase& db = b.db;
    const auto values = [&] {
        std::vector<double> result;
        for (const char* name : {"k", "m", "n", "w"})
            result.push_back(db.GetParameter(b.Resolve(name)));
        return result;
    };
    const auto pass = [&] {
        EXPECT_TRUE(db.EvaluateParameters());
        return values();
    };
    EXPECT_EQ(pass(), (std::vector<double>{2, 6, 8, 6}));
    EXPECT_EQ(pass(), (std::vector<double>{2, 6, 8, 6}));
    db.SetParameter(b.Resolve("k"), 5);
    EXPECT_EQ(pass(), (std::vector<double>{5, 15, 20, 15}));
    EXPECT_TRUE(db.SetValueByName("k", 7));
    EXPECT_EQ(pass(), (std::vector<double>{7, 21, 28, 21}));

    DesiredVariable time;
    time.kind = ikTime;
    db.SetIndependentVariable(time);
    db.GetIndependentVariableValueRef() = 1.5;
    EXPECT_EQ(pass(), (std::vector<double>{7, 21, 28, 24}));
    db.GetIndependentVariableValueRef() = 2;
    EXPECT_EQ(pass(), (std::vector<double>{7, 21, 28, 25}));

    DesiredVariable sweep;
    sweep.kind = ikParameter;
    sweep.index = db.FindParameter(b.Resolve("k"), 0);
    db.SetSweepParameter(sweep);
    for (const double k : {4.0, 10.0}) {
        db.GetSweepParameterValueRef() = k;
        EXPECT_EQ(pass(), (std::vector<double>{k, 3 * k, 4 * k, 4 + 3 * k})) << k;
    }
    // Without the sweep the parameter has its own code again.
    db.SetSweepParameter(DesiredVariable{});
    EXPECT_EQ(pass(), (std::vector<double>{7, 21, 28, 25}));
}

// One pass with the tapes and one by the recursion (whose tables handed out
// keep it from making tapes): the same outcome, and every parameter the same
// to the bit.
void ExpectPassAsTheRecursion(BuiltDatabase& tapes, BuiltDatabase& recursion, std::size_t parameters, std::size_t pass)
{
    ASSERT_EQ(parameters, recursion.db.Parameters().size());
    const bool taped = tapes.db.EvaluateParameters();
    ASSERT_EQ(taped, recursion.db.EvaluateParameters()) << "pass " << pass;
    for (std::size_t p = 0; p < parameters; ++p) {
        const double mine = tapes.db.GetParameterValue(static_cast<int>(p));
        const double theirs = recursion.db.GetParameterValue(static_cast<int>(p));
        EXPECT_EQ(std::bit_cast<uint64_t>(mine), std::bit_cast<uint64_t>(theirs))
            << "pass " << pass << ", parameter " << p << ": " << mine << " against " << theirs;
    }
}

// From the third pass on, a pass runs the parameters' code from flat tapes
// and remembers a function record's results by argument. The database
// "recursion" is handed its parameter table before each pass, so it keeps
// nothing and every pass runs the recursion: both must agree bit for bit,
// fail at the same pass with the same report, and follow a table value set
// between passes. The code holds an ATAN2 (operands taken the other way
// round), a record called for its value and for slopes, one whose table
// changes at every pass, a standard function with limits, shared code,
// 0 * X where X fails and 0 * X where X < 0 (+0, not -0), a device whose
// current and slopes take EXP of one argument (clamped in some passes), one
// whose slopes read that argument again beside the EXP, a quotient
// whose denominator is exactly 0 in some passes, and a device whose code
// and slopes hold parts that read only kept parameters (IS / BF, and a LOG
// of them that fails where 0 * X spares it) beside a parameter that is
// evaluated at every pass: only the parts that read kept parameters are
// formed once for the tapes. Code written alike in several devices is formed
// once a pass; code that differs only in the order of its operands or in a
// constant (J6 beside J3) is not alike.
TEST(ParameterTapes, AgreeWithTheRecursionBitForBit)
{
    const std::string text =
        "*SYSTEM;\nk = 0.5;\nF / TAB / -1, -2, 0, 0, k, 1, 2, 3;\nG / SIN / C = 2, L = -1, U = 1;\n"
        "P / POLY / 1, k, 2;\nE1 s = 1;\nR1 s, a = 1;\nJ1 a, 0 = F(V.a - V.b) + G(V.a) * P(V.b);\n"
        "R2 a, b = 2;\nJ2 b, 0 = (ABS(V.b - 0.5) + V.b - 0.5) * LOG(-V.b) + F(V.a - V.b)**2;\n"
        "w = ATAN2(V.a, V.b + 2) * k;\nz = (ABS(V.b - 0.5) + V.b - 0.5) * (V.b - 1);\n"
        "q = 1 + V.a;\nH / TAB / 0, 0, 1, q;\nh = H(k) + H(k);\n"
        "J3 b, 0 = 1e-14 * (EXP((V.a - V.b) / 0.025) - 1) + V.b / (V.a - 0.45) - EXP(-V.a);\n"
        "J4 a, 0 = EXP(V.a * V.b) * (V.a * V.b) * 1e-3;\nIS = 1e-14;\nBF = 50 * k;\nVT = 0.025 + k / 100;\n"
        "u = V.a * V.b;\nJ5 b, a = IS / BF * (EXP((V.a - V.b) / VT) - 1) + V.b * (0 * LOG(k - 1)) + SQRT(BF) * u;\n"
        "J6 a, b = 1e-14 * (EXP((V.b - V.a) / 0.025) - 1) + 1e-14 * (EXP((V.a - V.b) / 0.026) - 1);\n*END;\n";
    BuiltDatabase tapes(text);
    BuiltDatabase recursion(text);
    ASSERT_TRUE(tapes.built) << tapes.Listing();
    ASSERT_TRUE(recursion.built) << recursion.Listing();
    const std::size_t parameters = tapes.db.Parameters().size();
    ASSERT_EQ(parameters, recursion.db.Parameters().size());
    ASSERT_GT(parameters, 20u);  // the slopes of J1 and J2 are parameters of their own
    const std::size_t variables = tapes.db.SolvedVariables().size();
    const auto a = static_cast<std::size_t>(tapes.Variable(tapes.Resolve("a")));
    const auto b = static_cast<std::size_t>(tapes.Variable(tapes.Resolve("b")));
    ASSERT_LT(std::max(a, b), variables);

    // Node values per pass: 0 <= b <= 0.5 spares LOG(-b) by 0 * X; b = 0.6 fails in it.
    const struct {
        double a, b;
        const char* setK;  // a table value set before the pass
    } passes[] = {{0.3, -0.2, nullptr},  {0.7, -0.1, nullptr},   {-0.4, -0.3, nullptr},  {1.6, 0.25, nullptr},
                  {0.45, -0.05, nullptr}, {0.45, -0.05, "0.25"}, {0.45, -0.05, nullptr}, {0.2, 0.0, nullptr},
                  {-1.5, -2.5, nullptr},  {0.9, -0.6, nullptr},  {0.6, 0.4, nullptr},    {0.6, 0.6, nullptr}};
    for (std::size_t pass = 0; pass < std::size(passes); ++pass) {
        for (BuiltDatabase* built : {&tapes, &recursion}) {
            auto& solved = built->db.SolvedVariables();
            for (std::size_t i = 1; i < variables; ++i)
                solved[i].value = 0.01 * static_cast<double>(i);
            solved[a].value = passes[pass].a;
            solved[b].value = passes[pass].b;
            if (passes[pass].setK) {
                EXPECT_TRUE(built->db.SetValueByName("k", std::stod(passes[pass].setK)));
            }
        }
        ExpectPassAsTheRecursion(tapes, recursion, parameters, pass);
    }
    // The last pass failed in LOG(-V.b) where 0 * X no longer spares it.
    const std::string report = tapes.Listing();
    EXPECT_NE(report.find("Domain error in function 'LOG'"), std::string::npos) << report;
    EXPECT_EQ(report, recursion.Listing());
}

// Seven instances of one device run as groups, a step over all instances at
// a time (seven: the last pair of a group is half full); the last has a
// terminal on the reference node, which reads 0 even where the table's first
// row holds another value. Its first current reads a parameter of its own
// formed in the pass, and its third reads the first's current, so their
// tapes wait for those; one tape divides by a solved difference, exactly 0
// in one instance in some passes; an instance's EXP is clamped in some
// passes; and where LOG of a value that is not positive is spared by 0 * X
// in one instance the tapes of the pass run again in order. Every value
// agrees bit for bit with the recursion's, and a pass that fails reports as
// the recursion does.
TEST(ParameterTapes, DevicesOfOneShapeAgreeWithTheRecursionBitForBit)
{
    std::string text =
        "*SYSTEM;\nDEFMAC D c, a / IS = 1e-14, VT = 0.025, K = 1;\ng = (V.a - V.c) * K;\n"
        "J1 a, c = IS * (EXP((V.a - V.c) / VT) - 1) + g * 1e-3;\n"
        "J2 a, c = 1e-3 * V.a / (V.c - 0.5) + (ABS(V.c - 0.5) + V.c - 0.5) * LOG(-V.c);\n"
        "J3 a, c = 2 * I.J1;\nEO@;\n"
        "E1 a1 = 1;\n";
    constexpr int instances = 7;
    for (int i = 1; i <= instances; ++i) {
        const std::string n = std::to_string(i);
        const bool grounded = i == instances;
        text += "X" + n + " > @ D " + (grounded ? "0" : "c" + n) + ", a" + n + " / K = " + n + ";\n";
        if (!grounded)
            text += "R" + n + " c" + n + " = 1;\n";
        if (i > 1)
            text += "RA" + n + " a" + std::to_string(i - 1) + ", a" + n + " = 1;\n";
    }
    text += "*END;\n";
    BuiltDatabase tapes(text);
    BuiltDatabase recursion(text);
    ASSERT_TRUE(tapes.built) << tapes.Listing();
    ASSERT_TRUE(recursion.built) << recursion.Listing();
    const std::size_t parameters = tapes.db.Parameters().size();
    std::vector<std::size_t> c, a;
    for (int i = 1; i <= instances; ++i) {
        if (i < instances)
            c.push_back(static_cast<std::size_t>(tapes.Variable(tapes.Resolve("c" + std::to_string(i)))));
        a.push_back(static_cast<std::size_t>(tapes.Variable(tapes.Resolve("a" + std::to_string(i)))));
    }
    // The node values of each pass: c of instance i is c0 + i * dc, a is a0
    // + i * da; special puts c of instance 3 at a value of its own; ground
    // is written into the table's first row.
    const struct {
        double c0, dc, a0, da;
        double special;  // NaN: none
        double ground;
    } passes[] = {
        {-0.9, 0.1, 0.2, 0.05, NAN, 0.0},  {-0.8, 0.05, 0.1, -0.02, NAN, 0.0}, {-0.9, 0.1, 0.2, 0.05, NAN, 0.25},
        {-0.9, 0.1, 0.2, 0.05, 0.0, 0.0},  {-0.9, 0.1, 0.2, 0.05, NAN, 0.0},   {-0.9, 0.1, 0.2, 0.05, 0.5, 0.0},
        {-3.0, 0.0, 0.1, 0.01, NAN, 0.0},  {-0.5, 0.05, 0.3, 0.0, NAN, 0.0},   {-0.9, 0.1, 0.2, 0.05, 0.7, 0.0},
    };
    for (std::size_t pass = 0; pass < std::size(passes); ++pass) {
        for (BuiltDatabase* built : {&tapes, &recursion}) {
            auto& solved = built->db.SolvedVariables();
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (i < c.size())
                    solved[c[i]].value = passes[pass].c0 + static_cast<double>(i) * passes[pass].dc;
                solved[a[i]].value = passes[pass].a0 + static_cast<double>(i) * passes[pass].da;
            }
            solved[0].value = passes[pass].ground;
            if (!std::isnan(passes[pass].special))
                solved[c[2]].value = passes[pass].special;
        }
        ExpectPassAsTheRecursion(tapes, recursion, parameters, pass);
    }
    // The last pass failed in LOG where 0 * X no longer spares it.
    const std::string report = tapes.Listing();
    EXPECT_NE(report.find("Domain error in function 'LOG'"), std::string::npos) << report;
    EXPECT_EQ(report, recursion.Listing());
}

TEST_F(ParameterPass, EvalListingWritesEachValue)
{
    problem->listOptions[loEval] = true;
    Parameter("p", Op(OperatorMultiply, Constant(2), Constant(3)));
    ASSERT_TRUE(db.EvaluateParameters());
    const std::string text = listing.str();
    // The nine special constants come first.
    EXPECT_EQ(text.rfind("Expression 0\nwas evaluated to   0.000000e+000\nExpression 0.5\n", 0), 0u) << text;
    const std::string last = "Expression 2*3\nwas evaluated to   6.000000e+000\n";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST_F(ParameterPass, FailureListsTheExpressionAndItsValues)
{
    const int x = Parameter("x", Constant(-1));
    const int y = Parameter("y", -1, 4);
    db.values[{ikVariable, 7}] = 0.25;
    db.names[{ikVariable, 7}] = "v";
    const int sum = Op(OperatorAdd, Append({ikParameter, y}), Append({ikVariable, 7}));
    const int root = Op(OperatorMultiply, sum, Call(FunctionSqrt, Append({ikParameter, x})));
    Parameter("f", root);
    EXPECT_FALSE(db.EvaluateParameters());
    EXPECT_EQ(listing.str(),
              "!Run-time error: Domain error in function 'SQRT'\n"
              "Argument: -1 = x\n"
              "!Run-time error: Evaluation of the following expression failed:\n"
              "Expression: (y+v)*SQRT(x);\n"
              "Values used in expression were as follows:\n"
              "x = -1 = -1\n"
              "v = 0.25\n"
              "y = 4 = 4\n"
              "\n");
}

}  // namespace

// ---- Expressions of parsed problems ------------------------------------------------------------

namespace {

const char* const ExpressionCircuit = "R1 a, 0 = 1;\nJ1 a, 0 = 1;\n";

std::string Problem(const std::string& definitions, const std::string& analysis = "")
{
    return "*SYSTEM;\n" + definitions + ExpressionCircuit + analysis + "*END;\n";
}

int ParameterOf(BuiltDatabase& built, const std::string& name)
{
    return built.db.FindParameter(built.Resolve(name), 0);
}

// The values of the TR commands' end points, in command order.
std::vector<int> TrEndExpressions(const CProblemInfo& problem)
{
    std::vector<int> roots;
    for (const CSectionCommand* command : problem.commands)
        if (const auto* tr = dynamic_cast<const CTrCommand*>(command))
            roots.push_back(tr->firstTo.expression);
    return roots;
}

TEST(ProblemExpressions, SumOfAProductCompilesToNineInstructionsAndFoldsToItsRoot)
{
    BuiltDatabase built("*LIST EXPRESS;\n" + Problem("P = 2*3+1;\n"));
    ASSERT_TRUE(built.built) << built.Listing();
    EXPECT_EQ(built.db.GetParameterValue(ParameterOf(built, "P")), 7.0);
    EXPECT_EQ(built.Listing().rfind("before PE: Expression: 2*3+1;\n after PE: Expression: 7;\n", 0), 0u)
        << built.Listing();

    // Compiled again: one instruction per constant, three per operation.
    const int node = built.System().definitions[0]->value.expression;
    const int start = static_cast<int>(built.db.Instructions().size());
    const std::size_t poolSize = built.db.Constants().size();
    const int root = built.db.CompileAndFold(node, -1, 0);
    ASSERT_EQ(built.db.Instructions().size(), static_cast<std::size_t>(start + 9));
    EXPECT_EQ(root, start + 8);
    const auto constantAt = [&built](int i) {
        const Instruction instruction = built.db.Instructions()[i];
        return instruction.kind == ikConstant ? built.db.Constants()[instruction.value] : UnsetValue;
    };
    EXPECT_EQ(constantAt(start + 4), 6.0);
    EXPECT_EQ(constantAt(root), 7.0);
    EXPECT_EQ(built.db.Constants().size(), poolSize);  // 2, 3, 1, 6 and 7 are there already
    EXPECT_EQ(built.db.CompileAndFold(-1, ConstantOne, 0), ConstantOne);
}

TEST(ProblemExpressions, CallsRandomSourcesAndDerivativesCompileToTheirInstructions)
{
    BuiltDatabase built(
        Problem("x = 3;\nF / POLY / 1, 0, 2;\ny = F(x);\nu = UNIFORM(1, 2, 0.5);\nw = NORMAL(0, 1, 0.25);\n"
                "d = (a*a*a) % a;\n"));
    ASSERT_TRUE(built.built) << built.Listing();
    CSolverDatabase& db = built.db;
    const auto rootOf = [&](const std::string& name) {
        return db.Instructions()[db.Parameters()[ParameterOf(built, name)].expression];
    };
    EXPECT_EQ(rootOf("y"), (Instruction{ikUserFunction, 0}));
    EXPECT_EQ(db.GetParameterValue(ParameterOf(built, "y")), 19.0);

    // One random source per call, its arguments as parameters in order.
    EXPECT_EQ(rootOf("u"), (Instruction{ikRandom, 0}));
    EXPECT_EQ(rootOf("w"), (Instruction{ikRandom, 1}));
    ASSERT_EQ(db.RandomSources().size(), 2u);
    const struct {
        int distribution;
        double arguments[3];
    } sources[] = {{0, {1, 2, 0.5}}, {1, {0, 1, 0.25}}};
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(db.RandomSources()[r].distribution, sources[r].distribution);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(db.GetParameterValue(db.RandomSources()[r].arguments[k]), sources[r].arguments[k]);
    }

    // "%" compiles to the derivative: 3a² at a = 2.
    const int a = built.Variable(built.Resolve("a"));
    ASSERT_GT(a, 0);
    db.SolvedVariables()[a].value = 2;
    EXPECT_EQ(db.EvaluateExpressionTree(db.Parameters()[ParameterOf(built, "d")].expression), 12.0);
}

TEST(ProblemExpressions, PowerOfANegativeParameterFailsTheBuild)
{
    BuiltDatabase built(Problem("x = -8;\ny = x**0.5;\n"));
    EXPECT_FALSE(built.built);
    const std::string report =
        "!Run-time error: Domain error in operation '**'\n"
        "Left operand: -8 = x\n"
        "Right operand: 0.5 = 0.5\n"
        "!Run-time error: Evaluation of the following expression failed:\n"
        "Expression: x**0.5;\n"
        "Values used in expression were as follows:\n"
        "x = -8 = -8\n"
        "\n";
    // Build evaluates the parameters twice; each pass reports.
    EXPECT_EQ(built.Listing(), report + report);
}

TEST(ProblemExpressions, ConstantDomainErrorsFoldSilentlyOrReport)
{
    BuiltDatabase folded(Problem("y = (-8)**0.5;\n"));
    EXPECT_TRUE(folded.built);
    EXPECT_TRUE(std::isnan(folded.db.GetParameterValue(ParameterOf(folded, "y"))));
    EXPECT_EQ(folded.Listing(), "");

    BuiltDatabase root(Problem("z = SQRT(-1);\n"));
    EXPECT_FALSE(root.built);
    EXPECT_EQ(root.Listing().substr(0, root.Listing().size() / 2),
              "!Run-time error: Domain error in function 'SQRT'\n"
              "Argument: -1 = -1\n"
              "!Run-time error: Evaluation of the following expression failed:\n"
              "Expression: SQRT(-1);\n"
              "Values used in expression were as follows:\n"
              "\n");
}

TEST(ProblemExpressions, TemporaryEvaluationLeavesEveryTableAsLongAsBefore)
{
    BuiltDatabase built(Problem("x = -1;\n", "*TR;\nTR 0 2.75*4;\nRUN;\nTR 0 UNIFORM(1, 2, 0.5)*3.25;\nRUN;\n"
                                              "TR 0 SQRT(x)*3.25;\nRUN;\n"));
    ASSERT_TRUE(built.built) << built.Listing();
    const std::vector<int> roots = TrEndExpressions(*built.problem);
    ASSERT_EQ(roots.size(), 3u);
    CSolverDatabase& db = built.db;
    const auto sizes = [&db] {
        return std::vector<std::size_t>{db.Instructions().size(), db.Parameters().size(), db.RandomSources().size(),
                                        db.Constants().size()};
    };
    const std::vector<std::size_t> before = sizes();

    EXPECT_EQ(db.EvaluateExpression(roots[0], 0), 11.0);
    EXPECT_EQ(sizes(), before);
    // The random source made for the expression reads its own arguments.
    const double drawn = db.EvaluateExpression(roots[1], 0);
    EXPECT_GE(drawn, 3.25);
    EXPECT_LE(drawn, 6.5);
    EXPECT_EQ(sizes(), before);
    // A failure leaves nothing behind either.
    bool failed = false;
    try {
        db.EvaluateExpression(roots[2], 0);
    } catch (CEvalFailureException* failure) {
        delete failure;
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(sizes(), before);
    // The constants it appended are gone from the pool's index as well.
    EXPECT_EQ(db.FindOrAppendConstant(2.75), static_cast<int>(before[3]));
    EXPECT_EQ(db.FindOrAppendConstant(3.25), static_cast<int>(before[3]) + 1);
    // A value that was not written is the constant 0.
    EXPECT_EQ(db.EvaluateExpression(-1, 0), 0.0);
}

}  // namespace

// A random signal whose step does not advance fails as a function would
// once a run has started it, standing alone as much as inside an operation,
// instead of passing on a marker value.
TEST(ProblemExpressions, RandomSignalWithoutStepFails)
{
    for (const char* definition : {"u = UNIFORM(0, 1, 0);\n", "u = 1 + NORMAL(0, 1, -1);\n"}) {
        BuiltDatabase built(Problem(definition));
        ASSERT_TRUE(built.built) << definition << built.Listing();
        built.db.AdvanceRandomSources(0.0);
        built.db.TimeRef() = 1.0;
        EXPECT_FALSE(built.db.EvaluateParameters()) << definition;
        const std::string listing = built.Listing();
        const bool normal = std::string(definition).find("NORMAL") != std::string::npos;
        EXPECT_NE(listing.find(normal ? "Domain error in function 'NORMAL'" : "Domain error in function 'UNIFORM'"),
                  std::string::npos)
            << listing;
        EXPECT_NE(listing.find(normal ? "Step: -1" : "Step: 0"), std::string::npos) << listing;
    }
}

// The evaluation at an accepted point leaves out the slopes that only the
// matrix's columns read and whose tapes cannot fail at bounded values (the
// EXP devices', and a slope by the reference node, which nothing reads);
// what it forms, the right-hand side and the residual among
// it, agrees bit for bit with a whole evaluation, and the completion forms
// the rest as that evaluation does. Slopes whose tapes could fail (a
// quotient by a solved value, a standard function) are always formed, so a
// failing pass fails at the same parameter with the same report. A solved
// value beyond the bound leaves nothing out.
TEST(ParameterTapes, AcceptanceLeavesOutOnlyWhatTheMatrixReads)
{
    const std::string text =
        "*SYSTEM;\nk = 0.5;\nE1 s = 1;\nR1 s, a = 1;\nR2 a, b = 2;\n"
        "J1 b, 0 = 1e-14 * (EXP((V.a - V.b) / 0.025) - 1);\n"
        "J2 a, 0 = 2e-14 * (EXP(V.a / 0.03) - 1) + k * V.a * V.b;\n"
        "J3 b, 0 = V.b / (V.a - 0.45) + (ABS(V.b - 0.5) + V.b - 0.5) * LOG(-V.b);\n"
        "J4 a, 0 = 1e-15 * (EXP((V.a - V.0) / 0.03) - 1);\n*END;\n";
    BuiltDatabase leaving(text);
    BuiltDatabase whole(text);
    ASSERT_TRUE(leaving.built) << leaving.Listing();
    ASSERT_TRUE(whole.built) << whole.Listing();
    const std::size_t parameters = leaving.db.Parameters().size();
    ASSERT_EQ(parameters, whole.db.Parameters().size());
    const std::size_t variables = leaving.db.SolvedVariables().size();
    const auto a = static_cast<std::size_t>(leaving.Variable(leaving.Resolve("a")));
    const auto b = static_cast<std::size_t>(leaving.Variable(leaving.Resolve("b")));
    ASSERT_LT(std::max(a, b), variables);
    const auto set = [&](BuiltDatabase& built, double va, double vb) {
        auto& solved = built.db.SolvedVariables();
        for (std::size_t i = 1; i < variables; ++i)
            solved[i].value = 0.01 * static_cast<double>(i);
        solved[a].value = va;
        solved[b].value = vb;
    };
    const auto bits = [](double x) { return std::bit_cast<uint64_t>(x); };
    // The tapes are made by the second pass.
    for (int warm = 0; warm < 3; ++warm) {
        set(leaving, 0.1, -0.1);
        set(whole, 0.1, -0.1);
        ASSERT_TRUE(leaving.db.EvaluateParameters());
        ASSERT_TRUE(whole.db.EvaluateParameters());
    }
    const struct {
        double a, b;
        bool bounded;
    } passes[] = {{0.3, -0.2, true}, {0.7, -0.1, true}, {0.45, -0.05, true}, {-1.5, -2.5, true},
                  {2e30, -0.3, false}, {0.9, -0.6, true}, {0.6, 0.4, true}, {0.6, 0.6, true}};
    std::size_t leftOut = 0;
    for (std::size_t pass = 0; pass < std::size(passes); ++pass) {
        set(leaving, passes[pass].a, passes[pass].b);
        set(whole, passes[pass].a, passes[pass].b);
        const bool formed = whole.db.EvaluateParameters();
        ASSERT_EQ(leaving.db.EvaluateParametersAtAcceptance(), formed) << "pass " << pass;
        if (!formed)
            break;
        std::vector<double> residual, scale, wholeResidual, wholeScale;
        leaving.db.GetResidual(residual, scale);
        whole.db.GetResidual(wholeResidual, wholeScale);
        ASSERT_EQ(residual.size(), wholeResidual.size());
        for (std::size_t i = 0; i < residual.size(); ++i) {
            EXPECT_EQ(bits(residual[i]), bits(wholeResidual[i])) << "pass " << pass << ", row " << i;
            EXPECT_EQ(bits(scale[i]), bits(wholeScale[i])) << "pass " << pass << ", row " << i;
        }
        std::size_t differing = 0;
        for (std::size_t p = 0; p < parameters; ++p)
            differing += bits(leaving.db.GetParameterValue(static_cast<int>(p))) !=
                         bits(whole.db.GetParameterValue(static_cast<int>(p)));
        if (!passes[pass].bounded) {
            EXPECT_EQ(differing, 0u) << "pass " << pass;
        }
        leftOut += differing;
        leaving.db.CompleteParameters();
        for (std::size_t p = 0; p < parameters; ++p)
            EXPECT_EQ(bits(leaving.db.GetParameterValue(static_cast<int>(p))),
                      bits(whole.db.GetParameterValue(static_cast<int>(p))))
                << "pass " << pass << ", parameter " << p;
        // Completed once: a second completion changes nothing.
        leaving.db.CompleteParameters();
    }
    EXPECT_GT(leftOut, 0u);
    // The last pass failed in LOG(-V.b), in both with the same report.
    const std::string report = leaving.Listing();
    EXPECT_NE(report.find("Domain error in function 'LOG'"), std::string::npos) << report;
    EXPECT_EQ(report, whole.Listing());
}

// The matrix's readers form what an evaluation at acceptance left out
// before they read, with the values that evaluation saw: a caller that
// moves the solved values without evaluating reads the matrix of the
// accepted point, as a whole evaluation there forms it, and finds its
// values where it put them.
TEST(ParameterTapes, MatrixReadersFormWhatAcceptanceLeftOut)
{
    const std::string text = "*SYSTEM;\nE1 s = 1;\nR1 s, a = 1;\nR2 a, b = 2;\n"
                             "J1 b, 0 = 1e-14 * (EXP((V.a - V.b) / 0.025) - 1);\n"
                             "J2 a, 0 = 2e-14 * (EXP(V.a / 0.03) - 1) + 0.5 * V.a * V.b;\n*END;\n";
    BuiltDatabase leaving(text);
    BuiltDatabase whole(text);
    ASSERT_TRUE(leaving.built) << leaving.Listing();
    ASSERT_TRUE(whole.built) << whole.Listing();
    const auto bits = [](double x) { return std::bit_cast<uint64_t>(x); };
    const std::size_t variables = leaving.db.SolvedVariables().size();
    const int n = leaving.db.GetSize();
    // Taken before the tapes are made: the table handed out whole unmakes them.
    const std::size_t parameters = leaving.db.Parameters().size();
    const auto leftOut = [&] {
        std::size_t differing = 0;
        for (std::size_t p = 0; p < parameters; ++p)
            differing += bits(leaving.db.GetParameterValue(static_cast<int>(p))) !=
                         bits(whole.db.GetParameterValue(static_cast<int>(p)));
        return differing;
    };
    const auto set = [&](BuiltDatabase& built, double shift) {
        auto& solved = built.db.SolvedVariables();
        for (std::size_t i = 1; i < variables; ++i)
            solved[i].value = 0.1 * static_cast<double>(i) + shift;
    };
    const auto expectSameColumns = [&](const char* when) {
        SCOPED_TRACE(when);
        std::vector<int> rows, wholeRows;
        std::vector<double> values, wholeValues;
        for (int k = 0; k < n; ++k) {
            static_cast<TSLEDataInterface<double>&>(leaving.db).GetSparseVector(k, rows, values);
            static_cast<TSLEDataInterface<double>&>(whole.db).GetSparseVector(k, wholeRows, wholeValues);
            ASSERT_EQ(rows, wholeRows) << "column " << k;
            for (std::size_t e = 0; e < values.size(); ++e)
                EXPECT_EQ(bits(values[e]), bits(wholeValues[e])) << "column " << k << ", row " << rows[e];
        }
    };
    // The tapes are made by the second pass.
    for (int warm = 0; warm < 3; ++warm) {
        set(leaving, 0.0);
        set(whole, 0.0);
        ASSERT_TRUE(leaving.db.EvaluateParameters());
        ASSERT_TRUE(whole.db.EvaluateParameters());
    }
    set(leaving, 0.3);
    set(whole, 0.3);
    ASSERT_TRUE(whole.db.EvaluateParameters());
    ASSERT_TRUE(leaving.db.EvaluateParametersAtAcceptance());
    ASSERT_GT(leftOut(), 0u);
    expectSameColumns("read at once");

    set(leaving, 0.5);
    set(whole, 0.5);
    ASSERT_TRUE(whole.db.EvaluateParameters());
    ASSERT_TRUE(leaving.db.EvaluateParametersAtAcceptance());
    ASSERT_GT(leftOut(), 0u);
    set(leaving, 0.9);
    expectSameColumns("read after the values moved");
    for (std::size_t i = 1; i < variables; ++i)
        EXPECT_EQ(leaving.db.SolvedVariables()[i].value, 0.1 * static_cast<double>(i) + 0.9);
    std::vector<double> dense(static_cast<std::size_t>(n)), wholeDense(static_cast<std::size_t>(n));
    leaving.db.GetRow(dense.data(), dense.data() + n, 0);
    whole.db.GetRow(wholeDense.data(), wholeDense.data() + n, 0);
    EXPECT_EQ(dense, wholeDense);
}

// The operations whose value a step changes, in the code the equations read:
// each once, a logical operation of comparisons left to them, the slopes'
// code (ABS's slope is SGN) and conditions read only by events left out;
// whether each reads the time alone.
TEST(SteppedSites, ComparisonsTheEquationsReadAndWhatTheyRead)
{
    const struct {
        const char* system;
        std::vector<char> timeAlone;  // of each site, in the order of the code
    } cases[] = {
        {"J1 0, x = ABS(V.x - 1);\nC1 x = 1;\n", {}},
        {"J1 0, x = 2 * (time < 1);\nC1 x = 1;\n", {1}},
        {"J1 0, x = (V.x > 1) & (time < 2);\nC1 x = 1;\n", {0, 1}},
        {"g / PULSE / TR = 1;\nE1 a = 1;\nS1 a, b = g(time) > 0.5;\nR1 b = 1;\n", {1}},
        {"P = 2 * time;\nJ1 0, x = SGN(P - 1) + INT(V.x);\nC1 x = 1;\n", {1, 0}},
        {"J1 0, x = 1;\nC1 x = 1;\nEVENT e = V.x > 1;\n", {}},
    };
    for (const auto& c : cases) {
        BuiltDatabase built(std::string("*SYSTEM;\n") + c.system + "*END;\n");
        ASSERT_TRUE(built.built) << built.Listing();
        std::vector<char> timeAlone;
        const std::vector<int32_t> sites = built.db.SteppedSites(timeAlone);
        EXPECT_EQ(timeAlone, c.timeAlone) << c.system;
        EXPECT_EQ(sites.size(), c.timeAlone.size()) << c.system;
    }
    // A comparison's value and its distance from the instant it changes.
    BuiltDatabase built("*SYSTEM;\nJ1 0, x = 2 * (time < 1);\nC1 x = 1;\n*END;\n");
    ASSERT_TRUE(built.built) << built.Listing();
    std::vector<char> timeAlone;
    const std::vector<int32_t> sites = built.db.SteppedSites(timeAlone);
    for (const auto& [time, value, distance] : {std::tuple{0.25, 1.0, -0.75}, std::tuple{1.5, 0.0, 0.5}}) {
        built.db.TimeRef() = time;
        ASSERT_TRUE(built.db.EvaluateParameters());
        std::vector<double> values, distances;
        built.db.GetSteppedSiteValues(sites, values, distances);
        EXPECT_EQ(values, std::vector<double>{value});
        EXPECT_EQ(distances, std::vector<double>{distance});
    }
}

// The code whose slope jumps where its argument passes a point, and the
// piece the argument falls in: the same within a piece, another across the
// point at 1 (ABS, a table's point, a pulse's top, a limit, an integer of a
// negative argument); smooth code and code of the time alone give no site of
// the solved values.
TEST(KinkSites, PiecesChangeWhereTheSlopeJumps)
{
    const struct {
        const char* system;
        std::vector<char> timeAlone;  // of each site
    } cases[] = {
        {"J1 0, x = V.x * ABS(V.x - 1);\n", {0}},
        {"q / TAB / 0, 0, 1, 1, 2, 3;\nJ1 0, x = q(V.x);\n", {0}},
        {"g / PULSE / TR = 1, TT = 1, TF = 1;\nJ1 0, x = g(V.x);\n", {0}},
        {"s / LIN / U = 1;\nJ1 0, x = s(V.x);\n", {0}},
        {"a / ABS / D = -1;\nJ1 0, x = a(V.x);\n", {0}},
        {"n / INT / D = -3;\nJ1 0, x = n(V.x);\n", {0}},
        {"p / POLY / 1, 2;\nJ1 0, x = p(V.x) * SIN(V.x);\n", {}},
        {"J1 0, x = ABS(time - 1);\n", {1}},
    };
    for (const auto& c : cases) {
        BuiltDatabase built(std::string("*SYSTEM;\n") + c.system + "C1 x = 1;\n*END;\n");
        ASSERT_TRUE(built.built) << built.Listing();
        std::vector<char> timeAlone;
        const std::vector<int32_t> sites = built.db.KinkSites(timeAlone);
        EXPECT_EQ(timeAlone, c.timeAlone) << c.system;
        if (sites.empty() || c.timeAlone[0])
            continue;
        const auto piece = [&](double x) {
            auto& solved = built.db.SolvedVariables();
            for (std::size_t j = 1; j < solved.size(); ++j)
                solved[j].value = x;
            EXPECT_TRUE(built.db.EvaluateParameters());
            std::vector<int32_t> pieces;
            built.db.GetKinkSegments(sites, pieces);
            return pieces;
        };
        EXPECT_EQ(piece(0.5), piece(0.9)) << c.system;
        EXPECT_NE(piece(0.9), piece(1.1)) << c.system;
        EXPECT_NE(piece(0.5)[0], -1) << c.system;
    }
}

// How the equations form each solved value: the nodes that ideal sources
// hold, and what only such values fix through equations without a
// derivative, are of the time alone; the values whose derivative the
// equations read are states; a source's current, which a state's node
// shares its equation with, is neither.
TEST(ValueRoles, SourceNodesAndWhatTheyAloneFixAreOfTheTime)
{
    using Role = INonlinearInterface::ValueRole;
    const struct {
        const char* system;
        std::vector<std::pair<std::string, Role>> roles;
    } cases[] = {
        {"E1 in = SIN(2PI * time);\nR1 in, out = 1k;\nC1 out = 1u;\nR2 in, x = 1k;\nR3 x = 1k;\n",
         {{"in", INonlinearInterface::vrTimeAlone},
          {"x", INonlinearInterface::vrTimeAlone},
          {"out", INonlinearInterface::vrState},
          {"I.E1", INonlinearInterface::vrOther}}},
        {"E1 a = 5;\nE2 b = 2 * V.a;\nR1 b = 1k;\nL1 b, c = 1m;\nR2 c = 1k;\n",
         {{"a", INonlinearInterface::vrTimeAlone},
          {"b", INonlinearInterface::vrTimeAlone},
          {"I.L1", INonlinearInterface::vrState},
          {"c", INonlinearInterface::vrOther}}},
        {"E1 a = 1;\nC1 a, b = 1u;\nR1 b = 1k;\n",
         {{"a", INonlinearInterface::vrTimeAlone}, {"b", INonlinearInterface::vrState}}},
    };
    for (const auto& c : cases) {
        BuiltDatabase built(std::string("*SYSTEM;\n") + c.system + "*END;\n");
        ASSERT_TRUE(built.built) << built.Listing();
        const std::vector<char> roles = built.db.ValueRoles();
        ASSERT_EQ(roles.size(), static_cast<std::size_t>(built.db.GetSolvedVariableCount())) << c.system;
        std::map<std::string, Role> byName;
        for (std::size_t j = 0; j < roles.size(); ++j)
            byName[built.db.GetVariableName(static_cast<int>(j) + 1, 0, -1)] = static_cast<Role>(roles[j]);
        for (const auto& [name, role] : c.roles) {
            ASSERT_TRUE(byName.count(name)) << c.system << name;
            EXPECT_EQ(byName[name], role) << c.system << name;
        }
    }
}
