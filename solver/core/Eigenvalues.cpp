#include "solver/core/Eigenvalues.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "solver/core/Output.h"
#include "solver/core/StopRequest.h"

namespace qor_solver {

namespace {

constexpr double kQrTolerance = 9.094947017729e-13;
constexpr int kMaxSweeps = 500;
constexpr int kExceptionalShiftPeriod = 100;

}  // namespace

void PrintMatrix(IOutputInterface& listing, const CRealMatrix& a, const std::string& title)
{
    listing.WriteSeparator();
    listing.WriteText(title + ":\n\n");
    const int n = a.GetRows();
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (!(a(i, j) < 0.0))
                listing.WriteText(" ");
            listing.WriteFormattedNumber(a(i, j));
            listing.WriteText("\t");
        }
        listing.WriteText("\n");
    }
    listing.WriteText("\n");
}

namespace {

bool AllFinite(const CRealMatrix& a)
{
    for (int i = 0; i < a.GetRows(); ++i) {
        for (int j = 0; j < a.GetRows(); ++j) {
            if (!std::isfinite(a(i, j)))
                return false;
        }
    }
    return true;
}

// Exchanges rows i and j over columns c0 .. c1-1, then columns i and j over
// rows r0 .. r1-1.
void SwapRowsAndColumns(CRealMatrix& a, int i, int j, int r0, int r1, int c0, int c1)
{
    for (int c = c0; c < c1; ++c)
        std::swap(a(i, c), a(j, c));
    for (int r = r0; r < r1; ++r)
        std::swap(a(r, i), a(r, j));
}

// Moves rows that are zero off the diagonal to the bottom (down to hi) and
// columns that are zero off the diagonal to the left (up to lo); their
// diagonal elements are eigenvalues.
void IsolateEigenvalues(CRealMatrix& a, RootList& eigenvalues, int& lo, int& hi)
{
    const int n = a.GetRows();
    lo = 0;
    hi = n;
    for (bool found = true; found && hi > 0;) {
        PollStop();
        found = false;
        for (int j = hi - 1; j >= 0 && !found; --j) {
            bool zero = true;
            for (int c = 0; c < hi && zero; ++c)
                zero = c == j || a(j, c) == 0.0;
            if (!zero)
                continue;
            if (j != hi - 1)
                SwapRowsAndColumns(a, j, hi - 1, 0, hi, 0, n);
            --hi;
            found = true;
        }
    }
    for (bool found = true; found && lo < hi;) {
        PollStop();
        found = false;
        for (int j = lo; j < hi && !found; ++j) {
            bool zero = true;
            for (int r = lo; r < hi && zero; ++r)
                zero = r == j || a(r, j) == 0.0;
            if (!zero)
                continue;
            if (j != lo)
                SwapRowsAndColumns(a, j, lo, 0, hi, lo, n);
            ++lo;
            found = true;
        }
    }
    for (int i = hi; i < n; ++i)
        eigenvalues.emplace_back(a(i, i), 0.0);
    for (int i = 0; i < lo; ++i)
        eigenvalues.emplace_back(a(i, i), 0.0);
}

// Scales row i and column i by powers of 16 until their sums are of the same
// size. After isolation every row and column has a non-zero element off the
// diagonal; a sum of 0 or one that is not finite (overflow) would keep the
// scaling loops turning, so such an index is left alone and a non-finite sum
// fails the whole computation.
bool BalanceMatrix(CRealMatrix& a)
{
    const int n = a.GetRows();
    for (int i = 0; i < n; ++i) {
        for (;;) {
            PollStop();
            double c = 0.0;
            double r = 0.0;
            for (int j = 0; j < n; ++j) {
                if (j == i)
                    continue;
                c += std::fabs(a(j, i));
                r += std::fabs(a(i, j));
            }
            if (!std::isfinite(c) || !std::isfinite(r))
                return false;
            if (c == 0.0 || r == 0.0)
                break;
            const double s = c + r;
            double f = 1.0;
            while (c < r / 16.0) {
                f *= 16.0;
                c *= 256.0;
            }
            while (c > r * 16.0) {
                f *= 0.0625;
                c *= 0.00390625;
            }
            if (!((c + r) / f <= 0.95 * s))
                break;
            const double g = 1.0 / f;
            for (int j = 0; j < n; ++j)
                a(i, j) *= g;
            for (int j = 0; j < n; ++j)
                a(j, i) *= f;
        }
    }
    return true;
}

// Upper Hessenberg form by stabilized elementary similarity transformations.
// Step m subtracts y_i times row m from each row i > m and adds y_i times
// column i to column m, i in order. Done literally the column additions run
// down the columns of the whole matrix; here each row takes all its
// operations at once, along the row, in the same order on every element.
void ReduceToHessenberg(CRealMatrix& a)
{
    const int n = a.GetRows();
    std::vector<double> y(static_cast<std::size_t>(std::max(n, 0)));
    // a(m, m) as the subtraction from row i reads it: before the addition of column i.
    std::vector<double> corner(y.size());
    for (int m = 1; m < n - 1; ++m) {
        PollStop();
        double x = 0.0;
        int pivot = m;
        for (int j = m; j < n; ++j) {
            if (std::fabs(a(j, m - 1)) > x) {
                x = std::fabs(a(j, m - 1));
                pivot = j;
            }
        }
        if (x == 0.0)
            continue;
        if (pivot != m)
            SwapRowsAndColumns(a, pivot, m, 0, n, 0, n);
        for (int i = m + 1; i < n; ++i) {
            y[static_cast<std::size_t>(i)] = a(i, m - 1) / a(m, m - 1);
            a(i, m - 1) = 0.0;
        }
        // Rows up to m take only the column additions; their other elements stay.
        for (int j = 0; j <= m; ++j) {
            double* const row = &a(j, 0);
            double v = row[m];
            for (int i = m + 1; i < n; ++i) {
                corner[static_cast<std::size_t>(i)] = v;
                v += y[static_cast<std::size_t>(i)] * row[i];
            }
            row[m] = v;
        }
        const double* const top = &a(m, 0);
        for (int r = m + 1; r < n; ++r) {
            double* const row = &a(r, 0);
            const double yr = y[static_cast<std::size_t>(r)];
            double v = row[m];
            // Additions of the columns before r read the row as it was.
            for (int i = m + 1; i < r; ++i)
                v += y[static_cast<std::size_t>(i)] * row[i];
            v -= yr * corner[static_cast<std::size_t>(r)];
            for (int j = m + 1; j < n; ++j)
                row[j] -= yr * top[j];
            for (int i = r; i < n; ++i)
                v += y[static_cast<std::size_t>(i)] * row[i];
            row[m] = v;
        }
    }
}

// Double-shift QR iteration on an upper Hessenberg matrix; the eigenvalues
// go to found in the order they split off.
bool QrIterations(CRealMatrix& h, RootList& found, IOutputInterface* listing)
{
    const int n = h.GetRows();
    int nn = n - 1;
    double t = 0.0;
    while (nn >= 0) {
        int its = 1;
        for (;;) {
            PollStop();
            int l = nn;
            while (l > 0 && !(std::fabs(h(l, l - 1)) <= kQrTolerance * (std::fabs(h(l, l)) + std::fabs(h(l - 1, l - 1)))))
                --l;
            double x = h(nn, nn);
            if (l == nn) {
                found.emplace_back(x + t, 0.0);
                nn -= 1;
                break;
            }
            double y = h(nn - 1, nn - 1);
            double w = h(nn, nn - 1) * h(nn - 1, nn);
            if (l == nn - 1) {
                const double p = (x + y) / 2.0;
                const double q = p * p - x * y + w;
                if (q <= 0.0) {
                    const double root = std::sqrt(-q);
                    found.emplace_back(p + t, -root);
                    found.emplace_back(p + t, root);
                } else {
                    const double root = std::sqrt(q);
                    found.emplace_back(p - root + t, 0.0);
                    found.emplace_back(p + root + t, 0.0);
                }
                nn -= 2;
                break;
            }
            if (its > kMaxSweeps)
                return false;
            if (its % kExceptionalShiftPeriod == 0) {
                t += x;
                for (int i = 0; i <= nn; ++i)
                    h(i, i) -= x;
                const double s = std::fabs(h(nn, nn - 1)) + std::fabs(h(nn - 1, nn - 2));
                x = y = 0.75 * s;
                w = -0.4375 * s * s;
            }
            int m = nn - 2;
            double p = 0.0;
            double q = 0.0;
            double r = 0.0;
            double z = 0.0;
            for (;; --m) {
                z = h(m, m);
                r = x - z;
                const double s = y - z;
                p = (r * s - w) / h(m + 1, m) + h(m, m + 1);
                q = h(m + 1, m + 1) - z - r - s;
                r = h(m + 2, m + 1);
                const double scale = 1.0 / (std::fabs(p) + std::fabs(q) + std::fabs(r));
                p *= scale;
                q *= scale;
                r *= scale;
                if (m == l)
                    break;
                if (std::fabs(h(m, m - 1)) * (std::fabs(q) + std::fabs(r))
                    <= kQrTolerance * std::fabs(p) * (std::fabs(h(m - 1, m - 1)) + std::fabs(z) + std::fabs(h(m + 1, m + 1))))
                    break;
            }
            for (int i = m + 2; i <= nn; ++i) {
                h(i, i - 2) = 0.0;
                if (i >= m + 3)
                    h(i, i - 3) = 0.0;
            }
            for (int k = m; k < nn; ++k) {
                const bool notLast = k != nn - 1;
                if (k != m) {
                    p = h(k, k - 1);
                    q = h(k + 1, k - 1);
                    r = notLast ? h(k + 2, k - 1) : 0.0;
                    x = std::fabs(p) + std::fabs(q) + std::fabs(r);
                    if (x == 0.0)
                        continue;
                    p /= x;
                    q /= x;
                    r /= x;
                }
                double s = std::sqrt(p * p + q * q + r * r);
                if (p < 0.0)
                    s = -s;
                if (k == m) {
                    if (l != m)
                        h(k, k - 1) = -h(k, k - 1);
                } else {
                    h(k, k - 1) = -s * x;
                }
                p += s;
                x = p / s;
                y = q / s;
                z = r / s;
                q = q / p;
                r = r / p;
                for (int j = k; j <= nn; ++j) {
                    p = h(k, j) + q * h(k + 1, j);
                    if (notLast) {
                        p += r * h(k + 2, j);
                        h(k + 2, j) -= p * z;
                    }
                    h(k + 1, j) -= p * y;
                    h(k, j) -= p * x;
                }
                const int last = std::min(nn, k + 3);
                for (int i = l; i <= last; ++i) {
                    p = x * h(i, k) + y * h(i, k + 1);
                    if (notLast) {
                        p += z * h(i, k + 2);
                        h(i, k + 2) -= p * r;
                    }
                    h(i, k + 1) -= p * q;
                    h(i, k) -= p;
                }
            }
            if (listing) {
                listing->WriteText("Iteration #" + std::to_string(its) + "\n");
                PrintMatrix(*listing, h, "matrix after one step of QR transform");
            }
            its += 1;
        }
    }
    return true;
}

}  // namespace

bool ComputeEigenvalues(const CRealMatrix& matrix, RootList& eigenvalues, IOutputInterface* listing)
{
    CRealMatrix a = matrix;
    const int n = a.GetRows();
    a.Resize(n, n);
    // An infinite element (a polynomial whose leading coefficient evaluated
    // to 0, an overflowing pencil) has no eigenvalues to speak of and would
    // keep the balancing from ending.
    if (!AllFinite(a))
        return false;
    int lo = 0;
    int hi = 0;
    IsolateEigenvalues(a, eigenvalues, lo, hi);
    const int size = hi - lo;
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j)
            a(i, j) = a(lo + i, lo + j);
    }
    a.Resize(size, size);
    if (listing)
        PrintMatrix(*listing, a, "matrix after eigenvalue isolation");
    if (!BalanceMatrix(a))
        return false;
    if (listing)
        PrintMatrix(*listing, a, "matrix after balancing");
    ReduceToHessenberg(a);
    if (listing)
        PrintMatrix(*listing, a, "matrix after Hessenberg reduction");
    RootList found;
    if (!QrIterations(a, found, listing))
        return false;
    eigenvalues.insert(eigenvalues.end(), found.begin(), found.end());
    return true;
}

bool PolynomialRoots(RootList& roots, const std::vector<double>& coefficients, IOutputInterface* listing)
{
    roots.clear();
    // A highest coefficient of 0 would put infinite values into the companion
    // matrix; the polynomial is of lower degree.
    auto degree = static_cast<int>(coefficients.size()) - 1;
    while (degree > 0 && coefficients[static_cast<std::size_t>(degree)] == 0.0)
        --degree;
    const int m = std::max(degree, 0);
    CRealMatrix companion(m, m);
    const double leading = m > 0 ? coefficients[static_cast<std::size_t>(m)] : 1.0;
    for (int j = 0; j < m; ++j)
        companion(m - 1, j) = -coefficients[static_cast<std::size_t>(j)] / leading;
    for (int i = 0; i + 1 < m; ++i)
        companion(i, i + 1) = 1.0;
    return ComputeEigenvalues(companion, roots, listing);
}

}  // namespace qor_solver
