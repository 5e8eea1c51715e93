// Compilation of parse trees into the instruction list, the constant pool and
// constant folding.

#include <algorithm>
#include <cmath>
#include <vector>

#include "language/Evaluate.h"
#include "language/ExpressionCode.h"
#include "language/ParseResults.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/SubstitutedValues.h"

namespace qor_solver {

int SpecialConstantIndex(double value)
{
    for (int k = 0; k < SpecialConstantCount; ++k)
        if (SpecialConstants[k] == value)
            return k;
    return 0;
}

int CSolverDatabase::FindOrAppendConstant(double value)
{
    if (value == 0.0)
        value = 0.0;  // -0.0 is stored as 0.0
    // Not a number equals nothing, itself included: it always gets a new entry.
    if (std::isnan(value)) {
        m_constants.push_back(value);
        return static_cast<int>(m_constants.size()) - 1;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The pool shrank behind the index's back: index it anew.
        if (m_constantsIndexed > m_constants.size()) {
            m_constantIndex.clear();
            m_constantsIndexed = 0;
        }
        // Entries appended by others since the last call; emplace keeps the
        // first of equal values, as a search from the front finds it.
        for (; m_constantsIndexed < m_constants.size(); ++m_constantsIndexed)
            if (!std::isnan(m_constants[m_constantsIndexed]))
                m_constantIndex.emplace(m_constants[m_constantsIndexed], static_cast<int32_t>(m_constantsIndexed));
        const auto found = m_constantIndex.find(value);
        if (found == m_constantIndex.end())
            break;
        if (static_cast<std::size_t>(found->second) < m_constants.size() && m_constants[found->second] == value)
            return found->second;
        // An entry was overwritten in place since it was indexed.
        m_constantsIndexed = m_constants.size() + 1;
    }
    m_constants.push_back(value);
    const auto index = static_cast<int32_t>(m_constants.size() - 1);
    m_constantIndex.emplace(value, index);
    m_constantsIndexed = m_constants.size();
    return index;
}

// Cuts the pool back to count entries together with the index entries that
// point at the entries removed.
void CSolverDatabase::TruncateConstants(std::size_t count)
{
    ++m_parameterEdits;
    if (count >= m_constants.size())
        return;
    for (std::size_t k = count; k < m_constants.size() && k < m_constantsIndexed; ++k) {
        if (std::isnan(m_constants[k]))
            continue;
        const auto found = m_constantIndex.find(m_constants[k]);
        if (found != m_constantIndex.end() && found->second == static_cast<int32_t>(k))
            m_constantIndex.erase(found);
    }
    m_constants.resize(count);
    if (m_constantsIndexed > count)
        m_constantsIndexed = count;
}

int CSolverDatabase::AppendConstantInstruction(double value)
{
    m_instructions.push_back({ikConstant, FindOrAppendConstant(value)});
    return static_cast<int>(m_instructions.size()) - 1;
}

int CSolverDatabase::AppendParameter(const DbParameter& parameter)
{
    m_parameters.push_back(parameter);
    return static_cast<int>(m_parameters.size()) - 1;
}

int CSolverDatabase::EmitOperation(int operation, int left, int right)
{
    m_instructions.push_back({ikOperand, left});
    m_instructions.push_back({ikOperand, right});
    m_instructions.push_back({ikOperation, operation});
    return static_cast<int>(m_instructions.size()) - 1;
}

int CSolverDatabase::EmitFunctionCall(int function, int argument)
{
    m_instructions.push_back({ikOperand, argument});
    m_instructions.push_back({ikFunction, function});
    return static_cast<int>(m_instructions.size()) - 1;
}

namespace {

// A parse node being compiled: stage counts the operands compiled, done
// holds their root instructions.
struct CompileFrame {
    int node;
    int stage;
    int done[3];
    Instruction variable;  // the "%" operator's variable
};

}  // namespace

// Walks the tree with an explicit stack: a long chain of operators makes code
// as deep as it is long.
int CSolverDatabase::CompileExpression(int node, int instance)
{
    const CSystemInfo* system = SystemOfInstance(instance);
    if (!system)
        return -1;
    const std::vector<SymbolRef>& code = system->code;
    const auto append = [this](Instruction instruction) {
        m_instructions.push_back(instruction);
        return static_cast<int>(m_instructions.size()) - 1;
    };

    std::vector<CompileFrame> stack{{node, 0, {-1, -1, -1}, {}}};
    int result = -1;  // root instruction of the subtree finished last
    while (!stack.empty()) {
        const std::size_t top = stack.size() - 1;
        const int n = stack[top].node;
        const int stage = stack[top].stage;
        if (n < 0 || n >= static_cast<int>(code.size())) {
            result = append({});
            stack.pop_back();
            continue;
        }
        const SymbolRef item = code[n];
        // Operand roots in the order they are compiled; count 0 for a leaf.
        int operands[3] = {-1, -1, -1};
        int count = 0;
        if (item.kind == skOperator && item.index == OperatorDifferentiate) {
            if (stage == 0) {
                const int leaf = OperandRoot(code, n - 1);
                stack[top].variable = ResolveIdentifier(leaf >= 0 ? code[leaf] : SymbolRef(), instance);
            }
            operands[0] = OperandRoot(code, n - 2);
            count = 1;
        } else if (item.kind == skOperator) {
            operands[0] = OperandRoot(code, n - 2);
            operands[1] = OperandRoot(code, n - 1);
            count = 2;
        } else if (item.kind == skBuiltinFunction) {
            count = std::max(StandardFunctionArgumentCount(item.index), 1);
        } else if (item.kind >= skUserFunction && item.kind <= skUserFunction3) {
            const FunctionRecord* function = system->GetFunction(item);
            count = UserFunctionArgumentCount(function ? function->type : -1);
        }
        if (item.kind != skOperator)
            for (int k = 0; k < count; ++k)
                operands[k] = OperandRoot(code, n - count + k);

        if (stage > 0)
            stack[top].done[stage - 1] = result;
        if (stage < count) {
            stack[top].stage = stage + 1;
            stack.push_back({operands[stage], 0, {-1, -1, -1}, {}});
            continue;
        }

        const CompileFrame frame = stack[top];
        stack.pop_back();
        if (item.kind == skOperator && item.index == OperatorDifferentiate) {
            result = DifferentiateExpression(frame.done[0], frame.variable);
        } else if (item.kind == skOperator) {
            result = EmitOperation(item.index, frame.done[0], frame.done[1]);
        } else if (item.kind == skBuiltinFunction && (item.index == FunctionUniform || item.index == FunctionNormal)) {
            DbRandomSource source;
            for (int k = 0; k < 3; ++k)
                source.arguments[k] = AppendParameter({0.0, frame.done[k], item});
            source.distribution = item.index == FunctionUniform ? 0 : 1;
            m_randomSources.push_back(std::move(source));
            result = append({ikRandom, static_cast<int32_t>(m_randomSources.size()) - 1});
        } else if (item.kind == skBuiltinFunction && item.index == FunctionAtan2) {
            append({ikOperand, frame.done[0]});
            append({ikOperand, frame.done[1]});
            result = append({ikFunction, FunctionAtan2});
        } else if (item.kind == skBuiltinFunction) {
            result = EmitFunctionCall(item.index, frame.done[0]);
        } else if (count > 0) {
            const int record = FindFunctionRecord(item, instance);
            for (int k = 0; k < count; ++k)
                append({ikOperand, frame.done[k]});
            result = append({count == 2 ? ikTable3D : ikUserFunction, record});
        } else {
            result = append(ResolveIdentifier(item, instance));
        }
    }
    return result;
}

int CSolverDatabase::CompileAndFold(int node, int defaultIndex, int instance)
{
    if (node < 0)
        return defaultIndex;
    const int root = CompileExpression(node, instance);
    if (root < 0)
        return defaultIndex;
    const bool listing = m_problem && m_problem->HasListOption(loExpress);
    if (listing) {
        m_output->WriteText("before PE: ");
        PrintExpressionLine(root);
    }
    FoldConstants(root);
    if (listing) {
        m_output->WriteText(" after PE: ");
        PrintExpressionLine(root);
    }
    return root;
}

// Each instruction is folded once per pass even where derivative code reaches
// it along several paths; a folded instruction answers its pool entry from
// then on, as a second visit of the rewritten code would. An instruction
// that a pass found not constant stays so (folding only turns constant code
// into constants), so no later pass descends into it again: derivative code
// refers to the code it was built from over and over, and descending into
// that each time made differentiation cost a power more.
double CSolverDatabase::FoldConstants(int root)
{
    if (root < 0 || root >= static_cast<int>(m_instructions.size()))
        return UnsetValue;
    const Instruction top = m_instructions[root];
    if (top.kind == ikConstant)
        return LeafValue(top);
    if (top.kind != ikOperation && top.kind != ikFunction)
        return UnsetValue;
    if (m_notConstant.size() < m_instructions.size())
        m_notConstant.resize(m_instructions.size(), false);
    if (m_notConstant[static_cast<std::size_t>(root)])
        return UnsetValue;

    const uint64_t pass = BeginExpressionPass();
    const std::size_t base = m_expressionStack.size();
    m_expressionStack.push_back({root, 0, 0.0});
    double result = UnsetValue;  // value of the instruction finished last
    while (m_expressionStack.size() > base) {
        const std::size_t f = m_expressionStack.size() - 1;
        const int i = m_expressionStack[f].instruction;
        const int stage = m_expressionStack[f].stage;
        const Instruction instruction = m_instructions[i];
        const bool twoOperands =
            instruction.kind == ikOperation || (instruction.kind == ikFunction && instruction.value == FunctionAtan2);
        int next = -1;
        double value = UnsetValue;
        bool finished = true;
        if (stage == 0) {
            // Operations take the left operand first, functions the argument at i - 1.
            next = m_instructions[instruction.kind == ikOperation ? i - 2 : i - 1].value;
            finished = false;
        } else if (stage == 1 && instruction.kind == ikOperation && instruction.value == OperatorMultiply &&
                   result == 0) {
            value = 0.0;  // 0 * X: the right side is not folded and nothing is rewritten
            m_expressionStack.pop_back();
            m_expressionCache[i] = {pass, value};
            result = value;
            continue;
        } else if (stage == 1 && twoOperands && (instruction.kind == ikOperation || result != UnsetValue)) {
            m_expressionStack[f].first = result;
            next = m_instructions[instruction.kind == ikOperation ? i - 1 : i - 2].value;
            finished = false;
        } else {
            const double first = stage == 2 ? m_expressionStack[f].first : result;
            const double second = stage == 2 ? result : 0.0;
            if (instruction.kind == ikOperation)
                value = first == UnsetValue || second == UnsetValue ? UnsetValue
                                                                    : EvaluateOperation(instruction.value, first, second);
            else if (first != UnsetValue && (stage == 1 || second != UnsetValue))
                value = EvaluateStandardFunction(instruction.value, first, second);
            if (value != UnsetValue) {
                // A substitute folded, or a value made from one, stays known
                // as what it was: a listing must still tell it from the true.
                bool substituted = IsSubstitutedValue(instruction, first, second);
                for (int slot = i - (twoOperands ? 2 : 1); slot < i && !substituted; ++slot)
                    substituted = m_foldedOriginals.count(m_instructions[slot].value) != 0;
                if (substituted)
                    m_foldedOriginals[i] = instruction;
                const int pooled = FindOrAppendConstant(value);
                m_instructions[i] = {ikConstant, pooled};
                m_expressionStack.pop_back();
                m_expressionCache[i] = {pass, m_constants[pooled]};
                result = value;
                continue;
            }
        }
        if (finished) {
            m_expressionStack.pop_back();
            m_expressionCache[i] = {pass, value};
            if (value == UnsetValue)
                m_notConstant[static_cast<std::size_t>(i)] = true;
            result = value;
            continue;
        }
        m_expressionStack[f].stage = stage + 1;
        const Instruction operand = m_instructions[next];
        if (m_expressionCache[next].pass == pass)
            result = m_expressionCache[next].value;
        else if (m_notConstant[static_cast<std::size_t>(next)])
            result = UnsetValue;
        else if (operand.kind == ikOperation || operand.kind == ikFunction)
            m_expressionStack.push_back({next, 0, 0.0});
        else
            result = operand.kind == ikConstant ? LeafValue(operand) : UnsetValue;
    }
    return result;
}

}  // namespace qor_solver
