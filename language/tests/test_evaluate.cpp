/*
 * Checks how expressions fold to a number, both through the parser and by calling the evaluation
 * functions directly. Fold compiles a text against a new, empty system and hands back the value
 * with that system, so a test can check the result and the messages of the same run. The limit
 * tests skip the parser and pass codes with plain doubles, which lets them use inputs such as NaN
 * or an unknown code. The last test stresses length and nesting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "language/Evaluate.h"
#include "language/InputDevice.h"
#include "language/MorvexParser.h"
#include "language/ParseResults.h"
#include "language/tests/ParserTestSupport.h"

namespace {

using SystemPtr = std::unique_ptr<CSystemInfo, SafeDeleter>;

struct Folded {
    double value;
    SystemPtr system;
};

// One expression compiled at once against an empty system.
Folded Fold(const std::string& text)
{
    SystemPtr system(new CSystemInfo("test"));
    CMemoryInputDevice device(text);
    CMorvexParser parser(&device);
    parser.GetScanner().SetErrorProcessor(system.get());
    parser.SetSystem(system.get());
    // With a resolver set, the value is compiled and folded at once instead of being deferred.
    parser.SetResolver(system.get(), system.get());
    SourceValue value;
    parser.ParseExpressionValue(value);
    // Moving the pointer changes the owner but not the address, so the parser's plain pointers to
    // the system stay valid until the parser itself is destroyed.
    return {value.value, std::move(system)};
}

constexpr double Unset = UnsetValue;

}  // namespace

TEST(Evaluate, FoldedValuesOfExpressions)
{
    struct Case {
        const char* text;
        double expected;
        int messageCode;  // -1: no message
    };
    // A denominator smaller than 1e-30 in size is raised to 1e-30 with its sign kept, so -1 /
    // 1e-31 gives -1e30 and 0 / 0 gives 0. Power groups to the left: 2 ** 3 ** 2 is 8 ** 2 = 64. A
    // number counts as true above 0.5, so 0 | 0.5 gives 0 and ~0.5 gives 1.
    const Case cases[] = {
        {"2 + 3 * 4", 14, -1},
        {"1 / 0", 1e30, -1},
        {"-1 / 0", -1e30, -1},
        {"-1 / 1e-31", -1e30, -1},
        {"-1 / -1e-31", 1e30, -1},
        {"1 / -1e-31", -1e30, -1},
        {"0 / 0", 0, -1},
        {"-2 ** 2", 4, -1},
        {"2 ** -1", 0.5, -1},
        {"0 ** -1", 0, -1},
        {"2 ** 3 ** 2", 64, -1},
        {"(-8) ** (1/3)", std::nan(""), -1},
        {"10 - 4 - 3", 3, -1},
        {"12 / 3 / 2", 2, -1},
        {"ATAN2(1, 1)", std::atan(1.0), -1},
        {"ATAN2(1)", std::atan2(1.0, 0.0), 44},
        {"ATAN2(0, 0)", Unset, -1},
        {"E10(2)", 100, -1},
        {"E10(80)", 1e80, -1},
        {"E10(81)", 1e300, -1},
        {"E10(-3)", 1e-3, -1},
        {"LOG(1e-201)", 0, -1},
        {"LOG(0)", 0, -1},
        {"LOG(1e-200)", std::log(1e-200), -1},
        {"LOG(-1)", Unset, -1},
        {"LOG10(1000)", 3, -1},
        {"SQRT(-1)", Unset, -1},
        {"ASIN(2)", Unset, -1},
        {"ASIN(1)", std::atan(1e30), -1},
        {"ACOS(0)", 1.570796326795, -1},
        {"EXP(100)", std::exp(80.0), -1},
        {"SINH(-100)", (std::exp(-80.0) - std::exp(80.0)) / 2, -1},
        {"COTGH(0)", 2 / 1e-30, -1},
        {"INT(-2.7)", -2, -1},
        {"SGN(-3) + SGN(0) * 10", -1, -1},
        {"3 > 2 & 1 < 2", 1, -1},
        {"0 | 0.5", 0, -1},
        {"1 ! 0", 1, -1},
        {"~0.5", 1, -1},
        {"'0.6", 0, -1},
        {"2 <> 3", 1, -1},
        {"LIN(1)", Unset, -1},
        {"PULSE(1)", Unset, -1},
        {"SIN(1, 2)", std::sin(1.0), 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Folded folded = Fold(c.text);
        // NaN equals nothing, itself included, so it needs its own check. The tolerance further
        // down is relative to the expected value, hence the exact comparison for 0.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(folded.value));
        else if (c.expected == 0 || c.expected == Unset)
            EXPECT_EQ(folded.value, c.expected);
        else
            EXPECT_NEAR(folded.value, c.expected, std::fabs(c.expected) * 1e-12);
        if (c.messageCode < 0) {
            EXPECT_TRUE(folded.system->messages.empty());
        } else {
            ASSERT_EQ(folded.system->messages.size(), 1u);
            EXPECT_EQ(folded.system->messages[0].code, c.messageCode);
        }
    }
}

TEST(Evaluate, ArgumentCountMessageNamesTheExpectedCount)
{
    Folded folded = Fold("ATAN2(1)");
    ASSERT_EQ(folded.system->messages.size(), 1u);
    EXPECT_EQ(folded.system->messages[0].text, "2 argument(s) expected");
}

TEST(Evaluate, OperationDomainLimits)
{
    struct Case {
        int op;
        double left, right, expected;
    };
    // An Unset operand makes the result Unset, and so does a code that is no operator, such as -1.
    const Case cases[] = {
        {OperatorDivide, 1, 0, 1e30},
        {OperatorDivide, -2, 1e-31, -2e30},  // the clamped denominator keeps its own sign
        {OperatorDivide, -2, -1e-31, 2e30},
        {OperatorDivide, 0, 0, 0},
        {OperatorDivide, 6, 3, 2},
        {OperatorPower, 0, -2, 0},
        {OperatorPower, 2, 10, 1024},
        {OperatorAdd, Unset, 1, Unset},
        {OperatorMultiply, 1, Unset, Unset},
        {OperatorDifferentiate, 1, 2, Unset},
        {-1, 1, 2, Unset},
        {OperatorEqual, 2, 2, 1},
        {OperatorLessOrEqual, 3, 2, 0},
        {OperatorGreaterOrEqual, 2, 2, 1},
        {OperatorAnd, 0.6, 0.5, 0},
        {OperatorOr, 0.5, 0.51, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.op << " " << c.left << " " << c.right);
        EXPECT_DOUBLE_EQ(EvaluateOperation(c.op, c.left, c.right), c.expected);
    }
    // A comparison with a value that is not a number holds only for "<>".
    const double nan = std::nan("");
    // Walks the comparison codes as a run of integers, so they must stay contiguous, with
    // OperatorNotEqual among them.
    for (int op = OperatorEqual; op <= OperatorGreaterOrEqual; ++op)
        EXPECT_EQ(EvaluateOperation(op, nan, 1), op == OperatorNotEqual ? 1 : 0) << op;
}

TEST(Evaluate, StandardFunctionDomainLimits)
{
    struct Case {
        int function;
        double first, second, expected;
    };
    // The exponent limits differ in kind: EXP clamps its argument, so -1000 gives exp(-80),
    // whereas E10 jumps to 1e300 once past 80, as 80.5 shows. One-argument functions get 0 as a
    // filler for the second value.
    const Case cases[] = {
        {FunctionTan, 0, 0, 0},
        {FunctionCtn, 0, 0, 1e30},
        {FunctionCtn, -0.0, 0, 1e30},  // a zero denominator counts as positive
        {FunctionAtan2, 0, 0, Unset},
        {FunctionAtan2, 1, Unset, Unset},
        {FunctionAtan2, -1, 0, std::atan2(0.0, -1.0)},
        {FunctionLog, -1e-300, 0, Unset},
        {FunctionSqrt, 4, 0, 2},
        {FunctionSqrt, -4, 0, Unset},
        {FunctionAcos, -1.5, 0, Unset},
        {FunctionE10, 80.5, 0, 1e300},
        {FunctionExp, -1000, 0, std::exp(-80.0)},
        {FunctionAbs, -3, 0, 3},
        {FunctionNegate, 2, 0, -2},
        {FunctionNot, 0.5, 0, 1},
        {FunctionNot, 0.51, 0, 0},
        {FunctionLin, 1, 0, Unset},
        {FunctionPulse, 1, 0, Unset},
        {-1, 1, 0, Unset},
        {FunctionSin, Unset, 0, Unset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.function << " " << c.first);
        EXPECT_DOUBLE_EQ(EvaluateStandardFunction(c.function, c.first, c.second), c.expected);
    }
}

TEST(Evaluate, ArgumentCounts)
{
    EXPECT_EQ(StandardFunctionArgumentCount(FunctionAtan2), 2);
    EXPECT_EQ(StandardFunctionArgumentCount(FunctionUniform), 3);
    EXPECT_EQ(StandardFunctionArgumentCount(FunctionNormal), 3);
    EXPECT_EQ(StandardFunctionArgumentCount(FunctionTab3D), 1);
    EXPECT_EQ(StandardFunctionArgumentCount(31), -1);
}

TEST(Evaluate, DeepCodeFoldsWithoutRecursion)
{
    // A chain of operators is as deep as it is long.
    std::string chain = "1";
    // Addition groups to the left, so each new operator has the whole chain so far as its left
    // operand. A recursive evaluation would need about 200000 nested calls.
    for (int i = 0; i < 200000; ++i)
        chain += "+1";
    Folded folded = Fold(chain);
    EXPECT_EQ(folded.value, 200001);

    // A thousand levels is the deepest nesting the parser accepts; one more is refused with
    // message 79.
    const std::string nested = std::string(1000, '(') + "2" + std::string(1000, ')') + " * 3";
    folded = Fold(nested);
    EXPECT_EQ(folded.value, 6);
    EXPECT_TRUE(folded.system->messages.empty());
}
