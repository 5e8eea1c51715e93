/*
 * Computes the value of one operator or built-in function from operands that are already known,
 * with no state between calls. Arguments outside a domain and unknown operands come back as the
 * unset value, which callers can pass straight into the next operation. Near poles the code bounds
 * denominators and exponents instead of letting them reach zero or overflow.
 */
#include "language/Evaluate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double HalfPi = 1.570796326795;

// Keeps a denominator's sign (zero counts as positive) while keeping it away
// from zero.
double LimitedDenominator(double d)
{
    // With the limit of 1e-30, -1e-40 becomes -1e-30, while 0 and 1e-40 become 1e-30; larger
    // magnitudes pass unchanged.
    if (std::fabs(d) < EvaluateTinyValue)
        return d < 0 ? -EvaluateTinyValue : EvaluateTinyValue;
    return d;
}

// Truth values are numbers split at 0.5; exactly 0.5 counts as false, which matches FunctionNot
// answering 1 there.
bool IsTrue(double x) { return x > 0.5; }

}  // namespace

int StandardFunctionArgumentCount(int function)
{
    if (function < 0 || function >= StandardFunctionCount)
        return -1;
    switch (function) {
    case FunctionAtan2:
        return 2;
    case FunctionUniform:
    case FunctionNormal:
        return 3;
    default:
        return 1;
    }
}

double LimitedExp(double x)
{
    // Keeps the result between about 1.8e-35 and 5.5e34, so it neither overflows nor reaches zero.
    return std::exp(std::clamp(x, -80.0, 80.0));
}

double EvaluateOperation(int op, double left, double right)
{
    // OperatorDifferentiate lies just above OperatorOr, so this test rejects it too. Unset is
    // recognised by exact equality, so the marker must be passed on unaltered.
    if (left == EvaluateUnsetValue || right == EvaluateUnsetValue || op < 0 || op > OperatorOr)
        return EvaluateUnsetValue;
    switch (op) {
    case OperatorAdd:
        return left + right;
    case OperatorSubtract:
        return left - right;
    case OperatorMultiply:
        return left * right;
    case OperatorDivide:
        // A zero numerator wins over a zero denominator: 0 / 0 is 0, whereas 1 / 0 is 1 / 1e-30 =
        // 1e30.
        if (left == 0)
            return 0;
        return left / LimitedDenominator(right);
    case OperatorPower:
        // Zero to any set exponent is 0, so 0 ^ 0 is 0 rather than 1 and 0 ^ -1 does not become
        // infinite.
        if (left == 0)
            return 0;
        return std::pow(left, right);
    case OperatorEqual:
        return left == right ? 1 : 0;
    case OperatorNotEqual:
        return left != right ? 1 : 0;
    case OperatorLess:
        return left < right ? 1 : 0;
    case OperatorLessOrEqual:
        return left <= right ? 1 : 0;
    case OperatorGreater:
        return left > right ? 1 : 0;
    case OperatorGreaterOrEqual:
        return left >= right ? 1 : 0;
    case OperatorAnd:
        return IsTrue(left) && IsTrue(right) ? 1 : 0;
    case OperatorOr:
        return IsTrue(left) || IsTrue(right) ? 1 : 0;
    default:
        return EvaluateUnsetValue;
    }
}

double EvaluateStandardFunction(int function, double first, double second)
{
    const double x = first;
    if (x == EvaluateUnsetValue)
        return EvaluateUnsetValue;
    switch (function) {
    case FunctionSin:
        return std::sin(x);
    case FunctionCos:
        return std::cos(x);
    case FunctionTan:
        return std::sin(x) / LimitedDenominator(std::cos(x));
    case FunctionCtn:
        return std::cos(x) / LimitedDenominator(std::sin(x));
    case FunctionAsin:
    case FunctionAcos: {
        const double rest = 1 - x * x;
        // Written as a negation so that a NaN is turned away together with arguments beyond -1 and
        // 1.
        if (!(rest >= 0))
            return EvaluateUnsetValue;
        // Uses asin x = atan(x / sqrt(1 - x*x)). For x = 0.5 that is atan(0.5 / 0.866) = 0.5236;
        // at x = 1 the root is 0 and the tiny value stands in, giving about pi/2.
        const double a = std::atan(x / std::max(std::sqrt(rest), EvaluateTinyValue));
        return function == FunctionAsin ? a : HalfPi - a;
    }
    case FunctionAtan:
        return std::atan(x);
    case FunctionAtan2:
        if (second == EvaluateUnsetValue || (first == 0 && second == 0))
            return EvaluateUnsetValue;
        // The last argument arrives in first, so the call ATAN2(1, 0) has second = 1 and first = 0
        // and gives pi/2.
        return std::atan2(second, first);
    case FunctionActn:
        return HalfPi - std::atan(x);
    case FunctionSinh:
    case FunctionCosh:
    case FunctionTanh:
    case FunctionCotgh: {
        const double e = LimitedExp(x);
        const double f = LimitedExp(-x);
        switch (function) {
        case FunctionSinh:
            return (e - f) / 2;
        case FunctionCosh:
            return (e + f) / 2;
        case FunctionTanh:
            return (e - f) / LimitedDenominator(e + f);
        default:
            // At x = 0 both exponentials are 1, so this gives 2 / 1e-30 = 2e30 instead of a
            // division by zero.
            return (e + f) / LimitedDenominator(e - f);
        }
    }
    case FunctionLog:
    case FunctionLog10:
        if (x >= 1e-200)
            return function == FunctionLog ? std::log(x) : std::log10(x);
        // Arguments from 0 up to 1e-200 give 0, not a large negative number; negative ones and NaN
        // fall through to unset.
        if (x >= 0)
            return 0;
        return EvaluateUnsetValue;
    case FunctionExp:
        return LimitedExp(x);
    case FunctionE10:
        // Finite everywhere; the solver's derivative is ln 10 times this value.
        if (x > E10ArgumentLimit)
            return EvaluateHugeValue;
        return std::pow(10.0, x);
    case FunctionSqrt:
        if (x >= 0)
            return std::sqrt(x);
        return EvaluateUnsetValue;
    case FunctionAbs:
        return std::fabs(x);
    case FunctionInt:
        return std::trunc(x);
    case FunctionSgn:
        return x > 0 ? 1 : (x < 0 ? -1 : 0);
    case FunctionNegate:
        return -x;
    case FunctionNot:
        return x <= 0.5 ? 1 : 0;
    // FunctionLin and the indices above FunctionNot have no case here and end up unset.
    default:
        return EvaluateUnsetValue;
    }
}
