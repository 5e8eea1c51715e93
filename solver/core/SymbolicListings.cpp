// The listings that show how the solver understood a model: its entities,
// the implicit system as a symbolic matrix and the same system as equations.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "solver/core/Formulation.h"
#include "solver/core/FunctionRecords.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "utils/WrapText.h"

namespace qor_solver {

namespace {

// Term indices of one column's chain, in chain order.
std::vector<int> ColumnTerms(CSolverDatabase& database, int column)
{
    // Follows the linked list kept inside the term table: the column's head gives the first index,
    // each term's next gives the following one, and a negative index ends the chain. An empty
    // column therefore yields an empty vector. The column itself is not checked here, so callers
    // must keep it below the size of TermHeads().
    std::vector<int> chain;
    const std::vector<EquationTerm>& terms = database.Terms();
    for (int t = database.TermHeads()[static_cast<std::size_t>(column)]; t >= 0;
         t = terms[static_cast<std::size_t>(t)].next)
        chain.push_back(t);
    return chain;
}

// The instruction of a parameter's expression; null when it has none.
const Instruction* CoefficientCode(CSolverDatabase& database, int parameter)
{
    // A parameter holds an index into the instruction table, and a negative index means that it
    // has no expression. Callers must test for null before looking at the instruction.
    const int expression = database.Parameters()[static_cast<std::size_t>(parameter)].expression;
    return expression >= 0 ? &database.Instructions()[static_cast<std::size_t>(expression)] : nullptr;
}

void WriteCoefficient(CSolverDatabase& database, int parameter)
{
    const int expression = database.Parameters()[static_cast<std::size_t>(parameter)].expression;
    if (expression >= 0)
        database.PrintExpression(expression);
    else
        database.GetOutput()->WriteText("?");
}

const char* SignText(const EquationTerm& term)
{
    // The sign is written for the first term of a sum too, so a sum reads " + a - b".
    return (term.kind & tkSubtract) ? " - " : " + ";
}

// The source text of a value on one line.
std::string OneLine(std::string text)
{
    // Carriage returns are dropped and line feeds become spaces, so "a\r\nb" gives "a b" with a
    // single space.
    std::erase(text, '\r');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}  // namespace

void CSolverDatabase::ListEntities()
{
    m_output->WriteText("\n");
    m_output->WriteSeparator();
    m_output->WriteText("List of all entities in the system\n\n");
    ListSolvedVariables();
    ListEvaluatedVariables();
}

void CSolverDatabase::ListSolvedVariables()
{
    m_output->WriteText("List of all solved variables:\n");
    // Index 0 is left out here, as it is among the equations of ListSymbolicEquations, while the
    // matrix listing does show it.
    for (int v = 1; v < static_cast<int>(m_solved.size()); ++v)
        m_output->WriteText(FormatFixedWidth(v, 3, ' ') + ": " + GetVariableName(v, 0, -1) + "\n");
    m_output->WriteText("\n");
}

void CSolverDatabase::ListEvaluatedVariables()
{
    // Without a problem or its system every name comes out empty, so both lists below shrink to
    // their headings.
    const CSystemInfo* system = m_problem ? m_problem->system : nullptr;
    auto nameOf = [system](const SymbolRef& symbol) {
        return system ? system->GetSymbolName(symbol, false, "") : std::string();
    };
    // The equation blocks (BO) are listed with the system, not as variables.
    auto isEquationBlock = [system](const SymbolRef& symbol) {
        const BlockRecord* block = system && symbol.kind == skBlock ? system->GetBlock(symbol) : nullptr;
        return block && block->type == btBO;
    };

    m_output->WriteText("List of all evaluated variables:\n");
    // The counter runs on through both lists: if the first ends at 5, the second starts at 6. An
    // entity thus has different numbers in the two lists.
    int k = 0;
    for (const DbParameter& parameter : m_parameters) {
        if (isEquationBlock(parameter.symbol))
            continue;
        const std::string name = nameOf(parameter.symbol);
        const std::string text = system ? OneLine(system->GetItemValue(parameter.symbol).text) : std::string();
        // Skipping before the increment keeps the numbering free of gaps.
        if (name.empty() || text.empty())
            continue;
        ++k;
        m_output->WriteText(FormatFixedWidth(k, 3, ' ') + ": " + name + " = " + text + "\n");
    }

    m_output->WriteText("\nList of all evaluated variables (expanded expressions):\n");
    // Unlike the first list, this one also takes parameters that have no source text; one without
    // an expression is shown as "?".
    for (std::size_t p = 0; p < m_parameters.size(); ++p) {
        const SymbolRef symbol = m_parameters[p].symbol;
        if (isEquationBlock(symbol))
            continue;
        const std::string name = nameOf(symbol);
        if (name.empty())
            continue;
        ++k;
        const std::string head = FormatFixedWidth(k, 3, ' ') + ": " + name + " = ";
        std::string body;
        if (m_parameters[p].expression >= 0) {
            // A fresh set for each parameter, so that nothing noted during one expansion affects
            // the next.
            std::set<int> expanding;
            PrintExpressionTo(body, m_parameters[p].expression, -1, false, true, expanding);
        } else {
            body = "?";
        }
        // The head's length is handed to the wrapping because the body begins after it on the same
        // line.
        m_output->WriteText(head + utils::WrapText(body, 80, 2, static_cast<int>(head.size()), true) + "\n");
    }
    m_output->WriteText("\n");
}

void CSolverDatabase::ListSymbolicMatrix()
{
    // If the evaluation fails, nothing is written, not even the heading.
    if (!EvaluateParameters())
        return;
    m_output->WriteText("\n");
    m_output->WriteSeparator();
    m_output->WriteText("system matrix symbolic form:\n");
    const int N = static_cast<int>(m_solved.size());
    // Columns 0 to N-1 belong to the variables and column N is the right-hand side: with N = 3,
    // columns 0, 1 and 2 are followed by the right-hand side as 3. The second condition stops the
    // loop where fewer chains exist, as ColumnTerms does no check.
    for (int m = 0; m <= N && m < static_cast<int>(m_termHeads.size()); ++m) {
        m_output->WriteText("\n");
        if (m < N)
            m_output->WriteText("Column " + std::to_string(m) + " (node " + GetVariableName(m, 0, -1) + "):\n");
        else
            m_output->WriteText("Right hand side:\n");
        ListSymbolicMatrixRow(m);
    }
    m_output->WriteSeparator();
}

void CSolverDatabase::ListSymbolicMatrixRow(int column)
{
    const int N = static_cast<int>(m_solved.size());
    std::vector<int> chain = ColumnTerms(*this, column);
    // By row, each row's terms in column order.
    std::stable_sort(chain.begin(), chain.end(), [this](int a, int b) {
        return m_terms[static_cast<std::size_t>(a)].row < m_terms[static_cast<std::size_t>(b)].row;
    });
    // One iterator serves all rows. It only moves forward, which works because the chain has just
    // been sorted by row.
    auto next = chain.begin();
    for (int r = 0; r < N; ++r) {
        m_output->WriteText("Row " + std::to_string(r) + " (node " + GetVariableName(r, 0, -1) + "):\n");
        // Passes over terms whose row lies before the current one, such as a negative row at r =
        // 0; otherwise they would block the iterator and every later row would show 0.
        while (next != chain.end() && m_terms[static_cast<std::size_t>(*next)].row < r)
            ++next;
        bool any = false;
        for (; next != chain.end() && m_terms[static_cast<std::size_t>(*next)].row == r; ++next) {
            const EquationTerm& term = m_terms[static_cast<std::size_t>(*next)];
            // The factors are put before the bracket in a fixed order. A subtracted derivative
            // term, for example, reads " - s* [ ... ]".
            std::string text = SignText(term);
            if (term.kind & tkDerivative)
                text += "s* ";
            if (term.kind & tkImaginary)
                text += "j* ";
            // For such a term, extra is the index of the variable whose value, or derivative with
            // tkOfDerivative, multiplies the coefficient.
            if (term.kind & tkTimesValue)
                text += GetVariableName(term.extra, (term.kind & tkOfDerivative) ? 1 : 0, -1) + "* ";
            // The prefix must go out first, since WriteCoefficient writes straight to the output
            // instead of returning text.
            m_output->WriteText(text + "[ ");
            WriteCoefficient(*this, term.coefficient);
            m_output->WriteText(" ]\n");
            any = true;
        }
        if (!any)
            m_output->WriteText(" 0\n");
    }
}

void CSolverDatabase::ListSymbolicEquations()
{
    m_output->WriteSeparator();
    m_output->WriteText("Set of equations in symbolic form:\n");
    const int N = static_cast<int>(m_solved.size());
    // Index N, the right-hand side, must exist among the heads. Otherwise the listing ends after
    // its heading.
    if (static_cast<int>(m_termHeads.size()) <= N) {
        m_output->WriteSeparator();
        m_output->WriteText("\n");
        return;
    }

    // Per equation, the Jacobian terms without the Newton parts (bit 3) by
    // variable, each variable's terms in column order; the same for the
    // right-hand side.
    struct Entry {
        int variable;
        int term;
    };
    // The terms are stored by column but printed by equation, so they are first gathered by row.
    // Slot 0 stays empty because rows below 1 are filtered out.
    std::vector<std::vector<Entry>> jacobian(static_cast<std::size_t>(N));
    std::vector<std::vector<int>> constants(static_cast<std::size_t>(N));
    // Going through the variables in ascending order puts all terms of one variable side by side
    // within each equation. The grouping further down relies on this.
    for (int v = 1; v <= N; ++v) {
        for (int t : ColumnTerms(*this, v)) {
            const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
            // The row test also protects the indexing of the two vectors, which have N slots.
            if ((term.kind & tkTimesValue) || term.row < 1 || term.row >= N)
                continue;
            if (v < N)
                jacobian[static_cast<std::size_t>(term.row)].push_back({v, t});
            else
                constants[static_cast<std::size_t>(term.row)].push_back(t);
        }
    }

    auto writeGroup = [this](int variable, bool derivative, const std::vector<int>& group) {
        if (group.empty())
            return;
        const std::string name = GetVariableName(variable, derivative ? 1 : 0, -1);
        const EquationTerm& first = m_terms[static_cast<std::size_t>(group.front())];
        const Instruction* code = CoefficientCode(*this, first.coefficient);
        // A lone term is written without parentheses if it has no expression or its instruction
        // passes IsNotKind1Or2. A subtracted X then gives "-X" when the coefficient is the
        // constant one, and "-X * ?" when there is no expression.
        if (group.size() == 1 && (!code || IsNotKind1Or2(*code))) {
            m_output->WriteText(std::string((first.kind & tkSubtract) ? "-" : "+") + name);
            if (!code || !IsConstantOne(*code)) {
                m_output->WriteText(" * ");
                WriteCoefficient(*this, first.coefficient);
            }
            return;
        }
        // The outer sign is always plus, as each term carries its own inside: a and a subtracted b
        // give "+ X * ( + a - b)".
        m_output->WriteText("+ " + name + " * (");
        for (int t : group) {
            m_output->WriteText(SignText(m_terms[static_cast<std::size_t>(t)]));
            WriteCoefficient(*this, m_terms[static_cast<std::size_t>(t)].coefficient);
        }
        m_output->WriteText(")");
    };

    for (int e = 1; e < N; ++e) {
        const std::vector<Entry>& entries = jacobian[static_cast<std::size_t>(e)];
        // The header has no increment because the inner loop advances i. It takes at least one
        // entry each time, since the first always matches its own variable.
        for (std::size_t i = 0; i < entries.size();) {
            const int variable = entries[i].variable;
            std::vector<int> values;
            std::vector<int> derivatives;
            for (; i < entries.size() && entries[i].variable == variable; ++i) {
                const int t = entries[i].term;
                (m_terms[static_cast<std::size_t>(t)].kind & tkDerivative ? derivatives : values).push_back(t);
            }
            // Values come before derivatives, and an empty group writes nothing.
            writeGroup(variable, false, values);
            writeGroup(variable, true, derivatives);
        }
        // An equation without listed terms still gets a left side, as in "0 = 0" when its right
        // side is empty too.
        if (entries.empty())
            m_output->WriteText("0");
        m_output->WriteText(" = ");
        for (int t : constants[static_cast<std::size_t>(e)]) {
            m_output->WriteText(SignText(m_terms[static_cast<std::size_t>(t)]));
            WriteCoefficient(*this, m_terms[static_cast<std::size_t>(t)].coefficient);
        }
        if (constants[static_cast<std::size_t>(e)].empty())
            m_output->WriteText("0");
        m_output->WriteText("\n");
    }
    m_output->WriteSeparator();
    m_output->WriteText("\n");
}

}  // namespace qor_solver
