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
        const std::vector<std::string> words = solver_run::Words(line);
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
        {"not a number reaching the residual",
         "*SYSTEM;\nE1 s = 1e308 * 10 - 1e308 * 10;\nR1 s, a = 1k;\nR2 a = 1k;\n*TR;\nDC;\nPRINT a;\nRUN;\n*END;\n",
         {"!Error: Floating-point overflow"}},
        {"singular at the start",
         "*SYSTEM;\nJ1 a = 1m;\nC1 a = 1u;\n*TR;\nDC;\nPRINT a;\nRUN;\n*END;\n",
         {"singular - check variable(s) a"}},
        // y * y + 1 has no real root: every method is tried and fails.
        {"no point to find", "*SYSTEM;\nBO1 y = y * y + 1;\n*TR;\nINIT y = 0.5;\nDC;\nPRINT y;\nRUN DCMAXIT = 100;\n*END;\n",
         {"!Error: No static solution found: neither the Newton iteration (100 iterations) nor damped Newton "
          "iterations with a junction limit, gmin stepping, source stepping and pseudo-transient continuation (100 "
          "iterations each) found it; farthest from balance are the equations of y (residual ",
          "); give INIT values near the solution for y, or raise DCMAXIT\n"}},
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

// Steps onto a junction with no capacitor at it, with and without a rise:
// the step at the minimal step size goes on by continuation, and every
// listed point after the step is the junction's point of the new supply.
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
        EXPECT_TRUE(Lists(" was found by ")) << listing;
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

}  // namespace
