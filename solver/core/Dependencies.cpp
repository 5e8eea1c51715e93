// The solved quantities that an expression depends on, directly or through
// parameter definitions, with the report of a definition that refers back to
// itself.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "language/Evaluate.h"
#include "solver/core/DatabaseSupport.h"
#include "solver/core/Formulation.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"

namespace qor_solver {

namespace {

// Orders references by index first and by kind second, so the value and the derivative of one
// variable stand side by side. The list returned by CheckRecursiveExpressions has this order.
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

// Lives for one CheckRecursiveExpressions call. An instruction is in path while its definition is
// open and in cache once the definition is done, which tells a definition used twice from one that
// contains itself.
struct CSolverDatabase::DependencyWalk {
    std::set<int> path;           // parameter instructions being expanded
    int recursion = 0;            // where a recursion was found; 0 none
    std::map<int, ReferenceSet> cache;  // parameter instruction -> its references
};

// Descends from the root instruction of an expression to its leaves and adds the solved quantities
// it meets to result. Operands are found in the one or two slots before an instruction; parameters
// and element currents are handed to CollectParameterReferences, which comes back here for their
// definitions.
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
    // The instruction is stored whole, so a variable and its derivative count as two references.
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
        // For a conductance or a capacitor the across quantity is added by hand, because no
        // instruction of the expression names it; the value parameter is then followed for all
        // three types.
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
    // Take A = B + 1 and B = A * 2. Starting from a use of A, the walk opens A, then the B inside
    // it, then the A inside B, and so reaches the same B instruction again: it is still in path,
    // the walk turns back there, and the recursion is noted.
    if (walk.path.count(instruction) != 0) {
        walk.recursion = instruction;
        return;
    }
    if (const auto cached = walk.cache.find(instruction); cached != walk.cache.end()) {
        result.references.insert(cached->second.references.begin(), cached->second.references.end());
        return;
    }
    // A parameter without an expression holds a plain value and adds no references.
    const int expression = parameter >= 0 ? m_parameters[parameter].expression : -1;
    walk.path.insert(instruction);
    if (expression >= 0)
        CollectReferencedVariables(result, expression, walk);
    walk.cache[instruction] = result;
    walk.path.erase(instruction);
}

// Returns the references of the expression in sorted order, and an empty list for a negative
// index. A recursion is reported but does not empty the result.
std::vector<Instruction> CSolverDatabase::CheckRecursiveExpressions(int expression)
{
    ReferenceSet result;
    DependencyWalk walk;
    if (expression < 0)
        return {};
    CollectReferencedVariables(result, expression, walk);
    // The walk goes on after a recursion, so this holds the last one met, and one message is
    // written however many there are.
    if (walk.recursion != 0) {
        m_output->WriteMessage(3);
        PrintExpression(expression);
        m_output->WriteText("\n");
        PrintExpression(walk.recursion);
        m_output->WriteText("\n\n");
    }
    return {result.references.begin(), result.references.end()};
}

// Gives one flag for each solved variable, set when its equation belongs to a group that the
// listed values read. Variables coupled through matrix terms are merged into groups first, then
// the groups reached from the list are marked. The result is a reference to a kept member, which a
// later call with another list or key overwrites.
const std::vector<char>& CSolverDatabase::EquationsListedValuesRead(const std::vector<DesiredVariable>& listed)
{
    const SubstitutionKey key = CurrentSubstitutionKey();
    // The four-iterator form also compares the lengths. Order counts: the same variables listed in
    // another order are taken as a new list.
    const bool sameList = std::equal(listed.begin(), listed.end(), m_listedEquationsFor.begin(),
                                     m_listedEquationsFor.end(), [](const DesiredVariable& v, const auto& kept) {
                                         return v.kind == kept.first && v.index == kept.second;
                                     });
    if (m_listedEquationsValid && key == m_listedEquationsKey && sameList)
        return m_listedEquations;
    // Marked valid before the work is done, so that an empty answer, given when the reads can't be
    // known, is kept as well.
    m_listedEquationsValid = true;
    m_listedEquationsKey = key;
    m_listedEquationsFor.clear();
    for (const DesiredVariable& v : listed)
        m_listedEquationsFor.emplace_back(v.kind, v.index);
    m_listedEquations.clear();

    // Groups of solved variables: a variable's column and the equations it
    // has a term in, and the variable whose value a term takes along.
    const std::size_t n = m_solved.size() > 0 ? m_solved.size() - 1 : 0;
    // A disjoint-set forest: each variable points towards the root of its group, and a variable
    // that points to itself is a root. At the start each one is a group of its own.
    std::vector<std::size_t> group(n);
    for (std::size_t j = 0; j < n; ++j)
        group[j] = j;
    // Shortens the path while climbing it. With links 3 to 2, 2 to 1 and 1 to 0, a search from 3
    // relinks 3 to 1, steps to 1 and ends at 0.
    const auto root = [&group](std::size_t j) {
        while (group[j] != j)
            j = group[j] = group[group[j]];
        return j;
    };
    const auto join = [&](std::size_t a, std::size_t b) { group[root(a)] = root(b); };
    // Solved variables are numbered from 1, the groups from 0. With n = 5, numbers 1 and 5 become
    // 0 and 4, while 0 and 6 become SIZE_MAX, which means no variable.
    const auto variable = [n](int32_t solved) {
        return solved > 0 && static_cast<std::size_t>(solved) <= n ? static_cast<std::size_t>(solved) - 1 : SIZE_MAX;
    };
    // The terms of column k form a linked list that starts at m_termHeads[k + 1] and ends at a
    // negative index. Terms in row 1 of column 0 and in row 2 of column 1 put variables 0, 1 and 2
    // into one group.
    for (std::size_t k = 0; k < n && k + 1 < m_termHeads.size(); ++k) {
        for (int t = m_termHeads[k + 1]; t >= 0; t = m_terms[static_cast<std::size_t>(t)].next) {
            const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
            const std::size_t row = variable(term.row);
            if (row == SIZE_MAX)
                continue;
            join(k, row);
            if ((term.kind & tkTimesValue) && variable(term.extra) != SIZE_MAX)
                join(row, variable(term.extra));
        }
    }

    // The groups the listed values read, each parameter's code once.
    std::vector<char> read(n, 0);
    std::vector<char> walked(m_parameters.size(), 0);
    // Events, delays and sample-and-holds carry values from one group to
    // another outside the matrix.
    const bool known =
        m_events.empty() && m_delays.empty() && m_sampleHolds.empty() &&
        WalkListedReads(
            listed,
            [&](int32_t solved) {
                // Marking the root marks the whole group, so the joins must be complete before
                // this runs.
                if (variable(solved) != SIZE_MAX)
                    read[root(variable(solved))] = 1;
            },
            [&](int32_t p) {
                // A result of -1 tells the walk that there is no code to follow, here because it
                // has been followed already.
                if (walked[static_cast<std::size_t>(p)])
                    return -1;
                walked[static_cast<std::size_t>(p)] = 1;
                return m_parameters[static_cast<std::size_t>(p)].expression;
            },
            [](int32_t) { return true; });
    // The list was cleared above, so an unknown answer leaves it empty, while a known one has n
    // entries.
    if (!known)
        return m_listedEquations;
    m_listedEquations.assign(n, 0);
    for (std::size_t j = 0; j < n; ++j)
        m_listedEquations[j] = read[root(j)];
    return m_listedEquations;
}

// Keeps the last answer of CollectListedReads and repeats the walk only when the list, the
// substitution key or the fixed generation differs. The generation matters because that walk
// leaves out parameters and records marked as kept. When the result is false the lists must not be
// used: parameters may hold what was met before the walk gave up.
bool CSolverDatabase::ListedValuesRead(const std::vector<DesiredVariable>& listed, std::vector<int32_t>& variables,
                                      std::vector<int32_t>& parameters)
{
    ListedReads& kept = m_listedReads;
    const SubstitutionKey key = CurrentSubstitutionKey();
    const bool sameList = std::equal(listed.begin(), listed.end(), kept.listed.begin(), kept.listed.end(),
                                     [](const DesiredVariable& v, const auto& k) {
                                         return v.kind == k.first && v.index == k.second;
                                     });
    if (!(kept.valid && kept.key == key && kept.generation == m_fixedGeneration && sameList)) {
        kept.valid = true;
        kept.key = key;
        kept.generation = m_fixedGeneration;
        kept.listed.clear();
        for (const DesiredVariable& v : listed)
            kept.listed.emplace_back(v.kind, v.index);
        kept.variables.clear();
        kept.parameters.clear();
        kept.known = CollectListedReads(listed, kept.variables, kept.parameters);
    }
    variables = kept.variables;
    parameters = kept.parameters;
    return kept.known;
}

// Follows what the listed values read, through parameter code of any depth, and reports it to the
// three callbacks. readParameter returns the expression to follow or -1 to stop there; readRecord
// returns false when a function record or table rules out an answer. The result is false as soon
// as something can't be traced, and the reports made until then are incomplete.
bool CSolverDatabase::WalkListedReads(const std::vector<DesiredVariable>& listed,
                                      const std::function<void(int32_t)>& readVariable,
                                      const std::function<int32_t(int32_t)>& readParameter,
                                      const std::function<bool(int32_t)>& readRecord)
{
    // Instructions still to be looked at. An explicit stack takes the place of recursion, so deep
    // definitions don't use up the call stack.
    std::vector<int32_t> code;
    const auto walkParameter = [&](int32_t p) {
        if (p < 0 || static_cast<std::size_t>(p) >= m_parameters.size())
            return;
        const int32_t expression = readParameter(p);
        if (expression >= 0)
            code.push_back(expression);
    };
    const auto readElement = [&](int32_t e) {
        if (e < 0 || static_cast<std::size_t>(e) >= m_elements.size())
            return false;
        const DbElement& element = m_elements[static_cast<std::size_t>(e)];
        // Both nodes, the through variable and all three parameters are reported whichever
        // quantity of the element is asked for, so the answer may be too wide but misses none of
        // these. The callbacks filter out numbers that are not solved variables.
        readVariable(element.firstNode);
        readVariable(element.secondNode);
        readVariable(element.throughVariable);
        walkParameter(element.valueParameter);
        walkParameter(element.secondParameter);
        walkParameter(element.resistanceParameter);
        return true;
    };
    const auto reads = [&](Instruction reference) {
        switch (reference.kind) {
        case ikConstant:
        case ikTime:
        case ikFrequency:
        case ikTemperature:
        case ikRandom:
        case ikRandomSlope:
        case ikEvent:
            return true;
        case ikParameter:
            walkParameter(reference.value);
            return true;
        default:
            break;
        }
        // A solved variable's value, derivative and six complex forms.
        if (reference.kind >= ikVariable && reference.kind <= ikVariableMod + 5) {
            readVariable(reference.value);
            return true;
        }
        if (reference.kind >= ikElementAcross && reference.kind <= ikElementThrough)
            return readElement(reference.value);
        // A kind with no rule here ends the walk as unknown, so that a dependency is not silently
        // lost.
        return false;
    };
    bool known = true;
    for (const DesiredVariable& v : listed)
        known = known && reads({v.kind, v.index});
    const auto size = static_cast<int32_t>(m_instructions.size());
    std::vector<char> visited(m_instructions.size(), 0);
    while (known && !code.empty()) {
        const int32_t i = code.back();
        code.pop_back();
        if (i < 0 || i >= size || visited[static_cast<std::size_t>(i)])
            continue;
        // Operands shared by several instructions are handled once, and definitions that refer
        // back to themselves come to an end.
        visited[static_cast<std::size_t>(i)] = 1;
        const Instruction instruction = m_instructions[static_cast<std::size_t>(i)];
        if (instruction.kind >= ikOperation && instruction.kind <= ikTable3DSlopeY) {
            // This test and the one above rely on the order of the kinds: those from
            // ikUserFunction up to ikTable3DSlopeY carry a record number as their value.
            if (instruction.kind >= ikUserFunction && !readRecord(instruction.value))
                return false;
            // Operands stand just before the instruction that uses them.
            for (int32_t slot = std::max(i - 2, 0); slot < i; ++slot)
                if (m_instructions[static_cast<std::size_t>(slot)].kind == ikOperand)
                    code.push_back(m_instructions[static_cast<std::size_t>(slot)].value);
        } else if (instruction.kind != ikOperand) {
            known = reads(instruction);
        }
    }
    return known;
}

// Finds the solved variables that the listed values read, numbered from 0, and the parameters that
// must be evaluated again to get them. Both lists come out ascending. Results are appended, so the
// caller passes empty vectors.
bool CSolverDatabase::CollectListedReads(const std::vector<DesiredVariable>& listed, std::vector<int32_t>& variables,
                                         std::vector<int32_t>& parameters)
{
    // A delay's output is formed from its history at the time of the
    // evaluation, outside the parameters' code.
    if (!m_delays.empty())
        return false;
    const std::size_t n = m_solved.size() > 0 ? m_solved.size() - 1 : 0;
    // SIZE_MAX equals no parameter index, so the comparisons below fail when the run varies
    // something other than a parameter.
    const std::size_t independent =
        m_independent.kind == ikParameter ? static_cast<std::size_t>(m_independent.index) : SIZE_MAX;
    const std::size_t swept = m_sweep.kind == ikParameter ? static_cast<std::size_t>(m_sweep.index) : SIZE_MAX;
    std::vector<char> read(n, 0);
    std::vector<char> walked(m_parameters.size(), 0);
    const bool known = WalkListedReads(
        listed,
        [&](int32_t solved) {
            if (solved > 0 && static_cast<std::size_t>(solved) <= n)
                read[static_cast<std::size_t>(solved) - 1] = 1;
        },
        [&](int32_t p) {
            const auto at = static_cast<std::size_t>(p);
            if (walked[at])
                return -1;
            walked[at] = 1;
            const int32_t expression = m_parameters[at].expression;
            // Set by the run, or kept from the sorting: the value stands.
            const bool keeps = at < m_parameterFixity.size() && m_parameterFixity[at] == pfKept;
            // A parameter whose value stands is not followed, so the variables behind its
            // expression are not counted either.
            if (expression < 0 || at == independent || at == swept || keeps)
                return -1;
            parameters.push_back(p);
            return expression;
        },
        // A record or table holds values formed after the parameters: only
        // one whose parameters all stand reads nothing that a row moves.
        [this](int32_t record) {
            return m_recordsKeptFor == m_fixedGeneration && record >= 0 &&
                   static_cast<std::size_t>(record) < m_recordKept.size() &&
                   m_recordKept[static_cast<std::size_t>(record)] != 0;
        });
    if (!known)
        return false;
    // Table order: each parameter sees the new values of those before it.
    std::sort(parameters.begin(), parameters.end());
    for (std::size_t j = 0; j < n; ++j)
        if (read[j])
            variables.push_back(static_cast<int32_t>(j));
    return true;
}

// Writes new values straight into the parameter table, in the order given. After a failure the
// parameters already done keep their new values; KeepParameterValues before the call and
// RestoreParameterValues after it bring the old ones back.
bool CSolverDatabase::EvaluateListedParameters(const std::vector<int32_t>& parameters)
{
    const uint64_t substitutes = m_substitutesUsed;
    try {
        for (const int32_t p : parameters) {
            DbParameter& parameter = m_parameters[static_cast<std::size_t>(p)];
            parameter.value = EvaluateExpressionTree(parameter.expression);
        }
    } catch (CEvalFailureException* failure) {
        // The exception is thrown as a pointer, so the handler that catches it must delete it.
        delete failure;
        return false;
    }
    // The values count only if no substitute was used on the way; a changed counter gives false
    // although each parameter was written.
    return m_substitutesUsed == substitutes;
}

void CSolverDatabase::KeepParameterValues(const std::vector<int32_t>& parameters, std::vector<double>& values)
{
    values.resize(parameters.size());
    for (std::size_t k = 0; k < parameters.size(); ++k)
        values[k] = m_parameters[static_cast<std::size_t>(parameters[k])].value;
}

// Values are matched by position, so the list must be the one given to KeepParameterValues.
void CSolverDatabase::RestoreParameterValues(const std::vector<int32_t>& parameters, const std::vector<double>& values)
{
    for (std::size_t k = 0; k < parameters.size() && k < values.size(); ++k)
        m_parameters[static_cast<std::size_t>(parameters[k])].value = values[k];
}

}  // namespace qor_solver
