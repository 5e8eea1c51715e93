/*
 * Checks symbolic differentiation of expressions, the slopes of standard functions and the
 * collection of the solved quantities an expression depends on. Each test builds a small problem
 * from source text and then works on its database, where expressions are trees of instructions
 * addressed by index. Derivatives are checked by their text, by their root instruction or against
 * numerical values. Differentiation appends instructions and parameters, so several tests also
 * compare table sizes before and after a call. Several clear the listing first, so that only
 * messages of the tested call remain.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "FunctionTestSupport.h"
#include "language/Evaluate.h"

using namespace function_tests;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A problem with the definition x = x0 (the variable) and P = expression;
// x is then set directly so that other definitions follow it.
struct Differentiated {
    // Builds the problem and differentiates P by x once. If the build fails, x and derivative stay
    // at -1, so a test must check problem.Built() before it uses them.
    Differentiated(const std::string& declarations, const std::string& expression, double x0,
                   std::initializer_list<int> options = {})
        : problem("x = " + std::to_string(x0) + ";\n" + declarations + "\nP = " + expression + ";", options)
    {
        if (!problem.Built())
            return;
        x = problem.Definition("x");
        // Without an expression x keeps the value that is set directly; otherwise evaluating the
        // parameters would bring back x0 and ValueAt could not move it.
        problem.Db().Parameters()[x].expression = -1;
        problem.ClearListing();
        derivative = problem.Db().DifferentiateExpression(problem.Expression("P"), {ikParameter, x});
        text = problem.Db().ExpressionText(derivative);
    }
    // The expression's value, or its derivative's, at x.
    double ValueAt(double at, int instruction)
    {
        // Definitions that depend on x, and parameters added by differentiation, hold stored
        // values, so they are recomputed after x moves and before the tree is evaluated.
        // Afterwards x stays at this value.
        CSolverDatabase& db = problem.Db();
        db.Parameters()[x].value = at;
        EXPECT_TRUE(db.EvaluateParameters());
        return db.EvaluateExpressionTree(instruction);
    }
    double FiniteDifference(double at)
    {
        // A central difference has an error of order h squared. The step scales with the point but
        // does not fall below 1e-6: at 1.3 it is 1.3e-6, at 0.3 it is 1e-6.
        const double h = 1e-6 * std::max(1.0, std::fabs(at));
        const int expression = problem.Expression("P");
        return (ValueAt(at + h, expression) - ValueAt(at - h, expression)) / (2 * h);
    }

    BuiltProblem problem;
    int x = -1;
    int derivative = -1;
    std::string text;
};

TEST(Differentiation, RulesGiveTheExpectedTextAndValue)
{
    // The text column fixes the simplified form and not just the value: x-3*x folds 1-3 into -2,
    // and (2*x)**3 puts the inner factor 2 in front. ASIN and ACOS are taken at 0.3 because they
    // need arguments between -1 and 1, ABS at -1.3 so that a lost sign would show. Step functions
    // such as INT are taken away from their jumps, where the difference quotient is 0.
    const struct {
        const char* declarations;
        const char* expression;
        const char* derivative;
        double x;
    } rows[] = {
        {"", "x*x", "x+x", 1.3},
        {"", "3*x", "3", 1.3},
        {"", "x*3", "3", 1.3},
        {"", "x+x*x", "1+x+x", 1.3},
        {"", "x-3*x", "-2", 1.3},
        {"", "2-x", "-1", 1.3},
        {"", "-x", "-1", 1.3},
        {"", "x/2", "0.5", 1.3},
        {"", "1/x", "-1/x**2", 1.3},
        {"", "x/(x+1)", "(x+1-x)/(x+1)**2", 1.3},
        {"", "x**3", "3*x**2", 1.3},
        {"", "2**x", "2**x*0.6931", 1.3},
        {"", "x**x", "x**x*(x/x+LOG(x))", 1.3},
        {"", "(2*x)**3", "2*3*(2*x)**2", 1.3},
        {"", "SIN(x)", "COS(x)", 1.3},
        {"", "SIN(2*x)", "2*COS(2*x)", 1.3},
        {"", "COS(x)", "-SIN(x)", 1.3},
        {"", "COS(2*x)", "-2*SIN(2*x)", 1.3},
        {"", "TAN(x)", "1/COS(x)**2", 1.3},
        {"", "CTN(x)", "-1/SIN(x)**2", 1.3},
        {"", "ASIN(x)", "1/SQRT(1-x**2)", 0.3},
        {"", "ACOS(x)", "-1/SQRT(1-x**2)", 0.3},
        {"", "ATAN(x)", "1/(1+x**2)", 1.3},
        {"", "ACTN(x)", "-1/(1+x**2)", 1.3},
        {"", "SINH(x)", "COSH(x)", 1.3},
        {"", "COSH(x)", "SINH(x)", 1.3},
        {"", "TANH(x)", "1/COSH(x)**2", 1.3},
        {"", "COTGH(x)", "-1/SINH(x)**2", 1.3},
        {"", "LOG(x)", "1/x", 1.3},
        {"", "LOG10(x)", "1/(2.3026*x)", 1.3},
        {"", "EXP(x)", "EXP(x)", 1.3},
        {"", "E10(x)", "2.3026*E10(x)", 1.3},
        {"", "SQRT(x)", "1/(2*SQRT(x))", 1.3},
        {"", "ABS(x)", "SGN(x)", -1.3},
        {"", "SGN(x)", "0", 1.3},
        {"", "INT(x)", "0", 1.3},
        {"", "x>1", "0", 1.3},
        {"", "~x", "0", 1.3},
        // Values only: the shared derivative and the slope have names of their own.
        {"Q = x*x;", "Q/x", nullptr, 1.3},
        {"F / SIN / C = 2, D = 0.5, A = 1, B = 3;", "F(x*x)", nullptr, 0.4},
    };
    for (const auto& row : rows) {
        Differentiated d(row.declarations, row.expression, row.x);
        ASSERT_TRUE(d.problem.Built()) << row.expression << "\n" << d.problem.Listing();
        if (row.derivative != nullptr) {
            EXPECT_EQ(d.text, row.derivative) << row.expression;
        }
        // Both calls set x themselves, so neither depends on what the other left behind. The
        // tolerance is relative for slopes above 1 in size and a fixed 1e-5 below that.
        const double value = d.ValueAt(row.x, d.derivative);
        const double difference = d.FiniteDifference(row.x);
        EXPECT_NEAR(value, difference, 1e-5 * std::max(1.0, std::fabs(difference))) << row.expression;
    }
}

TEST(Differentiation, UserFunctionSlopeStandsAfterTheChainFactor)
{
    // The argument x*x contributes the factor x+x, and VD.F(x*x) is the slope of F at that same
    // argument.
    Differentiated d("F / SIN / C = 2;", "F(x*x)", 0.4);
    ASSERT_TRUE(d.problem.Built());
    EXPECT_EQ(d.text, "(x+x)*VD.F(x*x)");
}

TEST(Differentiation, DiffListingShowsExpressionVariableAndResult)
{
    // The constructor clears the listing between the build and the differentiation, so the
    // comparison can cover the whole text.
    Differentiated d("", "x*x", 1.3, {loDiff});
    ASSERT_TRUE(d.problem.Built());
    EXPECT_EQ(d.problem.Listing(), "\nDifferentiation of:\n  x*x\n% x\n= x+x\n");
}

TEST(Differentiation, FailuresAreReportedAndCountAsZero)
{
    const struct {
        const char* expression;
        const char* name;
        bool linForSin;  // LIN has no value in expressions: SIN is turned into it after the build
    } rows[] = {
        {"ATAN2(1, x)", "ATAN2", false},
        // The first argument counts too: its derivative has no rule either.
        {"ATAN2(x, 1)", "ATAN2", false},
        {"SIN(x)", "LIN", true},
        {"2 + COS(SIN(x))", "LIN", true},
    };
    for (const auto& row : rows) {
        BuiltProblem problem(std::string("x = 1.3;\nP = ") + row.expression + ";");
        ASSERT_TRUE(problem.Built()) << row.expression;
        CSolverDatabase& db = problem.Db();
        if (row.linForSin)
            for (Instruction& instruction : db.Instructions())
                if (instruction == Instruction{ikFunction, FunctionSin})
                    instruction.value = FunctionLin;
        problem.ClearListing();
        const int d = db.DifferentiateExpression(problem.Expression("P"), {ikParameter, problem.Definition("x")});
        // A missing rule voids the whole result: for 2 + COS(SIN(x)) the failure deep inside makes
        // the answer ConstantZero and not a partly built tree.
        EXPECT_EQ(d, ConstantZero) << row.expression;
        const std::string listing = problem.Listing();
        EXPECT_THAT(listing, HasSubstr(std::string("Symbolic differentiation of function ") + row.name +
                                       " not implemented"));
        EXPECT_THAT(listing, HasSubstr("Differentiation of the following expression failed:"));
        EXPECT_THAT(listing, HasSubstr("Differentiation according: x\n\n"));
    }
    // A function of a constant needs no rule.
    Differentiated constant("", "ATAN2(2, 1) + x", 1.3);
    ASSERT_TRUE(constant.problem.Built());
    EXPECT_EQ(constant.text, "1");
    EXPECT_THAT(constant.problem.Listing(), Not(HasSubstr("not implemented")));
}

TEST(Differentiation, ParameterIsDifferentiatedOncePerCall)
{
    BuiltProblem problem("x = 1.3;\nQ = x*x;\nP = Q*Q + Q;");
    ASSERT_TRUE(problem.Built());
    CSolverDatabase& db = problem.Db();
    // Sizes before the call, so that entries from these indices on are the ones differentiation
    // added.
    const size_t parameters = db.Parameters().size();
    const size_t instructions = db.Instructions().size();
    const int d = db.DifferentiateExpression(problem.Expression("P"), {ikParameter, problem.Definition("x")});
    // Q's derivative became one new parameter, read through one instruction
    // at all three uses.
    ASSERT_EQ(db.Parameters().size(), parameters + 1);
    const DbParameter& shared = db.Parameters().back();
    EXPECT_EQ(shared.symbol, (SymbolRef{-1, -1, 0, 0}));
    EXPECT_EQ(db.ExpressionText(shared.expression), "x+x");
    int reads = 0;
    for (size_t k = instructions; k < db.Instructions().size(); ++k)
        if (db.Instructions()[k] == Instruction{ikParameter, static_cast<int>(parameters)})
            ++reads;
    EXPECT_EQ(reads, 1);
    // Gives the new parameter its value, x+x = 2.6, before the tree that reads it is evaluated. By
    // hand, P is x**4 + x**2 with the derivative 4*x**3 + 2*x, which is 11.388 at 1.3.
    ASSERT_TRUE(db.EvaluateParameters());
    EXPECT_NEAR(db.EvaluateExpressionTree(d), 4 * 1.3 * 1.3 * 1.3 + 2 * 1.3, 1e-12);
}

TEST(Differentiation, ChainOfDefinitionsGrowsLinearly)
{
    std::string declarations = "Q0 = x*x;\n";
    // Each definition names its predecessor four times. Copying the predecessor's derivative at
    // each use would multiply the code about fourfold per level, towards 4**30. Sharing adds one
    // parameter for each of Q0 to Q30, hence 31, and the new instructions must stay below 40 * 31
    // = 1240.
    const int depth = 30;
    for (int k = 1; k <= depth; ++k)
        declarations += "Q" + std::to_string(k) + " = Q" + std::to_string(k - 1) + "*Q" + std::to_string(k - 1) +
                        "/(1 + Q" + std::to_string(k - 1) + "*Q" + std::to_string(k - 1) + ");\n";
    BuiltProblem problem("x = 0.9;\n" + declarations + "P = Q" + std::to_string(depth) + ";");
    ASSERT_TRUE(problem.Built()) << problem.Listing();
    CSolverDatabase& db = problem.Db();
    const size_t parameters = db.Parameters().size();
    const size_t instructions = db.Instructions().size();
    db.DifferentiateExpression(problem.Expression("P"), {ikParameter, problem.Definition("x")});
    EXPECT_EQ(db.Parameters().size() - parameters, static_cast<size_t>(depth + 1));
    EXPECT_LT(db.Instructions().size() - instructions, static_cast<size_t>(40 * (depth + 1)));
}

TEST(Differentiation, DroppedExpressionIsAConstant)
{
    // MODIFY by name sets a value directly and drops the expression.
    BuiltProblem problem("x = 1.3;\nQ = x*x;\nP = Q + 2*x;");
    ASSERT_TRUE(problem.Built());
    CSolverDatabase& db = problem.Db();
    // Q's link to x is gone, so the slope x+x of its old expression must not appear; what is left
    // is the 2 from 2*x.
    db.Parameters()[problem.Definition("Q")].expression = -1;
    const int d = db.DifferentiateExpression(problem.Expression("P"), {ikParameter, problem.Definition("x")});
    EXPECT_EQ(db.ExpressionText(d), "2");
}

TEST(Differentiation, RecursiveDefinitionEnds)
{
    BuiltProblem problem("x = 1.3;\nQ = 1;\nP = Q*x;");
    ASSERT_TRUE(problem.Built());
    CSolverDatabase& db = problem.Db();
    const int q = problem.Definition("Q");
    const int x = problem.Definition("x");
    // Q = Q*x + x, written into the code by hand: the front end lets no
    // definition refer to itself, but code built later may.
    auto& code = db.Instructions();
    // The tree is built from indices and not pointers, since appending may move the instructions
    // in memory. Q gets its new expression last, when both operands and the product exist.
    code.push_back({ikParameter, q});
    const int qRef = static_cast<int>(code.size()) - 1;
    code.push_back({ikParameter, x});
    const int xRef = static_cast<int>(code.size()) - 1;
    const int product = db.EmitOperation(OperatorMultiply, qRef, xRef);
    db.Parameters()[q].expression = db.EmitOperation(OperatorAdd, product, xRef);
    // Formally Q' = Q'*x + Q + 1, which contains itself. The call has to return with a usable tree
    // all the same, and without a failure message.
    const int d = db.DifferentiateExpression(problem.Expression("P"), {ikParameter, x});
    EXPECT_GT(d, 8);
    EXPECT_THAT(problem.Listing(), Not(HasSubstr("failed")));
}

TEST(Differentiation, LeavesWithRespectToTime)
{
    BuiltProblem problem("E1 a = 1;\nR1 a, b = 1k;\nC1 b = 1u;\nk = 500;\nR2 b = 2*k;\nR3 a = 1k;\n"
                         "N = UNIFORM(0, 1, 0.1);\nPa = a;\nPc = V.C1;\nPr = V.R2;\nPg = V.R3;");
    ASSERT_TRUE(problem.Built()) << problem.Listing();
    CSolverDatabase& db = problem.Db();
    const Instruction time{ikTime, -1};
    // Returns the root instruction of the derivative as a copy, because a later call may append to
    // the table and leave a reference dangling.
    const auto derivative = [&](const char* name, Instruction variable) {
        const int d = db.DifferentiateExpression(problem.Expression(name), variable);
        return db.Instructions()[static_cast<size_t>(d)];
    };
    const int a = problem.Node("a");
    // By time, a node variable turns into a derivative instruction with the same node index. By
    // itself it gives 1, and by another node 0.
    EXPECT_EQ(derivative("Pa", time), (Instruction{ikVariableDerivative, a}));
    EXPECT_EQ(derivative("Pa", {ikVariable, a}), (Instruction{ikConstant, ConstantOne}));
    EXPECT_EQ(derivative("Pa", {ikVariable, problem.Node("b")}), (Instruction{ikConstant, ConstantZero}));
    EXPECT_EQ(derivative("Pc", time), (Instruction{ikElementAcrossDerivative, problem.Element("C1")}));
    // Unlike the capacitor, the resistors R2 and R3 give a plain zero here.
    EXPECT_EQ(derivative("Pr", time), (Instruction{ikConstant, ConstantZero}));
    EXPECT_EQ(derivative("Pg", time), (Instruction{ikConstant, ConstantZero}));
    // Just the kind is compared, but the whole instruction is kept because it is differentiated
    // again below.
    const Instruction random = derivative("N", time);
    EXPECT_EQ(random.kind, ikRandomSlope);
    EXPECT_EQ(derivative("N", {ikVariable, a}), (Instruction{ikConstant, ConstantZero}));

    // Higher derivatives are warned about and count as zero.
    problem.ClearListing();
    auto& code = db.Instructions();
    // A single leaf appended to the code is a complete expression, so its index is enough to ask
    // for a second derivative.
    code.push_back({ikVariableDerivative, a});
    EXPECT_EQ(db.DifferentiateExpression(static_cast<int>(code.size()) - 1, time), ConstantZero);
    code.push_back(random);
    EXPECT_EQ(db.DifferentiateExpression(static_cast<int>(code.size()) - 1, time), ConstantZero);
    const std::string listing = problem.Listing();
    EXPECT_THAT(listing, HasSubstr("'a': cannot evaluate higher derivatives, assuming zero"));
    EXPECT_THAT(listing, HasSubstr("'random number function': cannot evaluate higher derivatives, assuming zero"));
}

TEST(Differentiation, CurrentsWithRespectToTime)
{
    // A conductance's current v a has the time derivative v a'; a
    // capacitor's, v a', would need a'', which the equations do not hold:
    // warned about and taken as zero, as for any derivative.
    BuiltProblem problem("E1 a = 1;\nG1 a, b = 2m;\nC1 b = 1u;\nPg = I.G1;\nPc = I.C1;\nPa = V.C1;");
    ASSERT_TRUE(problem.Built()) << problem.Listing();
    CSolverDatabase& db = problem.Db();
    const Instruction time{ikTime, -1};
    problem.ClearListing();
    EXPECT_EQ(db.ExpressionText(db.DifferentiateExpression(problem.Expression("Pg"), time)), "G1*VD.G1");
    EXPECT_THAT(problem.Listing(), Not(HasSubstr("higher derivatives")));
    EXPECT_EQ(db.DifferentiateExpression(problem.Expression("Pc"), time), ConstantZero);
    EXPECT_THAT(problem.Listing(), HasSubstr("'I.C1': cannot evaluate higher derivatives, assuming zero"));
    // The across quantity's derivative, differentiated again.
    const int across = db.DifferentiateExpression(problem.Expression("Pa"), time);
    ASSERT_EQ(db.Instructions()[static_cast<size_t>(across)], (Instruction{ikElementAcrossDerivative, problem.Element("C1")}));
    problem.ClearListing();
    EXPECT_EQ(db.DifferentiateExpression(across, time), ConstantZero);
    EXPECT_THAT(problem.Listing(), HasSubstr("'V.C1': cannot evaluate higher derivatives, assuming zero"));
    // With respect to anything but time nothing is warned about.
    problem.ClearListing();
    db.DifferentiateExpression(problem.Expression("Pc"), {ikVariable, problem.Node("b")});
    db.DifferentiateExpression(across, {ikVariable, problem.Node("b")});
    EXPECT_THAT(problem.Listing(), Not(HasSubstr("higher derivatives")));
}

TEST(Differentiation, StandardFunctionSlopeMatchesTheLiteralRule)
{
    BuiltProblem problem("x = 1;");
    ASSERT_TRUE(problem.Built());
    CSolverDatabase& db = problem.Db();
    auto& code = db.Instructions();
    auto& parameters = db.Parameters();
    const size_t instructions = code.size();
    const size_t parameterCount = parameters.size();
    // The loop relies on consecutive function codes from FunctionSin to FunctionNot. ATAN2 is left
    // out because it takes two arguments, LIN because it has no rule.
    for (int function = FunctionSin; function <= FunctionNot; ++function) {
        if (function == FunctionAtan2 || function == FunctionLin)
            continue;
        for (double at : {-0.7, 0.0, 0.3, 0.999, 2.5}) {
            const double slope = StandardFunctionSlope(db, function, at);
            // Whatever the call appends to form the slope must be gone again when it returns.
            EXPECT_EQ(code.size(), instructions);
            EXPECT_EQ(parameters.size(), parameterCount);
            const double value = EvaluateStandardFunction(function, at, 0.0);
            // Where the function itself has no value there is nothing to compare; the size checks
            // above have already run.
            if (value == UnsetValue)
                continue;
            // The rule spelled out: f(p) for a parameter p, differentiated by p.
            const int m = db.AppendParameter(DbParameter{at, -1, SymbolRef{-1, -1, 0, 0}});
            const int n = static_cast<int>(code.size());
            // The tree takes three entries: n reads the parameter, n + 1 passes n on as the
            // argument, and n + 2 applies the function and is the root. The parameter has no
            // expression, so it holds the value given above and needs no evaluation first.
            code.push_back({ikParameter, m});
            code.push_back({ikOperand, n});
            code.push_back({ikFunction, function});
            const int d = db.DifferentiateExpression(n + 2, {ikParameter, m});
            // Exact equality is asked for, so both ways must arrive at the same bits and not
            // merely agree closely.
            EXPECT_EQ(slope, db.EvaluateExpressionTree(d)) << function << " at " << at;
            // Puts both tables back, so that the size checks of the next pass hold.
            code.resize(instructions);
            parameters.resize(parameterCount);
        }
    }
    // A slope that cannot be formed answers UnsetValue and leaves no code behind.
    EXPECT_EQ(StandardFunctionSlope(db, FunctionSqrt, -1.0), UnsetValue);
    EXPECT_EQ(StandardFunctionSlope(db, FunctionLin, 1.0), UnsetValue);
    EXPECT_EQ(code.size(), instructions);
}

// ---- Dependency collection ----

std::vector<Instruction> Sorted(std::vector<Instruction> references)
{
    // Orders by index first and by kind second, as the collected references are expected. The
    // build assigns the node numbers, so the tables below do not assume whether a or b comes
    // first.
    std::sort(references.begin(), references.end(),
              [](const Instruction& a, const Instruction& b) { return std::tie(a.value, a.kind) < std::tie(b.value, b.kind); });
    return references;
}

TEST(Dependencies, CollectsEachSolvedQuantityOnceInOrder)
{
    BuiltProblem problem(
        "E1 a = 1;\nR1 a, b = 1k;\nk = 2;\nR2 b = 2*k;\nC1 b = 1u;\nT / TAB3D / [0, 1], 0, [0, 1], 1, [1, 2];\n"
        "Q = 3*b;\n"
        "P1 = 2*b + a*b;\nP2 = Q + Q*Q;\nP3 = ATAN2(a, 1);\nP4 = T(a, 1) + T(1, b);\nP5 = V.C1 + V.R2;\n"
        "P6 = k*k;");
    ASSERT_TRUE(problem.Built()) << problem.Listing();
    CSolverDatabase& db = problem.Db();
    const Instruction a{ikVariable, problem.Node("a")};
    const Instruction b{ikVariable, problem.Node("b")};
    // In P2 node b is reached only through Q, which is used three times, yet b is listed once. P6
    // is empty because k is a plain number and leads to no solved quantity.
    const struct {
        const char* name;
        std::vector<Instruction> expected;
    } rows[] = {
        {"P1", Sorted({a, b})},
        {"P2", {b}},
        {"P3", {a}},  // both arguments of ATAN2 are walked
        {"P4", Sorted({a, b})},
        {"P5", {{ikElementAcross, problem.Element("C1")}}},  // R2 keeps its through variable
        {"P6", {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(db.CheckRecursiveExpressions(problem.Expression(row.name)), row.expected) << row.name;
    // Repeated use of one definition, like Q in P2, is not recursion and must not be reported as
    // such.
    EXPECT_THAT(problem.Listing(), Not(HasSubstr("Recursive")));
}

TEST(Dependencies, RecursionIsReportedAndCollectionGoesOn)
{
    BuiltProblem problem("E1 a = 1;\nR1 a = 1k;\nQ = 1;\nP = Q*a;");
    ASSERT_TRUE(problem.Built());
    CSolverDatabase& db = problem.Db();
    const int q = problem.Definition("Q");
    auto& code = db.Instructions();
    code.push_back({ikParameter, q});
    const int qRef = static_cast<int>(code.size()) - 1;
    code.push_back({ikConstant, ConstantOne});
    // Closes the loop: Q now stands for Q + 1. The listing is cleared next, so the message checked
    // below comes from the walk.
    db.Parameters()[q].expression = db.EmitOperation(OperatorAdd, qRef, static_cast<int>(code.size()) - 1);
    problem.ClearListing();
    const auto references = db.CheckRecursiveExpressions(problem.Expression("P"));
    // Node a stands to the right of Q in Q*a, so finding it shows that the walk went on after
    // meeting the loop. The message gives the path into the loop, first P's expression and then Q.
    EXPECT_EQ(references, (std::vector<Instruction>{{ikVariable, problem.Node("a")}}));
    EXPECT_THAT(problem.Listing(), HasSubstr("Recursive expression:\nQ*a\nQ\n\n"));
}

}  // namespace
