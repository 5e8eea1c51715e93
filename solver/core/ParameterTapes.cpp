// Tapes: the parameters' code laid out flat, step by step, for the evaluation
// of all parameters.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "language/Evaluate.h"
#include "solver/core/Formulation.h"
#include "solver/core/FunctionRecords.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/SubstitutedValues.h"

namespace qor_solver {

namespace {

// Leaves whose reading has no effect and cannot fail: a random signal that
// cannot be formed reports and fails, so its code stays with the recursion.
bool IsQuietLeaf(int32_t kind)
{
    switch (kind) {
    case ikConstant:
    case ikVariable:
    case ikVariableDerivative:
    case ikParameter:
    case ikEvent:
    case ikElementAcross:
    case ikElementAcrossDerivative:
    case ikElementThrough:
    case ikTime:
    case ikFrequency:
    case ikTemperature:
        return true;
    default:
        return (kind >= ikVariableMod && kind < ikVariableMod + 6) ||
               (kind >= ikElementAcrossMod && kind < ikElementAcrossMod + 6);
    }
}

// All tapes together hold at most this many steps per instruction of the
// code (plus a few thousand): code shared by many parameters repeats in each
// tape, and parameters past the bound stay with the recursion.
constexpr std::size_t StepsPerInstruction = 16;

// While every solved value is within SlopeVariableBound, a marked slope's
// tape forms values within SlopeValueBound: finite, and apart from the
// unset value.
constexpr double SlopeVariableBound = 1e30;
constexpr double SlopeValueBound = 1e120;
static_assert(SlopeValueBound < -EvaluateUnsetValue);

// Neither infinite nor a NaN nor the unset value: what a step of a tape must form.
inline bool Formed(double x)
{
    return (std::fabs(x) <= std::numeric_limits<double>::max()) & (x != EvaluateUnsetValue);
}

// Whether any of count values (a whole number of pairs) is the unset value.
inline bool AnyUnset(const double* values, std::size_t count)
{
#ifdef __SSE2__
    const __m128d unset = _mm_set1_pd(EvaluateUnsetValue);
    __m128d found = _mm_setzero_pd();
    for (std::size_t i = 0; i < count; i += 2)
        found = _mm_or_pd(found, _mm_cmpeq_pd(_mm_loadu_pd(values + i), unset));
    return _mm_movemask_pd(found) != 0;
#else
    bool found = false;
    for (std::size_t i = 0; i < count; ++i)
        found |= values[i] == EvaluateUnsetValue;
    return found;
#endif
}

// A group's values of one step, padded to whole pairs.
constexpr std::size_t LaneStride(std::size_t members)
{
    return (members + 1) & ~std::size_t{1};
}

}  // namespace

CSolverDatabase::TapeOp CSolverDatabase::TapeOpOf(int32_t kind, int32_t value)
{
    using Op = TapeOp;
    switch (kind) {
    case ikConstant:
        return Op::Constant;
    case ikVariable:
        return Op::Variable;
    case ikParameter:
        return Op::Parameter;
    case ikOperation:
        switch (value) {
        case OperatorAdd:
            return Op::Add;
        case OperatorSubtract:
            return Op::Subtract;
        case OperatorMultiply:
            return Op::Multiply;
        case OperatorDivide:
            return Op::Divide;
        default:
            return Op::Operation;
        }
    case ikFunction:
        return value == FunctionExp ? Op::Exp : Op::Function;
    case ikUserFunction:
    case ikUserFunctionSlope:
        return Op::Call;
    default:
        return Op::Leaf;
    }
}

// Steps that read by an index of each member's own in a group: a variable,
// a parameter, an EXP's memo.
bool CSolverDatabase::HasMemberIndex(TapeOp op)
{
    return op == TapeOp::Variable || op == TapeOp::Parameter || op == TapeOp::Exp;
}

// Steps whose value depends on their operands' values alone.
bool CSolverDatabase::IsTapeArithmetic(TapeOp op)
{
    return op >= TapeOp::Add && op <= TapeOp::Function;
}

// The arithmetic of a step on its operands' values, as the recursion forms
// it; EXP without the memo, which answers the same value.
[[gnu::always_inline]] inline double CSolverDatabase::TapeArithmetic(TapeOp op, int32_t value, double a, double b,
                                                                        int32_t instruction)
{
    using Op = TapeOp;
    switch (op) {
    case Op::Add:
        return a + b;
    case Op::Subtract:
        return a - b;
    case Op::Multiply:
        // 0 * X is 0 whatever X is, as in the recursion.
        return a == 0 ? 0.0 : a * b;
    case Op::Divide:
        if (!(std::fabs(b) >= EvaluateTinyValue)) [[unlikely]]
            NoteSubstitute(instruction);
        if (a == 0)
            return 0.0;
        return std::fabs(b) >= EvaluateTinyValue ? a / b : EvaluateOperation(OperatorDivide, a, b);
    case Op::Operation:
        return value == OperatorMultiply && a == 0 ? 0.0 : EvaluateOperation(value, a, b);
    case Op::Exp:
        if (!(std::fabs(a) <= ExpArgumentLimit)) [[unlikely]] {
            NoteSubstitute(instruction);
            m_clampedGrowth += a > ExpArgumentLimit;
        }
        return LimitedExp(a);
    case Op::Function:
        if (IsSubstitutedValue({ikFunction, value}, a, b)) [[unlikely]] {
            NoteSubstitute(instruction);
            m_clampedGrowth += IsClampedGrowth({ikFunction, value}, a);
        }
        return EvaluateStandardFunction(value, a, b);
    default:
        return UnsetValue;
    }
}

// Appends root's code, each instruction once after its operands in the order
// the recursion first reaches them; false, with nothing appended, for code
// the tape does not run (random signals, three-dimensional tables, records
// of unknown kind, which report as they fail, and operands that do not point
// back).
bool CSolverDatabase::AppendTape(int root, uint32_t tape, std::size_t limit)
{
    const std::size_t begin = m_tapeSteps.size();
    const auto size = static_cast<int>(m_instructions.size());
    const auto fail = [&] {
        m_tapeSteps.resize(begin);
        return false;
    };
    const auto stepOf = [&](int i) {
        const uint64_t mark = m_tapeSeen[static_cast<std::size_t>(i)];
        return (mark >> 32) == tape ? static_cast<int32_t>(mark & 0xffffffffu) : -1;
    };
    const auto append = [&](const TapeStep& step) {
        m_tapeSeen[static_cast<std::size_t>(step.instruction)] =
            (static_cast<uint64_t>(tape) << 32) | static_cast<uint64_t>(m_tapeSteps.size() - begin);
        m_tapeSteps.push_back(step);
    };
    if (root < 0 || root >= size)
        return false;
    m_tapeStack.assign(1, {root, 0});
    while (!m_tapeStack.empty()) {
        const int i = m_tapeStack.back().first;
        const int stage = m_tapeStack.back().second;
        if (stage == 0 && stepOf(i) >= 0) {
            m_tapeStack.pop_back();
            continue;
        }
        if (m_tapeSteps.size() >= limit)
            return fail();
        const Instruction instruction = m_instructions[static_cast<std::size_t>(i)];
        if (instruction.kind < ikOperation || instruction.kind > ikTable3DSlopeY) {
            // The arithmetic of a tape takes no unset operand: a constant that
            // is one leaves the code to the recursion.
            if (!IsQuietLeaf(instruction.kind) ||
                (instruction.kind == ikConstant && GetValueRef(instruction) == UnsetValue))
                return fail();
            const auto element = static_cast<std::size_t>(instruction.value);
            if (instruction.kind == ikElementThrough && element < m_elements.size() &&
                m_elements[element].type == etJ) {
                // A current source's current is its value: read as the parameter it is.
                append({TapeOp::Parameter, ikParameter, m_elements[element].valueParameter, -1, -1, i});
            } else {
                append({TapeOpOf(instruction.kind, instruction.value), instruction.kind, instruction.value, -1, -1, i});
            }
            m_tapeStack.pop_back();
            continue;
        }
        if (instruction.kind >= ikTable3D)
            return fail();
        if (instruction.kind == ikUserFunction || instruction.kind == ikUserFunctionSlope) {
            const bool known = instruction.value >= 0 && instruction.value < static_cast<int>(m_functions.size());
            if (!known)
                return fail();
            const int kind = m_functions[static_cast<std::size_t>(instruction.value)].kind;
            const bool quiet = IsStandardKind(kind) || kind == FunctionLin || kind == FunctionPulse ||
                               kind == FunctionTab || kind == FunctionPoly || kind == FunctionRoot;
            if (!quiet)
                return fail();
        }
        const bool two = instruction.kind == ikOperation ||
                         (instruction.kind == ikFunction && instruction.value == FunctionAtan2);
        const int count = two ? 2 : 1;
        if (i < count)
            return fail();
        for (int slot = i - count; slot < i; ++slot) {
            const Instruction operand = m_instructions[static_cast<std::size_t>(slot)];
            if (operand.kind != ikOperand || operand.value < 0 || operand.value >= slot)
                return fail();
        }
        // The recursion's order: an operation's left operand first, a
        // function's argument at i - 1 first.
        const int left = instruction.kind == ikOperation ? i - 2 : i - 1;
        const int right = instruction.kind == ikOperation ? i - 1 : i - 2;
        const int operands[2] = {m_instructions[static_cast<std::size_t>(left)].value,
                                 count == 2 ? m_instructions[static_cast<std::size_t>(right)].value : -1};
        if (stage < count) {
            m_tapeStack.back().second = stage + 1;
            m_tapeStack.push_back({operands[stage], 0});
            continue;
        }
        append({TapeOpOf(instruction.kind, instruction.value), instruction.kind, instruction.value, stepOf(operands[0]),
                count == 2 ? stepOf(operands[1]) : -1, i});
        m_tapeStack.pop_back();
    }
    return true;
}

// Code that reads only constants and kept parameters has one value for the
// whole sorting (a device's IS / BF, 1 / VT): its steps are run once here, and
// those whose values later steps read become constants of the tape. A step
// whose value cannot be formed is left to fail as it runs.
void CSolverDatabase::FoldKeptSteps(std::size_t begin)
{
    const std::size_t count = m_tapeSteps.size() - begin;
    if (count == 0)
        return;
    TapeStep* const steps = m_tapeSteps.data() + begin;
    std::vector<double> known(count, 0.0);
    std::vector<char> fixed(count, 0);
    std::vector<char> needed(count, 0);
    for (std::size_t k = 0; k < count; ++k) {
        const TapeStep& step = steps[k];
        double result = UnsetValue;
        const auto index = static_cast<std::size_t>(step.value);
        if (step.op == TapeOp::Constant) {
            result = GetValueRef({step.kind, step.value});
        } else if (step.op == TapeOp::Parameter) {
            if (index < m_parameters.size() && index < m_parameterFixity.size() && m_parameterFixity[index] == pfKept)
                result = m_parameters[index].value;
        } else if (IsTapeArithmetic(step.op) && step.first >= 0 && fixed[static_cast<std::size_t>(step.first)] &&
                   (step.second < 0 || fixed[static_cast<std::size_t>(step.second)])) {
            result = TapeArithmetic(step.op, step.value, known[static_cast<std::size_t>(step.first)],
                                    step.second >= 0 ? known[static_cast<std::size_t>(step.second)] : 0.0,
                                    step.instruction);
            if (!std::isfinite(result))
                result = UnsetValue;
        }
        if (result == UnsetValue)
            continue;
        fixed[k] = 1;
        known[k] = result;
    }
    // A fixed step is kept as a constant where a step that runs reads it, or
    // where it gives the tape's value.
    needed[count - 1] = 1;
    for (std::size_t k = 0; k < count; ++k) {
        if (fixed[k])
            continue;
        for (const int32_t o : {steps[k].first, steps[k].second})
            if (o >= 0)
                needed[static_cast<std::size_t>(o)] = 1;
    }
    std::vector<int32_t> moved(count, -1);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (fixed[k] && !needed[k])
            continue;
        TapeStep step = steps[k];
        if (fixed[k] && step.op != TapeOp::Constant) {
            step = {TapeOp::Constant, FoldedKind, static_cast<int32_t>(m_tapeFolded.size()), -1, -1, step.instruction};
            m_tapeFolded.push_back(known[k]);
        }
        if (step.first >= 0)
            step.first = moved[static_cast<std::size_t>(step.first)];
        if (step.second >= 0)
            step.second = moved[static_cast<std::size_t>(step.second)];
        moved[k] = static_cast<int32_t>(kept);
        steps[kept++] = step;
    }
    m_tapeSteps.resize(begin + kept);
}

// Moves the constants of the tape from begin to the end of the steps to its
// front, keeping the order of the rest; the number of constants.
uint32_t CSolverDatabase::ConstantsFirst(std::size_t begin)
{
    const auto first = m_tapeSteps.begin() + static_cast<std::ptrdiff_t>(begin);
    const std::size_t count = m_tapeSteps.size() - begin;
    std::vector<int32_t> moved(count);
    std::vector<TapeStep> reordered;
    reordered.reserve(count);
    for (const bool constants : {true, false}) {
        for (std::size_t k = 0; k < count; ++k) {
            if ((first[static_cast<std::ptrdiff_t>(k)].op == TapeOp::Constant) != constants)
                continue;
            moved[k] = static_cast<int32_t>(reordered.size());
            reordered.push_back(first[static_cast<std::ptrdiff_t>(k)]);
        }
    }
    uint32_t constants = 0;
    for (TapeStep& step : reordered) {
        constants += step.op == TapeOp::Constant ? 1 : 0;
        if (step.first >= 0)
            step.first = moved[static_cast<std::size_t>(step.first)];
        if (step.second >= 0)
            step.second = moved[static_cast<std::size_t>(step.second)];
    }
    std::copy(reordered.begin(), reordered.end(), first);
    return constants;
}

// Code that reads only solved variables and constants has one value in a
// pass. Where such code is in several tapes (a device's current and its
// slopes share their argument), the first tape of a pass that runs it
// remembers its value, and the others take it and skip the steps that form
// it: the steps from the first of its block, which no later step reads.
// Code written alike (alike, by instruction) is the same code here: it reads
// the same variables and constants.
void CSolverDatabase::MarkSharedSteps(const std::vector<int32_t>& alike)
{
    std::vector<uint32_t> tapesWith(m_instructions.size(), 0);
    std::vector<std::size_t> lastTape(m_instructions.size(), SIZE_MAX);
    for (std::size_t t = 0; t < m_tapes.size(); ++t) {
        for (uint32_t s = m_tapes[t].run; s < m_tapes[t].end; ++s) {
            const auto instruction = static_cast<std::size_t>(alike[static_cast<std::size_t>(m_tapeSteps[s].instruction)]);
            if (lastTape[instruction] != t) {
                lastTape[instruction] = t;
                ++tapesWith[instruction];
            }
        }
    }
    // Each instruction whose value tapes share has a slot of its own.
    std::vector<int32_t> slots(m_instructions.size(), -1);
    int32_t slotCount = 0;
    std::vector<char> invariant;
    std::vector<int32_t> start;
    std::vector<int32_t> lastUse;
    std::vector<int32_t> best;
    for (const TapeRange& range : m_tapes) {
        TapeStep* const steps = m_tapeSteps.data() + range.begin;
        const auto count = static_cast<int32_t>(range.end - range.begin);
        const auto run = static_cast<int32_t>(range.run - range.begin);
        invariant.assign(static_cast<std::size_t>(count), 0);
        start.assign(static_cast<std::size_t>(count), 0);
        lastUse.assign(static_cast<std::size_t>(count), -1);
        for (int32_t k = 0; k < count; ++k) {
            const TapeStep& step = steps[k];
            const int32_t operands[2] = {step.first, step.second};
            bool pure = step.op == TapeOp::Constant || step.op == TapeOp::Variable;
            if (IsTapeArithmetic(step.op)) {
                pure = true;
                for (const int32_t o : operands)
                    pure = pure && (o < 0 || invariant[static_cast<std::size_t>(o)] != 0);
            }
            invariant[static_cast<std::size_t>(k)] = pure ? 1 : 0;
            start[static_cast<std::size_t>(k)] = k;
            for (const int32_t o : operands) {
                if (o < run)
                    continue;
                start[static_cast<std::size_t>(k)] = std::min(start[static_cast<std::size_t>(k)], start[static_cast<std::size_t>(o)]);
                lastUse[static_cast<std::size_t>(o)] = k;
            }
        }
        // Of the blocks that start at one step, the one whose value the most
        // tapes share is taken (a device's EXP, which its currents and slopes
        // all take, rather than a product that two slopes take); of those,
        // the larger.
        const auto tapesOf = [&](int32_t k) {
            return tapesWith[static_cast<std::size_t>(alike[static_cast<std::size_t>(steps[k].instruction)])];
        };
        best.assign(static_cast<std::size_t>(count), -1);
        for (int32_t k = count - 1; k >= run; --k) {
            const auto from = static_cast<std::size_t>(start[static_cast<std::size_t>(k)]);
            // k falls, so the first block found for a step is the largest; a
            // smaller one replaces it only where more tapes share its value.
            if (invariant[static_cast<std::size_t>(k)] == 0 || from == static_cast<std::size_t>(k) || tapesOf(k) < 2 ||
                (best[from] >= 0 && tapesOf(k) <= tapesOf(best[from])))
                continue;
            bool closed = true;
            for (std::size_t q = from; q < static_cast<std::size_t>(k) && closed; ++q)
                closed = lastUse[q] <= k;
            if (closed)
                best[from] = k;
        }
        for (std::size_t from = 0; from < best.size(); ++from) {
            const int32_t k = best[from];
            if (k < 0)
                continue;
            steps[from].reuse = k;
            int32_t& slot = slots[static_cast<std::size_t>(alike[static_cast<std::size_t>(steps[k].instruction)])];
            if (slot < 0)
                slot = slotCount++;
            steps[k].shared = slot;
        }
    }
    m_sharedValues.assign(static_cast<std::size_t>(slotCount), SharedValue{});
}

// For each instruction the first instruction written alike: the same leaf,
// or the same operation or function of operands written alike. A memo keyed
// by it still compares its argument, so a match only saves work.
std::vector<int32_t> CSolverDatabase::AlikeInstructions() const
{
    const std::size_t size = m_instructions.size();
    std::vector<int32_t> alike(size);
    // The kind, the value and the operands' likenesses of an instruction.
    const auto keyOf = [&](std::size_t i) {
        const Instruction instruction = m_instructions[i];
        std::array<int32_t, 4> key = {instruction.kind, instruction.value, -1, -1};
        if (instruction.kind >= ikOperation && instruction.kind < ikConstant) {
            const bool two = instruction.kind == ikOperation ||
                             (instruction.kind == ikFunction && instruction.value == FunctionAtan2);
            for (std::size_t o = 1; o <= (two ? 2u : 1u); ++o) {
                // Operands that are not where they belong make the code unlike any other.
                const bool operand = i >= o && m_instructions[i - o].kind == ikOperand;
                key[1 + o] = operand ? alike[i - o] : -2 - static_cast<int32_t>(i);
            }
        }
        return key;
    };
    // An open table of the first instruction of each likeness, its key
    // formed again from it: four bytes a place rather than a tree of keys.
    std::size_t places = 16;
    while (places < 2 * size)
        places *= 2;
    std::vector<int32_t> first(places, -1);
    for (std::size_t i = 0; i < size; ++i) {
        const Instruction instruction = m_instructions[i];
        if (instruction.kind == ikOperand) {
            const bool back = instruction.value >= 0 && static_cast<std::size_t>(instruction.value) < i;
            alike[i] = back ? alike[static_cast<std::size_t>(instruction.value)] : static_cast<int32_t>(i);
            continue;
        }
        const std::array<int32_t, 4> key = keyOf(i);
        uint64_t hash = 0x9e3779b97f4a7c15ull;
        for (const int32_t part : key)
            hash = (hash ^ static_cast<uint32_t>(part)) * 0x100000001b3ull;
        std::size_t place = static_cast<std::size_t>(hash ^ (hash >> 29)) & (places - 1);
        while (first[place] >= 0 && keyOf(static_cast<std::size_t>(first[place])) != key)
            place = (place + 1) & (places - 1);
        if (first[place] < 0)
            first[place] = static_cast<int32_t>(i);
        alike[i] = first[place];
    }
    return alike;
}

void CSolverDatabase::BuildParameterTapes(std::size_t independent, std::size_t swept)
{
    m_tapeSteps.clear();
    m_tapes.assign(m_parameters.size(), TapeRange{});
    m_tapeSeen.assign(m_instructions.size(), 0);
    const std::size_t limit = StepsPerInstruction * m_instructions.size() + 4096;
    m_tapeOrder.clear();
    uint32_t tape = 0;
    for (std::size_t p = 0; p < m_parameters.size(); ++p) {
        // Kept parameters are not evaluated; a leaf is read as fast as a tape runs.
        const bool evaluated = p < m_parameterFixity.size() && m_parameterFixity[p] == pfEvaluate;
        const int root = m_parameters[p].expression;
        if (!evaluated || p == independent || p == swept || root < 0)
            continue;
        m_tapeOrder.push_back(static_cast<uint32_t>(p));
        if (root >= static_cast<int>(m_instructions.size()) || m_tapeSteps.size() >= limit)
            continue;
        const int32_t kind = m_instructions[static_cast<std::size_t>(root)].kind;
        if (kind < ikOperation || kind > ikTable3DSlopeY)
            continue;
        const auto begin = static_cast<uint32_t>(m_tapeSteps.size());
        if (!AppendTape(root, ++tape, limit))
            continue;
        FoldKeptSteps(begin);
        m_tapes[p] = {begin, begin + ConstantsFirst(begin), static_cast<uint32_t>(m_tapeSteps.size())};
    }
    // Each argument of an EXP has a memo of its own; arguments written alike
    // (a device's current and its collector current both take EXP of its
    // junction voltage) share one.
    const std::vector<int32_t> alike = AlikeInstructions();
    MarkSharedSteps(alike);
    std::vector<int32_t> memoOf(m_instructions.size(), -1);
    int32_t memoCount = 0;
    for (TapeStep& step : m_tapeSteps) {
        if (step.op != TapeOp::Exp)
            continue;
        const auto argument = static_cast<std::size_t>(
            alike[static_cast<std::size_t>(m_instructions[static_cast<std::size_t>(step.instruction) - 1].value)]);
        if (memoOf[argument] < 0)
            memoOf[argument] = memoCount++;
        step.value = memoOf[argument];
    }
    m_expMemo.assign(static_cast<std::size_t>(memoCount), ExpMemo{});
    m_expSubstitutedIn.assign(m_expMemo.size(), 0);
    m_memoAbsorbed.clear();
    std::vector<uint64_t>().swap(m_tapeSeen);
    m_tapeValues.assign(m_tapeSteps.size(), 0.0);
    for (std::size_t s = 0; s < m_tapeSteps.size(); ++s) {
        const TapeStep& step = m_tapeSteps[s];
        if (step.op == TapeOp::Constant)
            m_tapeValues[s] = step.kind == FoldedKind ? m_tapeFolded[static_cast<std::size_t>(step.value)]
                                                      : GetValueRef({step.kind, step.value});
    }
    std::vector<double>().swap(m_tapeFolded);
    m_tapesFor = m_fixedGeneration;
    MarkSlopeParameters();
    BuildTapeGroups();
}

void CSolverDatabase::MarkSlopeParameters()
{
    m_slopeOnly.assign(m_parameters.size(), 0);
    m_slopesLeft = false;
    // 1: read by a column of the real matrix; 2: read by anything else.
    std::vector<char> readers(m_parameters.size(), 0);
    const auto note = [&](int32_t p, char reader) {
        if (p >= 0 && static_cast<std::size_t>(p) < readers.size())
            readers[static_cast<std::size_t>(p)] = std::max(readers[static_cast<std::size_t>(p)], reader);
    };
    const int n = static_cast<int>(m_solved.size()) - 1;
    for (std::size_t v = 1; v < m_termHeads.size(); ++v) {
        const bool column = static_cast<int>(v) - 1 < n;
        for (int t = m_termHeads[v]; t >= 0; t = m_terms[static_cast<std::size_t>(t)].next) {
            const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
            note(term.coefficient, column && (term.kind & tkExcitation) == 0 ? 1 : 2);
        }
    }
    for (const Instruction& instruction : m_instructions)
        if (instruction.kind == ikParameter)
            note(instruction.value, 2);
    // The records that read parameters by their place in the table.
    for (const DbElement& element : m_elements) {
        note(element.valueParameter, 2);
        note(element.secondParameter, 2);
        note(element.resistanceParameter, 2);
    }
    for (const DbBlock& block : m_blocks) {
        note(block.valueParameter, 2);
        note(block.gainParameter, 2);
    }
    for (const DbCoupling& coupling : m_couplings)
        note(coupling.valueParameter, 2);
    for (const DbEvent& event : m_events)
        note(event.conditionParameter, 2);
    for (const DbDelay& delay : m_delays) {
        note(delay.outputParameter, 2);
        note(delay.delayParameter, 2);
        note(delay.defaultParameter, 2);
    }
    for (const DbSampleHold& hold : m_sampleHolds) {
        note(hold.heldParameter0, 2);
        note(hold.heldParameter, 2);
        note(hold.weightParameter, 2);
    }
    for (const DbFunction& function : m_functions) {
        for (const int32_t p : function.named)
            note(p, 2);
        for (int32_t e = 0; e < function.extraCount; ++e)
            note(function.firstExtra + e, 2);
        note(function.state, 2);
    }
    for (const DbRandomSource& source : m_randomSources)
        for (const int32_t p : source.arguments)
            note(p, 2);
    if (m_independent.kind == ikParameter)
        note(m_independent.index, 2);
    if (m_sweep.kind == ikParameter)
        note(m_sweep.index, 2);
    std::vector<double> bounds;
    for (const uint32_t p : m_tapeOrder) {
        const TapeRange range = m_tapes[p];
        if (readers[p] > 1 || m_parameters[p].symbol != AnonymousSymbol || range.end == range.begin)
            continue;
        const std::size_t count = range.end - range.begin;
        const TapeStep* const steps = m_tapeSteps.data() + range.begin;
        bounds.assign(count, 0.0);
        bool bounded = true;
        for (std::size_t k = 0; k < count && bounded; ++k) {
            const TapeStep& step = steps[k];
            const auto operand = [&](int32_t o) {
                return o >= 0 && static_cast<std::size_t>(o) < k ? bounds[static_cast<std::size_t>(o)]
                                                                  : std::numeric_limits<double>::infinity();
            };
            double b = std::numeric_limits<double>::infinity();
            switch (step.op) {
            case TapeOp::Constant: {
                const double c = m_tapeValues[range.begin + k];
                if (std::isfinite(c) && c != EvaluateUnsetValue)
                    b = std::fabs(c);
                break;
            }
            case TapeOp::Variable:
                b = SlopeVariableBound;
                break;
            case TapeOp::Add:
            case TapeOp::Subtract:
                b = operand(step.first) + operand(step.second);
                break;
            case TapeOp::Multiply:
                b = operand(step.first) * operand(step.second);
                break;
            case TapeOp::Divide:
                // By a constant that the tape divides by as it stands.
                if (step.second >= 0 && static_cast<std::size_t>(step.second) < k &&
                    steps[step.second].op == TapeOp::Constant) {
                    const double c = std::fabs(m_tapeValues[range.begin + static_cast<std::size_t>(step.second)]);
                    if (c >= EvaluateTinyValue && std::isfinite(c))
                        b = operand(step.first) / c;
                }
                break;
            case TapeOp::Exp:
                if (operand(step.first) <= SlopeValueBound)
                    b = LimitedExp(80.0);
                break;
            case TapeOp::Function:
                // The sign of a term, and its size.
                if (step.value == FunctionNegate || step.value == FunctionAbs)
                    b = operand(step.first);
                break;
            default:
                break;
            }
            bounds[k] = b;
            bounded = b <= SlopeValueBound;
        }
        if (bounded)
            m_slopeOnly[p] = 1;
    }
}

bool CSolverDatabase::SolvedValuesBounded() const
{
    for (std::size_t i = 1; i < m_solved.size(); ++i)
        if (!(std::fabs(m_solved[i].value) <= SlopeVariableBound))
            return false;
    return true;
}

// The value of the parameter's tape; false where a value cannot be formed.
// A leaf that reads the unset value stops the tape as an operation that
// meets it would, so the arithmetic, EvaluateOperation's with its rare cases
// left to it, sees no unset operand. A leaf's value is passed on as it is,
// unless unset; an operation or a call fails on anything but a finite value.
// Leaves are never remembered: a shared block ends in an operation.
[[gnu::always_inline]] inline bool CSolverDatabase::RunTape(std::size_t parameter, double& value)
{
    const TapeRange range = m_tapes[parameter];
    const std::size_t count = range.end - range.begin;
    // Neither the steps nor their values are resized while a tape runs; the
    // tables may be (a record's slope code is made on its first use), so they
    // are indexed afresh.
    const TapeStep* const steps = m_tapeSteps.data() + range.begin;
    double* const values = m_tapeValues.data() + range.begin;
    const auto leaf = [&values](std::size_t k, double result) {
        values[k] = result;
        return result != UnsetValue;
    };
    for (std::size_t k = range.run - range.begin; k < count; ++k) {
        const TapeStep& step = steps[k];
        if (step.reuse >= 0) [[unlikely]] {
            const auto root = static_cast<std::size_t>(step.reuse);
            const SharedValue& shared = m_sharedValues[static_cast<std::size_t>(steps[root].shared)];
            if (shared.pass == m_tapePass) {
                values[root] = shared.value;
                k = root;
                continue;
            }
        }
        const auto index = static_cast<std::size_t>(step.value);
        double result = 0.0;
        switch (step.op) {
        case TapeOp::Constant:  // in place since the tapes were made
            continue;
        case TapeOp::Variable:
            if (!leaf(k, SolvedValue(step.value, false)))
                return false;
            continue;
        case TapeOp::Parameter:
            if (!leaf(k, index < m_parameters.size() ? m_parameters[index].value : 0.0))
                return false;
            continue;
        case TapeOp::Leaf:  // through the value access, as the recursion reads them
            if (!leaf(k, GetValueRef({step.kind, step.value})))
                return false;
            continue;
        case TapeOp::Add:
            result = values[step.first] + values[step.second];
            break;
        case TapeOp::Subtract:
            result = values[step.first] - values[step.second];
            break;
        case TapeOp::Multiply: {
            // 0 * X is 0 whatever X is, as in the recursion.
            const double a = values[step.first];
            result = a == 0 ? 0.0 : a * values[step.second];
            break;
        }
        case TapeOp::Exp: {
            const double x = values[step.first];
            ExpMemo& memo = m_expMemo[static_cast<std::size_t>(step.value)];
            if (std::bit_cast<uint64_t>(memo.x) != std::bit_cast<uint64_t>(x))
                memo = {x, LimitedExp(x)};
            m_clampedGrowth += x > ExpArgumentLimit;
            if (!(std::fabs(x) <= ExpArgumentLimit)) [[unlikely]]
                NoteExpSubstitute(step.value, x);
            result = memo.result;
            break;
        }
        case TapeOp::Call:
            result = CallFunctionRecord(step.instruction, step.value, values[step.first],
                                        step.kind == ikUserFunctionSlope);
            break;
        default:
            result = TapeArithmetic(step.op, step.value, values[step.first],
                                    step.second >= 0 ? values[step.second] : 0.0, step.instruction);
            break;
        }
        if (!std::isfinite(result) || result == UnsetValue)
            return false;
        values[k] = result;
        if (step.shared >= 0) [[unlikely]]
            m_sharedValues[static_cast<std::size_t>(step.shared)] = {m_tapePass, result};
    }
    value = values[count - 1];
    return true;
}

// The pass over the parameters the tapes were made for, while the sorting
// they were made in stands: each is evaluated, none is kept, and every one
// has code. current names the parameter being evaluated, for the report of
// a failure.
void CSolverDatabase::EvaluateTapedParameters(std::size_t& current, bool leaveSlopes)
{
    if (m_groupsStale)
        BuildTapeGroups();
    for (const TapeSegment& segment : m_tapeSegments) {
        bool grouped = segment.groupBegin != segment.groupEnd;
        for (uint32_t g = segment.groupBegin; g < segment.groupEnd && grouped; ++g) {
            const TapeGroup& group = m_tapeGroups[g];
            if (!(leaveSlopes && group.slopeOnly))
                grouped = RunTapeGroup(group);
        }
        // A segment where a tape fails is run again in order, where the
        // recursion takes that tape over and reports the failure.
        if (!grouped)
            EvaluateInOrder(segment.orderBegin, segment.orderEnd, current, leaveSlopes);
    }
}

void CSolverDatabase::EvaluateInOrder(uint32_t orderBegin, uint32_t orderEnd, std::size_t& current, bool leaveSlopes)
{
    const char* const slopeOnly = m_slopeOnly.data();
    for (uint32_t o = orderBegin; o < orderEnd; ++o) {
        const uint32_t parameter = m_tapeOrder[o];
        if (leaveSlopes && slopeOnly[parameter])
            continue;
        current = parameter;
        EvaluateByTape(parameter, true);
    }
}

// The parameter's value by its tape (taped: the tapes stand for this
// sorting) or by the recursion, which takes over code that fails, or that
// 0 * X spares a failure, for good.
void CSolverDatabase::EvaluateByTape(uint32_t parameter, bool taped)
{
    double value = 0.0;
    const TapeRange range = taped ? m_tapes[parameter] : TapeRange{};
    if (range.end == range.begin || !RunTape(parameter, value)) {
        if (taped) {
            m_groupsStale = m_groupsStale || range.end != range.begin;
            m_tapes[parameter] = TapeRange{};
        }
        value = EvaluateExpressionTree(m_parameters[parameter].expression);
    }
    m_parameters[parameter].value = value;
}

void CSolverDatabase::CompleteParameters()
{
    if (!m_slopesLeft)
        return;
    m_slopesLeft = false;
    // The pass's shared values stand: the values they were formed from have
    // not changed since. The tapes cannot fail at these values; the
    // recursion answers as they do where the tables have changed meanwhile.
    const bool taped = m_tapesFor == m_fixedGeneration && m_slopeOnly.size() == m_parameters.size();
    try {
        if (taped && !m_groupsStale) {
            // Every marked parameter has a tape that reads no parameter, so
            // it is in a group.
            for (const TapeGroup& group : m_tapeGroups) {
                if (!group.slopeOnly || RunTapeGroup(group))
                    continue;
                for (uint32_t m = 0; m < group.members; ++m)
                    EvaluateByTape(m_groupMembers[group.memberBegin + m], taped);
            }
            return;
        }
        for (const uint32_t parameter : m_tapeOrder) {
            if (parameter < m_slopeOnly.size() && parameter < m_parameters.size() && m_slopeOnly[parameter])
                EvaluateByTape(parameter, taped);
        }
    } catch (CEvalFailureException* failure) {
        delete failure;
    }
}


// The tapes run shape by shape: a circuit of many instances of one device
// runs each step of the device's code over all instances at once, so that
// the step is chosen once for all of them.
void CSolverDatabase::BuildTapeGroups()
{
    m_groupsStale = false;
    m_shapeSteps.clear();
    m_tapeGroups.clear();
    m_tapeSegments.clear();
    m_groupMembers.clear();
    m_groupValues.clear();
    m_groupIndex.clear();
    const auto orderCount = static_cast<uint32_t>(m_tapeOrder.size());
    // The place of each parameter in the pass.
    std::vector<uint32_t> position(m_parameters.size(), UINT32_MAX);
    for (uint32_t o = 0; o < orderCount; ++o)
        position[m_tapeOrder[o]] = o;
    // A tape joins a segment when it has steps, runs none through the
    // general calls and reads only parameters formed before it in the pass
    // (or not formed by it at all).
    const auto joins = [&](uint32_t o) {
        const TapeRange range = m_tapes[m_tapeOrder[o]];
        if (range.end == range.begin)
            return false;
        for (uint32_t s = range.begin; s < range.end; ++s) {
            const TapeStep& step = m_tapeSteps[s];
            if (step.op == TapeOp::Leaf || step.op == TapeOp::Call)
                return false;
            if (step.op == TapeOp::Parameter) {
                const auto q = static_cast<std::size_t>(step.value);
                if (q < position.size() && position[q] != UINT32_MAX && position[q] >= o)
                    return false;
            }
        }
        return true;
    };
    std::vector<char> groupable(orderCount);
    for (uint32_t o = 0; o < orderCount; ++o)
        groupable[o] = joins(o) ? 1 : 0;
    std::vector<uint32_t> level(orderCount, 0);
    std::vector<int32_t> key;
    struct Forming {
        uint32_t level;
        std::vector<uint32_t> members;
    };
    // The groups of each segment, lower levels first and within a level in
    // the order of the pass; a segment of one tape that does not join has none.
    struct Segment {
        uint32_t begin, end;
        std::vector<Forming> groups;
    };
    std::vector<Segment> segments;
    uint32_t o = 0;
    while (o < orderCount) {
        if (!groupable[o]) {
            segments.push_back({o, o + 1, {}});
            ++o;
            continue;
        }
        const uint32_t begin = o;
        std::map<std::vector<int32_t>, uint32_t> shapes;
        std::vector<Forming> forming;
        for (; o < orderCount && groupable[o]; ++o) {
            const uint32_t p = m_tapeOrder[o];
            const TapeRange range = m_tapes[p];
            uint32_t l = 0;
            key.clear();
            for (uint32_t s = range.begin; s < range.end; ++s) {
                const TapeStep& step = m_tapeSteps[s];
                key.push_back(static_cast<int32_t>(step.op));
                key.push_back(step.op == TapeOp::Operation || step.op == TapeOp::Function ? step.value : 0);
                key.push_back(step.first);
                key.push_back(step.second);
                key.push_back(step.reuse);
                key.push_back(step.shared >= 0 ? 1 : 0);
                if (step.op == TapeOp::Parameter) {
                    const auto q = static_cast<std::size_t>(step.value);
                    if (q < position.size() && position[q] != UINT32_MAX && position[q] >= begin)
                        l = std::max(l, level[position[q]] + 1);
                }
            }
            level[o] = l;
            key.push_back(static_cast<int32_t>(range.run - range.begin));
            key.push_back(static_cast<int32_t>(l));
            key.push_back(p < m_slopeOnly.size() && m_slopeOnly[p] ? 1 : 0);
            const auto [found, added] = shapes.try_emplace(key, static_cast<uint32_t>(forming.size()));
            if (added)
                forming.push_back({l, {}});
            forming[found->second].members.push_back(p);
        }
        std::stable_sort(forming.begin(), forming.end(),
                         [](const Forming& a, const Forming& b) { return a.level < b.level; });
        segments.push_back({begin, o, std::move(forming)});
    }
    // The tables are made at their size: they stay for the whole sorting.
    std::size_t groupCount = 0, shapeCount = 0, valueCount = 0, indexCount = 0, memberCount = 0;
    for (const Segment& segment : segments) {
        for (const Forming& f : segment.groups) {
            const TapeRange model = m_tapes[f.members.front()];
            std::size_t columns = 0;
            for (uint32_t s = model.begin; s < model.end; ++s) {
                columns += (HasMemberIndex(m_tapeSteps[s].op) ? 1 : 0) + (m_tapeSteps[s].shared >= 0 ? 1 : 0);
            }
            ++groupCount;
            shapeCount += model.end - model.begin;
            valueCount += std::size_t{model.end - model.begin} * LaneStride(f.members.size());
            indexCount += columns * f.members.size();
            memberCount += f.members.size();
        }
    }
    m_tapeSegments.reserve(segments.size());
    m_tapeGroups.reserve(groupCount);
    m_shapeSteps.reserve(shapeCount);
    m_groupValues.reserve(valueCount);
    m_groupIndex.reserve(indexCount);
    m_groupMembers.reserve(memberCount);
    for (const Segment& segment : segments) {
        const auto groupBegin = static_cast<uint32_t>(m_tapeGroups.size());
        for (const Forming& f : segment.groups) {
            const TapeRange model = m_tapes[f.members.front()];
            TapeGroup group;
            group.shapeBegin = static_cast<uint32_t>(m_shapeSteps.size());
            group.count = model.end - model.begin;
            group.run = model.run - model.begin;
            group.memberBegin = static_cast<uint32_t>(m_groupMembers.size());
            group.members = static_cast<uint32_t>(f.members.size());
            group.valueBegin = m_groupValues.size();
            group.indexBegin = m_groupIndex.size();
            group.slopeOnly = f.members.front() < m_slopeOnly.size() && m_slopeOnly[f.members.front()];
            m_groupMembers.insert(m_groupMembers.end(), f.members.begin(), f.members.end());
            m_groupValues.resize(group.valueBegin + std::size_t{group.count} * LaneStride(group.members), 0.0);
            group.solvedSize = m_solved.size();
            int32_t columns = 0;
            for (uint32_t k = 0; k < group.count; ++k) {
                const TapeStep& step = m_tapeSteps[model.begin + k];
                const bool indexed = HasMemberIndex(step.op);
                bool plain = step.op == TapeOp::Exp && step.first >= 0 &&
                             IsTapeArithmetic(m_tapeSteps[model.begin + static_cast<uint32_t>(step.first)].op);
                const bool constantDivisor = step.op == TapeOp::Divide && step.second >= 0 &&
                                             static_cast<uint32_t>(step.second) < group.run;
                plain = plain || constantDivisor;
                for (uint32_t m = 0; m < group.members; ++m) {
                    const TapeRange range = m_tapes[f.members[m]];
                    if (indexed)
                        m_groupIndex.push_back(m_tapeSteps[range.begin + k].value);
                    if (k < group.run)
                        m_groupValues[group.valueBegin + std::size_t{k} * LaneStride(group.members) + m] =
                            m_tapeValues[range.begin + k];
                    if (constantDivisor)
                        plain = plain && std::fabs(m_tapeValues[range.begin + static_cast<uint32_t>(step.second)]) >=
                                             EvaluateTinyValue;
                }
                // A variable read where every member's index is in the table.
                plain = plain || step.op == TapeOp::Variable;
                for (uint32_t m = 0; m < group.members && step.op == TapeOp::Variable; ++m) {
                    const int32_t v = m_tapeSteps[m_tapes[f.members[m]].begin + k].value;
                    plain = plain && v >= 0 && static_cast<std::size_t>(v) < m_solved.size();
                }
                const int32_t column = indexed ? columns++ : -1;
                const int32_t slotColumn = step.shared >= 0 ? columns++ : -1;
                for (uint32_t m = 0; m < group.members && slotColumn >= 0; ++m)
                    m_groupIndex.push_back(m_tapeSteps[m_tapes[f.members[m]].begin + k].shared);
                m_shapeSteps.push_back({step.op, step.value, step.first, step.second, column, plain, step.reuse, slotColumn});
            }
            m_tapeGroups.push_back(group);
        }
        m_tapeSegments.push_back({segment.begin, segment.end, groupBegin, static_cast<uint32_t>(m_tapeGroups.size())});
    }
    LinkSharedGroupSteps();
}

// In the order the groups run, a group looks for shared values only where an
// earlier group forms some of them, and keeps the values it forms only where
// a later group may take them; elsewhere the tapes' own steps run, which
// form the same values.
void CSolverDatabase::LinkSharedGroupSteps()
{
    std::vector<char> marked(m_sharedValues.size(), 0);
    const auto slotsOf = [&](const TapeGroup& group, int32_t column) {
        return m_groupIndex.data() + group.indexBegin + static_cast<std::size_t>(column) * group.members;
    };
    const auto any = [&](const TapeGroup& group, int32_t column) {
        const int32_t* const slots = slotsOf(group, column);
        return std::any_of(slots, slots + group.members, [&](int32_t slot) { return marked[static_cast<std::size_t>(slot)] != 0; });
    };
    const auto mark = [&](const TapeGroup& group, int32_t column) {
        const int32_t* const slots = slotsOf(group, column);
        for (uint32_t m = 0; m < group.members; ++m)
            marked[static_cast<std::size_t>(slots[m])] = 1;
    };
    for (const TapeGroup& group : m_tapeGroups) {
        ShapeStep* const steps = m_shapeSteps.data() + group.shapeBegin;
        for (uint32_t k = group.run; k < group.count; ++k) {
            if (steps[k].reuse >= 0 && !any(group, steps[steps[k].reuse].slotColumn))
                steps[k].reuse = -1;
        }
        for (uint32_t k = group.run; k < group.count; ++k) {
            if (steps[k].slotColumn >= 0)
                mark(group, steps[k].slotColumn);
        }
    }
    std::fill(marked.begin(), marked.end(), 0);
    for (auto group = m_tapeGroups.rbegin(); group != m_tapeGroups.rend(); ++group) {
        ShapeStep* const steps = m_shapeSteps.data() + group->shapeBegin;
        for (uint32_t k = group->run; k < group->count; ++k) {
            if (steps[k].slotColumn >= 0)
                steps[k].shares = any(*group, steps[k].slotColumn);
        }
        for (uint32_t k = group->run; k < group->count; ++k) {
            if (steps[k].reuse >= 0)
                mark(*group, steps[steps[k].reuse].slotColumn);
        }
    }
}

// The values of a group's tapes, each into its parameter; false, with no
// parameter of the group changed, where a tape cannot form its value.
// Arithmetic runs two members at a time (the same operations, rounded as
// one at a time); a step's values are padded to an even count, and the pad
// takes part in the arithmetic but in no test.
bool CSolverDatabase::RunTapeGroup(const TapeGroup& group)
{
    if (group.members == 1) {
        // A group of one runs faster as its tape alone; a failure is the group's.
        const uint32_t parameter = m_groupMembers[group.memberBegin];
        double value = 0.0;
        if (!RunTape(parameter, value))
            return false;
        m_parameters[parameter].value = value;
        return true;
    }
    using Pair = double __attribute__((vector_size(16)));
    const std::size_t members = group.members;
    const std::size_t stride = LaneStride(group.members);
    const std::size_t full = members / 2;
    const ShapeStep* const steps = m_shapeSteps.data() + group.shapeBegin;
    double* const values = m_groupValues.data() + group.valueBegin;
    const int32_t* const index = m_groupIndex.data() + group.indexBegin;
    const DbSolvedVariable* const solved = m_solved.data();
    // Indices 1 .. solvedLast read a solved value.
    const std::size_t solvedLast = std::max<std::size_t>(m_solved.size(), 1) - 1;
    const DbParameter* const parameters = m_parameters.data();
    const std::size_t parameterCount = m_parameters.size();
    ExpMemo* const memos = m_expMemo.data();
    SharedValue* const shared = m_sharedValues.data();
    const uint64_t pass = m_tapePass;
    const auto load = [](const double* from, std::size_t i) {
        Pair x;
        std::memcpy(&x, from + 2 * i, sizeof x);
        return x;
    };
    const Pair zero = {0.0, 0.0};
    const Pair unset = {EvaluateUnsetValue, EvaluateUnsetValue};
    for (uint32_t k = group.run; k < group.count; ++k) {
        const ShapeStep& step = steps[k];
        double* const __restrict out = values + k * stride;
        const double* const __restrict a = values + static_cast<std::size_t>(std::max(step.first, 0)) * stride;
        const double* const __restrict b = values + static_cast<std::size_t>(std::max(step.second, 0)) * stride;
        const int32_t* const column = index + static_cast<std::size_t>(std::max(step.column, 0)) * members;
        if (step.reuse >= 0) [[unlikely]] {
            // Taken where every member's value was formed in this pass; where
            // one is missing, the steps form them all.
            const auto root = static_cast<std::size_t>(step.reuse);
            const int32_t* const slots = index + static_cast<std::size_t>(steps[root].slotColumn) * members;
            double* const taken = values + root * stride;
            bool formed = true;
            for (std::size_t m = 0; m < members; ++m) {
                const SharedValue& slot = shared[slots[m]];
                taken[m] = slot.value;
                formed &= slot.pass == pass;
            }
            if (formed) {
                k = static_cast<uint32_t>(root);
                continue;
            }
        }
        // Each pair formed, stored and tested; of the last pair when the
        // count is odd, the first value alone is tested.
        const auto pairwise = [&](auto form) {
            bool bad = false;
#ifdef __SSE2__
            // x - x is a NaN just where x is not finite.
            __m128d unformed = _mm_setzero_pd();
            for (std::size_t i = 0; i < full; ++i) {
                const Pair r = form(load(a, i), load(b, i));
                std::memcpy(out + 2 * i, &r, sizeof r);
                const __m128d difference = r - r;
                unformed = _mm_or_pd(unformed, _mm_or_pd(_mm_cmpunord_pd(difference, difference),
                                                         _mm_cmpeq_pd(r, unset)));
            }
            bad = _mm_movemask_pd(unformed) != 0;
#else
            for (std::size_t i = 0; i < full; ++i) {
                const Pair r = form(load(a, i), load(b, i));
                std::memcpy(out + 2 * i, &r, sizeof r);
                bad |= !Formed(r[0]) || !Formed(r[1]);
            }
#endif
            if (members & 1) {
                const Pair r = form(load(a, full), load(b, full));
                std::memcpy(out + 2 * full, &r, sizeof r);
                bad = bad || !Formed(r[0]);
            }
            return bad;
        };
        bool bad = false;
        switch (step.op) {
        case TapeOp::Constant:  // in place since the groups were made
            continue;
        case TapeOp::Variable:
            // The reference node, and a terminal that is none, read 0; a
            // leaf fails on the unset value alone (the pad of a leaf stays 0).
            if (step.plain && group.solvedSize == solvedLast + 1 && std::bit_cast<uint64_t>(solved[0].value) == 0) {
                for (std::size_t m = 0; m < members; ++m)
                    out[m] = solved[column[m]].value;
            } else {
                for (std::size_t m = 0; m < members; ++m) {
                    const auto v = static_cast<std::size_t>(column[m]) - 1;
                    out[m] = v < solvedLast ? solved[v + 1].value : 0.0;
                }
            }
            bad = AnyUnset(out, stride);
            break;
        case TapeOp::Parameter:
            for (std::size_t m = 0; m < members; ++m) {
                const auto q = static_cast<std::size_t>(column[m]);
                out[m] = q < parameterCount ? parameters[q].value : 0.0;
            }
            bad = AnyUnset(out, stride);
            break;
        case TapeOp::Add:
            bad = pairwise([](Pair x, Pair y) { return x + y; });
            break;
        case TapeOp::Subtract:
            bad = pairwise([](Pair x, Pair y) { return x - y; });
            break;
        case TapeOp::Multiply:
            // 0 * X is 0 whatever X is, as in the recursion.
            bad = pairwise([&](Pair x, Pair y) { return x == zero ? zero : x * y; });
            break;
        case TapeOp::Divide: {
            // Divisors of any size but the tiny ones divide as they stand.
            bool plain = true;
            for (std::size_t m = 0; m < members && !step.plain; ++m)
                plain &= std::fabs(b[m]) >= EvaluateTinyValue;
            if (plain) {
                bad = pairwise([&](Pair x, Pair y) { return x == zero ? zero : x / y; });
                break;
            }
            for (std::size_t m = 0; m < members; ++m) {
                out[m] = TapeArithmetic(step.op, step.value, a[m], b[m], -1);
                bad |= !Formed(out[m]);
            }
            break;
        }
        case TapeOp::Exp:
            for (std::size_t m = 0; m < members; ++m) {
                const double x = a[m];
                ExpMemo& memo = memos[column[m]];
                if (std::bit_cast<uint64_t>(memo.x) != std::bit_cast<uint64_t>(x))
                    memo = {x, LimitedExp(x)};
                m_clampedGrowth += x > ExpArgumentLimit;
                if (!(std::fabs(x) <= ExpArgumentLimit)) [[unlikely]]
                    NoteExpSubstitute(column[m], x);
                out[m] = memo.result;
            }
            for (std::size_t m = 0; m < members && !step.plain; ++m)
                bad |= !Formed(out[m]);
            break;
        default:
            for (std::size_t m = 0; m < members; ++m) {
                out[m] = TapeArithmetic(step.op, step.value, a[m], step.second >= 0 ? b[m] : 0.0, -1);
                bad |= !Formed(out[m]);
            }
            break;
        }
        if (bad)
            return false;
        if (step.shares) [[unlikely]] {
            const int32_t* const slots = index + static_cast<std::size_t>(step.slotColumn) * members;
            for (std::size_t m = 0; m < members; ++m)
                shared[slots[m]] = {pass, out[m]};
        }
    }
    const uint32_t* const member = m_groupMembers.data() + group.memberBegin;
    const double* const last = values + std::size_t{group.count - 1} * stride;
    DbParameter* const written = m_parameters.data();
    for (std::size_t m = 0; m < members; ++m)
        written[member[m]].value = last[m];
    return true;
}

}  // namespace qor_solver
