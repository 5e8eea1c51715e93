/*
 * Keeps a system's constant table free of duplicates, appends nodes to its postfix code and folds
 * that code to a number. The folder starts at a root node, follows operand references back to
 * earlier nodes and combines the values with the functions of Evaluate.h. A part that cannot be
 * folded yields the unset value, which then normally spreads up to the root.
 */
#include "language/ExpressionCode.h"

#include <cmath>

#include "language/Evaluate.h"

// Folding mixes values from parse results with values from Evaluate.h and compares both by exact
// equality, so two different markers would let an unknown pass as a number.
static_assert(UnsetValue == EvaluateUnsetValue, "one unset value for parse results and evaluation");

int CConstantPool::Enter(std::vector<double>& constants, double value)
{
    // Not a number equals nothing, itself included: it always gets a new entry.
    if (std::isnan(value)) {
        constants.push_back(value);
        return static_cast<int>(constants.size() - 1);
    }
    // A different table, or one now shorter than the part already indexed, makes the stored
    // indices useless, so the map is rebuilt from entry 0.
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
    // The new entry is already in the map, so the catch-up loop of the next call starts behind it.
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

int OperandRoot(const std::vector<SymbolRef>& code, int n)
{
    if (n < 0 || n >= static_cast<int>(code.size()) || code[n].kind != skOperand)
        return -1;
    // Accepting only targets before n means that following references moves strictly towards node
    // 0, so folding ends even on malformed code.
    const int target = code[n].index;
    return target >= 0 && target < n ? target : -1;
}

namespace {

// One node whose operands are being folded: stage counts the operands done.
struct FoldFrame {
    // Index of the node in the code, not a pointer to it.
    int node;
    int stage;
    // Value of the operand folded first, kept while the second one is on the stack. For ATAN2 this
    // is the last argument.
    double first;
};

// A leaf's value; constants and (when substituted) definitions only.
double LeafValue(const CSystemInfo& system, const SymbolRef& node, bool substituteDefinitions)
{
    switch (node.kind) {
    case skConstant:
        if (node.index < 0 || node.index >= static_cast<int>(system.constants.size()))
            return UnsetValue;
        return system.constants[node.index];
    case skDefinition: {
        if (!substituteDefinitions)
            return UnsetValue;
        // The value stored with the definition is taken as it is; its expression is not folded
        // again here.
        const ParameterItem* definition = system.GetVariableDefinition(node);
        return definition ? definition->value.value : UnsetValue;
    }
    default:
        return UnsetValue;
    }
}

}  // namespace

// Folded with an explicit stack: a long chain of operators makes code as deep
// as it is long, too deep for recursion.
double EvaluateConstantCode(const CSystemInfo& system, int root, bool substituteDefinitions)
{
    const std::vector<SymbolRef>& code = system.code;
    if (root < 0 || root >= static_cast<int>(code.size()))
        return UnsetValue;
    std::vector<FoldFrame> stack{{root, 0, 0}};
    double result = UnsetValue;  // value of the frame popped last
    while (!stack.empty()) {
        // This reference dies when push_back moves the stack, so the branches below update the
        // frame before they push and do not touch it afterwards.
        FoldFrame& frame = stack.back();
        const int n = frame.node;
        const SymbolRef& node = code[n];
        if (node.kind == skOperator) {
            // For 2 + 3 the code may be constant 2, constant 3, reference to 0, reference to 1,
            // operator. With the root at n = 4, nodes 2 and 3 lead to roots 0 and 1, and the
            // result is 5.
            const int left = OperandRoot(code, n - 2);
            const int right = OperandRoot(code, n - 1);
            if (left < 0 || right < 0) {
                result = UnsetValue;
                stack.pop_back();
            } else if (frame.stage == 0) {
                frame.stage = 1;
                stack.push_back({left, 0, 0});
            } else if (frame.stage == 1) {
                // A left operand of 0 settles the product without looking at the right one, so 0 *
                // x is 0 even when x is unknown. With x on the left the product stays unset.
                if (node.index == OperatorMultiply && result == 0) {
                    result = 0;
                    stack.pop_back();
                } else {
                    frame.first = result;
                    frame.stage = 2;
                    stack.push_back({right, 0, 0});
                }
            } else {
                result = EvaluateOperation(node.index, frame.first, result);
                stack.pop_back();
            }
        } else if (node.kind == skBuiltinFunction) {
            const bool twoArguments = node.index == FunctionAtan2;
            const int last = OperandRoot(code, n - 1);
            // One-argument functions get a harmless 0 here so that the shared test for a missing
            // operand below passes.
            const int firstArgument = twoArguments ? OperandRoot(code, n - 2) : 0;
            if (node.index < 0 || node.index > FunctionNot || last < 0 || firstArgument < 0) {
                result = UnsetValue;
                stack.pop_back();
            } else if (frame.stage == 0) {
                frame.stage = 1;
                stack.push_back({last, 0, 0});
            } else if (frame.stage == 1 && twoArguments) {
                // The last argument is folded first and kept in frame.first; the other one then
                // arrives in result, which is the parameter order EvaluateStandardFunction
                // expects.
                frame.first = result;
                frame.stage = 2;
                stack.push_back({firstArgument, 0, 0});
            } else if (frame.stage == 1) {
                result = EvaluateStandardFunction(node.index, result, 0);
                stack.pop_back();
            } else {
                result = EvaluateStandardFunction(node.index, frame.first, result);
                stack.pop_back();
            }
        } else {
            result = LeafValue(system, node, substituteDefinitions);
            stack.pop_back();
        }
    }
    return result;
}
