// Evaluation of compiled expressions, the evaluation of all parameters and the
// domain-error reports.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

#include "language/Evaluate.h"
#include "language/ParseResults.h"
#include "solver/core/Formulation.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/SubstitutedValues.h"

namespace qor_solver {

namespace {

// Evaluators answer UnsetValue where a value cannot be formed.
bool IsValidResult(double value)
{
    return value != UnsetValue && std::isfinite(value);
}

bool IsCompound(const Instruction& instruction)
{
    return instruction.kind >= ikOperation && instruction.kind <= ikTable3DSlopeY;
}

// Operands nested deeper than this are evaluated with an explicit stack: code
// can be deeper than the call stack.
constexpr int MaxRecursionDepth = 1000;

// A pass evaluated more operations than the list holds: the use counts missed
// code that was cut off and replaced since they were taken.
struct StaleOperandUses {};

bool IsZeroTimes(const Instruction& instruction, double first)
{
    return instruction.kind == ikOperation && instruction.value == OperatorMultiply && first == 0;
}

}  // namespace

// A pass must not run over instructions appended after its cache was sized;
// passes nested in a user function's slope size it again for their own code.
uint64_t CSolverDatabase::BeginExpressionPass()
{
    if (m_expressionCache.size() < m_instructions.size())
        m_expressionCache.resize(m_instructions.size());
    return ++m_expressionPasses;
}

// Cuts the instruction list back to count entries; what was known of the
// code cut off goes with it.
void CSolverDatabase::ForgetInstructionsFrom(std::size_t count)
{
    ++m_parameterEdits;
    m_instructions.resize(count);
    std::erase_if(m_foldedOriginals,
                  [count](const auto& entry) { return static_cast<std::size_t>(entry.first) >= count; });
    if (m_notConstant.size() > count)
        m_notConstant.resize(count);
}

// Counts the uses made by instructions appended since the last count. The
// list may have been cut back meanwhile (temporary code): the counts of the
// instructions cut off are dropped, and a list seen cut and grown again past
// the count's end (at its last instruction; folding rewrites no operand) is
// counted anew. A count too high only keeps a value that is not needed again;
// one too low, where a change went unseen, makes a pass run over its budget.
void CSolverDatabase::CountOperandUses()
{
    const std::size_t size = m_instructions.size();
    const auto sameUse = [](const Instruction& a, const Instruction& b) {
        return a.kind == ikOperand ? a == b : b.kind != ikOperand;
    };
    if (size < m_usesCounted) {
        std::fill(m_operandUses.begin() + static_cast<std::ptrdiff_t>(size),
                  m_operandUses.begin() + static_cast<std::ptrdiff_t>(m_usesCounted), uint8_t{0});
        m_usesCounted = size;
        if (size > 0)
            m_lastCounted = m_instructions[size - 1];
    } else if (m_usesCounted > 0 && !sameUse(m_instructions[m_usesCounted - 1], m_lastCounted)) {
        m_usesCounted = 0;
    }
    if (m_usesCounted == 0)
        std::fill(m_operandUses.begin(), m_operandUses.end(), uint8_t{0});
    if (m_usesCounted == size)
        return;
    if (m_operandUses.size() < size)
        m_operandUses.resize(std::max(size, 2 * m_operandUses.size()));
    for (std::size_t k = m_usesCounted; k < size; ++k) {
        const Instruction instruction = m_instructions[k];
        const auto target = static_cast<std::size_t>(instruction.value);
        if (instruction.kind == ikOperand && target < size && m_operandUses[target] < 2)
            ++m_operandUses[target];
    }
    m_usesCounted = size;
    m_lastCounted = m_instructions[size - 1];
}

// The two most frequent leaves are read here; the rest through the value access.
double CSolverDatabase::LeafValue(Instruction instruction)
{
    const auto index = static_cast<std::size_t>(instruction.value);
    if (instruction.kind == ikConstant && index < m_constants.size())
        return m_constants[index];
    if (instruction.kind == ikParameter && index < m_parameters.size())
        return m_parameters[index].value;
    const double value = GetValueRef(instruction);
    // A random signal that cannot be formed (a step that does not advance)
    // fails like a function would, rather than passing on a marker value.
    if ((instruction.kind == ikRandom || instruction.kind == ikRandomSlope) && !IsValidResult(value)) {
        ReportRandomFailure(instruction.value);
        throw new CEvalFailureException();
    }
    return value;
}

void CSolverDatabase::ReportRandomFailure(int source)
{
    const bool known = source >= 0 && source < static_cast<int>(m_randomSources.size());
    const int function = known && m_randomSources[source].distribution == 1 ? FunctionNormal : FunctionUniform;
    m_output->WriteMessage(22).Arg(std::string(SolverFunctionName(function)));
    if (known) {
        m_output->WriteText("Step: ");
        m_output->WriteFormattedNumber(m_randomSources[source].step);
        m_output->WriteText("\n");
    }
}

// The value of an operand that needs no visit of its own: a leaf, or an
// instruction this pass has valued already.
inline bool CSolverDatabase::KnownOperandValue(int operand, uint64_t pass, double& value)
{
    const Instruction instruction = m_instructions[operand];
    const auto index = static_cast<std::size_t>(instruction.value);
    if (instruction.kind == ikConstant && index < m_constants.size()) {
        value = m_constants[index];
        return true;
    }
    if (instruction.kind == ikParameter && index < m_parameters.size()) {
        value = m_parameters[index].value;
        return true;
    }
    const bool shared = operand < static_cast<int>(m_usesCounted) && m_operandUses[operand] > 1;
    if (shared && m_expressionCache[operand].pass == pass) {
        value = m_expressionCache[operand].value;
        return true;
    }
    if (IsCompound(instruction))
        return false;
    value = LeafValue(instruction);
    if (shared)
        m_expressionCache[operand] = {pass, value};
    return true;
}

// Operand roots in the order they are evaluated: operations and tables take
// the one at i - 2 first, functions the one at i - 1. Answers their count.
inline int CSolverDatabase::OperandOrder(int i, int* operands) const
{
    const Instruction instruction = m_instructions[i];
    operands[0] = m_instructions[i - 1].value;
    if (instruction.kind == ikOperation || instruction.kind >= ikTable3D) {
        operands[0] = m_instructions[i - 2].value;
        operands[1] = m_instructions[i - 1].value;
        return 2;
    }
    if (instruction.kind == ikFunction && instruction.value == FunctionAtan2) {
        operands[1] = m_instructions[i - 2].value;
        return 2;
    }
    return 1;
}

// The value of instruction i from its operands' values, kept for the pass;
// a value that cannot be formed is reported and thrown.
inline double CSolverDatabase::CombineOperands(int i, double first, double second, bool zeroTimes, uint64_t pass)
{
    if (--m_visitBudget < 0)
        throw StaleOperandUses();
    const Instruction instruction = m_instructions[i];
    const bool known = instruction.value >= 0 && instruction.value < static_cast<int>(m_functions.size());
    double value = 0.0;
    if (m_exactPass) [[unlikely]] {
        // Operands that are not finite have no value in a record or table.
        const bool records = instruction.kind != ikOperation && instruction.kind != ikFunction;
        if (records && !(std::isfinite(first) && std::isfinite(second)))
            return std::nan("");
    }
    switch (instruction.kind) {
    case ikOperation:
        value = zeroTimes ? 0.0 : EvaluateOperation(instruction.value, first, second);
        break;
    case ikFunction:
        // The value at i - 1 goes first; ATAN2 also takes the one at i - 2.
        value = EvaluateStandardFunction(instruction.value, first, second);
        break;
    case ikUserFunction:
    case ikUserFunctionSlope:
        value = known ? CallFunctionRecord(i, instruction.value, first, instruction.kind == ikUserFunctionSlope)
                      : UnsetValue;
        break;
    default:
        value = known ? LookupTable3D(instruction.value, first, second, instruction.kind == ikTable3DSlopeX,
                                      instruction.kind == ikTable3DSlopeY)
                      : UnsetValue;
        break;
    }
    if (m_exactPass) [[unlikely]] {
        if (!zeroTimes && IsSubstitutedValue(instruction, first, second)) {
            value = ExactValue(instruction, first, second);
            m_exactSites.push_back(i);
        } else if (value == UnsetValue) {
            value = std::nan("");
        }
    } else {
        if (!zeroTimes && IsSubstitutedValue(instruction, first, second)) [[unlikely]] {
            NoteSubstitute(i);
            m_clampedGrowth += IsClampedGrowth(instruction, first);
        }
        if (!IsValidResult(value)) {
            ReportDomainError(i, first, second);
            throw new CEvalFailureException();
        }
    }
    if (i < static_cast<int>(m_usesCounted) && m_operandUses[i] > 1)
        m_expressionCache[i] = {pass, value};
    return value;
}

double CSolverDatabase::CallFunctionRecord(int i, int record, double x, bool slope)
{
    const int argument = m_instructions[i - 1].value;
    const bool remember = m_memoActive && argument >= 0 && m_recordsKeptFor == m_fixedGeneration &&
                          static_cast<std::size_t>(record) < m_recordKept.size() && m_recordKept[record] != 0;
    if (!remember)
        return EvaluateFunctionRecord(record, x, slope);
    const auto slot = static_cast<std::size_t>(argument);
    if (slot < m_functionMemoOf.size() && m_functionMemoOf[slot] >= 0) {
        const FunctionMemo& memo = m_functionMemo[static_cast<std::size_t>(m_functionMemoOf[slot])];
        if (memo.generation == m_fixedGeneration && memo.record == record &&
            std::bit_cast<uint64_t>(memo.x) == std::bit_cast<uint64_t>(x) && (!slope || memo.result.withSlope)) {
            if (memo.substituted)
                NoteSubstitute(-1);
            return slope ? memo.result.slope : memo.result.value;
        }
    }
    FunctionResult result;
    const uint64_t substitutes = m_substitutesUsed;
    if (!FunctionRecordValues(record, x, slope, result))
        return UnsetValue;
    // Sized after the call: a standard function's slope runs nested passes.
    if (m_functionMemoOf.size() <= slot)
        m_functionMemoOf.resize(std::max(slot + 1, m_instructions.size()), -1);
    int32_t& memo = m_functionMemoOf[slot];
    if (memo < 0) {
        memo = static_cast<int32_t>(m_functionMemo.size());
        m_functionMemo.emplace_back();
    }
    m_functionMemo[static_cast<std::size_t>(memo)] = {m_fixedGeneration, record, x, result,
                                                      m_substitutesUsed != substitutes};
    return slope ? result.slope : result.value;
}

// Taken after an evaluation that kept every fixed parameter it could.
void CSolverDatabase::NoteRecordsKept()
{
    const auto kept = [this](int parameter) {
        return parameter >= 0 && static_cast<std::size_t>(parameter) < m_parameterFixity.size() &&
               m_parameterFixity[static_cast<std::size_t>(parameter)] == pfKept;
    };
    m_recordKept.assign(m_functions.size(), 0);
    for (std::size_t record = 0; record < m_functions.size(); ++record) {
        const DbFunction& f = m_functions[record];
        bool all = std::all_of(f.named.begin(), f.named.end(), [&](int p) { return p == -1 || kept(p); });
        for (int j = 0; j < f.extraCount && all; ++j)
            all = kept(f.firstExtra + j);
        m_recordKept[record] = all ? 1 : 0;
    }
    m_recordsKeptFor = m_fixedGeneration;
}

// The literal recursion, with each instruction's value kept for the rest of
// the pass: code that reaches an instruction along several paths (derivatives)
// costs its size once. Operands are visited in the recursion's order, so
// random draws and the first failure reported are the recursion's. Indices
// only across calls: user functions may run nested passes that grow the
// list, the cache and the stack.
double CSolverDatabase::EvaluateOperand(int i, uint64_t pass, int depth)
{
    double first = 0.0;
    if (KnownOperandValue(i, pass, first))
        return first;
    if (depth >= MaxRecursionDepth)
        return EvaluateDeep(i, pass);
    const Instruction instruction = m_instructions[i];
    if (instruction.kind == ikOperation) {
        first = EvaluateOperand(m_instructions[i - 2].value, pass, depth + 1);
        // 0 * X: a right side that would fail is not evaluated.
        if (instruction.value == OperatorMultiply && first == 0)
            return CombineOperands(i, first, 0.0, true, pass);
        const double second = EvaluateOperand(m_instructions[i - 1].value, pass, depth + 1);
        return CombineOperands(i, first, second, false, pass);
    }
    int operands[2];
    const int count = OperandOrder(i, operands);
    first = EvaluateOperand(operands[0], pass, depth + 1);
    const double second = count == 2 ? EvaluateOperand(operands[1], pass, depth + 1) : 0.0;
    return CombineOperands(i, first, second, false, pass);
}

// The same visits as EvaluateOperand, each suspended instruction a frame.
double CSolverDatabase::EvaluateDeep(int root, uint64_t pass)
{
    const std::size_t base = m_expressionStack.size();
    // A failure leaves by an exception: the frames of this pass go with it.
    struct StackRestore {
        std::vector<ExpressionFrame>& stack;
        std::size_t size;
        ~StackRestore() { stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(size), stack.end()); }
    } restore{m_expressionStack, base};

    m_expressionStack.push_back({root, 0, 0.0});
    double result = 0.0;  // value of the operand finished last
    while (m_expressionStack.size() > base) {
        const std::size_t f = m_expressionStack.size() - 1;
        const int i = m_expressionStack[f].instruction;
        int stage = m_expressionStack[f].stage;  // operands valued so far
        int operands[2];
        const int count = OperandOrder(i, operands);
        double first = stage == 1 ? result : m_expressionStack[f].first;
        double second = stage == 2 ? result : 0.0;
        bool zeroTimes = false;
        bool suspended = false;
        for (; stage < count && !suspended; ++stage) {
            if (stage == 1 && IsZeroTimes(m_instructions[i], first)) {
                zeroTimes = true;
                break;
            }
            if (!KnownOperandValue(operands[stage], pass, stage == 0 ? first : second)) {
                m_expressionStack[f].stage = stage + 1;
                m_expressionStack[f].first = first;
                m_expressionStack.push_back({operands[stage], 0, 0.0});
                suspended = true;
            }
        }
        if (suspended)
            continue;
        result = CombineOperands(i, first, second, zeroTimes, pass);
        m_expressionStack.pop_back();
    }
    return result;
}

double CSolverDatabase::EvaluateExpressionTree(int root)
{
    if (root < 0 || root >= static_cast<int>(m_instructions.size()))
        return UnsetValue;
    const Instruction top = m_instructions[root];
    if (!IsCompound(top))
        return LeafValue(top);
    CountOperandUses();
    // A pass nested in a user function has a budget of its own.
    struct BudgetRestore {
        int64_t& budget;
        int64_t saved;
        ~BudgetRestore() { budget = saved; }
    } restore{m_visitBudget, m_visitBudget};
    // With exact counts a pass evaluates each operation at most once. A pass
    // that runs over is started again on counts taken anew: it has written
    // nothing yet, and its random draws are found again.
    m_visitBudget = static_cast<int64_t>(m_instructions.size()) + 16;
    try {
        return EvaluateOperand(root, BeginExpressionPass(), 0);
    } catch (const StaleOperandUses&) {
        m_usesCounted = 0;
        CountOperandUses();
        m_visitBudget = INT64_MAX;
        return EvaluateOperand(root, BeginExpressionPass(), 0);
    }
}

double CSolverDatabase::AddendMagnitude(int parameter)
{
    if (parameter < 0 || static_cast<std::size_t>(parameter) >= m_parameters.size())
        return 0.0;
    const double whole = std::fabs(m_parameters[static_cast<std::size_t>(parameter)].value);
    const int root = m_parameters[static_cast<std::size_t>(parameter)].expression;
    const int size = static_cast<int>(m_instructions.size());
    if (root < 0 || root >= size)
        return whole;
    // The operands of the sums, differences and negations at the top.
    std::vector<int>& pending = m_addendPending;
    std::vector<int>& addends = m_addendRoots;
    pending.assign(1, root);
    addends.clear();
    while (!pending.empty()) {
        const int i = pending.back();
        pending.pop_back();
        const Instruction instruction = i >= 0 && i < size ? m_instructions[i] : Instruction{};
        const bool sum = instruction.kind == ikOperation &&
                         (instruction.value == OperatorAdd || instruction.value == OperatorSubtract) && i >= 2;
        const bool negation = instruction.kind == ikFunction && instruction.value == FunctionNegate && i >= 1;
        if (sum) {
            pending.push_back(m_instructions[i - 1].value);
            pending.push_back(m_instructions[i - 2].value);
        } else if (negation) {
            pending.push_back(m_instructions[i - 1].value);
        } else {
            addends.push_back(i);
        }
    }
    if (addends.size() < 2)
        return whole;
    // Each addend was formed when the whole was, from the same values.
    double magnitude = 0.0;
    try {
        for (const int addend : addends) {
            const double value = EvaluateExpressionTree(addend);
            if (value == UnsetValue)
                return whole;
            magnitude += std::fabs(value);
        }
    } catch (CEvalFailureException* failure) {
        delete failure;
        return whole;
    }
    return std::isfinite(magnitude) ? magnitude : whole;
}

// The message, then one line per operand: its value and its printed code.
void CSolverDatabase::ReportDomainError(int i, double first, double second)
{
    const Instruction instruction = m_instructions[i];
    const auto writeOperand = [this](const char* label, double value, int root) {
        m_output->WriteText(label);
        m_output->WriteFormattedNumber(value);
        m_output->WriteText(" = ");
        PrintExpression(m_instructions[root].value);
    };
    const auto recordName = [this, &instruction](int32_t kind) {
        if (instruction.value < 0 || instruction.value >= static_cast<int>(m_functions.size()))
            return std::string("?");
        return GetReferenceName({kind, instruction.value});
    };
    switch (instruction.kind) {
    case ikOperation:
        m_output->WriteMessage(21).Arg(std::string(SolverOperatorName(instruction.value)));
        writeOperand("Left operand: ", first, i - 2);
        writeOperand("\nRight operand: ", second, i - 1);
        break;
    case ikFunction:
        m_output->WriteMessage(22).Arg(std::string(SolverFunctionName(instruction.value)));
        writeOperand("Argument: ", first, i - 1);
        break;
    case ikUserFunction:
    case ikUserFunctionSlope:
        m_output->WriteMessage(23).Arg(recordName(ikUserFunction));
        writeOperand("Argument: ", first, i - 1);
        break;
    default:
        m_output->WriteMessage(23).Arg(recordName(ikTable3D));
        writeOperand("1st argument: ", first, i - 2);
        writeOperand("\n2nd argument: ", second, i - 1);
        break;
    }
    m_output->WriteText("\n");
}

int32_t CSolverDatabase::ClassifyInstruction(int root, std::size_t parameter)
{
    const int size = static_cast<int>(m_instructions.size());
    if (root < 0 || root >= size)
        return FixityVariable;
    // Operands lie before the instruction that uses them: an explicit stack
    // walks code of any depth, each instruction once for all parameters.
    m_fixityStack.assign(1, root);
    while (!m_fixityStack.empty()) {
        const int j = m_fixityStack.back();
        if (m_instructionFixity[static_cast<std::size_t>(j)] != FixityUnknown) {
            m_fixityStack.pop_back();
            continue;
        }
        const Instruction instruction = m_instructions[static_cast<std::size_t>(j)];
        int32_t fixity = FixityVariable;
        bool pending = false;
        if (instruction.kind == ikConstant) {
            if (instruction.value >= 0 && static_cast<std::size_t>(instruction.value) < m_constants.size())
                fixity = 0;
        } else if (instruction.kind == ikParameter) {
            // Only parameters before this one: a later one is read with the
            // value it had before the evaluation.
            const auto p = static_cast<std::size_t>(instruction.value);
            if (instruction.value >= 0 && p < parameter && m_parameterFixity[p] != pfEvaluate)
                fixity = instruction.value + 1;
        } else if (instruction.kind == ikOperation || instruction.kind == ikFunction) {
            const bool two = instruction.kind == ikOperation || instruction.value == FunctionAtan2;
            fixity = 0;
            for (int slot = j - (two ? 2 : 1); slot < j && fixity != FixityVariable; ++slot) {
                const Instruction operand = slot >= 0 ? m_instructions[static_cast<std::size_t>(slot)] : Instruction{};
                if (slot < 0 || operand.kind != ikOperand || operand.value < 0 || operand.value >= slot) {
                    fixity = FixityVariable;
                    break;
                }
                const int32_t known = m_instructionFixity[static_cast<std::size_t>(operand.value)];
                if (known == FixityUnknown) {
                    m_fixityStack.push_back(operand.value);
                    pending = true;
                } else if (known == FixityVariable) {
                    fixity = FixityVariable;
                } else {
                    fixity = std::max(fixity, known);
                }
            }
            if (pending && fixity != FixityVariable)
                continue;
        }
        m_instructionFixity[static_cast<std::size_t>(j)] = fixity;
        // An operand pushed above it is left to find on its own.
        if (!pending)
            m_fixityStack.pop_back();
    }
    return m_instructionFixity[static_cast<std::size_t>(root)];
}

void CSolverDatabase::PrepareFixedParameters(std::size_t independent, std::size_t swept)
{
    const FixedParameterKey key{m_parameters.size(), m_instructions.size(), m_constants.size(),
                                independent,         swept,                 m_parameterEdits};
    if (m_fixedKeyValid && key == m_fixedKey)
        return;
    m_fixedKey = key;
    m_fixedKeyValid = true;
    ++m_fixedGeneration;
    m_parameterFixity.assign(m_parameters.size(), pfEvaluate);
    m_instructionFixity.assign(m_instructions.size(), FixityUnknown);
    // Written outside the evaluation of parameters: delay outputs (which
    // also have no code) and the run's own parameters.
    std::vector<bool> written(m_parameters.size(), false);
    for (const DbDelay& delay : m_delays)
        if (delay.outputParameter >= 0 && static_cast<std::size_t>(delay.outputParameter) < written.size())
            written[static_cast<std::size_t>(delay.outputParameter)] = true;
    for (std::size_t i = 0; i < m_parameters.size(); ++i) {
        const int expression = m_parameters[i].expression;
        if (expression < 0 || i == independent || i == swept || written[i])
            continue;
        if (ClassifyInstruction(expression, i) != FixityVariable)
            m_parameterFixity[i] = pfFixed;
    }
}

// A caller may have moved the solved values since: what was left out is
// formed from the values the rest was, which the tapes are known not to
// fail at.
void CSolverDatabase::CompleteAtAcceptedValues()
{
    const std::size_t count = std::min(m_acceptedValues.size(), m_solved.size());
    bool moved = false;
    for (std::size_t i = 0; i < count && !moved; ++i)
        moved = std::bit_cast<uint64_t>(m_solved[i].value) != std::bit_cast<uint64_t>(m_acceptedValues[i]);
    if (!moved) {
        CompleteParameters();
        return;
    }
    const auto exchange = [&] {
        for (std::size_t i = 0; i < count; ++i)
            std::swap(m_solved[i].value, m_acceptedValues[i]);
    };
    exchange();
    try {
        CompleteParameters();
    } catch (...) {
        exchange();
        throw;
    }
    exchange();
}

bool CSolverDatabase::EvaluateParameters() { return EvaluateAllParameters(false); }

bool CSolverDatabase::EvaluateParametersAtAcceptance() { return EvaluateAllParameters(true); }

bool CSolverDatabase::EvaluateAllParameters(bool leaveSlopes)
{
    m_slopesLeft = false;
    for (const DbDelay& delay : m_delays) {
        const double value = DelayValue(delay);
        if (delay.output >= 0)
            m_solved[delay.output].value = value;
        if (delay.outputParameter >= 0)
            m_parameters[delay.outputParameter].value = value;
    }
    // The independent variable and the swept parameter are set by the runs.
    const std::size_t independent =
        m_independent.kind == ikParameter ? static_cast<std::size_t>(m_independent.index) : SIZE_MAX;
    const std::size_t swept = m_sweep.kind == ikParameter ? static_cast<std::size_t>(m_sweep.index) : SIZE_MAX;
    const bool listing = m_problem && m_problem->HasListOption(loEval);
    // The listing shows every evaluation, so nothing is kept for it.
    if (!listing)
        PrepareFixedParameters(independent, swept);
    std::size_t current = 0;
    struct MemoScope {
        bool& active;
        bool saved;
        ~MemoScope() { active = saved; }
    } memoScope{m_memoActive, m_memoActive};
    m_memoActive = !listing;
    const bool useTapes = !listing && m_tapesFor == m_fixedGeneration;
    m_lastPassTaped = useTapes;
    m_substitutesAtPass = m_substitutesUsed;
    ++m_substitutePass;
    m_passSubstituted.clear();
    m_passExpSubstituted.clear();
    m_passEnded = false;
    ++m_tapePass;
    try {
        // Table order: an expression sees the new values of the parameters
        // before it. The table may grow and shrink inside an evaluation (slopes
        // of user functions), so nothing refers into it across one.
        if (useTapes) {
            // Left out only where the values they are formed from are bounded.
            const bool leave = leaveSlopes && m_slopeOnly.size() == m_parameters.size() && SolvedValuesBounded();
            m_slopesLeft = leave;
            if (leave) {
                m_acceptedValues.resize(m_solved.size());
                for (std::size_t i = 0; i < m_solved.size(); ++i)
                    m_acceptedValues[i] = m_solved[i].value;
            }
            EvaluateTapedParameters(current, leave);
        } else {
            for (current = 0; current < m_parameters.size(); ++current) {
                const bool sorted = !listing && current < m_parameterFixity.size();
                if (sorted && m_parameterFixity[current] == pfKept)
                    continue;
                const int expression = m_parameters[current].expression;
                if (expression < 0 || current == independent || current == swept)
                    continue;
                const uint64_t substitutes = m_substitutesUsed;
                const double value = EvaluateExpressionTree(expression);
                m_parameters[current].value = value;
                if (sorted && m_parameterFixity[current] == pfFixed) {
                    m_parameterFixity[current] = pfKept;
                    if (m_substitutesUsed != substitutes)
                        m_substitutesKeptFor = m_fixedGeneration;
                }
                if (listing) {
                    m_output->WriteText("Expression ");
                    PrintExpression(expression);
                    m_output->WriteText("\nwas evaluated to ");
                    m_output->WriteNumber(value, true);
                    m_output->WriteText("\n");
                }
            }
        }
    } catch (CEvalFailureException* failure) {
        const std::unique_ptr<CEvalFailureException> owned(failure);
        const int expression = m_parameters[current].expression;
        m_output->WriteMessage(24);
        PrintExpressionLine(expression);
        PrintExpressionValues(expression);
        return false;
    }
    // The first evaluation after a sorting keeps what it can; the second
    // finds the sorting still standing and makes the tapes.
    if (!listing && m_recordsKeptFor != m_fixedGeneration)
        NoteRecordsKept();
    else if (!listing && m_tapesFor != m_fixedGeneration) {
        // The tapes keep the fixed steps they form as constants.
        const uint64_t substitutes = m_substitutesUsed;
        BuildParameterTapes(independent, swept);
        if (m_substitutesUsed != substitutes)
            m_substitutesKeptFor = m_fixedGeneration;
    }
    for (int record = 0; record < static_cast<int>(m_functions.size()); ++record)
        UpdateFunctionRecord(record);
    NoteEvaluatedPoint();
    return true;
}

void CSolverDatabase::NoteSubstitute(int32_t instruction)
{
    ++m_substitutesUsed;
    if (instruction < 0) {
        m_substituteUnsited = m_substitutePass;
        return;
    }
    const auto i = static_cast<std::size_t>(instruction);
    if (m_substitutedIn.size() <= i)
        m_substitutedIn.resize(std::max(i + 1, m_instructions.size()), 0);
    if (m_substitutedIn[i] != m_substitutePass)
        m_passSubstituted.push_back(instruction);
    m_substitutedIn[i] = m_substitutePass;
}

void CSolverDatabase::NoteEvaluatedPoint()
{
    // Only code that a check found sites in needs the point: before that
    // check the whole check runs.
    if (!m_substitutionKeyValid || m_substitutionSites.empty())
        return;
    const std::size_t n = m_solved.size();
    m_passSolved.resize(2 * n + 2);
    for (std::size_t i = 0; i < n; ++i) {
        m_passSolved[2 * i] = m_solved[i].value;
        m_passSolved[2 * i + 1] = m_solved[i].derivative;
    }
    m_passSolved[2 * n] = PointParameter(m_independent);
    m_passSolved[2 * n + 1] = PointParameter(m_sweep);
    m_passEnded = true;
}

double CSolverDatabase::PointParameter(const DesiredVariable& variable) const
{
    return variable.kind == ikParameter && variable.index >= 0 &&
                   static_cast<std::size_t>(variable.index) < m_parameters.size()
               ? m_parameters[static_cast<std::size_t>(variable.index)].value
               : 0.0;
}

// The temporary code goes whatever happens, with everything it appended: a
// failure reaches the caller with the tables as long as before.
double CSolverDatabase::EvaluateExpression(int node, int instance)
{
    struct Truncate {
        CSolverDatabase& database;
        std::size_t instructions;
        std::size_t parameters;
        std::size_t randomSources;
        std::size_t constants;
        ~Truncate()
        {
            database.ForgetInstructionsFrom(instructions);
            database.CountOperandUses();  // drops the counts of the code cut off
            database.m_parameters.resize(parameters);
            database.m_randomSources.resize(randomSources);
            database.TruncateConstants(constants);
        }
    } truncate{*this, m_instructions.size(), m_parameters.size(), m_randomSources.size(), m_constants.size()};
    // A value that was not written evaluates to the constant 0.
    const int root = CompileAndFold(node, ConstantZero, instance);
    // The build reads the arguments of the model's random sources; one made
    // here reads them now, so that it draws from its own range.
    for (std::size_t r = truncate.randomSources; r < m_randomSources.size(); ++r) {
        double* targets[3] = {&m_randomSources[r].first, &m_randomSources[r].second, &m_randomSources[r].step};
        for (int k = 0; k < 3; ++k) {
            const int argument = m_randomSources[r].arguments[k];
            if (argument < 0)
                continue;
            m_parameters[argument].value = EvaluateExpressionTree(m_parameters[argument].expression);
            *targets[k] = m_parameters[argument].value;
        }
    }
    return EvaluateExpressionTree(root);
}

void CSolverDatabase::GetExponentArguments(std::vector<double>& arguments)
{
    if (m_exponentArgumentsFor != m_instructions.size()) {
        m_exponentArguments.clear();
        for (std::size_t i = 1; i < m_instructions.size(); ++i) {
            if (m_instructions[i].kind == ikFunction && m_instructions[i].value == FunctionExp)
                m_exponentArguments.push_back(m_instructions[i - 1].value);
        }
        // Code written alike over the same values has one value: each is
        // evaluated once, which halves the cost for a transistor's junctions.
        const std::vector<int32_t> alike = AlikeInstructions();
        std::unordered_map<int32_t, int32_t> firstOf;
        m_exponentArgumentAlike.assign(m_exponentArguments.size(), -1);
        for (std::size_t e = 0; e < m_exponentArguments.size(); ++e) {
            const int32_t root = m_exponentArguments[e];
            if (root < 0 || static_cast<std::size_t>(root) >= alike.size())
                continue;
            const auto [at, added] = firstOf.emplace(alike[static_cast<std::size_t>(root)], static_cast<int32_t>(e));
            if (!added)
                m_exponentArgumentAlike[e] = at->second;
        }
        m_exponentArgumentsFor = m_instructions.size();
    }
    arguments.resize(m_exponentArguments.size());
    for (std::size_t e = 0; e < m_exponentArguments.size(); ++e) {
        if (m_exponentArgumentAlike[e] >= 0) {
            arguments[e] = arguments[static_cast<std::size_t>(m_exponentArgumentAlike[e])];
            continue;
        }
        // An argument that cannot be formed fails the evaluation too, which
        // reports it; here it only moves nothing.
        try {
            arguments[e] = EvaluateExpressionTree(m_exponentArguments[e]);
        } catch (CEvalFailureException* failure) {
            delete failure;
            arguments[e] = 0.0;
        }
    }
}

namespace {

bool IsComparison(const Instruction& instruction)
{
    return instruction.kind == ikOperation && instruction.value >= OperatorEqual &&
           instruction.value <= OperatorGreaterOrEqual;
}

bool IsLogical(const Instruction& instruction)
{
    return (instruction.kind == ikOperation && (instruction.value == OperatorAnd || instruction.value == OperatorOr)) ||
           (instruction.kind == ikFunction && instruction.value == FunctionNot);
}

bool IsStepped(const Instruction& instruction)
{
    return IsComparison(instruction) || IsLogical(instruction) ||
           (instruction.kind == ikFunction && (instruction.value == FunctionSgn || instruction.value == FunctionInt));
}

}  // namespace

bool CSolverDatabase::IsKink(const Instruction& instruction) const
{
    // SGN and INT of the code are stepped sites: the steps end where they change.
    if (instruction.kind == ikTable3D || (instruction.kind == ikFunction && instruction.value == FunctionAbs))
        return true;
    const bool known = instruction.value >= 0 && static_cast<std::size_t>(instruction.value) < m_functions.size();
    return instruction.kind == ikUserFunction && known && RecordHasPieces(static_cast<int>(instruction.value));
}

std::vector<int32_t> CSolverDatabase::SteppedSites(std::vector<char>& timeAlone) { return CodeSites(false, timeAlone); }

std::vector<int32_t> CSolverDatabase::KinkSites(std::vector<char>& timeAlone) { return CodeSites(true, timeAlone); }

std::vector<int32_t> CSolverDatabase::CodeSites(bool kinks, std::vector<char>& timeAlone)
{
    const auto count = static_cast<int32_t>(m_instructions.size());
    std::vector<char> seen(m_instructions.size(), 0);
    std::vector<char> stepped(m_instructions.size(), 0);
    // The right-hand side's terms: the equations' values, not their slopes
    // (ABS has a kink, its slope SGN a step).
    CodeWalk walk = RightHandSideWalk();
    std::vector<int32_t>& pending = walk.pending;
    const auto follow = [&](int32_t parameter) { walk.Follow(m_parameters, parameter); };
    std::vector<int32_t> sites;
    while (!pending.empty()) {
        const int32_t i = pending.back();
        pending.pop_back();
        if (i < 0 || i >= count || seen[static_cast<std::size_t>(i)])
            continue;
        seen[static_cast<std::size_t>(i)] = 1;
        const Instruction instruction = m_instructions[static_cast<std::size_t>(i)];
        if (instruction.kind == ikParameter) {
            follow(instruction.value);
            continue;
        }
        if (!IsCompound(instruction) || i < 2)
            continue;
        int operands[2];
        const int n = OperandOrder(i, operands);
        for (int k = 0; k < n; ++k)
            pending.push_back(operands[k]);
        if (kinks ? IsKink(instruction) : IsStepped(instruction)) {
            sites.push_back(i);
            stepped[static_cast<std::size_t>(i)] = 1;
        }
    }
    // A logical operation of comparisons changes only where one of them does.
    std::erase_if(sites, [&](int32_t i) {
        if (!IsLogical(m_instructions[static_cast<std::size_t>(i)]))
            return false;
        int operands[2];
        const int n = OperandOrder(i, operands);
        for (int k = 0; k < n; ++k)
            if (operands[k] < 0 || operands[k] >= count || !stepped[static_cast<std::size_t>(operands[k])])
                return false;
        return true;
    });
    std::sort(sites.begin(), sites.end());
    // Whether code reads nothing but the time and constants: 1 yes, 2 no,
    // 3 being judged, 0 not yet. Each instruction is judged once.
    std::vector<char> alone(m_instructions.size(), 0);
    // What an instruction reads: its operands, and the code of the
    // parameters it or its function record reads; -1 for a parameter
    // without code, written by the run (a delay's output).
    const auto reads = [&](int32_t i, std::vector<int32_t>& read) {
        read.clear();
        const Instruction instruction = m_instructions[static_cast<std::size_t>(i)];
        const auto parameter = [&](int32_t p) {
            const bool known = p >= 0 && static_cast<std::size_t>(p) < m_parameters.size();
            read.push_back(known ? m_parameters[static_cast<std::size_t>(p)].expression : -1);
        };
        if (instruction.kind == ikParameter) {
            parameter(instruction.value);
            return;
        }
        if (!IsCompound(instruction) || i < 2)
            return;
        int operands[2];
        const int n = OperandOrder(i, operands);
        read.assign(operands, operands + n);
        const bool record = instruction.kind == ikUserFunction || instruction.kind == ikUserFunctionSlope;
        if (record && instruction.value >= 0 && static_cast<std::size_t>(instruction.value) < m_functions.size()) {
            const DbFunction& f = m_functions[static_cast<std::size_t>(instruction.value)];
            for (const int32_t p : f.named)
                if (p >= 0)
                    parameter(p);
            for (int32_t e = 0; e < f.extraCount; ++e)
                parameter(f.firstExtra + e);
        }
    };
    const auto judge = [&](int32_t root) {
        std::vector<int32_t> stack{root};
        std::vector<int32_t> read;
        while (!stack.empty()) {
            const int32_t i = stack.back();
            char& verdict = alone[static_cast<std::size_t>(i)];
            const Instruction instruction = m_instructions[static_cast<std::size_t>(i)];
            if (verdict == 1 || verdict == 2) {
                stack.pop_back();
                continue;
            }
            if (instruction.kind != ikParameter && !IsCompound(instruction)) {
                verdict = instruction.kind == ikConstant || instruction.kind == ikTime ? 1 : 2;
                stack.pop_back();
                continue;
            }
            reads(i, read);
            if (verdict == 0) {
                verdict = 3;
                for (const int32_t r : read)
                    if (r >= 0 && r < count && alone[static_cast<std::size_t>(r)] == 0)
                        stack.push_back(r);
                continue;
            }
            // All it reads is judged, or being judged further up: a loop of
            // parameters reads more than the time.
            verdict = 1;
            for (const int32_t r : read)
                if (r < 0 || r >= count || alone[static_cast<std::size_t>(r)] != 1)
                    verdict = 2;
            stack.pop_back();
        }
    };
    timeAlone.assign(sites.size(), 0);
    for (std::size_t s = 0; s < sites.size(); ++s) {
        judge(sites[s]);
        timeAlone[s] = alone[static_cast<std::size_t>(sites[s])] == 1;
    }
    return sites;
}

void CSolverDatabase::GetSteppedSiteValues(const std::vector<int32_t>& sites, std::vector<double>& values,
                                           std::vector<double>& distances)
{
    const double none = std::numeric_limits<double>::quiet_NaN();
    values.assign(sites.size(), none);
    distances.assign(sites.size(), none);
    for (std::size_t s = 0; s < sites.size(); ++s) {
        const int32_t i = sites[s];
        const Instruction instruction = m_instructions[static_cast<std::size_t>(i)];
        try {
            if (IsComparison(instruction) || (instruction.kind == ikFunction && instruction.value == FunctionSgn)) {
                double first = 0.0;
                double second = 0.0;
                if (!SiteOperands(i, first, second))
                    continue;
                values[s] = instruction.kind == ikOperation ? EvaluateOperation(instruction.value, first, second)
                                                            : EvaluateStandardFunction(instruction.value, first, 0.0);
                distances[s] = first - second;
            } else {
                const double value = EvaluateExpressionTree(i);
                if (value != UnsetValue)
                    values[s] = value;
            }
        } catch (CEvalFailureException* failure) {
            delete failure;
        }
    }
}

bool CSolverDatabase::SiteOperands(int32_t i, double& first, double& second)
{
    int operands[2];
    const int n = OperandOrder(i, operands);
    first = EvaluateExpressionTree(operands[0]);
    second = n == 2 ? EvaluateExpressionTree(operands[1]) : 0.0;
    return first != UnsetValue && second != UnsetValue;
}

void CSolverDatabase::GetKinkSegments(const std::vector<int32_t>& sites, std::vector<int32_t>& segments)
{
    segments.assign(sites.size(), -1);
    for (std::size_t s = 0; s < sites.size(); ++s) {
        const int32_t i = sites[s];
        const Instruction instruction = m_instructions[static_cast<std::size_t>(i)];
        try {
            double first = 0.0;
            double second = 0.0;
            if (!SiteOperands(i, first, second))
                continue;
            int segment = -1;
            if (instruction.kind == ikTable3D) {
                LookupTable3D(instruction.value, first, second, false, false, &segment);
            } else if (instruction.kind == ikFunction) {
                segment = first < 0.0 ? 0 : 1;
            } else {
                FunctionResult result;
                if (FunctionRecordValues(instruction.value, first, false, result))
                    segment = result.segment;
            }
            segments[s] = segment;
        } catch (CEvalFailureException* failure) {
            delete failure;
        }
    }
}

std::string CSolverDatabase::SteppedSiteText(int32_t site)
{
    if (site < 0 || static_cast<std::size_t>(site) >= m_instructions.size())
        return {};
    return ExpressionText(site);
}

}  // namespace qor_solver
