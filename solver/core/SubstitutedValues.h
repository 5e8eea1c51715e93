#pragma once

// Where the language gives an operation or a function a value other than its
// own, so that an iteration can go on: EXP (and SINH, COSH) of an argument
// beyond the clamp, E10 above its limit, a division by a divisor smaller
// than the tiny value. A value listed from one is not true.

#include <cmath>
#include <cstdint>

#include "language/Evaluate.h"
#include "solver/core/DatabaseRecords.h"

namespace qor_solver {

// The clamp of LimitedExp.
inline constexpr double ExpArgumentLimit = 80.0;

// Whether the instruction's value at these operands (first is the value of
// the argument, or of an operation's left side) is a substitute.
inline bool IsSubstitutedValue(Instruction instruction, double first, double second)
{
    if (instruction.kind == ikOperation)
        return instruction.value == OperatorDivide && std::fabs(second) < EvaluateTinyValue &&
               (first != 0 || second == 0);
    if (instruction.kind != ikFunction)
        return false;
    switch (instruction.value) {
    case FunctionExp:
    case FunctionSinh:
    case FunctionCosh:
        return std::fabs(first) > ExpArgumentLimit;
    case FunctionE10:
        return first > E10ArgumentLimit;
    default:
        return false;
    }
}

// Whether the substitute stands for a value that grows past every bound
// (EXP above the clamp): an equation that holds with it holds far from the
// function's own value, not with a value the function passes on the way.
inline bool IsClampedGrowth(Instruction instruction, double first)
{
    if (instruction.kind != ikFunction)
        return false;
    switch (instruction.value) {
    case FunctionExp:
        return first > ExpArgumentLimit;
    case FunctionSinh:
    case FunctionCosh:
        return std::fabs(first) > ExpArgumentLimit;
    case FunctionE10:
        return first > E10ArgumentLimit;
    default:
        return false;
    }
}

// The operation's or the function's own value where IsSubstitutedValue: not
// finite where it has none (1/0, 0/0, EXP(1000)).
inline double ExactValue(Instruction instruction, double first, double second)
{
    if (instruction.kind == ikOperation)
        return second == 0 && first == 0 ? std::nan("") : first / second;
    switch (instruction.value) {
    case FunctionExp:
        return std::exp(first);
    case FunctionSinh:
        return std::sinh(first);
    case FunctionCosh:
        return std::cosh(first);
    default:
        return std::pow(10.0, first);
    }
}

// The kinds of instruction that may give a substitute.
inline bool MaySubstitute(Instruction instruction)
{
    return (instruction.kind == ikOperation && instruction.value == OperatorDivide) ||
           (instruction.kind == ikFunction &&
            (instruction.value == FunctionExp || instruction.value == FunctionSinh ||
             instruction.value == FunctionCosh || instruction.value == FunctionE10));
}

}  // namespace qor_solver
