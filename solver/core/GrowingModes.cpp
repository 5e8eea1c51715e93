#include "solver/core/GrowingModes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "solver/core/DenseMatrix.h"
#include "solver/core/Eigenvalues.h"
#include "solver/core/SLEDataInterface.h"
#include "solver/core/SparseSolver.h"

namespace qor_solver {

namespace {

// A Ritz value stands as an eigenvalue where its residual is below this
// share of it.
constexpr double ResidualShare = 1e-6;
// A growing eigenvalue stands where its error, as the residual bounds it,
// is below this share of its real part.
constexpr double UncertainShare = 0.1;
// The rounding of the operator leaves every Ritz value uncertain by at
// least this share of the largest, even where the iteration closes an
// invariant subspace.
constexpr double RoundingShare = 1e-8;
// A basis vector whose norm falls below this share of the vector it came
// from closes an invariant subspace: its Ritz values are exact.
constexpr double BreakdownShare = 1e-12;
// GrowthKeepingStep looks from this share of the mode's time up to
// MaxReach of it, each step FactorPerTrial longer than the one before.
constexpr double LeastReach = 1e-6;
constexpr double MaxReach = 0.5;
constexpr double FactorPerTrial = 1.25;
constexpr int NewtonIterations = 20;

// G + shift C by columns, and a right-hand side, for the sparse solver.
class CShiftedPencil final : public TSLEDataInterface<double> {
public:
    CShiftedPencil(const Linearisation& linearisation, double shift)
        : rightHandSide(static_cast<std::size_t>(linearisation.size), 0.0), m_linearisation(linearisation),
          m_shift(shift)
    {
    }
    void GetRow(double* first, double* last, int k) override
    {
        std::fill(first, last, 0.0);
        if (k == m_linearisation.size) {
            std::copy(rightHandSide.begin(), rightHandSide.begin() + (last - first), first);
            return;
        }
        for (uint32_t e = m_linearisation.starts[k]; e < m_linearisation.starts[k + 1]; ++e)
            first[m_linearisation.rows[e]] = Entry(e);
    }
    int GetRowPattern(int k) override
    {
        return k < m_linearisation.size ? static_cast<int>(m_linearisation.starts[k + 1] - m_linearisation.starts[k])
                                        : m_linearisation.size;
    }
    int GetSize() override { return m_linearisation.size; }
    std::string GetVariableName(int, int, int) override { return {}; }
    void GetSparseVector(int k, std::vector<int>& rows, std::vector<double>& values) override
    {
        rows.clear();
        values.clear();
        if (k == m_linearisation.size) {
            for (std::size_t i = 0; i < rightHandSide.size(); ++i) {
                if (rightHandSide[i] != 0.0) {
                    rows.push_back(static_cast<int>(i));
                    values.push_back(rightHandSide[i]);
                }
            }
            return;
        }
        for (uint32_t e = m_linearisation.starts[k]; e < m_linearisation.starts[k + 1]; ++e) {
            rows.push_back(m_linearisation.rows[e]);
            values.push_back(Entry(e));
        }
    }

    std::vector<double> rightHandSide;

private:
    double Entry(uint32_t e) const { return m_linearisation.g[e] + m_shift * m_linearisation.c[e]; }

    const Linearisation& m_linearisation;
    double m_shift;
};

double Dot(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += a[i] * b[i];
    return sum;
}

// An eigenvector of the m x m Hessenberg matrix for its eigenvalue theta, by
// two steps of inverse iteration; normalised.
std::vector<Complex> RitzVector(const CRealMatrix& h, int m, Complex theta)
{
    // The shift slightly off theta keeps the matrix regular.
    const double scale = std::max(Abs(theta), 1e-300);
    const Complex shifted = theta + Complex(scale * 1e-10, scale * 1e-10);
    std::vector<Complex> y(static_cast<std::size_t>(m), Complex(1.0));
    for (int pass = 0; pass < 2; ++pass) {
        const auto size = static_cast<std::size_t>(m);
        std::vector<std::vector<Complex>> a(size, std::vector<Complex>(size));
        for (int i = 0; i < m; ++i) {
            for (int j = 0; j < m; ++j)
                a[i][j] = Complex(h(i, j)) - (i == j ? shifted : Complex());
        }
        std::vector<Complex> b = y;
        for (int k = 0; k < m; ++k) {
            int pivot = k;
            for (int i = k + 1; i < m; ++i) {
                if (Abs(a[i][k]) > Abs(a[pivot][k]))
                    pivot = i;
            }
            std::swap(a[k], a[pivot]);
            std::swap(b[k], b[pivot]);
            if (a[k][k].IsZero())
                a[k][k] = Complex(scale * 1e-16);
            for (int i = k + 1; i < m; ++i) {
                const Complex f = a[i][k] / a[k][k];
                for (int j = k; j < m; ++j)
                    a[i][j] -= f * a[k][j];
                b[i] -= f * b[k];
            }
        }
        for (int k = m - 1; k >= 0; --k) {
            Complex sum = b[k];
            for (int j = k + 1; j < m; ++j)
                sum -= a[k][j] * y[j];
            y[k] = sum / a[k][k];
        }
        double norm = 0.0;
        for (const Complex& value : y)
            norm += value.re * value.re + value.im * value.im;
        norm = std::sqrt(norm);
        if (!(norm > 0.0) || !std::isfinite(norm))
            return {};
        for (Complex& value : y)
            value = value / norm;
    }
    return y;
}

}  // namespace

RootList GrowingModes(const Linearisation& linearisation, double shift, const std::vector<double>& scales,
                      int dimension, double minPivot)
{
    const int n = linearisation.size;
    const auto size = static_cast<std::size_t>(n);
    if (n <= 0 || dimension <= 0 || scales.size() != size)
        return {};
    CShiftedPencil pencil(linearisation, shift);
    TSparseSLESolver<double> solver(&pencil, nullptr, false, false, minPivot);
    solver.Order();
    if (!solver.DecomposeAndSolve())
        return {};
    // In the variables over their scales: y = D^-1 (G + shift C)^-1 C D v.
    std::vector<double> product(size);
    const auto apply = [&](const std::vector<double>& v, std::vector<double>& y) {
        std::fill(product.begin(), product.end(), 0.0);
        for (int k = 0; k < n; ++k) {
            const double x = v[static_cast<std::size_t>(k)] * scales[static_cast<std::size_t>(k)];
            if (x == 0.0)
                continue;
            for (uint32_t e = linearisation.starts[k]; e < linearisation.starts[k + 1]; ++e)
                product[static_cast<std::size_t>(linearisation.rows[e])] += linearisation.c[e] * x;
        }
        solver.SolveWithFactors(product);
        for (std::size_t j = 0; j < size; ++j)
            y[j] = product[j] / scales[j];
    };
    const int m = std::min(dimension, n);
    std::vector<std::vector<double>> basis;
    basis.reserve(static_cast<std::size_t>(m) + 1);
    std::vector<double> start(size);
    for (std::size_t j = 0; j < size; ++j)
        start[j] = GenericValue(j) - 1.5;
    // One application first: the start then lies where the operator maps,
    // clear of the algebraic variables' infinite modes.
    std::vector<double> w(size);
    apply(start, w);
    double norm = std::sqrt(Dot(w, w));
    if (!(norm > 0.0) || !std::isfinite(norm))
        return {};
    for (double& value : w)
        value /= norm;
    basis.push_back(w);
    CRealMatrix h(m + 1, m);
    int built = 0;
    for (int j = 0; j < m; ++j) {
        apply(basis[static_cast<std::size_t>(j)], w);
        const double before = std::sqrt(Dot(w, w));
        if (!std::isfinite(before))
            return {};
        // Gram-Schmidt twice keeps the basis orthogonal.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i <= j; ++i) {
                const std::vector<double>& v = basis[static_cast<std::size_t>(i)];
                const double c = Dot(v, w);
                h(i, j) += c;
                for (std::size_t r = 0; r < size; ++r)
                    w[r] -= c * v[r];
            }
        }
        norm = std::sqrt(Dot(w, w));
        built = j + 1;
        h(j + 1, j) = norm;
        if (!(norm > BreakdownShare * before)) {
            h(j + 1, j) = 0.0;
            break;
        }
        for (double& value : w)
            value /= norm;
        basis.push_back(w);
    }
    CRealMatrix square(built, built);
    for (int i = 0; i < built; ++i) {
        for (int j = 0; j < built; ++j)
            square(i, j) = h(i, j);
    }
    RootList ritz;
    if (!ComputeEigenvalues(square, ritz, nullptr))
        return {};
    const double beyond = std::fabs(h(built, built - 1));
    double largest = 0.0;
    for (const Complex& theta : ritz)
        largest = std::max(largest, Abs(theta));
    RootList growing;
    for (const Complex& theta : ritz) {
        if (theta.im < 0.0 || !(Abs(theta) > 0.0))
            continue;
        const Complex lambda = Complex(shift) - Complex(1.0) / theta;
        if (!(lambda.re > 0.0))
            continue;
        const std::vector<Complex> y = RitzVector(square, built, theta);
        if (y.empty())
            continue;
        // The residual r bounds the Ritz value's error, and r / |theta|^2
        // that of lambda: a Ritz value near 0 (an infinite eigenvalue, or
        // one far from the shift) says little of lambda's sign.
        const double residual = std::max(beyond * Abs(y.back()), RoundingShare * largest);
        const double uncertainty = residual / (Abs(theta) * Abs(theta));
        if (!(residual <= ResidualShare * Abs(theta)) || !(uncertainty <= UncertainShare * lambda.re))
            continue;
        growing.push_back(lambda);
    }
    std::sort(growing.begin(), growing.end(),
              [&](const Complex& a, const Complex& b) { return Abs(a - Complex(shift)) < Abs(b - Complex(shift)); });
    return growing;
}

double GrowthKeepingStep(Complex lambda, int order)
{
    const double size = Abs(lambda);
    if (!(lambda.re > 0.0) || !std::isfinite(size))
        return HUGE_VAL;
    const int k = std::max(order, 1);
    // A mode y' = λ y at constant steps h: sum_{j=1..k} w^j / j = hλ with
    // w = 1 - 1 / ζ, ζ the growth per step. Its principal root is followed
    // from the shortest step up.
    double h = LeastReach / size;
    double kept = h;
    Complex w = lambda * h;
    for (;;) {
        const Complex z = lambda * h;
        for (int it = 0; it < NewtonIterations; ++it) {
            Complex value = -z;
            Complex slope;
            Complex power(1.0);
            for (int j = 1; j <= k; ++j) {
                slope += power;
                power *= w;
                value += power / static_cast<double>(j);
            }
            if (slope.IsZero())
                break;
            const Complex delta = value / slope;
            w -= delta;
            if (Abs(delta) <= 1e-15 * Abs(w))
                break;
        }
        const double growth = -std::log(Abs(Complex(1.0) - w));
        if (!(growth >= 0.5 * z.re))
            return kept;
        kept = h;
        if (h * size >= MaxReach * (1.0 - 1e-12))
            return kept;
        const double next = std::min(h * FactorPerTrial, MaxReach / size);
        w = w * (next / h);
        h = next;
    }
}

}  // namespace qor_solver
