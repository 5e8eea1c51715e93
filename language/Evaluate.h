#pragma once

// The one definition of the value and the domain limits of every operator and
// built-in function of the modelling language. The front end folds constants
// with it and the solver evaluates compiled code with it, so both must agree
// to the last bit; keep this free of parser and solver types.

// Operator indices of the expression code.
enum ExpressionOperator : int {
    OperatorAdd = 0,
    OperatorSubtract = 1,
    OperatorMultiply = 2,
    OperatorDivide = 3,
    OperatorPower = 4,
    OperatorEqual = 5,
    OperatorNotEqual = 6,
    OperatorLess = 7,
    OperatorLessOrEqual = 8,
    OperatorGreater = 9,
    OperatorGreaterOrEqual = 10,
    OperatorAnd = 11,
    OperatorOr = 12,
    OperatorDifferentiate = 13,
    ExpressionOperatorCount = 14
};

// Built-in function indices of the expression code.
enum StandardFunction : int {
    FunctionSin = 0,
    FunctionCos = 1,
    FunctionTan = 2,
    FunctionCtn = 3,
    FunctionAsin = 4,
    FunctionAcos = 5,
    FunctionAtan = 6,
    FunctionAtan2 = 7,
    FunctionActn = 8,
    FunctionSinh = 9,
    FunctionCosh = 10,
    FunctionTanh = 11,
    FunctionCotgh = 12,
    FunctionLog = 13,
    FunctionLog10 = 14,
    FunctionExp = 15,
    FunctionE10 = 16,
    FunctionSqrt = 17,
    FunctionAbs = 18,
    FunctionInt = 19,
    FunctionSgn = 20,
    FunctionLin = 21,
    FunctionNegate = 22,
    FunctionNot = 23,
    FunctionPulse = 24,
    FunctionTab = 25,
    FunctionTab3D = 26,
    FunctionPoly = 27,
    FunctionRoot = 28,
    FunctionUniform = 29,
    FunctionNormal = 30,
    StandardFunctionCount = 31
};

// Marks a value that is not known (not a constant, outside a domain).
inline constexpr double EvaluateUnsetValue = -1.2341234e122;

// Denominators and square-root guards smaller than this in magnitude are
// replaced by it.
inline constexpr double EvaluateTinyValue = 1e-30;

// E10 of an argument above this gives EvaluateHugeValue.
inline constexpr double E10ArgumentLimit = 80.0;
inline constexpr double EvaluateHugeValue = 1e300;

// Number of arguments a call of a built-in function takes; -1 for an index
// outside the table.
int StandardFunctionArgumentCount(int function);

// exp(x) with x clamped to [-80, 80].
double LimitedExp(double x);

// Value of a binary operator; the unset value when either operand is unset or
// the operator has no value ("%").
double EvaluateOperation(int op, double left, double right);

// Value of built-in function 0-23. first is the value of the last argument;
// second is read by ATAN2 alone and is the value of its first argument. The
// unset value outside a function's domain.
double EvaluateStandardFunction(int function, double first, double second);
