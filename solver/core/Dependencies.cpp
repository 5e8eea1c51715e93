// The solved quantities that an expression depends on, directly or through
// parameter definitions, with the report of a definition that refers back to
// itself.

#include <map>
#include <set>
#include <tuple>

#include "language/Evaluate.h"
#include "solver/core/DatabaseSupport.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"

namespace qor_solver {

namespace {

struct ByValueThenKind {
    bool operator()(const Instruction& a, const Instruction& b) const
    {
        return std::tie(a.value, a.kind) < std::tie(b.value, b.kind);
    }
};

}  // namespace

struct CSolverDatabase::ReferenceSet {
    std::set<Instruction, ByValueThenKind> references;
};

struct CSolverDatabase::DependencyWalk {
    std::set<int> path;           // parameter instructions being expanded
    int recursion = 0;            // where a recursion was found; 0 none
    std::map<int, ReferenceSet> cache;  // parameter instruction -> its references
};

void CSolverDatabase::CollectReferencedVariables(ReferenceSet& result, int instruction, DependencyWalk& walk)
{
    const Instruction ins = m_instructions[instruction];
    switch (ins.kind) {
    case ikOperation:
        CollectReferencedVariables(result, OperandTarget(instruction - 1), walk);
        CollectReferencedVariables(result, OperandTarget(instruction - 2), walk);
        return;
    case ikFunction:
    case ikUserFunction:
    case ikUserFunctionSlope:
    case ikTable3D:
    case ikTable3DSlopeX:
    case ikTable3DSlopeY:
        CollectReferencedVariables(result, OperandTarget(instruction - 1), walk);
        // ATAN2 and the tables take a first argument as well; both count for
        // the derivatives.
        if (ins.kind >= ikTable3D || (ins.kind == ikFunction && ins.value == FunctionAtan2))
            CollectReferencedVariables(result, OperandTarget(instruction - 2), walk);
        return;
    case ikVariable:
    case ikVariableDerivative:
        result.references.insert(ins);
        return;
    case ikElementAcross:
    case ikElementAcrossDerivative: {
        if (ins.value < 0)
            return;
        if (IsClassY(m_elements[ins.value].type))
            result.references.insert(ins);
        return;
    }
    case ikParameter:
        CollectParameterReferences(result, instruction, ins.value, walk);
        return;
    case ikElementThrough: {
        // The current of a current source is its value; that of a conductance
        // or a capacitor is its value times its across quantity or that
        // quantity's derivative. An expression that uses it depends on these.
        if (ins.value < 0)
            return;
        const DbElement& element = m_elements[ins.value];
        if (element.type != etJ && element.type != etG && element.type != etC)
            return;
        if (element.type != etJ)
            result.references.insert(Instruction{ThroughAcrossKind(element.type), ins.value});
        CollectParameterReferences(result, instruction, element.valueParameter, walk);
        return;
    }
    default:
        return;
    }
}

void CSolverDatabase::CollectParameterReferences(ReferenceSet& result, int instruction, int parameter,
                                                 DependencyWalk& walk)
{
    if (walk.path.count(instruction) != 0) {
        walk.recursion = instruction;
        return;
    }
    if (const auto cached = walk.cache.find(instruction); cached != walk.cache.end()) {
        result.references.insert(cached->second.references.begin(), cached->second.references.end());
        return;
    }
    const int expression = parameter >= 0 ? m_parameters[parameter].expression : -1;
    walk.path.insert(instruction);
    if (expression >= 0)
        CollectReferencedVariables(result, expression, walk);
    walk.cache[instruction] = result;
    walk.path.erase(instruction);
}

std::vector<Instruction> CSolverDatabase::CheckRecursiveExpressions(int expression)
{
    ReferenceSet result;
    DependencyWalk walk;
    if (expression < 0)
        return {};
    CollectReferencedVariables(result, expression, walk);
    if (walk.recursion != 0) {
        m_output->WriteMessage(3);
        PrintExpression(expression);
        m_output->WriteText("\n");
        PrintExpression(walk.recursion);
        m_output->WriteText("\n\n");
    }
    return {result.references.begin(), result.references.end()};
}

}  // namespace qor_solver
