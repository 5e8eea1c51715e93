// Symbolic differentiation of compiled code: derivatives are appended to the
// instruction list and evaluated like any other expression.

#include <cmath>
#include <map>
#include <tuple>

#include "language/Evaluate.h"
#include "solver/core/DatabaseSupport.h"
#include "solver/core/FunctionRecords.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/StopRequest.h"

namespace qor_solver {

namespace {

// Results of a rule besides an instruction index.
constexpr int Failed = -1;
// Indexes of instructions that stand at the head of the list. A rule can therefore return or
// combine them like any other result, and comparing an index with Zero or One is enough to drop a
// term or a factor.
constexpr int Zero = ConstantZero;
constexpr int One = ConstantOne;
constexpr int MinusOne = 3;
constexpr int Two = 4;
constexpr int Ln10 = 6;
// Results below this are special constants and are never shared as parameters.
constexpr int FirstSharedResult = 8;

// Only time makes solved variables and random functions vary. With respect to anything else, the
// leaf rules treat them as constants.
bool IsIndependent(const Instruction& variable)
{
    return variable.kind == ikTime;
}

}  // namespace

// Remembers the derivative of each parameter definition during one differentiation, so a parameter
// used in many places is worked out once. The key holds the expression, so two parameters with the
// same expression share an entry.
struct CSolverDatabase::DerivativeCache {
    struct Key {
        int32_t expression;
        Instruction variable;
        bool operator<(const Key& other) const
        {
            return std::tie(expression, variable.value, variable.kind) <
                   std::tie(other.expression, other.variable.value, other.variable.kind);
        }
    };
    std::map<Key, int> results;
};

// Returns the index of an instruction that computes the derivative, appended behind the existing
// code. The result is an index that can be used in any case: when a rule is missing, a message is
// written and Zero is returned instead of Failed.
int CSolverDatabase::DifferentiateExpression(int expression, Instruction variable)
{
    if (expression < 0)
        return Zero;  // no expression: a value set directly
    PollStop();
    const bool trace = m_problem != nullptr && m_problem->HasListOption(loDiff);
    if (trace) {
        m_output->WriteText("\nDifferentiation of:\n  ");
        PrintExpression(expression);
        m_output->WriteText("\n% " + GetReferenceName(variable) + "\n");
    }
    DerivativeCache cache;
    int d = DifferentiateInstruction(expression, variable, cache);
    // Failed comes up unchanged from whichever level lacked a rule, so it is turned into a message
    // and a zero here, once for the whole expression.
    if (d == Failed) {
        m_output->WriteMessage(25);
        PrintExpressionLine(expression);
        m_output->WriteText("Differentiation according: ");
        m_output->WriteName(static_cast<INonlinearInterface&>(*this), variable);
        m_output->WriteText("\n\n");
        d = Zero;
    }
    FoldConstants(d);
    if (trace) {
        m_output->WriteText("= ");
        PrintExpression(d);
        m_output->WriteText("\n");
    }
    return d;
}

// Entry point of the recursion: the operation, function and leaf rules call it for their operands.
// The result is an instruction index, possibly Zero or One, or Failed.
int CSolverDatabase::DifferentiateInstruction(int instruction, Instruction variable, DerivativeCache& cache)
{
    switch (m_instructions[instruction].kind) {
    case ikOperation:
        return DifferentiateOperation(instruction, variable, cache);
    case ikFunction:
    case ikUserFunction:
    case ikUserFunctionSlope:
    case ikTable3D:
    case ikTable3DSlopeX:
    case ikTable3DSlopeY:
        return DifferentiateFunction(instruction, variable, cache);
    default:
        return DifferentiateLeaf(instruction, variable, cache);
    }
}

// An operand slot either points to its operand or is the operand itself. If slot 20 holds
// {ikOperand, 12} the result is 12; if it holds a parameter instruction the result is 20.
int CSolverDatabase::OperandTarget(int slot) const
{
    const Instruction& operand = m_instructions[static_cast<size_t>(slot)];
    return operand.kind == ikOperand ? operand.value : slot;
}

// Applies the sum, product, quotient and power rules to operands a and b, whose slots are the two
// before the operation. Terms with a zero derivative and factors of 1 are left out while the code
// is built, which keeps repeated differentiation from growing needlessly.
int CSolverDatabase::DifferentiateOperation(int instruction, Instruction variable, DerivativeCache& cache)
{
    const int code = m_instructions[instruction].value;
    const int a = OperandTarget(instruction - 2);
    const int b = OperandTarget(instruction - 1);
    const int da = DifferentiateInstruction(a, variable, cache);
    const int db = DifferentiateInstruction(b, variable, cache);
    if (da == Failed || db == Failed)
        return Failed;
    // This also lets an operator without a rule pass when neither operand depends on the variable.
    if (da == Zero && db == Zero)
        return Zero;
    FoldConstants(da);
    FoldConstants(db);
    // da * b and a * db, a factor 1 left out.
    const auto daTimesB = [&] { return da == One ? b : EmitOperation(OperatorMultiply, da, b); };
    // For 5 * x by x this returns the instruction of the 5 itself, and no code is added for the
    // product rule.
    const auto aTimesDb = [&] { return db == One ? a : EmitOperation(OperatorMultiply, a, db); };
    const auto squareOfB = [&] { return EmitOperation(OperatorPower, b, Two); };
    // The natural logarithm of a, times db: the factor that a varying exponent brings in.
    const auto logOfA = [&] {
        const int log = EmitFunctionCall(FunctionLog, a);
        return db == One ? log : EmitOperation(OperatorMultiply, db, log);
    };
    switch (code) {
    case OperatorAdd:
        if (da == Zero)
            return db;
        if (db == Zero)
            return da;
        return EmitOperation(OperatorAdd, da, db);
    case OperatorSubtract:
        if (da == Zero)
            return EmitFunctionCall(FunctionNegate, db);
        if (db == Zero)
            return da;
        return EmitOperation(OperatorSubtract, da, db);
    case OperatorMultiply:
        if (da == Zero)
            return aTimesDb();
        if (db == Zero)
            return daTimesB();
        {
            // The two terms are formed in separate statements because C++ leaves the order of
            // evaluating arguments open, and both append code.
            const int t1 = daTimesB();
            const int t2 = aTimesDb();
            return EmitOperation(OperatorAdd, t1, t2);
        }
    case OperatorDivide:
        // A constant numerator leaves -(a * db) / b^2: for 1 / x at x = 2 that is -1 / 4 = -0.25.
        if (da == Zero) {
            const int t = aTimesDb();
            return EmitFunctionCall(FunctionNegate, EmitOperation(OperatorDivide, t, squareOfB()));
        }
        if (db == Zero)
            return EmitOperation(OperatorDivide, da, b);
        {
            const int t1 = daTimesB();
            const int t2 = aTimesDb();
            // (da * b - a * db) / b^2: for x / (x + 1) at x = 1 that is (2 - 1) / 4 = 0.25.
            const int difference = EmitOperation(OperatorSubtract, t1, t2);
            return EmitOperation(OperatorDivide, difference, squareOfB());
        }
    case OperatorPower:
        // With a constant exponent the slope is b * a^(b-1), free of any logarithm, so a negative
        // base works: x^2 at x = -3 gives 2 * (-3)^1 = -6. The general rule below would need
        // LOG(-3).
        if (db == Zero) {
            const int exponent = EmitOperation(OperatorSubtract, b, One);
            const int power = EmitOperation(OperatorPower, a, exponent);
            const int slope = EmitOperation(OperatorMultiply, b, power);
            return da == One ? slope : EmitOperation(OperatorMultiply, da, slope);
        }
        {
            // a^b * db * ln a for a constant base: 2^x at x = 3 gives 8 * 0.693 = 5.545.
            const int power = EmitOperation(OperatorPower, a, b);
            if (da == Zero)
                return EmitOperation(OperatorMultiply, power, logOfA());
            // a^b * (da * b / a + db * ln a) when both vary: x^x at x = 2 gives 4 * (1 + 0.693) =
            // 6.773.
            const int quotient = EmitOperation(OperatorDivide, b, a);
            const int q = da == One ? quotient : EmitOperation(OperatorMultiply, da, quotient);
            const int sum = EmitOperation(OperatorAdd, q, logOfA());
            return EmitOperation(OperatorMultiply, power, sum);
        }
    // Comparisons and logical operators give steps, whose slope is taken as 0 even where the
    // operands vary.
    case OperatorEqual:
    case OperatorNotEqual:
    case OperatorLess:
    case OperatorLessOrEqual:
    case OperatorGreater:
    case OperatorGreaterOrEqual:
    case OperatorAnd:
    case OperatorOr:
        return Zero;
    default:
        m_output->WriteMessage(26).Arg(std::string(SolverOperatorName(code)));
        return Failed;
    }
}

int CSolverDatabase::DifferentiateFunction(int instruction, Instruction variable, DerivativeCache& cache)
{
    // A copy, not a reference: the rules below append instructions, which may move the list in
    // memory.
    const Instruction call = m_instructions[instruction];
    // There is no code for the slope of a slope. It is warned about and taken as 0, so the rest of
    // the expression still gets its derivative.
    if (call.kind == ikUserFunctionSlope || call.kind == ikTable3DSlopeX || call.kind == ikTable3DSlopeY) {
        m_output->WriteMessage(8).Arg(GetReferenceName({ikUserFunction, call.value}));
        return Zero;
    }
    // The last argument. For a table this is the second coordinate, the first being one slot
    // earlier.
    const int x = OperandTarget(instruction - 1);
    if (call.kind == ikTable3D) {
        const int first = OperandTarget(instruction - 2);
        const int dx = DifferentiateInstruction(first, variable, cache);
        const int dy = DifferentiateInstruction(x, variable, cache);
        if (dx == Failed || dy == Failed)
            return Failed;
        if (dx == Zero && dy == Zero)
            return Zero;
        // d * {0, first}, {0, second}, {kind, record}, the factor 1 left out.
        const auto partial = [&](int d, int32_t kind) {
            // The three instructions must follow each other directly, since a call finds its
            // arguments one and two slots before itself.
            m_instructions.push_back({ikOperand, first});
            m_instructions.push_back({ikOperand, x});
            m_instructions.push_back({kind, call.value});
            const int slope = static_cast<int>(m_instructions.size()) - 1;
            return d == One ? slope : EmitOperation(OperatorMultiply, d, slope);
        };
        if (dx == Zero)
            return partial(dy, ikTable3DSlopeY);
        if (dy == Zero)
            return partial(dx, ikTable3DSlopeX);
        // Total derivative of a table z(x, y): dx times the slope along x plus dy times the slope
        // along y. With slopes 2 and 3, dx = 1 and dy = 4, the result is 2 + 12 = 14.
        const int sx = partial(dx, ikTable3DSlopeX);
        const int sy = partial(dy, ikTable3DSlopeY);
        return EmitOperation(OperatorAdd, sx, sy);
    }
    const int d = DifferentiateInstruction(x, variable, cache);
    if (d == Failed)
        return Failed;
    const int code = call.value;
    if (call.kind == ikFunction && code == FunctionAtan2) {
        // The first argument counts as well: a derivative through it has no
        // rule either, and must not pass for 0.
        const int first = OperandTarget(instruction - 2);
        const int dFirst = DifferentiateInstruction(first, variable, cache);
        if (dFirst == Failed)
            return Failed;
        if (d == Zero && dFirst == Zero)
            return Zero;
        m_output->WriteMessage(27).Arg(std::string(SolverFunctionName(code)));
        return Failed;
    }
    // Tested before the function code is looked at, so a function without a rule does no harm
    // while its argument is constant.
    if (d == Zero)
        return Zero;
    // Chain rule: the slope of the function times the derivative d of its argument, or the slope
    // alone when d is 1.
    const auto chain = [&](int slope) { return d == One ? slope : EmitOperation(OperatorMultiply, d, slope); };
    if (call.kind == ikUserFunction) {
        // The slope call is laid out like the function call, with its operand just before it, and
        // names the same record.
        m_instructions.push_back({ikOperand, x});
        m_instructions.push_back({ikUserFunctionSlope, call.value});
        return chain(static_cast<int>(m_instructions.size()) - 1);
    }
    FoldConstants(x);
    const auto call1 = [&](int function) { return EmitFunctionCall(function, x); };
    const auto square = [&](int term) { return EmitOperation(OperatorPower, term, Two); };
    const auto over = [&](int numerator, int denominator) {
        return EmitOperation(OperatorDivide, numerator, denominator);
    };
    switch (code) {
    case FunctionSin:
        return chain(call1(FunctionCos));
    case FunctionCos:
        return EmitFunctionCall(FunctionNegate, chain(call1(FunctionSin)));
    case FunctionTan:
        return chain(over(One, square(call1(FunctionCos))));
    case FunctionCtn:
        return chain(over(MinusOne, square(call1(FunctionSin))));
    case FunctionAsin:
    // For x = 0.6 the root is sqrt(1 - 0.36) = 0.8, so ASIN gives 1 / 0.8 = 1.25 and ACOS gives
    // -1.25.
    case FunctionAcos: {
        const int rest = EmitOperation(OperatorSubtract, One, square(x));
        const int root = EmitFunctionCall(FunctionSqrt, rest);
        return chain(over(code == FunctionAsin ? One : MinusOne, root));
    }
    case FunctionAtan:
    // For x = 1 the sum is 2, so ATAN gives 0.5 and ACTN gives -0.5.
    case FunctionActn: {
        const int sum = EmitOperation(OperatorAdd, One, square(x));
        return chain(over(code == FunctionAtan ? One : MinusOne, sum));
    }
    case FunctionSinh:
        return chain(call1(FunctionCosh));
    case FunctionCosh:
        return chain(call1(FunctionSinh));
    case FunctionTanh:
        return chain(over(One, square(call1(FunctionCosh))));
    case FunctionCotgh:
        return chain(over(MinusOne, square(call1(FunctionSinh))));
    case FunctionLog:
        return chain(over(One, x));
    // For x = 10 this is 1 / (2.302585 * 10) = 0.0434.
    case FunctionLog10:
        return chain(over(One, EmitOperation(OperatorMultiply, Ln10, x)));
    case FunctionExp:
        return chain(call1(FunctionExp));
    case FunctionE10:
        // d/dx 10^x = ln 10 * 10^x, with the same ln 10 as LOG10's rule.
        return chain(EmitOperation(OperatorMultiply, Ln10, call1(FunctionE10)));
    // 1 / (2 * sqrt(x)): for x = 4 this is 1 / 4 = 0.25.
    case FunctionSqrt:
        return chain(over(One, EmitOperation(OperatorMultiply, Two, call1(FunctionSqrt))));
    case FunctionAbs:
        return chain(call1(FunctionSgn));
    case FunctionInt:
    case FunctionSgn:
    case FunctionNot:
        return Zero;  // step functions
    // The sign is applied to d itself; no slope of the function is needed.
    case FunctionNegate:
        return EmitFunctionCall(FunctionNegate, d);
    default:
        m_output->WriteMessage(27).Arg(std::string(SolverFunctionName(code)));
        return Failed;
    }
}

// Decides what a leaf contributes: 1 when it is the variable itself, a derivative instruction when
// it changes with time, the derivative of its definition when it is a parameter or an element
// current, and otherwise 0.
int CSolverDatabase::DifferentiateLeaf(int instruction, Instruction variable, DerivativeCache& cache)
{
    const Instruction leaf = m_instructions[instruction];
    // This comes before the kinds are told apart, so a parameter chosen as the variable gives 1
    // and its definition is not opened. SlopeCodeOf depends on this for its temporary parameter.
    if (leaf == variable)
        return One;
    const bool independent = IsIndependent(variable);
    switch (leaf.kind) {
    case ikRandom:
        if (!independent)
            return Zero;
        m_instructions.push_back({ikRandomSlope, leaf.value});
        return static_cast<int>(m_instructions.size()) - 1;
    case ikRandomSlope:
        if (independent)
            m_output->WriteMessage(8).Arg(std::string("random number function"));
        return Zero;
    case ikVariable:
        // Solved variables count as independent of each other and of parameters; only with respect
        // to time is there a derivative to refer to.
        if (!independent)
            return Zero;
        m_instructions.push_back({ikVariableDerivative, leaf.value});
        return static_cast<int>(m_instructions.size()) - 1;
    case ikVariableDerivative:
        // The time derivative of a derivative would be of second order: warned about and taken as
        // 0.
        if (independent)
            m_output->WriteMessage(8).Arg(GetVariableName(leaf.value, 0, -1));
        return Zero;
    case ikParameter:
        return DifferentiateInstructionCached(leaf.value, variable, cache);
    case ikElementThrough:
        return DifferentiateThrough(leaf.value, variable, cache);
    case ikElementAcrossDerivative:
        if (independent)
            m_output->WriteMessage(8).Arg(GetReferenceName({ikElementAcross, leaf.value}));
        return Zero;
    case ikElementAcross: {
        if (!independent || leaf.value < 0)
            return Zero;
        const DbElement& element = m_elements[leaf.value];
        // A resistor turned into a conductance counts as the resistor it was written as.
        const bool written = element.resistanceParameter == -1;
        if (!written || !IsClassY(element.type))
            return Zero;
        m_instructions.push_back({ikElementAcrossDerivative, leaf.value});
        return static_cast<int>(m_instructions.size()) - 1;
    }
    default:
        return Zero;
    }
}

// The current of a current source is its value v; that of a conductance v
// times its across quantity a, of a capacitor v times a's derivative:
// d(v a) = dv a + v da. With respect to time, a capacitor's da is a second
// derivative, which the equations do not hold: warned about and taken as 0,
// as the derivative of any derivative is.
int CSolverDatabase::DifferentiateThrough(int index, Instruction variable, DerivativeCache& cache)
{
    if (index < 0)
        return Zero;
    const DbElement& element = m_elements[index];
    const int type = element.type;
    const int parameter = element.valueParameter;
    // Currents of other element types are taken as not depending on the variable.
    if ((type != etJ && type != etG && type != etC) || parameter < 0)
        return Zero;
    const int dv = DifferentiateInstructionCached(parameter, variable, cache);
    // For a current source dv is the whole answer. Failed must leave here too, before it can be
    // used as an operand index.
    if (type == etJ || dv == Failed)
        return dv;
    const Instruction across{ThroughAcrossKind(type), index};
    // Stays Zero unless the variable is the across quantity itself, which gives 1, or a
    // conductance is differentiated by time, which gives the derivative of its across quantity.
    int da = Zero;
    if (across == variable)
        da = One;
    else if (IsIndependent(variable) && type == etG)
        da = AppendLeaf({ikElementAcrossDerivative, index});
    else if (IsIndependent(variable))
        m_output->WriteMessage(8).Arg(GetReferenceName({ikElementThrough, index}));
    const int first = dv == Zero ? Zero : EmitOperation(OperatorMultiply, dv, AppendLeaf(across));
    if (da == Zero)
        return first;
    // The value is read through a parameter instruction, so the derivative follows later changes
    // of it. For a constant conductance differentiated by its own across quantity, this
    // instruction is the whole result.
    const int value = AppendLeaf({ikParameter, parameter});
    const int second = da == One ? value : EmitOperation(OperatorMultiply, value, da);
    return first == Zero ? second : EmitOperation(OperatorAdd, first, second);
}

// Appending may move the list in memory, so callers must hold on to indexes, not to references
// into it.
int CSolverDatabase::AppendLeaf(Instruction leaf)
{
    m_instructions.push_back(leaf);
    return static_cast<int>(m_instructions.size()) - 1;
}

// Differentiates the definition of a parameter, at most once for each pair of expression and
// variable. A result that is not a special constant becomes the expression of a new parameter
// without a name, and the callers get an instruction that reads it, so the derivative's code is
// shared by all its uses.
int CSolverDatabase::DifferentiateInstructionCached(int parameter, Instruction variable, DerivativeCache& cache)
{
    const int expression = m_parameters[parameter].expression;
    // A value set directly (MODIFY by name drops the expression) is a constant.
    if (expression < 0)
        return Zero;
    const DerivativeCache::Key key{expression, variable};
    if (const auto found = cache.results.find(key); found != cache.results.end())
        return found->second;
    // A definition that refers back to itself meets this entry while it is
    // computed and takes 0 there; the recursion check reports it.
    cache.results[key] = Zero;
    int d = DifferentiateInstruction(expression, variable, cache);
    // Failed lies below the limit as well, so it is stored and returned as it is.
    if (d >= FirstSharedResult) {
        const int shared = AppendParameter(DbParameter{0.0, d, SymbolRef{-1, -1, 0, 0}});
        m_instructions.push_back({ikParameter, shared});
        d = static_cast<int>(m_instructions.size()) - 1;
    }
    // Replaces the provisional 0; later uses of the same definition take the finished result.
    cache.results[key] = d;
    return d;
}

// Builds the derivative code of a standard function on first use and keeps it by function code,
// which must not be negative. The reference points into a vector that a call with a higher code
// may enlarge, so it should be used before the next call.
const CSolverDatabase::SlopeCode& CSolverDatabase::SlopeCodeOf(int code)
{
    if (m_slopeCodes.size() <= static_cast<size_t>(code))
        m_slopeCodes.resize(static_cast<size_t>(code) + 1);
    SlopeCode& slope = m_slopeCodes[static_cast<size_t>(code)];
    // The base is set when the code is built, so a value of 0 or more means the entry is ready,
    // even if the function turned out to have no rule.
    if (slope.base >= 0)
        return slope;
    // The literal rule: f(p) for a temporary parameter p, differentiated by p;
    // the derivative's code is kept and the tables are cut back.
    const int n = static_cast<int>(m_instructions.size());
    // The number of the temporary parameter. Once the table is cut back, a real parameter may get
    // the same number, which is why EvaluateSlopeCode compares with it before looking in the
    // table.
    const int m = static_cast<int>(m_parameters.size());
    m_parameters.push_back(DbParameter{0.0, -1, SymbolRef{-1, -1, 0, 0}});
    // With n = 500, instruction 500 reads p, 501 is the operand pointing to 500, and 502 is the
    // call, hence n + 2 below.
    m_instructions.push_back({ikParameter, m});
    m_instructions.push_back({ikOperand, n});
    m_instructions.push_back({ikFunction, code});
    DerivativeCache cache;
    const int d = DifferentiateInstruction(n + 2, {ikParameter, m}, cache);
    // The copy must be made before the list is cut back. It begins at n, so instruction i is found
    // at i - n: with n = 500, instruction 503 is entry 3.
    slope.code.assign(m_instructions.begin() + n, m_instructions.end());
    slope.base = n;
    // May be Failed, which is kept so that the attempt is not repeated, or Zero for a step
    // function.
    slope.root = d;
    slope.parameter = m;
    ForgetInstructionsFrom(static_cast<size_t>(n));
    m_parameters.resize(static_cast<size_t>(m));
    return slope;
}

// Evaluates kept derivative code recursively, with x in place of the temporary parameter.
// UnsetValue stands for no result and is passed up as soon as an operand yields it.
double CSolverDatabase::EvaluateSlopeCode(const SlopeCode& slope, int instruction, double x)
{
    // Below the base only the constant instructions 0-8 are reached.
    const Instruction& ins = instruction >= slope.base
                                 ? slope.code[static_cast<size_t>(instruction - slope.base)]
                                 : m_instructions[static_cast<size_t>(instruction)];
    // The slots next to an operation belong to the kept code, but the target of an operand may be
    // a constant below the base, which the lookup above allows for.
    const auto operand = [&](int slot) {
        const Instruction& o = slope.code[static_cast<size_t>(slot - slope.base)];
        return o.kind == ikOperand ? o.value : slot;
    };
    // Infinite and NaN results become UnsetValue here, so the callers have one failure value to
    // test for.
    const auto checked = [](double v) { return v == UnsetValue || !std::isfinite(v) ? UnsetValue : v; };
    switch (ins.kind) {
    case ikConstant:
        return m_constants[static_cast<size_t>(ins.value)];
    case ikParameter:
        return ins.value == slope.parameter ? x : m_parameters[static_cast<size_t>(ins.value)].value;
    case ikOperation: {
        const double left = EvaluateSlopeCode(slope, operand(instruction - 2), x);
        if (left == UnsetValue)
            return UnsetValue;
        // A zero left factor settles the product, and the right one is not evaluated, so a failure
        // there does not matter.
        if (ins.value == OperatorMultiply && left == 0)
            return 0.0;
        const double right = EvaluateSlopeCode(slope, operand(instruction - 1), x);
        if (right == UnsetValue)
            return UnsetValue;
        return checked(EvaluateOperation(ins.value, left, right));
    }
    case ikFunction: {
        const double first = EvaluateSlopeCode(slope, operand(instruction - 1), x);
        if (first == UnsetValue)
            return UnsetValue;
        double second = 0.0;
        if (ins.value == FunctionAtan2) {
            second = EvaluateSlopeCode(slope, operand(instruction - 2), x);
            if (second == UnsetValue)
                return UnsetValue;
        }
        return checked(EvaluateStandardFunction(ins.value, first, second));
    }
    default:
        return UnsetValue;
    }
}

// Slope of a standard function at x, or UnsetValue when the code is not a standard function, has
// no rule, or can't be evaluated at x. A step function such as INT has the root Zero, which is not
// negative, and so gives the slope 0 and not UnsetValue.
double StandardFunctionSlope(CSolverDatabase& database, int code, double x)
{
    if (!IsStandardKind(code))
        return UnsetValue;
    const CSolverDatabase::SlopeCode& slope = database.SlopeCodeOf(code);
    if (slope.root < 0)
        return UnsetValue;
    return database.EvaluateSlopeCode(slope, slope.root, x);
}

}  // namespace qor_solver
