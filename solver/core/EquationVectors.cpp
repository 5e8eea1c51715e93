// The numeric vectors of the implicit system, read one column (or the
// right-hand side) at a time from the term chains, and the report on a
// singular system.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "solver/core/Formulation.h"
#include "solver/core/Magnitudes.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/StopRequest.h"

namespace qor_solver {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// What a row of one term may miss after a correction that holds, as a share
// of what it missed where the correction set out.
constexpr double kSingleTermShare = 0.1;
// What the report on a singular system lists at most, so that a large
// dependent set (a floating chain of 10^4 nodes) gives a report of a few
// kilobytes: names in its message, columns and rows of its table, notes
// of each kind. The rest is counted.
constexpr std::size_t kReportNames = 20;
constexpr std::size_t kReportColumns = 8;
constexpr std::size_t kReportRows = 200;
constexpr std::size_t kReportNotes = 20;

// The system's size, read without the virtual call.
int SolvedSize(const std::vector<DbSolvedVariable>& solved)
{
    return static_cast<int>(solved.size()) - 1;
}

// Every reader below adds the contributions of one vector's plan in chain
// order from zero, so the dense and the sparse forms of a vector agree to the
// bit. Rows outside 0 .. n-1 are left out of the plans.

template <typename T>
void Accumulate(T& value, const T& contribution, bool subtract)
{
    if (subtract)
        value -= contribution;
    else
        value += contribution;
}

}  // namespace

inline std::optional<CSolverDatabase::VectorPlan> CSolverDatabase::VectorPlanOf(VectorPlans& plans, int k, bool complex)
{
    if (k < 0 || k + 1 >= static_cast<int>(m_termHeads.size()))
        return std::nullopt;
    const auto v = static_cast<std::size_t>(k);
    if (!PlansFitTables(plans) || plans.heads[v] != m_termHeads[v + 1])
        BuildVectorPlans(plans, complex);
    const uint32_t firstRow = plans.rowStart[v];
    const uint32_t firstTerm = plans.termStart[v];
    return VectorPlan{std::span<const int>(plans.rows.data() + firstRow, plans.rowStart[v + 1] - firstRow),
                      std::span<const VectorTerm>(plans.terms.data() + firstTerm, plans.termStart[v + 1] - firstTerm)};
}

// The plans were made from term tables of the sizes and place the tables
// have now; a vector's chain head tells whether its terms are the same.
bool CSolverDatabase::PlansFitTables(const VectorPlans& plans) const
{
    return plans.termCount == m_terms.size() && plans.headCount == m_termHeads.size() &&
           plans.termData == m_terms.data() && plans.size == SolvedSize(m_solved);
}

void CSolverDatabase::UpdateVectorPlans(VectorPlans& plans, bool complex)
{
    if (!PlansFitTables(plans) || !std::equal(plans.heads.begin(), plans.heads.end(), m_termHeads.begin() + 1))
        BuildVectorPlans(plans, complex);
}

// The real system ignores the excitation; the complex right-hand side is the
// excitation alone.
void CSolverDatabase::BuildVectorPlans(VectorPlans& plans, bool complex)
{
    const int n = SolvedSize(m_solved);
    plans.termCount = m_terms.size();
    plans.headCount = m_termHeads.size();
    plans.termData = m_terms.data();
    plans.termEnd = m_terms.data() + m_terms.size();
    plans.size = n;
    plans.structure = ++m_planBuilds;
    // What the last read kept is bound to the plans it was read by.
    if (&plans == &m_realPlans)
        m_readKnown = false;
    plans.parameterData = nullptr;
    plans.heads.assign(m_termHeads.begin() + 1, m_termHeads.end());
    plans.rowStart.assign(1, 0);
    plans.termStart.assign(1, 0);
    plans.rows.clear();
    plans.terms.clear();
    if (static_cast<int>(m_rowSlot.size()) < n)
        m_rowSlot.assign(static_cast<std::size_t>(n), -1);
    for (std::size_t v = 0; v < plans.heads.size(); ++v) {
        const int k = static_cast<int>(v);
        const std::size_t firstRow = plans.rows.size();
        for (int t = plans.heads[v]; t >= 0; t = m_terms[static_cast<std::size_t>(t)].next) {
            const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
            const bool excitation = (term.kind & tkExcitation) != 0;
            if (complex ? (k == n && !excitation) : excitation)
                continue;
            if (term.row <= 0 || term.row > n)
                continue;
            const int row = term.row - 1;
            int32_t& slot = m_rowSlot[static_cast<std::size_t>(row)];
            if (slot < 0) {
                slot = static_cast<int32_t>(plans.rows.size() - firstRow);
                plans.rows.push_back(row);
            }
            plans.terms.push_back({row, slot, term.kind, term.coefficient, term.extra,
                                   static_cast<int32_t>(firstRow) + slot});
        }
        for (std::size_t e = firstRow; e < plans.rows.size(); ++e)
            m_rowSlot[static_cast<std::size_t>(plans.rows[e])] = -1;
        plans.rowStart.push_back(static_cast<uint32_t>(plans.rows.size()));
        plans.termStart.push_back(static_cast<uint32_t>(plans.terms.size()));
    }
}

namespace {

// Groups the terms by their sums, keeping their order within each.
template <typename Sums, typename Term>
void GroupTerms(Sums& sums, std::size_t groups, const std::vector<std::pair<uint32_t, Term>>& terms)
{
    sums.start.assign(groups + 2, 0);
    for (const auto& [group, term] : terms)
        ++sums.start[group + 2];
    for (std::size_t g = 2; g < sums.start.size(); ++g)
        sums.start[g] += sums.start[g - 1];
    sums.terms.resize(terms.size());
    for (const auto& [group, term] : terms)
        sums.terms[sums.start[group + 1]++] = term;
    sums.start.pop_back();
}

}  // namespace

void CSolverDatabase::BindRealTerms(VectorPlans& plans)
{
    static constexpr double one = 1.0;
    plans.parameterData = m_parameters.data();
    plans.solvedData = m_solved.data();
    plans.solvedEnd = m_solved.data() + m_solved.size();
    m_readKnown = false;
    const auto n = static_cast<std::size_t>(plans.size);
    std::vector<std::pair<uint32_t, BoundTerm>> right;
    plans.columnFirstTerms.clear();
    plans.columnTerms.clear();
    const bool whole = plans.size >= 0 && plans.termStart.size() > n + 1;
    std::vector<char> placed(whole ? plans.rowStart[n] : 0, 0);
    for (std::size_t t = 0; whole && t < plans.termStart[n + 1]; ++t) {
        const VectorTerm& term = plans.terms[t];
        const double* operand = &one;
        if (term.kind & tkTimesValue) {
            const DbSolvedVariable& variable = m_solved[static_cast<std::size_t>(term.extra)];
            operand = (term.kind & tkOfDerivative) ? &variable.derivative : &variable.value;
        }
        const int32_t scale = ((term.kind & tkDerivative) ? 2 : 0) + ((term.kind & tkSubtract) ? 1 : 0);
        const BoundTerm bound{&m_parameters[static_cast<std::size_t>(term.coefficient)].value, operand, scale,
                              term.position};
        if (t < plans.termStart[n]) {
            char& first = placed[static_cast<std::size_t>(term.position)];
            (first ? plans.columnTerms : plans.columnFirstTerms).push_back(bound);
            first = 1;
        } else {
            right.emplace_back(static_cast<uint32_t>(term.row), bound);
        }
    }
    GroupTerms(plans.rightSums, whole ? n : 0, right);
    plans.rightSingleTerms.clear();
    const std::vector<uint32_t>& start = plans.rightSums.start;
    for (std::size_t row = 0; row + 1 < start.size(); ++row) {
        if (start[row + 1] - start[row] == 1) {
            const BoundTerm& single = plans.rightSums.terms[start[row]];
            plans.rightSingleTerms.push_back(
                BoundTerm{single.coefficient, single.operand, single.scale, static_cast<int32_t>(row)});
        }
    }
    m_readSingleLimits.resize(plans.rightSingleTerms.size());
}

bool CSolverDatabase::BoundRealPlans()
{
    // With an undefined factor -factor is not -1 times it to the bit.
    if (m_termHeads.size() < 2 || std::isnan(m_derivativeFactor))
        return false;
    VectorPlans& plans = m_realPlans;
    UpdateVectorPlans(plans, false);
    if (plans.parameterData != m_parameters.data() || plans.solvedData != m_solved.data())
        BindRealTerms(plans);
    return plans.size >= 0 && plans.termStart.size() > static_cast<std::size_t>(plans.size) + 1;
}

namespace {

// The scales of the bound terms, indexed as BoundTerm::scale.
struct BoundScales {
    double scale[4];
    explicit BoundScales(double factor) : scale{1.0, -1.0, factor, -factor} {}
};

template <typename Term>
inline double BoundValue(const Term& term, const BoundScales& scales)
{
    return *term.coefficient * *term.operand * scales.scale[term.scale];
}

// What rounding lost of product = a * b, by halves of the factors (an fma
// is a call of the library here). Not finite where a half overflows.
inline double ProductError(double a, double b, double product)
{
    constexpr double Split = 134217729.0;  // 2^27 + 1
    const double as = Split * a;
    const double ah = as - (as - a);
    const double al = a - ah;
    const double bs = Split * b;
    const double bh = bs - (bs - b);
    const double bl = b - bh;
    return ((ah * bh - product) + ah * bl + al * bh) + al * bl;
}

// A sum of terms with what each product and each addition rounded off kept
// beside it: the exact sum, rounded once.
struct TwoFoldSum {
    double sum = 0.0;
    double lost = 0.0;
    // Adds coefficient * operand * scale and returns it as rounded.
    double Add(double coefficient, double operand, double scale)
    {
        const double product = coefficient * operand;
        const double term = product * scale;
        // Most terms are a value alone or a product of two: what is exact
        // needs no correction of its own.
        if (operand != 1.0 && std::fabs(coefficient) != 1.0)
            lost += ProductError(coefficient, operand, product) * scale;
        if (scale != 1.0 && scale != -1.0)
            lost += ProductError(product, scale, term);
        const double next = sum + term;
        const double taken = next - sum;
        lost += (sum - (next - taken)) + (term - taken);
        sum = next;
        return term;
    }
    template <typename Term>
    double Add(const Term& term, const BoundScales& scales)
    {
        return Add(*term.coefficient, *term.operand, scales.scale[term.scale]);
    }
    // An infinite or undefined sum is the plain one.
    double Value() const
    {
        const double value = sum + lost;
        return std::isfinite(value) ? value : sum;
    }
};

// Where rows are summed two-fold, a row whose terms cancel to this share of
// their magnitudes is: its plain sum would keep fewer than some thirty of
// its bits.
constexpr double CancelledShare = 0x1p-20;

inline bool Cancelled(double sum, double magnitude)
{
    return magnitude > 0.0 && std::fabs(sum) <= CancelledShare * magnitude;
}

// A row of the right-hand side formed term by term, as the readers that go
// through the chains in their order form it.
struct RightRow {
    double plain = 0.0;
    double magnitude = 0.0;
    TwoFoldSum twoFold;
    void Add(double coefficient, double operand, double scale)
    {
        const double term = twoFold.Add(coefficient, operand, scale);
        plain += term;
        magnitude += std::fabs(term);
    }
    double Value() const { return Cancelled(plain, magnitude) ? twoFold.Value() : plain; }
};

// Adds a real plan term to its row, its sign in its scale.
template <typename Term>
inline void AddRealTerm(RightRow& row, const Term& term, const DbParameter* parameters,
                        const DbSolvedVariable* solved, double factor)
{
    double operand = 1.0;
    if (term.kind & tkTimesValue) {
        const DbSolvedVariable& variable = solved[term.extra];
        operand = (term.kind & tkOfDerivative) ? variable.derivative : variable.value;
    }
    const double scale = (term.kind & tkDerivative) ? factor : 1.0;
    row.Add(parameters[term.coefficient].value, operand, (term.kind & tkSubtract) ? -scale : scale);
}

// The rows of the right-hand side's plan, its terms taken in chain order,
// those that cancel summed two-fold; slot(term) places a term among count.
template <typename Plan, typename Slot>
std::vector<double> TwoFoldRows(const Plan& plan, std::size_t count, Slot slot, const DbParameter* parameters,
                                const DbSolvedVariable* solved, double factor)
{
    std::vector<RightRow> rows(count);
    for (const auto& term : plan.terms) {
        const auto at = static_cast<std::size_t>(slot(term));
        if (at < count)
            AddRealTerm(rows[at], term, parameters, solved, factor);
    }
    std::vector<double> values(count);
    for (std::size_t e = 0; e < count; ++e)
        values[e] = rows[e].Value();
    return values;
}

// Calls add(row, c, subtract) for each term of a real vector in chain order.
template <typename Terms, typename Add>
inline void ForEachRealTerm(const Terms& terms, const DbParameter* parameters, const DbSolvedVariable* solved,
                            double factor, Add add)
{
    for (const auto& term : terms)
        add(term.row, RealContribution(term, parameters, solved, factor), (term.kind & tkSubtract) != 0);
}

// Row row of grouped sums summed two-fold.
template <typename Sums>
[[gnu::noinline]] double SumRowTwoFold(const Sums& sums, std::size_t row, const BoundScales& scales)
{
    TwoFoldSum twoFold;
    for (uint32_t t = sums.start[row]; t < sums.start[row + 1]; ++t)
        twoFold.Add(sums.terms[t], scales);
    return twoFold.Value();
}

// Row row of grouped sums, its terms summed from zero in order (two-fold
// where they cancel, if asked), and the sum of their magnitudes.
template <typename Sums>
[[gnu::always_inline]] inline double SumRow(const Sums& sums, std::size_t row, const BoundScales& scales,
                                            double& magnitude, bool cancelledTwoFold)
{
    double sum = 0.0;
    magnitude = 0.0;
    for (uint32_t t = sums.start[row]; t < sums.start[row + 1]; ++t) {
        const double c = BoundValue(sums.terms[t], scales);
        sum += c;
        magnitude += std::fabs(c);
    }
    if (cancelledTwoFold && Cancelled(sum, magnitude)) [[unlikely]]
        return SumRowTwoFold(sums, row, scales);
    return sum;
}

template <typename Term>
inline Complex ComplexContribution(const Term& term, const DbParameter* parameters, double omega)
{
    const double c = parameters[term.coefficient].value;
    if (term.kind & tkDerivative)
        return Complex(0.0, omega * c);
    if (term.kind & tkImaginary)
        return Complex(0.0, c);
    return Complex(c, 0.0);
}

// The sparse form of a plan's vector; empty without a plan. The vectors
// have a few entries: they are filled without the library calls.
template <typename Plan, typename T, typename Contribution>
inline void GatherPlan(const std::optional<Plan>& plan, std::vector<int>& rows, std::vector<T>& values,
                       Contribution contribution)
{
    const std::size_t count = plan ? plan->rows.size() : 0;
    rows.resize(count);
    values.resize(count);
    if (!plan)
        return;
    const int* const from = plan->rows.data();
    int* const to = rows.data();
    T* const value = values.data();
    for (std::size_t e = 0; e < count; ++e) {
        to[e] = from[e];
        value[e] = T{};
    }
    for (const auto& term : plan->terms)
        Accumulate(value[term.slot], contribution(term), (term.kind & tkSubtract) != 0);
}

}  // namespace

// Initial conditions of capacitors enter the real right-hand side as charges.
void CSolverDatabase::AddInitialCharges(double* first, std::ptrdiff_t size, std::vector<int>* rows,
                                        std::vector<double>* values)
{
    const int n = SolvedSize(m_solved);
    const double factor = m_derivativeFactor;
    const auto add = [&](int row, double c, bool subtract) {
        if (rows) {
            int32_t& slot = m_rowSlot[static_cast<std::size_t>(row)];
            if (slot < 0) {
                slot = static_cast<int32_t>(rows->size());
                rows->push_back(row);
                values->push_back(0.0);
            }
            Accumulate((*values)[static_cast<std::size_t>(slot)], c, subtract);
        } else if (row < size) {
            Accumulate(first[row], c, subtract);
        }
    };
    if (rows) {
        if (static_cast<int>(m_rowSlot.size()) < n)
            m_rowSlot.assign(static_cast<std::size_t>(n), -1);
        for (std::size_t e = 0; e < rows->size(); ++e)
            m_rowSlot[static_cast<std::size_t>((*rows)[e])] = static_cast<int32_t>(e);
    }
    for (const DbInitialCondition& condition : m_initialConditions) {
        if (condition.element < 0 || condition.element >= static_cast<int>(m_elements.size()))
            continue;
        const DbElement& element = m_elements[static_cast<std::size_t>(condition.element)];
        if (element.valueParameter < 0)
            continue;
        const double value = m_parameters[static_cast<std::size_t>(element.valueParameter)].value;
        const double c = factor * condition.value * value;
        if (element.firstNode > 0 && element.firstNode <= n &&
            !(m_solved[static_cast<std::size_t>(element.firstNode)].usage & UsageDriven))
            add(element.firstNode - 1, c, false);
        if (element.secondNode > 0 && element.secondNode <= n &&
            !(m_solved[static_cast<std::size_t>(element.secondNode)].usage & UsageDriven))
            add(element.secondNode - 1, c, true);
    }
    if (rows) {
        for (int row : *rows)
            m_rowSlot[static_cast<std::size_t>(row)] = -1;
    }
}

void CSolverDatabase::GetRow(double* first, double* last, int k)
{
    CompleteBeforeReading();
    const std::optional<VectorPlan> plan = VectorPlanOf(m_realPlans, k, false);
    const std::ptrdiff_t size = last - first;
    const int n = SolvedSize(m_solved);
    // The grouped sums write every row.
    const bool grouped = plan && k == n && size >= n && BoundRealPlans();
    std::fill(grouped ? first + n : first, last, 0.0);
    if (!plan)
        return;
    m_readKnown = false;
    if (grouped) {
        // The balance of the values read rides along: the rows out of
        // balance beyond the strictest share judged are kept, the others
        // hold at any share judged (as does a row whose terms are all 0). A
        // row of one term is never below a share of its own magnitude: it
        // is read apart from the others, and what it missed kept.
        // Held apart from the tables: keeping a row stores into none of them.
        const uint32_t* const start = m_realPlans.rightSums.start.data();
        const BoundTerm* const terms = m_realPlans.rightSums.terms.data();
        const BoundScales scales(m_derivativeFactor);
        m_readRows.clear();
        const BoundTerm* single = m_realPlans.rightSingleTerms.data();
        const BoundTerm* const singlesEnd = single + m_realPlans.rightSingleTerms.size();
        double* limit = m_readSingleLimits.data();
        const auto rows = static_cast<std::size_t>(n);
        std::size_t row = 0;
        for (;; ++single, ++limit) {
            // The rows up to the next of one term.
            const std::size_t end = single != singlesEnd ? static_cast<std::size_t>(single->target) : rows;
            for (; row < end; ++row) {
                double sum = 0.0;
                double last = 0.0;
                for (uint32_t t = start[row]; t < start[row + 1]; ++t) {
                    last = BoundValue(terms[t], scales);
                    sum += last;
                }
                if (m_cancelledRowsTwoFold) [[unlikely]] {
                    double magnitude = 0.0;
                    sum = SumRow(m_realPlans.rightSums, row, scales, magnitude, true);
                }
                first[row] = sum;
                // A sum of magnitudes rounds to no less than any of them: a
                // row within a share of its last term's holds without their
                // sum, as most rows do.
                if (!(std::fabs(sum) < ReadBalanceShare * std::fabs(last))) [[unlikely]] {
                    double magnitude = 0.0;
                    SumRow(m_realPlans.rightSums, row, scales, magnitude, false);
                    if (!(std::fabs(sum) < ReadBalanceShare * magnitude))
                        m_readRows.push_back({static_cast<uint32_t>(row), sum, magnitude});
                }
            }
            if (single == singlesEnd)
                break;
            const double sum = 0.0 + BoundValue(*single, scales);
            first[end] = sum;
            *limit = kSingleTermShare * std::fabs(sum);
            row = end + 1;
        }
        m_readKnown = m_initialConditions.empty();
    } else if (k == n && m_cancelledRowsTwoFold) {
        const std::vector<double> rows =
            TwoFoldRows(*plan, static_cast<std::size_t>(std::min<std::ptrdiff_t>(size, n)),
                        [](const VectorTerm& term) { return term.row; }, m_parameters.data(), m_solved.data(),
                        m_derivativeFactor);
        std::copy(rows.begin(), rows.end(), first);
    } else {
        ForEachRealTerm(plan->terms, m_parameters.data(), m_solved.data(), m_derivativeFactor,
                        [&](int row, double c, bool subtract) {
                            if (row < size)
                                Accumulate(first[row], c, subtract);
                        });
    }
    if (k == n && !m_initialConditions.empty())
        AddInitialCharges(first, size, nullptr, nullptr);
}

void CSolverDatabase::GetResidual(std::vector<double>& residual, std::vector<double>& scale)
{
    const int n = SolvedSize(m_solved);
    const std::optional<VectorPlan> plan = VectorPlanOf(m_realPlans, n, false);
    const auto size = static_cast<std::size_t>(std::max(n, 0));
    // The grouped sums write every row.
    const bool grouped = plan && BoundRealPlans();
    if (grouped) {
        residual.resize(size);
        scale.resize(size);
    } else {
        residual.assign(size, 0.0);
        scale.assign(size, 0.0);
        if (!plan)
            return;
    }
    double* const sum = residual.data();
    double* const magnitude = scale.data();
    // A row's terms are counted by its structure, whatever their values: a
    // term that is 0 here still balances the others.
    m_singleTermRows.clear();
    if (grouped) {
        const BoundSums& sums = m_realPlans.rightSums;
        const BoundScales scales(m_derivativeFactor);
        for (std::size_t row = 0; row < residual.size(); ++row) {
            sum[row] = SumRow(sums, row, scales, magnitude[row], m_cancelledRowsTwoFold);
            if (sums.start[row + 1] - sums.start[row] == 1)
                m_singleTermRows.push_back(static_cast<int32_t>(row));
        }
    } else {
        m_residualTerms.assign(residual.size(), 0);
        int32_t* const count = m_residualTerms.data();
        ForEachRealTerm(plan->terms, m_parameters.data(), m_solved.data(), m_derivativeFactor,
                        [&](int row, double c, bool subtract) {
                            Accumulate(sum[row], c, subtract);
                            magnitude[row] += std::fabs(c);
                            ++count[row];
                        });
        if (m_cancelledRowsTwoFold) {
            const std::vector<double> rows =
                TwoFoldRows(*plan, residual.size(), [](const VectorTerm& term) { return term.row; },
                            m_parameters.data(), m_solved.data(), m_derivativeFactor);
            std::copy(rows.begin(), rows.end(), sum);
        }
        for (std::size_t row = 0; row < scale.size(); ++row)
            if (count[row] == 1)
                m_singleTermRows.push_back(static_cast<int32_t>(row));
    }
    // A term alone is judged against the addends of its expression (an
    // implicit block's, an amplifier's input), which it has nothing else to
    // balance. Their evaluation may grow the tables: nothing bound is read
    // after it.
    if (!m_singleTermRows.empty()) {
        if (m_rowSlot.size() < size)
            m_rowSlot.resize(size, -1);
        for (const int32_t row : m_singleTermRows)
            m_rowSlot[static_cast<std::size_t>(row)] = 0;
        for (const VectorTerm& term : plan->terms) {
            int32_t& mark = m_rowSlot[static_cast<std::size_t>(term.row)];
            if (mark < 0)
                continue;
            mark = -1;
            scale[static_cast<std::size_t>(term.row)] = AddendMagnitude(term);
        }
    }
    if (!m_initialConditions.empty())
        AddInitialCharges(residual.data(), n, nullptr, nullptr);
}

void CSolverDatabase::GetRightSideTerms(std::vector<RightSideTerm>& terms)
{
    terms.clear();
    const std::optional<VectorPlan> plan = VectorPlanOf(m_realPlans, SolvedSize(m_solved), false);
    if (!plan)
        return;
    terms.reserve(plan->terms.size());
    for (const VectorTerm& term : plan->terms) {
        double factor = (term.kind & tkSubtract) ? -1.0 : 1.0;
        if (term.kind & tkTimesValue) {
            const DbSolvedVariable& variable = m_solved[static_cast<std::size_t>(term.extra)];
            factor *= (term.kind & tkOfDerivative) ? variable.derivative : variable.value;
        }
        if (term.kind & tkDerivative)
            factor *= m_derivativeFactor;
        terms.push_back({term.row, term.coefficient, factor});
    }
}

bool CSolverDatabase::HeldWhereLastRead(double ratio, double floor)
{
    if (!m_readKnown || ratio < ReadBalanceShare)
        return false;
    // The plans are those of the read (making or binding them again forgets
    // it), so what it kept lines up with them.
    const VectorPlans& plans = m_realPlans;
    const BoundTerm* single = plans.rightSingleTerms.data();
    const BoundTerm* const singlesEnd = single + plans.rightSingleTerms.size();
    // Every row held where it was read: nothing bound is read again.
    if (m_readRows.empty() && single == singlesEnd)
        return true;
    // The evaluation since the read may have grown the tables the sums are
    // bound to (PlansFitTables and the binding's addresses, by their ends).
    if (plans.termData != m_terms.data() || plans.termEnd != m_terms.data() + m_terms.size() ||
        plans.headCount != m_termHeads.size() || plans.parameterData != m_parameters.data() ||
        plans.solvedData != m_solved.data() || plans.solvedEnd != m_solved.data() + m_solved.size())
        return false;
    const BoundScales scales(m_derivativeFactor);
    // A term alone has nothing to be judged beside; a correction that holds
    // shrinks what it misses.
    for (const double* limit = m_readSingleLimits.data(); single != singlesEnd; ++single, ++limit) {
        const double now = std::fabs(BoundValue(*single, scales));
        if (!(now <= *limit || now <= floor))
            return false;
    }
    const BoundSums& sums = plans.rightSums;
    for (const ReadRow& read : m_readRows) {
        const double r = std::fabs(read.residual);
        if (r <= ratio * read.magnitude || r <= floor)
            continue;
        // Out of balance where the correction set out (a step's prediction
        // often is): the row alone at the current values.
        double size = 0.0;
        const double sum = std::fabs(SumRow(sums, read.row, scales, size, m_cancelledRowsTwoFold));
        if (!(sum <= ratio * size || sum <= floor))
            return false;
    }
    return true;
}

double CSolverDatabase::AddendMagnitude(const VectorTerm& term)
{
    double factor = 1.0;
    if (term.kind & tkTimesValue) {
        const DbSolvedVariable& variable = m_solved[static_cast<std::size_t>(term.extra)];
        factor = std::fabs((term.kind & tkOfDerivative) ? variable.derivative : variable.value);
    }
    if (term.kind & tkDerivative)
        factor *= std::fabs(m_derivativeFactor);
    return factor == 0.0 ? 0.0 : factor * AddendMagnitude(term.coefficient);
}

void CSolverDatabase::GetAddendScale(std::vector<double>& scale)
{
    const auto n = static_cast<std::size_t>(std::max(SolvedSize(m_solved), 0));
    m_addendRows.resize(n);
    for (std::size_t row = 0; row < n; ++row)
        m_addendRows[row] = static_cast<int>(row);
    GetAddendScale(scale, m_addendRows);
}

void CSolverDatabase::GetAddendScale(std::vector<double>& scale, const std::vector<int>& rows)
{
    const int n = SolvedSize(m_solved);
    scale.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0);
    const std::optional<VectorPlan> plan = VectorPlanOf(m_realPlans, n, false);
    if (!plan || rows.empty())
        return;
    // Only the rows asked for: each addend is an evaluation of its own.
    m_addendWanted.assign(scale.size(), 0);
    for (const int row : rows)
        if (row >= 0 && row < n)
            m_addendWanted[static_cast<std::size_t>(row)] = 1;
    for (const VectorTerm& term : plan->terms)
        if (m_addendWanted[static_cast<std::size_t>(term.row)])
            scale[static_cast<std::size_t>(term.row)] += AddendMagnitude(term);
}

void CSolverDatabase::GetRowSensitivity(std::vector<double>& sensitivity)
{
    const int n = SolvedSize(m_solved);
    sensitivity.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0);
    std::vector<int>& rows = m_sensitivityRows;
    std::vector<double>& values = m_sensitivityValues;
    CompleteBeforeReading();
    if (BoundRealPlans()) {
        // Every column's values in one pass over the bound terms, as the
        // matrix is read, into a buffer of their own: the solver may still
        // hold the columns it read.
        const VectorPlans& plans = m_realPlans;
        values.resize(plans.rowStart[static_cast<std::size_t>(plans.size)]);
        double* const value = values.data();
        const BoundScales scales(m_derivativeFactor);
        for (const BoundTerm& term : plans.columnFirstTerms)
            value[term.target] = 0.0 + BoundValue(term, scales);
        for (const BoundTerm& term : plans.columnTerms)
            value[term.target] += BoundValue(term, scales);
        for (int k = 0; k < n; ++k) {
            const double x = std::fabs(m_solved[static_cast<std::size_t>(k) + 1].value);
            if (x == 0.0)
                continue;
            for (uint32_t e = plans.rowStart[static_cast<std::size_t>(k)];
                 e < plans.rowStart[static_cast<std::size_t>(k) + 1]; ++e)
                sensitivity[static_cast<std::size_t>(plans.rows[e])] += std::fabs(value[e]) * x;
        }
        return;
    }
    for (int k = 0; k < n; ++k) {
        const double value = std::fabs(m_solved[static_cast<std::size_t>(k) + 1].value);
        if (value == 0.0)
            continue;
        GetSparseVector(k, rows, values);
        for (std::size_t e = 0; e < rows.size(); ++e)
            sensitivity[static_cast<std::size_t>(rows[e])] += std::fabs(values[e]) * value;
    }
}

void CSolverDatabase::GetRow(Complex* first, Complex* last, int k)
{
    CompleteBeforeReading();
    std::fill(first, last, Complex{});
    const std::optional<VectorPlan> plan = VectorPlanOf(m_complexPlans, k, true);
    if (!plan)
        return;
    const std::ptrdiff_t size = last - first;
    const DbParameter* const parameters = m_parameters.data();
    const double omega = kTwoPi * m_frequency;
    for (const VectorTerm& term : plan->terms) {
        const Complex c = ComplexContribution(term, parameters, omega);
        if (term.row < size)
            Accumulate(first[term.row], c, (term.kind & tkSubtract) != 0);
    }
}

void CSolverDatabase::GetSparseVector(int k, std::vector<int>& rows, std::vector<double>& values)
{
    CompleteBeforeReading();
    const std::optional<VectorPlan> plan = VectorPlanOf(m_realPlans, k, false);
    const DbParameter* const parameters = m_parameters.data();
    const DbSolvedVariable* const solved = m_solved.data();
    const double factor = m_derivativeFactor;
    GatherPlan(plan, rows, values,
               [&](const VectorTerm& term) { return RealContribution(term, parameters, solved, factor); });
    // The right-hand side as GetRow sums it.
    if (plan && k == SolvedSize(m_solved) && m_cancelledRowsTwoFold)
        values = TwoFoldRows(*plan, plan->rows.size(), [](const VectorTerm& term) { return term.slot; }, parameters,
                             solved, factor);
    if (plan && k == SolvedSize(m_solved) && !m_initialConditions.empty())
        AddInitialCharges(nullptr, 0, &rows, &values);
}

void CSolverDatabase::GetSparseVector(int k, std::vector<int>& rows, std::vector<Complex>& values)
{
    CompleteBeforeReading();
    const DbParameter* const parameters = m_parameters.data();
    const double omega = kTwoPi * m_frequency;
    GatherPlan(VectorPlanOf(m_complexPlans, k, true), rows, values,
               [&](const VectorTerm& term) { return ComplexContribution(term, parameters, omega); });
}

namespace {

// Every column's values in one pass over their terms, each row's in chain
// order as GatherPlan forms them.
template <typename Columns, typename T, typename Plans, typename Contribution>
bool GatherColumns(const Plans& plans, std::vector<T>& values, Columns& columns, Contribution contribution)
{
    const auto n = static_cast<std::size_t>(plans.size);
    if (plans.size <= 0 || plans.rowStart.size() <= n)
        return false;
    values.assign(plans.rowStart[n], T{});
    T* const value = values.data();
    const auto* const end = plans.terms.data() + plans.termStart[n];
    for (const auto* term = plans.terms.data(); term != end; ++term)
        Accumulate(value[term->position], contribution(*term), (term->kind & tkSubtract) != 0);
    columns.starts = plans.rowStart.data();
    columns.rows = plans.rows.data();
    columns.values = value;
    columns.structure = plans.structure;
    return true;
}

}  // namespace

bool CSolverDatabase::GetSparseColumns(TSLEDataInterface<double>::SparseColumns& columns)
{
    CompleteBeforeReading();
    if (!BoundRealPlans())
        return false;
    VectorPlans& plans = m_realPlans;
    plans.realValues.resize(plans.rowStart[static_cast<std::size_t>(plans.size)]);
    double* const value = plans.realValues.data();
    const BoundScales scales(m_derivativeFactor);
    // A column holds a few terms per row: one pass over all rather than a
    // sum per row. Each position's first term comes first in its chain, so
    // the sums keep their order with the first terms taken in a pass of
    // their own; every position has one.
    for (const BoundTerm& term : plans.columnFirstTerms)
        value[term.target] = 0.0 + BoundValue(term, scales);
    for (const BoundTerm& term : plans.columnTerms)
        value[term.target] += BoundValue(term, scales);
    columns.starts = plans.rowStart.data();
    columns.rows = plans.rows.data();
    columns.values = value;
    columns.structure = plans.structure;
    return true;
}

bool CSolverDatabase::GetSparseColumns(TSLEDataInterface<Complex>::SparseColumns& columns)
{
    CompleteBeforeReading();
    if (m_termHeads.size() < 2)
        return false;
    UpdateVectorPlans(m_complexPlans, true);
    const DbParameter* const parameters = m_parameters.data();
    const double omega = kTwoPi * m_frequency;
    return GatherColumns(m_complexPlans, m_complexPlans.complexValues, columns,
                         [&](const VectorTerm& term) { return ComplexContribution(term, parameters, omega); });
}

int CSolverDatabase::GetRowPattern(int k)
{
    const int n = SolvedSize(m_solved);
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
    CompleteBeforeReading();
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

namespace {

// Keys of the generic values that are not coefficients: above every
// parameter index.
constexpr uint64_t kGenericValueKey = uint64_t{1} << 40;
constexpr uint64_t kGenericDerivativeKey = uint64_t{2} << 40;
constexpr uint64_t kGenericFactorKey = uint64_t{3} << 40;

inline double EntryMagnitude(double v)
{
    return Magnitude(v);
}

inline double EntryMagnitude(const Complex& v)
{
    return ComplexMagnitude(v);
}

// Drops the entries whose terms cancelled.
template <typename T>
void DropCancelled(std::vector<int>& rows, std::vector<T>& values)
{
    std::size_t kept = 0;
    for (std::size_t e = 0; e < rows.size(); ++e) {
        if (EntryMagnitude(values[e]) <= GenericZero)
            continue;
        rows[kept] = rows[e];
        values[kept] = values[e];
        ++kept;
    }
    rows.resize(kept);
    values.resize(kept);
}

}  // namespace

double CSolverDatabase::GenericCoefficient(int parameter) const
{
    const DbParameter& p = m_parameters[static_cast<std::size_t>(parameter)];
    if (p.expression < 0 && p.value == 0.0)
        return 0.0;
    return GenericValue(static_cast<uint64_t>(parameter));
}

// Terms by the derivative factor vanish in a static solution.
void CSolverDatabase::GetGenericVector(int k, std::vector<int>& rows, std::vector<double>& values)
{
    const bool dynamic = m_derivativeFactor != 0.0;
    GatherPlan(VectorPlanOf(m_realPlans, k, false), rows, values, [&](const VectorTerm& term) {
        double c = GenericCoefficient(term.coefficient);
        if (term.kind & tkTimesValue) {
            const uint64_t key = (term.kind & tkOfDerivative) ? kGenericDerivativeKey : kGenericValueKey;
            c *= GenericValue(key | static_cast<uint64_t>(term.extra));
        }
        if (term.kind & tkDerivative)
            c = dynamic ? c * GenericValue(kGenericFactorKey) : 0.0;
        return c;
    });
    DropCancelled(rows, values);
}

// Derivative terms vanish at frequency 0.
void CSolverDatabase::GetGenericVector(int k, std::vector<int>& rows, std::vector<Complex>& values)
{
    const bool dynamic = m_frequency != 0.0;
    GatherPlan(VectorPlanOf(m_complexPlans, k, true), rows, values, [&](const VectorTerm& term) {
        const double c = GenericCoefficient(term.coefficient);
        if (term.kind & tkDerivative)
            return Complex(0.0, dynamic ? c * GenericValue(kGenericFactorKey) : 0.0);
        if (term.kind & tkImaginary)
            return Complex(0.0, c);
        return Complex(c, 0.0);
    });
    DropCancelled(rows, values);
}

void CSolverDatabase::CheckEquations(std::vector<int> columns, bool structural)
{
    const int n = SolvedSize(m_solved);
    std::erase_if(columns, [n](int k) { return k < 0 || k >= n; });
    const double pivot = GetControlParameter(cpPivot);
    auto nameOf = [this](int i) { return GetVariableName(i, 0, -1); };

    const std::string names = JoinNamesCounted(
        columns.size(), [&](std::size_t i) { return nameOf(columns[i] + 1); }, kReportNames);
    const std::size_t checked = columns.size();
    if (columns.size() > kReportColumns)
        columns.resize(kReportColumns);
    if (structural)
        m_output->WriteMessage(19).Arg(names);
    else
        m_output->WriteMessage(35).Arg(names).Arg(FormatNumber(pivot));

    // Where the values alone make the system singular, the coefficients the
    // structure holds are shown however small they are. The listed columns'
    // entries are sorted by row (a column's rows in its order), so that the
    // table costs its cells and the rows, not the rows for every column.
    struct Cell {
        std::size_t column;
        double value;
        bool held;
    };
    std::vector<std::size_t> rowStart(static_cast<std::size_t>(n) + 1, 0);
    std::vector<Cell> cells;
    std::vector<int> cellRows;
    std::vector<int> rows;
    std::vector<double> values;
    std::vector<double> generic;
    std::vector<int32_t> slot(static_cast<std::size_t>(n), -1);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        m_output->WriteCentered(nameOf(columns[i] + 1));
        GetSparseVector(columns[i], rows, values);
        const std::size_t first = cells.size();
        for (std::size_t e = 0; e < rows.size(); ++e) {
            const auto row = static_cast<std::size_t>(rows[e]);
            if (slot[row] >= 0) {
                cells[static_cast<std::size_t>(slot[row])].value += values[e];
                continue;
            }
            slot[row] = static_cast<int32_t>(cells.size());
            cells.push_back({i, values[e], false});
            cellRows.push_back(rows[e]);
        }
        if (!structural) {
            GetGenericVector(columns[i], rows, generic);
            for (int row : rows) {
                int32_t& at = slot[static_cast<std::size_t>(row)];
                if (at < 0) {
                    at = static_cast<int32_t>(cells.size());
                    cells.push_back({i, 0.0, false});
                    cellRows.push_back(row);
                }
                cells[static_cast<std::size_t>(at)].held = true;
            }
        }
        for (std::size_t c = first; c < cells.size(); ++c)
            slot[static_cast<std::size_t>(cellRows[c])] = -1;
    }
    m_output->WriteText("\n");
    for (const int row : cellRows)
        ++rowStart[static_cast<std::size_t>(row) + 1];
    for (std::size_t row = 0; row < static_cast<std::size_t>(n); ++row)
        rowStart[row + 1] += rowStart[row];
    std::vector<Cell> byRow(cells.size());
    {
        std::vector<std::size_t> fill(rowStart.begin(), rowStart.end() - 1);
        for (std::size_t c = 0; c < cells.size(); ++c)
            byRow[fill[static_cast<std::size_t>(cellRows[c])]++] = cells[c];
    }

    // A run of equations without a coefficient in the listed columns shows as
    // one line of "------" cells.
    bool previousPresent = true;
    std::size_t rowsListed = 0;
    std::size_t rowsLeft = 0;
    for (int j = 0; j < n; ++j) {
        // A dependency of many variables lists as many numbers a row.
        PollStop();
        const auto row = static_cast<std::size_t>(j);
        const Cell* const begin = byRow.data() + rowStart[row];
        const Cell* const end = byRow.data() + rowStart[row + 1];
        bool present = false;
        for (const Cell* cell = begin; cell != end; ++cell)
            present = present || std::fabs(cell->value) > pivot || cell->held;
        if (rowsListed == kReportRows) {
            rowsLeft += present;
            continue;
        }
        rowsListed += present;
        const Cell* cell = begin;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            double value = 0.0;
            if (cell != end && cell->column == i)
                value = (cell++)->value;
            if (present)
                m_output->WriteNumber(value, true);
            else if (previousPresent)
                m_output->WriteCentered("------");
        }
        if (present)
            m_output->WriteText("  " + nameOf(j + 1) + "\n");
        else if (previousPresent)
            m_output->WriteText("\n");
        previousPresent = present;
    }
    if (rowsLeft > 0)
        m_output->WriteText("... and " + std::to_string(rowsLeft) + " more equations with coefficients in these columns\n");
    if (checked > columns.size())
        m_output->WriteText("The table lists the first " + std::to_string(columns.size()) + " of the " +
                            std::to_string(checked) + " variables checked\n");

    // A variable or equation without a coefficient above PIVOT is either
    // absent from the structure or present with small values only.
    std::vector<bool> emptyVariable(static_cast<std::size_t>(n), true);
    std::vector<bool> emptyEquation(static_cast<std::size_t>(n), true);
    std::vector<bool> heldVariable(static_cast<std::size_t>(n), false);
    std::vector<bool> heldEquation(static_cast<std::size_t>(n), false);
    for (int k = 0; k < n; ++k) {
        if ((k & 255) == 0)
            PollStop();
        GetSparseVector(k, rows, values);
        for (std::size_t e = 0; e < rows.size(); ++e) {
            if (std::fabs(values[e]) > pivot) {
                emptyVariable[static_cast<std::size_t>(k)] = false;
                emptyEquation[static_cast<std::size_t>(rows[e])] = false;
            }
        }
        GetGenericVector(k, rows, generic);
        heldVariable[static_cast<std::size_t>(k)] = !rows.empty();
        for (int row : rows)
            heldEquation[static_cast<std::size_t>(row)] = true;
    }
    const std::string pivotText = FormatNumber(pivot);
    // Each kind of note for the first few, then their count.
    struct NoteKind {
        std::size_t count = 0;
        const char* rest;
    };
    NoteKind smallVariables{0, " more solved variables have no coefficient above PIVOT"};
    NoteKind absentVariables{0, " more solved variables do not appear in any equation"};
    NoteKind smallEquations{0, " more equations have no coefficient above PIVOT"};
    NoteKind zeroEquations{0, " more equations are zero"};
    const auto note = [&](NoteKind& kind, const std::function<std::string()>& text) {
        if (kind.count++ < kReportNotes)
            m_output->WriteText(text());
    };
    const auto countRest = [&](const NoteKind& kind) {
        if (kind.count > kReportNotes)
            m_output->WriteText("Note: " + std::to_string(kind.count - kReportNotes) + kind.rest + "\n");
    };
    for (int k = 0; k < n; ++k) {
        if (!emptyVariable[static_cast<std::size_t>(k)])
            continue;
        if (heldVariable[static_cast<std::size_t>(k)])
            note(smallVariables, [&] {
                return "Note: no coefficient of solved variable '" + nameOf(k + 1) + "' exceeds PIVOT = " + pivotText +
                       "\n";
            });
        else
            note(absentVariables,
                 [&] { return "Note: solved variable '" + nameOf(k + 1) + "' does not appear in any equation\n"; });
    }
    countRest(smallVariables);
    countRest(absentVariables);
    for (int j = 0; j < n; ++j) {
        if (!emptyEquation[static_cast<std::size_t>(j)])
            continue;
        const auto equation = [&] {
            return std::to_string(j + 1) + ". equation (corresponding to solved variable '" + nameOf(j + 1) + "')";
        };
        if (heldEquation[static_cast<std::size_t>(j)])
            note(smallEquations,
                 [&] { return "Note: no coefficient of the " + equation() + " exceeds PIVOT = " + pivotText + "\n"; });
        else
            note(zeroEquations, [&] { return "Note: " + equation() + " is zero\n"; });
    }
    countRest(smallEquations);
    countRest(zeroEquations);
}

}  // namespace qor_solver
