/*
 * Checks user defined function records: their values and slopes, how they fail, and the
 * coefficient and root forms of polynomials. Most tests build an empty problem, add records
 * straight to its database and evaluate them by index; others declare the functions in the problem
 * text and so pass through the language and the build as well. Expected numbers are worked out by
 * hand or, for the standard functions, taken from finite differences. The coefficient form needs a
 * fixed order: parameters are reserved for a record first, then the record is updated, and then
 * the coefficients are read back.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FunctionTestSupport.h"
#include "language/Evaluate.h"

using namespace function_tests;
using ::testing::HasSubstr;

namespace {

constexpr double Big = 1e300;

// One row of expectations: the argument, the value there and the derivative with respect to x,
// which includes the inner factor C.
struct FunctionPoint {
    double x;
    double value;
    double slope;
};

// The two initializer lists do not own their elements. These live as long as a case that is
// initialised in place with braces, as in the arrays below; a copy of a case, for instance in a
// vector, could outlive them.
struct FunctionCase {
    const char* label;
    int kind;
    std::initializer_list<std::pair<int, double>> named;
    std::initializer_list<double> positional;
    std::vector<FunctionPoint> points;
};

TEST(UserFunctions, ValueAndSlopeOfEveryKind)
{
    BuiltProblem problem("");
    ASSERT_TRUE(problem.Built()) << problem.Listing();
    CSolverDatabase& db = problem.Db();
    // The inner argument of the first case is C * x + D = 2 * 0.3 + 0.5 = 1.1. Its value is A + B
    // * sin(1.1) and its slope B * C * cos(1.1), hence the factor 6.
    const double s11 = std::sin(1.1);
    const double c11 = std::cos(1.1);
    // Where two pieces meet, the rows fix whose slope counts: a pulse still has slope 0 at its
    // very start but -5 at 3, where its fall begins, and a table has at an inner point the slope
    // of the segment before it, 2 at x = 1. Outside its points a table continues its end segment:
    // -2 at x = -1. POLY takes its coefficients from the lowest up, 1 + 2 * 1.5 * 1.5 = 5.5; ROOT
    // takes the gain and then pairs of real and imaginary parts, 2 * (3 - 1) = 4.
    const FunctionCase cases[] = {
        {"SIN transformed", FunctionSin, {{fpC, 2}, {fpD, 0.5}, {fpA, 1}, {fpB, 3}}, {},
         {{0.3, 1 + 3 * s11, 6 * c11}}},
        // Beyond a limit the line continues with the slope at the limit ...
        {"SIN below L", FunctionSin, {{fpL, 0}}, {}, {{-1, -1, 1}, {0.5, std::sin(0.5), std::cos(0.5)}}},
        // ... or with the slope given.
        {"SIN below L, SL", FunctionSin, {{fpL, 0}, {fpSL, 0}}, {}, {{-1, 0, 0}}},
        {"SIN above U, SU", FunctionSin, {{fpU, 1}, {fpSU, 2}}, {}, {{3, std::sin(1.0) + 4, 2}}},
        {"LIN periodic", FunctionLin, {{fpP, 2}}, {}, {{2.5, 0.5, 1}, {0.5, 0.5, 1}, {-0.5, 1.5, 1}, {4, 0, 1}}},
        {"LIN", FunctionLin, {{fpA, 1}, {fpB, 2}}, {}, {{3, 7, 2}}},
        {"LIN squared", FunctionLin, {{fpE, 2}}, {}, {{3, 9, 6}, {-1, 1e-68, 2e-34}}},
        {"PULSE",
         FunctionPulse,
         {{fpL1, 0}, {fpL2, 5}, {fpTR, 1}, {fpTT, 2}, {fpTF, 1}},
         {},
         {{-1, 0, 0}, {0, 0, 0}, {0.5, 2.5, 5}, {1, 5, 0}, {2, 5, 0}, {3, 5, -5}, {3.5, 2.5, -5}, {4, 0, 0}, {9, 0, 0}}},
        {"PULSE delayed",
         FunctionPulse,
         {{fpL1, 0}, {fpL2, 5}, {fpTR, 1}, {fpTT, 2}, {fpTF, 1}, {fpTD, 1}},
         {},
         {{1, 0, 0}, {1.5, 2.5, 5}, {4.5, 2.5, -5}}},
        // A zero edge time skips its edge.
        {"PULSE square", FunctionPulse, {{fpL1, 1}, {fpL2, 2}, {fpTR, 0}, {fpTT, 1}, {fpTF, 0}}, {},
         {{0.5, 2, 0}, {1, 1, 0}}},
        {"TAB",
         FunctionTab,
         {},
         {0, 0, 1, 2, 3, 2},
         {{-1, -2, 2}, {0, 0, 2}, {0.5, 1, 2}, {1, 2, 2}, {2, 2, 0}, {3, 2, 0}, {5, 2, 0}}},
        {"TAB one point", FunctionTab, {}, {1, 4}, {{-3, 4, 0}, {7, 4, 0}}},
        {"TAB empty", FunctionTab, {}, {}, {{2, 0, 0}}},
        {"TAB equal first abscissae", FunctionTab, {}, {1, 0, 1, 2, 3, 4}, {{0, 0, 0}, {2, 3, 1}}},
        {"POLY", FunctionPoly, {}, {1, 0, 2}, {{1.5, 5.5, 6}, {0, 1, 0}}},
        {"ROOT", FunctionRoot, {}, {2, 1, 0}, {{3, 4, 2}}},
        {"ROOT conjugate pair", FunctionRoot, {}, {1, 0, 1, 0, -1}, {{2, 5, 4}}},
    };
    for (const FunctionCase& c : cases) {
        const int record = AddFunctionRecord(db, c.kind, c.named, c.positional);
        for (const FunctionPoint& p : c.points) {
            // The last argument chooses between the value (false) and the slope (true). The
            // absolute part of the tolerance carries the rows that expect 0, where a relative one
            // alone would demand an exact result.
            EXPECT_NEAR(db.EvaluateFunctionRecord(record, p.x, false), p.value, 1e-12 + 1e-12 * std::fabs(p.value))
                << c.label << " at " << p.x;
            EXPECT_NEAR(db.EvaluateFunctionRecord(record, p.x, true), p.slope, 1e-12 + 1e-12 * std::fabs(p.slope))
                << c.label << " slope at " << p.x;
        }
    }
}

// A periodic pulse holds L1 until its delay, however long the delay is
// against the period: the periodic extension starts at TD.
TEST(UserFunctions, PeriodicPulseHoldsL1UntilItsDelay)
{
    BuiltProblem problem("");
    ASSERT_TRUE(problem.Built()) << problem.Listing();
    CSolverDatabase& db = problem.Db();
    // The phase is counted from TD. In the first case 1.05e-3 lies 5e-5 into a rise of 1e-4, so
    // the value is 0.5 and the slope 1 / 1e-4 = 1e4; 2.05e-3 is the same point one period later.
    // In the second, 3.2 has the phase 0.7, past the width of 0.5, and is back at L1 = 1, while
    // 3.6 has the phase 0.1 and gives 3.
    const FunctionCase cases[] = {
        // TD = P: before the mend a whole pulse came at t = 0.
        {"TD = P",
         FunctionPulse,
         {{fpL1, 0}, {fpL2, 1}, {fpTD, 1e-3}, {fpP, 1e-3}, {fpTR, 1e-4}, {fpTT, 3e-4}, {fpTF, 1e-4}},
         {},
         {{0, 0, 0}, {5e-5, 0, 0}, {2e-4, 0, 0}, {9.99e-4, 0, 0}, {1e-3, 0, 0}, {1.05e-3, 0.5, 1e4},
          {1.2e-3, 1, 0}, {1.45e-3, 0.5, -1e4}, {1.6e-3, 0, 0}, {2.05e-3, 0.5, 1e4}}},
        // A square wave delayed by two and a half periods.
        {"TD = 2.5 P, square",
         FunctionPulse,
         {{fpL1, 1}, {fpL2, 3}, {fpTD, 2.5}, {fpP, 1}, {fpTR, 0}, {fpTT, 0.5}, {fpTF, 0}},
         {},
         {{-1, 1, 0}, {0.2, 1, 0}, {1.2, 1, 0}, {2.4, 1, 0}, {2.6, 3, 0}, {3.2, 1, 0}, {3.6, 3, 0}}},
        // A delay shorter than the rest of the period was always held.
        {"TD < P - (TR + TT + TF)",
         FunctionPulse,
         {{fpL1, 0}, {fpL2, 1}, {fpTD, 0.3}, {fpP, 1}, {fpTR, 0.1}, {fpTT, 0.2}, {fpTF, 0.1}},
         {},
         {{0.1, 0, 0}, {0.35, 0.5, 10}, {0.5, 1, 0}, {0.9, 0, 0}, {1.35, 0.5, 10}}},
        // A negative delay: the train runs from TD, before time 0.
        {"TD < 0",
         FunctionPulse,
         {{fpL1, 0}, {fpL2, 1}, {fpTD, -0.5}, {fpP, 1}, {fpTR, 0.1}, {fpTT, 0.2}, {fpTF, 0.1}},
         {},
         {{-0.6, 0, 0}, {-0.45, 0.5, 10}, {0, 0, 0}, {0.55, 0.5, 10}}},
    };
    for (const FunctionCase& c : cases) {
        const int record = AddFunctionRecord(db, c.kind, c.named, c.positional);
        for (const FunctionPoint& p : c.points) {
            // The tolerance grows with the expected number only above 1: it is 1e-9 for the values
            // up to 1 and 1e-5 for a slope of 1e4.
            EXPECT_NEAR(db.EvaluateFunctionRecord(record, p.x, false), p.value, 1e-9 * std::max(1.0, std::fabs(p.value)))
                << c.label << " at " << p.x;
            EXPECT_NEAR(db.EvaluateFunctionRecord(record, p.x, true), p.slope, 1e-9 * std::max(1.0, std::fabs(p.slope)))
                << c.label << " slope at " << p.x;
        }
    }
}

TEST(UserFunctions, StandardFunctionSlopesAgreeWithFiniteDifferences)
{
    BuiltProblem problem("");
    ASSERT_TRUE(problem.Built());
    CSolverDatabase& db = problem.Db();
    // Running over the range of kinds takes in a kind added between these two without a change
    // here, provided it can be evaluated at the argument used below.
    for (int kind = FunctionSin; kind <= FunctionSgn; ++kind) {
        // ATAN2 cannot be evaluated as a record of one argument, as the test of failures below
        // shows; LIN has its slopes checked in the table of cases above.
        if (kind == FunctionAtan2 || kind == FunctionLin)
            continue;
        const int record = AddFunctionRecord(db, kind, {{fpC, 0.5}, {fpB, 2}}, {});
        // With C = 0.5 the function itself is read at 0.35, which is positive, below 1 and far
        // enough from 0 that the step h does not reach a kink or jump there.
        const double x = 0.7;
        const double h = 1e-6;
        // The central difference has an error of the order of h squared, about 1e-12, and a
        // rounding error near 1e-10, both well below the tolerance of 1e-6.
        const double difference =
            (db.EvaluateFunctionRecord(record, x + h, false) - db.EvaluateFunctionRecord(record, x - h, false)) / (2 * h);
        EXPECT_NEAR(db.EvaluateFunctionRecord(record, x, true), difference, 1e-6 * std::max(1.0, std::fabs(difference)))
            << SolverFunctionName(kind);
    }
}

TEST(UserFunctions, FailuresGiveUnsetValue)
{
    BuiltProblem problem("");
    ASSERT_TRUE(problem.Built());
    CSolverDatabase& db = problem.Db();
    // The last two abscissae are equal: no line extends the table there.
    const int tab = AddFunctionRecord(db, FunctionTab, {}, {0, 0, 1, 1, 1, 3});
    // The equal abscissae at the end do not spoil the table before them: between 0 and 1 it still
    // interpolates.
    EXPECT_EQ(db.EvaluateFunctionRecord(tab, 0.5, false), 0.5);
    EXPECT_EQ(db.EvaluateFunctionRecord(tab, 2, false), UnsetValue);
    EXPECT_EQ(db.EvaluateFunctionRecord(tab, 2, true), UnsetValue);
    const int root = AddFunctionRecord(db, FunctionSqrt, {}, {});
    // The failure of a standard function outside its domain comes back in the same way as that of
    // a table.
    EXPECT_EQ(db.EvaluateFunctionRecord(root, -1, false), UnsetValue);

    // The failures above may have left text in the listing; after clearing, the messages checked
    // below come from the records that follow.
    problem.ClearListing();
    const int atan2 = AddFunctionRecord(db, FunctionAtan2, {}, {});
    const int table = AddFunctionRecord(db, FunctionTab3D, {}, {});
    // One record is asked for its value and the other for its slope, so that the refusal is seen
    // on both paths.
    EXPECT_EQ(db.EvaluateFunctionRecord(atan2, 1, false), UnsetValue);
    EXPECT_EQ(db.EvaluateFunctionRecord(table, 1, true), UnsetValue);
    const std::string listing = problem.Listing();
    EXPECT_THAT(listing, HasSubstr("'ATAN2' is an unsupported user defined function"));
    EXPECT_THAT(listing, HasSubstr("'TAB3D' is an unsupported user defined function"));
}

TEST(UserFunctions, TableWithEqualLastAbscissaeIsADomainError)
{
    // The same table as in the test before, now reached through an expression: P is evaluated
    // during the build, so the failure makes the build fail and the message names the function F.
    BuiltProblem problem("F / TAB / 0, 0, 1, 1, 1, 3;\nP = F(2);");
    EXPECT_FALSE(problem.Built());
    EXPECT_THAT(problem.Listing(), HasSubstr("Domain error in user defined function 'F'"));
}

TEST(UserFunctions, DeclaredFunctionsInExpressions)
{
    BuiltProblem problem("F / SIN / C = 2, D = 0.5, A = 1, B = 3;\nG / POLY / 1, 0, 2;\nP = F(0.3) + G(1.5);");
    ASSERT_TRUE(problem.Built()) << problem.Listing();
    // F(0.3) is 1 + 3 * sin(1.1), and G(1.5) is 1 + 2 * 2.25 = 5.5.
    EXPECT_NEAR(problem.Value("P"), 1 + 3 * std::sin(1.1) + 5.5, 1e-12);
}

TEST(UserFunctions, TwoDimensionalTable)
{
    // The first bracket holds the x grid; then each y is followed by its row of z values. At (0.5,
    // 0.5) the row y = 0 gives 0.5 and the row y = 1 gives 1, so z is 0.75; the x slopes 1 and 2
    // average to 1.5, and the y slope is 1 - 0.5 = 0.5.
    BuiltProblem problem("T / TAB3D / [0, 1, 2], 0, [0, 1, 4], 1, [0, 2, 8];\n"
                         "S / TAB3D / A = 1, B = 2, E = 2, [0, 1, 2], 0, [0, 1, 4], 1, [0, 2, 8];\n"
                         "P = T(0.5, 0.5);");
    ASSERT_TRUE(problem.Built()) << problem.Listing();
    CSolverDatabase& db = problem.Db();
    const int t = problem.Function("T");
    // At (1, 0) the x slope is that of the interval before the grid point, 1 and not 3, and the y
    // slope on the edge of the grid is 0.
    const struct {
        double x, y, z, sx, sy;
    } rows[] = {
        // Outside both grids: the nearest corner, flat.
        {-1, -1, 0, 0, 0}, {5, 5, 8, 0, 0}, {-1, 5, 0, 0, 0}, {5, -1, 4, 0, 0},
        // Outside one grid: along the edge row or column.
        {0.5, -1, 0.5, 1, 0}, {1.5, 2, 5, 6, 0}, {-1, 0.5, 0, 0, 0}, {3, 0.5, 6, 0, 4},
        // On the grid and inside a cell.
        {1, 0, 1, 1, 0}, {0.5, 0.5, 0.75, 1.5, 0.5}, {1.5, 0.25, 3.125, 3.75, 2.5},
    };
    for (const auto& r : rows) {
        // The two flags ask for the slope in x or in y; with both false the lookup gives z.
        EXPECT_NEAR(db.LookupTable3D(t, r.x, r.y, false, false), r.z, 1e-12) << r.x << ", " << r.y;
        EXPECT_NEAR(db.LookupTable3D(t, r.x, r.y, true, false), r.sx, 1e-12) << r.x << ", " << r.y;
        EXPECT_NEAR(db.LookupTable3D(t, r.x, r.y, false, true), r.sy, 1e-12) << r.x << ", " << r.y;
    }
    const int s = problem.Function("S");
    // The exponent applies to the interpolated z before B and A do: 1 + 2 * 0.75^2 = 2.125. The
    // slopes follow by the chain rule, B * E * z times the slope of the plain table.
    EXPECT_NEAR(db.LookupTable3D(s, 0.5, 0.5, false, false), 1 + 2 * 0.75 * 0.75, 1e-12);
    EXPECT_NEAR(db.LookupTable3D(s, 0.5, 0.5, true, false), 2 * 2 * 0.75 * 1.5, 1e-12);
    EXPECT_NEAR(db.LookupTable3D(s, 0.5, 0.5, false, true), 2 * 2 * 0.75 * 0.5, 1e-12);
    EXPECT_NEAR(problem.Value("P"), 0.75, 1e-12);
}

// (A + B p(C x + D))^R from the coefficients written into the reserved parameters.
double CoefficientForm(CSolverDatabase& db, const DbFunction& record, double x)
{
    double sum = 0;
    // A polynomial of order n has n + 1 coefficients, that of x^k lying at state + k.
    const int count = PolynomialOrder(record) + 1;
    // Horner's scheme from the highest coefficient down: 4, 5, 6 at x = 2 gives 6, then 17, then
    // 38.
    for (int k = count - 1; k >= 0; --k)
        sum = sum * x + db.Parameters()[static_cast<size_t>(record.state + k)].value;
    return sum;
}

void ReserveCoefficients(CSolverDatabase& db, int record)
{
    DbFunction& f = db.Functions()[static_cast<size_t>(record)];
    // The index has to be taken before the first append, so that it names the first of the new
    // parameters; the loop then adds them one after another.
    f.state = static_cast<int32_t>(db.Parameters().size());
    for (int k = 0; k <= PolynomialOrder(f); ++k)
        db.AppendParameter(DbParameter{0.0, -1, SymbolRef{-1, -1, 0, 0}});
    f.flag = true;
}

TEST(UserFunctions, CoefficientForm)
{
    BuiltProblem problem("");
    ASSERT_TRUE(problem.Built());
    CSolverDatabase& db = problem.Db();
    // Two coefficients repeated twice make a polynomial of order 2. At x = 0.7 the inner
    // polynomial is 1 + 2 * 2.4 = 5.8, and the whole is (0.5 + 3 * 5.8)^2 = 17.9^2 = 320.41.
    const int poly = AddFunctionRecord(db, FunctionPoly, {{fpA, 0.5}, {fpB, 3}, {fpC, 2}, {fpD, 1}}, {1, 2}, 2);
    const int root = AddFunctionRecord(db, FunctionRoot, {{fpB, 1.5}, {fpD, 0.5}}, {2, 1, 0, -2, 0});
    const int plain = AddFunctionRecord(db, FunctionPoly, {}, {4, 5, 6});
    for (int record : {poly, root, plain})
        ReserveCoefficients(db, record);
    // Updating writes into the reserved parameters, so it has to come after the reservation.
    for (int record : {poly, root, plain})
        db.UpdateFunctionRecord(record);
    for (double x : {-1.5, 0.0, 0.7, 2.0}) {
        const double inner = 1 + 2 * (2 * x + 1);
        EXPECT_NEAR(CoefficientForm(db, db.Functions()[poly], x), (0.5 + 3 * inner) * (0.5 + 3 * inner), 1e-9) << x;
        EXPECT_NEAR(CoefficientForm(db, db.Functions()[root], x), 1.5 * 2 * (x + 0.5 - 1) * (x + 0.5 + 2), 1e-12) << x;
        EXPECT_NEAR(CoefficientForm(db, db.Functions()[plain], x), 4 + 5 * x + 6 * x * x, 1e-12) << x;
    }
    // A record without reserved parameters is left alone.
    const int untouched = AddFunctionRecord(db, FunctionPoly, {}, {1});
    // Nothing was reserved for this record, and the update must not append parameters on its own.
    const size_t parameters = db.Parameters().size();
    db.UpdateFunctionRecord(untouched);
    EXPECT_EQ(db.Parameters().size(), parameters);
}

std::vector<Complex> SortedByReal(std::vector<Complex> roots)
{
    // Imaginary parts are not compared, so the order of roots with equal real parts, such as a
    // conjugate pair, is left open.
    std::sort(roots.begin(), roots.end(), [](const Complex& a, const Complex& b) { return a.re < b.re; });
    return roots;
}

TEST(UserFunctions, RootForm)
{
    BuiltProblem problem("");
    ASSERT_TRUE(problem.Built());
    CSolverDatabase& db = problem.Db();
    // Both are filled by the calls below, which replace what the call before left: the four roots
    // of the first record are gone when the second yields one.
    std::vector<Complex> roots;
    double gain = 0;

    // Repetition repeats each root in place and raises the gain.
    const int repeated = AddFunctionRecord(db, FunctionRoot, {{fpB, 1.5}}, {2, -1, 0, -2, 0}, 2);
    db.EvaluateFunctionRecordAt(repeated, roots, gain, false);
    EXPECT_EQ(roots, (std::vector<Complex>{{-1, 0}, {-1, 0}, {-2, 0}, {-2, 0}}));
    // The gain of one pass is 2 * 1.5 = 3, and two passes give 3 * 3 = 9.
    EXPECT_EQ(gain, 9.0);

    // ROOT: D shifts the roots, B scales the gain.
    const int shifted = AddFunctionRecord(db, FunctionRoot, {{fpB, 2}, {fpD, 0.5}, {fpA, 7}, {fpC, 3}}, {3, 1, 2});
    db.EvaluateFunctionRecordAt(shifted, roots, gain, false);
    // The root 1 + 2i moves by -D to 0.5 + 2i. A = 7 and C = 3 leave no trace in the roots or in
    // the gain 3 * 2 = 6.
    EXPECT_EQ(roots, (std::vector<Complex>{{0.5, 2}}));
    EXPECT_EQ(gain, 6.0);

    // POLY: A is added to a0 and B scales the highest coefficient; C and D do
    // not enter the root form (the coefficient form applies them).
    const int poly = AddFunctionRecord(db, FunctionPoly, {{fpA, 1}, {fpB, 2}, {fpC, 3}, {fpD, 4}}, {1, 3, 1});
    db.EvaluateFunctionRecordAt(poly, roots, gain, false);
    // The two roots may come in either order, so they are sorted before being compared by
    // position.
    roots = SortedByReal(roots);
    ASSERT_EQ(roots.size(), 2u);
    // With A added the polynomial is 2 + 3x + x^2 = (x + 1)(x + 2); the gain is the highest
    // coefficient times B, 1 * 2.
    EXPECT_NEAR(roots[0].re, -2, 1e-12);
    EXPECT_NEAR(roots[1].re, -1, 1e-12);
    EXPECT_NEAR(roots[0].im, 0, 1e-12);
    EXPECT_EQ(gain, 2.0);
}

}  // namespace
