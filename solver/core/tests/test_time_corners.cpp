#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver/core/tests/BuiltDatabase.h"

using namespace qor_solver;
using qor_solver::testing::BuiltDatabase;

namespace {

// A database of the system text, its parameters evaluated at time 0 and its
// corners gathered from there.
struct CornerFixture {
    explicit CornerFixture(const std::string& system)
        : b("*SYSTEM;\n" + system + "*TR;\nTR 0 1;\nRUN;\n*END;\n")
    {
        b.db.SetIndependentVariable({ikTime, -1, b.Resolve("time"), 0, UnsetValue});
        b.db.TimeRef() = 0.0;
        if (b.built && b.db.EvaluateParameters())
            any = b.db.PrepareTimeCorners(0.0);
    }
    // The first count corners after 0.
    std::vector<double> Corners(int count)
    {
        std::vector<double> corners;
        double t = 0.0;
        for (int k = 0; k < count; ++k) {
            t = b.db.NextTimeCorner(t);
            corners.push_back(t);
        }
        return corners;
    }
    BuiltDatabase b;
    bool any = false;  // a corner or a site of the time found
};

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (std::isinf(expected[i]))
            EXPECT_EQ(actual[i], expected[i]) << "corner " << i;
        else
            EXPECT_NEAR(actual[i], expected[i], 1e-12 * std::max(1.0, std::fabs(expected[i]))) << "corner " << i;
}

// The corners of the records the equations read, at the argument each is
// read at: a pulse's delay and edges, repeated with its period; a table's
// points, once or with its period; the argument scaled and shifted; a limit;
// a kink of ABS.
TEST(TimeCorners, RecordsOfTheTimeGiveTheirCorners)
{
    struct Case {
        const char* system;
        std::vector<double> corners;
    };
    const double inf = HUGE_VAL;
    const std::vector<Case> cases = {
        {"p / PULSE / L1 = 0, L2 = 1, TD = 0.1, TR = 0.01, TT = 0.02, TF = 0.03, P = 0.2;\nE1 a = p(time);\n",
         {0.1, 0.11, 0.13, 0.16, 0.3, 0.31, 0.33, 0.36}},
        {"p / PULSE / L1 = 0, L2 = 1, TD = 0.1, TR = 0.01, TT = 0.02, TF = 0.03;\nE1 a = p(time);\n",
         {0.1, 0.11, 0.13, 0.16, inf}},
        {"p / PULSE / L1 = 0, L2 = 1, TR = 0.01, TT = 0.02, TF = 0.03, P = 0.2;\nE1 a = p(2 * time - 0.1);\n",
         {0.05, 0.055, 0.065, 0.08, 0.15, 0.155}},
        {"f / TAB / 0.25, 0, 0.5, 1, 0.75, 0;\nE1 a = f(time);\n", {0.25, 0.5, 0.75, inf}},
        {"f / TAB / 0, 0, 0.5, 1, 1, 0, P = 1;\nE1 a = f(time + 0.25);\n", {0.25, 0.75, 1.25, 1.75}},
        {"f / SIN / U = 0.4;\nE1 a = f(time);\n", {0.4, inf}},
        {"E1 a = ABS(time - 0.6);\n", {0.6, inf}},
        // A delay block leaves its default after its delay and repeats the
        // corners of what it reads that much later.
        {"p / PULSE / L1 = 0, L2 = 1, TD = 0.1, TR = 0.01, TT = 0.02, TF = 0.03;\nE1 a = p(time);\n"
         "W1 > BX z = a AFTER 0.05;\nE2 c = z;\nR2 c = 1;\n",
         {0.05, 0.1, 0.11, 0.13, 0.15, 0.16, 0.18, 0.21, inf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        CornerFixture f(std::string(c.system) + "R1 a = 1;\n");
        ASSERT_TRUE(f.b.built) << f.b.Listing();
        ExpectNear(f.Corners(static_cast<int>(c.corners.size())), c.corners);
    }
}

// Periodic corners are formed as they are asked for: the millionth period's
// are where they belong; a record read at a node's value gives none.
TEST(TimeCorners, PeriodicCornersFarIntoTheRunAndOnlyWhatTheEquationsRead)
{
    CornerFixture f("p / PULSE / L1 = 0, L2 = 1, TR = 1n, TT = 4n, TF = 1n, P = 10n;\nE1 a = p(time);\nR1 a = 1;\n");
    const double after = 1e6 * 10e-9 + 2e-9;
    EXPECT_TRUE(f.any);
    EXPECT_NEAR(f.b.db.NextTimeCorner(after), 1e6 * 10e-9 + 5e-9, 1e-18);

    // A record read at a node's value has no corner in the time.
    CornerFixture node("p / PULSE / L1 = 0, L2 = 1, TR = 1n, TT = 4n, TF = 1n, P = 10n;\nE1 a = 1;\n"
                       "J1 a, b = p(V.a);\nR1 b = 1;\n");
    EXPECT_FALSE(node.any);
    EXPECT_EQ(node.b.db.NextTimeCorner(0.0), HUGE_VAL);
}

// However far into a run, the next corner of a train comes strictly after
// the time asked and within a period of it, even where the period is lost
// in the rounding of the time.
TEST(TimeCorners, NextCornerComesAfterTheTimeAskedFarIntoTheRun)
{
    CornerFixture f("p / PULSE / L1 = 0, L2 = 1, TR = 1p, TT = 0.5n, TF = 1p, P = 1n;\nE1 a = p(time);\nR1 a = 1;\n");
    ASSERT_TRUE(f.any);
    for (const double after : {1e3 + 0.3e-9, 1e5, 1e6 + 0.7e-9, 1e7, 1e8, 3.7e9, 1e12}) {
        SCOPED_TRACE(after);
        const double next = f.b.db.NextTimeCorner(after);
        const double rounding = std::nextafter(after, HUGE_VAL) - after;
        EXPECT_GT(next, after);
        EXPECT_LE(next - after, 1e-9 + 2.0 * rounding);
    }
}

// A delay that reads another delay's output repeats that one's corners,
// shifted by its own delay: the source's corners after both delays, and the
// first delay's start after the second.
TEST(TimeCorners, DelayOfADelayedSourceRepeatsItsCorners)
{
    CornerFixture f("p / PULSE / L1 = 0, L2 = 1, TD = 0.1, TR = 0.01, TT = 0.02, TF = 0.03;\nE1 a = p(time);\n"
                    "R1 a = 1;\nW1 > BX z = a AFTER 0.05;\nE2 c = z;\nR2 c = 1;\n"
                    "W2 > BX y = c AFTER 0.02;\nE3 d = y;\nR3 d = 1;\n");
    ASSERT_TRUE(f.b.built) << f.b.Listing();
    // Of the source: 0.1, 0.11, 0.13, 0.16; after the first delay 0.05 on;
    // after the second 0.02 on.
    for (const double corner : {0.02, 0.05, 0.07, 0.1, 0.11, 0.13, 0.15, 0.16, 0.17, 0.18, 0.2, 0.21, 0.23}) {
        SCOPED_TRACE(corner);
        EXPECT_NEAR(f.b.db.NextTimeCorner(corner - 1e-6), corner, 1e-12);
    }
}

// The changes of comparisons (and INT) of the time, found between two
// instants and bracketed within a few roundings of the time: a step of the
// time, a square wave of a sine, a sawtooth's teeth; none where nothing
// changes, and a change right at the start is the start's.
TEST(TimeCorners, ChangesOfComparisonsOfTheTimeAreBracketed)
{
    struct Case {
        const char* source;
        double from;
        double to;
        double change;  // NaN: none
    };
    const double none = std::nan("");
    const double pi = 3.141592653589793;
    const std::vector<Case> cases = {
        {"2 * (time >= 0.3137)", 0.0, 1.0, 0.3137},
        {"2 * (time >= 0.3137)", 0.0, 0.3, none},
        {"2 * (time >= 0.3137)", 0.3138, 1.0, none},
        {"(SIN(1E4 * time) > 0.99)", 0.0, 1.0, std::asin(0.99) / 1e4},
        {"(SIN(1E4 * time) > 0.99)", 2e-4, 1.0, (2 * pi + std::asin(0.99)) / 1e4},
        // Up to 0.999 and down again within 1e-4, between both ends where it is below.
        {"(SIN(1E4 * time) > 0.999)", 1e-4, 2e-4, (pi / 2 - std::acos(0.999)) / 1e4},
        {"time * 1E3 - INT(time * 1E3)", 2.5e-3, 1.0, 3e-3},
        {"(time > 0.5) & (COS(100 * time) < 0)", 0.0, 1.0, (16.5 * pi) / 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " from " + std::to_string(c.from));
        CornerFixture f(std::string("E1 a = ") + c.source + ";\nR1 a = 1;\n");
        ASSERT_TRUE(f.b.built) << f.b.Listing();
        double before = 0.0;
        double after = 0.0;
        const bool found = f.b.db.NextTimeSiteChange(c.from, c.to, before, after);
        if (std::isnan(c.change)) {
            EXPECT_FALSE(found) << before;
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_LT(before, after);
        EXPECT_LE(after - before, 1e-14 * std::max(1.0, std::fabs(after)));
        EXPECT_NEAR(after, c.change, 1e-12);
    }
}

// A comparison whose bounds cannot be formed from the time (TAN) is watched
// at the steps' ends alone, and the listing says so.
TEST(TimeCorners, SitesWithoutBoundsAreNamed)
{
    CornerFixture f("E1 a = (TAN(time) > 2);\nR1 a = 1;\n");
    ASSERT_TRUE(f.b.built);
    double before = 0.0;
    double after = 0.0;
    EXPECT_FALSE(f.b.db.NextTimeSiteChange(0.0, 1.5, before, after));
    EXPECT_NE(f.b.Listing().find("cannot be bounded from the time alone"), std::string::npos) << f.b.Listing();
}

// The shortest period of a sine of a straight line of the time, written or
// as a record, wherever the equations read it: a sine's steps are bounded by
// it. None where the argument is no straight line of the time, where the
// sine only feeds a comparison (whose changes are found), or where nothing
// periodic is read.
TEST(TimeCorners, PeriodsOfSinesOfTheTime)
{
    struct Case {
        const char* system;
        double period;
    };
    const double pi = 3.141592653589793;
    const double inf = HUGE_VAL;
    const std::vector<Case> cases = {
        {"E1 a = SIN(2PI * 1G * time);\n", 1e-9},
        {"E1 a = 2 + COS(3 * (time - 0.1)) * SIN(10 * time);\n", 2 * pi / 10},
        {"E1 a = TAN(4 * time);\n", pi / 4},
        {"E1 a = EXP(CTN(time / 2 + 1));\n", 2 * pi},
        {"f / SIN / C = 2;\nE1 a = f(3 * time);\n", 2 * pi / 6},
        {"E1 a = 1;\nR2 a, b = 1 + SIN(time * 5);\n", 2 * pi / 5},
        {"E1 a = SIN(time * time);\n", inf},
        {"E1 a = (SIN(2PI * 1k * time) > 0);\n", inf},
        {"E1 a = SINH(time);\n", inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        CornerFixture f(std::string(c.system) + "R1 a = 1;\n");
        ASSERT_TRUE(f.b.built) << f.b.Listing();
        const std::vector<TimePeriod> periods = f.b.db.TimePeriods();
        if (std::isinf(c.period)) {
            EXPECT_TRUE(periods.empty());
            continue;
        }
        EXPECT_TRUE(f.any);
        ASSERT_EQ(periods.size(), 1u);
        EXPECT_EQ(periods[0].from, -inf);
        EXPECT_NEAR(periods[0].period, c.period, 1e-12 * c.period);
    }
}

// A sine that a factor of the time holds at 0 until some instant (the
// shipped Sine part's delay, a comparison of the time either way round, an
// AND of two, a parameter holding one) is read from that instant on; one
// that a comparison ends, or one of a solved value gates, from the start.
// Where it is read from several places, the earliest counts. A later period
// that is no shorter than an earlier one adds nothing; a sine times a 0 is
// read nowhere.
TEST(TimeCorners, GatedSinesAreReadFromWhereTheirGateOpens)
{
    struct Case {
        const char* system;
        std::vector<TimePeriod> periods;
    };
    const double inf = HUGE_VAL;
    const std::vector<Case> cases = {
        {"E1 a = SIN(2PI * 1k * (time - 0.3)) * (time >= 0.3);\n", {{0.3, 1e-3}}},
        {"E1 a = 1 + (0.3 <= time) * 2 * COS(2PI * 1k * time);\n", {{0.3, 1e-3}}},
        {"E1 a = SIN(2PI * 1k * time) / 2 * (time * 2 > 0.6);\n", {{0.3, 1e-3}}},
        {"E1 a = SIN(2PI * 1k * time) * ((time >= 0.2) & (time < 0.8));\n", {{0.2, 1e-3}}},
        {"g = time >= 0.4;\nE1 a = g * SIN(2PI * 1k * time);\n", {{0.4, 1e-3}}},
        {"E1 a = SIN(2PI * 1k * time) * (time < 0.3);\n", {{-inf, 1e-3}}},
        {"E2 c = 1;\nR2 c = 1;\nE1 a = SIN(2PI * 1k * time) * (V.c > 0.5);\n", {{-inf, 1e-3}}},
        {"s = SIN(2PI * 1k * time);\nE1 a = s * (time >= 0.5) + s / 10;\n", {{-inf, 1e-3}}},
        {"s = SIN(2PI * 1k * time);\nE1 a = s / 10 + s * (time >= 0.5);\n", {{-inf, 1e-3}}},
        {"E1 a = SIN(2PI * 1k * time) + SIN(2PI * 1MEG * (time - 0.5)) * (time >= 0.5);\n",
         {{-inf, 1e-3}, {0.5, 1e-6}}},
        {"E1 a = SIN(2PI * 1MEG * time) + SIN(2PI * 1k * time) * (time >= 0.5);\n", {{-inf, 1e-6}}},
        {"E1 a = SIN(2PI * 1MEG * time) * (time >= 0.7) + SIN(2PI * 1k * time) * (time >= 0.5);\n",
         {{0.5, 1e-3}, {0.7, 1e-6}}},
        {"A = 0;\nE1 a = 1 + A * SIN(2PI * 1k * time);\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        CornerFixture f(std::string(c.system) + "R1 a = 1;\n");
        ASSERT_TRUE(f.b.built) << f.b.Listing();
        const std::vector<TimePeriod> periods = f.b.db.TimePeriods();
        ASSERT_EQ(periods.size(), c.periods.size());
        for (std::size_t k = 0; k < periods.size(); ++k) {
            if (std::isinf(c.periods[k].from))
                EXPECT_EQ(periods[k].from, c.periods[k].from);
            else
                EXPECT_NEAR(periods[k].from, c.periods[k].from, 1e-12);
            EXPECT_NEAR(periods[k].period, c.periods[k].period, 1e-12 * c.periods[k].period);
        }
    }
}

}  // namespace
