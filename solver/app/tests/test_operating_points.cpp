// Static solutions and transient steps of circuits with exponential
// junctions, run through the real program: an operating point that is listed
// satisfies its equations (checked against hand figures), and one that is not
// found is reported as an error with no values listed.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"

namespace {

using solver_run::SolverRunTest;
using solver_run::Tables;

constexpr double VT = 0.026;

// The root of an increasing function on [low, high].
double Root(const std::function<double(double)>& f, double low, double high)
{
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (low + high);
        (f(mid) < 0.0 ? low : high) = mid;
    }
    return 0.5 * (low + high);
}

// Junction voltage of a diode with saturation current is carrying current i.
double JunctionVoltage(double i, double is) { return VT * std::log(i / is + 1.0); }

struct Expected {
    std::size_t column;
    double value;
};

struct FoundCase {
    const char* name;
    std::string problem;
    std::vector<Expected> values;  // of the one listed row
};

std::vector<FoundCase> FoundCases()
{
    // Diode from 5 V through 1k.
    const double diode = Root([](double v) { return 1e-14 * (std::exp(v / VT) - 1.0) - (5.0 - v) / 1e3; }, 0.0, 5.0);
    // Bridge of four diodes on 10 V with 1k across its output: two junctions
    // conduct the load current.
    const double bridge = Root([](double i) { return 1e3 * i + 2.0 * JunctionVoltage(i, 1e-14) - 10.0; }, 0.0, 10e-3);
    // Common-emitter stage: 56k/12k divider from 12 V, 1k in the emitter,
    // 4.7k in the collector, a collector source 290 times the base current.
    const double vth = 12.0 * 12.0 / 68.0;
    const double rth = 56e3 * 12e3 / 68e3;
    const double ib =
        Root([&](double i) { return i * (rth + 291e3) + JunctionVoltage(290.0 * i, 7e-15) - vth; }, 0.0, 1e-4);
    const std::string junction = "1e-14 * (EXP((V.{a} - V.{b}) / 26m) - 1)";
    const auto diodeFrom = [&](const std::string& a, const std::string& b) {
        std::string text = junction;
        text.replace(text.find("{a}"), 3, a);
        text.replace(text.find("{b}"), 3, b);
        return text;
    };
    return {
        {"diode through a resistor",
         "*SYSTEM;\nE1 s = 5;\nR1 s, a = 1k;\nJ1 a = 1e-14 * (EXP(V.a / 26m) - 1);\n*TR;\nDC;\nPRINT a, I.R1;\nRUN;\n"
         "*END;\n",
         {{0, diode}, {1, (5.0 - diode) / 1e3}}},
        // From rest the first iterates jump far past the solution; the
        // tolerances they raise must not let a point that is none pass.
        {"diode bridge from rest",
         "*SYSTEM;\nE1 p, n = 10;\nR0 n = 1meg;\nJD1 p, x = " + diodeFrom("p", "x") + ";\nJD2 n, x = " +
             diodeFrom("n", "x") + ";\nJD3 y, p = " + diodeFrom("y", "p") + ";\nJD4 y, n = " + diodeFrom("y", "n") +
             ";\nRL x, y = 1k;\n*TR;\nDC;\nPRINT I.RL;\nRUN;\n*END;\n",
         {{0, bridge}}},
        // The collector source is written with the base source's current: its
        // equations depend on the junction voltage through it. Started near
        // the point, as the way round for a junction that leaps from rest.
        {"transistor stage with a current-controlled collector",
         "*SYSTEM;\nE1 vcc = 12;\nR1 vcc, b = 56k;\nR2 b = 12k;\nJbe b, e = 7f / 290 * (EXP((V.b - V.e) / 26m) - 1);\n"
         "Jce c, e = 290 * I.Jbe;\nRc vcc, c = 4.7k;\nRe e = 1k;\n*TR;\nINIT b = 2.1, e = 1.4;\nDC;\nPRINT c, e, b;\n"
         "RUN;\n*END;\n",
         {{0, 12.0 - 4.7e3 * 290.0 * ib}, {1, 291e3 * ib}, {2, vth - rth * ib}}},
        // The block's equation is its expression alone, whose rounding near
        // 2e12 no residual test can beat: one term has nothing to balance.
        {"implicit block",
         "*SYSTEM;\nx = 2e12 + 0.123;\nBO1 y = y * y - x;\n*TR;\nINIT y = 1.5e6;\nDC;\nPRINT y;\nRUN;\n*END;\n",
         {{0, std::sqrt(2e12 + 0.123)}}},
        // The current is a difference of two nodes near 1 kV over 1e-12: the
        // rounding of the nodes alone leaves it a few per cent off, inside
        // one term. The point is as exact as doubles allow.
        {"current of a difference of two kilovolt nodes",
         "*SYSTEM;\nE1 in = 1k;\nJ1 in, out = (V.in - V.out) / 1E-12;\nR1 out = 1k;\n*TR;\nDC;\nPRINT in, out, I.R1;\n"
         "RUN;\n*END;\n",
         {{0, 1000.0}, {1, 1000.0}, {2, 1.0}}},
        {"voltage follower of gain 1e14",
         "*SYSTEM;\nE1 inp = 10;\nE2 out = 1E14 * (V.inp - V.out);\nR1 out = 1k;\n*TR;\nDC;\nPRINT out;\nRUN;\n*END;\n",
         {{0, 10.0}}},
    };
}

class OperatingPoints : public SolverRunTest {};

// Lines of the listing made of numbers alone, but for the column headings
// (1 2 3 ...): rows of a table, wherever they stand.
std::size_t NumberRows(const std::string& listing)
{
    std::size_t rows = 0;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        bool numbers = false;
        bool heading = true;
        int column = 0;
        for (std::string word; fields >> word;) {
            double value = 0.0;
            numbers = solver_run::ParseNumber(word, value);
            heading = heading && word == std::to_string(++column);
            if (!numbers)
                break;
        }
        rows += numbers && !heading ? 1 : 0;
    }
    return rows;
}

TEST_F(OperatingPoints, ListedPointsSatisfyTheirEquations)
{
    for (const FoundCase& test : FoundCases()) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Solve(test.problem), 0) << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_EQ(tables[0].size(), 1u) << listing;
        for (const Expected& expected : test.values) {
            ASSERT_GT(tables[0][0].size(), expected.column) << listing;
            EXPECT_NEAR(tables[0][0][expected.column], expected.value, 1e-4 * std::fabs(expected.value) + 1e-9)
                << "column " << expected.column;
        }
    }
}

// Two resistor-transistor inverters whose junctions are written as
// elements; from rest the iteration runs off to values where the
// exponentials swamp every correction.
// The supply is 5 V, or the parameter Vs of that value to be swept.
std::string Inverters(bool swept, const std::string& analysis)
{
    const std::string supply = swept ? "Vs" : "5";
    std::string text = std::string("*SYSTEM;\n") + (swept ? "Vs = 5;\n" : "") + "E1 vcc = " + supply + ";\nE2 c0 = " +
                       supply + ";\n";
    for (const std::string i : {"1", "2"}) {
        const std::string previous = i == "1" ? "0" : "1";
        text += "Rb" + i + " c" + previous + ", b" + i + " = 10k;\nRc" + i + " vcc, c" + i + " = 1k;\n";
        text += "Jf" + i + " b" + i + " = 1e-18 * (EXP(V.b" + i + " / 26m) - 1);\n";
        text += "Jr" + i + " b" + i + ", c" + i + " = 1e-16 * (EXP((V.b" + i + " - V.c" + i + ") / 26m) - 1);\n";
        text += "Jt" + i + " c" + i + " = 1e-16 * (EXP(V.b" + i + " / 26m) - EXP((V.b" + i + " - V.c" + i +
                ") / 26m));\n";
    }
    return text + "*TR;\n" + analysis + "PRINT c1, c2;\nRUN DCMAXIT = 200;\n*END;\n";
}

struct FailureCase {
    const char* name;
    std::string problem;
    std::vector<std::string> listed;  // in this order
};

const std::vector<FailureCase>& FailureCases()
{
    static const std::vector<FailureCase> cases{
        {"junction driven to overflow",
         "*SYSTEM;\nE1 s = 100;\nR1 s, a = 1;\nJ1 a = 1e-14 * EXP(V.a / 26m) ** 10;\n*TR;\nDC;\nPRINT a;\nRUN;\n"
         "*END;\n",
         {"Domain error in operation '**'"}},
        // EXP stops growing at exp(80), its derivative does not: beyond, the
        // corrections vanish while the current stays 20 orders too large.
        {"junction driven beyond its exponential's range",
         "*SYSTEM;\nE1 s = 100;\nR1 s, a = 1;\nJ1 a = 1e-14 * (EXP(V.a / 26m) - 1);\n*TR;\nDC;\nPRINT a;\n"
         "RUN DCMAXIT = 200;\n*END;\n",
         {"?Warning: No convergence\n", "!Error: No static solution found in 200 iterations"}},
        {"not a number reaching the residual",
         "*SYSTEM;\nE1 s = 1e308 * 10 - 1e308 * 10;\nR1 s, a = 1k;\nR2 a = 1k;\n*TR;\nDC;\nPRINT a;\nRUN;\n*END;\n",
         {"!Error: Floating-point overflow"}},
        // EXP stops at exp(80): no y holds the block's equation, whose one
        // term is judged against its addends.
        {"implicit block beyond its exponential's range",
         "*SYSTEM;\nBO1 y = EXP(y) - 1E40;\n*TR;\nDC;\nPRINT y;\nRUN;\n*END;\n",
         {"?Warning: No convergence\n", "!Error: No static solution found in 1000 iterations"}},
        // The source of 0 A counts as a term of the node: the node's balance
        // is judged, and 1e30 A is left over.
        {"junction beyond its exponential's range beside a zero source",
         "*SYSTEM;\nJ1 a = 0;\nJ2 a = 1E-14 * EXP(V.a / 0.025) - 1E30;\n*TR;\nDC;\nPRINT a, I.J2;\nRUN;\n*END;\n",
         {"?Warning: No convergence\n", "!Error: No static solution found in 1000 iterations"}},
        {"singular at the start",
         "*SYSTEM;\nJ1 a = 1m;\nC1 a = 1u;\n*TR;\nDC;\nPRINT a;\nRUN;\n*END;\n",
         {"singular - check variable(s) a"}},
        {"equations not satisfied", Inverters(false, "DC;\n"),
         {"?Warning: No convergence\n", "!Error: No static solution found in 200 iterations"}},
        {"first point of a DC sweep not found", Inverters(true, "DC Vs 5 6;\n"),
         {"?Warning: No convergence\n", "!Error: No static solution found in 200 iterations"}},
        // The transient would start from the failed iterate, listed as its
        // first row.
        {"start of a DCTR run not found", Inverters(false, "DCTR 0 1m;\n"),
         {"?Warning: No convergence\n", "!Error: No static solution found in 200 iterations"}},
    };
    return cases;
}

TEST_F(OperatingPoints, PointsNotFoundAreErrorsWithNothingListed)
{
    for (const FailureCase& test : FailureCases()) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Solve(test.problem), 5) << listing;
        EXPECT_EQ(FirstMissingInOrder(test.listed), "") << listing;
        EXPECT_FALSE(Lists("Number of errors: 0,")) << listing;
        for (const auto& table : Tables(listing))
            EXPECT_TRUE(table.empty()) << listing;
        // Nor after the messages, where a table's rows would go on.
        EXPECT_EQ(NumberRows(listing), 0u) << listing;
    }
}

// A 100 V step onto a junction behind 1 ohm: the first iterate drives it
// beyond exp(80), where the corrections vanish while its current stays far
// too large. The steps before are listed; none after.
TEST_F(OperatingPoints, TransientStepWhoseEquationsDoNotHoldEndsTheRun)
{
    EXPECT_EQ(Solve("*SYSTEM;\nE1 s = 100 * (time > 1m);\nR1 s, a = 1;\nJ1 a = 1e-14 * (EXP(V.a / 26m) - 1);\n"
                    "*TR;\nTR 0 2m;\nPRINT (11) a, I.R1;\nRUN;\n*END;\n"),
              5)
        << listing;
    EXPECT_EQ(FirstMissingInOrder({"?Warning: No convergence\n", "!Error: No solution found at t = 1e-003 in 50 "
                                   "iterations of the smallest step: the equations do not hold, and the run ends\n"}),
              "")
        << listing;
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_EQ(tables[0].size(), 5u) << listing;
    for (const auto& row : tables[0]) {
        EXPECT_LT(row[0], 1e-3);
        EXPECT_EQ(row[1], 0.0);
    }
}

// Ramping the supply from rest, the way round that the failure's message
// names, finds the same pair of inverters: the first one saturated, the
// second off and unloaded.
TEST_F(OperatingPoints, RampedSupplyFindsWhatRestCannot)
{
    ASSERT_EQ(Solve(Inverters(true, "DC Vs 0 5;\n")), 0) << listing;
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_FALSE(tables[0].empty()) << listing;
    const std::vector<double>& last = tables[0].back();
    ASSERT_EQ(last.size(), 3u) << listing;
    EXPECT_EQ(last[0], 5.0);
    EXPECT_GT(last[1], 0.0);
    EXPECT_LT(last[1], 0.2);
    EXPECT_NEAR(last[2], 5.0, 1e-6);
}

// 1 A into a node with a junction whose EXP stops at 0.388 A, 1 TOhm and
// 1 nF: the junction's slope stays that of the limit, so each correction
// is tiny beside the node's rising voltage while the capacitor's current
// is far off. Such a step is no converged point: at the smallest step it
// is listed only with a warning, and never wholly out of balance.
TEST_F(OperatingPoints, ConvergedTransientStepHoldsItsEquations)
{
    EXPECT_EQ(Solve("*SYSTEM;\nJ1 0, a = 1;\nJD a = 7E-36 * EXP(V.a / 0.025);\nR1 a = 1T;\nC1 a = 1n;\n*TR;\n"
                    "TR 0 1m;\nPRINT (5) a, I.J1, I.JD, I.C1;\nRUN;\n*END;\n"),
              2)
        << listing;
    EXPECT_TRUE(Lists("?Warning: No convergence\n")) << listing;
    // The warnings stand between the rows.
    std::string rowsAlone;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("?Warning", 0) != 0)
            rowsAlone += line + "\n";
    const auto tables = Tables(rowsAlone);
    ASSERT_EQ(tables.size(), 1u) << listing;
    const std::vector<std::vector<double>>& rows = tables[0];
    ASSERT_GE(rows.size(), 2u) << listing;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 5u) << listing;
        const double source = rows[i][2], junction = rows[i][3], capacitor = rows[i][4];
        EXPECT_NEAR(junction, 0.388, 1e-3);
        EXPECT_NEAR(capacitor, source - junction, 0.05 * source) << "row " << i;
    }
}

// Circuits whose values span 1 uV to 10 kV, 1 mOhm to 1 TOhm and 1 pA to
// 1 kA, with ideal amplifiers, switches, inductors, blocks and tables: every
// static solution is found and listed at its hand figure, and a transient
// run from it keeps it without a warning.
TEST_F(OperatingPoints, BalanceHoldsAcrossScales)
{
    struct Case {
        const char* name;
        std::string system;
        std::string print;
        std::vector<double> values;
    };
    const std::vector<Case> cases{
        {"1 uV across 1 mOhm", "E1 a = 1u;\nR1 a, b = 1m;\nR2 b = 1m;\n", "b, I.R1", {0.5e-6, 0.5e-3}},
        {"10 kV across 1 TOhm", "E1 a = 10k;\nR1 a = 1T;\nC1 a = 1p;\n", "a, I.R1", {1e4, 1e-8}},
        {"1 pA into 1 MOhm", "J1 0, a = 1p;\nR1 a = 1meg;\nC1 a = 1n;\n", "a", {1e-6}},
        {"1 kA into 1 mOhm", "J1 0, a = 1k;\nR1 a = 1m;\nL1 a, b = 1u;\nR2 b = 1T;\n", "a, I.L1", {1.0, 1e-12}},
        {"junction carrying 1 kA from 10 kV",
         "E1 s = 10k;\nR0 s, a = 10;\nJ1 a = 1e-8 * (EXP(V.a / 26m) - 1);\nR1 a, b = 1m;\nR2 b = 1T;\n", "I.J1",
         {(1e4 - 0.026 * std::log(1e11 + 1.0)) / 10.0}},
        {"inverting amplifier to 10 kV",
         "E1 in = 1k;\nR1 in, inv = 1k;\nR2 inv, out = 10k;\nC2 inv, out = 1n;\nOA1 out = V.inv;\nRL out = 1m;\n",
         "out, I.RL", {-1e4, -1e7}},
        {"amplifier following 7.5 kV", "E1 p = 7.5k;\nOA1 out = V.p - V.out;\nRL out = 1T;\nCL out = 1u;\n", "out",
         {7.5e3}},
        {"switches", "E1 a = 5;\nS1 a, b = 1;\nR1 b = 1k;\nS2 a, c = 0;\nR2 c = 1k;\nC2 c = 1u;\n", "b, c, I.S1",
         {5.0, 0.0, 5e-3}},
        {"inductor at its current", "E1 a = 12;\nL1 a, b = 1m;\nR1 b = 6;\n", "I.L1", {2.0}},
        {"blocks", "E1 a = 3;\nR1 a = 1k;\nBS1 y = 2 * V.a;\nBO1 z = z * z * z - y;\n", "y, z",
         {6.0, std::cbrt(6.0)}},
        {"table", "f / TAB / 0, 0, 1, 2, 3, 3;\nE1 a = 2;\nJ1 a, b = f(V.a - V.b);\nR1 b = 1;\nC1 b = 1u;\n", "b",
         {4.0 / 3.0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string init = std::string(test.name).find("junction") != std::string::npos ? "INIT a = 0.66;\n"
                                 : std::string(test.name) == "blocks"                          ? "INIT z = 1.8;\n"
                                                                                               : "";
        for (const char* analysis : {"DC;\n", "DCTR 0 1m;\n"}) {
            SCOPED_TRACE(analysis);
            ASSERT_EQ(Solve("*SYSTEM;\n" + test.system + "*TR;\n" + init + analysis + "PRINT (3) " + test.print +
                            ";\nRUN;\n*END;\n"),
                      0)
                << listing;
            const auto tables = Tables(listing);
            ASSERT_EQ(tables.size(), 1u) << listing;
            ASSERT_FALSE(tables[0].empty()) << listing;
            for (const auto& row : tables[0]) {
                const std::size_t first = row.size() - test.values.size();
                for (std::size_t i = 0; i < test.values.size(); ++i)
                    EXPECT_NEAR(row[first + i], test.values[i], 1e-6 * std::fabs(test.values[i]) + 1e-15)
                        << "column " << i + 1;
            }
        }
    }
}

// EXP stops at exp(80): y = EXP(y) - 10 ** (40 SIN(u)) has no solution
// where 40 ln(10) SIN(u) > 80, for u from 1.051 to 2.091. The sweep goes on
// past those points from the last point found, lists each point found
// (y = 40 ln(10) SIN(u), interpolated between the points solved) and names
// the print points it passes over in a counted error.
TEST_F(OperatingPoints, DcSweepGoesOnPastPointsNotFound)
{
    const struct {
        int points;
        const char* named;
        std::size_t rows;
    } cases[] = {
        {31, "!Error: No static solution found at u = 1.1, 1.2, ... 2 (10 points) in 1000 iterations", 21},
        {7, "!Error: No static solution found at u = 1.5, 2 in 1000 iterations", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(Solve("*SYSTEM;\nu = 0;\nBO1 y = EXP(y) - 10 ** (40 * SIN(u));\n*TR;\nDC u 0 3;\nPRINT (" +
                        std::to_string(c.points) + ") y;\nRUN;\n*END;\n"),
                  5)
            << listing;
        EXPECT_EQ(Count("!Error:"), 1u) << listing;
        EXPECT_EQ(FirstMissingInOrder({"?Warning: No convergence\n", c.named,
                                       "no values are listed there, and the sweep went on from the last point found"}),
                  "")
            << listing;
        std::string rowsAlone;
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("?", 0) != 0 && line.rfind("!", 0) != 0)
                rowsAlone += line + "\n";
        const auto tables = Tables(rowsAlone);
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_EQ(tables[0].size(), c.rows) << listing;
        const double spacing = 3.0 / (c.points - 1);
        for (const auto& row : tables[0]) {
            const double u = row[0];
            EXPECT_TRUE(u < 1.051 || u > 2.091) << u;
            EXPECT_NEAR(std::remainder(u, spacing), 0.0, 1e-9) << u;
            EXPECT_NEAR(row[1], 40.0 * std::log(10.0) * std::sin(u), 0.05) << u;
        }
        EXPECT_EQ(tables[0].back()[0], 3.0);
        // The rows listed are counted, not the points passed over.
        EXPECT_TRUE(Lists("NP        " + std::to_string(c.rows) + "\n")) << listing;
    }
}

}  // namespace
