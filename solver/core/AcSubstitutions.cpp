// The substitutes (a clamped EXP, a division by 0) that an AC point rests
// on. The complex system is made of the slopes at the operating point and
// of the sources' values: a substitute in any of them moves the solution.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "solver/core/Formulation.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/SubstitutedValues.h"

namespace qor_solver {

namespace {

constexpr double TwoPi = 6.283185307179586;

// A difference below this share of what it is judged against moves no
// digit of the seven a listing shows by more than its rounding.
constexpr double ListedShare = 1e-7;

// Values this close are one value formed in another order.
constexpr double SameValueShare = 1e-9;

bool Differs(double listed, double exact)
{
    if (std::isnan(listed) || std::isnan(exact))
        return std::isnan(listed) != std::isnan(exact);
    if (listed == exact)
        return false;
    if (!std::isfinite(listed) || !std::isfinite(exact))
        return true;
    return std::fabs(listed - exact) > SameValueShare * std::max(std::fabs(listed), std::fabs(exact));
}

}  // namespace

CSolverDatabase::ExactCheckScope::ExactCheckScope(CSolverDatabase& database)
    : m_database(database),
      m_held(std::make_unique<CHeldMessages>(database.m_output)),
      m_memoWas(database.m_memoActive),
      m_folded(database.m_foldedOriginals.begin(), database.m_foldedOriginals.end())
{
    m_database.m_memoActive = false;
    Swap();
}

CSolverDatabase::ExactCheckScope::~ExactCheckScope()
{
    Swap();
    m_database.m_memoActive = m_memoWas;
}

void CSolverDatabase::ExactCheckScope::Swap()
{
    for (auto& [i, instruction] : m_folded)
        std::swap(m_database.m_instructions[static_cast<std::size_t>(i)], instruction);
}

double CSolverDatabase::ExactValueOf(std::size_t p)
{
    m_exactSites.clear();
    m_exactPass = true;
    double value = 0.0;
    try {
        value = EvaluateExpressionTree(m_parameters[p].expression);
    } catch (CEvalFailureException* failure) {
        delete failure;
        value = std::nan("");
    }
    m_exactPass = false;
    return value;
}

bool CSolverDatabase::MayHoldSubstitutes() const
{
    if (m_acClearAt && *m_acClearAt == CurrentAcCheckKey() && m_substitutesUsed == m_substitutesAtPass)
        return false;
    return HoldsSubstitutes();
}

bool CSolverDatabase::HoldsSubstitutes() const
{
    return m_substitutesUsed != m_substitutesAtPass || m_substitutesKeptFor == m_fixedGeneration ||
           !m_foldedOriginals.empty();
}

std::vector<SubstitutedValue> CSolverDatabase::FindAcSubstitutedValues(const std::vector<Complex>& solution)
{
    std::vector<SubstitutedValue> found;
    const int n = static_cast<int>(m_solved.size()) - 1;
    // Without a solution every coefficient counts: the analysis lists what
    // the whole system gives (poles, zeros).
    const bool whole = solution.empty();
    if (!(whole ? HoldsSubstitutes() : MayHoldSubstitutes()) || n <= 0 || (!whole && solution.size() < static_cast<std::size_t>(n)) ||
        m_termHeads.size() < static_cast<std::size_t>(n) + 2)
        return found;
    // Nothing evaluated here reaches the listing; folded instructions are
    // what they were while it runs, and every value is put back.
    const ExactCheckScope scope(*this);

    // Every parameter in table order with the functions' own values, each
    // reading the exact values before it; its own sites noted.
    const std::size_t count = m_parameters.size();
    std::vector<double> listed(count);
    for (std::size_t p = 0; p < count; ++p)
        listed[p] = m_parameters[p].value;
    std::vector<double> exact(listed);
    std::vector<std::size_t> siteStart(count + 1, 0);
    std::vector<int32_t> ownSites;
    {
        struct Restore {
            CSolverDatabase& database;
            const std::vector<double>& values;
            ~Restore()
            {
                database.m_exactPass = false;
                for (std::size_t p = 0; p < values.size(); ++p)
                    database.m_parameters[p].value = values[p];
            }
        } restore{*this, listed};
        const std::size_t independent =
            m_independent.kind == ikParameter ? static_cast<std::size_t>(m_independent.index) : SIZE_MAX;
        const std::size_t swept = m_sweep.kind == ikParameter ? static_cast<std::size_t>(m_sweep.index) : SIZE_MAX;
        for (std::size_t p = 0; p < count; ++p) {
            siteStart[p] = ownSites.size();
            if (m_parameters[p].expression < 0 || p == independent || p == swept)
                continue;
            const double value = ExactValueOf(p);
            m_parameters[p].value = value;
            exact[p] = value;
            ownSites.insert(ownSites.end(), m_exactSites.begin(), m_exactSites.end());
        }
        siteStart[count] = ownSites.size();
    }

    // Each equation of the complex system at the solution listed: what the
    // exact coefficients move it by, beside the addends it balances.
    const double omega = TwoPi * m_frequency;
    const auto contribution = [omega](int32_t kind, double c) {
        const Complex value = (kind & tkDerivative)   ? Complex(0.0, omega * c)
                              : (kind & tkImaginary) ? Complex(0.0, c)
                                                     : Complex(c, 0.0);
        return (kind & tkSubtract) ? -value : value;
    };
    const auto each = [&](auto visit) {
        if (whole)
            return;
        for (int k = 0; k <= n; ++k) {
            // The right-hand side enters the residual A x - b negated.
            const Complex x = k < n ? solution[static_cast<std::size_t>(k)] : Complex(-1.0, 0.0);
            if (x == Complex())
                continue;
            for (int t = m_termHeads[static_cast<std::size_t>(k) + 1]; t >= 0;
                 t = m_terms[static_cast<std::size_t>(t)].next) {
                const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
                if (term.row <= 0 || term.row > n || (k == n && !(term.kind & tkExcitation)))
                    continue;
                const auto c = static_cast<std::size_t>(term.coefficient);
                if (c < count)
                    visit(term, static_cast<std::size_t>(term.row - 1), c, x);
            }
        }
    };
    std::vector<Complex> moved(static_cast<std::size_t>(n));
    std::vector<double> scale(static_cast<std::size_t>(n), 0.0);
    std::vector<char> judged(static_cast<std::size_t>(n), 0);
    each([&](const EquationTerm& term, std::size_t r, std::size_t c, Complex x) {
        scale[r] += Abs(contribution(term.kind, listed[c]) * x);
        if (Differs(listed[c], exact[c])) {
            moved[r] += (contribution(term.kind, exact[c]) - contribution(term.kind, listed[c])) * x;
            judged[r] = 1;
        }
    });
    std::vector<int32_t> ends;
    // Every coefficient that moves, whatever the solution at this
    // frequency: a column at 0 now may not be at the next.
    std::vector<int32_t> all;
    for (int k = 0; k <= n; ++k)
        for (int t = m_termHeads[static_cast<std::size_t>(k) + 1]; t >= 0; t = m_terms[static_cast<std::size_t>(t)].next) {
            const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
            const auto c = static_cast<std::size_t>(term.coefficient);
            if (c < count && (k < n || (term.kind & tkExcitation)) && Differs(listed[c], exact[c]))
                all.push_back(term.coefficient);
        }
    const bool moves = !all.empty();
    for (std::size_t r = 0; r < judged.size(); ++r)
        judged[r] = judged[r] && !(Abs(moved[r]) <= ListedShare * scale[r]);
    each([&](const EquationTerm&, std::size_t r, std::size_t c, Complex) {
        if (judged[r] && Differs(listed[c], exact[c]))
            ends.push_back(static_cast<int32_t>(c));
    });

    // From coefficients back through the parameters they read that differ,
    // to their sites; each parameter and each instruction once per walk.
    const auto size = static_cast<int32_t>(m_instructions.size());
    const auto reach = [&](std::vector<int32_t> from) {
        std::vector<char> reached(count, 0);
        std::vector<char> seen(m_instructions.size(), 0);
        std::vector<int32_t> sites;
        std::vector<int32_t> code;
        while (!from.empty()) {
            const auto p = static_cast<std::size_t>(from.back());
            from.pop_back();
            if (reached[p])
                continue;
            reached[p] = 1;
            sites.insert(sites.end(), ownSites.begin() + static_cast<std::ptrdiff_t>(siteStart[p]),
                         ownSites.begin() + static_cast<std::ptrdiff_t>(siteStart[p + 1]));
            code.assign(1, m_parameters[p].expression);
            while (!code.empty()) {
                const int32_t i = code.back();
                code.pop_back();
                if (i < 0 || i >= size || seen[static_cast<std::size_t>(i)])
                    continue;
                seen[static_cast<std::size_t>(i)] = 1;
                const Instruction instruction = m_instructions[static_cast<std::size_t>(i)];
                if (instruction.kind == ikParameter) {
                    const auto q = static_cast<std::size_t>(instruction.value);
                    if (q < count && !reached[q] && Differs(listed[q], exact[q]))
                        from.push_back(instruction.value);
                } else if (instruction.kind >= ikOperation && instruction.kind <= ikTable3DSlopeY) {
                    // Operands stand just before the instruction that uses them.
                    for (int32_t slot = std::max(i - 2, 0); slot < i; ++slot)
                        if (m_instructions[static_cast<std::size_t>(slot)].kind == ikOperand)
                            code.push_back(m_instructions[static_cast<std::size_t>(slot)].value);
                }
            }
        }
        std::sort(sites.begin(), sites.end());
        sites.erase(std::unique(sites.begin(), sites.end()), sites.end());
        return sites;
    };
    if (whole) {
        for (const int32_t i : reach(std::move(all)))
            found.push_back({i, DescribeSubstitution(i)});
        return found;
    }
    const std::vector<int32_t> sites = reach(std::move(ends));
    // Nothing new to find at the next frequencies: no coefficient moves
    // (where no code reads the frequency, which may make one move), or every
    // site a coefficient rests on is found now. The sites of a pass that
    // uses no substitute of its own are the kept and folded ones.
    const bool readsFrequency = std::any_of(m_instructions.begin(), m_instructions.end(),
                                            [](Instruction i) { return i.kind == ikFrequency; });
    if ((!moves && !readsFrequency) || (moves && reach(std::move(all)) == sites))
        m_acClearAt = CurrentAcCheckKey();
    else
        m_acClearAt.reset();
    for (const int32_t i : sites)
        found.push_back({i, DescribeSubstitution(i)});
    return found;
}

}  // namespace qor_solver
