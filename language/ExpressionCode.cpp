#include "language/ExpressionCode.h"

#include <cmath>

#include "language/Evaluate.h"

static_assert(UnsetValue == EvaluateUnsetValue, "one unset value for parse results and evaluation");

int CConstantPool::Enter(std::vector<double>& constants, double value)
{
    // Not a number equals nothing, itself included: it always gets a new entry.
    if (std::isnan(value)) {
        constants.push_back(value);
        return static_cast<int>(constants.size() - 1);
    }
    if (m_table != &constants || m_indexed > constants.size()) {
        m_table = &constants;
        m_indexed = 0;
        m_index.clear();
    }
    // Entries appended by others since the last call; the first of equal ones wins.
    for (; m_indexed < constants.size(); ++m_indexed)
        if (!std::isnan(constants[m_indexed]))
            m_index.emplace(constants[m_indexed], static_cast<int32_t>(m_indexed));
    // 0.0 and -0.0 compare equal and hash alike, as exact equality wants.
    auto found = m_index.find(value);
    if (found != m_index.end())
        return found->second;
    constants.push_back(value);
    const auto index = static_cast<int32_t>(constants.size() - 1);
    m_index.emplace(value, index);
    m_indexed = constants.size();
    return index;
}

int32_t AppendCodeNode(CSystemInfo& system, const SymbolRef& node)
{
    system.code.push_back(node);
    return static_cast<int32_t>(system.code.size() - 1);
}

int UserFunctionArgumentCount(int functionType)
{
    return functionType == FunctionTab3D ? 2 : 1;
}

namespace {

// The root that the operand reference at node n points to; -1 when node n is
// no reference or points at or after itself (code of a statement with syntax
// errors).
int OperandRoot(const std::vector<SymbolRef>& code, int n)
{
    if (n < 0 || n >= static_cast<int>(code.size()) || code[n].kind != skOperand)
        return -1;
    const int target = code[n].index;
    return target >= 0 && target < n ? target : -1;
}

}  // namespace

double EvaluateConstantCode(const CSystemInfo& system, int root, bool substituteDefinitions)
{
    const std::vector<SymbolRef>& code = system.code;
    if (root < 0 || root >= static_cast<int>(code.size()))
        return UnsetValue;
    const SymbolRef& node = code[root];
    switch (node.kind) {
    case skConstant:
        if (node.index < 0 || node.index >= static_cast<int>(system.constants.size()))
            return UnsetValue;
        return system.constants[node.index];
    case skDefinition: {
        if (!substituteDefinitions)
            return UnsetValue;
        const ParameterItem* definition = system.GetVariableDefinition(node);
        return definition ? definition->value.value : UnsetValue;
    }
    case skOperator: {
        const int left = OperandRoot(code, root - 2);
        const int right = OperandRoot(code, root - 1);
        if (left < 0 || right < 0)
            return UnsetValue;
        const double leftValue = EvaluateConstantCode(system, left, substituteDefinitions);
        if (node.index == OperatorMultiply && leftValue == 0)
            return 0;
        const double rightValue = EvaluateConstantCode(system, right, substituteDefinitions);
        return EvaluateOperation(node.index, leftValue, rightValue);
    }
    case skBuiltinFunction: {
        if (node.index < 0 || node.index > FunctionNot)
            return UnsetValue;
        const int last = OperandRoot(code, root - 1);
        if (last < 0)
            return UnsetValue;
        const double first = EvaluateConstantCode(system, last, substituteDefinitions);
        double second = 0;
        if (node.index == FunctionAtan2) {
            const int firstArgument = OperandRoot(code, root - 2);
            if (firstArgument < 0)
                return UnsetValue;
            second = EvaluateConstantCode(system, firstArgument, substituteDefinitions);
        }
        return EvaluateStandardFunction(node.index, first, second);
    }
    default:
        return UnsetValue;
    }
}
