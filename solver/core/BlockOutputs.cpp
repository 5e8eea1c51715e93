// The outputs of the blocks at the start of a transient: a run starts from
// the values the solved variables hold (zero, INIT values or an earlier
// run's), and an output that a block computes from them alone is solved for
// here, so that the first listed row shows what the equations give there.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "solver/core/DatabaseSupport.h"
#include "solver/core/Formulation.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/SparseSolver.h"

namespace qor_solver {

namespace {

// Corrections below this do not count toward the relative error, as in the
// Newton iterations of the steps.
constexpr double CorrectionFloor = 1e-10;

// The Newton matrix of the blocks' rows in their outputs, column by column as
// the sparse solver reads it, and the rows' residuals as its right-hand side.
// The columns keep every entry that has a term, so their structure stays from
// one iteration to the next.
class BlockOutputSystem final : public TSLEDataInterface<double> {
public:
    explicit BlockOutputSystem(std::size_t m) : m_size(m), m_starts(m + 1, 0), m_rightSide(m, 0.0) {}

    // Starts column j (in order): its entries follow through Add.
    void BeginColumn(std::size_t j)
    {
        m_starts[j] = m_rows.size();
        m_starts[j + 1] = m_rows.size();
    }
    // Adds c to row i of column j, the column begun last; place holds where
    // each row was entered last, in this column or before.
    void Add(std::size_t j, int i, double c, std::vector<std::size_t>& place)
    {
        const auto row = static_cast<std::size_t>(i);
        const std::size_t at = place[row];
        if (at < m_starts[j] || at >= m_rows.size() || m_rows[at] != i) {
            place[row] = m_rows.size();
            m_rows.push_back(i);
            m_values.push_back(0.0);
        }
        m_values[place[row]] += c;
        m_starts[j + 1] = m_rows.size();
    }
    void Clear()
    {
        m_rows.clear();
        m_values.clear();
    }
    std::vector<double>& RightSide() { return m_rightSide; }

    void GetRow(double* first, double* last, int k) override
    {
        std::fill(first, last, 0.0);
        const auto size = static_cast<std::size_t>(last - first);
        if (static_cast<std::size_t>(k) == m_size) {
            std::copy_n(m_rightSide.begin(), std::min(size, m_size), first);
            return;
        }
        for (std::size_t e = m_starts[static_cast<std::size_t>(k)]; e < m_starts[static_cast<std::size_t>(k) + 1]; ++e)
            if (static_cast<std::size_t>(m_rows[e]) < size)
                first[m_rows[e]] = m_values[e];
    }
    int GetRowPattern(int k) override
    {
        return static_cast<int>(m_starts[static_cast<std::size_t>(k) + 1] - m_starts[static_cast<std::size_t>(k)]);
    }
    int GetSize() override { return static_cast<int>(m_size); }
    std::string GetVariableName(int, int, int) override { return {}; }
    void GetSparseVector(int k, std::vector<int>& rows, std::vector<double>& values) override
    {
        const auto begin = static_cast<std::ptrdiff_t>(m_starts[static_cast<std::size_t>(k)]);
        const auto end = static_cast<std::ptrdiff_t>(m_starts[static_cast<std::size_t>(k) + 1]);
        rows.assign(m_rows.begin() + begin, m_rows.begin() + end);
        values.assign(m_values.begin() + begin, m_values.begin() + end);
    }

private:
    std::size_t m_size;
    std::vector<std::size_t> m_starts;
    std::vector<int> m_rows;
    std::vector<double> m_values;
    std::vector<double> m_rightSide;
};

}  // namespace

std::vector<char> CSolverDatabase::BlockOutputMarks() const
{
    const int n = static_cast<int>(m_solved.size()) - 1;
    // 1: a candidate; 2: its row reads a derivative, which the run does not
    // know at its start (derivatives start at 0, a LOADed output kept the
    // value the derivatives gave it); 4: its row holds the output itself.
    std::vector<char> marks(m_solved.size(), 0);
    bool any = false;
    for (const DbBlock& block : m_blocks) {
        if ((block.type == btBS || block.type == btBD || block.type == btBO) && block.output > 0 &&
            block.output <= n) {
            marks[static_cast<std::size_t>(block.output)] = 1;
            any = true;
        }
    }
    if (!any)
        return marks;
    for (std::size_t column = 0; column < m_termHeads.size(); ++column) {
        for (int t = m_termHeads[column]; t >= 0; t = m_terms[static_cast<std::size_t>(t)].next) {
            const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
            if (term.row <= 0 || term.row > n || (term.kind & tkExcitation))
                continue;
            char& mark = marks[static_cast<std::size_t>(term.row)];
            if (!mark)
                continue;
            const bool rightSide = column == static_cast<std::size_t>(n) + 1;
            if (rightSide ? (term.kind & tkTimesValue) && (term.kind & tkOfDerivative) : (term.kind & tkDerivative))
                mark |= 2;
            else if (!rightSide && column == static_cast<std::size_t>(term.row))
                mark |= 4;
        }
    }
    return marks;
}

std::vector<int> CSolverDatabase::AlgebraicBlockOutputs() const
{
    const std::vector<char> marks = BlockOutputMarks();
    std::vector<int> outputs;
    for (std::size_t y = 1; y < marks.size(); ++y) {
        if (marks[y] == (1 | 4))
            outputs.push_back(static_cast<int>(y));
    }
    return outputs;
}

std::vector<int> CSolverDatabase::DerivativeBlockOutputs() const
{
    const std::vector<char> marks = BlockOutputMarks();
    std::vector<int> outputs;
    for (std::size_t y = 1; y < marks.size(); ++y) {
        if ((marks[y] & 1) && (marks[y] & 2))
            outputs.push_back(static_cast<int>(y) - 1);
    }
    return outputs;
}

std::vector<char> CSolverDatabase::ValueRoles() const
{
    return ValueRolesAndFixings(nullptr);
}

std::vector<char> CSolverDatabase::ValueRolesAndFixings(std::vector<std::array<int32_t, 2>>* fixings,
                                                        bool throughStates) const
{
    if (m_solved.empty())
        return {};
    const std::size_t n = m_solved.size() - 1;
    // Each row's variables, and whether it reads a derivative.
    std::vector<std::vector<int32_t>> columnsOf(n + 1);
    std::vector<char> dynamic(n + 1, 0);
    std::vector<char> roles(n, vrOther);
    for (std::size_t column = 1; column < m_termHeads.size(); ++column) {
        const bool rightSide = column == n + 1;
        for (int t = m_termHeads[column]; t >= 0; t = m_terms[static_cast<std::size_t>(t)].next) {
            const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
            if (term.row <= 0 || static_cast<std::size_t>(term.row) > n || (term.kind & tkExcitation))
                continue;
            const auto row = static_cast<std::size_t>(term.row);
            if (rightSide ? (term.kind & tkTimesValue) && (term.kind & tkOfDerivative) : (term.kind & tkDerivative))
                dynamic[row] = 1;
            if (!rightSide && (term.kind & tkDerivative))
                roles[column - 1] = vrState;
            if (rightSide && (term.kind & tkTimesValue) && (term.kind & tkOfDerivative) && term.extra > 0 &&
                static_cast<std::size_t>(term.extra) <= n)
                roles[static_cast<std::size_t>(term.extra) - 1] = vrState;
            std::vector<int32_t>& columns = columnsOf[row];
            if (!rightSide && (columns.empty() || columns.back() != static_cast<int32_t>(column)))
                columns.push_back(static_cast<int32_t>(column));
        }
    }
    std::vector<std::vector<int32_t>> rowsOf(n + 1);
    std::vector<int32_t> open(n + 1, 0);
    for (std::size_t row = 1; row <= n; ++row) {
        std::vector<int32_t>& columns = columnsOf[row];
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        open[row] = static_cast<int32_t>(columns.size());
        for (const int32_t column : columns)
            rowsOf[static_cast<std::size_t>(column)].push_back(static_cast<int32_t>(row));
    }
    // A row that reads no derivative and only one variable not yet fixed
    // fixes it; each variable is fixed once, so the work is that of the terms.
    std::vector<char> fixed(n + 1, 0);
    std::vector<int32_t> ready;
    for (std::size_t row = 1; row <= n; ++row) {
        if (!dynamic[row] && open[row] == 1)
            ready.push_back(static_cast<int32_t>(row));
    }
    // A value known: each equation it leaves with one value open is ready
    // to fix that one.
    const auto know = [&](std::size_t column) {
        fixed[column] = 1;
        for (const int32_t other : rowsOf[column]) {
            const auto o = static_cast<std::size_t>(other);
            if (--open[o] == 1 && !dynamic[o])
                ready.push_back(other);
        }
    };
    const auto settle = [&] {
        while (!ready.empty()) {
            const auto row = static_cast<std::size_t>(ready.back());
            ready.pop_back();
            if (open[row] != 1)
                continue;
            for (const int32_t column : columnsOf[row]) {
                if (fixed[static_cast<std::size_t>(column)])
                    continue;
                if (fixings)
                    fixings->push_back({static_cast<int32_t>(row), column});
                know(static_cast<std::size_t>(column));
            }
        }
    };
    settle();
    for (std::size_t j = 1; j <= n; ++j) {
        if (fixed[j])
            roles[j - 1] = vrTimeAlone;
    }
    // With the states counted as known, the rows go on to fix the values
    // that follow from them and the time, which keep their role.
    if (fixings && throughStates) {
        for (std::size_t column = 1; column <= n; ++column) {
            if (roles[column - 1] == vrState)
                know(column);
        }
        settle();
    }
    return roles;
}

bool CSolverDatabase::SettleBlockOutputs(double limit)
{
    const std::vector<int> outputs = AlgebraicBlockOutputs();
    const std::size_t m = outputs.size();
    if (m == 0)
        return false;
    const std::size_t n = m_solved.size() - 1;
    std::vector<int> slot(m_solved.size(), -1);
    std::vector<DbSolvedVariable> kept(m);
    for (std::size_t j = 0; j < m; ++j) {
        slot[static_cast<std::size_t>(outputs[j])] = static_cast<int>(j);
        kept[j] = m_solved[static_cast<std::size_t>(outputs[j])];
    }
    // A settling that fails leaves nothing: what its evaluations reported
    // is about values the run never takes.
    const CHeldMessages held(m_output);
    const auto restore = [&] {
        for (std::size_t j = 0; j < m; ++j)
            m_solved[static_cast<std::size_t>(outputs[j])] = kept[j];
        EvaluateParameters();
        return false;
    };
    const int maxit = std::clamp(SaturateToInt32(GetControlParameter(cpDcMaxIt)), 1, 1000);
    BlockOutputSystem system(m);
    // Any pivot that is not zero serves, as in a full elimination.
    TSparseSLESolver<double> solver(&system, nullptr, false, false, 0.0);
    // A singular system only fails the attempt: no diagnosis, whose Stop
    // would be taken below for a correction that is not finite.
    solver.SetDiagnosis(TSparseSLESolver<double>::Diagnosis::None);
    std::vector<std::size_t> place(m, 0);
    std::vector<double> rightSide(n);
    std::vector<double>& correction = system.RightSide();
    for (int iteration = 0; iteration < maxit; ++iteration) {
        // Newton on the blocks' rows alone: every other value, and every
        // derivative, is held as the run starts from it.
        system.Clear();
        for (std::size_t j = 0; j < m; ++j) {
            system.BeginColumn(j);
            for (int t = m_termHeads[static_cast<std::size_t>(outputs[j])]; t >= 0;
                 t = m_terms[static_cast<std::size_t>(t)].next) {
                const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
                const int i = term.row > 0 ? slot[static_cast<std::size_t>(term.row)] : -1;
                if (i < 0 || (term.kind & (tkDerivative | tkExcitation)))
                    continue;
                const double c = m_parameters[static_cast<std::size_t>(term.coefficient)].value;
                system.Add(j, i, (term.kind & tkSubtract) ? -c : c, place);
            }
        }
        GetRow(rightSide.data(), rightSide.data() + n, static_cast<int>(n));
        for (std::size_t i = 0; i < m; ++i)
            correction[i] = rightSide[static_cast<std::size_t>(outputs[i]) - 1];
        if (iteration == 0)
            solver.Order();
        bool solved = false;
        try {
            solved = solver.DecomposeAndSolve();
        } catch (const std::runtime_error&) {
            solved = false;  // a correction that is not finite
        }
        if (!solved)
            return restore();
        double error = 0.0;
        for (std::size_t j = 0; j < m; ++j) {
            const double delta = solver.GetSolution(static_cast<int>(j));
            correction[j] = delta;
            if (std::fabs(delta) >= CorrectionFloor)
                error = std::max(error, std::fabs(delta) / m_solved[static_cast<std::size_t>(outputs[j])].tolerance);
        }
        // Outputs that already agree with the equations are left to the bit.
        if (iteration == 0 && error <= limit)
            return false;
        for (std::size_t j = 0; j < m; ++j) {
            DbSolvedVariable& v = m_solved[static_cast<std::size_t>(outputs[j])];
            v.value += correction[j];
            v.tolerance = std::max(v.tolerance, std::fabs(v.value));
        }
        if (!EvaluateParameters())
            return restore();
        if (error <= limit)
            return true;
    }
    return restore();
}

}  // namespace qor_solver
