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
                                          std::vector<int32_t>& parameters, std::vector<int32_t>* held)
{
    TimeAloneReads& kept = m_timeAloneReads;
    const SubstitutionKey key = CurrentSubstitutionKey();
    const bool throughStates = held != nullptr;
    const auto fits = [&](const TimeAloneReads& reads) {
        return reads.valid && reads.key == key && reads.generation == m_fixedGeneration && reads.asked == variables &&
               reads.throughStates == throughStates;
    };
    if (!fits(kept))
        std::swap(kept, m_timeAloneReadsBefore);
    if (!fits(kept)) {
        kept.valid = true;
        kept.key = key;
        kept.generation = m_fixedGeneration;
        kept.asked = variables;
        kept.throughStates = throughStates;
        // Where a value whose equation bends cannot be solved so (it reads
        // a value no single equation fixes), the rows hold it on the
        // polynomial; where one that reads a value the time alone fixes
        // cannot, they solve those alone, as without the states.
        kept.known = (throughStates && (CollectTimeAloneReads(variables, true, true) ||
                                        CollectTimeAloneReads(variables, true, false))) ||
                     CollectTimeAloneReads(variables, false, false);
    }
    fixed = kept.fixed;
    parameters = kept.parameters;
    if (held)
        *held = kept.held;
    return kept.known;
}

bool CSolverDatabase::CollectTimeAloneReads(const std::vector<int32_t>& variables, bool throughStates, bool bent)
{
    TimeAloneReads& kept = m_timeAloneReads;
    kept.fixed.clear();
    kept.held.clear();
    kept.parameters.clear();
    kept.rightStart.assign(1, 0);
    kept.rightTerms.clear();
    kept.ownStart.assign(1, 0);
    kept.ownTerms.clear();
    kept.parameterStart.assign(1, 0);
    kept.rowParameters.clear();
    kept.rowLinear.clear();
    kept.values.clear();
    // A delay's output is formed outside the equations' code.
    if (!m_delays.empty() || m_solved.empty())
        return false;
    const std::size_t n = m_solved.size() - 1;
    std::vector<std::array<int32_t, 2>> fixings;
    const std::vector<char> roles = ValueRolesAndFixings(&fixings, throughStates);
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
    // Of the values that follow from the states, only those that read a
    // value the time alone fixes, at first or through each other, are
    // solved, and with bent those whose equation bends, its slopes moving
    // during the run: such a value (a diode's node between two capacitors)
    // is no fixed sum of the states, and between a step's points its own
    // polynomial left its equation by twice EPS as the diode turned on.
    // The others, like the states, are read as the row holds them, on the
    // polynomial, whose rows follow their equations where those read only
    // it with fixed slopes (a divider between two states).
    std::vector<char> heldOk(n + 1, 0);
    if (throughStates) {
        std::vector<char> bends(n + 1, 0);
        if (bent) {
            if (m_parameterFixity.size() != m_parameters.size())
                return false;
            for (std::size_t column = 1; column <= n && column < m_termHeads.size(); ++column) {
                for (int t = m_termHeads[column]; t >= 0; t = m_terms[static_cast<std::size_t>(t)].next) {
                    const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
                    const auto p = static_cast<std::size_t>(term.coefficient);
                    if (term.row > 0 && static_cast<std::size_t>(term.row) <= n && !(term.kind & tkExcitation) &&
                        term.coefficient >= 0 && p < m_parameters.size() && m_parameterFixity[p] == pfEvaluate)
                        bends[static_cast<std::size_t>(term.row)] = 1;
                }
            }
        }
        std::vector<char> reached(n + 1, 0);
        for (const auto& [row, column] : fixings) {
            const auto c = static_cast<std::size_t>(column);
            if (roles[c - 1] == vrTimeAlone || bends[static_cast<std::size_t>(row)]) {
                reached[c] = 1;
                continue;
            }
            for (const int32_t other : reads[static_cast<std::size_t>(row)])
                reached[c] = reached[c] || (other != column && reached[static_cast<std::size_t>(other)]);
            if (!reached[c]) {
                rowOf[c] = 0;
                heldOk[c] = 1;
            }
        }
        for (std::size_t column = 1; column <= n; ++column)
            heldOk[column] = heldOk[column] || (roles[column - 1] == vrState && !rowOf[column]);
    }
    std::vector<char> heldRead(n + 1, 0);
    const auto readHeld = [&](std::size_t column) {
        if (!heldOk[column])
            return false;
        heldRead[column] = 1;
        return true;
    };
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
            if (!rowOf[o]) {
                if (!readHeld(o))
                    return false;
                continue;
            }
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
    // In the order they fix each other, each equation reads its own value
    // and those fixed before it.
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
    // Each equation's right-hand side terms and its terms in its own value.
    std::vector<std::vector<int32_t>> right(m);
    std::vector<std::vector<int32_t>> own(m);
    const std::size_t rightSide = n + 1;
    for (int t = rightSide < m_termHeads.size() ? m_termHeads[rightSide] : -1; t >= 0;
         t = m_terms[static_cast<std::size_t>(t)].next) {
        const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
        if (term.row <= 0 || static_cast<std::size_t>(term.row) > n || (term.kind & tkExcitation))
            continue;
        const int32_t k = place[static_cast<std::size_t>(term.row)];
        if (k < 0)
            continue;
        if ((term.kind & tkDerivative) ||
            ((term.kind & tkTimesValue) &&
             (term.extra <= 0 || static_cast<std::size_t>(term.extra) > n || (term.kind & tkOfDerivative) ||
              (placeOf[static_cast<std::size_t>(term.extra)] < 0
                   ? !readHeld(static_cast<std::size_t>(term.extra))
                   : placeOf[static_cast<std::size_t>(term.extra)] > k))))
            return false;
        right[static_cast<std::size_t>(k)].push_back(t);
    }
    for (std::size_t k = 0; k < m; ++k) {
        for (int t = m_termHeads[static_cast<std::size_t>(columns[k])]; t >= 0;
             t = m_terms[static_cast<std::size_t>(t)].next) {
            const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
            if (term.row != rowOf[static_cast<std::size_t>(columns[k])] || (term.kind & tkExcitation))
                continue;
            if (term.kind & tkDerivative)
                return false;
            own[k].push_back(t);
        }
    }
    // By equation, the parameters its terms read that no equation before it
    // does, ascending (each sees those before it anew): they read only the
    // values fixed before it, final by then, and its own, which makes it
    // nonlinear, to be solved by iterating.
    std::vector<char> taken(m_parameters.size(), 0);
    kept.rowLinear.assign(m, 1);
    for (std::size_t k = 0; k < m; ++k) {
        std::vector<DesiredVariable> listed;
        for (const std::vector<int32_t>* terms : {&right[k], &own[k]}) {
            for (const int32_t t : *terms) {
                const int32_t p = m_terms[static_cast<std::size_t>(t)].coefficient;
                if (p < 0 || static_cast<std::size_t>(p) >= m_parameters.size())
                    return false;
                DesiredVariable coefficient;
                coefficient.kind = ikParameter;
                coefficient.index = p;
                listed.push_back(coefficient);
            }
        }
        std::vector<int32_t> read;
        std::vector<int32_t> parameters;
        if (!CollectListedReads(listed, read, parameters))
            return false;
        for (const int32_t j : read) {
            const int32_t at = placeOf[static_cast<std::size_t>(j) + 1];
            if (at < 0 && readHeld(static_cast<std::size_t>(j) + 1))
                continue;
            if (at < 0 || static_cast<std::size_t>(at) > k)
                return false;
            if (static_cast<std::size_t>(at) == k)
                kept.rowLinear[k] = 0;
        }
        for (const int32_t p : parameters) {
            if (!taken[static_cast<std::size_t>(p)]) {
                taken[static_cast<std::size_t>(p)] = 1;
                kept.rowParameters.push_back(p);
            }
        }
        kept.parameterStart.push_back(static_cast<uint32_t>(kept.rowParameters.size()));
        kept.rightTerms.insert(kept.rightTerms.end(), right[k].begin(), right[k].end());
        kept.rightStart.push_back(static_cast<uint32_t>(kept.rightTerms.size()));
        kept.ownTerms.insert(kept.ownTerms.end(), own[k].begin(), own[k].end());
        kept.ownStart.push_back(static_cast<uint32_t>(kept.ownTerms.size()));
    }
    kept.parameters = kept.rowParameters;
    std::sort(kept.parameters.begin(), kept.parameters.end());
    for (std::size_t column = 1; column <= n; ++column)
        if (heldRead[column])
            kept.held.push_back(static_cast<int32_t>(column) - 1);
    kept.values.resize(m);
    return true;
}

bool CSolverDatabase::SolveTimeAloneValues(double limit)
{
    TimeAloneReads& plan = m_timeAloneReads;
    if (!(plan.valid && plan.known))
        return false;
    const std::size_t m = plan.fixed.size();
    double* const kept = plan.values.data();
    for (std::size_t k = 0; k < m; ++k)
        kept[k] = m_solved[static_cast<std::size_t>(plan.fixed[k]) + 1].value;
    const auto restore = [&] {
        for (std::size_t k = 0; k < m; ++k)
            m_solved[static_cast<std::size_t>(plan.fixed[k]) + 1].value = kept[k];
        return false;
    };
    // No term of these equations reads a derivative (CollectTimeAloneReads).
    const auto contribution = [this](int32_t t) {
        const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
        const double c = RealContribution(term, m_parameters.data(), m_solved.data(), 0.0);
        return (term.kind & tkSubtract) ? -c : c;
    };
    // By the tapes where they stand, as a pass of all parameters forms
    // them; the values other tapes share are those of the last pass, or of
    // an equation before, which may read the values solved since.
    const bool taped = m_tapesFor == m_fixedGeneration && m_tapes.size() == m_parameters.size();
    const uint64_t substitutes = m_substitutesUsed;
    int maxit = 0;
    // Equation by equation, in the order they fix each other: a Newton
    // correction in its own value, of which a linear one needs one.
    for (std::size_t k = 0; k < m; ++k) {
        DbSolvedVariable& v = m_solved[static_cast<std::size_t>(plan.fixed[k]) + 1];
        if (!plan.rowLinear[k] && maxit == 0)
            maxit = std::clamp(SaturateToInt32(GetControlParameter(cpMaxIt)), 1, 1000);
        const int iterations = plan.rowLinear[k] ? 1 : maxit;
        bool settled = false;
        for (int iteration = 0; iteration < iterations && !settled; ++iteration) {
            ++m_tapePass;
            try {
                for (uint32_t e = plan.parameterStart[k]; e < plan.parameterStart[k + 1]; ++e)
                    EvaluateByTape(static_cast<uint32_t>(plan.rowParameters[e]), taped);
            } catch (CEvalFailureException* failure) {
                delete failure;
                return restore();
            }
            if (m_substitutesUsed != substitutes)
                return restore();
            double sum = 0.0;
            for (uint32_t e = plan.rightStart[k]; e < plan.rightStart[k + 1]; ++e)
                sum += contribution(plan.rightTerms[e]);
            double slope = 0.0;
            for (uint32_t e = plan.ownStart[k]; e < plan.ownStart[k + 1]; ++e)
                slope += contribution(plan.ownTerms[e]);
            const double delta = sum / slope;
            if (!std::isfinite(delta))
                return restore();
            v.value += delta;
            settled = plan.rowLinear[k] || std::fabs(delta) < 1e-10 || std::fabs(delta) <= limit * v.tolerance;
        }
        if (!settled)
            return restore();
    }
    return true;
}

}  // namespace qor_solver
