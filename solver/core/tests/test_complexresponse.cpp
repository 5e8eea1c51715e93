/*
 * Checks the conversion of a complex response into one real quantity picked by a kind number, and
 * the continuation of phase from point to point. Kinds come in groups of six starting at 10, 21
 * and 32: magnitude, decibels, phase in radians, phase in degrees, real part and imaginary part.
 * The last argument of a conversion is the previous phase, which matters for the phase kinds only.
 */
#include "solver/core/ComplexResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "solver/core/MathError.h"

using namespace qor_solver;

namespace {

// Just enough of a complex type for the form of ComplexToQuantity that takes one argument instead
// of two parts.
struct Z {
    double re;
    double im;
};

}  // namespace

TEST(ComplexResponse, QuantitiesByKind)
{
    // The magnitude of 3 - 4j is exactly 5. Its angle is negative, about -53.13 degrees, so with a
    // previous phase of 0 one period is added, giving about 306.87.
    const Z z{3.0, -4.0};
    const int groups[3] = {10, 21, 32};
    for (int base : groups) {
        EXPECT_DOUBLE_EQ(ComplexToQuantity(z, 0, 0, base, 0.0), 5.0);
        EXPECT_DOUBLE_EQ(ComplexToQuantity(z, 0, 0, base + 1, 0.0), 20.0 * std::log10(5.0));
        EXPECT_DOUBLE_EQ(ComplexToQuantity(z, 0, 0, base + 2, 0.0), std::atan2(-4.0, 3.0) + 6.28318530718);
        EXPECT_DOUBLE_EQ(ComplexToQuantity(z, 0, 0, base + 3, 0.0), std::atan2(-4.0, 3.0) * 57.29577951308 + 360.0);
        EXPECT_EQ(ComplexToQuantity(z, 0, 0, base + 4, 0.0), 3.0);
        EXPECT_EQ(ComplexToQuantity(z, 0, 0, base + 5, 0.0), -4.0);
    }
    // Kinds 16 and 17 pass the two extra arguments through and ignore z; kinds outside the groups
    // give 0.
    EXPECT_EQ(ComplexToQuantity(z, 7.5, 8.5, 16, 0.0), 7.5);
    EXPECT_EQ(ComplexToQuantity(z, 7.5, 8.5, 17, 0.0), 8.5);
    for (int kind : {0, 9, 18, 19, 20, 27, 28, 29, 30, 31, 38, 39})
        EXPECT_EQ(ComplexToQuantity(z, 7.5, 8.5, kind, 0.0), 0.0) << kind;
}

TEST(ComplexResponse, FirstPointPhaseLiesInOnePeriod)
{
    EXPECT_NEAR(ComplexToQuantity(-1.0, 0.0, 0, 0, 13, 0.0), 180.0, 1e-9);
    EXPECT_NEAR(ComplexToQuantity(0.0, -1.0, 0, 0, 13, 0.0), 270.0, 1e-9);
    // The truncated period is added, not full-precision 2 pi.
    EXPECT_EQ(ComplexToQuantity(0.0, -1.0, 0, 0, 12, 0.0), -M_PI / 2 + 6.28318530718);
    EXPECT_EQ(ComplexToQuantity(1.0, 1.0, 0, 0, 24, 0.0), std::atan2(1.0, 1.0) * 57.29577951308);
}

TEST(ComplexResponse, PhaseContinuationTable)
{
    struct Case {
        double phase;
        double previous;
        double expected;
    };
    // Whole periods are added or removed: 10 after 1090 needs three, 10 + 1080. The result is not
    // always the closest candidate, since -5 after 0 becomes 355; this keeps a first point within
    // 0 to 360.
    const Case cases[] = {
        {-5.0, 350.0, 355.0},  {5.0, -350.0, -355.0}, {-170.0, 10.0, 190.0}, {170.0, -10.0, -190.0},
        {20.0, 30.0, 20.0},    {-20.0, -30.0, -20.0}, {10.0, 1090.0, 1090.0}, {-179.0, 900.0, 901.0},
        {100.0, 10.0, 100.0},  {-5.0, 0.0, 355.0},    {5.0, 0.0, 5.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ContinuePhase(c.phase, c.previous, 360.0), c.expected)
            << c.phase << " after " << c.previous;
}

TEST(ComplexResponse, PhaseOfNonFiniteValuesEnds)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // No number of periods reaches a non-finite value, so the phase has to come back unchanged
    // instead of being stepped forever.
    EXPECT_EQ(ContinuePhase(10.0, nan, 360.0), 10.0);
    EXPECT_EQ(ContinuePhase(10.0, inf, 360.0), 10.0);
    EXPECT_EQ(ContinuePhase(inf, 10.0, 360.0), inf);
    EXPECT_TRUE(std::isnan(ComplexToQuantity(nan, 1.0, 0, 0, 13, 45.0)));
}

TEST(ComplexResponse, DecibelsOfZeroIsADomainError)
{
    for (int kind : {11, 22, 33}) {
        try {
            ComplexToQuantity(0.0, 0.0, 0, 0, kind, 0.0);
            ADD_FAILURE() << "no error for kind " << kind;
        } catch (const math_error& e) {
            EXPECT_STREQ(e.what(), "log function domain error");
        }
    }
    // Squaring 1e-300 would underflow to 0 and raise the domain error, so the magnitude has to be
    // formed without that loss: 20 * (-300) = -6000.
    EXPECT_DOUBLE_EQ(ComplexToQuantity(1e-300, 0.0, 0, 0, 22, 0.0), -6000.0);
    EXPECT_DOUBLE_EQ(ComplexToQuantity(0.0, 1e-300, 0, 0, 33, 0.0), -6000.0);
    EXPECT_EQ(ComplexToQuantity(0.0, 0.0, 0, 0, 10, 0.0), 0.0);
}
