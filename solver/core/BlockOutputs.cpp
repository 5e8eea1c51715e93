// The outputs of the blocks at the start of a transient: a run starts from
// the values the solved variables hold (zero, INIT values or an earlier
// run's), and an output that a block computes from them alone is solved for
// here, so that the first listed row shows what the equations give there.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "solver/core/DatabaseSupport.h"
#include "solver/core/Formulation.h"
#include "solver/core/SolverDatabase.h"

namespace qor_solver {

namespace {

// Corrections below this do not count toward the relative error, as in the
// Newton iterations of the steps.
constexpr double CorrectionFloor = 1e-10;
// The outputs are solved as one full matrix, 8 MB at this size; more stay as
// they are.
constexpr std::size_t MaxSettledOutputs = 1000;

// Solves a x = b in place (a row by row, n x n) by elimination with partial
// pivoting; false when a pivot is zero or not finite.
bool SolveDense(std::vector<double>& a, std::vector<double>& b, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t pivot = k;
        for (std::size_t i = k + 1; i < n; ++i) {
            if (std::fabs(a[i * n + k]) > std::fabs(a[pivot * n + k]))
                pivot = i;
        }
        const double p = a[pivot * n + k];
        if (p == 0.0 || !std::isfinite(p))
            return false;
        if (pivot != k) {
            std::swap_ranges(a.begin() + static_cast<std::ptrdiff_t>(k * n),
                             a.begin() + static_cast<std::ptrdiff_t>(k * n + n),
                             a.begin() + static_cast<std::ptrdiff_t>(pivot * n));
            std::swap(b[k], b[pivot]);
        }
        for (std::size_t i = k + 1; i < n; ++i) {
            const double factor = a[i * n + k] / p;
            if (factor == 0.0)
                continue;
            for (std::size_t j = k; j < n; ++j)
                a[i * n + j] -= factor * a[k * n + j];
            b[i] -= factor * b[k];
        }
    }
    for (std::size_t k = n; k-- > 0;) {
        double sum = b[k];
        for (std::size_t j = k + 1; j < n; ++j)
            sum -= a[k * n + j] * b[j];
        b[k] = sum / a[k * n + k];
        if (!std::isfinite(b[k]))
            return false;
    }
    return true;
}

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

bool CSolverDatabase::SettleBlockOutputs(double limit)
{
    const std::vector<int> outputs = AlgebraicBlockOutputs();
    const std::size_t m = outputs.size();
    if (m == 0 || m > MaxSettledOutputs)
        return false;
    const std::size_t n = m_solved.size() - 1;
    std::vector<int> slot(m_solved.size(), -1);
    std::vector<DbSolvedVariable> kept(m);
    for (std::size_t j = 0; j < m; ++j) {
        slot[static_cast<std::size_t>(outputs[j])] = static_cast<int>(j);
        kept[j] = m_solved[static_cast<std::size_t>(outputs[j])];
    }
    const auto restore = [&] {
        for (std::size_t j = 0; j < m; ++j)
            m_solved[static_cast<std::size_t>(outputs[j])] = kept[j];
        EvaluateParameters();
        return false;
    };
    const int maxit = std::clamp(SaturateToInt32(GetControlParameter(cpDcMaxIt)), 1, 1000);
    std::vector<double> matrix(m * m);
    std::vector<double> rightSide(n);
    std::vector<double> correction(m);
    for (int iteration = 0; iteration < maxit; ++iteration) {
        // Newton on the blocks' rows alone: every other value, and every
        // derivative, is held as the run starts from it.
        std::fill(matrix.begin(), matrix.end(), 0.0);
        for (std::size_t j = 0; j < m; ++j) {
            for (int t = m_termHeads[static_cast<std::size_t>(outputs[j])]; t >= 0;
                 t = m_terms[static_cast<std::size_t>(t)].next) {
                const EquationTerm& term = m_terms[static_cast<std::size_t>(t)];
                const int i = term.row > 0 ? slot[static_cast<std::size_t>(term.row)] : -1;
                if (i < 0 || (term.kind & (tkDerivative | tkExcitation)))
                    continue;
                const double c = m_parameters[static_cast<std::size_t>(term.coefficient)].value;
                double& entry = matrix[static_cast<std::size_t>(i) * m + j];
                entry = (term.kind & tkSubtract) ? entry - c : entry + c;
            }
        }
        GetRow(rightSide.data(), rightSide.data() + n, static_cast<int>(n));
        for (std::size_t i = 0; i < m; ++i)
            correction[i] = rightSide[static_cast<std::size_t>(outputs[i]) - 1];
        if (!SolveDense(matrix, correction, m))
            return restore();
        double error = 0.0;
        for (std::size_t j = 0; j < m; ++j) {
            const double delta = correction[j];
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
