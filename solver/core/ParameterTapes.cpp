// Flat lists of the parameters' code for the evaluation of all parameters.

#include <bit>
#include <cmath>
#include <cstdint>

#include "language/Evaluate.h"
#include "solver/core/FunctionRecords.h"
#include "solver/core/SolverDatabase.h"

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

// All lists together hold at most this many steps per instruction of the
// code (plus a few thousand): code shared by many parameters repeats in each
// list, and parameters past the bound stay with the recursion.
constexpr std::size_t StepsPerInstruction = 16;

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

// Steps whose value depends on their operands' values alone.
bool CSolverDatabase::IsTapeArithmetic(TapeOp op)
{
    return op >= TapeOp::Add && op <= TapeOp::Function;
}

// The arithmetic of a step on its operands' values, as the recursion forms
// it; EXP without the memo, which answers the same value.
[[gnu::always_inline]] inline double CSolverDatabase::TapeArithmetic(TapeOp op, int32_t value, double a, double b)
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
        if (a == 0)
            return 0.0;
        return std::fabs(b) >= EvaluateTinyValue ? a / b : EvaluateOperation(OperatorDivide, a, b);
    case Op::Operation:
        return value == OperatorMultiply && a == 0 ? 0.0 : EvaluateOperation(value, a, b);
    case Op::Exp:
        return LimitedExp(a);
    case Op::Function:
        return EvaluateStandardFunction(value, a, b);
    default:
        return UnsetValue;
    }
}

// Appends root's code, each instruction once after its operands in the order
// the recursion first reaches them; false, with nothing appended, for code
// the list does not run (random signals, three-dimensional tables, records
// of unknown kind, which report as they fail, and operands that do not point
// back).
bool CSolverDatabase::AppendTape(int root, uint32_t list, std::size_t limit)
{
    const std::size_t begin = m_tapeSteps.size();
    const auto size = static_cast<int>(m_instructions.size());
    const auto fail = [&] {
        m_tapeSteps.resize(begin);
        return false;
    };
    const auto stepOf = [&](int i) {
        const uint64_t mark = m_tapeSeen[static_cast<std::size_t>(i)];
        return (mark >> 32) == list ? static_cast<int32_t>(mark & 0xffffffffu) : -1;
    };
    const auto append = [&](const TapeStep& step) {
        m_tapeSeen[static_cast<std::size_t>(step.instruction)] =
            (static_cast<uint64_t>(list) << 32) | static_cast<uint64_t>(m_tapeSteps.size() - begin);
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
            // The arithmetic of a list takes no unset operand: a constant that
            // is one leaves the code to the recursion.
            if (!IsQuietLeaf(instruction.kind) ||
                (instruction.kind == ikConstant && GetValueRef(instruction) == UnsetValue))
                return fail();
            append({TapeOpOf(instruction.kind, instruction.value), instruction.kind, instruction.value, -1, -1, i});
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
// those whose values later steps read become constants of the list. A step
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
                                    step.second >= 0 ? known[static_cast<std::size_t>(step.second)] : 0.0);
            if (!std::isfinite(result))
                result = UnsetValue;
        }
        if (result == UnsetValue)
            continue;
        fixed[k] = 1;
        known[k] = result;
    }
    // A fixed step is kept as a constant where a step that runs reads it, or
    // where it gives the list's value.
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

// Moves the constants of the list from begin to the end of the steps to its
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
// pass. Where such code is in several lists (a device's current and its
// slopes share their argument), the first list of a pass that runs it
// remembers its value, and the others take it and skip the steps that form
// it: the steps from the first of its block, which no later step reads.
void CSolverDatabase::MarkSharedSteps()
{
    std::vector<uint32_t> lists(m_instructions.size(), 0);
    std::vector<std::size_t> lastList(m_instructions.size(), SIZE_MAX);
    for (std::size_t t = 0; t < m_tapes.size(); ++t) {
        for (uint32_t s = m_tapes[t].run; s < m_tapes[t].end; ++s) {
            const auto instruction = static_cast<std::size_t>(m_tapeSteps[s].instruction);
            if (lastList[instruction] != t) {
                lastList[instruction] = t;
                ++lists[instruction];
            }
        }
    }
    // Each instruction whose value lists share has a slot of its own.
    std::vector<int32_t> slots(m_instructions.size(), -1);
    int32_t slotCount = 0;
    std::vector<char> invariant;
    std::vector<int32_t> start;
    std::vector<int32_t> lastUse;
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
        // From the end, so that of two blocks that start at one step the
        // larger is taken.
        for (int32_t k = count - 1; k >= run; --k) {
            const auto from = static_cast<std::size_t>(start[static_cast<std::size_t>(k)]);
            if (invariant[static_cast<std::size_t>(k)] == 0 || from == static_cast<std::size_t>(k) ||
                lists[static_cast<std::size_t>(steps[k].instruction)] < 2 || steps[from].reuse >= 0)
                continue;
            bool closed = true;
            for (std::size_t q = from; q < static_cast<std::size_t>(k) && closed; ++q)
                closed = lastUse[q] <= k;
            if (!closed)
                continue;
            steps[from].reuse = k;
            int32_t& slot = slots[static_cast<std::size_t>(steps[k].instruction)];
            if (slot < 0)
                slot = slotCount++;
            steps[k].shared = slot;
        }
    }
    m_sharedValues.assign(static_cast<std::size_t>(slotCount), SharedValue{});
}

void CSolverDatabase::BuildParameterTapes(std::size_t independent, std::size_t swept)
{
    m_tapeSteps.clear();
    m_tapes.assign(m_parameters.size(), TapeRange{});
    m_tapeSeen.assign(m_instructions.size(), 0);
    const std::size_t limit = StepsPerInstruction * m_instructions.size() + 4096;
    m_tapeOrder.clear();
    uint32_t list = 0;
    for (std::size_t p = 0; p < m_parameters.size(); ++p) {
        // Kept parameters are not evaluated; a leaf is read as fast as a list runs.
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
        if (!AppendTape(root, ++list, limit))
            continue;
        FoldKeptSteps(begin);
        m_tapes[p] = {begin, begin + ConstantsFirst(begin), static_cast<uint32_t>(m_tapeSteps.size())};
    }
    MarkSharedSteps();
    // Each argument of an EXP has a memo of its own.
    std::vector<int32_t> memoOf(m_instructions.size(), -1);
    int32_t memoCount = 0;
    for (TapeStep& step : m_tapeSteps) {
        if (step.op != TapeOp::Exp)
            continue;
        const auto argument = static_cast<std::size_t>(m_instructions[static_cast<std::size_t>(step.instruction) - 1].value);
        if (memoOf[argument] < 0)
            memoOf[argument] = memoCount++;
        step.value = memoOf[argument];
    }
    m_expMemo.assign(static_cast<std::size_t>(memoCount), ExpMemo{});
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
}

// The value of the parameter's list; false where a value cannot be formed.
// A leaf that reads the unset value stops the list as an operation that
// meets it would, so the arithmetic, EvaluateOperation's with its rare cases
// left to it, sees no unset operand. A leaf's value is passed on as it is,
// unless unset; an operation or a call fails on anything but a finite value.
// Leaves are never remembered: a shared block ends in an operation.
[[gnu::always_inline]] inline bool CSolverDatabase::RunTape(std::size_t parameter, double& value)
{
    const TapeRange range = m_tapes[parameter];
    const std::size_t count = range.end - range.begin;
    // Neither list is resized while it runs; the tables may be (a record's
    // slope code is made on its first use), so they are indexed afresh.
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
        case TapeOp::Constant:  // in place since the lists were made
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
            result = memo.result;
            break;
        }
        case TapeOp::Call:
            result = CallFunctionRecord(step.instruction, step.value, values[step.first],
                                        step.kind == ikUserFunctionSlope);
            break;
        default:
            result = TapeArithmetic(step.op, step.value, values[step.first],
                                    step.second >= 0 ? values[step.second] : 0.0);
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

// The pass over the parameters the lists were made for, while the sorting
// they were made in stands: each is evaluated, none is kept, and every one
// has code. current names the parameter being evaluated, for the report of
// a failure.
void CSolverDatabase::EvaluateListedParameters(std::size_t& current)
{
    for (const uint32_t parameter : m_tapeOrder) {
        current = parameter;
        double value = 0.0;
        const TapeRange range = m_tapes[parameter];
        if (range.end == range.begin || !RunTape(parameter, value)) {
            // Code that fails, or that 0 * X spares a failure, stays with the recursion.
            m_tapes[parameter] = TapeRange{};
            value = EvaluateExpressionTree(m_parameters[parameter].expression);
        }
        m_parameters[parameter].value = value;
    }
}

}  // namespace qor_solver
