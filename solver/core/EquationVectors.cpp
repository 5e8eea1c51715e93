// The numeric vectors of the implicit system, read one column (or the
// right-hand side) at a time from the term chains, and the report on a
// singular system.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "solver/app/Output.h"
#include "solver/core/Formulation.h"
#include "solver/core/SolverDatabase.h"

namespace qor_solver {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Every reader below walks one chain and adds the same contributions in the
// same order, so the dense and the sparse forms of a vector agree to the bit.
// Each hands (row index from 0, contribution, subtract) to add; rows outside
// 0 .. n-1 are left out.

template <typename Add>
void ForEachRealContribution(CSolverDatabase& database, int k, Add add)
{
    const std::vector<int32_t>& heads = database.TermHeads();
    const std::vector<EquationTerm>& terms = database.Terms();
    std::vector<DbSolvedVariable>& solved = database.SolvedVariables();
    const int n = database.GetSize();
    if (k < 0 || k + 1 >= static_cast<int>(heads.size()))
        return;
    const double factor = database.GetAuxValueRef();
    for (int t = heads[static_cast<std::size_t>(k) + 1]; t >= 0; t = terms[static_cast<std::size_t>(t)].next) {
        const EquationTerm& term = terms[static_cast<std::size_t>(t)];
        if (term.kind & tkExcitation)
            continue;
        double c = database.GetParameterValue(term.coefficient);
        if (term.kind & tkTimesValue) {
            const DbSolvedVariable& variable = solved[static_cast<std::size_t>(term.extra)];
            c = c * ((term.kind & tkOfDerivative) ? variable.derivative : variable.value);
        }
        if (term.kind & tkDerivative)
            c = c * factor;
        if (term.row > 0 && term.row <= n)
            add(term.row - 1, c, (term.kind & tkSubtract) != 0);
    }
    if (k != n)
        return;
    // Initial conditions of capacitors enter the right-hand side as charges.
    std::vector<DbElement>& elements = database.Elements();
    for (const DbInitialCondition& condition : database.InitialConditions()) {
        if (condition.element < 0 || condition.element >= static_cast<int>(elements.size()))
            continue;
        const DbElement& element = elements[static_cast<std::size_t>(condition.element)];
        if (element.valueParameter < 0)
            continue;
        const double c = factor * condition.value * database.GetParameterValue(element.valueParameter);
        if (element.firstNode > 0 && element.firstNode <= n &&
            !(solved[static_cast<std::size_t>(element.firstNode)].usage & UsageDriven))
            add(element.firstNode - 1, c, false);
        if (element.secondNode > 0 && element.secondNode <= n &&
            !(solved[static_cast<std::size_t>(element.secondNode)].usage & UsageDriven))
            add(element.secondNode - 1, c, true);
    }
}

template <typename Add>
void ForEachComplexContribution(CSolverDatabase& database, int k, Add add)
{
    const std::vector<int32_t>& heads = database.TermHeads();
    const std::vector<EquationTerm>& terms = database.Terms();
    const int n = database.GetSize();
    if (k < 0 || k + 1 >= static_cast<int>(heads.size()))
        return;
    const double omega = kTwoPi * database.GetFrequencyRef();
    for (int t = heads[static_cast<std::size_t>(k) + 1]; t >= 0; t = terms[static_cast<std::size_t>(t)].next) {
        const EquationTerm& term = terms[static_cast<std::size_t>(t)];
        if (k == n && !(term.kind & tkExcitation))
            continue;
        if (term.row <= 0 || term.row > n)
            continue;
        const double c = database.GetParameterValue(term.coefficient);
        Complex contribution(c, 0.0);
        if (term.kind & tkDerivative)
            contribution = Complex(0.0, omega * c);
        else if (term.kind & tkImaginary)
            contribution = Complex(0.0, c);
        add(term.row - 1, contribution, (term.kind & tkSubtract) != 0);
    }
}

template <typename T>
void Accumulate(T& value, const T& contribution, bool subtract)
{
    if (subtract)
        value -= contribution;
    else
        value += contribution;
}

// Gathers vector k with each row once, in the order its rows first occur;
// slots maps a row to its place while gathering and is reset afterwards.
template <typename T, typename ForEach>
void GatherSparse(std::vector<int32_t>& slots, int n, ForEach forEach, std::vector<int>& rows, std::vector<T>& values)
{
    rows.clear();
    values.clear();
    if (static_cast<int>(slots.size()) < n)
        slots.assign(static_cast<std::size_t>(n), -1);
    forEach([&](int row, const T& c, bool subtract) {
        int32_t& slot = slots[static_cast<std::size_t>(row)];
        if (slot < 0) {
            slot = static_cast<int32_t>(rows.size());
            rows.push_back(row);
            values.push_back(T{});
        }
        Accumulate(values[static_cast<std::size_t>(slot)], c, subtract);
    });
    for (int row : rows)
        slots[static_cast<std::size_t>(row)] = -1;
}

}  // namespace

void CSolverDatabase::GetRow(double* first, double* last, int k)
{
    std::fill(first, last, 0.0);
    const std::ptrdiff_t size = last - first;
    ForEachRealContribution(*this, k, [first, size](int row, double c, bool subtract) {
        if (row < size)
            Accumulate(first[row], c, subtract);
    });
}

void CSolverDatabase::GetRow(Complex* first, Complex* last, int k)
{
    std::fill(first, last, Complex{});
    const std::ptrdiff_t size = last - first;
    ForEachComplexContribution(*this, k, [first, size](int row, const Complex& c, bool subtract) {
        if (row < size)
            Accumulate(first[row], c, subtract);
    });
}

void CSolverDatabase::GetSparseVector(int k, std::vector<int>& rows, std::vector<double>& values)
{
    GatherSparse<double>(
        m_rowSlot, GetSize(), [this, k](auto add) { ForEachRealContribution(*this, k, add); }, rows, values);
}

void CSolverDatabase::GetSparseVector(int k, std::vector<int>& rows, std::vector<Complex>& values)
{
    GatherSparse<Complex>(
        m_rowSlot, GetSize(), [this, k](auto add) { ForEachComplexContribution(*this, k, add); }, rows, values);
}

int CSolverDatabase::GetRowPattern(int k)
{
    const int n = GetSize();
    if (k < 0 || k + 1 >= static_cast<int>(m_termHeads.size()))
        return 0;
    if (static_cast<int>(m_rowSlot.size()) < n)
        m_rowSlot.assign(static_cast<std::size_t>(n), -1);
    std::vector<int> seen;
    for (int t = m_termHeads[static_cast<std::size_t>(k) + 1]; t >= 0; t = m_terms[static_cast<std::size_t>(t)].next) {
        const int row = m_terms[static_cast<std::size_t>(t)].row;
        if (row <= 0 || row > n || m_rowSlot[static_cast<std::size_t>(row) - 1] >= 0)
            continue;
        m_rowSlot[static_cast<std::size_t>(row) - 1] = 0;
        seen.push_back(row - 1);
    }
    for (int row : seen)
        m_rowSlot[static_cast<std::size_t>(row)] = -1;
    return static_cast<int>(seen.size());
}

void CSolverDatabase::GetNodeVectors(std::vector<double>& plain, std::vector<double>& derivative, int k)
{
    plain.assign(m_solved.size(), 0.0);
    derivative.assign(m_solved.size(), 0.0);
    // k = -1 reads the reference node's column, which the pole/zero pencil
    // puts in place of an output's second node.
    if (k < -1 || k + 1 >= static_cast<int>(m_termHeads.size()))
        return;
    for (int t = m_termHeads[static_cast<std::size_t>(k + 1)]; t >= 0; t = m_terms[static_cast<std::size_t>(t)].next) {
        const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
        if (term.row < 0 || term.row >= static_cast<int>(m_solved.size()))
            continue;
        std::vector<double>& target = (term.kind & tkDerivative) ? derivative : plain;
        Accumulate(target[static_cast<std::size_t>(term.row)], GetParameterValue(term.coefficient),
                   (term.kind & tkSubtract) != 0);
    }
}

void CSolverDatabase::CheckEquations(std::vector<int> columns)
{
    const int n = GetSize();
    std::erase_if(columns, [n](int k) { return k < 0 || k >= n; });
    const double pivot = GetControlParameter(cpPivot);
    auto nameOf = [this](int i) { return GetVariableName(i, 0, -1); };

    std::string names;
    for (std::size_t i = 0; i < columns.size(); ++i)
        names += (i ? ", " : "") + nameOf(columns[i] + 1);
    m_output->WriteMessage(19).Arg(names);

    std::vector<std::vector<double>> vectors(columns.size(), std::vector<double>(static_cast<std::size_t>(n)));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        m_output->WriteCentered(nameOf(columns[i] + 1));
        GetRow(vectors[i].data(), vectors[i].data() + n, columns[i]);
    }
    m_output->WriteText("\n");

    // A run of equations without a coefficient in the listed columns shows as
    // one line of "------" cells.
    bool previousPresent = true;
    for (int j = 0; j < n; ++j) {
        bool present = false;
        for (const std::vector<double>& vector : vectors)
            present = present || std::fabs(vector[static_cast<std::size_t>(j)]) > pivot;
        for (const std::vector<double>& vector : vectors) {
            if (present)
                m_output->WriteNumber(vector[static_cast<std::size_t>(j)], true);
            else if (previousPresent)
                m_output->WriteCentered("------");
        }
        if (present)
            m_output->WriteText("  " + nameOf(j + 1) + "\n");
        else if (previousPresent)
            m_output->WriteText("\n");
        previousPresent = present;
    }

    std::vector<bool> emptyVariable(static_cast<std::size_t>(n), true);
    std::vector<bool> emptyEquation(static_cast<std::size_t>(n), true);
    std::vector<double> vector(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        GetRow(vector.data(), vector.data() + n, k);
        for (int j = 0; j < n; ++j) {
            if (std::fabs(vector[static_cast<std::size_t>(j)]) > pivot) {
                emptyVariable[static_cast<std::size_t>(k)] = false;
                emptyEquation[static_cast<std::size_t>(j)] = false;
            }
        }
    }
    for (int k = 0; k < n; ++k)
        if (emptyVariable[static_cast<std::size_t>(k)])
            m_output->WriteText("Note: solved variable '" + nameOf(k + 1) + "' does not appear in any equation\n");
    for (int j = 0; j < n; ++j)
        if (emptyEquation[static_cast<std::size_t>(j)])
            m_output->WriteText("Note: " + std::to_string(j + 1) + ". equation (corresponding to solved variable '" +
                                nameOf(j + 1) + "') is zero\n");
}

}  // namespace qor_solver
