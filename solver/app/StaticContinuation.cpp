#include "solver/app/StaticContinuation.h"

#include <algorithm>
#include <cmath>

#include <stdexcept>

#include "language/ParseResults.h"
#include "solver/app/UserInterrupt.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/StopRequest.h"

namespace qor_solver {

namespace {

// Below this argument an exponential is too small to throw a correction
// far; above it no argument rises by more than the logarithm of what Newton
// asks, as circuit simulators limit a junction's voltage.
constexpr double CriticalArgument = 30.0;
// Newton iterations allowed to one step of a homotopy.
constexpr int StepIterations = 40;
constexpr double CorrectionFloor = 1e-10;
// Gmin stepping: from a conductance that swamps junctions at rest, down
// by decades to one that leaves every point as it is.
constexpr double GminStart = 1e-2;
constexpr double GminEnd = 1e-12;
// Pseudo-transient continuation: a capacitance over a pseudo-time step from
// every node, lowered while the steps converge.
constexpr double PseudoStart = 1e-2;
constexpr double PseudoEnd = 1e-12;
constexpr double PseudoLimit = 1e6;
// The least share of a Newton step tried where the full step's equations
// cannot be formed.
constexpr double MinimalShare = 1.0 / 1024.0;
// The least share of a column's greatest entry that a pivot in a sparser
// row may have, as circuit simulators pivot.
constexpr double PivotThreshold = 1e-3;
// EXP stops growing here.
constexpr double ExponentRange = 80.0;
// A start with a junction's argument above this leaves slopes of e^40 IS / VT
// beside the circuit's conductances, which the rounding of the pivots
// does not survive; the methods set out nearer rest.
constexpr double StartArgument = 40.0;
// The iterations a plain or damped Newton iteration is given to halve its
// residual, and to bring back an EXP argument driven past its range.
constexpr int FallingWindow = 20;
constexpr int RangeWindow = 8;

}  // namespace

bool CConvergenceWatch::Going(INonlinearInterface& nonlinear, const std::vector<double>* arguments)
{
    nonlinear.GetResidual(m_residual, m_scale);
    double sum = 0.0;
    for (const double r : m_residual)
        sum += std::fabs(r);
    if (sum < 0.5 * m_best) {
        m_best = sum;
        m_sinceBest = 0;
    } else if (++m_sinceBest >= FallingWindow) {
        return false;
    }
    // An argument that stays put (a constant's EXP) is no junction on its way.
    if (arguments)
        m_arguments = *arguments;
    else
        nonlinear.GetExponentArguments(m_arguments);
    bool outside = false;
    for (std::size_t e = 0; e < m_arguments.size() && !outside; ++e)
        outside = m_arguments[e] > ExponentRange && (e >= m_previous.size() || m_previous[e] != m_arguments[e]);
    m_arguments.swap(m_previous);
    m_outside = outside ? m_outside + 1 : 0;
    return m_outside < RangeWindow;
}

// The equations as one method of continuation changes them: a conductance
// w from every node toward a centre, and the right-hand side at the start
// taken back by a share mu.
class CStaticContinuation::Homotopy final : public TSLEDataInterface<double> {
public:
    explicit Homotopy(INonlinearInterface* nonlinear) : m_base(nonlinear) {}

    void GetRow(double* first, double* last, int k) override
    {
        m_base->GetRow(first, last, k);
        const std::ptrdiff_t size = last - first;
        if (k < static_cast<int>(diagonal.size())) {
            if (k < size)
                first[k] += diagonal[static_cast<std::size_t>(k)];
        } else {
            for (std::size_t i = 0; i < shift.size() && static_cast<std::ptrdiff_t>(i) < size; ++i)
                first[i] += shift[i];
        }
    }
    int GetRowPattern(int k) override
    {
        const bool extra = k < static_cast<int>(diagonal.size()) && diagonal[static_cast<std::size_t>(k)] != 0.0;
        return m_base->GetRowPattern(k) + (extra ? 1 : 0);
    }
    int GetSize() override { return m_base->GetSize(); }
    std::string GetVariableName(int i, int derivativeFlag, int prefixNumber) override
    {
        return m_base->GetVariableName(i, derivativeFlag, prefixNumber);
    }
    void GetSparseVector(int k, std::vector<int>& rows, std::vector<double>& values) override
    {
        if (k >= static_cast<int>(diagonal.size())) {
            TSLEDataInterface<double>::GetSparseVector(k, rows, values);
            return;
        }
        m_base->GetSparseVector(k, rows, values);
        const double d = diagonal[static_cast<std::size_t>(k)];
        if (d == 0.0)
            return;
        const auto at = std::find(rows.begin(), rows.end(), k);
        if (at != rows.end()) {
            values[static_cast<std::size_t>(at - rows.begin())] += d;
        } else {
            rows.push_back(k);
            values.push_back(d);
        }
    }

    // The store's columns at once, the conductances added to their
    // diagonal entries; false where a node that takes one has none.
    bool GetSparseColumns(SparseColumns& columns) override
    {
        SparseColumns base;
        if (!m_base->GetSparseColumns(base))
            return false;
        const std::size_t n = diagonal.size();
        if (base.structure == 0 || base.structure != m_diagonalsFor) {
            m_diagonalAt.assign(n, -1);
            for (std::size_t k = 0; k < n; ++k) {
                for (uint32_t e = base.starts[k]; e < base.starts[k + 1]; ++e) {
                    if (base.rows[e] == static_cast<int>(k))
                        m_diagonalAt[k] = static_cast<std::ptrdiff_t>(e);
                }
            }
            m_diagonalsFor = base.structure;
        }
        m_values.assign(base.values, base.values + base.starts[n]);
        for (std::size_t k = 0; k < n; ++k) {
            if (diagonal[k] == 0.0)
                continue;
            if (m_diagonalAt[k] < 0)
                return false;
            m_values[static_cast<std::size_t>(m_diagonalAt[k])] += diagonal[k];
        }
        columns = {base.starts, base.rows, m_values.data(), base.structure};
        return true;
    }

    // Sets the diagonal and the right-hand side's change for the values x.
    void Set(const std::vector<double>& x)
    {
        for (std::size_t i = 0; i < diagonal.size(); ++i) {
            diagonal[i] = node[i] ? weight : 0.0;
            shift[i] = (node[i] ? -weight * (x[i] - centre[i]) : 0.0) - share * start[i];
        }
    }
    void Clear()
    {
        weight = 0.0;
        share = 0.0;
    }

    std::vector<char> node;       // an across variable, whose equation is a node's
    std::vector<double> diagonal;
    std::vector<double> shift;
    std::vector<double> centre;   // where the conductances lead
    std::vector<double> start;    // the right-hand side at the start
    double weight = 0.0;
    double share = 0.0;

private:
    INonlinearInterface* m_base;
    std::vector<std::ptrdiff_t> m_diagonalAt;  // of each column in the store's columns, or -1
    uint64_t m_diagonalsFor = 0;                // the structure they were found in
    std::vector<double> m_values;
};

unsigned CStaticContinuation::s_tried = CStaticContinuation::AllMethods;

CStaticContinuation::CStaticContinuation(INonlinearInterface* nonlinear, ISLEOutputInterface* output,
                                         ColumnOrderSetting order)
    : m_nonlinear(nonlinear),
      m_homotopy(std::make_unique<Homotopy>(nonlinear)),
      m_n(static_cast<std::size_t>(std::max(static_cast<IHeaderInterface*>(nonlinear)->GetSolvedVariableCount(), 0)))
{
    m_solver = std::make_unique<TSparseSLESolver<double>>(m_homotopy.get(), output, false, false,
                                                          nonlinear->GetControlParameter(cpPivot), order);
    // A singular matrix only fails a trial here: no report is made of it.
    m_solver->SetDiagnosis(TSparseSLESolver<double>::Diagnosis::None);
    // The paths pass near folds, where pivots on the greatest entry alone
    // fill the factors; the plain iteration settles each method's point.
    m_solver->SetPivotThreshold(PivotThreshold);
    // Their conductances can leave a row that many columns share (a supply's
    // node with many switches) the only pivot a column has left.
    m_solver->SetColumnDeferral(true);
    Homotopy& h = *m_homotopy;
    h.node.assign(m_n, 0);
    for (std::size_t j = 0; j < m_n; ++j)
        h.node[j] = m_nonlinear->GetSolvedVariable(static_cast<int>(j)).symbol.kind == skNode ? 1 : 0;
    h.diagonal.assign(m_n, 0.0);
    h.shift.assign(m_n, 0.0);
    h.centre.assign(m_n, 0.0);
    h.start.assign(m_n, 0.0);
}

CStaticContinuation::~CStaticContinuation() = default;

const char* CStaticContinuation::MethodName(Method method)
{
    switch (method) {
    case cmDamped:
        return "damped Newton iterations with a junction limit";
    case cmGmin:
        return "gmin stepping";
    case cmSources:
        return "source stepping";
    case cmPseudoTransient:
        return "pseudo-transient continuation";
    default:
        return "";
    }
}

std::string CStaticContinuation::TriedText()
{
    std::string text;
    for (int m = 0; m < cmCount; ++m) {
        if (m > 0)
            text += m + 1 == cmCount ? " and " : ", ";
        text += MethodName(static_cast<Method>(m));
    }
    return text;
}

void CStaticContinuation::Remember()
{
    m_saved.resize(m_n);
    for (std::size_t j = 0; j < m_n; ++j) {
        const DbSolvedVariable& v = m_nonlinear->GetSolvedVariable(static_cast<int>(j));
        m_saved[j] = {v.value, v.derivative, v.tolerance};
    }
}

bool CStaticContinuation::Evaluate()
{
    m_evaluated = m_nonlinear->EvaluateParameters();
    return m_evaluated;
}

void CStaticContinuation::Move(const std::vector<double>& step, double factor)
{
    const double alpha = m_nonlinear->GetAuxValueRef();
    for (std::size_t j = 0; j < m_n; ++j) {
        DbSolvedVariable& v = m_nonlinear->GetSolvedVariable(static_cast<int>(j));
        const double d = factor * step[j];
        v.value += d;
        v.derivative += alpha * d;
    }
    m_evaluated = false;
    m_argumentsCurrent = false;
}

void CStaticContinuation::SetValues(const std::vector<double>& values)
{
    std::vector<double> step(m_n);
    for (std::size_t j = 0; j < m_n; ++j)
        step[j] = values[j] - m_nonlinear->GetSolvedVariable(static_cast<int>(j)).value;
    Move(step, 1.0);
}

std::vector<double> CStaticContinuation::Values() const
{
    std::vector<double> values(m_n);
    for (std::size_t j = 0; j < m_n; ++j)
        values[j] = m_nonlinear->GetSolvedVariable(static_cast<int>(j)).value;
    return values;
}

bool CStaticContinuation::Newton(int maxit, double eps)
{
    const double limit = m_nonlinear->GetControlParameter(cpFeps) * eps;
    std::vector<double> step(m_n);
    std::vector<double> x;
    for (int iteration = 0; iteration < maxit; ++iteration) {
        if (m_budget <= 0)
            return false;
        PollStop();
        --m_budget;
        ++m_iterations;
        if (!m_evaluated && !Evaluate())
            return false;
        // Those of a full step are at hand from its junction limit.
        if (!m_argumentsCurrent)
            m_nonlinear->GetExponentArguments(m_arguments);
        if (m_watch && iteration > 0 && !m_watch->Going(*m_nonlinear, &m_arguments))
            return false;
        m_nonlinear->CompleteParameters();
        x = Values();
        m_homotopy->Set(x);
        // A solution that overflows fails the trial, not the run.
        try {
            m_lastSingular = !m_solver->DecomposeAndSolve();
        } catch (const qor_utils::user_interrupt&) {
            throw;
        } catch (const std::runtime_error&) {
            return false;
        }
        if (m_lastSingular)
            return false;
        double error = 0.0;
        for (std::size_t j = 0; j < m_n; ++j) {
            const double delta = m_solver->GetSolution(static_cast<int>(j));
            if (!std::isfinite(delta))
                return false;
            step[j] = delta;
            const double scale = std::max(m_scaleFloor[j], std::fabs(x[j]));
            if (std::fabs(delta) >= CorrectionFloor)
                error = std::max(error, std::fabs(delta) / scale);
        }
        // Where the equations cannot be formed (a domain error past the
        // point), the step is cut back until they can: the methods step
        // around what the plain iteration ran into.
        double applied = 1.0;
        Move(step, 1.0);
        while (!Evaluate()) {
            if (applied < MinimalShare)
                return false;
            Move(step, -0.5 * applied);
            applied *= 0.5;
        }
        if (!m_arguments.empty()) {
            m_nonlinear->GetExponentArguments(m_trialArguments);
            double factor = 1.0;
            for (std::size_t e = 0; e < m_arguments.size() && e < m_trialArguments.size(); ++e) {
                const double before = m_arguments[e];
                const double after = m_trialArguments[e];
                const double rise = after - before;
                if (!(after > CriticalArgument && rise > 2.0))
                    continue;
                const double allowed =
                    std::max(CriticalArgument, before > 0.0 ? before + std::log1p(rise) : std::log(after));
                factor = std::min(factor, std::max(allowed - before, 0.0) / rise);
            }
            if (factor < 1.0) {
                Move(step, applied * (factor - 1.0));
                continue;
            }
            m_arguments.swap(m_trialArguments);
            m_argumentsCurrent = true;
        }
        if (applied < 1.0)
            continue;
        if (error <= limit)
            return true;
    }
    return false;
}

bool CStaticContinuation::Damped(int, double eps)
{
    m_homotopy->Clear();
    // Stopped like the plain iteration where it does not converge: the
    // methods after it cost less than its whole allowance.
    CConvergenceWatch watch;
    m_watch = &watch;
    const bool found = Newton(m_budget, eps);
    m_watch = nullptr;
    return found;
}

bool CStaticContinuation::Gmin(int, double eps)
{
    Homotopy& h = *m_homotopy;
    h.Clear();
    std::fill(h.centre.begin(), h.centre.end(), 0.0);
    double g = GminStart;
    h.weight = g;
    std::vector<double> reached = Values();
    // From a start far off (rest, with a string of junctions straight
    // across a source) the first step creeps: each junction's argument
    // rises by the logarithm of what is asked, an iteration at a time.
    while (!Newton(std::max(StepIterations, m_budget / 2), eps)) {
        SetValues(reached);
        g *= 100.0;
        if (g > 1e4 || m_budget <= 0)
            return false;
        h.weight = g;
    }
    reached = Values();
    double factor = 10.0;
    // A step that fails again and again is at a fold of the path, past
    // which the point lies on another branch: the Newton iteration that
    // crosses over creeps there, its steps scaled to the junction that
    // leaps farthest, for longer than a step on the path takes. Each
    // failure in a row that used all it was allowed doubles what the next
    // step is allowed; one that failed sooner (a matrix singular by its
    // values, as a long chain's is off the path) was not short of
    // iterations, so it shortens the step and the next is allowed what a
    // step on the path takes again.
    int allowance = StepIterations;
    while (g > GminEnd) {
        const double next = std::max(g / factor, GminEnd);
        h.weight = next;
        const int before = m_iterations;
        if (Newton(allowance, eps)) {
            reached = Values();
            g = next;
            factor = std::min(factor * 2.0, 10.0);
            allowance = StepIterations;
        } else {
            SetValues(reached);
            factor = std::sqrt(factor);
            allowance = m_iterations - before >= allowance ? 2 * allowance : StepIterations;
            if (factor < 1.01 || m_budget <= 0)
                return false;
        }
    }
    h.Clear();
    return true;
}

bool CStaticContinuation::Sources(int, double eps)
{
    Homotopy& h = *m_homotopy;
    h.Clear();
    if (!Evaluate())
        return false;
    m_nonlinear->CompleteParameters();
    m_nonlinear->GetRow(h.start.data(), h.start.data() + m_n, static_cast<int>(m_n));
    std::vector<double> reached = Values();
    double done = 0.0;
    double stride = 0.125;
    while (done < 1.0) {
        const double next = std::min(1.0, done + stride);
        h.share = 1.0 - next;
        const int before = m_iterations;
        if (Newton(StepIterations, eps)) {
            reached = Values();
            done = next;
            // A step that took most of what it was allowed came near where
            // the path turns steep: the next is no longer.
            if (m_iterations - before <= StepIterations / 2)
                stride = std::min(stride * 2.0, 0.5);
        } else {
            SetValues(reached);
            stride *= 0.25;
            if (stride < 1e-7 || m_budget <= 0)
                return false;
        }
    }
    h.Clear();
    return true;
}

bool CStaticContinuation::PseudoTransient(int, double eps)
{
    Homotopy& h = *m_homotopy;
    h.Clear();
    double c = PseudoStart;
    std::vector<double> reached = Values();
    while (c > PseudoEnd) {
        h.centre = reached;
        h.weight = c;
        if (Newton(StepIterations, eps)) {
            reached = Values();
            c *= 0.25;
        } else {
            SetValues(reached);
            c *= 16.0;
            if (c > PseudoLimit || m_budget <= 0)
                return false;
        }
    }
    h.Clear();
    return true;
}

void CStaticContinuation::BringIntoRange()
{
    const std::vector<double> start = Values();
    if (!Evaluate())
        return;
    m_nonlinear->GetExponentArguments(m_trialArguments);
    // At rest every argument of a junction is 0; one that is not there
    // (a constant's EXP) is left as it stands.
    std::vector<double> toward(m_n, 0.0);
    SetValues(toward);
    std::vector<double> rest;
    if (Evaluate())
        m_nonlinear->GetExponentArguments(rest);
    rest.resize(m_trialArguments.size(), 0.0);
    double highest = 0.0;
    for (std::size_t e = 0; e < m_trialArguments.size(); ++e) {
        if (m_trialArguments[e] > StartArgument && m_trialArguments[e] != rest[e])
            highest = std::max(highest, m_trialArguments[e]);
    }
    const auto within = [&](double share) {
        for (std::size_t j = 0; j < m_n; ++j)
            toward[j] = share * start[j];
        SetValues(toward);
        if (!Evaluate())
            return false;
        m_nonlinear->GetExponentArguments(m_arguments);
        for (std::size_t e = 0; e < m_arguments.size() && e < rest.size(); ++e) {
            if (m_arguments[e] > std::max(CriticalArgument, rest[e]))
                return false;
        }
        return true;
    };
    if (!(highest > 0.0)) {
        SetValues(start);
        return;
    }
    // Toward rest, as far as leaves the farthest junction near the critical
    // argument: nodes volts apart where the supplies are still at 0 (INIT
    // values of some nodes) leave slopes so far apart that no pivot
    // survives the rounding.
    double low = 0.0;
    double high = 1.0;
    double share = CriticalArgument / highest;
    for (int halving = 0; halving < 40 && high - low > 0.05 * high; ++halving) {
        (within(share) ? low : high) = share;
        share = 0.5 * (low + high);
    }
    for (std::size_t j = 0; j < m_n; ++j)
        toward[j] = low * start[j];
    SetValues(toward);
}

CStaticContinuation::Method CStaticContinuation::Find(const std::vector<double>& start, int maxit, double eps,
                                                      double* accumulation, std::size_t accumulationStride,
                                                      const std::function<bool()>& finish)
{
    m_iterations = 0;
    m_failedSingular = true;
    // Ordered at the first point that needs it: one the plain iteration finds
    // costs nothing more.
    if (!m_ordered) {
        m_solver->Order();
        m_ordered = true;
    }
    const auto restore = [&] {
        for (std::size_t j = 0; j < m_n; ++j) {
            DbSolvedVariable& v = m_nonlinear->GetSolvedVariable(static_cast<int>(j));
            v.value = m_saved[j].value;
            v.derivative = m_saved[j].derivative;
            v.tolerance = m_saved[j].tolerance;
            if (accumulation)
                accumulation[j * accumulationStride] = 0.0;
        }
        m_evaluated = false;
        m_argumentsCurrent = false;
    };
    m_scaleFloor.resize(m_n);
    for (std::size_t j = 0; j < m_n; ++j)
        m_scaleFloor[j] = std::min(m_saved[j].tolerance, std::max(1e-9, std::fabs(m_saved[j].value)));
    // Every method sets out from the same start, inside EXP's range.
    restore();
    if (!start.empty())
        SetValues(start);
    BringIntoRange();
    const std::vector<double> from = Values();
    using Attempt = bool (CStaticContinuation::*)(int, double);
    static constexpr Attempt attempts[cmCount] = {&CStaticContinuation::Damped, &CStaticContinuation::Gmin,
                                                  &CStaticContinuation::Sources,
                                                  &CStaticContinuation::PseudoTransient};
    for (int m = 0; m < cmCount; ++m) {
        if ((s_tried & (1u << m)) == 0)
            continue;
        restore();
        SetValues(from);
        m_budget = maxit;
        m_lastSingular = false;
        if (!(this->*attempts[m])(maxit, eps)) {
            m_failedSingular = m_failedSingular && m_lastSingular;
            continue;
        }
        for (std::size_t j = 0; j < m_n; ++j) {
            DbSolvedVariable& v = m_nonlinear->GetSolvedVariable(static_cast<int>(j));
            v.tolerance = std::max(m_saved[j].tolerance, std::fabs(v.value));
            if (accumulation)
                accumulation[j * accumulationStride] = v.value - m_saved[j].value;
        }
        if (finish())
            return static_cast<Method>(m);
    }
    restore();
    return cmNone;
}

void CStaticContinuation::TryOnly(Method method)
{
    s_tried = method == cmNone ? AllMethods : 1u << method;
}

}  // namespace qor_solver
