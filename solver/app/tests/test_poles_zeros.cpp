// Poles, zeros and gain constants of operator functions against closed forms,
// on databases built from problem texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "solver/app/PolesZeros.h"
#include "solver/core/tests/BuiltDatabase.h"

namespace qor_solver {
namespace {

using testing::BuiltDatabase;

// The problem's operator functions evaluated in entry order.
void EvaluateAll(BuiltDatabase& b)
{
    // The analysis writes its listing to b.output and stores poles, zeros, gain and state in the
    // entries of b.db, where the tests read them.
    CPzAnalysis analysis(b.output, b.db);
    for (int i = 0; i < static_cast<int>(b.db.EntityEntries().size()); ++i)
        analysis.PolesZerosOfFunction(i);
}

std::string Problem(const std::string& system, const std::string& tran, const std::string& options = "")
{
    // The options go in directly before *SYSTEM, so a caller has to supply their line end, as in
    // "*LIST REDUCE;\n".
    return "*:pz\n" + options + "*SYSTEM;\n" + system + "\n*PZ;\n" + tran + "\nRUN;\n*END;\n";
}

void ExpectRoots(const RootList& actual, const RootList& expected, double relative)
{
    // A failed ASSERT returns from this helper, which keeps the loop from reading past the shorter
    // list; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The tolerance grows with the root but not below that for 1: with 1e-9, a root near
        // -37320 may be off by about 3.7e-5, and a root at 0 by 1e-9. Roots are compared by
        // position, so the expected lists must follow the order in which the entry holds them.
        const double scale = std::max(1.0, qor_utils::Abs(expected[i]));
        EXPECT_NEAR(actual[i].re, expected[i].re, relative * scale) << "root " << i;
        EXPECT_NEAR(actual[i].im, expected[i].im, relative * scale) << "root " << i;
    }
}

TEST(PolesZeros, ClosedFormsOfSmallCircuitsAndBlocks)
{
    struct Case {
        const char* name;
        std::string system;
        std::string tran;
        RootList poles;
        RootList zeros;
        double gain;
    };
    // The numbers follow from the elements. Floating capacitor: both resistors are in series with
    // it, so H = 1 / (1 + s * 2k * 1u) = 500 / (s + 500). Series RLC: R / L = 40 / 1m = 40000 and
    // 1 / LC = 1e8, hence the poles -20000 -+ sqrt(4e8 - 1e8), and the gain is 20 / 1m = 20000.
    // Block polynomials list their coefficients from the lowest power, so 2, 3, 1 means 2 + 3s +
    // s^2.
    const std::vector<Case> cases = {
        // 1 / (1 + sRC) = 1000 / (s + 1000)
        {"rc low-pass", "E1 in = 1;\nR1 in, out = 1k;\nC1 out = 1u;", "TRAN H = V.C1 / E1;", {{-1000.0, 0.0}}, {}, 1000.0},
        // Across a capacitor between two non-reference nodes: the output is
        // measured from the second node.
        {"floating capacitor", "E1 in = 1;\nR1 in, a = 1k;\nC1 a, b = 1u;\nR2 b = 1k;", "TRAN H = V.C1 / E1;",
         {{-500.0, 0.0}}, {}, 500.0},
        // Series RLC, voltage over the load: (R2/L) s / (s^2 + (R/L) s + 1/LC)
        {"series rlc", "E1 in = 1;\nR1 in, a = 20;\nL1 a, b = 1m;\nC1 b, out = 10u;\nR2 out = 20;",
         "TRAN H = V.R2 / E1;", {{-20000.0 - std::sqrt(3e8), 0.0}, {-20000.0 + std::sqrt(3e8), 0.0}}, {{0.0, 0.0}},
         20000.0},
        // H(s) = 2 / ((s + 1)(s + 2)) as a block driven by a variable
        {"block by variable", "num / POLY / 1;\nden / POLY / 2, 3, 1;\nBS1 u = 0;\nBT1 y = 2 * num / den (u);",
         "TRAN H = y / BS1;", {{-2.0, 0.0}, {-1.0, 0.0}}, {}, 2.0},
        // The same block named as the function itself
        {"transfer block", "num / POLY / 1;\nden / POLY / 2, 3, 1;\nBS1 u = 0;\nBT1 y = 2 * num / den (u);",
         "TRAN H = BT1;", {{-2.0, 0.0}, {-1.0, 0.0}}, {}, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltDatabase b(Problem(c.system, c.tran));
        // Stops here if the problem text was not accepted, since the entry read below would not
        // exist; the listing shows the reason.
        ASSERT_TRUE(b.built) << b.Listing();
        EvaluateAll(b);
        const DbEntityEntry& entry = b.db.EntityEntries().at(0);
        // State 2 marks a function that was evaluated; the test of singular systems expects 1
        // after a failure.
        ASSERT_EQ(entry.state, 2) << b.Listing();
        RootList poles = entry.poles;
        ExpectRoots(poles, c.poles, 1e-9);
        ExpectRoots(entry.zeros, c.zeros, 1e-9);
        EXPECT_NEAR(entry.gain.ToDouble(), c.gain, 1e-9 * c.gain) << b.Listing();
    }
}

// A doubly terminated ladder with the Butterworth element values 2 sin((2k-1)pi/2N)
// between 1-ohm terminations: poles exp(j pi (2k + N - 1) / 2N), gain 1/2.
std::string ButterworthLadder(int order)
{
    const double pi = std::acos(-1.0);
    std::string text = "E1 in = 1;\nRS in, n1 = 1;\n";
    // Capacitors go from the current node to ground, inductors lead on to the next node, so the
    // node number advances with even k only. With order 8, L8 ends at n5, and the load is attached
    // there.
    int node = 1;
    for (int k = 1; k <= order; ++k) {
        char g[32];
        // 17 significant digits carry a double through text without loss, so the poles are not
        // shifted by rounded element values.
        std::snprintf(g, sizeof g, "%.17g", 2.0 * std::sin((2 * k - 1) * pi / (2.0 * order)));
        if (k % 2 == 1) {
            text += "C" + std::to_string(k) + " n" + std::to_string(node) + " = " + std::string(g) + ";\n";
        } else {
            text += "L" + std::to_string(k) + " n" + std::to_string(node) + ", n" + std::to_string(node + 1) + " = " +
                    g + ";\n";
            ++node;
        }
    }
    return text + "RL n" + std::to_string(node) + " = 1;\n";
}

TEST(PolesZeros, DoublyTerminatedLadderPolesMatchTheirAnalyticValues)
{
    const double pi = std::acos(-1.0);
    // Orders 8 and 16. Both are even, so the ladder ends in an inductor.
    for (int sections : {4, 8}) {
        const int order = 2 * sections;
        SCOPED_TRACE(order);
        BuiltDatabase b(Problem(ButterworthLadder(order), "TRAN H = V.RL / E1;"));
        ASSERT_TRUE(b.built) << b.Listing();
        EvaluateAll(b);
        const DbEntityEntry& entry = b.db.EntityEntries().at(0);
        ASSERT_EQ(entry.state, 2) << b.Listing();
        // Together with the search below, the count ensures that no pole is missing or
        // superfluous: the expected values are far more than 1e-6 apart, so two of them can't be
        // matched by the same pole.
        ASSERT_EQ(entry.poles.size(), static_cast<std::size_t>(order));
        EXPECT_TRUE(entry.zeros.empty());
        for (int k = 1; k <= order; ++k) {
            // The angles run through the left half of the unit circle. For order 8 they go from 9
            // pi / 16, or 101.25 degrees, to 23 pi / 16, or 258.75 degrees, in steps of pi / 8.
            const double angle = pi * (2 * k + order - 1) / (2.0 * order);
            const Complex expected(std::cos(angle), std::sin(angle));
            // Takes the nearest computed pole, so the test does not depend on how the analysis
            // orders conjugate pairs.
            const auto match = std::min_element(entry.poles.begin(), entry.poles.end(), [&](auto& x, auto& y) {
                return qor_utils::Abs(x - expected) < qor_utils::Abs(y - expected);
            });
            EXPECT_LT(qor_utils::Abs(*match - expected), 1e-6) << "pole " << k;
        }
        // At s = 0 the inductors conduct and the capacitors are open, which leaves a divider of
        // two equal resistors, 1/2. The poles have a product of 1, so this is also the gain
        // constant.
        EXPECT_NEAR(entry.gain.ToDouble(), 0.5, 0.5e-6);
    }
}

TEST(PolesZeros, RepeatedEvaluationStartsAfresh)
{
    BuiltDatabase b(Problem("E1 in = 1;\nR1 in, out = 1k;\nC1 out = 1u;", "TRAN H = V.C1 / E1;"));
    ASSERT_TRUE(b.built);
    EvaluateAll(b);
    // The second run finds the results of the first in the entry. It has to replace them: one pole
    // must remain, not two, and the gain must again be 1000.
    EvaluateAll(b);
    const DbEntityEntry& entry = b.db.EntityEntries().at(0);
    ASSERT_EQ(entry.poles.size(), 1u);
    EXPECT_NEAR(entry.gain.ToDouble(), 1000.0, 1e-9);
}

TEST(PolesZeros, ListingWithCoefficientsGolden)
{
    // COEF after the function adds the tables of coefficients to the listing. The poles -2 and -1
    // give (s + 2)(s + 1) = s^2 + 3s + 2, which is listed from s^0 upwards.
    BuiltDatabase b(Problem("num / POLY / 1;\nden / POLY / 2, 3, 1;\nBS1 u = 0;\nBT1 y = 2 * num / den (u);",
                            "TRAN H = BT1 COEF;"));
    ASSERT_TRUE(b.built) << b.Listing();
    EvaluateAll(b);
    // Without zeros the listing says none, yet the table still has one line, the constant
    // polynomial 1. The factor 2 of the block appears as the gain constant and not in the
    // coefficients.
    EXPECT_EQ(b.Listing(),
              "Poles of the operator function 'H=BT1':\n\n"
              "   Real part      Imag part   \n"
              " -2.000000e+000  0.000000e+000\n"
              " -1.000000e+000  0.000000e+000\n"
              "\n   Coeffitients:\n"
              "     Order          Value     \n"
              "     s^0         2.000000e+000\n"
              "     s^1         3.000000e+000\n"
              "     s^2         1.000000e+000\n"
              "\n"
              "Zeros of the operator function 'H=BT1':\n\n"
              "      none     \n"
              "\n   Coeffitients:\n"
              "     Order          Value     \n"
              "     s^0         1.000000e+000\n"
              "\n"
              "Gain constant:  2.000000e+000\n\n\n");
}

TEST(PolesZeros, SingularPencilIsReportedAndTheFunctionMarkedFailed)
{
    struct Case {
        const char* name;
        std::string system;
        const char* reason;
    };
    // The two failures differ in cause, and so in the reason appended to the same message. Both
    // problems are accepted when built and fail when the function is evaluated.
    const std::vector<Case> cases = {
        // Nodes a and b float together: both rows of the pencil are dependent.
        {"floating pair", "E1 in = 1;\nR1 in, out = 1k;\nC1 out = 1u;\nC2 a, b = 1u;",
         "The system of implicit equations is singular"},
        // A ladder cut in two: the system is regular, but the far half's
        // output is zero for every input.
        {"cut ladder", "E1 in = 1;\nR1 in, a = 1k;\nC3 a = 1u;\nR2 b, out = 1k;\nC2 b = 1u;\nC1 out = 1u;",
         "The output does not depend on the input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltDatabase b(Problem(c.system, "TRAN H = V.C1 / E1;"));
        ASSERT_TRUE(b.built) << b.Listing();
        EvaluateAll(b);
        // State 1 marks the failed evaluation; the message alone would not tell later users of the
        // entry.
        EXPECT_EQ(b.db.EntityEntries().at(0).state, 1);
        EXPECT_NE(b.Listing().find(std::string("!Run-time error: Evaluation of operator function 'H' failed - ") +
                                   c.reason + "\n"),
                  std::string::npos)
            << b.Listing();
    }
}

TEST(PolesZeros, DumpsOnlyWithTheirListingOptions)
{
    const std::string system = "E1 in = 1;\nR1 in, out = 1k;\nC1 out = 1u;";
    struct Case {
        const char* options;
        bool reduce;
        bool eigen;
    };
    // One run without options and one for each of the two, so that a dump is also caught when it
    // appears under the wrong option.
    for (const Case& c : {Case{"", false, false}, Case{"*LIST REDUCE;\n", true, false},
                          Case{"*LIST EIGEN;\n", false, true}}) {
        BuiltDatabase b(Problem(system, "TRAN H = V.C1 / E1;", c.options));
        ASSERT_TRUE(b.built) << b.Listing();
        EvaluateAll(b);
        const std::string listing = b.Listing();
        // Compares presence with the flag, which checks both that the dump is there when asked for
        // and that it is absent otherwise.
        EXPECT_EQ(listing.find("initial matrices:\n\nMatrix A\n\n") != std::string::npos, c.reduce) << listing;
        EXPECT_EQ(listing.find("After step III. - matrix B factorized:") != std::string::npos, c.reduce);
        EXPECT_EQ(listing.find("full matrix after reduction:\n\n") != std::string::npos, c.eigen) << listing;
        // The dumps must not disturb the calculation, so the function counts as evaluated in all
        // three cases.
        EXPECT_EQ(b.db.EntityEntries().at(0).state, 2);
    }
}

// Balancing as its rule reads: every round scans the whole pencil column by
// column, rows inside, a before b, for the first element farthest in decades
// from 1, and scales its row or column.
void BalanceByFullScans(CDenseMatrix& a, CDenseMatrix& b, BigReal& g)
{
    const int n = a.GetSize();
    // The distance from 1 in powers of ten, the same for 1e6 and 1e-6. Zeros have no logarithm and
    // are sorted out before the call.
    const auto decades = [](double x) { return std::fabs(std::log10(std::fabs(x))); };
    // The limit ends cases that make no progress: if the extremes of the chosen row and column
    // cancel, as with 1e6 and 1e-6, the scale is 1 and the next round finds the same element.
    for (int round = 0; round < n * n; ++round) {
        double largest = -1.0;
        int row = -1;
        int column = -1;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                for (const CDenseMatrix* m : {&a, &b})
                    if ((*m)(i, j) != 0.0 && decades((*m)(i, j)) > largest) {
                        // The strict comparison above keeps the first of several equal elements,
                        // so the order of the three loops decides ties and must not be changed.
                        largest = decades((*m)(i, j));
                        row = i;
                        column = j;
                    }
        // Finished when both matrices are zero or when no element is four decades or more away
        // from 1.
        if (row < 0 || largest < 4.0)
            return;
        double rowLow = 0, rowHigh = 0, columnLow = 0, columnHigh = 0;
        bool rowAny = false, columnAny = false;
        // Extends the range from low to high by the logarithm of one element. The flag marks
        // whether the range has a value yet, because the initial 0 would otherwise count as an
        // element of size 1.
        const auto add = [](double x, double& low, double& high, bool& any) {
            if (x == 0.0)
                return;
            const double l = std::log10(std::fabs(x));
            low = any ? std::min(low, l) : l;
            high = any ? std::max(high, l) : l;
            any = true;
        };
        for (int k = 0; k < n; ++k) {
            add(a(row, k), rowLow, rowHigh, rowAny);
            add(b(row, k), rowLow, rowHigh, rowAny);
            add(a(k, column), columnLow, columnHigh, columnAny);
            add(b(k, column), columnLow, columnHigh, columnAny);
        }
        double s = 0.0;
        // Takes whichever of column and row has its middle farther from 1, the column if they are
        // equal. The scale is the geometric mean of the extremes: logarithms 0 and 6 give s =
        // 1000, which turns 1 and 1e6 into 1e-3 and 1e3.
        if (std::fabs(columnLow + columnHigh) >= std::fabs(rowLow + rowHigh)) {
            s = std::pow(10.0, (columnLow + columnHigh) / 2.0);
            for (int i = 0; i < n; ++i) {
                // a and b are always scaled together, since a row or column of the pencil spans
                // both matrices.
                a(i, column) /= s;
                b(i, column) /= s;
            }
        } else {
            s = std::pow(10.0, (rowLow + rowHigh) / 2.0);
            for (int j = 0; j < n; ++j) {
                a(row, j) /= s;
                b(row, j) /= s;
            }
        }
        // Dividing one row or column by s divides the determinant by s; multiplying g by s keeps
        // the product of the two unchanged.
        g.MulScalar(s);
    }
}

// The balancing keeps its column peaks up to date instead of scanning: on
// sparse pencils of wide and often equal magnitudes (ties decide which
// element is taken) it must scale exactly as the full scans do.
TEST(PolesZeros, BalancingMatchesFullScansExactly)
{
    BuiltDatabase built(Problem("E1 in = 1;\nR1 in, out = 1k;\nC1 out = 1u;", "TRAN H = V.C1 / E1;"));
    ASSERT_TRUE(built.built);
    CPzAnalysis analysis(built.output, built.db);
    // Even powers of ten scale by whole powers of ten and tie often.
    const std::vector<std::vector<double>> sets = {{1e-9, 1e-6, 2e-4, 1e-3, 1.0, 7.0, 5e3, 1e4, 1e6, 3e8},
                                                   {1e-8, 1e-6, 1e-4, 1e-2, 1.0, 1e2, 1e4, 1e6, 1e8, 1e10}};
    // The seed sets everything about a case: sizes from 2 to 10 by seed % 9, and the list of
    // magnitudes by seed % 2.
    for (unsigned seed = 1; seed <= 600; ++seed) {
        std::mt19937 generator(seed);
        const int n = 2 + static_cast<int>(seed % 9);
        const std::vector<double>& magnitudes = sets[seed % 2];
        std::uniform_int_distribution<int> pick(0, 9);
        std::bernoulli_distribution present(0.4);
        std::bernoulli_distribution negative(0.3);
        CDenseMatrix a(n), b(n), a2(n), b2(n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // About 60 percent of the elements are zero, so empty rows and columns occur too.
                // Negative elements appear in a only.
                const double x = present(generator) ? magnitudes[pick(generator)] * (negative(generator) ? -1 : 1) : 0;
                const double y = present(generator) ? magnitudes[pick(generator)] : 0;
                // Both pairs start from identical values, one for the analysis and one for the
                // scans.
                a(i, j) = a2(i, j) = x;
                b(i, j) = b2(i, j) = y;
            }
        BigReal g(1.0, 0), g2(1.0, 0);
        analysis.NormalizePencil(a, b, g);
        BalanceByFullScans(a2, b2, g2);
        SCOPED_TRACE(seed);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Compared without tolerance: both methods must take the same elements in the same
                // order and divide by the same numbers. A tie decided differently shows up here.
                ASSERT_EQ(a(i, j), a2(i, j)) << i << "," << j;
                ASSERT_EQ(b(i, j), b2(i, j)) << i << "," << j;
            }
        // Mantissa and exponent are compared separately, which needs no conversion to double.
        EXPECT_EQ(g.GetMantissa(), g2.GetMantissa());
        EXPECT_EQ(g.GetExponent(), g2.GetExponent());
    }
}

TEST(PolesZeros, PencilSteps)
{
    BuiltDatabase b(Problem("E1 in = 1;\nR1 in, out = 1k;\nC1 out = 1u;", "TRAN H = V.C1 / E1;"));
    ASSERT_TRUE(b.built);
    CPzAnalysis analysis(b.output, b.db);
    // dx/dt + x = 0: size 1, the root -1, factor 1
    {
        CDenseMatrix a(1);
        CDenseMatrix m(1);
        a(0, 0) = 1.0;
        m(0, 0) = 1.0;
        BigReal g(1.0, 0);
        // The return value is the size that remains after the reduction, 1 here.
        EXPECT_EQ(analysis.ReducePencil(a, m, g), 1);
        // The second call has the matrices exchanged, and ReducedFullMatrix below takes them in
        // this exchanged order too.
        EXPECT_EQ(analysis.ReducePencil(m, a, g), 1);
        CRealMatrix full;
        analysis.ReducedFullMatrix(full, g, m, a);
        // The matrix holds 1, the quotient of a and m, while the root of the equation is its
        // negative, -1.
        EXPECT_EQ(full(0, 0), 1.0);
        EXPECT_EQ(g.ToDouble(), 1.0);
    }
    // A zero row in both matrices: singular
    {
        CDenseMatrix a(2);
        CDenseMatrix m(2);
        // Both elements are in row 0, so row 1 stays empty in the two matrices.
        a(0, 0) = 1.0;
        m(0, 1) = 1.0;
        BigReal g(1.0, 0);
        // -1 stands in place of a size, so a caller has to test for it before using the result as
        // a dimension.
        EXPECT_EQ(analysis.ReducePencil(a, m, g), -1);
    }
    // Balancing: 1e6 in a row of its own is scaled to 1 and the factor kept.
    {
        CDenseMatrix a(2);
        CDenseMatrix m(2);
        // The sole nonzero element in its row and its column, so both extremes are 6 decades and
        // the scale is 1e6. After that the elements are all 1 and no further round is needed.
        a(0, 0) = 1e6;
        a(1, 1) = 1.0;
        m(1, 1) = 1.0;
        BigReal g(1.0, 0);
        analysis.NormalizePencil(a, m, g);
        EXPECT_NEAR(a(0, 0), 1.0, 1e-12);
        EXPECT_NEAR(g.ToDouble(), 1e6, 1e-6);
        // The zero column of m goes last, with the sign of the exchange.
        EXPECT_EQ(analysis.MoveZeroColumnsLast(a, m, g), 1);
        // The 1 of m was at (1, 1) and its column 0 was zero; exchanging the two columns brings it
        // to (1, 0).
        EXPECT_EQ(m(1, 0), 1.0);
        // One exchange of columns reverses the sign of the determinant, so g goes from about 1e6
        // to about -1e6.
        EXPECT_LT(g.ToDouble(), 0.0);
    }
}

}  // namespace
}  // namespace qor_solver
