// Circuits started on a point that their equations make unstable, run at the
// default settings: the steps stay short enough for the growing mode to grow,
// and each leaves the point for the oscillation or the end state of its
// reference. Stable circuits near rest keep their long steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"

namespace {

namespace fs = std::filesystem;
using solver_run::SolverRunTest;
using Table = std::vector<std::vector<double>>;

const char* const RestWarning = "?Warning: The run rests from t = ";

class UnstablePoints : public SolverRunTest {
protected:
    void CopySubmodel(const std::string& file)
    {
        fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "vexdesk" / "submodels" / file, Path(file),
                      fs::copy_options::overwrite_existing);
    }
};

// The instants at which column 1 rises through level, between rows.
std::vector<double> Rising(const Table& rows, double level)
{
    std::vector<double> at;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const double before = rows[i - 1][1], after = rows[i][1];
        if (before < level && after >= level)
            at.push_back(rows[i - 1][0] + (level - before) / (after - before) * (rows[i][0] - rows[i - 1][0]));
    }
    return at;
}

// The mean spacing of the last `count` of the instants.
double MeanPeriod(const std::vector<double>& at, std::size_t count)
{
    if (at.size() < count + 1)
        return 0.0;
    return (at.back() - at[at.size() - 1 - count]) / static_cast<double>(count);
}

// A van der Pol tank, x'' - mu (1 - x^2) x' + x = 0 with mu = 0.2 in
// x = v - 1 (volts, henries, farads, seconds), resting at 1 V and 1 A so
// that the values' scales do not make a deviation of 1e-9 V visible.
const char* const VanDerPol = "E1 r = 1;\nJ2 v = -1;\nC1 v = 1;\nL1 v, r = 1;\n"
                              "J1 v = -0.2 * (v - 1) + 0.2 / 3 * (v - 1) * (v - 1) * (v - 1);\n";
// A latch about 1 V: a gain of 3 limited to +-1 V around 1 V feeds the node
// back through 1 kOhm, 1 uF: v' = 2000 (v - 1) until |3 (v - 1)| reaches 1.
const char* const Latch = "C1 v = 1u;\nJ1 v = (v - 1 - (ABS(3 * v - 2) - ABS(3 * v - 4)) / 2) / 1k;\n";

}  // namespace

// Each circuit leaves its unstable point at the defaults (the listing of
// every step, or a PRINT spacing far longer than the growth time), for the
// oscillation or end state of its reference. A run at main's step control
// stayed on the point in each: the astable at 0.124 V, the tank and the
// latch at 1 V.
TEST_F(UnstablePoints, LeaveTheirUnstablePointAtTheDefaults)
{
    CopySubmodel("qnpn.mod");
    const struct {
        const char* name;
        std::string problem;
        void (*check)(const Table& rows, const std::string& listing);
    } cases[] = {
        // Two shipped NPNs from rest: ngspice with the same circuit from a
        // zero start oscillates at 0.678 ms (by hand 0.69 * 2 * 47k * 10n =
        // 0.65 ms). Its rows lie 25 us apart.
        {"astable",
         "*SYSTEM;\nE1 1 = 5;\nR1 1-2 = 1k;\nR2 4-1 = 47k;\nR3 3-1 = 47k;\nR4 1-5 = 1k;\nC1 2-3 = 10n;\n"
         "C2 4-5 = 10n;\nQ1 > @QNPN 2,4,0;\nQ2 > @QNPN 5,3,0;\n*TR;\nTR 0 5m;\nPRINT (201) V.2;\nRUN;\n*END;\n",
         [](const Table& rows, const std::string& listing) {
             const std::vector<double> at = Rising(rows, 2.5);
             ASSERT_GE(at.size(), 6u) << listing;
             EXPECT_NEAR(MeanPeriod(at, 5), 0.678e-3, 0.01 * 0.678e-3) << listing;
         }},
        // From 1e-9 V off its point, every step listed: the limit cycle's
        // amplitude is 2.0004 and its period 6.2989 s (2 pi (1 + mu^2 / 16)),
        // both by a general-purpose integrator at 1e-11 on the same
        // equations; the deviation passes 1 V at t = 210.85 s.
        {"van der Pol tank",
         std::string("*SYSTEM;\n") + VanDerPol +
             "*TR;\nINIT v = 1.000000001, r = 1, I.L1 = 1;\nTR 0 400;\nPRINT v;\nRUN;\n*END;\n",
         [](const Table& rows, const std::string& listing) {
             const std::vector<double> at = Rising(rows, 1.0);
             ASSERT_GE(at.size(), 10u) << listing;
             EXPECT_NEAR(MeanPeriod(at, 5), 6.2989, 0.005 * 6.2989) << listing;
             double high = -HUGE_VAL, low = HUGE_VAL;
             for (const auto& row : rows) {
                 if (row[0] >= 300.0) {
                     high = std::max(high, row[1]);
                     low = std::min(low, row[1]);
                 }
             }
             EXPECT_NEAR(high, 1.0 + 2.0004, 0.01 * 2.0) << listing;
             EXPECT_NEAR(low, 1.0 - 2.0004, 0.01 * 2.0) << listing;
             const std::vector<double> first = Rising(rows, 2.0);
             ASSERT_FALSE(first.empty());
             EXPECT_NEAR(first.front(), 210.85, 0.1 * 210.85) << listing;
         }},
        // From 1e-9 V off its point it settles at 2 V. By hand it passes 4/3 V
        // at ln(1 / 3e-9) / 2000 = 9.812 ms and 1.5 V 0.288 ms later; a growth
        // kept at half its rate at least passes before twice that.
        {"latch", std::string("*SYSTEM;\n") + Latch + "*TR;\nINIT v = 1.000000001;\nTR 0 1;\nPRINT v;\nRUN;\n*END;\n",
         [](const Table& rows, const std::string& listing) {
             ASSERT_FALSE(rows.empty()) << listing;
             EXPECT_NEAR(rows.back()[1], 2.0, 5e-4 * 2.0) << listing;
             const std::vector<double> at = Rising(rows, 1.5);
             ASSERT_EQ(at.size(), 1u) << listing;
             EXPECT_GT(at[0], 9.812e-3 / 1.5) << listing;
             EXPECT_LT(at[0], 2.0 * 9.812e-3 + 0.288e-3) << listing;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The astable's edges are another matter: a warning of theirs may
        // stand.
        const int code = Solve(c.problem);
        EXPECT_TRUE(code == 0 || code == 2) << listing;
        EXPECT_FALSE(Lists(RestWarning)) << listing;
        c.check(Rows(), listing);
    }
}

// The tank put exactly on its point stays there, as its equations do; the
// listing says so and how to start it, and the steps are freed once the mode
// would have grown from the values' rounding to their scale.
TEST_F(UnstablePoints, AnUnexcitedPointIsNamed)
{
    EXPECT_EQ(Solve(std::string("*SYSTEM;\n") + VanDerPol +
                    "*TR;\nINIT v = 1, r = 1, I.L1 = 1;\nTR 0 1000;\nPRINT (101) v;\nRUN;\n*END;\n"),
              2)
        << listing;
    EXPECT_TRUE(Lists(RestWarning)) << listing;
    EXPECT_TRUE(Lists("grow as exp(t / 10)")) << listing;
    EXPECT_TRUE(Lists("INIT values off that point start it")) << listing;
    for (const auto& row : Rows())
        EXPECT_EQ(row[1], 1.0) << listing;
    // Freed after 36 e-foldings (360 s) at about 0.09 s, the order's
    // bound: far fewer than the 11000 of steps held over the whole span.
    EXPECT_LT(StepCount(), 6000) << listing;
}

// The same circuits with their feedback stable, near rest from the same
// deviation: no mode grows, and they take the long steps main's step control
// took (65 and 63 steps).
TEST_F(UnstablePoints, StableCircuitsNearRestKeepTheirSteps)
{
    const struct {
        const char* name;
        std::string system;
        const char* run;
        long steps;
    } cases[] = {
        {"damped tank",
         "E1 r = 1;\nJ2 v = -1;\nC1 v = 1;\nL1 v, r = 1;\n"
         "J1 v = 0.2 * (v - 1) + 0.2 / 3 * (v - 1) * (v - 1) * (v - 1);\n",
         "INIT v = 1.000000001, r = 1, I.L1 = 1;\nTR 0 400;\n", 65},
        {"latch of gain one half", "C1 v = 1u;\nJ1 v = (v - 1 - (ABS(0.5 * v + 0.5) - ABS(0.5 * v - 1.5)) / 2) / 1k;\n",
         "INIT v = 1.000000001;\nTR 0 1;\n", 63},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Solve("*SYSTEM;\n" + c.system + "*TR;\n" + c.run + "PRINT v;\nRUN;\n*END;\n"), 0) << listing;
        EXPECT_LE(StepCount(), c.steps + c.steps / 10) << listing;
        for (const auto& row : Rows())
            EXPECT_NEAR(row[1], 1.0, 1e-6) << listing;
    }
}
