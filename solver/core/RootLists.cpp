/*
 * Works on lists of complex roots and real polynomials held in the caller's vectors, and keeps no
 * state of its own. Sorting, cancelling, partial fractions and merging all compare roots by one
 * relative test of 1e-12, so they agree on what a multiple root is. The partial-fraction and
 * merging steps read the order of a term from its place in a run of equal roots, so equal roots
 * must stand together before them. Polynomial division leaves a remainder of at most as many
 * coefficients as roots, which is the size the partial fractions take.
 */
#include "solver/core/RootLists.h"

#include <algorithm>
#include <cmath>

namespace qor_solver {

namespace {

constexpr double kRootEps = 1e-12;

bool SameRoot(const Complex& a, const Complex& b)
{
    return ComplexNearlyEqual(a, b, kRootEps);
}

double SquaredModulus(const Complex& z)
{
    return z.re * z.re + z.im * z.im;
}

}  // namespace

bool ComplexNearlyEqual(const Complex& a, const Complex& b, double eps)
{
    // Zero equals only zero: against a non-zero b the difference is |b|, which exceeds eps * |b|
    // for an eps below 1, however small b is.
    return qor_utils::Abs(a - b) <= eps * std::max(qor_utils::Abs(a), qor_utils::Abs(b));
}

void CleanComplexVector(RootList& roots)
{
    for (Complex& z : roots) {
        // The comparisons are strict, so 0 + 0i is left as it is; 1e-15 + 2i becomes 2i.
        if (std::fabs(z.re) < kRootEps * std::fabs(z.im))
            z.re = 0.0;
        else if (std::fabs(z.im) < kRootEps * std::fabs(z.re))
            z.im = 0.0;
    }
}

void SortRoots(RootList& roots)
{
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Complex& a, const Complex& b) { return qor_utils::Arg(a) < qor_utils::Arg(b); });
    const auto n = roots.size();
    std::size_t start = 0;
    while (start < n) {
        const Complex modulus(qor_utils::Abs(roots[start]));
        std::size_t end = start + 1;
        while (end < n && SameRoot(modulus, Complex(qor_utils::Abs(roots[end]))))
            ++end;
        const auto first = roots.begin() + static_cast<std::ptrdiff_t>(start);
        const auto last = roots.begin() + static_cast<std::ptrdiff_t>(end);
        std::stable_sort(first, last,
                         [](const Complex& a, const Complex& b) { return SquaredModulus(a) < SquaredModulus(b); });
        // The argument jumps from pi to -pi at the negative real axis, so two nearly equal roots
        // there can land at opposite ends of a run. Each turn moves the first behind the last; the
        // count stops a run whose roots are all equal.
        if (end - start > 1) {
            for (std::size_t turn = 0; turn < end - start && SameRoot(*first, *(last - 1)); ++turn)
                std::rotate(first, first + 1, last);
        }
        start = end;
    }
}

void CancelCommonRoots(RootList& first, RootList& second)
{
    for (std::size_t i = 0; i < second.size(); ++i) {
        std::size_t j = 0;
        while (j < first.size() && i < second.size()) {
            if (SameRoot(second[i], first[j])) {
                // Roots cancel one for one: a double root in first against a single one in second
                // leaves a single root in first.
                second.erase(second.begin() + static_cast<std::ptrdiff_t>(i));
                first.erase(first.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
    }
}

std::vector<double> PolynomialFromRoots(const RootList& roots)
{
    const auto m = roots.size();
    std::vector<Complex> w(m + 1);
    w[0] = Complex(1.0);
    for (std::size_t k = 0; k < m; ++k) {
        const Complex factor = -roots[k];
        Complex previous;
        // Multiplies by (s - r) in place; previous carries the old w[j - 1]. Roots 1 and 2 give
        // {-1, 1}, then {2, -3, 1}.
        for (std::size_t j = 0; j <= k; ++j) {
            const Complex old = w[j];
            w[j] = factor * w[j] + previous;
            previous = old;
        }
        w[k + 1] = Complex(1.0);
    }
    std::vector<double> result(m + 1);
    for (std::size_t i = 0; i <= m; ++i)
        result[i] = w[i].re;
    return result;
}

void DivideByRootPolynomial(std::vector<double>& quotient, std::vector<double>& numerator, const RootList& roots)
{
    const std::vector<double> d = PolynomialFromRoots(roots);
    const auto m = static_cast<std::ptrdiff_t>(roots.size());
    const auto np = static_cast<std::ptrdiff_t>(numerator.size());
    const std::ptrdiff_t nq = std::max<std::ptrdiff_t>(np - m, 0);
    quotient.assign(static_cast<std::size_t>(nq), 0.0);
    // Dividing {2, -3, 1} by (s - 1) gives the quotient {1, -2} and the remainder {0}. The used
    // leading coefficients are not cleared, because the resize below cuts them off.
    for (std::ptrdiff_t t = 0; t < nq; ++t) {
        const double q = numerator[static_cast<std::size_t>(np - 1 - t)] / d[static_cast<std::size_t>(m)];
        quotient[static_cast<std::size_t>(t)] = q;
        for (std::ptrdiff_t u = 0; u < m; ++u)
            numerator[static_cast<std::size_t>(np - 2 - t - u)] -= d[static_cast<std::size_t>(m - 1 - u)] * q;
    }
    if (np > m)
        numerator.resize(static_cast<std::size_t>(m));
}

void SyntheticDivisionByRoots(std::vector<Complex>& c, const RootList& r)
{
    const auto m = c.size();
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = m - 1; j-- > i;)
            c[j] += c[j + 1] * r[i];
        for (std::size_t j = 0; j < i; ++j) {
            if (SameRoot(r[j], r[i]))
                continue;
            // Since 1/((s-a)^n (s-b)) = (1/(s-a)^n - 1/((s-a)^(n-1) (s-b))) / (a-b), each order
            // hands its share down to the next lower one, and the lowest hands it to c[i].
            if (j > 0 && SameRoot(r[j], r[j - 1]))
                c[j] -= c[j - 1];
            c[j] = c[j] / (r[j] - r[i]);
            if (!SameRoot(r[j], r[j + 1]))
                c[i] -= c[j];
        }
    }
    // Within a run of equal roots the orders came out highest first.
    std::size_t s = 0;
    while (s < m) {
        std::size_t e = s + 1;
        while (e < m && SameRoot(r[e], r[s]))
            ++e;
        // For (1 + 2s)/(s-1)^2 the loop leaves {3, 2}, turned here into 2/(s-1) + 3/(s-1)^2.
        std::reverse(c.begin() + static_cast<std::ptrdiff_t>(s), c.begin() + static_cast<std::ptrdiff_t>(e));
        s = e;
    }
}

void AddCoefficients(std::vector<double>& sum, const std::vector<double>& addend)
{
    for (std::size_t i = 0; i < addend.size(); ++i) {
        if (i < sum.size())
            sum[i] += addend[i];
        else
            sum.push_back(addend[i]);
    }
}

void AccumulateRootTerms(std::vector<Complex>& coefficients, RootList& roots,
                         const std::vector<Complex>& newCoefficients, const RootList& newRoots)
{
    // Only the earlier terms are searched, not those appended by this call;
    // an insertion shifts the earlier terms behind it, so the window grows
    // with it.
    std::size_t n = roots.size();
    std::size_t order = 0;
    for (std::size_t i = 0; i < newRoots.size(); ++i) {
        const Complex& root = newRoots[i];
        order = (i == 0 || !SameRoot(root, newRoots[i - 1])) ? 0 : order + 1;
        std::size_t j = 0;
        while (j < n && !SameRoot(roots[j], root))
            ++j;
        if (j == n) {
            coefficients.push_back(newCoefficients[i]);
            roots.push_back(root);
            continue;
        }
        std::size_t t = 0;
        while (t <= order && j + t < n && SameRoot(roots[j + t], roots[j]))
            ++t;
        // With one order of the root present, a new term of order index 1 finds t = 1 and is
        // inserted behind it.
        if (t > order) {
            coefficients[j + order] += newCoefficients[i];
        } else {
            const auto at = static_cast<std::ptrdiff_t>(j + t);
            coefficients.insert(coefficients.begin() + at, newCoefficients[i]);
            roots.insert(roots.begin() + at, root);
            ++n;
        }
    }
}

}  // namespace qor_solver
