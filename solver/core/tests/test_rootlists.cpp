/*
 * Checks the helpers that compare, clean, sort, cancel and expand lists of complex roots, and
 * those that split a fraction into root terms and add such terms up. Coefficients and roots travel
 * as parallel lists, in which a run of equal neighbouring roots means rising powers of one pole,
 * so list order carries meaning. Several helpers work in place, so the tables are copied before
 * each call. Expected values are exact, except where two evaluations of one fraction are compared
 * within a tolerance.
 */
#include "solver/core/RootLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace qor_solver;

namespace {

// sum over k of c[k] / (s - r[k])^(m+1), m the position in the run of equal roots.
Complex EvaluatePartialFractions(const std::vector<Complex>& c, const RootList& r, const Complex& s)
{
    Complex sum;
    int order = 0;
    for (std::size_t k = 0; k < c.size(); ++k) {
        // A root equal to its left neighbour raises the order and any other restarts it at 0, so
        // roots -1, -1, -3 get the powers 1, 2, 1. Equal roots that are not adjacent would count
        // as separate simple poles.
        order = (k > 0 && ComplexNearlyEqual(r[k], r[k - 1], 1e-12)) ? order + 1 : 0;
        Complex power(1.0);
        for (int i = 0; i <= order; ++i)
            power = power * (s - r[k]);
        sum += c[k] / power;
    }
    return sum;
}

Complex EvaluatePolynomial(const std::vector<Complex>& ascending, const Complex& s)
{
    Complex value;
    // Horner's scheme from the highest coefficient down: {2, 3, 1} at s = 1 gives 1, 4, 6. The
    // index is tested before it is decremented, so the unsigned counter stops after 0 and an empty
    // list yields zero.
    for (std::size_t i = ascending.size(); i-- > 0;)
        value = value * s + ascending[i];
    return value;
}

std::string Show(const RootList& roots)
{
    std::string text;
    // std::to_string keeps six decimals, so parts that differ by 1e-13 look alike in a failure
    // message.
    for (const Complex& z : roots)
        text += "(" + std::to_string(z.re) + "," + std::to_string(z.im) + ")";
    return text;
}

void ExpectSameRoots(const RootList& expected, const RootList& actual)
{
    // A size mismatch leaves this helper before the loop can index past the shorter list; the
    // calling test still goes on.
    ASSERT_EQ(expected.size(), actual.size()) << Show(actual);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Compared without tolerance, though 0.0 and -0.0 count as equal.
        EXPECT_EQ(expected[i].re, actual[i].re) << "root " << i << " of " << Show(actual);
        EXPECT_EQ(expected[i].im, actual[i].im) << "root " << i << " of " << Show(actual);
    }
}

}  // namespace

TEST(RootLists, ComplexNearlyEqualIsRelative)
{
    struct Case {
        Complex a, b;
        double eps;
        bool equal;
    };
    // The difference is weighed against the size of the numbers: 1e-7 at 1e6 passes for eps 1e-12,
    // while 1e-20 against zero fails because there is no absolute floor.
    const Case cases[] = {
        {{0.0, 0.0}, {0.0, 0.0}, 1e-12, true},
        {{1.0, 0.0}, {1.0 + 1e-13, 0.0}, 1e-12, true},
        {{1.0, 0.0}, {1.0 + 1e-11, 0.0}, 1e-12, false},
        {{1e-20, 0.0}, {0.0, 0.0}, 1e-12, false},
        {{1e6, 1e6}, {1e6, 1e6 + 1e-7}, 1e-12, true},
        {{-1.0, 0.0}, {1.0, 0.0}, 1e-12, false},
        {{1.0, 1.0}, {1.0, 1.01}, 1e-2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.equal, ComplexNearlyEqual(c.a, c.b, c.eps)) << c.a.re << "," << c.a.im << " vs " << c.b.re;
}

TEST(RootLists, CleanComplexVectorClearsAtMostOnePart)
{
    // A part is cleared only when it is tiny beside the other: 1e-13 beside 1 goes, 1e-11 beside 1
    // stays, and two parts of 1e-300 both stay.
    RootList roots = {{1.0, 1e-13}, {1e-13, 1.0}, {0.0, 0.0}, {1.0, 1e-11}, {1e-300, 1e-300}, {-2.0, -1e-15}};
    CleanComplexVector(roots);
    ExpectSameRoots({{1.0, 0.0}, {0.0, 1.0}, {0.0, 0.0}, {1.0, 1e-11}, {1e-300, 1e-300}, {-2.0, 0.0}}, roots);
}

TEST(RootLists, SortRootsTable)
{
    struct Case {
        const char* name;
        RootList input;
        RootList expected;
    };
    // The "by argument" input has the angles pi, 3pi/4, 0 and -3pi/4, so ascending order reverses
    // it, with zero taken as angle 0. In "run turned" the angles alone would put (-1,-1e-17)
    // first; turning the run by one place moves it to the end, beside (-1,0).
    const Case cases[] = {
        // All of argument pi: the first sort is stable and every run has one root.
        {"negative reals", {{-1, 0}, {-2, 0}, {-1, 0}}, {{-1, 0}, {-2, 0}, {-1, 0}}},
        {"conjugate pair", {{-1, 2}, {-1, -2}}, {{-1, -2}, {-1, 2}}},
        {"by argument", {{-3, 0}, {-1, 1}, {0, 0}, {-1, -1}}, {{-1, -1}, {0, 0}, {-1, 1}, {-3, 0}}},
        // A run of modulus 1 whose ends are the same root, one just below the
        // negative real axis (argument -pi): turned so the equal roots meet.
        {"run turned", {{-1, 0}, {0, -1}, {-1, -1e-17}}, {{0, -1}, {-1, 0}, {-1, -1e-17}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RootList roots = c.input;
        SortRoots(roots);
        ExpectSameRoots(c.expected, roots);
    }
}

TEST(RootLists, CancelCommonRootsTable)
{
    const Complex x(-1, 0);
    const Complex y(-2, 3);
    const Complex z(5, 0);
    struct Case {
        const char* name;
        RootList first, second, firstAfter, secondAfter;
    };
    // Cancelling goes by multiplicity: one x in second removes one of the two in first, not both.
    const Case cases[] = {
        // x moves into the compared slot of second after y cancels and is
        // compared only with the rest of first.
        {"crossed pair", {x, y}, {y, x}, {x}, {x}},
        {"one of two", {x, x, z}, {x}, {x, z}, {}},
        {"both copies", {x, x}, {x, x}, {}, {}},
        {"nearly equal", {{-1.0 + 1e-14, 0}}, {x}, {}, {}},
        {"nothing common", {x}, {z}, {x}, {z}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RootList first = c.first;
        RootList second = c.second;
        CancelCommonRoots(first, second);
        ExpectSameRoots(c.firstAfter, first);
        ExpectSameRoots(c.secondAfter, second);
    }
}

TEST(RootLists, PolynomialFromRootsTable)
{
    struct Case {
        RootList roots;
        std::vector<double> coefficients;
    };
    // Coefficients ascend and the leading one is 1, so n roots give n + 1 entries: (s + 1)(s + 2)
    // becomes {2, 3, 1}, and no roots give the empty product {1}.
    const std::vector<Case> cases = {
        {{{-1, 0}, {-2, 0}}, {2, 3, 1}},
        {{}, {1}},
        {{{-1, 2}, {-1, -2}}, {5, 2, 1}},
        {{{0, 0}, {0, 0}, {3, 0}}, {0, 0, -3, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.coefficients, PolynomialFromRoots(c.roots)) << Show(c.roots);
}

TEST(RootLists, DivideByRootPolynomial)
{
    std::vector<double> q;
    std::vector<double> p = {2, 3, 1};
    // The dividend and the remainder left in p ascend, but the quotient in q starts with its
    // highest power: here s + 2 is {1, 2}. The remainder keeps one entry for each divisor root,
    // even when it is zero.
    DivideByRootPolynomial(q, p, {{-1, 0}});
    EXPECT_EQ((std::vector<double>{1, 2}), q);
    EXPECT_EQ((std::vector<double>{0}), p);

    // Of no higher degree than the divisor: unchanged, no quotient.
    q = {7};
    p = {1, 4};
    // q enters holding 7, which shows that an old quotient is dropped even when nothing is
    // divided.
    DivideByRootPolynomial(q, p, {{-1, 0}, {-2, 0}});
    EXPECT_TRUE(q.empty());
    EXPECT_EQ((std::vector<double>{1, 4}), p);

    // s^4 + 5s^3 + 11s^2 + 17s + 11 = (s^2 + 3s + 2)(s^2 + 2s + 3) + (4s + 5).
    q.clear();
    p = {11, 17, 11, 5, 1};
    DivideByRootPolynomial(q, p, {{-1, 0}, {-2, 0}});
    EXPECT_EQ((std::vector<double>{1, 2, 3}), q);
    EXPECT_EQ((std::vector<double>{5, 4}), p);
}

TEST(RootLists, SyntheticDivisionGivesPartialFractions)
{
    struct Case {
        const char* name;
        std::vector<Complex> numerator;  // ascending, fewer coefficients than roots
        RootList roots;
    };
    // Each numerator is padded to the number of roots, because the division replaces its entries
    // by one coefficient for each root. Equal roots stand side by side, as the evaluation above
    // requires.
    const Case cases[] = {
        {"distinct real", {1, 0}, {{-1, 0}, {-2, 0}}},
        {"double root", {1, 0}, {{-1, 0}, {-1, 0}}},
        {"conjugate pair", {3, 2}, {{-1, -2}, {-1, 2}}},
        {"triple and single", {1, -2, 0.5, 4}, {{-1, 0}, {-1, 0}, {-1, 0}, {-3, 0}}},
        {"two runs and a pair", {2, 1, 0, -1, 3, 0.25}, {{-2, 0}, {-2, 0}, {-0.5, -1}, {-0.5, 1}, {-4, 0}, {-4, 0}}},
        {"root at zero", {1, 1, 0}, {{0, 0}, {0, 0}, {-1, 0}}},
    };
    // None of these points is a root of a case, so neither form divides by zero.
    const Complex points[] = {{0.3, 0.7}, {2.0, -1.5}, {-0.2, 3.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Complex> coefficients = c.numerator;
        SyntheticDivisionByRoots(coefficients, c.roots);
        for (const Complex& s : points) {
            Complex denominator(1.0);
            for (const Complex& r : c.roots)
                denominator = denominator * (s - r);
            const Complex expected = EvaluatePolynomial(c.numerator, s) / denominator;
            const Complex actual = EvaluatePartialFractions(coefficients, c.roots, s);
            // The absolute 1e-14 keeps the bound usable where the expected value is close to zero.
            EXPECT_NEAR(0.0, qor_utils::Abs(actual - expected), 1e-12 * qor_utils::Abs(expected) + 1e-14)
                << "at " << s.re << "," << s.im;
        }
    }
    // 1 / (s + 1)^2: only the second-order term.
    std::vector<Complex> c = {1, 0};
    SyntheticDivisionByRoots(c, {{-1, 0}, {-1, 0}});
    ExpectSameRoots({{0, 0}, {1, 0}}, c);
}

TEST(RootLists, AddCoefficientsExtendsTheSum)
{
    std::vector<double> sum = {1, 2};
    AddCoefficients(sum, {3, 4, 5});
    EXPECT_EQ((std::vector<double>{4, 6, 5}), sum);
    AddCoefficients(sum, {1});
    EXPECT_EQ((std::vector<double>{5, 6, 5}), sum);
    std::vector<double> empty;
    AddCoefficients(empty, {});
    EXPECT_TRUE(empty.empty());
}

TEST(RootLists, AccumulateRootTermsTable)
{
    const Complex a(-1, 0);
    const Complex b(-2, 0);
    const Complex z(0, 0);
    struct Case {
        const char* name;
        std::vector<Complex> c;
        RootList r;
        std::vector<Complex> newC;
        RootList newR;
        std::vector<Complex> expectedC;
        RootList expectedR;
    };
    // A term is matched by its root and its order within the equal roots. In "new roots appended"
    // the order-0 term of a becomes 10 + 3 = 13, and both terms of b go to the end with 1 and 2.
    const Case cases[] = {
        {"order 1 inserted behind", {10}, {a}, {1, 2}, {a, a}, {11, 2}, {a, a}},
        {"new roots appended", {10}, {a}, {1, 2, 3}, {b, b, a}, {13, 1, 2}, {a, b, b}},
        {"orders present", {1, 2, 3}, {a, a, b}, {10, 20, 30}, {a, a, b}, {11, 22, 33}, {a, a, b}},
        {"third order", {1, 2}, {a, a}, {10, 20, 30}, {a, a, a}, {11, 22, 30}, {a, a, a}},
        // The insertion at 0 shifts -1 behind the first n entries; it is
        // still found and its order-0 term added, not appended as a second
        // (order-1) entry.
        {"insertion shifts earlier terms", {1, 2}, {z, a}, {10, 20, 30}, {z, z, a}, {11, 20, 32}, {z, z, a}},
        {"into empty", {}, {}, {1, 2}, {a, a}, {1, 2}, {a, a}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Complex> coefficients = c.c;
        RootList roots = c.r;
        AccumulateRootTerms(coefficients, roots, c.newC, c.newR);
        ExpectSameRoots(c.expectedC, coefficients);
        ExpectSameRoots(c.expectedR, roots);
    }
}
