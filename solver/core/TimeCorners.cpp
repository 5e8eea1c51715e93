// The instants that the time alone fixes, at which the code the equations
// read changes its course: corners of the function records of the time,
// the first instants of delay blocks and the sampling instants, gathered at
// a transient's start; and the changes of the comparisons (and the like) of
// the time alone, found between two instants from bounds of their values.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <tuple>
#include <vector>

#include "language/Evaluate.h"
#include "solver/core/Formulation.h"
#include "solver/core/FunctionRecords.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"

namespace qor_solver {

namespace {

// The limits are compared with this for equality, L with its sign turned. A limit that is merely
// large, 1e299 say, still counts as one and becomes a corner of its own in RecordCorners.
constexpr double CornerNoLimit = 1e300;  // P, L and U: none
// Code nested deeper than this is not followed.
constexpr int CornerDepthLimit = 200;
// What the bounds of one site over one search may cost, in operations.
constexpr int64_t CornerBoundBudget = 200000;
// A record's corners within one bound, beyond which its bounds are not formed.
constexpr int CornerCountLimit = 4096;
// A search for the sites' changes looks this many times the step ahead.
constexpr double SiteSearchReach = 64.0;
// Delays beyond this count of copies of the corners get their first instants alone.
constexpr std::size_t CornerCopyLimit = 4096;

bool IsCornerComparison(const Instruction& instruction)
{
    // A range test, so it needs the comparison operators numbered without a gap from OperatorEqual
    // to OperatorGreaterOrEqual. An operator inserted between them would be taken as a comparison
    // here and then searched for changes.
    return instruction.kind == ikOperation && instruction.value >= OperatorEqual &&
           instruction.value <= OperatorGreaterOrEqual;
}

// The code whose value steps where its operands pass each other.
bool IsCornerSite(const Instruction& instruction)
{
    return IsCornerComparison(instruction) ||
           (instruction.kind == ikOperation && (instruction.value == OperatorAnd || instruction.value == OperatorOr)) ||
           (instruction.kind == ikFunction && (instruction.value == FunctionNot || instruction.value == FunctionSgn ||
                                               instruction.value == FunctionInt));
}

bool IsCornerCompound(const Instruction& instruction)
{
    // Also a range test over the instruction kinds. Code that passes it names its operands in the
    // one or two instructions before it, so callers check that its index is at least 2 before they
    // ask CornerOperands.
    return instruction.kind >= ikOperation && instruction.kind <= ikTable3DSlopeY;
}

// The operands of compound code, as the evaluator reads them.
int CornerOperands(const std::vector<Instruction>& code, int i, int* operands)
{
    // Fills in the indices of the operands' own code and returns their count; the index i itself
    // is not checked here. An operation at 7 has its first operand named by instruction 5 and its
    // second by instruction 6, while a function of one argument at 7 has it named by instruction
    // 6.
    const Instruction instruction = code[static_cast<std::size_t>(i)];
    operands[0] = code[static_cast<std::size_t>(i) - 1].value;
    if (instruction.kind == ikOperation || instruction.kind >= ikTable3D) {
        operands[0] = code[static_cast<std::size_t>(i) - 2].value;
        operands[1] = code[static_cast<std::size_t>(i) - 1].value;
        return 2;
    }
    // The two arguments stand the other way round from an operation's: the first is named by the
    // instruction just before, the second by the one before that.
    if (instruction.kind == ikFunction && instruction.value == FunctionAtan2) {
        operands[1] = code[static_cast<std::size_t>(i) - 2].value;
        return 2;
    }
    return 1;
}

// UnsetValue is tested apart from isfinite, so that a value not yet set cannot pass for a bound or
// for a line's constant.
bool IsCornerValue(double value) { return value != UnsetValue && std::isfinite(value); }

// The record kinds that are monotone between their corners.
bool IsPiecewiseMonotone(int kind)
{
    // BoundRecord takes values only at the ends and the corners of an interval, so a kind belongs
    // here only if it neither peaks nor dips between the corners that RecordCorners lists for it.
    // A sine does, and is left out.
    return kind == FunctionPulse || kind == FunctionTab || kind == FunctionLin || kind == FunctionAbs ||
           kind == FunctionSgn || kind == FunctionInt;
}

// A little more than the rounding of t.
double CornerRounding(double t) { return 4.0 * (std::nextafter(std::fabs(t), HUGE_VAL) - std::fabs(t)); }

}  // namespace

void CSolverDatabase::CodeWalk::Follow(const std::vector<DbParameter>& parameters, int32_t parameter)
{
    if (parameter < 0 || static_cast<std::size_t>(parameter) >= parameters.size() ||
        seenParameter[static_cast<std::size_t>(parameter)])
        return;
    // Marked before its code is queued, so each parameter's expression is queued at most once and
    // parameters that read each other in a loop do not keep a walk going. A parameter without code
    // may queue a negative index, which the reader of pending has to skip.
    seenParameter[static_cast<std::size_t>(parameter)] = 1;
    pending.push_back(parameters[static_cast<std::size_t>(parameter)].expression);
}

CSolverDatabase::CodeWalk CSolverDatabase::RightHandSideWalk() const
{
    CodeWalk walk;
    walk.seenParameter.assign(m_parameters.size(), 0);
    // Solved variables count from 1, so the size of m_solved is the column just past the last of
    // them, where the right-hand side's terms are chained. Excitation terms are passed over. The
    // walk returned holds only the starting code; following it further is left to the caller.
    const std::size_t side = m_solved.size();
    if (side >= 1 && side < m_termHeads.size()) {
        for (int32_t t = m_termHeads[side]; t >= 0 && static_cast<std::size_t>(t) < m_terms.size();
             t = m_terms[static_cast<std::size_t>(t)].next) {
            const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
            if ((term.kind & tkExcitation) == 0)
                walk.Follow(m_parameters, term.coefficient);
        }
    }
    return walk;
}

// Gives the first corner strictly after the instant, or HUGE_VAL where none is left within the
// bounds. The offsets must be ascending, for the binary search. With origin 0, period 10 and
// offsets 0 and 2, Next(2) passes over -8 and 2 and returns 10. Callers step from corner to corner
// by passing the last result back in, so returning the same instant again would keep them in
// place.
double CSolverDatabase::CornerTrain::Next(double after) const
{
    if (offsets.empty())
        return HUGE_VAL;
    // A corner at the lower bound is one.
    const double from = after < lower ? std::nextafter(lower, -HUGE_VAL) : after;
    // Starts one period early, since rounding in the division may put the floor one too high; the
    // turns then try that period and the three after it. Without a period the base is the origin
    // alone and one turn settles it.
    double k = period > 0.0 ? std::floor((from - origin) / period) - 1.0 : 0.0;
    for (int turn = 0; turn < 4; ++turn, k += 1.0) {
        const double base = origin + k * period;
        auto at = std::upper_bound(offsets.begin(), offsets.end(), from - base);
        // Rounding of base + offset may put the one before past `from`.
        if (at != offsets.begin())
            --at;
        for (; at != offsets.end(); ++at) {
            const double corner = base + *at;
            // Corners come in ascending order, so once one lies past the upper bound no later one
            // can be within it and the search ends there.
            if (corner > from)
                return corner <= upper ? corner : HUGE_VAL;
        }
        if (period <= 0.0)
            return HUGE_VAL;
    }
    // Far into a run the period, or the offsets, are lost in the rounding of
    // the time: every corner computed rounds to `from` or before it, though
    // one comes within the period. The next instant the time can take
    // stands for it.
    const double next = std::nextafter(from, HUGE_VAL);
    return next <= upper ? next : HUGE_VAL;
}

// Tells whether a parameter is constant over the run, follows from the time alone or reads
// anything else, and keeps the answer for each parameter. The order of the tests matters: the
// independent variable is recognized first, and what the run itself writes is ruled out before a
// parameter without an expression is taken as constant.
CSolverDatabase::TimeCode CSolverDatabase::ClassifyTimeParameter(int parameter, int depth)
{
    if (parameter < 0 || static_cast<std::size_t>(parameter) >= m_timeParameterCode.size() ||
        static_cast<std::size_t>(parameter) >= m_parameters.size())
        return TimeCode::Other;
    const auto p = static_cast<std::size_t>(parameter);
    if (m_independent.kind == ikParameter && m_independent.index == parameter)
        return TimeCode::Time;
    if (m_writtenByRun[p])
        return TimeCode::Other;
    if (m_timeParameterCode[p] != TimeCode::Unknown)
        return m_timeParameterCode[p];
    const int expression = m_parameters[p].expression;
    if (expression < 0)
        return m_timeParameterCode[p] = TimeCode::Constant;
    // A loop of parameters reads more than the time.
    m_timeParameterCode[p] = TimeCode::Other;
    const TimeCode code = ClassifyTimeCode(expression, depth + 1);
    m_timeParameterCode[p] = code;
    return code;
}

// Classifies code by the highest class among its operands, which needs Constant to rank below Time
// and Time below Other. TIME > 5 is thus Time, and a product of TIME and a solved voltage is
// Other. Code too deeply nested or out of range counts as Other, which keeps it out of the corner
// search. Results are kept by instruction until ResetTimeCorners.
CSolverDatabase::TimeCode CSolverDatabase::ClassifyTimeCode(int instruction, int depth)
{
    // Code appended after the corners were gathered is none the equations read.
    if (instruction < 0 || static_cast<std::size_t>(instruction) >= m_timeCode.size() ||
        static_cast<std::size_t>(instruction) >= m_instructions.size() || depth > CornerDepthLimit)
        return TimeCode::Other;
    const auto i = static_cast<std::size_t>(instruction);
    if (m_timeCode[i] != TimeCode::Unknown)
        return m_timeCode[i];
    const Instruction in = m_instructions[i];
    TimeCode code = TimeCode::Other;
    if (in.kind == ikTime && m_independent.kind == ikTime) {
        code = TimeCode::Time;
    } else if (in.kind == ikConstant) {
        code = TimeCode::Constant;
    } else if (in.kind == ikParameter) {
        code = ClassifyTimeParameter(in.value, depth);
    } else if (IsCornerCompound(in) && instruction >= 2) {
        code = TimeCode::Constant;
        int operands[2];
        const int n = CornerOperands(m_instructions, instruction, operands);
        for (int k = 0; k < n; ++k)
            code = std::max(code, ClassifyTimeCode(operands[k], depth + 1));
        // A function record must have constant parameters, even where its argument moves with the
        // time. A parameter that itself follows the time makes the code Other, not Time, because
        // the record's corners are formed once and would move during the run. A negative index
        // among the named ones is skipped.
        const bool record = in.kind != ikOperation && in.kind != ikFunction;
        if (record) {
            if (in.value < 0 || static_cast<std::size_t>(in.value) >= m_functions.size())
                return m_timeCode[i] = TimeCode::Other;
            const DbFunction& f = m_functions[static_cast<std::size_t>(in.value)];
            for (const int32_t p : f.named)
                if (p >= 0)
                    code = std::max(code, ClassifyTimeParameter(p, depth) == TimeCode::Constant ? TimeCode::Constant
                                                                                                 : TimeCode::Other);
            for (int32_t e = 0; e < f.extraCount; ++e)
                code = std::max(code, ClassifyTimeParameter(f.firstExtra + e, depth) == TimeCode::Constant
                                          ? TimeCode::Constant
                                          : TimeCode::Other);
        }
    }
    return m_timeCode[i] = code;
}

// Reduces code to a * time + b by combining the lines of its operands, and fails where the result
// is not a straight line. For 2 * (TIME - 3) the difference gives a = 1, b = -3 and the product a
// = 2, b = -6. On failure a and b may already have been overwritten, so they count only when true
// is returned.
bool CSolverDatabase::AffineInTime(int instruction, double& a, double& b, int depth)
{
    if (depth > CornerDepthLimit)
        return false;
    const TimeCode code = ClassifyTimeCode(instruction, depth);
    if (code == TimeCode::Other)
        return false;
    if (code == TimeCode::Constant) {
        a = 0.0;
        try {
            b = EvaluateExpressionTree(instruction);
        } catch (CEvalFailureException* failure) {
            // The evaluator throws its failure as a pointer, which the handler has to delete. Code
            // that fails to evaluate is simply no straight line.
            delete failure;
            return false;
        }
        return IsCornerValue(b);
    }
    const Instruction in = m_instructions[static_cast<std::size_t>(instruction)];
    if (in.kind == ikTime || (in.kind == ikParameter && m_independent.kind == ikParameter &&
                              m_independent.index == in.value)) {
        a = 1.0;
        b = 0.0;
        return true;
    }
    // Any other parameter stands for its expression. Being classified Time, it has one: a
    // parameter without an expression is Constant and was handled above.
    if (in.kind == ikParameter)
        return AffineInTime(m_parameters[static_cast<std::size_t>(in.value)].expression, a, b, depth + 1);
    int operands[2];
    const int n = CornerOperands(m_instructions, instruction, operands);
    double a0 = 0.0, b0 = 0.0, a1 = 0.0, b1 = 0.0;
    if (!AffineInTime(operands[0], a0, b0, depth + 1))
        return false;
    if (in.kind == ikFunction) {
        if (n != 1 || (in.value != FunctionNegate && in.value != FunctionLin))
            return false;
        a = in.value == FunctionNegate ? -a0 : a0;
        b = in.value == FunctionNegate ? -b0 : b0;
        return true;
    }
    if (in.kind != ikOperation || !AffineInTime(operands[1], a1, b1, depth + 1))
        return false;
    switch (in.value) {
    case OperatorAdd:
        a = a0 + a1;
        b = b0 + b1;
        return true;
    case OperatorSubtract:
        a = a0 - a1;
        b = b0 - b1;
        return true;
    case OperatorMultiply:
        // Two moving factors make a parabola. Past this test at least one slope is 0, so the sum
        // below drops no term in the square of the time.
        if (a0 != 0.0 && a1 != 0.0)
            return false;
        a = a0 * b1 + a1 * b0;
        b = b0 * b1;
        return true;
    case OperatorDivide:
        // Only a constant divisor keeps the line straight, and one smaller than EvaluateTinyValue
        // is refused instead of being divided by.
        if (a1 != 0.0 || std::fabs(b1) < EvaluateTinyValue)
            return false;
        a = a0 / b1;
        b = b0 / b1;
        return true;
    default:
        return false;
    }
}

// Lists where a function record changes course, as trains in its argument x; GatherCodeCorners
// maps them to the time and BoundRecord uses them as they are. A pulse with TD = 2, TR = 1, TT =
// 3, TF = 1, C = 1 and D = 0 has origin 2 and offsets 0, 1, 4 and 5, so corners at 2, 3, 6 and 7.
// False means that no corner was listed.
bool CSolverDatabase::RecordCorners(int record, std::vector<CornerTrain>& trains)
{
    trains.clear();
    if (record < 0 || static_cast<std::size_t>(record) >= m_functions.size())
        return false;
    const DbFunction& f = m_functions[static_cast<std::size_t>(record)];
    for (const int32_t p : f.named)
        if (p >= 0 && ClassifyTimeParameter(p, 0) != TimeCode::Constant)
            return false;
    for (int32_t e = 0; e < f.extraCount; ++e)
        if (ClassifyTimeParameter(f.firstExtra + e, 0) != TimeCode::Constant)
            return false;
    IValueInterface& values = static_cast<IDelayBlockInterface&>(*this);
    const auto named = [&](int number) { return FunctionParameter(f, values, number); };
    const bool pulse = f.kind == FunctionPulse;
    const double shift = pulse ? named(fpTD) : 0.0;
    const double period = named(fpP);
    const bool periodic = period > 0.0 && period != CornerNoLimit;
    const double lower = named(fpL);
    const double upper = named(fpU);
    const double c = named(fpC);
    const double d = named(fpD);
    // The corners of the inner function, in u = C x + D.
    std::vector<double> inner;
    bool lattice = false;  // every integer of u
    if (pulse) {
        const double rise = named(fpTR);
        const double top = named(fpTT);
        inner = {0.0, rise, rise + top, rise + top + named(fpTF)};
    } else if (f.kind == FunctionTab) {
        // The extra parameters of a table go in pairs, of which the even places hold the
        // arguments. The test on j + 1 leaves out a last argument without its partner.
        for (int32_t j = 0; j + 1 < f.extraCount; j += 2)
            inner.push_back(ExtraParameterValue(f, values, j));
    } else if (f.kind == FunctionAbs || f.kind == FunctionSgn) {
        inner = {0.0};
    } else if (f.kind == FunctionInt) {
        lattice = true;
    }
    // The argument's range that reaches the inner function.
    double from = lower != -CornerNoLimit ? lower : -HUGE_VAL;
    double to = upper != CornerNoLimit ? upper : HUGE_VAL;
    // With a period, the argument is brought into one period before the inner function sees it, so
    // only the part of the limits between 0 and P can matter.
    if (periodic) {
        from = std::max(from, 0.0);
        to = std::min(to, period);
    }
    std::vector<double> xs;
    // The inner corners are solved back from u = C x + D to x. With C = 0 the inner function
    // stands still and adds none, and only the limits and the period's start are left below.
    if (c != 0.0) {
        for (const double u : inner)
            xs.push_back((u - d) / c);
        // INT steps at each integer of u. With C = 2, D = 0.5 and x from 0 to 2, u runs from 0.5
        // to 4.5, so the integers 1 to 4 give x = 0.25, 0.75, 1.25 and 1.75.
        if (lattice) {
            const double u0 = c * from + d;
            const double u1 = c * to + d;
            const double first = std::ceil(std::min(u0, u1));
            const double last = std::floor(std::max(u0, u1));
            if (std::isfinite(first) && std::isfinite(last)) {
                if (last - first >= CornerCountLimit)
                    return false;
                for (double u = first; u <= last; u += 1.0)
                    xs.push_back((u - d) / c);
            } else if (!periodic && from == -HUGE_VAL && to == HUGE_VAL) {
                // Without limits or a period the steps go on in both directions, so they are held
                // as a repeating train, 1/|C| apart, instead of a list.
                const double spacing = 1.0 / std::fabs(c);
                CornerTrain train{.origin = -d / c, .period = spacing, .offsets = {0.0}};
                trains.push_back(train);
            } else {
                return false;
            }
        }
    }
    // The range test is written in the negative so that a NaN is dropped too. In a periodic record
    // a corner at P is the next period's corner at 0 and would otherwise be listed twice.
    std::erase_if(xs, [&](double x) { return !(x >= from && x <= to) || (periodic && x >= period); });
    // The argument is held at a limit beyond it, which bends the record there even where the inner
    // function is smooth. In a periodic record a limit outside the period is never reached and
    // adds nothing.
    if (lower != -CornerNoLimit && (!periodic || (lower >= 0.0 && lower < period)))
        xs.push_back(lower);
    if (upper != CornerNoLimit && (!periodic || (upper >= 0.0 && upper < period)))
        xs.push_back(upper);
    // The wrap from the end of a period to its start is a corner for any periodic record, whatever
    // its inner function does there.
    if (periodic || pulse)
        xs.push_back(0.0);
    // Next searches the offsets by halves and Spacing subtracts neighbours, so they must be
    // ascending and without repeats; a repeated one would make the spacing 0.
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    if (!xs.empty()) {
        CornerTrain train{.origin = shift, .period = periodic ? period : 0.0, .offsets = xs};
        // A pulse holds its first level until its delay: no period before it.
        if (pulse && periodic)
            train.lower = shift;
        trains.push_back(train);
    }
    for (CornerTrain& train : trains)
        if (!train.offsets.empty() && !std::all_of(train.offsets.begin(), train.offsets.end(),
                                                   [](double x) { return std::isfinite(x); }))
            train.offsets.clear();
    std::erase_if(trains, [](const CornerTrain& train) { return train.offsets.empty(); });
    return !trains.empty();
}

// Gives the time in which a sine, cosine, tangent or cotangent of a * time + b comes round, or
// HUGE_VAL for anything else. SIN(100 * TIME) has 2 pi / 100, about 0.0628, and TAN half of that.
// A function record turns its argument by C as well, so its slope is a * C; a product of 0 divides
// to infinity and so also means no period.
double CSolverDatabase::PeriodInTime(const Instruction& function, double a)
{
    int kind = function.value;
    double scale = std::fabs(a);
    if (function.kind == ikUserFunction) {
        if (function.value < 0 || static_cast<std::size_t>(function.value) >= m_functions.size())
            return HUGE_VAL;
        const DbFunction& f = m_functions[static_cast<std::size_t>(function.value)];
        for (const int32_t p : f.named)
            if (p >= 0 && ClassifyTimeParameter(p, 0) != TimeCode::Constant)
                return HUGE_VAL;
        kind = f.kind;
        scale *= std::fabs(FunctionParameter(f, static_cast<IDelayBlockInterface&>(*this), fpC));
    } else if (function.kind != ikFunction) {
        return HUGE_VAL;
    }
    const double turn = kind == FunctionSin || kind == FunctionCos   ? 2.0 * std::numbers::pi
                        : kind == FunctionTan || kind == FunctionCtn ? std::numbers::pi
                                                                     : 0.0;
    const double period = turn / scale;
    return turn > 0.0 && std::isfinite(period) && period > 0.0 ? period : HUGE_VAL;
}

// Gives an instant before which the code is known to be 0: HUGE_VAL where it is 0 throughout,
// -HUGE_VAL where nothing is known. (TIME >= 2) * (TIME >= 5) gives 5, since a product is 0 while
// either factor is, and an OR of the same two gives 2. Because GatherCodeCorners delays the
// reading of code by this, too late an answer would lose periods that the equations do read, and
// so every doubtful case gives -HUGE_VAL.
double CSolverDatabase::ZeroUntil(int instruction, int depth)
{
    if (instruction < 0 || static_cast<std::size_t>(instruction) >= m_zeroUntil.size() || depth > CornerDepthLimit)
        return -HUGE_VAL;
    double& known = m_zeroUntil[static_cast<std::size_t>(instruction)];
    if (!std::isnan(known))
        return known;
    // A loop of parameters is not followed round.
    known = -HUGE_VAL;
    const Instruction in = m_instructions[static_cast<std::size_t>(instruction)];
    double zero = -HUGE_VAL;
    double a = 0.0;
    double b = 0.0;
    if (ClassifyTimeCode(instruction, depth) == TimeCode::Constant) {
        if (AffineInTime(instruction, a, b, depth) && b == 0.0)
            zero = HUGE_VAL;
    } else if (in.kind == ikParameter) {
        if (ClassifyTimeParameter(in.value, depth) != TimeCode::Other)
            zero = ZeroUntil(m_parameters[static_cast<std::size_t>(in.value)].expression, depth + 1);
    } else if (in.kind == ikOperation && instruction >= 2) {
        int operands[2];
        CornerOperands(m_instructions, instruction, operands);
        switch (in.value) {
        case OperatorMultiply:
        case OperatorAnd:
            zero = std::max(ZeroUntil(operands[0], depth + 1), ZeroUntil(operands[1], depth + 1));
            break;
        case OperatorOr:
            zero = std::min(ZeroUntil(operands[0], depth + 1), ZeroUntil(operands[1], depth + 1));
            break;
        case OperatorDivide:
            zero = ZeroUntil(operands[0], depth + 1);
            break;
        case OperatorGreater:
        case OperatorGreaterOrEqual:
        case OperatorLess:
        case OperatorLessOrEqual: {
            // Left minus right, a straight line of the time, is below 0
            // (the greater) or above it (the less) before it crosses 0.
            double a1 = 0.0;
            double b1 = 0.0;
            if (!AffineInTime(operands[0], a, b, depth + 1) || !AffineInTime(operands[1], a1, b1, depth + 1))
                break;
            // Only a comparison that starts false and turns true has such an instant. For TIME >=
            // 5 the slope is 1 and the crossing -(0 - 5) / 1 = 5; for TIME < 5 the slope is also 1
            // but would have to be negative, so nothing is claimed.
            const double slope = a - a1;
            const bool greater = in.value == OperatorGreater || in.value == OperatorGreaterOrEqual;
            if (greater ? slope > 0.0 : slope < 0.0) {
                const double crossing = -(b - b1) / slope;
                if (std::isfinite(crossing))
                    zero = crossing;
            }
            break;
        }
        default:
            break;
        }
    }
    m_zeroUntil[static_cast<std::size_t>(instruction)] = zero;
    return zero;
}

// To be called before the corners or site changes of a run are asked for. The order is needed: the
// reset sizes the tables to the present code, the gathering classifies it and finds the trains
// that the delays then copy, and only sites already gathered can be tried for bounds. It returns
// whether the time fixes anything at all to watch.
bool CSolverDatabase::PrepareTimeCorners(double start)
{
    ResetTimeCorners();
    GatherCodeCorners();
    AddBlockCorners(start);
    DropUnboundedSites(start);
    return !m_cornerTrains.empty() || !m_timeSites.empty() || !m_timePeriods.empty();
}

void CSolverDatabase::ResetTimeCorners()
{
    m_cornerTrains.clear();
    m_timePeriods.clear();
    m_timeSites.clear();
    m_timeCode.assign(m_instructions.size(), TimeCode::Unknown);
    // NaN marks an entry as not formed yet, here and in m_zeroUntil, since any other number could
    // be a real result. Code added after this point lies beyond the tables' size, and their
    // readers turn it away.
    m_timeConstants.assign(m_instructions.size(), std::nan(""));
    m_zeroUntil.assign(m_instructions.size(), std::nan(""));
    m_timeParameterCode.assign(m_parameters.size(), TimeCode::Unknown);
    // Outputs of delays, the held values and weights of samplers, the states of flagged functions
    // and a swept parameter change during the run without an expression that shows it. Unmarked,
    // they would be classified as constants, and corners and bounds would be formed from values
    // that go out of date.
    m_writtenByRun.assign(m_parameters.size(), 0);
    m_recordCorners.assign(m_functions.size(), {});
    m_recordCornersFormed.assign(m_functions.size(), 0);
    m_siteSearch = {};
    const auto written = [&](int32_t p) {
        if (p >= 0 && static_cast<std::size_t>(p) < m_writtenByRun.size())
            m_writtenByRun[static_cast<std::size_t>(p)] = 1;
    };
    for (const DbDelay& delay : m_delays)
        written(delay.outputParameter);
    for (const DbSampleHold& hold : m_sampleHolds) {
        written(hold.heldParameter0);
        written(hold.heldParameter);
        written(hold.weightParameter);
    }
    for (const DbFunction& f : m_functions)
        if (f.flag)
            for (int32_t k = 0; k <= PolynomialOrder(f); ++k)
                written(f.state + k);
    if (m_sweep.kind == ikParameter)
        written(m_sweep.index);
}

// Walks the code behind the right-hand side and collects three things: trains of corners, periods
// of sines and the like, and sites whose changes must be searched for. A piece of code is visited
// again only when a path reads it from an earlier instant. Trains and sites are added on the first
// visit alone, while a period may be added again with its earlier start, which the thinning at the
// end sorts out.
void CSolverDatabase::GatherCodeCorners()
{
    // From the right-hand side's terms, as the stepped sites are found.
    // Each code is visited with the instant from which the equations read
    // it, and again where another path reads it earlier: a sine gated by a
    // comparison of the time bounds the steps only from where it is read.
    CodeWalk walk = RightHandSideWalk();
    std::vector<std::pair<int32_t, double>> pending;
    for (const int32_t i : walk.pending)
        pending.emplace_back(i, -HUGE_VAL);
    // What the walk has already queued is marked as read from the beginning, so follow does not
    // queue it a second time. NaN means that the parameter has not been reached.
    std::vector<double> parameterRead(m_parameters.size(), std::nan(""));
    for (std::size_t p = 0; p < parameterRead.size() && p < walk.seenParameter.size(); ++p)
        if (walk.seenParameter[p])
            parameterRead[p] = -HUGE_VAL;
    const auto follow = [&](int32_t parameter, double read) {
        if (parameter < 0 || static_cast<std::size_t>(parameter) >= m_parameters.size())
            return;
        double& known = parameterRead[static_cast<std::size_t>(parameter)];
        if (!std::isnan(known) && !(read < known))
            return;
        known = read;
        pending.emplace_back(m_parameters[static_cast<std::size_t>(parameter)].expression, read);
    };
    std::vector<double> reached(m_instructions.size(), std::nan(""));
    std::vector<TimePeriod> periods;
    // Each record at each argument once.
    std::set<std::tuple<int32_t, double, double>> mapped;
    std::vector<CornerTrain> trains;
    // Turns a train in x into one in the time by t = (x - b) / a. A negative a runs it backwards,
    // so the offsets are brought back into the period and sorted, and the bounds change places.
    // With a = -2, b = 0, period 4 and offsets 0 and 1, the period becomes 2 and the offsets 0 and
    // 1.5.
    const auto addMapped = [&](const CornerTrain& x, double a, double b, const std::string& source) {
        // x = a t + b.
        CornerTrain train;
        train.source = source;
        train.origin = (x.origin - b) / a;
        train.period = x.period / std::fabs(a);
        for (const double o : x.offsets) {
            double offset = o / a;
            if (train.period > 0.0) {
                offset = std::fmod(offset, train.period);
                if (offset < 0.0)
                    offset += train.period;
                // Adding the period to a tiny negative offset can round to the period itself,
                // which is the next period's 0.
                if (offset >= train.period)
                    offset = 0.0;
            }
            train.offsets.push_back(offset);
        }
        std::sort(train.offsets.begin(), train.offsets.end());
        const double t0 = (x.lower - b) / a;
        const double t1 = (x.upper - b) / a;
        train.lower = a > 0.0 ? t0 : t1;
        train.upper = a > 0.0 ? t1 : t0;
        if (std::isfinite(train.origin) && std::isfinite(train.period))
            m_cornerTrains.push_back(std::move(train));
    };
    while (!pending.empty()) {
        // Copied out before the pop, because the entry goes away with it and the operands are
        // pushed in its place further down.
        const auto [i, read] = pending.back();
        pending.pop_back();
        if (i < 0 || static_cast<std::size_t>(i) >= m_instructions.size())
            continue;
        double& reachedAt = reached[static_cast<std::size_t>(i)];
        const bool first = std::isnan(reachedAt);
        if (!first && !(read < reachedAt))
            continue;
        reachedAt = read;
        const Instruction in = m_instructions[static_cast<std::size_t>(i)];
        const TimeCode code = ClassifyTimeCode(i, 0);
        if (code == TimeCode::Constant)
            continue;
        if (in.kind == ikParameter) {
            follow(in.value, read);
            continue;
        }
        if (!IsCornerCompound(in) || i < 2)
            continue;
        // Its changes are looked for between the steps' ends.
        if (code == TimeCode::Time && IsCornerSite(in)) {
            if (first)
                m_timeSites.push_back(i);
            // The operands of a site of the time alone are not followed: they act on the equations
            // only through its steps, which NextTimeSiteChange finds. A sine read only inside such
            // a comparison therefore adds no period. A site that also reads solved values goes on,
            // so that its time-only parts are still found.
            continue;
        }
        int operands[2];
        const int n = CornerOperands(m_instructions, i, operands);
        double a = 0.0;
        double b = 0.0;
        const bool record = in.kind == ikUserFunction || in.kind == ikUserFunctionSlope;
        const bool periodic = (in.kind == ikFunction || in.kind == ikUserFunction) && n == 1;
        const bool cornered = record || (in.kind == ikFunction && in.value == FunctionAbs);
        // Its argument a straight line of the time, a * time + b.
        const bool straight = (periodic || cornered) && ClassifyTimeCode(operands[0], 0) == TimeCode::Time &&
                              AffineInTime(operands[0], a, b, 0) && a != 0.0;
        if (periodic && straight && read < HUGE_VAL)
            if (const double period = PeriodInTime(in, a); period < HUGE_VAL)
                periods.push_back(TimePeriod{.from = read, .period = period});
        // Two codes that call the same record with the same a and b give one train, not two; ABS
        // has no record and uses -1 in its place. The insertion stands last in the test so that
        // only what is really mapped is remembered.
        if (first && cornered && straight && mapped.emplace(record ? in.value : -1, a, b).second) {
            if (record && RecordCorners(in.value, trains)) {
                for (const CornerTrain& x : trains)
                    addMapped(x, a, b, GetEntityName(m_functions[static_cast<std::size_t>(in.value)].symbol));
            } else if (!record) {
                // ABS bends where its argument is 0, so the single corner falls at -b / a: ABS(2 *
                // TIME - 6) has it at 3.
                addMapped(CornerTrain{.offsets = {0.0}}, a, b, ExpressionText(i));
            }
        }
        // A product, or an AND, does not read one factor while the other is 0;
        // nor a quotient its divisor while its dividend is.
        const bool gates = in.kind == ikOperation && n == 2 &&
                           (in.value == OperatorMultiply || in.value == OperatorAnd || in.value == OperatorDivide);
        for (int k = 0; k < n; ++k) {
            double from = read;
            // Each factor is read only once the other may differ from 0, so in SIN(100 * TIME) *
            // (TIME >= 5) the sine is read from 5 on. In a quotient only the divisor waits, as the
            // dividend is read in any case. Nested gates add up through the later of the two
            // instants.
            if (gates && (k == 1 || in.value != OperatorDivide))
                from = std::max(from, ZeroUntil(operands[1 - k], 0));
            pending.emplace_back(operands[k], from);
        }
    }
    // Where a period is read from later than a shorter one, the shorter
    // bounds the steps there too.
    std::sort(periods.begin(), periods.end(), [](const TimePeriod& x, const TimePeriod& y) {
        return x.from < y.from || (x.from == y.from && x.period < y.period);
    });
    // The list kept has rising starts and falling periods, so the last entry begun by an instant
    // is the shortest in force. Of a period 1 from 0, 3 from 2 and 0.1 from 5, the second is
    // dropped.
    for (const TimePeriod& period : periods)
        if (m_timePeriods.empty() || period.period < m_timePeriods.back().period)
            m_timePeriods.push_back(period);
}

void CSolverDatabase::AddBlockCorners(double start)
{
    // A delay's output leaves its default at start + delay, and repeats its
    // input's corners that much later. A delay that reads another's output
    // repeats that one's corners in turn: each round the delays repeat the
    // corners the round before added, as many rounds as there are delays,
    // while the copies stay within CornerCopyLimit.
    std::vector<double> delays;
    std::vector<std::string> names;
    for (const DbDelay& delay : m_delays) {
        // A delay whose length changes during the run has no fixed instants to offer and is passed
        // over. The same test keeps the index within m_parameters for the read below.
        if (ClassifyTimeParameter(delay.delayParameter, 0) != TimeCode::Constant)
            continue;
        const double tau = m_parameters[static_cast<std::size_t>(delay.delayParameter)].value;
        if (tau > 0.0 && std::isfinite(tau)) {
            delays.push_back(tau);
            names.push_back(GetEntityName(delay.symbol));
        }
    }
    // The sampling instants are corners of what the samples feed, a delay's
    // input among them.
    for (const DbSampleHold& hold : m_sampleHolds) {
        if (!(hold.period > 0.0) || !std::isfinite(hold.period))
            continue;
        // A shift of 0 puts the first sample one period after the start, not at it. From 0 with a
        // period of 1e-3, samples fall at 1e-3, 2e-3 and so on; with a shift of 2e-4 they fall at
        // 2e-4, 1.2e-3 and on. The lower bound keeps the train from running back before the first.
        const double base = start + (hold.shift == 0.0 ? hold.period : hold.shift);
        m_cornerTrains.push_back(CornerTrain{
            .origin = base, .period = hold.period, .offsets = {0.0}, .lower = base, .source = GetEntityName(hold.symbol)});
    }
    // The trains up to here are what the first round copies. The delays' own first instants, added
    // next, are left to the second. With one source and two delays there are 3 trains before the
    // rounds, 5 after the first and 13 after the second.
    const std::size_t sources = m_cornerTrains.size();
    for (std::size_t d = 0; d < delays.size(); ++d)
        m_cornerTrains.push_back(CornerTrain{.origin = start + delays[d], .offsets = {0.0}, .source = names[d]});
    std::size_t from = 0;
    std::size_t to = sources;
    std::size_t copies = 0;
    for (std::size_t round = 0; round < delays.size() && from < to; ++round) {
        // Counted before a round is begun, so a round is either copied whole or not at all. The
        // copies multiply by the number of delays each time, which is why a limit is needed.
        copies += (to - from) * delays.size();
        if (copies > CornerCopyLimit)
            break;
        const std::size_t added = m_cornerTrains.size();
        for (const double tau : delays) {
            for (std::size_t k = from; k < to; ++k) {
                // Copied by value, since the push below may move the vector's storage and a
                // reference into it would then dangle. The bounds move along with the origin, and
                // infinite ones stay infinite.
                CornerTrain copy = m_cornerTrains[k];
                copy.origin += tau;
                copy.lower += tau;
                copy.upper += tau;
                m_cornerTrains.push_back(std::move(copy));
            }
        }
        // The delays' first instants are corners of their outputs too.
        from = round == 0 ? sources : added;
        to = m_cornerTrains.size();
    }
}

void CSolverDatabase::DropUnboundedSites(double start)
{
    // The sites whose bounds cannot be formed are watched at the steps' ends
    // alone: said once.
    std::erase_if(m_timeSites, [&](int32_t site) {
        ValueBounds bounds;
        m_boundBudget = CornerBoundBudget;
        // A short span is tried and not the start alone: at a single instant BoundTimeCode just
        // evaluates, which works even for functions that have no rule for an interval, such as a
        // tangent. The span grows with the start, 1e-9 at 0 and 1e-7 at 100, so that rounding does
        // not swallow it.
        const double span = std::max(1.0, std::fabs(start)) * 1e-9;
        if (BoundTimeCode(site, start, start + span, bounds, 0))
            return false;
        m_output->WriteWarning("The changes of " + ExpressionText(site) +
                               " cannot be bounded from the time alone: one that comes and goes within a step is "
                               "not seen");
        return true;
    });
}

// The least distance between neighbouring corners, with the one from the last of a period to the
// first of the next. Offsets 0, 1, 4 and 5 with period 10 have the distances 5, 1, 3 and 1, so 1.
// A single corner that does not repeat gives HUGE_VAL.
double CSolverDatabase::CornerTrain::Spacing() const
{
    double spacing = period > 0.0 && !offsets.empty() ? period - offsets.back() + offsets.front() : HUGE_VAL;
    for (std::size_t k = 1; k < offsets.size(); ++k)
        spacing = std::min(spacing, offsets[k] - offsets[k - 1]);
    return spacing;
}

// Names the train whose corner comes first after the instant; where two fall together, the train
// stored earlier is named. It returns false where no corner follows or the train has no name, and
// source and spacing should then not be used.
bool CSolverDatabase::TimeCornerSource(double at, std::string& source, double& spacing)
{
    double nearest = HUGE_VAL;
    for (const CornerTrain& train : m_cornerTrains) {
        const double next = train.Next(at);
        if (next < nearest) {
            nearest = next;
            source = train.source;
            spacing = train.Spacing();
        }
    }
    return nearest < HUGE_VAL && !source.empty();
}

double CSolverDatabase::NextTimeCorner(double after)
{
    double next = HUGE_VAL;
    for (const CornerTrain& train : m_cornerTrains)
        next = std::min(next, train.Next(after));
    return next;
}

// Bounds a record over a range of its argument by its values at both ends and at each corner
// between them, since its kind is monotone from corner to corner. For corners at 0, 1, 4 and 5 and
// an argument from 0.5 to 6, it takes 0.5, 6, 1, 4 and 5. The record's index must be valid, which
// ClassifyTimeCode has checked for code it calls Time.
bool CSolverDatabase::BoundRecord(int record, const ValueBounds& argument, ValueBounds& bounds)
{
    const DbFunction& f = m_functions[static_cast<std::size_t>(record)];
    if (!IsPiecewiseMonotone(f.kind))
        return false;
    const auto r = static_cast<std::size_t>(record);
    if (r >= m_recordCorners.size())
        return false;
    // The corners depend only on constant parameters, so they are formed on first use and kept
    // until ResetTimeCorners.
    if (!m_recordCornersFormed[r]) {
        RecordCorners(record, m_recordCorners[r]);
        m_recordCornersFormed[r] = 1;
    }
    const std::vector<CornerTrain>& trains = m_recordCorners[r];
    bool first = true;
    const auto take = [&](double x) {
        FunctionResult result;
        if (!FunctionRecordValues(record, x, false, result) || !IsCornerValue(result.value))
            return false;
        bounds.lo = first ? result.value : std::min(bounds.lo, result.value);
        bounds.hi = first ? result.value : std::max(bounds.hi, result.value);
        first = false;
        return true;
    };
    if (!take(argument.lo) || !take(argument.hi))
        return false;
    for (const CornerTrain& train : trains) {
        int count = 0;
        // Next returns an instant strictly later than the one given, so the loop advances. Each
        // corner also costs one from the shared budget, and a long interval over a short period
        // gives up instead of stalling the search.
        for (double x = train.Next(argument.lo); x < argument.hi; x = train.Next(x)) {
            if (++count > CornerCountLimit || --m_boundBudget < 0 || !take(x))
                return false;
        }
    }
    return true;
}

// Bounds the value of time-only code between t0 and t1 by interval arithmetic on its operands.
// Operands are treated as independent, so the bounds may be wider than the values: TIME - TIME
// over 0 to 1 gives -1 to 1. Narrower intervals tighten them, which the halving in
// NextTimeSiteChange relies on. False means that nothing is known, because the code has no rule
// here, a value is not usable or the budget is spent.
bool CSolverDatabase::BoundTimeCode(int instruction, double t0, double t1, ValueBounds& bounds, int depth)
{
    if (--m_boundBudget < 0 || depth > CornerDepthLimit)
        return false;
    const TimeCode code = ClassifyTimeCode(instruction, depth);
    if (code == TimeCode::Other)
        return false;
    if (code == TimeCode::Constant) {
        // Constant code keeps its value over the run: formed once.
        double& value = m_timeConstants[static_cast<std::size_t>(instruction)];
        if (std::isnan(value)) {
            try {
                value = EvaluateExpressionTree(instruction);
            } catch (CEvalFailureException* failure) {
                delete failure;
                // A failure is stored as HUGE_VAL, which IsCornerValue refuses, so the failing
                // code is not evaluated again on every later visit.
                value = HUGE_VAL;
            }
        }
        bounds = {value, value};
        return IsCornerValue(value);
    }
    const Instruction in = m_instructions[static_cast<std::size_t>(instruction)];
    if (in.kind == ikTime || (in.kind == ikParameter && m_independent.kind == ikParameter &&
                              m_independent.index == in.value)) {
        bounds = {t0, t1};
        return true;
    }
    if (in.kind == ikParameter)
        return BoundTimeCode(m_parameters[static_cast<std::size_t>(in.value)].expression, t0, t1, bounds, depth + 1);
    int operands[2];
    const int n = CornerOperands(m_instructions, instruction, operands);
    ValueBounds left;
    if (!BoundTimeCode(operands[0], t0, t1, left, depth + 1))
        return false;
    const bool point = left.lo == left.hi;
    const auto set = [&](double lo, double hi) {
        bounds = {lo, hi};
        return IsCornerValue(lo) && IsCornerValue(hi) && lo <= hi;
    };
    if (in.kind == ikOperation) {
        // A product with a factor that is 0 throughout is 0 whatever the other does, so the other
        // is not bounded, and one that has no bounds does no harm.
        if (in.value == OperatorMultiply && point && left.lo == 0.0)
            return set(0.0, 0.0);
        ValueBounds right;
        if (n != 2 || !BoundTimeCode(operands[1], t0, t1, right, depth + 1))
            return false;
        // With both operands single values the operation is simply evaluated. This also covers
        // what the interval rules below refuse, such as a power of a negative base, and lets an
        // equality be found true.
        if (point && right.lo == right.hi) {
            const double value = EvaluateOperation(in.value, left.lo, right.lo);
            return set(value, value);
        }
        const auto span = [&](double p, double q, double r, double s) {
            return set(std::min({p, q, r, s}), std::max({p, q, r, s}));
        };
        // Whether a comparison holds everywhere (1), nowhere (0) or not known (-1).
        int truth = -1;
        switch (in.value) {
        case OperatorAdd:
            return set(left.lo + right.lo, left.hi + right.hi);
        case OperatorSubtract:
            return set(left.lo - right.hi, left.hi - right.lo);
        case OperatorMultiply:
            // A negative operand can turn the order round, so all four products of the ends are
            // compared: -2 to 3 times 4 to 5 gives -8, -10, 12 and 15, hence -10 to 15.
            return span(left.lo * right.lo, left.lo * right.hi, left.hi * right.lo, left.hi * right.hi);
        case OperatorDivide:
            // A divisor whose range holds 0, or comes within EvaluateTinyValue of it, would make
            // the quotient unbounded.
            if (!(right.lo > EvaluateTinyValue || right.hi < -EvaluateTinyValue))
                return false;
            return span(left.lo / right.lo, left.lo / right.hi, left.hi / right.lo, left.hi / right.hi);
        case OperatorPower: {
            // For a positive base and a fixed exponent the power only rises or only falls, so the
            // ends are enough. The order is left to min and max because a negative exponent falls:
            // 2 to 4 to the power -1 gives 0.5 and 0.25.
            if (right.lo != right.hi || !(left.lo > 0.0))
                return false;
            const double p = std::pow(left.lo, right.lo);
            const double q = std::pow(left.hi, right.lo);
            return set(std::min(p, q), std::max(p, q));
        }
        case OperatorGreater:
            truth = left.lo > right.hi ? 1 : (left.hi <= right.lo ? 0 : -1);
            break;
        case OperatorGreaterOrEqual:
            truth = left.lo >= right.hi ? 1 : (left.hi < right.lo ? 0 : -1);
            break;
        case OperatorLess:
            truth = left.hi < right.lo ? 1 : (left.lo >= right.hi ? 0 : -1);
            break;
        case OperatorLessOrEqual:
            truth = left.hi <= right.lo ? 1 : (left.lo > right.hi ? 0 : -1);
            break;
        case OperatorEqual:
        case OperatorNotEqual:
            // Over a range, equality can only be ruled out, when the two ranges lie apart; ranges
            // that touch or overlap leave it open.
            truth = left.lo > right.hi || left.hi < right.lo ? 0 : -1;
            if (in.value == OperatorNotEqual && truth == 0)
                truth = 1;
            break;
        case OperatorAnd:
        case OperatorOr: {
            // An operand counts as true above 0.5. One false operand settles an AND and one true
            // operand an OR, even while the other is still open.
            const int a = left.lo > 0.5 ? 1 : (left.hi <= 0.5 ? 0 : -1);
            const int b = right.lo > 0.5 ? 1 : (right.hi <= 0.5 ? 0 : -1);
            if (in.value == OperatorAnd)
                truth = a == 0 || b == 0 ? 0 : (a == 1 && b == 1 ? 1 : -1);
            else
                truth = a == 1 || b == 1 ? 1 : (a == 0 && b == 0 ? 0 : -1);
            break;
        }
        default:
            return false;
        }
        // An open comparison is still bounded, by 0 and 1. That counts as success and makes the
        // search halve the interval, where a failure would have the site dropped as one that
        // cannot be bounded.
        return truth < 0 ? set(0.0, 1.0) : set(truth, truth);
    }
    if (in.kind == ikUserFunction) {
        if (point) {
            FunctionResult result;
            if (!FunctionRecordValues(in.value, left.lo, false, result))
                return false;
            return set(result.value, result.value);
        }
        return BoundRecord(in.value, left, bounds);
    }
    if (in.kind != ikFunction || n != 1)
        return false;
    const int function = in.value;
    const auto at = [&](double x) { return EvaluateStandardFunction(function, x, 0.0); };
    if (point) {
        const double value = at(left.lo);
        return set(value, value);
    }
    const double lo = at(left.lo);
    const double hi = at(left.hi);
    switch (function) {
    case FunctionSin:
    case FunctionCos: {
        constexpr double turn = 2.0 * std::numbers::pi;
        if (left.hi - left.lo >= turn)
            return set(-1.0, 1.0);
        // Where the largest and the least values fall.
        const double top = function == FunctionSin ? 0.5 * std::numbers::pi : 0.0;
        const double bottom = top + std::numbers::pi;
        // Moves the peak or trough by whole turns to its first place at or after the interval's
        // start, then asks whether it falls within. For a sine over 1 to 2 the top at 1.571 does
        // and the bottom at 4.712 does not, so the bounds are 0.841 and 1.
        const auto within = [&](double x) { return x + turn * std::ceil((left.lo - x) / turn) <= left.hi; };
        return set(within(bottom) ? -1.0 : std::min(lo, hi), within(top) ? 1.0 : std::max(lo, hi));
    }
    case FunctionSqrt:
    case FunctionLog:
    case FunctionLog10:
        if (!(left.lo >= (function == FunctionSqrt ? 0.0 : 1e-200)))
            return false;
        return set(lo, hi);
    case FunctionAtan:
    case FunctionSinh:
    case FunctionTanh:
    case FunctionExp:
    case FunctionE10:
    case FunctionInt:
    case FunctionSgn:
    case FunctionLin:
        return set(lo, hi);
    case FunctionNegate:
    case FunctionActn:
    case FunctionNot:
        // These fall as their argument rises, so the value at the upper end is the lower bound.
        // Given the other way round, set would refuse them.
        return set(hi, lo);
    case FunctionAbs:
    case FunctionCosh:
        if (left.lo >= 0.0)
            return set(lo, hi);
        if (left.hi <= 0.0)
            return set(hi, lo);
        // Both are even functions with their least value at 0, so an interval across 0 has its
        // lower bound there and not at an end: ABS over -3 to 2 gives 0 to 3.
        return set(at(0.0), std::max(lo, hi));
    default:
        return false;
    }
}

// Says whether the site has the given value throughout the interval (1), nowhere in it (0), or
// cannot be settled (-1), which includes a failure to bound it. Exact comparison is enough, since
// sites give whole steps such as 0 and 1. At a single instant there is nothing left to settle, so
// a different value is a plain 0.
int CSolverDatabase::SiteHolds(int site, double t0, double t1, double value)
{
    ValueBounds bounds;
    if (!BoundTimeCode(site, t0, t1, bounds, 0))
        return -1;
    if (bounds.lo == value && bounds.hi == value)
        return 1;
    return t0 == t1 || value < bounds.lo || value > bounds.hi ? 0 : -1;
}

// Finds the first instant at which a site's value differs from its value at the start of the
// search, and brackets it between before and after, about a rounding apart. For TIME >= 5 asked
// from 4 to 6, before ends just short of 5 and after at or just past it. The two count only when
// true is returned: a change found past `to` may write them and still return false.
bool CSolverDatabase::NextTimeSiteChange(double from, double to, double& before, double& after)
{
    if (m_timeSites.empty() || !(to > from))
        return false;
    // The steps ask again and again within what the last search covered:
    // no change from its start to provenTo, then the one it found, if any.
    SiteSearch& known = m_siteSearch;
    double search = from;
    if (known.valid && from >= known.from && from <= known.provenTo) {
        // A change already found answers at once, but only to a caller whose interval reaches
        // after; up to there the sites are known to hold their values.
        if (known.changed) {
            if (to < known.after)
                return false;
            before = known.before;
            after = known.after;
            return true;
        }
        if (to <= known.provenTo)
            return false;
        // The proven part is not searched again. The start of the record stays as it was, so the
        // stretch it covers grows with each such call.
        search = known.provenTo;
    } else {
        known = {.valid = true, .from = from, .provenTo = from};
    }
    const CHeldMessages held(m_output);
    bool found = false;
    bool complete = true;
    // The steps go on past `to`: a search reaching further serves the next
    // ones too.
    double limit = std::max(to, search + SiteSearchReach * (to - from));
    // Also the point up to which later sites still need searching. From 0 to 1 it starts at 64,
    // and each change found pulls it back to just before that change, so the change left at the
    // end is the earliest of all sites.
    std::vector<std::pair<double, double>> stack;
    for (const int32_t site : m_timeSites) {
        m_boundBudget = CornerBoundBudget;
        ValueBounds start;
        if (!BoundTimeCode(site, search, search, start, 0)) {
            complete = false;
            continue;
        }
        // At a single instant both bounds are the same, so either is the site's value there, the
        // one a change is measured against.
        const double value = start.lo;
        stack.assign(1, {search, limit});
        // Leftmost first: every interval left of the one taken holds the value.
        while (!stack.empty() && m_boundBudget > 0) {
            const auto [lo, hi] = stack.back();
            stack.pop_back();
            const int holds = SiteHolds(site, lo, hi, value);
            if (holds == 1)
                continue;
            const double mid = lo + 0.5 * (hi - lo);
            // The interval can be split no further in any useful way, either because it is within
            // a few roundings of its end or because the midpoint falls on one of its ends. Without
            // the second test the halving could push the same interval again.
            if (hi - lo <= CornerRounding(hi) || !(mid > lo && mid < hi)) {
                // Not at its end: it came and went within the rounding.
                if (SiteHolds(site, hi, hi, value) != 0)
                    continue;
                found = true;
                before = lo;
                after = hi;
                limit = lo;
                break;
            }
            // The right half goes on first, so the left one is taken next and the first change met
            // is the earliest for this site.
            stack.emplace_back(mid, hi);
            stack.emplace_back(lo, mid);
        }
        complete = complete && (stack.empty() || found);
        if (found && !(limit > search))
            break;
    }
    // A search in which some site could not be evaluated is not reused, though a change it found
    // is still reported. Otherwise the result is kept even when the change lies past `to`, and a
    // later step that reaches it gets it without a new search.
    known.valid = complete;
    known.changed = found;
    known.provenTo = found ? before : limit;
    known.before = before;
    known.after = after;
    return found && after <= to;
}

}  // namespace qor_solver
