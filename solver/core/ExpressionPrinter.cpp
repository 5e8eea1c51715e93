// Compiled expressions printed back as text, and the values used in them.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "language/Evaluate.h"
#include "language/Vocabulary.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"

namespace qor_solver {

namespace {

// Entries of the solver's operator-name table before the function names.
constexpr int FunctionNameEntry = 16;

// The parse tree's "%" has an entry too, though the compiler never emits it.
constexpr int OperatorNameEntries = OperatorDifferentiate + 1;

}  // namespace

// A larger number binds tighter, so And and Or (1) give way to comparisons (2), sums (3), products
// (4) and powers (5). The -1 for a missing parent lies below them all, which is why a subtree
// printed on its own gets no parentheses.
int ExpressionPrecedence(int operation)
{
    switch (operation) {
    case OperatorAnd:
    case OperatorOr:
        return 1;
    case OperatorEqual:
    case OperatorLess:
    case OperatorLessOrEqual:
    case OperatorGreater:
    case OperatorGreaterOrEqual:
        return 2;
    case OperatorAdd:
    case OperatorSubtract:
        return 3;
    case OperatorMultiply:
    case OperatorDivide:
        return 4;
    case OperatorPower:
        return 5;
    default:
        return -1;  // "<>", no parent and anything else
    }
}

// Unequal precedences decide alone: a sum (3) below a product (4) is enclosed. At equal precedence
// just the right operand of a minus or a division is, so a-(b-c) keeps its parentheses, while
// (a-b)-c prints as a-b-c.
bool NeedsParentheses(int operation, int parentOperation, bool rightSide)
{
    const int own = ExpressionPrecedence(operation);
    const int parent = ExpressionPrecedence(parentOperation);
    if (own != parent)
        return own < parent;
    return rightSide && (parentOperation == OperatorSubtract || parentOperation == OperatorDivide);
}

// Two tables share one numbering: low entries are operators, and from FunctionNameEntry on the
// offset is taken off, so entry 18 is function code 2. An entry in neither range gives "?" instead
// of reading past a table.
const char* SolverOperatorName(int entry)
{
    if (entry >= 0 && entry < OperatorNameEntries)
        return OperatorNames[entry];
    if (entry >= FunctionNameEntry)
        return SolverFunctionName(entry - FunctionNameEntry);
    return "?";
}

const char* SolverFunctionName(int code)
{
    return code >= 0 && code < FunctionCount ? FunctionNames[code] : "?";
}

namespace {

// What is still to be printed, most recent last: a subtree, a fixed text, or
// the end of a parameter's expansion.
struct PrintStep {
    // Text steps use the text field, EndExpansion steps use index as a parameter number, and
    // Subtree steps use index, parentOperation and rightSide.
    enum Kind { Subtree, Text, EndExpansion } kind;
    int index;  // instruction of a subtree; parameter of an expansion's end
    int parentOperation = -1;
    bool rightSide = false;
    // Not owned. The pointer must stay valid until the step is popped, which holds for the
    // literals and name-table entries pushed here.
    const char* text = nullptr;
};

}  // namespace

// Printed with an explicit stack: code can be deeper than the call stack.
void CSolverDatabase::PrintExpressionTo(std::string& text, int instruction, int parentOperation, bool rightSide,
                                        bool expand, std::set<int>& expanding)
{
    std::vector<PrintStep> steps{{PrintStep::Subtree, instruction, parentOperation, rightSide}};
    // An operand slot holds the number of the operand's root instruction, so its value is pushed,
    // not the slot's own number.
    const auto subtree = [&steps, this](int operand, int parent, bool right) {
        steps.push_back({PrintStep::Subtree, m_instructions[operand].value, parent, right});
    };
    const auto fixed = [&steps](const char* piece) { steps.push_back({PrintStep::Text, -1, -1, false, piece}); };

    while (!steps.empty()) {
        // Taken as a copy, because the pushes below can reallocate the vector and would leave a
        // reference dangling.
        const PrintStep step = steps.back();
        steps.pop_back();
        if (step.kind == PrintStep::Text) {
            text += step.text;
            continue;
        }
        // The parameter's whole expression has been printed by now. Taking it out of the set lets
        // a later, separate use of the same parameter be expanded again; the set holds just the
        // expansions still open.
        if (step.kind == PrintStep::EndExpansion) {
            expanding.erase(step.index);
            text += ']';
            continue;
        }
        const int i = step.index;
        // An instruction number of -1, as for a value without an expression, ends up here and
        // prints as "?".
        if (i < 0 || i >= static_cast<int>(m_instructions.size())) {
            text += '?';
            continue;
        }
        // Pieces that follow the subtree's first text are pushed last first.
        const Instruction code = m_instructions[i];
        switch (code.kind) {
        case ikOperation: {
            const bool parentheses = NeedsParentheses(code.value, step.parentOperation, step.rightSide);
            // The opening parenthesis goes out at once and the closing one is pushed before the
            // operands, so it surfaces after both of them.
            if (parentheses) {
                text += '(';
                fixed(")");
            }
            // For a*(b+c) the right operand is pushed first, then "*", then a. They pop as a, "*"
            // and b+c, and the last, with precedence 3 under 4, adds its own parentheses.
            subtree(i - 1, code.value, true);
            fixed(SolverOperatorName(code.value));
            subtree(i - 2, code.value, false);
            break;
        }
        case ikFunction:
            if (code.value == FunctionNegate || code.value == FunctionNot) {
                text += code.value == FunctionNegate ? '-' : '\'';
                // Treating the operand as the right side of a minus encloses sums and anything
                // weaker: the negation of a+b prints as -(a+b), that of a*b as -a*b.
                subtree(i - 1, OperatorSubtract, true);
                break;
            }
            [[fallthrough]];
        case ikUserFunction:
        case ikUserFunctionSlope:
        case ikTable3D:
        case ikTable3DSlopeX:
        case ikTable3DSlopeY:
            // A call: the name and the arguments, first (at i - 2) first.
            text += code.kind == ikFunction ? SolverFunctionName(code.value) : GetReferenceName(code);
            text += '(';
            fixed(")");
            // Commas and the call's own parentheses already delimit an argument, so it is printed
            // as if it had no parent.
            subtree(i - 1, -1, false);
            // The comparison relies on the table kinds being numbered after ikFunction,
            // ikUserFunction and ikUserFunctionSlope; otherwise a one-argument call would print a
            // second operand.
            if (code.kind >= ikTable3D || (code.kind == ikFunction && code.value == FunctionAtan2)) {
                fixed(",");
                subtree(i - 2, -1, false);
            }
            break;
        case ikConstant:
            text += FormatNumber(m_constants[code.value]);
            break;
        default: {
            // The range tests come before the lookup in m_parameters, so a parameter number
            // outside the table falls back to printing its name.
            const bool expandable = expand && code.kind == ikParameter && code.value >= 0 &&
                                    code.value < static_cast<int>(m_parameters.size()) &&
                                    m_parameters[code.value].expression >= 0;
            if (!expandable) {
                text += GetReferenceName(code);
            } else if (expanding.count(code.value) != 0) {
                // A definition that refers to itself.
                text += "[!{" + GetReferenceName(code) + "}]";
            } else {
                // A parameter P defined as a+b prints as [{P}a+b]. If P is defined as P+1, the
                // inner use finds P in the set and the result is [{P}[!{P}]+1], which stops the
                // recursion.
                text += "[{" + GetReferenceName(code) + "}";
                expanding.insert(code.value);
                // Pushed below the expression, so the closing bracket and the removal from the set
                // wait until the expression is finished.
                steps.push_back({PrintStep::EndExpansion, code.value});
                steps.push_back({PrintStep::Subtree, m_parameters[code.value].expression, -1, false});
            }
            break;
        }
        }
    }
}

// Returns the text without writing to the output, and starts with no expansion open.
std::string CSolverDatabase::ExpressionText(int instruction, bool expand)
{
    std::string text;
    std::set<int> expanding;
    PrintExpressionTo(text, instruction, -1, false, expand, expanding);
    return text;
}

void CSolverDatabase::PrintExpression(int instruction, int parentOperation, bool rightSide)
{
    std::string text;
    std::set<int> expanding;
    // With expand false, parameters appear by name and the set stays empty.
    PrintExpressionTo(text, instruction, parentOperation, rightSide, false, expanding);
    m_output->WriteText(text);
}

void CSolverDatabase::PrintExpressionLine(int instruction)
{
    m_output->WriteText("Expression: ");
    PrintExpression(instruction);
    m_output->WriteText(";\n");
}

namespace {

// What is still to be listed, most recent last: the value lines of an
// instruction, or one named parameter of a function record.
struct ValueStep {
    int index;      // instruction, or function record
    // The slot decides how index is read, so a step for a function record must carry a slot of 0
    // or more.
    int slot = -1;  // named-parameter number; -1 for an instruction
};

}  // namespace

// Each value reference and each function record is listed once; a parameter
// is followed by the values its expression uses.
void CSolverDatabase::PrintExpressionValues(int instruction)
{
    m_output->WriteText("Values used in expression were as follows:\n");
    // Kind and number together form the key, since a variable and a parameter may have the same
    // number.
    std::set<std::pair<int32_t, int32_t>> listedReferences;
    std::set<int32_t> listedRecords;
    std::vector<ValueStep> steps{{instruction}};
    // Completes a line with the expression's text, or with the plain number if there is none; a
    // parameter of value 5 without an expression therefore shows 5 twice.
    const auto writeExpressionLine = [this](int expression, double value) {
        if (expression >= 0)
            PrintExpression(expression);
        else
            m_output->WriteFormattedNumber(value);
        m_output->WriteText("\n");
    };

    while (!steps.empty()) {
        const ValueStep step = steps.back();
        steps.pop_back();
        if (step.slot >= 0) {
            const DbFunction& record = m_functions[step.index];
            const int parameter = record.named[step.slot];
            const double fallback = FunctionParameterTable[step.slot].defaultValue;
            // A named parameter still bound to the constant for its default is not listed. Because
            // negative parameters are ruled out first, a match with special also proves that
            // special can index SpecialConstants.
            const int special = SpecialConstantIndex(fallback);
            if (parameter < 0 || (parameter == special && SpecialConstants[special] == fallback))
                continue;
            const int expression = m_parameters[parameter].expression;
            m_output->WriteText(GetReferenceName({ikUserFunction, step.index}) + "." +
                                AllFunctionParameterNames[step.slot] + " = ");
            m_output->WriteFormattedNumber(m_parameters[parameter].value);
            m_output->WriteText(" = ");
            writeExpressionLine(expression, m_parameters[parameter].value);
            // The expression's own values are pushed now and so are listed before the record's
            // remaining named parameters.
            if (expression >= 0)
                steps.push_back({expression});
            continue;
        }
        const int i = step.index;
        if (i < 0 || i >= static_cast<int>(m_instructions.size()))
            continue;
        const Instruction code = m_instructions[i];
        switch (code.kind) {
        case ikOperation:
            steps.push_back({m_instructions[i - 2].value});  // right side first
            steps.push_back({m_instructions[i - 1].value});
            break;
        case ikFunction:
            steps.push_back({m_instructions[i - 1].value});
            break;
        case ikUserFunction:
        case ikUserFunctionSlope:
            steps.push_back({m_instructions[i - 1].value});
            // The argument is visited at every call, but the record's named parameters just at the
            // first, when the insertion succeeds.
            if (code.value >= 0 && code.value < static_cast<int>(m_functions.size()) &&
                listedRecords.insert(code.value).second) {
                const int count = m_functions[code.value].kind == FunctionPulse ? AllFunctionParameterCount
                                                                                : ::FunctionParameterCount;
                // Counting down puts slot 0 on top, so the named parameters are listed in slot
                // order, ahead of the values in the argument.
                for (int slot = count - 1; slot >= 0; --slot)
                    steps.push_back({code.value, slot});
            }
            break;
        case ikConstant:
            break;
        default:
            // Inserting before the expression is followed also ends the walk for a parameter that
            // refers to itself.
            if (!listedReferences.insert({code.kind, code.value}).second)
                break;
            m_output->WriteName(static_cast<IHeaderInterface&>(static_cast<INonlinearInterface&>(*this)), code);
            m_output->WriteText(" = ");
            m_output->WriteFormattedNumber(GetValueRef(code));
            if (code.kind == ikParameter && code.value >= 0 && code.value < static_cast<int>(m_parameters.size())) {
                const int expression = m_parameters[code.value].expression;
                m_output->WriteText(" = ");
                writeExpressionLine(expression, m_parameters[code.value].value);
                if (expression >= 0)
                    steps.push_back({expression});
            } else {
                m_output->WriteText("\n");
            }
            break;
        }
    }
    m_output->WriteText("\n");
}

}  // namespace qor_solver
