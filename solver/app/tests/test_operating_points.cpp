// Static solutions and transient steps of circuits with exponential
// junctions, run through the real program: an operating point that is listed
// satisfies its equations (checked against hand figures), and one that is not
// found is reported as an error with no values listed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"

namespace {

using solver_run::SolverRunTest;
using solver_run::ListedPoint;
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
    const double beyond = Root([](double v) { return 1e-14 * (std::exp(v / VT) - 1.0) - (100.0 - v); }, 0.0, 5.0);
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
        // EXP stops growing at exp(80), its derivative does not: the plain
        // iteration's corrections vanish there while the current stays far
        // too large; the junction limit keeps the arguments in range.
        {"junction driven beyond its exponential's range",
         "*SYSTEM;\nE1 s = 100;\nR1 s, a = 1;\nJ1 a = 1e-14 * (EXP(V.a / 26m) - 1);\n*TR;\nDC;\nPRINT a;\n"
         "RUN DCMAXIT = 200;\n*END;\n",
         {{0, beyond}}},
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
        // EXP(V.a / 26m) ** 10 overflows where the plain iteration goes from
        // rest; the methods step around the domain error to the junction's
        // point, 0.1 V for 100 A.
        {"junction whose power overflows past the point",
         "*SYSTEM;\nE1 s = 100;\nR1 s, a = 1;\nJ1 a = 1e-14 * EXP(V.a / 26m) ** 10;\n*TR;\nDC;\nPRINT a;\nRUN;\n"
         "*END;\n",
         {{0, Root([](double v) { return 1e-14 * std::pow(std::exp(v / VT), 10.0) - (100.0 - v); }, 0.0, 1.0)}}},
        {"voltage follower of gain 1e14",
         "*SYSTEM;\nE1 inp = 10;\nE2 out = 1E14 * (V.inp - V.out);\nR1 out = 1k;\n*TR;\nDC;\nPRINT out;\nRUN;\n*END;\n",
         {{0, 10.0}}},
    };
}

class OperatingPoints : public SolverRunTest {};

// The listing without its warnings and errors, which stand between the rows.
std::string WithoutMessages(const std::string& listing)
{
    std::string rowsAlone;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("?", 0) != 0 && line.rfind("!", 0) != 0)
            rowsAlone += line + "\n";
    return rowsAlone;
}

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

// Circuits of diodes and transistors written as users write them, each
// beside the operating point that ngspice finds for the same equations
// (made by solver/app/bench/operating_point_suite.py): every one is found from
// rest, with the Newton iteration alone or a continuation method, and no
// warning.
TEST_F(OperatingPoints, DeviceCircuitsFromRestMeetNgspice)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(MORVEX_SOURCE_DIR) / "solver" / "app" / "tests" / "operating_points";
    int circuits = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".prb")
            continue;
        ++circuits;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        std::ifstream problem(entry.path());
        const std::vector<double> expected = solver_run::FixturePoint(fs::path(entry.path()).replace_extension(".op").string());
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Solve(std::string(std::istreambuf_iterator<char>(problem), {}), name), 0) << listing;
        EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 0")) << listing;
        const std::vector<double> listed = ListedPoint(listing);
        ASSERT_EQ(listed.size(), expected.size()) << listing;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(listed[i], expected[i], 1e-6 * std::fabs(expected[i]) + 1e-9) << "node " << i + 1;
    }
    EXPECT_GE(circuits, 30);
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
        {"not a number reaching the residual",
         "*SYSTEM;\nE1 s = 1e308 * 10 - 1e308 * 10;\nR1 s, a = 1k;\nR2 a = 1k;\n*TR;\nDC;\nPRINT a;\nRUN;\n*END;\n",
         {"!Error: Floating-point overflow"}},
        // EXP stops at exp(80): no y holds the block's equation, whose one
        // term is judged against its addends.
        {"implicit block beyond its exponential's range",
         "*SYSTEM;\nBO1 y = EXP(y) - 1E40;\n*TR;\nDC;\nPRINT y;\nRUN;\n*END;\n",
         {"!Error: No static solution found: neither the Newton iteration (stopped after "}},
        // The source of 0 A counts as a term of the node: the node's balance
        // is judged, and 1e30 A is left over.
        {"junction beyond its exponential's range beside a zero source",
         "*SYSTEM;\nJ1 a = 0;\nJ2 a = 1E-14 * EXP(V.a / 0.025) - 1E30;\n*TR;\nDC;\nPRINT a, I.J2;\nRUN;\n*END;\n",
         {"!Error: No static solution found: neither the Newton iteration (stopped after "}},
        {"singular at the start",
         "*SYSTEM;\nJ1 a = 1m;\nC1 a = 1u;\n*TR;\nDC;\nPRINT a;\nRUN;\n*END;\n",
         {"singular - check variable(s) a"}},
        // y * y + 1 has no real root: every method is tried and fails.
        {"no point to find", "*SYSTEM;\nBO1 y = y * y + 1;\n*TR;\nINIT y = 0.5;\nDC;\nPRINT y;\nRUN DCMAXIT = 100;\n*END;\n",
         {"!Error: No static solution found: neither the Newton iteration (stopped after ",
          " of 100 iterations, not converging) nor damped Newton iterations with a junction limit, gmin stepping, "
          "source stepping and pseudo-transient continuation (100 iterations each) found it; where the Newton "
          "iteration stopped, farthest from balance are the equations of y (residual ",
          "); give INIT values near the solution for y, or raise DCMAXIT\n"}},
        // 1 mA forced backwards through a junction, which carries at most
        // 1e-14 A that way: its slope vanishes on the way, but the equation
        // of a is out of balance by the 1 mA, so no point exists (not a
        // matrix that a smaller PIVOT would mend).
        {"current forced backwards through a junction",
         "*SYSTEM;\nJ1 a, 0 = 1m;\nJ2 a = 1E-14*(EXP(V.a/0.025) - 1);\n*TR;\nDC;\nPRINT a;\nRUN;\n*END;\n",
         {"!Error: No static solution found: neither the Newton iteration (its matrix singular by its values after ",
          "farthest from balance are the equations of a (residual "}},
        // The transient would start from the failed iterate, listed as its
        // first row.
        {"start of a DCTR run not found",
         "*SYSTEM;\nBO1 y = y * y + 1;\n*TR;\nINIT y = 0.5;\nDCTR 0 1m;\nPRINT y;\nRUN DCMAXIT = 100;\n*END;\n",
         {"!Error: No static solution found: neither the Newton iteration (stopped after "}},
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

// Steps onto a junction with no capacitor at it, with and without a rise:
// a jump is found by continuation at the minimal step, a 1 ns rise is
// followed by the steps themselves, and every listed point after the step
// is the junction's point of the new supply.
TEST_F(OperatingPoints, TransientStepsOntoJunctionsGoOn)
{
    struct Step {
        double volts;
        double ohms;
        const char* source;
    };
    const Step steps[] = {
        {5.0, 1e3, "5 * (time > 1m)"},
        {5.0, 1e3, "5 * ((time > 1m) * (time < 1m + 1n) * (time - 1m) / 1n + (time >= 1m + 1n))"},
        {100.0, 1e3, "100 * (time > 1m)"},
        {100.0, 1.0, "100 * (time > 1m)"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.source + std::string(" through ") + std::to_string(step.ohms));
        const double junction = Root(
            [&](double v) { return 1e-14 * (std::exp(v / VT) - 1.0) - (step.volts - v) / step.ohms; }, 0.0, 5.0);
        ASSERT_EQ(Solve("*SYSTEM;\nE1 s = " + std::string(step.source) + ";\nR1 s, a = " + std::to_string(step.ohms) +
                        ";\nJ1 a = 1e-14 * (EXP(V.a / 26m) - 1);\n*TR;\nTR 0 2m;\nPRINT (11) a, I.R1;\nRUN;\n*END;\n"),
                  0)
            << listing;
        EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 0")) << listing;
        const bool rise = std::string(step.source).find("1n") != std::string::npos;
        EXPECT_EQ(Lists(" was found by "), !rise) << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_EQ(tables[0].size(), 11u) << listing;
        for (const auto& row : tables[0]) {
            if (row[0] < 1e-3) {
                EXPECT_EQ(row[1], 0.0);
            } else if (row[0] > 1.1e-3) {
                EXPECT_NEAR(row[1], junction, 1e-6 * junction);
                EXPECT_NEAR(row[2], (step.volts - junction) / step.ohms, 1e-6 * (step.volts - junction) / step.ohms);
            }
        }
    }
}

// The inverters from rest, statically and at the first point of a sweep,
// at the point that ramping the supply reaches, with a note of the method.
TEST_F(OperatingPoints, ContinuationFindsWhatTheIterationAloneDoesNot)
{
    ASSERT_EQ(Solve(Inverters(true, "DC Vs 0 5;\n")), 0) << listing;
    const std::vector<double> ramped = Tables(listing).at(0).back();
    for (const std::string analysis : {"DC;\n", "DC Vs 5 6;\n"}) {
        SCOPED_TRACE(analysis);
        ASSERT_EQ(Solve(Inverters(analysis != "DC;\n", analysis)), 0) << listing;
        EXPECT_TRUE(Lists("Note: the static solution was found by ")) << listing;
        EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 0")) << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_FALSE(tables[0].empty()) << listing;
        const std::vector<double>& first = tables[0].front();
        ASSERT_EQ(first.size(), analysis == "DC;\n" ? 2u : 3u) << listing;
        const std::size_t offset = first.size() - 2;
        EXPECT_NEAR(first[offset], ramped[1], 1e-6 * ramped[1]);
        EXPECT_NEAR(first[offset + 1], ramped[2], 1e-6 * ramped[2]);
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
// is far off. Such a step is no converged point: the steps shrink below
// the minimal step until the capacitor takes what the junction leaves, and
// no step is listed out of balance.
TEST_F(OperatingPoints, ConvergedTransientStepHoldsItsEquations)
{
    EXPECT_EQ(Solve("*SYSTEM;\nJ1 0, a = 1;\nJD a = 7E-36 * EXP(V.a / 0.025);\nR1 a = 1T;\nC1 a = 1n;\n*TR;\n"
                    "TR 0 1m;\nPRINT (5) a, I.J1, I.JD, I.C1;\nRUN;\n*END;\n"),
              2)
        << listing;
    EXPECT_FALSE(Lists("?Warning: No convergence\n")) << listing;
    // The junction's listed current is its EXP's clamp, not its law's.
    EXPECT_TRUE(Lists("?Warning: EXP(a/0.025) is evaluated at")) << listing;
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
        EXPECT_NEAR(capacitor, source - junction, 1e-3 * source) << "row " << i;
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
// (y = 40 ln(10) SIN(u), each a point solved, to the listing's digits) and names
// the print points it passes over in a counted error.
TEST_F(OperatingPoints, DcSweepGoesOnPastPointsNotFound)
{
    const struct {
        int points;
        const char* named;
        std::size_t rows;
    } cases[] = {
        {31, "!Error: No static solution found at u = 1.1, 1.2, ... 2 (10 points) by the Newton iteration (DCMAXIT = 1000)", 21},
        {7, "!Error: No static solution found at u = 1.5, 2 by the Newton iteration (DCMAXIT = 1000)", 5},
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
        const auto tables = Tables(WithoutMessages(listing));
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_EQ(tables[0].size(), c.rows) << listing;
        const double spacing = 3.0 / (c.points - 1);
        for (const auto& row : tables[0]) {
            const double u = row[0];
            EXPECT_TRUE(u < 1.051 || u > 2.091) << u;
            EXPECT_NEAR(std::remainder(u, spacing), 0.0, 1e-9) << u;
            EXPECT_NEAR(row[1], 40.0 * std::log(10.0) * std::sin(u), 1e-6 * std::max(1.0, std::fabs(row[1]))) << u;
        }
        EXPECT_EQ(tables[0].back()[0], 3.0);
        // The rows listed are counted, not the points passed over.
        EXPECT_TRUE(Lists("NP        " + std::to_string(c.rows) + "\n")) << listing;
    }
}

}  // namespace

namespace {

// Starts the plain iteration cannot go on from: a matrix singular by its
// values at the first iterate, a domain error at an iterate. The methods
// go on from there and find the point, with nothing of their trials left
// in the listing.
TEST_F(OperatingPoints, MethodsGoOnWhereThePlainIterationCannot)
{
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "examples" / "npn.mod", Path("npn.mod"));
    // The follower of the shipped transistor (IS 10f, BF 100, BR 1, VT
    // 25.9m): base held at 5 V, 1k in the emitter, 12 V on the collector.
    const double vt = 25.9e-3;
    const double vbe = Root(
        [&](double v) { return 101.0 * 1e-16 * (std::exp(v / vt) - 1.0) + 1e-14 - (5.0 - v) / 1e3; }, 0.0, 2.0);
    const std::string follower = "*SYSTEM;\nE1 c = 12;\nE2 b = 5;\nQ1 > @NPN c, b, e;\nRe e = 1k;\n*TR;\n";
    // Diode from 5 V through 1k, its capacitance a law with a pole at 0.9 V.
    const double diode = Root([](double v) { return 1e-14 * (std::exp(v / VT) - 1.0) - (5.0 - v) / 1e3; }, 0.0, 5.0);
    // 100 diodes of IS from 1e-16 to 1e-11 straight across 70 V: one current
    // through all, each junction at VT ln(I / IS + 1).
    std::vector<double> saturation;
    std::string string = "*SYSTEM;\nE1 n0 = 70;\n";
    for (int k = 1; k <= 100; ++k) {
        const std::string is = "1e-" + std::to_string(11 + (k * 7) % 6);
        saturation.push_back(std::stod(is));
        const std::string from = "n" + std::to_string(k - 1);
        const std::string to = k < 100 ? "n" + std::to_string(k) : "";
        string += "J" + std::to_string(k) + " " + from + (to.empty() ? "" : ", " + to) + " = " + is + " * (EXP((V." +
                  from + (to.empty() ? "" : " - V." + to) + ") / 26m) - 1);\n";
    }
    const double current = Root(
        [&](double i) {
            double sum = 0.0;
            for (const double is : saturation)
                sum += JunctionVoltage(i, is);
            return sum - 70.0;
        },
        0.0, 1e3);
    const struct {
        const char* name;
        std::string problem;
        std::vector<double> values;
    } cases[] = {
        {"follower from INIT b = 5, e = 4.3", follower + "INIT b = 5, e = 4.3;\nDC;\nPRINT e;\nRUN;\n*END;\n",
         {5.0 - vbe}},
        {"follower from INIT b = 2", follower + "INIT b = 2;\nDC;\nPRINT e;\nRUN;\n*END;\n", {5.0 - vbe}},
        {"capacitance law with a pole past the iterate",
         "*SYSTEM;\nE1 s = 5;\nR1 s, a = 1k;\nJ1 a = 1e-14 * (EXP(V.a / 26m) - 1);\n"
         "C1 a = 1p * (1 - V.a / 0.9) ** (-0.5);\n*TR;\nDC;\nPRINT a;\nRUN;\n*END;\n",
         {diode}},
        {"100 diodes of mixed IS across 70 V", string + "*TR;\nDC;\nPRINT n1, n99;\nRUN;\n*END;\n",
         {70.0 - JunctionVoltage(current, saturation.front()), JunctionVoltage(current, saturation.back())}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Solve(c.problem), 0) << listing;
        EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 0")) << listing;
        EXPECT_TRUE(Lists("Note: the static solution was found by ")) << listing;
        const std::vector<double> listed = ListedPoint(listing);
        ASSERT_EQ(listed.size(), c.values.size()) << listing;
        for (std::size_t i = 0; i < listed.size(); ++i)
            EXPECT_NEAR(listed[i], c.values[i], 1e-6 * std::fabs(c.values[i])) << "column " << i + 1;
    }
}

}  // namespace

namespace {

// The follower's transient from the same INIT values: its first step starts
// as far from the solution as the static solution does (the collector at 0
// puts the base-collector junction 5 V forward) and gets the same methods;
// the run then settles at the static solution.
TEST_F(OperatingPoints, TransientFromGivenValuesGetsTheMethodsAtItsFirstStep)
{
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "examples" / "npn.mod", Path("npn.mod"));
    const double vt = 25.9e-3;
    const double vbe = Root(
        [&](double v) { return 101.0 * 1e-16 * (std::exp(v / vt) - 1.0) + 1e-14 - (5.0 - v) / 1e3; }, 0.0, 2.0);
    EXPECT_EQ(Solve("*SYSTEM;\nE1 c = 12;\nE2 b = 5;\nQ1 > @NPN c, b, e;\nRe e = 1k;\n*TR;\n"
                    "INIT b = 5, e = 4.3;\nTR 0 1u;\nPRINT (11) e;\nRUN;\n*END;\n"),
              0)
        << listing;
    EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 0")) << listing;
    EXPECT_TRUE(Lists("was found by ")) << listing;
    const auto tables = Tables(WithoutMessages(listing));
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_EQ(tables[0].size(), 11u) << listing;
    EXPECT_EQ(tables[0][0][1], 4.3);
    EXPECT_NEAR(tables[0].back()[1], 5.0 - vbe, 1e-5) << listing;
}

// A sweep over points whose matrix is singular by its values (a node held
// by 1e-20 S for 0.75 < u < 2.25) passes over them like any point not
// found, names them in its one error and lists the rows on both sides.
TEST_F(OperatingPoints, DcSweepPassesOverPointsSingularByTheirValues)
{
    EXPECT_EQ(Solve("*SYSTEM;\nu = 0;\nG = 1e-20 + (u < 0.75) + (u > 2.25);\nJ1 a = G * (V.a - 1);\nE1 s = u;\n"
                    "R1 s, b = 1k;\nR2 b = 1k;\n*TR;\nDC u 0 3;\nPRINT (7) a, b;\nRUN;\n*END;\n"),
              5)
        << listing;
    EXPECT_EQ(Count("!Error:"), 1u) << listing;
    EXPECT_TRUE(Lists("!Error: No static solution found at u = 1, 1.5, 2 by the Newton iteration")) << listing;
    EXPECT_FALSE(Lists("singular")) << listing;
    const auto tables = Tables(WithoutMessages(listing));
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_EQ(tables[0].size(), 4u) << listing;
    const double listed[] = {0.0, 0.5, 2.5, 3.0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tables[0][i][0], listed[i]);
        EXPECT_NEAR(tables[0][i][1], 1.0, 1e-9);
        EXPECT_NEAR(tables[0][i][2], listed[i] / 2.0, 1e-9);
    }
}

// A conductance |s - 0.5| mS fed by 1 mA: a = 1 / |s - 0.5| V, and at
// s = 0.5 no solution. Each print point is a point solved, never a row
// interpolated across the pole; 0.5 is passed over and named once.
TEST_F(OperatingPoints, DcSweepListsNoRowAcrossAPointWithoutSolution)
{
    for (const int points : {3, 11, 10001}) {
        SCOPED_TRACE(points);
        EXPECT_EQ(Solve("*SYSTEM;\ns = 0;\nG1 a = ABS(s - 0.5)*1m;\nJ1 0, a = 1m;\n*TR;\nDC s 0 1;\nPRINT (" +
                        std::to_string(points) + ") a;\nRUN;\n*END;\n"),
                  5)
            << listing;
        EXPECT_EQ(Count("!Error:"), 1u) << listing;
        EXPECT_TRUE(Lists("!Error: No static solution found at s = 0.5 by the Newton iteration")) << listing;
        const auto tables = Tables(WithoutMessages(listing));
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_EQ(tables[0].size(), static_cast<std::size_t>(points - 1)) << listing;
        const double spacing = 1.0 / (points - 1);
        for (std::size_t i = 0; i < tables[0].size(); ++i) {
            const double s = tables[0][i][0];
            EXPECT_NEAR(s, static_cast<double>(i < tables[0].size() / 2 ? i : i + 1) * spacing, 1e-9);
            EXPECT_NEAR(tables[0][i][1], 1.0 / std::fabs(s - 0.5), 1e-6 / std::fabs(s - 0.5)) << s;
        }
    }
}

// A chain of 50 resistor-transistor inverters from rest, its matrix singular
// by its values at the start: with DCMAXIT = 50 the methods go on from the
// start, and the point is found or reported as not found in 50 iterations
// a method, never as singular.
TEST_F(OperatingPoints, LowerDcMaxItGoesOnPastASingularStart)
{
    std::string chain = "*SYSTEM;\nDEFMAC NPN3 c, b, e;\nJbe b, e = 1e-18 * (EXP((V.b - V.e) / 26m) - 1);\n"
                        "Jbc b, c = 1e-16 * (EXP((V.b - V.c) / 26m) - 1);\n"
                        "Jce c, e = 1e-16 * (EXP((V.b - V.e) / 26m) - EXP((V.b - V.c) / 26m));\nEO@;\n"
                        "E1 vcc = 5;\nE2 x0 = 5;\n";
    for (int i = 1; i <= 50; ++i) {
        const std::string k = std::to_string(i);
        chain += "RB" + k + " x" + std::to_string(i - 1) + ", b" + k + " = 10k;\nQ" + k + " > @NPN3 x" + k + ", b" +
                 k + ", 0;\nRC" + k + " vcc, x" + k + " = 1k;\n";
    }
    const int code = Solve(chain + "*TR;\nDC;\nPRINT x1, x2, x50;\nRUN DCMAXIT = 50;\n*END;\n");
    EXPECT_FALSE(Lists("The system of implicit equations is singular")) << listing;
    if (code == 0) {
        // Odd stages saturated, even ones off: x2 carries the next base's
        // current through its 1k, the unloaded x50 is at the supply.
        const std::vector<double> listed = ListedPoint(listing);
        ASSERT_EQ(listed.size(), 3u) << listing;
        EXPECT_LT(listed[0], 0.2);
        EXPECT_GT(listed[1], 4.5);
        EXPECT_LT(listed[1], 4.7);
        EXPECT_NEAR(listed[2], 5.0, 1e-6);
    } else {
        EXPECT_EQ(code, 5) << listing;
        EXPECT_TRUE(Lists("!Error: No static solution found: neither the Newton iteration")) << listing;
        EXPECT_TRUE(Lists("(50 iterations each) found it")) << listing;
    }
}

}  // namespace

namespace {

// An amplifier of three of the shipped transistors as a follower of 8 V
// on +-15 V supplies, started at its own point for every node but the
// supplies: the supplies at 0 V put its junctions far past EXP's range,
// from where the methods bring the start back and find the point, as a
// static solution, a transient and both.
TEST_F(OperatingPoints, StartAtThePointButTheSuppliesIsFound)
{
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "examples" / "npn.mod", Path("npn.mod"));
    const std::string system =
        "*SYSTEM;\nE1 vcc = 15;\nE2 vee = -15;\nE3 inp = 8;\nQ1 > @NPN c1, inp, t;\nQ2 > @NPN c2, out, t;\n"
        "Rt t, vee = 14.3k;\nRc1 vcc, c1 = 8.2k;\nRc2 vcc, c2 = 8.2k;\nQ3 > @NPN vcc, c2, out;\nRo out, vee = 15k;\n*TR;\n";
    const std::vector<std::string> nodes{"c1", "c2", "t", "out"};
    ASSERT_EQ(Solve(system + "DC;\nPRINT c1, c2, t, out;\nRUN;\n*END;\n"), 0) << listing;
    const std::vector<double> point = ListedPoint(listing);
    ASSERT_EQ(point.size(), nodes.size()) << listing;
    // A follower: the output within the loop's small error of the input.
    EXPECT_NEAR(point[3], 8.0, 0.05);
    std::string init = "INIT inp = 8";
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        char value[32];
        std::snprintf(value, sizeof value, "%.17g", point[i]);
        init += ", " + nodes[i] + " = " + value;
    }
    init += ";\n";
    for (const char* analysis : {"DC;\n", "TR 0 1u;\n", "DCTR 0 1u;\n"}) {
        SCOPED_TRACE(analysis);
        EXPECT_EQ(Solve(system + init + analysis + "PRINT (3) c1, c2, t, out;\nRUN;\n*END;\n"), 0) << listing;
        EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 0")) << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_FALSE(tables[0].empty()) << listing;
        const std::vector<double>& last = tables[0].back();
        ASSERT_GE(last.size(), nodes.size()) << listing;
        const std::size_t first = last.size() - nodes.size();
        for (std::size_t i = 0; i < nodes.size(); ++i)
            EXPECT_NEAR(last[first + i], point[i], 1e-6 * std::fabs(point[i]) + 1e-9) << nodes[i];
    }
}

}  // namespace
