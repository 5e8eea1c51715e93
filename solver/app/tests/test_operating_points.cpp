// Static solutions and transient steps of circuits with exponential
// junctions, run through the real program: an operating point that is listed
// satisfies its equations (checked against hand figures), and one that is not
// found is reported as an error with no values listed.

#include <gtest/gtest.h>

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
    };
}

class OperatingPoints : public SolverRunTest {};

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

// The one listed point of a static solution, its rows wrapped or not: every
// number after the column heading, up to the blank line that ends the row.
std::vector<double> ListedPoint(const std::string& listing)
{
    std::istringstream stream(listing);
    std::vector<double> values;
    bool inside = false;
    for (std::string line; std::getline(stream, line);) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        if (!inside) {
            inside = !words.empty();
            for (std::size_t i = 0; i < words.size(); ++i)
                inside = inside && words[i] == std::to_string(i + 1);
            continue;
        }
        if (words.empty()) {
            if (!values.empty())
                break;
            continue;
        }
        if (line.rfind("Note: ", 0) == 0 || words[0].find('e') == std::string::npos)
            continue;  // the note of a continuation, a further heading line
        for (const std::string& word : words)
            values.push_back(std::stod(word));
    }
    return values;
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
        std::ifstream fixture(fs::path(entry.path()).replace_extension(".op"));
        ASSERT_TRUE(fixture.good());
        std::vector<double> expected;
        for (std::string line; std::getline(fixture, line);) {
            std::istringstream fields(line);
            std::string node;
            double value = 0.0;
            if (line.rfind('#', 0) != 0 && fields >> node >> value)
                expected.push_back(value);
        }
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
        {"singular at the start",
         "*SYSTEM;\nJ1 a = 1m;\nC1 a = 1u;\n*TR;\nDC;\nPRINT a;\nRUN;\n*END;\n",
         {"singular - check variable(s) a"}},
        {"equations not satisfied", Inverters(false, "DC;\n"),
         {"?Warning: No convergence\n", "!Error: No static solution found in 200 iterations"}},
        {"first point of a DC sweep not found", Inverters(true, "DC Vs 5 6;\n"),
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

}  // namespace
