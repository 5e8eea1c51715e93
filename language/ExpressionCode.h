#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "language/ParseResults.h"

// Compiled expression code of a system: a postfix list of SymbolRef nodes.
// An operator node is preceded by two operand references (left, right), a
// function node of k arguments by k references (first argument first); a
// reference (kind 0) holds the node index of its operand's root, which lies
// before it. Leaves are constants (kind 45) and item references.

// Finds a constant by exact equality in a system's constant table, appending
// it when absent; equal constants share one index. The index of a table that
// grows through one pool only is kept, so entering stays fast on large models.
class CConstantPool {
public:
    int Enter(std::vector<double>& constants, double value);

private:
    const std::vector<double>* m_table = nullptr;
    std::size_t m_indexed = 0;
    std::unordered_map<double, int32_t> m_index;
};

// Appends one node; answers its index.
int32_t AppendCodeNode(CSystemInfo& system, const SymbolRef& node);

// The root that the operand reference at node n points to; -1 when node n is
// no reference or points at or after itself (code of a statement with syntax
// errors).
int OperandRoot(const std::vector<SymbolRef>& code, int n);

// The folded value of the expression whose root is node root: constants,
// operators and built-in functions 0-23; definitions (kind 39) give their
// value only when substituteDefinitions is set; every other leaf, a root of
// -1 and malformed code give the unset value.
double EvaluateConstantCode(const CSystemInfo& system, int root, bool substituteDefinitions);

// Number of arguments a call of a user function takes (two for TAB3D).
int UserFunctionArgumentCount(int functionType);
