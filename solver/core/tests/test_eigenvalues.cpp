#include "solver/core/Eigenvalues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "solver/core/Output.h"

using namespace qor_solver;

namespace {

using Rows = std::vector<std::vector<double>>;

CRealMatrix MakeMatrix(const Rows& rows)
{
    const int n = static_cast<int>(rows.size());
    CRealMatrix a(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            a(i, j) = rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    }
    return a;
}

// Every expected eigenvalue matches its own computed one to the relative
// tolerance (absolute for 0).
void ExpectSameSpectrum(const RootList& expected, const RootList& actual, double tolerance)
{
    ASSERT_EQ(expected.size(), actual.size());
    std::vector<bool> used(actual.size(), false);
    for (const Complex& e : expected) {
        const double limit = tolerance * std::max(qor_utils::Abs(e), 1e-3);
        bool matched = false;
        for (std::size_t i = 0; i < actual.size() && !matched; ++i) {
            if (!used[i] && qor_utils::Abs(actual[i] - e) <= limit) {
                used[i] = true;
                matched = true;
            }
        }
        EXPECT_TRUE(matched) << "no eigenvalue near " << e.re << " + " << e.im << "i";
    }
}

void ExpectExactly(const RootList& expected, const RootList& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].re, actual[i].re) << "eigenvalue " << i;
        EXPECT_EQ(expected[i].im, actual[i].im) << "eigenvalue " << i;
    }
}

// State matrix of a doubly terminated LC ladder (1 ohm at both ends) built
// from the Butterworth prototype of order n: shunt capacitors at the odd
// positions, series inductors at the even ones, the load in series with the
// last inductor. Its natural frequencies are the Butterworth poles. States:
// all capacitor voltages first, then the inductor currents, so that the
// matrix is not already of Hessenberg form.
CRealMatrix ButterworthLadder(int n)
{
    std::vector<double> g(static_cast<std::size_t>(n) + 1);
    for (int k = 1; k <= n; ++k)
        g[static_cast<std::size_t>(k)] = 2.0 * std::sin((2 * k - 1) * std::numbers::pi / (2 * n));
    auto index = [n](int k) { return k % 2 == 1 ? (k - 1) / 2 : n / 2 + k / 2 - 1; };
    CRealMatrix a(n, n);
    for (int k = 1; k <= n; ++k) {
        const int r = index(k);
        const double inverse = 1.0 / g[static_cast<std::size_t>(k)];
        if (k == 1)
            a(r, index(1)) -= inverse;  // source resistance
        else
            a(r, index(k - 1)) += inverse;
        if (k < n)
            a(r, index(k + 1)) -= inverse;
        else
            a(r, index(k)) -= inverse;  // load resistance
    }
    return a;
}

RootList ButterworthPoles(int n)
{
    RootList poles;
    for (int k = 1; k <= n; ++k) {
        const double angle = std::numbers::pi * (2 * k + n - 1) / (2 * n);
        poles.emplace_back(std::cos(angle), std::sin(angle));
    }
    return poles;
}

class CaptureListing {
public:
    CaptureListing() : output(stream, false) {}
    std::string Text() const { return stream.str(); }

    std::ostringstream stream;
    COutput output;
};

int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto p = text.find(part); p != std::string::npos; p = text.find(part, p + 1))
        ++count;
    return count;
}

}  // namespace

TEST(Eigenvalues, KnownSpectra)
{
    const double r2 = std::sqrt(2.0);
    struct Case {
        const char* name;
        Rows a;
        RootList expected;
    };
    const Case cases[] = {
        {"symmetric tridiagonal", {{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}}, {{2 - r2, 0}, {2, 0}, {2 + r2, 0}}},
        // A cyclic shift stalls the plain double shift; the exceptional
        // shifts get it going.
        {"cyclic shift", {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}},
        {"badly scaled", {{1, 1e8, 0}, {1e-8, 2, 1e-6}, {0, 1e6, 3}},
         // similar to [[1,1,0],[1,2,1],[0,1,3]]
         {{2 - std::sqrt(3.0), 0}, {2, 0}, {2 + std::sqrt(3.0), 0}}},
        {"1x1", {{-7.5}}, {{-7.5, 0}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRealMatrix a = MakeMatrix(c.a);
        RootList eigenvalues;
        ASSERT_TRUE(ComputeEigenvalues(a, eigenvalues, nullptr));
        ExpectSameSpectrum(c.expected, eigenvalues, 1e-9);
    }
    // The caller's matrix is left as it was.
    const CRealMatrix a = MakeMatrix({{2, -1}, {1, 0.5}});
    RootList eigenvalues;
    ASSERT_TRUE(ComputeEigenvalues(a, eigenvalues, nullptr));
    EXPECT_EQ(0.5, a(1, 1));
    EXPECT_EQ(-1.0, a(0, 1));
}

TEST(Eigenvalues, DoublyTerminatedLadders)
{
    for (const int sections : {4, 8}) {
        SCOPED_TRACE(sections);
        const int n = 2 * sections;
        RootList eigenvalues;
        ASSERT_TRUE(ComputeEigenvalues(ButterworthLadder(n), eigenvalues, nullptr));
        ExpectSameSpectrum(ButterworthPoles(n), eigenvalues, 1e-9);
    }
}

TEST(Eigenvalues, OrderOfIsolatedAndIteratedValues)
{
    struct Case {
        const char* name;
        Rows a;
        RootList expected;
    };
    const Case cases[] = {
        // Every value by isolation, the QR stage gets nothing.
        {"upper triangular", {{1, 2, 3}, {0, 4, 5}, {0, 0, 6}}, {{1, 0}, {4, 0}, {6, 0}}},
        // Row 3 goes to the bottom, column 0 to the left; the rotation in
        // the middle is left to the QR stage: hi .. n-1, then 0 .. lo-1, then
        // the pair with the negative imaginary part first.
        {"both sides isolated", {{1, 7, 8, 9}, {0, 0, -1, 3}, {0, 1, 0, 4}, {0, 0, 0, 6}},
         {{6, 0}, {1, 0}, {0, -1}, {0, 1}}},
        {"rotation", {{0, -1}, {1, 0}}, {{0, -1}, {0, 1}}},
        // q exactly 0 takes the complex branch: a double root with zero
        // imaginary parts.
        {"double root", {{2, 1}, {-1, 0}}, {{1, 0}, {1, 0}}},
        {"two real", {{0, 1}, {-2, -3}}, {{-2, 0}, {-1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RootList eigenvalues = {{99, 99}};  // appended to, not replaced
        ASSERT_TRUE(ComputeEigenvalues(MakeMatrix(c.a), eigenvalues, nullptr));
        RootList expected = {{99, 99}};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        ExpectExactly(expected, eigenvalues);
    }
}

TEST(Eigenvalues, NonFiniteMatrixFailsAtOnce)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double bad : {inf, -inf, nan}) {
        RootList eigenvalues = {{5, 0}};
        EXPECT_FALSE(ComputeEigenvalues(MakeMatrix({{0, 1, 0}, {0, 0, 1}, {bad, -2, -3}}), eigenvalues, nullptr));
        ASSERT_EQ(1u, eigenvalues.size());
        EXPECT_EQ(5.0, eigenvalues[0].re);
    }
}

TEST(Eigenvalues, PolynomialRootsTable)
{
    struct Case {
        const char* name;
        std::vector<double> coefficients;
        RootList expected;
    };
    const Case cases[] = {
        {"quadratic", {2, 3, 1}, {{-2, 0}, {-1, 0}}},
        {"leading factor", {4, 6, 2}, {{-2, 0}, {-1, 0}}},
        {"constant", {3}, {}},
        {"nothing", {}, {}},
        // A highest coefficient that evaluates to 0 lowers the degree instead
        // of putting infinities into the companion matrix.
        {"zero highest coefficients", {2, 3, 1, 0, 0}, {{-2, 0}, {-1, 0}}},
        {"all zero", {0, 0, 0}, {}},
        {"linear", {3, 2}, {{-1.5, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RootList roots = {{42, 0}};  // replaced
        ASSERT_TRUE(PolynomialRoots(roots, c.coefficients, nullptr));
        ExpectExactly(c.expected, roots);
    }
    RootList roots;
    EXPECT_FALSE(PolynomialRoots(roots, {1, std::numeric_limits<double>::quiet_NaN(), 1}, nullptr));
}

TEST(Eigenvalues, RootsOfHighMultiplicity)
{
    struct Cluster {
        Complex root;
        int multiplicity;
    };
    struct Case {
        const char* name;
        std::vector<Cluster> clusters;
    };
    const Case cases[] = {
        {"(s+1)^6", {{{-1, 0}, 6}}},
        {"(s^2+2s+5)^3", {{{-1, 2}, 3}, {{-1, -2}, 3}}},
        {"(s+2)^4 (s+0.5)", {{{-2, 0}, 4}, {{-0.5, 0}, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RootList exact;
        for (const Cluster& cluster : c.clusters)
            exact.insert(exact.end(), static_cast<std::size_t>(cluster.multiplicity), cluster.root);
        const std::vector<double> coefficients = PolynomialFromRoots(exact);
        RootList roots;
        ASSERT_TRUE(PolynomialRoots(roots, coefficients, nullptr));
        ASSERT_EQ(exact.size(), roots.size());

        // The polynomial rebuilt from the roots is the one given.
        const std::vector<double> rebuilt = PolynomialFromRoots(roots);
        double largest = 0.0;
        for (const double v : coefficients)
            largest = std::max(largest, std::fabs(v));
        for (std::size_t i = 0; i < coefficients.size(); ++i)
            EXPECT_NEAR(coefficients[i], rebuilt[i], 1e-9 * largest) << "coefficient " << i;

        // A multiple root splits, but the mean of its cluster stays put.
        for (const Cluster& cluster : c.clusters) {
            Complex sum;
            int count = 0;
            for (const Complex& r : roots) {
                bool nearest = true;
                for (const Cluster& other : c.clusters) {
                    if (qor_utils::Abs(r - other.root) < qor_utils::Abs(r - cluster.root))
                        nearest = false;
                }
                if (nearest) {
                    sum += r;
                    ++count;
                    EXPECT_LT(qor_utils::Abs(r - cluster.root), 0.01);
                }
            }
            ASSERT_EQ(cluster.multiplicity, count);
            const Complex mean = sum / static_cast<double>(count);
            EXPECT_NEAR(0.0, qor_utils::Abs(mean - cluster.root), 1e-9 * qor_utils::Abs(cluster.root));
        }
    }
}

TEST(Eigenvalues, ListingOfTheStages)
{
    CaptureListing listing;
    RootList eigenvalues;
    ASSERT_TRUE(ComputeEigenvalues(MakeMatrix({{0, -1}, {1, 0}}), eigenvalues, &listing.output));
    const std::string separator(65, '-');
    const std::string block = ":\n\n 0\t-1\t\n 1\t 0\t\n\n";
    EXPECT_EQ(separator + "\nmatrix after eigenvalue isolation" + block + separator + "\nmatrix after balancing"
                  + block + separator + "\nmatrix after Hessenberg reduction" + block,
              listing.Text());
}

TEST(Eigenvalues, ListingCountsTheSweeps)
{
    const CRealMatrix a = MakeMatrix({{4, 1, -2}, {1, 2, 0.5}, {-1, 3, 1}});
    RootList quiet;
    ASSERT_TRUE(ComputeEigenvalues(a, quiet, nullptr));

    CaptureListing listing;
    RootList eigenvalues;
    ASSERT_TRUE(ComputeEigenvalues(a, eigenvalues, &listing.output));
    ExpectExactly(quiet, eigenvalues);

    const std::string text = listing.Text();
    const auto isolation = text.find("matrix after eigenvalue isolation:\n\n");
    const auto balancing = text.find("matrix after balancing:\n\n");
    const auto hessenberg = text.find("matrix after Hessenberg reduction:\n\n");
    ASSERT_NE(std::string::npos, isolation);
    EXPECT_LT(isolation, balancing);
    EXPECT_LT(balancing, hessenberg);
    EXPECT_EQ(std::string::npos, text.find("Iteration #0"));
    const int sweeps = CountOf(text, "Iteration #");
    EXPECT_GE(sweeps, 1);
    EXPECT_EQ(sweeps, CountOf(text, "matrix after one step of QR transform:\n\n"));
    EXPECT_NE(std::string::npos, text.find("\nIteration #1\n" + std::string(65, '-')));
    EXPECT_EQ(3 + sweeps, CountOf(text, std::string(65, '-')));
    // Every printed matrix has three rows of three tab-ended elements.
    EXPECT_EQ(3 * 3 * (3 + sweeps), CountOf(text, "\t"));
}
