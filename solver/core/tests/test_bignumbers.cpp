/*
 * Exercises numbers held as a double mantissa and an integer exponent that counts powers of 1e100,
 * so mantissa 3 with exponent 1 is 3e100. The tests go from normalisation at construction through
 * products, sums and signs to complex products and column text. Results are mostly compared as a
 * mantissa and exponent pair, because many of them would become infinity or zero as a double.
 */
#include "solver/core/BigNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qor_solver;

namespace {

// The tolerance is relative to the expected mantissa, so an expected zero has to be met exactly.
void ExpectBig(const BigReal& x, double mantissa, int exponent)
{
    EXPECT_NEAR(x.GetMantissa(), mantissa, std::fabs(mantissa) * 1e-12) << "exponent " << x.GetExponent();
    EXPECT_EQ(x.GetExponent(), exponent) << "mantissa " << x.GetMantissa();
}

}  // namespace

TEST(BigReal, NormalisationWindow)
{
    struct Case {
        double mantissa;
        int exponent;
        double expectedMantissa;
        int expectedExponent;
    };
    // Mantissas from 1e-50 to 1e50 stay as they are, both ends included; others move by factors of
    // 1e100. 1e250 takes two steps to reach 1e50, while 1e251 needs a third and ends at 1e-49 with
    // exponent 3. Zero loses its exponent.
    const Case cases[] = {
        {1e60, 0, 1e-40, 1},     {1e-60, 0, 1e40, -1},   {1e50, 0, 1e50, 0},    {1e-50, 0, 1e50, -1},
        {-1e60, 0, -1e-40, 1},   {1e250, 0, 1e50, 2},    {1e251, 0, 1e-49, 3},  {0.0, 7, 0.0, 0},
        {1e49, 3, 1e49, 3},      {1e-300, 0, 1e0, -3},   {5.0, -2, 5.0, -2},
    };
    for (const Case& c : cases)
        ExpectBig(BigReal(c.mantissa, c.exponent), c.expectedMantissa, c.expectedExponent);
}

TEST(BigReal, NonFiniteMantissaEndsNormalisation)
{
    // Scaling an infinite mantissa by 1e-100 leaves it infinite, so a loop waiting for it to enter
    // the window would never end.
    const double inf = std::numeric_limits<double>::infinity();
    const BigReal big(inf, 2);
    EXPECT_EQ(big.GetMantissa(), inf);
    EXPECT_EQ(big.ToDouble(), inf);

    const BigReal negative(-inf, 0);
    EXPECT_EQ(negative.ToDouble(), -inf);

    const BigReal nan(std::numeric_limits<double>::quiet_NaN(), 0);
    EXPECT_TRUE(std::isnan(nan.ToDouble()));

    // The finite product 1e600 still fits, as mantissa 1 with exponent 6; the infinite factor then
    // has to get through normalisation too.
    BigReal product(1e300, 0);
    product.MulScalar(1e300);
    product.MulScalar(inf);
    EXPECT_EQ(product.ToDouble(), inf);
}

TEST(BigReal, LongProductsKeepTheirRange)
{
    BigReal product(1.0);
    // 400 factors of 1e10 make 1e4000, which is 1 with exponent 40.
    for (int i = 0; i < 400; ++i)
        product.MulScalar(1e10);
    ExpectBig(product, 1.0, 40);
    EXPECT_EQ(product.ToDouble(), std::numeric_limits<double>::infinity());

    BigReal quotient(1.0);
    for (int i = 0; i < 400; ++i)
        quotient.DivAssign(BigReal(1e10));
    ExpectBig(quotient, 1.0, -40);
    EXPECT_EQ(quotient.ToDouble(), 0.0);

    // Getting 1 back shows that neither number lost its range, although their doubles are infinity
    // and 0.
    const BigReal back = product.Mul(quotient);
    ExpectBig(back, 1.0, 0);
    EXPECT_NEAR(BigReal(3.0, 1).ToDouble(), 3e100, 3e100 * 1e-12);
}

TEST(BigReal, MultiplyAndDivideInPlace)
{
    BigReal x(2e40);
    // 2e40 * 5e30 = 1e71 at exponent 1, which normalises to 1e-29 at exponent 2; the call changes
    // x and also returns the new value.
    const BigReal copy = x.MulAssign(BigReal(5e30, 1));
    ExpectBig(x, 1e-29, 2);
    ExpectBig(copy, 1e-29, 2);
    x.DivAssign(BigReal(1e-29, 2));
    ExpectBig(x, 1.0, 0);
}

TEST(BigReal, AddAndSubtractRules)
{
    // One step of exponent is a factor of 1e100, so with mantissas of similar size the smaller
    // operand is far below a double's precision and the larger comes back unchanged.
    ExpectBig(BigReal(1.0, 1).Add(BigReal(1.0, 0)), 1.0, 1);
    ExpectBig(BigReal(1.0, 3).Add(BigReal(1.0, 0)), 1.0, 3);
    ExpectBig(BigReal(1.0, 0).Add(BigReal(1.0, 3)), 1.0, 3);
    ExpectBig(BigReal(2.0, 0).Add(BigReal(3.0, 0)), 5.0, 0);
    ExpectBig(BigReal(0.0).Add(BigReal(4.0, 2)), 4.0, 2);
    ExpectBig(BigReal(4.0, 2).Add(BigReal(0.0)), 4.0, 2);
    // Exponents one step apart: the smaller one is rescaled, not dropped.
    ExpectBig(BigReal(1e-49, 1).Add(BigReal(1e49, 0)), 1.01e-49, 1);
    // 1e49 at exponent 0 is 1e-51 at exponent 1, and 1e-49 + 1e-51 = 1.01e-49 in either order.
    ExpectBig(BigReal(1e49, 0).Add(BigReal(1e-49, 1)), 1.01e-49, 1);

    // Full cancellation has to give the plain zero with exponent 0, not a zero that keeps exponent
    // 2.
    const BigReal diff = BigReal(3.0, 2).Sub(BigReal(3.0, 2));
    EXPECT_EQ(diff.GetMantissa(), 0.0);
    EXPECT_EQ(diff.GetExponent(), 0);
    ExpectBig(BigReal(0.0).Sub(BigReal(4.0, 2)), -4.0, 2);
    ExpectBig(BigReal(4.0, 2).Sub(BigReal(0.0)), 4.0, 2);
    ExpectBig(BigReal(1.0, 0).Sub(BigReal(2.0, 5)), -2.0, 5);
    ExpectBig(BigReal(2.0, 5).Sub(BigReal(1.0, 0)), 2.0, 5);
    ExpectBig(BigReal(1e49, 0).Sub(BigReal(1e-49, 1)), -9.9e-50, 1);
}

TEST(BigReal, SignAndAssignment)
{
    ExpectBig(BigReal::Abs(BigReal(-3.0, 4)), 3.0, 4);
    ExpectBig(BigReal(3.0, 4).Negate(), -3.0, 4);
    BigReal x;
    const BigReal y = x.Assign(BigReal(7.0, -1));
    ExpectBig(x, 7.0, -1);
    ExpectBig(y, 7.0, -1);
}

TEST(BigComplex, ProductOfLargeFactors)
{
    const BigComplex a(BigReal(1.0, 3), BigReal(2.0, 3));
    const BigComplex b(BigReal(3.0, 4), BigReal(-1.0, 4));
    const BigComplex p = a.Mul(b);
    // (1 + 2j)(3 - j) = 5 + 5j, scaled by 10^700.
    ExpectBig(p.Real(), 5.0, 7);
    ExpectBig(p.Imag(), 5.0, 7);

    const BigComplex zero;
    EXPECT_EQ(zero.Real().GetMantissa(), 0.0);
    EXPECT_EQ(a.Mul(zero).Imag().GetMantissa(), 0.0);
}

// Beyond a double's range the decimal exponent is written out; within it the
// text is the listing's own table number.
TEST(BigReal, ColumnTextKeepsTheExponentBeyondADouble)
{
    // The printed exponent is 100 times the stored one plus the mantissa's own: 1e30 with 3 gives
    // 330. In the third row the mantissa rounds up to 10.000000, so the carry has to raise 749 to
    // 750.
    const std::pair<BigReal, const char*> rows[] = {
        {BigReal(1e30, 3), " 1.000000e+330"},   {BigReal(-2.5e-30, -4), "-2.500000e-430"},
        {BigReal(9.9999999e49, 7), " 1.000000e+750"}, {BigReal(2.0, 0), " 2.000000e+000"},
        {BigReal(0.0, 0), " 0.000000e+000"},     {BigReal(1.5e-20, -4), " 1.500000e-420"},
    };
    for (const auto& [value, text] : rows)
        EXPECT_EQ(FormatColumnNumber(value, false), text) << text;
    // With the flag set, the same number gets one more leading blank.
    EXPECT_EQ(FormatColumnNumber(BigReal(1e30, 3), true), "  1.000000e+330");
}
