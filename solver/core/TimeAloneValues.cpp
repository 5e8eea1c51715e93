// The values the time alone fixes, solved at a row's time on their own
// equations: a source's node between a transient's accepted points is its
// source's value there, not the step polynomial's, at the cost of those
// equations alone.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/core/DatabaseSupport.h"
#include "solver/core/Formulation.h"
#include "solver/core/SolverDatabase.h"

namespace qor_solver {

bool CSolverDatabase::TimeAloneValuesRead(const std::vector<int32_t>& variables, std::vector<int32_t>& fixed,
                                          std::vector<int32_t>& parameters)
{
    TimeAloneReads& kept = m_timeAloneReads;
    const SubstitutionKey key{m_instructions.size(), m_parameters.size(), m_terms.size(), m_foldedOriginals.size(),
                              m_constants.size()};
    if (!(kept.valid && kept.key == key && kept.generation == m_fixedGeneration && kept.asked == variables)) {
        kept.valid = true;
        kept.key = key;
        kept.generation = m_fixedGeneration;
        kept.asked = variables;
        kept.known = CollectTimeAloneReads(variables);
    }
    fixed = kept.fixed;
    parameters = kept.parameters;
    return kept.known;
}

bool CSolverDatabase::CollectTimeAloneReads(const std::vector<int32_t>& variables)
{
    TimeAloneReads& kept = m_timeAloneReads;
    kept.fixed.clear();
    kept.parameters.clear();
    kept.rightStart.assign(1, 0);
    kept.rightTerms.clear();
    kept.matrixStart.assign(1, 0);
    kept.matrixTerms.clear();
    kept.linear = true;
    // A delay's output is formed outside the equations' code.
    if (!m_delays.empty() || m_solved.empty())
        return false;
    const std::size_t n = m_solved.size() - 1;
    std::vector<std::array<int32_t, 2>> fixings;
    ValueRolesAndFixings(&fixings);
    // By solved variable (from 1): the equation that fixes it, and its place
    // among the fixings; by equation, the variable it fixes.
    std::vector<int32_t> rowOf(n + 1, 0);
    std::vector<int32_t> order(n + 1, -1);
    std::vector<int32_t> fixes(n + 1, 0);
    for (std::size_t k = 0; k < fixings.size(); ++k) {
        const auto [row, column] = fixings[k];
        rowOf[static_cast<std::size_t>(column)] = row;
        order[static_cast<std::size_t>(column)] = static_cast<int32_t>(k);
        fixes[static_cast<std::size_t>(row)] = column;
    }
    // The variables each fixing equation reads, from the matrix's columns.
    std::vector<std::vector<int32_t>> reads(n + 1);
    for (std::size_t column = 1; column <= n && column < m_termHeads.size(); ++column) {
        for (int t = m_termHeads[column]; t >= 0; t = m_terms[static_cast<std::size_t>(t)].next) {
            const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
            if (term.row > 0 && static_cast<std::size_t>(term.row) <= n && fixes[static_cast<std::size_t>(term.row)])
                reads[static_cast<std::size_t>(term.row)].push_back(static_cast<int32_t>(column));
        }
    }
    // Those asked for, and what their equations read in turn: all fixed by
    // the time alone, since each equation read only such values when it
    // fixed its own.
    std::vector<char> wanted(n + 1, 0);
    std::vector<int32_t> open;
    for (const int32_t v : variables) {
        const auto column = static_cast<std::size_t>(v) + 1;
        if (v >= 0 && column <= n && rowOf[column] && !wanted[column]) {
            wanted[column] = 1;
            open.push_back(static_cast<int32_t>(column));
        }
    }
    while (!open.empty()) {
        const auto column = static_cast<std::size_t>(open.back());
        open.pop_back();
        for (const int32_t other : reads[static_cast<std::size_t>(rowOf[column])]) {
            const auto o = static_cast<std::size_t>(other);
            if (!rowOf[o])
                return false;
            if (!wanted[o]) {
                wanted[o] = 1;
                open.push_back(other);
            }
        }
    }
    std::vector<int32_t> columns;
    for (std::size_t column = 1; column <= n; ++column)
        if (wanted[column])
            columns.push_back(static_cast<int32_t>(column));
    if (columns.empty())
        return true;
    // In the order they fix each other, each equation's matrix row is lower
    // triangular: it reads its own value and those fixed before.
    std::sort(columns.begin(), columns.end(), [&order](int32_t a, int32_t b) {
        return order[static_cast<std::size_t>(a)] < order[static_cast<std::size_t>(b)];
    });
    const std::size_t m = columns.size();
    std::vector<int32_t> place(n + 1, -1);  // by equation
    std::vector<int32_t> placeOf(n + 1, -1);  // by variable
    for (std::size_t k = 0; k < m; ++k) {
        const auto column = static_cast<std::size_t>(columns[k]);
        place[static_cast<std::size_t>(rowOf[column])] = static_cast<int32_t>(k);
        placeOf[column] = static_cast<int32_t>(k);
        kept.fixed.push_back(columns[k] - 1);
    }
    // An initial charge enters a row outside the terms.
    for (const DbInitialCondition& condition : m_initialConditions) {
        if (condition.element < 0 || condition.element >= static_cast<int>(m_elements.size()))
            continue;
        const DbElement& element = m_elements[static_cast<std::size_t>(condition.element)];
        for (const int32_t node : {element.firstNode, element.secondNode})
            if (node > 0 && static_cast<std::size_t>(node) <= n && place[static_cast<std::size_t>(node)] >= 0)
                return false;
    }
    std::vector<int32_t> coefficients;
    std::vector<std::vector<int32_t>> right(m);
    const std::size_t rightSide = n + 1;
    for (int t = rightSide < m_termHeads.size() ? m_termHeads[rightSide] : -1; t >= 0;
         t = m_terms[static_cast<std::size_t>(t)].next) {
        const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
        if (term.row <= 0 || static_cast<std::size_t>(term.row) > n || (term.kind & tkExcitation))
            continue;
        const int32_t k = place[static_cast<std::size_t>(term.row)];
        if (k < 0)
            continue;
        if ((term.kind & tkTimesValue) &&
            (term.extra <= 0 || static_cast<std::size_t>(term.extra) > n || (term.kind & tkOfDerivative) ||
             placeOf[static_cast<std::size_t>(term.extra)] < 0))
            return false;
        if (term.kind & tkDerivative)
            return false;
        right[static_cast<std::size_t>(k)].push_back(t);
        coefficients.push_back(term.coefficient);
    }
    std::vector<std::vector<std::array<int32_t, 2>>> matrix(m);
    for (std::size_t l = 0; l < m; ++l) {
        for (int t = m_termHeads[static_cast<std::size_t>(columns[l])]; t >= 0;
             t = m_terms[static_cast<std::size_t>(t)].next) {
            const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
            const int32_t k = term.row > 0 && static_cast<std::size_t>(term.row) <= n
                                  ? place[static_cast<std::size_t>(term.row)]
                                  : -1;
            if (k < 0 || (term.kind & tkExcitation))
                continue;
            if (term.kind & tkDerivative)
                return false;
            matrix[static_cast<std::size_t>(k)].push_back({t, static_cast<int32_t>(l)});
            coefficients.push_back(term.coefficient);
        }
    }
    for (std::size_t k = 0; k < m; ++k) {
        kept.rightTerms.insert(kept.rightTerms.end(), right[k].begin(), right[k].end());
        kept.rightStart.push_back(static_cast<uint32_t>(kept.rightTerms.size()));
        kept.matrixTerms.insert(kept.matrixTerms.end(), matrix[k].begin(), matrix[k].end());
        kept.matrixStart.push_back(static_cast<uint32_t>(kept.matrixTerms.size()));
    }
    // The parameters the terms read, each once; an equation whose
    // coefficients read a value is solved by iterating.
    std::sort(coefficients.begin(), coefficients.end());
    coefficients.erase(std::unique(coefficients.begin(), coefficients.end()), coefficients.end());
    std::vector<DesiredVariable> listed;
    for (const int32_t p : coefficients) {
        if (p < 0 || static_cast<std::size_t>(p) >= m_parameters.size())
            return false;
        DesiredVariable coefficient;
        coefficient.kind = ikParameter;
        coefficient.index = p;
        std::vector<int32_t> read;
        std::vector<int32_t> ignored;
        if (!CollectListedReads({coefficient}, read, ignored))
            return false;
        kept.linear = kept.linear && read.empty();
        listed.push_back(coefficient);
    }
    std::vector<int32_t> read;
    if (!CollectListedReads(listed, read, kept.parameters))
        return false;
    // Anything else they read is no value of the time alone.
    return std::all_of(read.begin(), read.end(),
                       [&](int32_t j) { return placeOf[static_cast<std::size_t>(j) + 1] >= 0; });
}

bool CSolverDatabase::SolveTimeAloneValues(double limit)
{
    TimeAloneReads& plan = m_timeAloneReads;
    if (!(plan.valid && plan.known))
        return false;
    const std::size_t m = plan.fixed.size();
    if (m == 0)
        return true;
    std::vector<double>& kept = plan.values;
    std::vector<double>& correction = plan.corrections;
    kept.resize(m);
    correction.resize(m);
    for (std::size_t k = 0; k < m; ++k)
        kept[k] = m_solved[static_cast<std::size_t>(plan.fixed[k]) + 1].value;
    const auto restore = [&] {
        for (std::size_t k = 0; k < m; ++k)
            m_solved[static_cast<std::size_t>(plan.fixed[k]) + 1].value = kept[k];
        return false;
    };
    const auto coefficient = [this](const EquationTerm& term) {
        const double c = m_parameters[static_cast<std::size_t>(term.coefficient)].value;
        return (term.kind & tkSubtract) ? -c : c;
    };
    // Linear equations settle in one correction: one evaluation.
    const int maxit = plan.linear ? 1 : std::clamp(SaturateToInt32(GetControlParameter(cpMaxIt)), 1, 1000);
    // By the tapes where they stand, as a pass of all parameters forms
    // them; the values other tapes share are those of the last pass, which
    // may read the values solved here.
    const bool taped = m_tapesFor == m_fixedGeneration && m_tapes.size() == m_parameters.size();
    const uint64_t substitutes = m_substitutesUsed;
    for (int iteration = 0; iteration < maxit; ++iteration) {
        ++m_tapePass;
        try {
            for (const int32_t p : plan.parameters)
                EvaluateByTape(static_cast<uint32_t>(p), taped);
        } catch (CEvalFailureException* failure) {
            delete failure;
            return restore();
        }
        if (m_substitutesUsed != substitutes)
            return restore();
        // Forward substitution down the triangular matrix.
        double error = 0.0;
        for (std::size_t k = 0; k < m; ++k) {
            double sum = 0.0;
            for (uint32_t e = plan.rightStart[k]; e < plan.rightStart[k + 1]; ++e) {
                const EquationTerm& term = m_terms[static_cast<std::size_t>(plan.rightTerms[e])];
                double c = coefficient(term);
                if (term.kind & tkTimesValue)
                    c *= m_solved[static_cast<std::size_t>(term.extra)].value;
                sum += c;
            }
            double diagonal = 0.0;
            for (uint32_t e = plan.matrixStart[k]; e < plan.matrixStart[k + 1]; ++e) {
                const auto [t, l] = plan.matrixTerms[e];
                const double c = coefficient(m_terms[static_cast<std::size_t>(t)]);
                if (static_cast<std::size_t>(l) == k)
                    diagonal += c;
                else
                    sum -= c * correction[static_cast<std::size_t>(l)];
            }
            const double delta = sum / diagonal;
            if (!std::isfinite(delta))
                return restore();
            correction[k] = delta;
            const DbSolvedVariable& v = m_solved[static_cast<std::size_t>(plan.fixed[k]) + 1];
            if (std::fabs(delta) >= 1e-10)
                error = std::max(error, std::fabs(delta) / v.tolerance);
        }
        for (std::size_t k = 0; k < m; ++k)
            m_solved[static_cast<std::size_t>(plan.fixed[k]) + 1].value += correction[k];
        if (plan.linear || error <= limit)
            return true;
    }
    return restore();
}

}  // namespace qor_solver
