#include "solver/core/GrowingModes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace qor_solver;

namespace {

using Rows = std::vector<std::vector<double>>;

// G x + C x' = 0 from dense rows.
Linearisation Pencil(const Rows& g, const Rows& c)
{
    Linearisation l;
    l.size = static_cast<int>(g.size());
    for (std::size_t k = 0; k < g.size(); ++k) {
        for (std::size_t i = 0; i < g.size(); ++i) {
            if (g[i][k] == 0.0 && c[i][k] == 0.0)
                continue;
            l.rows.push_back(static_cast<int>(i));
            l.g.push_back(g[i][k]);
            l.c.push_back(c[i][k]);
        }
        l.starts.push_back(static_cast<uint32_t>(l.rows.size()));
    }
    return l;
}

struct ModeCase {
    const char* name;
    Rows g;
    Rows c;
    std::vector<double> scales;
    double shift;
    std::vector<Complex> expected;  // those with a positive real part, imaginary part >= 0
};

// The growth per step of the principal root of BDF2 for y' = λ y at step h:
// (3/2 - z) ζ² - 2 ζ + 1/2 = 0, z = hλ.
double Bdf2Growth(Complex z)
{
    const Complex a = Complex(1.5) - z;
    // ζ = (2 ± sqrt(4 - 2a)) / (2a); the principal root is the larger one near z = 0.
    const Complex d = Complex(4.0) - Complex(2.0) * a;
    const double r = Abs(d);
    const double phi = std::atan2(d.im, d.re) / 2.0;
    const Complex root(std::sqrt(r) * std::cos(phi), std::sqrt(r) * std::sin(phi));
    const Complex plus = (Complex(2.0) + root) / (Complex(2.0) * a);
    const Complex minus = (Complex(2.0) - root) / (Complex(2.0) * a);
    return std::log(std::max(Abs(plus), Abs(minus)));
}

double Bdf1Growth(Complex z) { return -std::log(Abs(Complex(1.0) - z)); }

}  // namespace

// Each pencil's growing eigenvalues are found, and only they: a stable
// chain and a lossless ring have none; an algebraic variable (C singular)
// and variables of scales far apart change nothing.
TEST(GrowingModes, FindsTheEigenvaluesWithPositiveRealParts)
{
    const double mu = 0.2;
    const double w = std::sqrt(1.0 - mu * mu / 4.0);
    const std::vector<ModeCase> cases = {
        // v' = mu v - i, i' = v: a van der Pol tank at rest.
        {"negative resistance tank", {{-mu, 1.0}, {-1.0, 0.0}}, {{1.0, 0.0}, {0.0, 1.0}}, {1.0, 1.0}, 1.0,
         {{mu / 2.0, w}}},
        {"the same at a shift ten times off", {{-mu, 1.0}, {-1.0, 0.0}}, {{1.0, 0.0}, {0.0, 1.0}}, {1.0, 1.0}, 10.0,
         {{mu / 2.0, w}}},
        {"the same with an algebraic output z = 3 v",
         {{-mu, 1.0, 0.0}, {-1.0, 0.0, 0.0}, {-3.0, 0.0, 1.0}},
         {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 0.0}},
         {1.0, 1.0, 1.0},
         1.0,
         {{mu / 2.0, w}}},
        {"the same in volts and microamperes", {{-mu, 1e-6}, {-1e6, 0.0}}, {{1.0, 0.0}, {0.0, 1.0}}, {1.0, 1e6},
         1.0, {{mu / 2.0, w}}},
        // A latch: x' = 2000 x beside two stable modes.
        {"latch beside stable modes",
         {{-2000.0, 0.0, 0.0}, {-1.0, 10.0, 0.0}, {0.0, -1.0, 1e4}},
         {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
         {1.0, 1.0, 1.0},
         1000.0,
         {{2000.0, 0.0}}},
        {"stable chain", {{1.0, 0.0, 0.0}, {-1.0, 10.0, 0.0}, {0.0, -10.0, 100.0}},
         {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}, {1.0, 1.0, 1.0}, 10.0, {}},
        {"lossless ring", {{0.0, 1.0}, {-1.0, 0.0}}, {{1.0, 0.0}, {0.0, 1.0}}, {1.0, 1.0}, 1.0, {}},
        {"no derivatives", {{1.0, 0.0}, {0.0, 2.0}}, {{0.0, 0.0}, {0.0, 0.0}}, {1.0, 1.0}, 1.0, {}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RootList found = GrowingModes(Pencil(c.g, c.c), c.shift, c.scales, 16, 1e-30);
        std::vector<Complex> growing;
        for (const Complex& mode : found) {
            // The ring's eigenvalues may come out with a real part of rounding.
            if (mode.re > 1e-9 * Abs(mode))
                growing.push_back(mode);
        }
        ASSERT_EQ(growing.size(), c.expected.size());
        for (std::size_t i = 0; i < growing.size(); ++i) {
            EXPECT_NEAR(growing[i].re, c.expected[i].re, 1e-9 * Abs(c.expected[i]));
            EXPECT_NEAR(growing[i].im, c.expected[i].im, 1e-9 * Abs(c.expected[i]));
        }
    }
}

TEST(GrowingModes, NoneWhereTheShiftedMatrixIsSingular)
{
    // G + 1 C = 0.
    const Linearisation l = Pencil({{-1.0}}, {{1.0}});
    EXPECT_TRUE(GrowingModes(l, 1.0, {1.0}, 16, 1e-30).empty());
}

// At the step it returns, BDF of the order grows the mode by at least half
// its rate, by the roots of its own characteristic polynomial; a step a
// third longer (unless at half the mode's time, the most it returns) no
// longer does. An oscillation that grows slowly needs far shorter steps at
// the first order than at the second.
TEST(GrowingModes, GrowthKeepingStepKeepsHalfTheRate)
{
    struct StepCase {
        const char* name;
        Complex lambda;
        int order;
        double (*growth)(Complex);
    };
    const std::vector<StepCase> cases = {
        {"real, first order", {2000.0, 0.0}, 1, Bdf1Growth},
        {"real, second order", {2000.0, 0.0}, 2, Bdf2Growth},
        {"weak oscillation, first order", {0.1, 0.994987}, 1, Bdf1Growth},
        {"weak oscillation, second order", {0.1, 0.994987}, 2, Bdf2Growth},
        {"very weak oscillation, first order", {1e-4, 1.0}, 1, Bdf1Growth},
        {"very weak oscillation, second order", {1e-4, 1.0}, 2, Bdf2Growth},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double h = GrowthKeepingStep(c.lambda, c.order);
        ASSERT_GT(h, 0.0);
        EXPECT_LE(h * Abs(c.lambda), 0.5 * (1.0 + 1e-9));
        EXPECT_GE(c.growth(c.lambda * h), 0.5 * h * c.lambda.re * (1.0 - 1e-9));
        if (h * Abs(c.lambda) < 0.5 * (1.0 - 1e-9)) {
            const double longer = h * 4.0 / 3.0;
            EXPECT_LT(c.growth(c.lambda * longer), 0.5 * longer * c.lambda.re);
        }
    }
    EXPECT_LT(GrowthKeepingStep({0.1, 0.994987}, 1), 0.2 * GrowthKeepingStep({0.1, 0.994987}, 2));
    EXPECT_EQ(GrowthKeepingStep({-1.0, 1.0}, 2), HUGE_VAL);
}

// A passive ladder (every eigenvalue real and negative) with stages of time
// constants from 1 us to 1000 s and a node that only 1e-12 S holds, whose
// eigenvalue lies within rounding of 0: at any shift the Ritz values near 0
// (the algebraic supply's infinite eigenvalue, the held node's) say nothing
// of a sign, and no mode is taken to grow.
TEST(GrowingModes, NoneInAPassiveLadderAtAnyShift)
{
    // Node voltages v0 (held by a source row v0 = 0), v1 .. v5.
    const std::vector<double> r = {1.0, 1e3, 1e5, 10.0, 1e12};
    const std::vector<double> c = {1e-6, 1e-3, 1e-2, 1e2, 1e-3};
    const int n = 6;
    Rows g(n, std::vector<double>(n, 0.0));
    Rows cap(n, std::vector<double>(n, 0.0));
    g[0][0] = 1.0;
    for (int k = 1; k < n; ++k) {
        const double s = 1.0 / r[static_cast<std::size_t>(k - 1)];
        g[k][k] += s;
        g[k][k - 1] -= s;
        g[k - 1][k] -= k > 1 ? s : 0.0;
        g[k - 1][k - 1] += k > 1 ? s : 0.0;
        cap[k][k] = c[static_cast<std::size_t>(k - 1)];
    }
    const std::vector<double> scales(n, 1.0);
    for (const double shift : {1e-6, 1e-2, 1.0, 1e2, 1e5, 1e8}) {
        SCOPED_TRACE(shift);
        EXPECT_TRUE(GrowingModes(Pencil(g, cap), shift, scales, 16, 1e-30).empty());
    }
}
