// Switching circuits built from the shipped device submodels, run through the
// real program: edges are followed by the step control, not by warnings, and
// nodes between junctions that are all off stay held.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"

namespace {

namespace fs = std::filesystem;
using solver_run::SolverRunTest;

class SwitchingCircuits : public SolverRunTest {
protected:
    void CopySubmodel(const std::string& file)
    {
        fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "vexdesk" / "submodels" / file, Path(file),
                      fs::copy_options::overwrite_existing);
    }
};

// The instants at which column rises through level, after it was below low.
std::vector<double> RisingCrossings(const std::vector<std::vector<double>>& rows, std::size_t column, double level,
                                    double low)
{
    std::vector<double> crossings;
    bool armed = false;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const double before = rows[i - 1][column], after = rows[i][column];
        armed = armed || after < low;
        if (armed && before < level && after >= level) {
            crossings.push_back(rows[i - 1][0] +
                                (level - before) / (after - before) * (rows[i][0] - rows[i - 1][0]));
            armed = false;
        }
    }
    return crossings;
}

// The warning of a ringing of `of`: where it starts (npos: none), and the
// frequency and the figure it names.
struct RingingWarning {
    std::size_t at = std::string::npos;
    double frequency = 0.0;
    double figure = 0.0;
};

RingingWarning FindRingingWarning(const std::string& listing, const std::string& of)
{
    const std::string start = "?Warning: A ringing of " + of + " at ";
    RingingWarning found;
    const std::size_t at = listing.find(start);
    const std::size_t figure = at == std::string::npos ? at : listing.find("by up to ", at);
    if (figure == std::string::npos)
        return found;
    found.at = at;
    found.frequency = std::stod(listing.substr(at + start.size()));
    found.figure = std::stod(listing.substr(figure + 9));
    return found;
}

// The figure the warning of a comparison whose changes graze its threshold
// names for T (negative: no such warning).
double GrazingFigure(const std::string& listing)
{
    const std::size_t at = listing.find("?Warning: The comparison Ts<30 changed ");
    const std::size_t figure = at == std::string::npos ? at : listing.find("by up to ", at);
    if (figure == std::string::npos || listing.compare(listing.find(" of ", figure + 9), 6, " of T ") != 0)
        return -1.0;
    return std::stod(listing.substr(figure + 9));
}

// A textbook astable multivibrator: two transistors, 1k collector and 47k base
// resistors, 10 nF coupling capacitors, 5 V. Each half period is about
// 0.69 * 47k * 10n; ngspice on the same equations (transport-form junctions,
// the same junction capacitances, order-2 gear at a relative tolerance of
// 1e-6, 20 ns largest step) oscillates at 1474.61 Hz. Every edge is a fast
// regenerative switch that the run follows with its steps: no point is
// accepted unconverged, and the frequency tightens with EPS. At EPS 1e-5
// steps held at the minimal step, from the INIT values and across the edges,
// miss EPS in k1 and k2, and so do the rows about the edges (a hundredth of
// them 2.7e-4 of 5 V off a run at EPS 1e-7): the one warning the run lists
// is the one that says so. At 0.5m the start's steps, taken from their
// halves, and those across the edges meet EPS: the run is silent, its
// frequency 1.5e-3 below ngspice's.
TEST_F(SwitchingCircuits, AstableRunsWithoutWarningsAtItsFrequency)
{
    CopySubmodel("qnpn.mod");
    const double reference = 1474.61;
    struct Case {
        const char* eps;
        double tolerance;  // relative
        bool warns;
    };
    for (const Case& c : {Case{"0.5m", 5e-3, false}, Case{"1e-5", 5e-4, true}}) {
        SCOPED_TRACE(c.eps);
        ASSERT_EQ(Solve("*:Astable multivibrator\n*SYSTEM;\nE1 vcc = 5;\nRC1 vcc, k1 = 1k;\nRC2 vcc, k2 = 1k;\n"
                        "RB1 vcc, b1 = 47k;\nRB2 vcc, b2 = 47k;\nC1 k1, b2 = 10n;\nC2 k2, b1 = 10n;\n"
                        "Q1 > @QNPN k1, b1, 0;\nQ2 > @QNPN k2, b2, 0;\n*TR;\n"
                        "INIT b1 = 0.7, k1 = 0.1, b2 = 0, k2 = 5;\nTR 0 10m;\nPRINT (10001) k1, k2;\nRUN EPS = " +
                        std::string(c.eps) + ";\n*END;\n"),
                  c.warns ? 2 : 0)
            << listing;
        EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: " + std::string(c.warns ? "1" : "0"))) << listing;
        EXPECT_EQ(Count("?Warning: Steps that could not be shortened to meet EPS"), c.warns ? 1u : 0u) << listing;
        EXPECT_LE(Count("Note: "), 1u) << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 10001u) << listing;
        std::vector<double> crossings = RisingCrossings(rows, 1, 2.5, 0.5);
        // The first period starts from the INIT values.
        std::erase_if(crossings, [](double t) { return t < 1e-4; });
        ASSERT_GE(crossings.size(), 10u) << listing;
        const double frequency =
            static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
        EXPECT_NEAR(frequency, reference, c.tolerance * reference);
    }
}

// A full-wave bridge of the shipped diode (its junction capacitance left out)
// onto 100 uF and 1k, from 10 V at 50 Hz: between the charging pulses all
// four diodes are off and only their GMIN holds the load's nodes. By hand:
// from its peak the load discharges as exp(-t / RC) until the rectified
// source, less the two drops at the peak, meets it again.
TEST_F(SwitchingCircuits, BridgeRunsThroughMomentsWithAllDiodesOff)
{
    CopySubmodel("diode.mod");
    ASSERT_EQ(Solve("*:Full-wave bridge\n*SYSTEM;\nE1 s = 10 * SIN(2PI * 50 * time);\n"
                    "D1 > @DIODE s, x / CJ = 0;\nD2 > @DIODE 0, x / CJ = 0;\nD3 > @DIODE y, s / CJ = 0;\n"
                    "D4 > @DIODE y, 0 / CJ = 0;\nC1 x, y = 100u;\nRL x, y = 1k;\n*TR;\nTR 0 100m;\n"
                    "PRINT (2001) x, y, I.RL;\nRUN;\n*END;\n"),
              0)
        << listing;
    EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 0")) << listing;
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2001u) << listing;
    const double omega = 2.0 * M_PI * 50.0;
    const double rc = 1e3 * 100e-6;
    std::size_t allOff = 0;
    double high = -1.0, low = 1e9, peak = 0.0;
    for (const auto& row : rows) {
        const double load = row[3] * 1e3;
        allOff += std::fabs(10.0 * std::sin(omega * row[0])) < load;
        if (row[0] >= 80e-3 - 1e-9) {
            if (load > high) {
                high = load;
                peak = row[0];
            }
            low = std::min(low, load);
        }
    }
    EXPECT_GT(allOff, 1000u);
    double t = peak + 1e-3;
    while (10.0 * std::fabs(std::sin(omega * t)) - (10.0 - high) < high * std::exp(-(t - peak) / rc))
        t += 1e-7;
    const double ripple = high * (1.0 - std::exp(-(t - peak) / rc));
    EXPECT_NEAR(high - low, ripple, 0.04 * ripple) << high << " " << low;
    // 10 V less two drops of about 0.7 V.
    EXPECT_NEAR(high, 8.55, 0.1);
}

// The same bridge of junctions written by hand, without a conductance across
// them: at the first moment all four are off the load floats, and the run
// stops with the nodes named and what to add.
TEST_F(SwitchingCircuits, NodesHeldOnlyByJunctionsThatAreOffAreNamed)
{
    const auto junction = [](const std::string& a, const std::string& k) {
        return "1e-14 * (EXP((" + a + " - " + k + ") / 26m) - 1)";
    };
    EXPECT_EQ(Solve("*SYSTEM;\nE1 s = 10 * SIN(2PI * 50 * time);\nJD1 s, x = " + junction("V.s", "V.x") +
                    ";\nJD2 0, x = " + junction("0", "V.x") + ";\nJD3 y, s = " + junction("V.y", "V.s") +
                    ";\nJD4 y, 0 = " + junction("V.y", "0") + ";\nC1 x, y = 100u;\nRL x, y = 1k;\n*TR;\n"
                    "TR 0 20m;\nPRINT (401) x, y;\nRUN;\n*END;\n"),
              5)
        << listing;
    EXPECT_EQ(FirstMissingInOrder({"singular by its values", "Note: nothing but elements without a slope at these "
                                                             "values, such as junctions that are off, holds x, y",
                                   "G1 a, k = 1p"}),
              "")
        << listing;
}

// A buck converter: an ideal switch driven by a PULSE, the shipped DIODE
// freewheeling. At a turn-off the iteration could settle on the diode's EXP
// above its clamp, the switch node at tens of volts below ground, a
// solution of the substitute's line and not of the diode: such a step is
// retaken shorter. No row lists the node below the diode's forward drop,
// and no value listed rests on a substitute. The print spacing holds every
// step at the minimal step, 10 ns, too long for the switching edges: the
// first warning says so (against a run at EPS 1E-5 with steps down to
// 0.01 ns, out is 9.5e-4 of its largest value off here, 1.2e-5 with free
// steps). Once the converter runs discontinuously, sw rings at 23 MHz after
// each turn-off of the diode, on steps below the minimal step: the second
// warns of that ringing, whose rows are up to 0.577 of sw's largest value
// off a piecewise integration at 1e-11.
TEST_F(SwitchingCircuits, BuckListsNoStepThatRestsOnAClampedExponential)
{
    CopySubmodel("diode.mod");
    EXPECT_EQ(Solve("*SYSTEM;\ngate / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 100n, TT = 3.9u, TF = 100n, P = 10u;\n"
                    "Ein in = 12;\nS1 in, sw = gate(time) > 0.5;\nD1 > @DIODE 0, sw;\nL1 sw, out = 4.7e-05;\n"
                    "C1 out = 0.0001;\nRL out = 5;\n*TR;\nTR 0 1m;\nPRINT (100001) out, sw, I.L1;\nRUN;\n*END;\n"),
              2)
        << listing;
    EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 2")) << listing;
    EXPECT_EQ(Count("?Warning: Steps that could not be shortened to meet EPS = 5e-004: "), 1u) << listing;
    EXPECT_EQ(Count("?Warning: A ringing of sw at "), 1u) << listing;
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 100001u);
    double lowest = 0.0;
    for (const auto& row : rows)
        lowest = std::min(lowest, row[2]);
    // 10f, 25.9m: the drop of the largest inductor current, under 7 A.
    EXPECT_GT(lowest, -0.95);
    EXPECT_LT(lowest, -0.8);
}

// The textbook bridge with a floating source: once all four hand-written
// junctions are off, only their leakage holds the source's nodes, whose
// common value the steps then chase below the minimal step without end.
// The run stops at once with the nodes named and what to add; with a 1 GOhm
// bleeder to ground it goes on to its end.
TEST_F(SwitchingCircuits, FloatingBridgeStopsWithItsNodesNamed)
{
    const auto problem = [](const std::string& bleeder) {
        return "*SYSTEM;\nEs1 a, b = 10 * SIN(2PI * 50 * time);\nRs a, p = 1;\n"
               "J1 p, pos = 1E-14 * (EXP((V.p - V.pos) / 25.9m) - 1);\n"
               "J2 b, pos = 1E-14 * (EXP((V.b - V.pos) / 25.9m) - 1);\n"
               "J3 0, p = 1E-14 * (EXP((0 - V.p) / 25.9m) - 1);\n"
               "J4 0, b = 1E-14 * (EXP((0 - V.b) / 25.9m) - 1);\nCL pos = 100u;\nRL pos = 1k;\n" +
               bleeder + "*TR;\nTR 0 20m;\nPRINT (201) pos;\nRUN;\n*END;\n";
    };
    EXPECT_EQ(Solve(problem("")), 5) << listing;
    EXPECT_EQ(FirstMissingInOrder({"!Error: The run stopped at t = 6.8", "below the minimal step",
                                   "more than a run can take: run a shorter span, or change the circuit",
                                   "Note: nothing but elements without a slope at these values, such as junctions "
                                   "that are off, holds a, b, p",
                                   "steps below the minimal step\n"}),
              "")
        << listing;
    EXPECT_EQ(Count("!Error:"), 1u) << listing;
    // Those steps barely move the time: no step limit is advised, and
    // allowing them with CYCLE stops just as soon, with the same words.
    EXPECT_FALSE(Lists("RUN CYCLE")) << listing;
    // The rows before the stop are kept: the first peak, two drops below 10 V.
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 69u) << listing;
    EXPECT_NEAR(rows[50][1], 8.51, 0.05);
    {
        std::string cycled = problem("");
        cycled.replace(cycled.find("RUN;"), 4, "RUN CYCLE = 1E7;");
        EXPECT_EQ(Solve(cycled), 5) << listing;
        EXPECT_EQ(FirstMissingInOrder({"!Error: The run stopped at t = 6.8", "2001 in a row",
                                       "more than a run can take: run a shorter span, or change the circuit"}),
                  "")
            << listing;
        EXPECT_FALSE(Lists("RUN CYCLE allows")) << listing;
        EXPECT_FALSE(Lists("Warning")) << listing;
    }
    EXPECT_EQ(Solve(problem("Rb b = 1G;\n")), 0) << listing;
    rows = Rows();
    ASSERT_EQ(rows.size(), 201u) << listing;
    // ngspice on the same equations (junctions of IS 1e-14 and VT 25.9m, no
    // other conductance, tolerances 1e-6) peaks at 8.513879 V.
    EXPECT_NEAR(std::max_element(rows.begin(), rows.end(), [](auto& x, auto& y) { return x[1] < y[1]; })->at(1),
                8.513879, 1.1e-3);
}

// The bridge above without its bleeder.
constexpr const char* FloatingBridge =
    "*SYSTEM;\nEs1 a, b = 10 * SIN(2PI * 50 * time);\nRs a, p = 1;\n"
    "J1 p, pos = 1E-14 * (EXP((V.p - V.pos) / 25.9m) - 1);\nJ2 b, pos = 1E-14 * (EXP((V.b - V.pos) / 25.9m) - 1);\n"
    "J3 0, p = 1E-14 * (EXP((0 - V.p) / 25.9m) - 1);\nJ4 0, b = 1E-14 * (EXP((0 - V.b) / 25.9m) - 1);\n"
    "CL pos = 100u;\nRL pos = 1k;\n";

// The same bridge at EPS 1e-5, held past its junctions' turning off by a
// PIVOT far below their slopes, takes many steps in balance though not
// converged before it stops: the warning is written once, the rest counted
// in one line, so that such a run cannot bury its listing. (Which EPS stalls
// so turns on the values reached as the junctions turn off: at 1e-6, its
// start's steps taken from their halves, the run reaches 10 ms within
// 2.4e-7 of its largest value off a run with 1 pS across each junction at
// EPS 1e-9.)
TEST_F(SwitchingCircuits, StepsNotConvergedAreCountedNotEachWritten)
{
    EXPECT_NE(Solve(std::string(FloatingBridge) +
                    "*TR;\nTR 0 10m;\nPRINT (101) pos;\nRUN EPS = 1E-5, PIVOT = 1E-30;\n*END;\n"),
              -1)
        << listing;
    EXPECT_LE(Count("?Warning: No convergence\n"), 1u) << listing;
    EXPECT_LE(Count("?Warning:"), 3u) << listing;
    EXPECT_EQ(FirstMissingInOrder({"?Warning: No convergence\n", "?Warning: No convergence at ",
                                   " more steps, the last at t = "}),
              "")
        << listing;
}

// The same bridge over its 60 ms: once its junctions are all off (6.86 ms)
// every step stalls in balance at the smallest step. Such a step right
// after one that the continuation methods did not find is taken without
// them: they ran some 850 iterations for each, and found 3 of 3100. The stop
// and its note are the same, at a plain attempt's iterations a step (573 a
// step before: 1.2 million). At EPS 1e-6 the first step stalls already, on
// the rounding of the floating pair's rows; summed two-fold from there on,
// the run goes on until the junctions' slopes fall below PIVOT (6.9 ms), and
// stops there with the same note.
TEST_F(SwitchingCircuits, FloatingBridgeStopsWithoutRetryingEachStalledStep)
{
    struct Case {
        const char* run;
        const char* stop;
        const char* cause;
        std::size_t rows;
    };
    const char* const singular = "!Run-time error: The system of implicit equations is singular by its values";
    const char* const pivot = "no pivot of variable(s) a, b, p exceeds PIVOT";
    const Case cases[] = {
        {"RUN;", "!Error: The run stopped at t = 6.8", "below the minimal step", 69},
        {"RUN EPS = 1E-6;", singular, pivot, 70},
        {"RUN EPS = 1E-6, CYCLE = 1E7;", singular, pivot, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        EXPECT_EQ(Solve(std::string(FloatingBridge) + "*TR;\nTR 0 60m;\nPRINT (601) pos, p, b;\n" + c.run +
                        "\n*END;\n"),
                  5);
        EXPECT_EQ(FirstMissingInOrder({c.stop, c.cause,
                                       "Note: nothing but elements without a slope at these values, such as "
                                       "junctions that are off, holds a, b, p"}),
                  "")
            << listing;
        EXPECT_EQ(Rows().size(), c.rows) << listing;
        const Counts counts = Statistics();
        ASSERT_GT(counts.steps, 0) << listing;
        EXPECT_LT(counts.iterations, 100 * counts.steps) << listing.substr(listing.find("Statistics"), 120);
    }
}

// The bridge at EPS 1e-6 lists values within EPS up to where its junctions
// are all off. At first only junctions of 4e-13 S each hold the floating
// pair, against the 1 Ohm from a to p; summed plainly, the rows of a, p and
// b rounded the junction currents to 1e-19 A, the pair moved by 1e-7 V (5e-5
// of its values) from iteration to iteration, and the run stopped at
// 0.62 us after 200,000 iterations. Reference: the same equations reduced to
// one in pos, the pair solved at each point to its last place, integrated by
// scipy's Radau at a relative tolerance of 1e-13 (at 1e-11 the same to 2e-16
// of the peak); ngspice with 1 GOhm from b to ground, which holds its pair
// instead, keeps pos within 6e-7 of its peak.
TEST_F(SwitchingCircuits, FloatingBridgeAtATightEpsListsItsValuesWithinEps)
{
    ASSERT_EQ(Solve(std::string(FloatingBridge) + "*TR;\nTR 0 60m;\nPRINT (601) pos, p, b;\nRUN EPS = 1E-6;\n*END;\n"),
              5)
        << listing;
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 70u) << listing;
    struct Reference {
        std::size_t row;
        double values[3];  // pos, p, b
    };
    const Reference references[] = {
        {1, {6.891949e-13, 0.1570537954, -0.1570537954}},   // the pair held by 1e-12 S
        {10, {1.185116847, 1.988672927, -0.8035560804}},
        {36, {7.323472875, 8.109667403, -0.7861945274}},
        {53, {8.514399219, 9.230014808, -0.7156155885}},    // the peak
        {68, {8.402146953, 8.422713104, -0.02056615089}},
        {69, {8.393749006, 8.332277374, 0.06147163161}},    // the last, all junctions off
    };
    const double largest[] = {8.514399, 9.237418, 0.8035759};
    for (const Reference& r : references) {
        SCOPED_TRACE(r.row);
        EXPECT_NEAR(rows[r.row][0], 1e-4 * static_cast<double>(r.row), 1e-12);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(rows[r.row][k + 1], r.values[k], 1e-6 * largest[k]) << k;
    }
    // The default EPS takes 12,180.
    EXPECT_LT(Statistics().iterations, 2000) << listing;
}

// A comparator without hysteresis holding a capacitor at its threshold:
// past it the current stops and the capacitor falls back, so the
// comparison changes faster than any step. The stop names the comparison
// and asks for hysteresis, not for INIT values that cannot help.
TEST_F(SwitchingCircuits, ComparisonFlippingFasterThanTheStepIsNamed)
{
    EXPECT_EQ(Solve("*SYSTEM;\nJc 0, c = 2m * (V.c < 1);\nC1 c = 1u;\nR1 c = 1k;\n*TR;\nTR 0 10m;\n"
                    "PRINT (11) c;\nRUN;\n*END;\n"),
              5)
        << listing;
    EXPECT_EQ(Count("!Error:"), 1u) << listing;
    EXPECT_TRUE(Lists("the comparison c<1 changes between the last point and the values tried")) << listing;
    EXPECT_TRUE(Lists("give it hysteresis")) << listing;
    EXPECT_FALSE(Lists("INIT values")) << listing;
    EXPECT_FALSE(Lists("RUN CYCLE")) << listing;
    // Two such comparators reach their thresholds together: both are named.
    EXPECT_EQ(Solve("*SYSTEM;\nJc 0, c = 2m * (V.c < 1);\nC1 c = 1u;\nR1 c = 1k;\nJd 0, d = 2m * (V.d < 1);\n"
                    "C2 d = 1u;\nR2 d = 1k;\n*TR;\nTR 0 10m;\nPRINT (11) c, d;\nRUN;\n*END;\n"),
              5)
        << listing;
    EXPECT_TRUE(Lists("the comparisons c<1, d<1 change between the last point and the values tried, faster than the "
                      "minimal step follows: give them hysteresis"))
        << listing;
    // The same capacitor led by a comparison of the time alone runs through.
    EXPECT_EQ(Solve("*SYSTEM;\nJc 0, c = 2m * (time < 5m);\nC1 c = 1u;\nR1 c = 1k;\n*TR;\nTR 0 10m;\n"
                    "PRINT (11) c;\nRUN;\n*END;\n"),
              0)
        << listing;
    EXPECT_FALSE(Lists("hysteresis")) << listing;
}

// A relaxation oscillator without hysteresis: 2 V through 1k into 1 uF
// while the capacitor is below 1 V, 0 V above. At 1 V, at ln(2) ms, no
// step past the change holds either side of the comparison, and the run
// stops there (steps accepted with the old side's values went on to chase
// it below the minimal step). The stop names the comparison and asks for
// hysteresis; raising
// MIN or CYCLE only moves the flipping closer together. Given hysteresis,
// a threshold of 1.2 V while charging, the run goes through, and by hand the
// capacitor reaches 1.2 V at ln(2 / 0.8) ms, falls to 1 V in ln(1.2) ms and
// rises again in ln(1 / 0.8) ms.
TEST_F(SwitchingCircuits, StepsChasingAComparisonNameItAndAskForHysteresis)
{
    const auto problem = [](const std::string& threshold, const std::string& run) {
        return "*SYSTEM;\nE1 s = 2 * (V.x < " + threshold +
               ");\nR1 s, x = 1k;\nC1 x = 1u;\n*TR;\nTR 0 10m;\nPRINT (101) x, s;\nRUN" + run + ";\n*END;\n";
    };
    EXPECT_EQ(Solve(problem("1", "")), 5) << listing;
    EXPECT_EQ(Count("!Error:"), 1u) << listing;
    EXPECT_EQ(FirstMissingInOrder({"!Error: No solution found at t = 6.931e-004",
                                   "the comparison x<1 changes between the last point and the values tried, faster "
                                   "than the minimal step follows: give it hysteresis, a threshold that moves with "
                                   "its own output\n"}),
              "")
        << listing;
    EXPECT_FALSE(Lists("RUN CYCLE")) << listing;
    EXPECT_FALSE(Lists("raise RUN MIN")) << listing;
    // The rows up to the stop are kept: the charging curve.
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 7u) << listing;
    EXPECT_NEAR(rows[5][1], 2.0 * (1.0 - std::exp(-0.5)), 1e-3) << listing;
    // Held at the minimal step across its changes, the steps listed s
    // between 0 and 2.
    for (const auto& row : rows)
        EXPECT_TRUE(row[2] == 0.0 || row[2] == 2.0) << "at t = " << row[0];
    // Two such oscillators, reaching 1 V together; the comparator behind a
    // lag of 10 us, whose flips the lag holds some five minimal steps apart;
    // a current held at 1 A by an inductor's source: each named.
    const struct {
        const char* circuit;
        const char* named;
    } others[] = {
        {"E1 s = 2 * (V.x < 1);\nR1 s, x = 1k;\nC1 x = 1u;\nE2 r = 2 * (V.y < 1);\nR2 r, y = 1k;\nC2 y = 1u;\n",
         "the comparisons x<1, y<1 change between the last point and the values tried, faster than the minimal step "
         "follows: give them hysteresis"},
        {"E1 s = 5 * (V.x < 1);\nR1 s, y = 1k;\nR2 y, x = 1k;\nC1 x = 1u;\nC2 y = 10n;\n",
         "the comparison x<1 changes back and forth faster than the minimal step follows: give it hysteresis"},
        {"E1 s = 2 * (I.L1 < 1);\nR1 s, x = 1;\nL1 x = 1m;\n",
         "the comparison I.L1<1 changes between the last point and the values tried, faster than the minimal step "
         "follows: give it hysteresis"},
    };
    for (const auto& other : others) {
        EXPECT_EQ(Solve(std::string("*SYSTEM;\n") + other.circuit + "*TR;\nTR 0 10m;\nPRINT (11) s;\nRUN;\n*END;\n"), 5)
            << listing;
        EXPECT_TRUE(Lists(other.named)) << listing;
    }

    const double tau = 1e-3;
    const double first = tau * std::log(2.0 / 0.8), fall = tau * std::log(1.2), rise = tau * std::log(1.0 / 0.8);
    const auto exact = [&](double t) {
        if (t <= first)
            return 2.0 * (1.0 - std::exp(-t / tau));
        const double phase = std::fmod(t - first, fall + rise);
        return phase <= fall ? 1.2 * std::exp(-phase / tau) : 2.0 - std::exp(-(phase - fall) / tau);
    };
    // At the default EPS the switching instants drift over the periods; the
    // capacitor stays between its thresholds.
    for (const std::string eps : {"", " EPS = 1E-6"}) {
        SCOPED_TRACE(eps);
        ASSERT_EQ(Solve(problem("1 + 0.2 * (V.s > 1)", eps)), 0) << listing;
        EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 0")) << listing;
        rows = Rows();
        ASSERT_EQ(rows.size(), 101u) << listing;
        for (const auto& row : rows) {
            if (eps.empty() && row[0] > 2e-3) {
                EXPECT_GE(row[1], 1.0 - 2e-3) << "at t = " << row[0];
                EXPECT_LE(row[1], 1.2 + 2e-3) << "at t = " << row[0];
            } else {
                EXPECT_NEAR(row[1], exact(row[0]), 2e-3) << "at t = " << row[0];
            }
        }
    }
    // With a minimal step of a third of its period (MIN = 70), the same
    // oscillator flips 1.4 minimal steps apart, no closer: the steps below
    // the minimal step follow its curve, they chase no chatter. The stop was
    // blamed on its comparisons, which flipped within eight minimal steps,
    // and asked for the hysteresis they have. It asks for a shorter minimal
    // step, and followed (at EPS 1E-6, where the instants do not drift),
    // the run goes through on the closed form. Its opening's three
    // first-order steps at that minimal step err 0.83 times EPS each, the
    // same way, and the rows stay 2.56 times EPS off: the run warns of them.
    EXPECT_EQ(Solve(problem("1 + 0.2 * (V.s > 1)", " MIN = 70")), 5) << listing;
    EXPECT_TRUE(Lists("raise RUN MIN")) << listing;
    EXPECT_FALSE(Lists("hysteresis")) << listing;
    ASSERT_EQ(Solve(problem("1 + 0.2 * (V.s > 1)", " MIN = 1E4, EPS = 1E-6")), 2) << listing;
    rows = Rows();
    ASSERT_EQ(rows.size(), 101u) << listing;
    double worst = 0.0;
    for (const auto& row : rows) {
        EXPECT_NEAR(row[1], exact(row[0]), 2e-3) << "at t = " << row[0];
        worst = std::max(worst, std::fabs(row[1] - exact(row[0])));
    }
    const std::string added = "3 of the first order at the minimal step that no test held, whose errors added up to ";
    const std::size_t at = listing.find(added);
    ASSERT_NE(at, std::string::npos) << listing;
    EXPECT_GT(worst, 2.0 * 1e-6 * 1.2);
    EXPECT_GT(std::stod(listing.substr(at + added.size())), 0.95 * worst / 1.2) << listing;
}

// A source that a comparison switches, s = A * (...), into an RC: s is 0 or
// A at every row, and on the side the listed x puts the comparison. The
// step that starts at a change starts from the values just before it: its
// rows were the line from there to its end, s listed at 4.25 of 5 with exit
// 0 (the comparator behind a lag). Where the closed form is known, x
// follows it: a pulse of the time alone (1 to 3 ms, and 3 V until 5 us) as
// the RC's step response.
TEST_F(SwitchingCircuits, RowsAfterAChangeListTheNewSide)
{
    const auto rc = [](double t, double amplitude, double on, double off, double tau) {
        if (t <= on)
            return 0.0;
        if (t <= off)
            return amplitude * (1.0 - std::exp(-(t - on) / tau));
        return amplitude * (1.0 - std::exp(-(off - on) / tau)) * std::exp(-(t - off) / tau);
    };
    const char* lag = "E1 s = 5 * (V.x < 1);\nR1 s, y = 1k;\nR2 y, x = 1k;\nC1 x = 1u;\nC2 y = 10n;\n";
    const char* plain = "E1 s = 2 * (V.x < 1);\nR1 s, x = 1k;\nC1 x = 1u;\n";
    const struct {
        const char* circuit;
        const char* analysis;
        double amplitude;
        // x's threshold for s = A, or NaN where s reads the time alone.
        double threshold;
        // Until when x follows the closed form (a step from `on` to `off`
        // through time constant `tau`), 0 for nowhere.
        double until;
        double on, off, tau;
    } cases[] = {
        {lag, "TR 0 10m;\nPRINT (101) s, x;\nRUN MIN = 1E6;\n", 5.0, 1.0, 0.0, 0.0, 0.0, 1.0},
        {lag, "TR 0 10m;\nPRINT (101) s, x;\nRUN;\n", 5.0, 1.0, 0.0, 0.0, 0.0, 1.0},
        {lag, "TR 0 10m;\nPRINT (1001) s, x;\nRUN MIN = 1E6;\n", 5.0, 1.0, 0.0, 0.0, 0.0, 1.0},
        {plain, "TR 0 10m;\nPRINT (10001) s, x;\nRUN;\n", 2.0, 1.0, 0.69e-3, 0.0, 1.0, 1e-3},
        {"E1 s = (time > 1m) & (time < 3m);\nR1 s, x = 1k;\nC1 x = 1u;\n", "TR 0 10m;\nPRINT (100001) s, x;\nRUN;\n",
         1.0, std::nan(""), 10e-3, 1e-3, 3e-3, 1e-3},
        {"E1 s = 3 * (time < 5u);\nR1 s, x = 1k;\nC1 x = 1n;\n",
         "TR 0 20u;\nPRINT (2001) s, x;\nRUN MAX = 2000;\n", 3.0,
         std::nan(""), 20e-6, 0.0, 5e-6, 1e-6},
    };
    // The last one's steps are held by MAX at its print spacing.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.circuit) + c.analysis);
        const int code = Solve(std::string("*SYSTEM;\n") + c.circuit + "*TR;\n" + c.analysis + "*END;\n");
        // The comparators chatter faster than the minimal step and stop,
        // naming the comparison; the rows kept are held to the same.
        ASSERT_TRUE(code == 0 || (code == 5 && !std::isnan(c.threshold))) << listing;
        const auto rows = Rows();
        ASSERT_GE(rows.size(), 2u) << listing;
        // The start lists the values it was given.
        for (const auto& row : std::vector(rows.begin() + 1, rows.end())) {
            const double t = row[0], s = row[1], x = row[2];
            const double share = 1e-6 * c.amplitude;
            const bool off = std::fabs(s) <= share, on = std::fabs(s - c.amplitude) <= share;
            EXPECT_TRUE(off || on) << "s = " << s << " at t = " << t;
            if (!std::isnan(c.threshold)) {
                // Listed to 7 digits: a row at the threshold may read either.
                if (x > c.threshold * (1.0 + 1e-6)) {
                    EXPECT_TRUE(off) << "s = " << s << " with x = " << x << " at t = " << t;
                }
                if (x < c.threshold * (1.0 - 1e-6)) {
                    EXPECT_TRUE(on) << "s = " << s << " with x = " << x << " at t = " << t;
                }
            }
            if (t <= c.until) {
                EXPECT_NEAR(x, rc(t, c.amplitude, c.on, c.off, c.tau), 1e-5 * c.amplitude) << "at t = " << t;
            }
        }
    }
}

// A sample-and-hold: 1 V at 1 kHz through 100 ohm and an ideal switch,
// closed for 2 us every 20 us, onto 1 nF with 100 MOhm across it. The held
// value is the input's at the instant the switch opens, whose slope is up to
// 6.3 mV/us: opened at the step point after its control crossed, the values
// held were up to 1.3 mV off. The step now ends where the control crosses,
// whether it reads the time or a node, and the held values follow the
// closed form (a linear first-order lag while closed, a decay while open).
// At EPS 1e-7 the steps held at the minimal step of the lag (a tenth of its
// time constant) miss EPS, and eight rows are up to 1.34e-7 of the largest
// value off: the run warns of those steps.
TEST_F(SwitchingCircuits, SwitchOpensWhereItsControlCrosses)
{
    constexpr double r = 100.0, c = 1e-9, leak = 1e8, w = 2e3 * 3.14159265358979323846;
    constexpr double period = 20e-6, closes = 5e-9, opens = 10e-9 + 2e-6 + 5e-9;
    const auto held = [&](double t) {
        double y = 0.0;
        double s = 0.0;
        const double a = 1 / (r * c) + 1 / (leak * c);
        const double b = 1 / (r * c);
        const auto follows = [&](double at) { return b * (a * std::sin(w * at) - w * std::cos(w * at)) / (a * a + w * w); };
        for (double base = 0.0;; base += period) {
            const double on = std::min(t, base + closes);
            y *= std::exp(-(on - s) / (leak * c));
            s = on;
            if (t <= base + closes)
                return y;
            const double off = std::min(t, base + opens);
            y = follows(off) + (y - follows(s)) * std::exp(-a * (off - s));
            s = off;
            if (t <= base + opens)
                return y;
        }
    };
    for (const char* control : {"smp(time) > 0.5", "V.ctl > 0.5"}) {
        ASSERT_EQ(Solve(std::string("*SYSTEM;\nsmp / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 10n, TT = 2u, TF = 10n, "
                                    "P = 20u;\nE1 in = SIN(2PI * 1k * time);\nR1 in, a = 100;\nS1 a, h = ") +
                        control +
                        ";\nCh h = 1n;\nRk h = 1E8;\nE2 ctl = smp(time);\nRc ctl = 1k;\n*TR;\nTR 0 1m;\n"
                        "PRINT (1001) h;\nRUN EPS = 1E-7;\n*END;\n"),
                  2)
            << listing;
        EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 1")) << listing;
        EXPECT_EQ(Count("?Warning: Steps that could not be shortened to meet EPS = 1e-007: "), 1u) << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 1001u) << listing;
        double worst = 0.0;
        for (const auto& row : rows) {
            // The rows while the switch is open, up to the instant it closes.
            const double phase = row[0] - period * std::floor(row[0] / period + 1e-9);
            if (phase > opens + 1e-9 || phase < 1e-12)
                worst = std::max(worst, std::fabs(row[1] - held(row[0])));
        }
        EXPECT_LT(worst, 1e-5) << control;
    }
}

// An inductor's current switched into a diode and 47 uF || 50 ohm when the
// switch opens at 5 us. The first step after the opening was accepted
// untested and settled far from the trajectory: out jumped to 4.5e5 V in one
// step at MIN = 1E7, and to 8.9e19 V at 5E7, with no step rejected. The
// step is now held to the test of its halves and taken again shorter. The same case at MIN = 1E8, every
// step resolved, peaks at 8.03 V and lists 4.26 V at 2 ms; out never leaves
// the range that the energy of the source and the inductor allows.
TEST_F(SwitchingCircuits, FirstStepAfterASwitchOpensIsTested)
{
    CopySubmodel("diode.mod");
    // Both warn of sw's ringing after the diode turns off, which their steps
    // damp (RingingTheStepsDampIsWarned; the boost's sw at MIN 1E7 is 0.055 of
    // its largest value off its run at EPS 1E-8). Beside the switch opening
    // once, the boost a pulse drives: at a low
    // minimal step the iterates of a step across the switch's opening fly
    // far off, and the scales they raise must not let a step with its output
    // at megavolts pass as converged and tested. ngspice on the same
    // equations: out peaks at 17.4647 V and is 9.91671 V at 2 ms; at this
    // spacing the listing is within 2 % of it.
    struct Case {
        const char* control;
        const char* min;
        double peakLow, peakHigh, end, endTolerance;
    };
    const std::string gate = "gate / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 100n, TT = 4.9u, TF = 100n, P = 10u;\n";
    const double boostPeak = 17.4647, boostEnd = 9.91671;
    const Case cases[] = {
        {"time < 5u", "1E7", 7.98, 8.08, 4.26, 0.02},
        {"time < 5u", "5E7", 7.98, 8.08, 4.26, 0.02},
        {"time < 5u", "1E8", 7.98, 8.08, 4.26, 0.02},
        {"gate(time) > 0.5", "1E7", 0.95 * boostPeak, 1.01 * boostPeak, boostEnd, 0.02 * boostEnd},
        {"gate(time) > 0.5", "5E7", 0.95 * boostPeak, 1.01 * boostPeak, boostEnd, 0.02 * boostEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " at MIN " + c.min);
        const bool pulsed = std::string(c.control).rfind("gate", 0) == 0;
        ASSERT_EQ(Solve("*SYSTEM;\n" + (pulsed ? gate : std::string()) + "Ein in = 5;\nL1 in, sw = 100u;\nS1 sw = " +
                        c.control +
                        ";\nD1 > @DIODE sw, out;\nC1 out = 47u;\nRL out = 50;\n*TR;\nTR 0 2m;\n"
                        "PRINT (21) out, sw, I.L1;\nRUN MIN = " +
                        c.min + ";\n*END;\n"),
                  2)
            << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 21u) << listing;
        double peak = 0.0;
        for (const auto& row : rows)
            peak = std::max(peak, row[1]);
        EXPECT_GE(peak, c.peakLow) << listing;
        EXPECT_LE(peak, c.peakHigh) << listing;
        EXPECT_NEAR(rows.back()[1], c.end, c.endTolerance) << listing;
    }
}

// The same opening: once the diode is off, sw rings between L1 and the
// diode's junction capacitance, clipped by the diode at each peak, from
// 0.22 ms to about 1.5 ms. ngspice on the same equations swings it between
// 2.42 and 7.44 V over 0.5-0.7 ms (1 pF, 16 MHz) and between 2.37 and 7.59 V at 10 pF
// (5 MHz); the steps' orders damped it to within 0.9 V of 5 V, its rows
// 0.24 (0.22 at EPS 1E-5, 0.31 at 10 pF) of sw's largest value off, with
// no warning. Following its phase within
// EPS over its thousands of periods takes more steps than a run at EPS
// 1E-8; the run warns instead, by no less than what the damping took.
TEST_F(SwitchingCircuits, RingingTheStepsDampIsWarned)
{
    CopySubmodel("diode.mod");
    struct Case {
        const char* junction;
        const char* eps;
        double frequency;  // 1 / (2 pi sqrt(L1 Cj))
        double swing;      // ngspice's, peak to peak
    };
    const Case cases[] = {
        {"", "5E-4", 15.9e6, 7.44 - 2.42},
        {"", "1E-5", 15.9e6, 7.44 - 2.42},
        {" / CJ = 10p", "5E-4", 5.03e6, 7.59 - 2.37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("CJ") + c.junction + " at EPS " + c.eps);
        ASSERT_EQ(Solve(std::string("*SYSTEM;\nEin in = 5;\nL1 in, sw = 100u;\nS1 sw = time < 5u;\nD1 > @DIODE sw, out") +
                        c.junction +
                        ";\nC1 out = 47u;\nRL out = 50;\n*TR;\nTR 0 2m;\nPRINT (21) out, sw, I.L1;\nRUN MIN = 1E7, "
                        "EPS = " +
                        c.eps + ";\n*END;\n"),
                  2)
            << listing;
        const RingingWarning warning = FindRingingWarning(listing, "sw");
        ASSERT_NE(warning.at, std::string::npos) << listing;
        EXPECT_GT(warning.frequency, 0.8 * c.frequency) << listing;
        EXPECT_LT(warning.frequency, 1.25 * c.frequency) << listing;
        // Half the swing, beside sw's largest value: 8.86 V.
        EXPECT_GE(warning.figure, c.swing / 2.0 / 8.86) << listing;
        EXPECT_LE(warning.figure, 1.0) << listing;
    }
}

// An inductor's current freewheels through the diode down to zero, and the
// diode's junction capacitance (0.01 pF) then rings with the inductor at
// 232 MHz. At MIN = 2000 the minimal step is 0.3 ns, and the ringing's steps
// stay below it from the diode's turn-off on: the damping of their orders
// went uncounted, and the rows were 1.98e-3 of sw's largest value off, with
// no warning. The warning names the ringing's swing, for its phase is not
// known either; at MIN = 1E5 the steps that follow it are counted as before.
// References: an integration of the same equations at a relative tolerance
// of 1e-12, at every fourth of the last rows (4 ns apart).
TEST_F(SwitchingCircuits, RingingOnStepsBelowTheMinimalStepIsWarned)
{
    CopySubmodel("diode.mod");
    const double reference[] = {8.63727,  11.91257, 14.31444, 15.36772, 14.86414, 12.90348,
                                9.87384,  6.37478,  3.09869,  0.69378,  -0.36422};
    struct Case {
        const char* min;
        bool below;  // whether the warning says the steps went below the minimal step
    };
    for (const Case& c : {Case{"2000", true}, Case{"1E5", false}}) {
        SCOPED_TRACE(std::string("MIN ") + c.min);
        ASSERT_EQ(Solve(std::string("*SYSTEM;\nE1 out = 7.5;\nL1 sw, out = 47u;\nD1 > @DIODE 0, sw / CJ = 0.01p;\n"
                                    "*TR;\nINIT I.L1 = 0.05;\nTR 0 0.6u;\nPRINT (601) sw, I.L1;\nRUN EPS = 1E-5, MIN = ") +
                            c.min + ";\n*END;\n"),
                  2)
            << listing;
        const RingingWarning warning = FindRingingWarning(listing, "sw");
        ASSERT_NE(warning.at, std::string::npos) << listing;
        const std::string lost = "steps below the minimal step followed it, and its phase may be lost";
        EXPECT_EQ(listing.find(lost, warning.at) != std::string::npos, c.below) << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 601u) << listing;
        double largest = 0.0;
        for (const auto& row : rows)
            largest = std::max(largest, std::fabs(row[1]));
        double worst = 0.0;
        for (std::size_t i = 0; i < std::size(reference); ++i)
            worst = std::max(worst, std::fabs(rows[560 + 4 * i][1] - reference[i]));
        EXPECT_GT(worst, 5e-5 * largest) << listing;
        EXPECT_GE(warning.figure, worst / largest) << listing;
    }
}

// The buck of BuckListsNoStepThatRestsOnAClampedExponential at EPS 1e-5. Once
// its inductor current ends each period at zero, the switch node rings at
// 23 MHz with the diode's 1 pF on steps of about 1.5 ns, below the 10 ns
// minimal step. Each clamp of the diode at the ringing's foot is a jump, and
// the steps after it stand as a start's, which no test holds: where the
// order fell to the first on an estimate that passed a zero, a step at
// 317.43 us left sw 9.3e-3 of its largest value off (the same equations from
// that step's start at a relative tolerance of 1e-12), and only the
// ringing's warning was listed. Such steps count by their estimates, as any
// step that misses EPS does, and the figure named is no smaller.
TEST_F(SwitchingCircuits, UntestedStepsOfARingingAfterAJumpAreCounted)
{
    CopySubmodel("diode.mod");
    ASSERT_EQ(Solve("*SYSTEM;\ngate / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 100n, TT = 3.9u, TF = 100n, P = 10u;\n"
                    "Ein in = 12;\nS1 in, sw = gate(time) > 0.5;\nD1 > @DIODE 0, sw;\nL1 sw, out = 4.7e-05;\n"
                    "C1 out = 0.0001;\nRL out = 5;\n*TR;\nTR 0 1m;\nPRINT (1001) out, sw, I.L1;\n"
                    "RUN EPS = 1E-5;\n*END;\n"),
              2)
        << listing;
    const std::size_t at = listing.find("?Warning: Steps that could not be shortened to meet EPS = 1e-005: ");
    ASSERT_NE(at, std::string::npos) << listing;
    const std::size_t end = listing.find('\n', at);
    const std::string warning = listing.substr(at, end - at);
    EXPECT_NE(warning.find("some below the minimal step after a start or a jump, untested"), std::string::npos)
        << warning;
    const std::string largest = "the largest estimated error ";
    const std::size_t figure = warning.find(largest);
    ASSERT_NE(figure, std::string::npos) << warning;
    EXPECT_GE(std::stod(warning.substr(figure + largest.size())), 9.3e-3) << warning;
    EXPECT_NE(warning.find(" of sw at t = "), std::string::npos) << warning;
    EXPECT_EQ(Count("?Warning: A ringing of sw at "), 1u) << listing;
}

// A sine source through an RC mesh (found by the randomized checker): the
// nodes swing at the source's 248 kHz, which the second to fourth
// differences read as a ringing, but each step errs only by its own
// estimate and nothing is carried over the periods. Its rows are within
// 4.3e-6 of the checker's reference (EPS 1e-5); it warned of a ringing of n2,
// "up to 6.027e-004".
TEST_F(SwitchingCircuits, ASwingASourceDrivesIsNoRingingTheStepsDamp)
{
    ASSERT_EQ(Solve("*SYSTEM;\nEs1 s1 = 3.711 * (1 - COS(6.283185307 * 2.481e+05 * time));\nRn2 s1, n2 = 1.503e+04;\n"
                    "Cn2 n2 = 6.424e-09;\nRn3 n2, n3 = 9.822e+04;\nCn3 n3 = 1.676e-08;\nRn4 n3, n4 = 14.53;\n"
                    "Cn4 n4 = 0.0006115;\nRn5 n2, n5 = 26.07;\nCn5 n5 = 7.91e-09;\nRx6 n4, n3 = 220.4;\n*TR;\n"
                    "TR 0 0.001702;\nPRINT (201) s1, n2, n3, n4, n5;\nRUN EPS = 1E-5;\n*END;\n"),
              0)
        << listing;
}

// Converters in which a diode's 1 pF junction capacitance rings with an
// inductance once the diode is off, faster than the minimal step (80 MHz in
// the flyback, whose leakage inductance it meets). The error test asked for
// steps below the minimal step throughout, and the run stopped: the flyback
// at 20 us at the defaults, the boost and the buck at EPS 1e-5 and 1e-6.
// Those steps are now held at the minimal step and counted in the warning,
// and the outputs stay with their references: the flyback as the run
// itself lists it at MIN = 1E8 and EPS = 1e-6, every step resolved
// (ngspice with a smoothed switch: 7.036 to 7.041 V at 2 ms); the boost's
// out(2 ms) 9.91671 V and the buck's out(1 ms) 4.36725 V by ngspice on the
// same equations at tight tolerances.
TEST_F(SwitchingCircuits, ConvertersRingingFasterThanTheMinimalStepRunToTheirEnd)
{
    CopySubmodel("diode.mod");
    const std::string flyback =
        "gate / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 100n, TT = 7.9u, TF = 100n, P = 20u;\nEin in = 12;\n"
        "L1 in, d = 100u;\nL2 0, s = 100u;\nK1 L1 - L2 = 0.98;\nS1 d = gate(time) > 0.5;\nCds d = 1n;\n"
        "Rds d = 1k;\nD1 > @DIODE s, out;\nCo out = 47u;\nRL out = 20;\n*TR;\nTR 0 2m;\n";
    const std::string boost =
        "gate / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 100n, TT = 4.9u, TF = 100n, P = 10u;\nEin in = 5;\n"
        "L1 in, sw = 100u;\nS1 sw = gate(time) > 0.5;\nD1 > @DIODE sw, out;\nC1 out = 47u;\nRL out = 50;\n"
        "*TR;\nTR 0 2m;\n";
    const std::string buck =
        "gate / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 100n, TT = 3.9u, TF = 100n, P = 10u;\nEin in = 12;\n"
        "S1 in, sw = gate(time) > 0.5;\nD1 > @DIODE 0, sw;\nL1 sw, out = 4.7e-05;\nC1 out = 0.0001;\n"
        "RL out = 5;\n*TR;\nTR 0 1m;\n";
    // The flyback's out every 0.1 ms, resolved: it overshoots to 11 V and
    // swings back.
    const std::vector<double> flybackRows = {0.0,      2.816648, 7.599837, 10.65174, 10.63580, 9.960566, 9.374013,
                                             8.863661, 8.431173, 8.076968, 7.772373, 7.504109, 7.268453, 7.067464,
                                             6.920321, 6.875489, 6.929159, 7.018540, 7.077152, 7.077493, 7.036734};
    struct Case {
        const char* name;
        const std::string* system;
        const char* run;
        double eps;
        double end;        // out at the end
        double tolerance;  // relative
        bool held;         // the warning names steps held at the minimal step
    };
    // At the defaults within EPS: a ringing's step bound held on past the
    // ringing where it asks for steps below the minimal one listed 7.0319 V.
    const Case cases[] = {
        {"flyback", &flyback, "RUN;", 5e-4, 7.036734, 5e-4, true},
        {"flyback", &flyback, "RUN EPS = 1E-6;", 1e-6, 7.036734, 1e-3, true},
        {"boost", &boost, "RUN EPS = 1E-5;", 1e-5, 9.91671, 5e-4, true},
        {"boost", &boost, "RUN EPS = 1E-6;", 1e-6, 9.91671, 5e-4, true},
        {"buck", &buck, "RUN EPS = 1E-5;", 1e-5, 4.36725, 1e-4, false},
        {"buck", &buck, "RUN EPS = 1E-6;", 1e-6, 4.36725, 1e-4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.run);
        const int exit = Solve("*SYSTEM;\n" + *c.system + "PRINT (21) out;\n" + c.run + "\n*END;\n");
        EXPECT_TRUE(exit == 0 || exit == 2) << listing;
        EXPECT_FALSE(Lists("!Error")) << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 21u) << listing;
        EXPECT_NEAR(rows.back()[1], c.end, c.tolerance * c.end) << listing;
        if (c.held) {
            EXPECT_EQ(exit, 2) << listing;
            EXPECT_EQ(FirstMissingInOrder({"?Warning: Steps that could not be shortened to meet EPS = ",
                                           " held at the minimal step, the span / MIN = ",
                                           "where the error test asked for shorter steps again and again",
                                           "raise MIN for shorter steps"}),
                      "")
                << listing;
            EXPECT_EQ(Count("?Warning:"), 1u) << listing;
        }
        // The steps below the minimal step stay bounded by the span's
        // minimal steps, twice over (the first time they are held), as many
        // more as a tighter EPS needs at the sixth order, and a step not
        // found while held climbs back to the minimal step rather than
        // retrying it at every step.
        const auto [steps, rejected, iterations, below] = Statistics();
        ASSERT_GE(steps, 0) << listing;
        const double tighter = std::max(1.0, std::pow(5e-4 / c.eps, 1.0 / 7.0));
        EXPECT_LE(below, (200000 + 2001) * tighter) << listing;
        EXPECT_LE(rejected, steps / 4) << listing;
        if (c.system == &flyback) {
            for (std::size_t i = 0; i < rows.size(); ++i)
                EXPECT_NEAR(rows[i][1], flybackRows[i], 3e-3 * 10.65174) << rows[i][0];
        }
    }
}

// The boost at the default MIN: once its inductor runs dry, the inductor
// and the diode's 1 pF ring at 16 MHz, a period of three minimal steps. The
// steps follow that ringing below the minimal step until a row of them or
// the run's share is spent, and are then held at the minimal step, which
// damps it. Those counts were the default EPS's at every EPS: a tighter one
// takes more steps over each ringing, spent them sooner and held more of
// the run, listing out(2 ms) farther off: 3.8e-4 V at the default, 1.5e-3 V
// at EPS 1e-6. A tighter EPS lists it no farther off than the default does.
TEST_F(SwitchingCircuits, BoostRingingFasterThanTheMinimalStepListsNoFartherOffAtATighterEps)
{
    CopySubmodel("diode.mod");
    const std::string system =
        "*SYSTEM;\ngate / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 100n, TT = 4.9u, TF = 100n, P = 10u;\n"
        "Ein in = 5;\nL1 in, sw = 100u;\nS1 sw = gate(time) > 0.5;\nD1 > @DIODE sw, out;\nC1 out = 47u;\n"
        "RL out = 50;\n*TR;\nTR 0 2m;\nPRINT (21) out;\n";
    // A stiff integrator at 1e-10; our own run at MIN 1E8 and EPS 1e-8
    // lists 9.916705.
    const double reference = 9.91671;
    double atDefault = -1.0;
    for (const char* run : {"RUN;", "RUN EPS = 1E-4;", "RUN EPS = 1E-5;", "RUN EPS = 1E-6;"}) {
        SCOPED_TRACE(run);
        const int exit = Solve(system + run + "\n*END;\n");
        ASSERT_TRUE(exit == 0 || exit == 2) << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 21u) << listing;
        ASSERT_NEAR(rows.back()[0], 2e-3, 1e-12);
        const double error = std::fabs(rows.back()[1] - reference);
        if (atDefault < 0.0) {
            EXPECT_LT(error, 5e-4) << listing;
            atDefault = error;
        } else {
            EXPECT_LE(error, atDefault) << listing;
        }
    }
}

// The boost (5 V, 100 uH, a PULSE-driven ideal switch, the shipped diode into
// 47 uF || 50 ohm) and the buck (12 V, 47 uH, 100 uF || 5 ohm) at three print
// spacings. Every pulse corner and switching restarts the integration at the
// first order; estimates below the floor went to the lowest order, so each
// half period reached the print spacing's bound at the first order and
// stayed there, every step erring by nearly EPS and all alike: the boost's
// output drifted 0.13 V low (25 times EPS of its peak) at PRINT (21) and
// (2001), the buck's 1.7e-2 V. The references: out(2 ms) = 9.91671 V
// (ngspice on the same equations, peak 17.4647 V), the other rows from runs
// at EPS 1E-8 and 1E-9 that agree to 7e-6 V (the buck's end within 2.5e-4 V
// of ngspice at RELTOL 1e-4). Each row is within EPS of the peak, and
// EPS 1E-6 lists closer than the default.
TEST_F(SwitchingCircuits, ConvertersListWithinEpsAtEveryPrintSpacing)
{
    CopySubmodel("diode.mod");
    struct Converter {
        const char* name;
        std::string system;
        const char* span;
        double peak;
        std::vector<std::pair<double, double>> reference;  // time, out
    };
    const std::string gate = "gate / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 100n, TT = ";
    const Converter converters[] = {
        {"boost",
         gate + "4.9u, TF = 100n, P = 10u;\nEin in = 5;\nL1 in, sw = 100u;\nS1 sw = gate(time) > 0.5;\n"
                "D1 > @DIODE sw, out;\nC1 out = 47u;\nRL out = 50;\n",
         "2m",
         17.4647,
         {{0.5e-3, 17.02936}, {1e-3, 14.03385}, {1.5e-3, 11.69588}, {2e-3, 9.91671}}},
        {"buck",
         gate + "3.9u, TF = 100n, P = 10u;\nEin in = 12;\nS1 in, sw = gate(time) > 0.5;\nD1 > @DIODE 0, sw;\n"
                "L1 sw, out = 4.7e-05;\nC1 out = 0.0001;\nRL out = 5;\n",
         "1m",
         7.72091,
         {{0.25e-3, 7.333476}, {0.5e-3, 4.849113}, {0.75e-3, 4.086609}, {1e-3, 4.367128}}},
    };
    // The references' own agreement.
    const double digits = 1e-5;
    for (const Converter& c : converters) {
        for (const int points : {21, 201, 2001}) {
            double worst[2] = {0.0, 0.0};
            const char* runs[] = {"RUN;", "RUN EPS = 1E-6, MIN = 1E7;"};
            const double eps[] = {5e-4, 1e-6};
            for (int tight = 0; tight < 2; ++tight) {
                SCOPED_TRACE(std::string(c.name) + " at PRINT (" + std::to_string(points) + "), " + runs[tight]);
                const int code = Solve("*SYSTEM;\n" + c.system + "*TR;\nTR 0 " + c.span + ";\nPRINT (" +
                                       std::to_string(points) + ") out;\n" + runs[tight] + "\n*END;\n");
                EXPECT_TRUE(code == 0 || code == 2) << listing;
                EXPECT_TRUE(Lists("Number of errors: 0,")) << listing;
                const auto rows = Rows();
                ASSERT_EQ(rows.size(), static_cast<std::size_t>(points)) << listing;
                for (const auto& [time, out] : c.reference) {
                    const auto nearest = [time = time](const auto& a, const auto& b) {
                        return std::fabs(a[0] - time) < std::fabs(b[0] - time);
                    };
                    const auto row = std::min_element(rows.begin(), rows.end(), nearest);
                    ASSERT_NEAR((*row)[0], time, 1e-12);
                    EXPECT_NEAR((*row)[1], out, eps[tight] * c.peak + digits) << "at t = " << time;
                    worst[tight] = std::max(worst[tight], std::fabs((*row)[1] - out));
                }
            }
            EXPECT_LT(worst[1], worst[0]) << c.name << " at PRINT (" << points << ")";
        }
    }
}

// The thermostat over 0 to end seconds, a row a second, run with the settings
// given.
std::string ThermostatProblem(int end, const std::string& settings)
{
    return "*SYSTEM;\nJh 0, T = 100 * (V.Ts < 30);\nC1 T = 1000;\nR1 T = 1;\nR12 T, Ts = 10;\nC2 Ts = 10;\n*TR;\nTR 0 " +
           std::to_string(end) + ";\nPRINT (" + std::to_string(end + 1) + ") T, Ts;\nRUN " + settings + ";\n*END;\n";
}

// The thermostat of the switching cases: a heater of 100 W into 1000 J/K and
// 1 K/W, switched off when a sensor (10 J/K behind 10 K/W) reaches 30 degrees,
// without hysteresis. Between switchings the system is linear: its exact
// solution is the two modes' exponentials from the state at the last
// switching, and each switching is the root where the sensor crosses 30 from
// the side the heater drives it.
class ThermostatExact {
public:
    // The switchings from rest up to the first past until.
    explicit ThermostatExact(double until)
    {
        double t = 0.0, temperature = 0.0, sensed = 0.0;
        for (bool on = true; m_segments.empty() || m_segments.back().start <= until; on = !on) {
            const Modes m = ModesFrom(temperature, sensed, on ? 100.0 : 0.0);
            m_segments.push_back({t, m});
            // Past the sensor's extremum the crossing is the one root.
            const double ratio = -m.s2 * m_l2 / (m.s1 * m_l1);
            double lo = ratio > 0.0 ? std::max(0.0, std::log(ratio) / (m_l1 - m_l2)) : 0.0;
            const auto crossed = [&](double tau) {
                return on ? Sensor(m, tau) >= Threshold : Sensor(m, tau) < Threshold;
            };
            double hi = lo + 1.0;
            for (int n = 0; n < 60 && !crossed(hi); ++n)
                hi = lo + 2.0 * (hi - lo);
            for (int n = 0; n < 200 && hi - lo > 1e-13 * hi; ++n)
                (crossed(0.5 * (lo + hi)) ? hi : lo) = 0.5 * (lo + hi);
            temperature = Heated(m, hi);
            sensed = Sensor(m, hi);
            t += hi;
        }
    }
    // The instant of the i-th switching (0: the start).
    double Switching(std::size_t i) const { return m_segments[i].start; }
    // T and Ts at a time.
    std::array<double, 2> operator()(double at) const
    {
        std::size_t i = 0;
        while (i + 1 < m_segments.size() && m_segments[i + 1].start <= at)
            ++i;
        const double tau = at - m_segments[i].start;
        return {Heated(m_segments[i].m, tau), Sensor(m_segments[i].m, tau)};
    }

private:
    // d(T, Ts)/dt = A (T, Ts) + (heater / 1000, 0)
    static constexpr double a11 = -1.1e-3, a12 = 1e-4, a21 = 1e-2, a22 = -1e-2, Threshold = 30.0;
    struct Modes {
        double heater, t1, t2, s1, s2;  // T and Ts: heater + c1 e^(l1 tau) + c2 e^(l2 tau)
    };
    struct Segment {
        double start;
        Modes m;
    };
    Modes ModesFrom(double t, double s, double heater) const
    {
        const double d0 = t - heater, d1 = s - heater;
        return Modes{heater, ((a11 - m_l2) * d0 + a12 * d1) / (m_l1 - m_l2),
                     -((a11 - m_l1) * d0 + a12 * d1) / (m_l1 - m_l2), (a21 * d0 + (a22 - m_l2) * d1) / (m_l1 - m_l2),
                     -(a21 * d0 + (a22 - m_l1) * d1) / (m_l1 - m_l2)};
    }
    double Sensor(const Modes& m, double tau) const
    {
        return m.heater + m.s1 * std::exp(m_l1 * tau) + m.s2 * std::exp(m_l2 * tau);
    }
    double Heated(const Modes& m, double tau) const
    {
        return m.heater + m.t1 * std::exp(m_l1 * tau) + m.t2 * std::exp(m_l2 * tau);
    }
    double m_trace = a11 + a22;
    double m_root = std::sqrt(m_trace * m_trace - 4.0 * (a11 * a22 - a12 * a21));
    double m_l1 = 0.5 * (m_trace + m_root), m_l2 = 0.5 * (m_trace - m_root);
    std::vector<Segment> m_segments;
};

// The switchings are here found to 1e-12 s: 463.267095573559,
// 753.701882328154, 816.216223813000 s, checked at 50 digits, and
// 923.603420288868 s at 45; ngspice agrees to its 7. The sensor crosses
// slowly, so the instants magnify its error:
// 1e-6 K moves them by 15 to 50 us, the later ones by far more (the
// oscillation shrinks towards 30 until, after 2801 s, it switches faster than
// the default minimal step), so the rows are compared up to the third
// switching, or the fourth where they are listed every 0.1 s. The heater's
// on-time, integrated into q, lists the instants.
TEST_F(SwitchingCircuits, ThermostatSwitchesWhereItsExactSolutionDoes)
{
    const ThermostatExact exact(950.0);
    const double t1 = exact.Switching(1), t2 = exact.Switching(2), t3 = exact.Switching(3);
    ASSERT_NEAR(t1, 463.267095573559, 1e-9);
    ASSERT_NEAR(t2, 753.701882328154, 1e-9);
    ASSERT_NEAR(t3, 816.216223813000, 1e-9);
    const double t4 = exact.Switching(4);
    ASSERT_NEAR(t4, 923.603420288868, 1e-9);
    struct Case {
        const char* eps;
        double rows;             // the rows before the third switching, within
        double first, second;    // the instants, within
    };
    // The bounds tighten with EPS: the rows within EPS of the largest value.
    // The first step after each switching, estimated by its whole change
    // (7e-5 of the largest value), errs by 1e-8: no warning at 1E-7 either,
    // where the rows come within 1.5 EPS.
    for (const Case& c :
         {Case{"1E-3", 0.04, 0.02, 0.5}, Case{"1E-6", 4e-5, 1e-4, 1e-3}, Case{"1E-7", 6e-6, 1e-5, 1e-4}}) {
        SCOPED_TRACE(c.eps);
        ASSERT_EQ(Solve(std::string("*SYSTEM;\nJh 0, T = 100 * (V.Ts < 30);\nC1 T = 1000;\nR1 T = 1;\n"
                                    "R12 T, Ts = 10;\nC2 Ts = 10;\nJq 0, q = V.Ts < 30;\nCq q = 1;\n"
                                    "Ep p = V.q - 463;\n*TR;\nTR 0 1000;\nPRINT (101) T, Ts, p;\n"
                                    "RUN MAX = 100, EPS = ") +
                        c.eps + ";\n*END;\n"),
                  0)
            << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 101u) << listing;
        double worst = 0.0;
        double first = 0.0, second = 0.0;
        for (const auto& row : rows) {
            if (row[0] < t3) {
                const auto x = exact(row[0]);
                worst = std::max({worst, std::fabs(row[1] - x[0]), std::fabs(row[2] - x[1])});
            }
            // Off between the first two switchings, q holds the first; on
            // after the second, it holds the first and what passed since.
            if (row[0] == 600.0)
                first = 463.0 + row[3] - t1;
            if (row[0] == 800.0)
                second = (first + t1) + 800.0 - (463.0 + row[3]) - t2;
        }
        EXPECT_LE(worst, c.rows);
        EXPECT_LE(std::fabs(first), c.first);
        EXPECT_LE(std::fabs(second), c.second);
    }
    // Held by MAX to 0.1 s, the steps between the switchings stay there
    // with every order's estimate below the floor. Where a
    // minimal step of 0.02 or 0.05 s starts them after each switching, they
    // reach the spacing still of the first order; the order then went from 1
    // to 2 and back at every step, the first order's errors gathered, and the
    // third switching moved: the rows past it were 2.2e-2 to 2.5e-2 K off at
    // the default EPS and at 1E-4 alike. The rows up to the fourth switching
    // are within EPS of the largest value.
    struct Fine {
        const char* run;
        double eps;
    };
    for (const auto& [run, eps] : {Fine{"MIN = 5E4", 5e-4}, Fine{"MIN = 5E4, EPS = 1E-4", 1e-4},
                                   Fine{"MIN = 2E4, EPS = 1E-4", 1e-4}, Fine{"MIN = 5E4, EPS = 1E-5", 1e-5}}) {
        SCOPED_TRACE(run);
        ASSERT_EQ(Solve(std::string("*SYSTEM;\nJh 0, T = 100 * (V.Ts < 30);\nC1 T = 1000;\nR1 T = 1;\n"
                                    "R12 T, Ts = 10;\nC2 Ts = 10;\n*TR;\nTR 0 1000;\nPRINT (10001) T, Ts;\n"
                                    "RUN MAX = 1E4, ") +
                        run + ";\n*END;\n"),
                  0)
            << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 10001u) << listing;
        double worst = 0.0;
        double largest = 0.0;
        for (const auto& row : rows) {
            if (row[0] >= t4)
                continue;
            const auto x = exact(row[0]);
            largest = std::max(largest, std::fabs(x[0]));
            worst = std::max({worst, std::fabs(row[1] - x[0]), std::fabs(row[2] - x[1])});
        }
        EXPECT_LE(worst, eps * largest);
    }
}

// Later the thermostat's oscillation shrinks, and its sensor crosses 30 ever
// more slowly (5e-4 K/s at 1800 s): an error well within EPS of its 30 K moves
// an instant by a tenth of a second. The steps past each switching were held
// at the minimal step, at the first order, however short the error test
// asked for them: their errors shifted every switching one way, and the
// oscillation collapsed into one faster than the minimal step. The run
// stopped, asking for hysteresis, at 1641 s (EPS 1E-5) and 1718 s (1E-6),
// where the exact switchings are seconds apart. The minimal step is the
// default one of the cases' span of 3600 s. The rows against the exact
// solution: within EPS of the largest value (or the listing's 7 digits) up
// to 900 s, then within what the instants' sensitivity leaves, closer at a
// tighter EPS; and over the last 100 s the swing of T about 30, which a
// collapsed oscillation has lost.
TEST_F(SwitchingCircuits, ThermostatKeepsItsSlowCrossingsApart)
{
    const ThermostatExact exact(1800.0);
    struct Case {
        const char* eps;
        double early, middle;  // the rows before 900 s and from 900 to 1200 s, within
    };
    for (const Case& c : {Case{"1E-5", 3.5e-4, 1e-3}, Case{"1E-6", 3.5e-5, 1e-3}, Case{"1E-9", 1e-5, 2e-4}}) {
        SCOPED_TRACE(c.eps);
        const int code = Solve(std::string("*SYSTEM;\nJh 0, T = 100 * (V.Ts < 30);\nC1 T = 1000;\nR1 T = 1;\n"
                                           "R12 T, Ts = 10;\nC2 Ts = 10;\n*TR;\nTR 0 1800;\nPRINT (1801) T, Ts;\n"
                                           "RUN EPS = ") +
                               c.eps + ", MIN = 5E4, MAX = 18000;\n*END;\n");
        // At EPS 1E-9 the first steps from rest, held at the minimal step,
        // miss it, and the run warns of them.
        EXPECT_TRUE(code == 0 || code == 2) << listing;
        EXPECT_TRUE(Lists("Number of errors: 0,")) << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 1801u) << listing;
        double early = 0.0, middle = 0.0, swing = 0.0, exactSwing = 0.0;
        for (const auto& row : rows) {
            const auto x = exact(row[0]);
            const double off = std::max(std::fabs(row[1] - x[0]), std::fabs(row[2] - x[1]));
            if (row[0] < 900.0)
                early = std::max(early, off);
            else if (row[0] < 1200.0)
                middle = std::max(middle, off);
            if (row[0] >= 1700.0) {
                swing += (row[1] - 30.0) * (row[1] - 30.0);
                exactSwing += (x[0] - 30.0) * (x[0] - 30.0);
            }
        }
        EXPECT_LE(early, c.early);
        EXPECT_LE(middle, c.middle);
        EXPECT_NEAR(std::sqrt(swing / exactSwing), 1.0, 0.15);
    }
}

// Its switchings stay apart up to 2200 s (0.33 s at the least, nine times
// the minimal step of 0.036 s): the run reaches its end. Each instant
// errs by the sensor's error over its slow crossing, and the steps past each
// switching, backward Euler's, all erred towards the new motion: every
// switching came early, the oscillation collapsed into one faster than the
// minimal step, and the run stopped asking for hysteresis at 1731 s
// (EPS 5E-4) and 1916 s (1E-5). The rows up to 1600 s against the exact
// solution: within EPS of the largest value (37 K), closer at a tighter EPS;
// over the last 200 s the swing of T about 30 is the exact one's.
TEST_F(SwitchingCircuits, ThermostatRunsToItsEndWhereItsSwitchingsAreFarApart)
{
    const ThermostatExact exact(2200.0);
    struct Case {
        const char* eps;
        double rows;  // before 1600 s, within
    };
    double coarser = HUGE_VAL;
    for (const Case& c : {Case{"5E-4", 1.85e-2}, Case{"1E-5", 3.7e-3}}) {
        SCOPED_TRACE(c.eps);
        // Later T drifts out of phase (4.6 and 119 times EPS of its 36.8 K
        // off at 1805 and 2010 s): the run warns, naming T up to as far.
        ASSERT_EQ(Solve(ThermostatProblem(2200, std::string("MIN = 6.1E4, EPS = ") + c.eps)), 2) << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 2201u) << listing;
        double worst = 0.0, swing = 0.0, exactSwing = 0.0, drift = 0.0, largest = 0.0;
        for (const auto& row : rows) {
            const auto x = exact(row[0]);
            if (row[0] < 1600.0)
                worst = std::max({worst, std::fabs(row[1] - x[0]), std::fabs(row[2] - x[1])});
            drift = std::max(drift, std::fabs(row[1] - x[0]));
            largest = std::max(largest, std::fabs(row[1]));
            if (row[0] >= 2000.0) {
                swing += (row[1] - 30.0) * (row[1] - 30.0);
                exactSwing += (x[0] - 30.0) * (x[0] - 30.0);
            }
        }
        EXPECT_LE(worst, c.rows);
        EXPECT_LT(worst, coarser);
        coarser = worst;
        EXPECT_NEAR(std::sqrt(swing / exactSwing), 1.0, 0.15);
        EXPECT_GE(GrazingFigure(listing), drift / largest) << listing.substr(listing.find("?Warning"), 500);
    }
}

// Up to 2650 s its switchings stay 0.063 s apart at the least, 1.75 times the
// minimal step of the cases' span (0.036 s): the run reaches its end at the
// default EPS and at 1E-6. The comparison was read at the end of the
// first-order steps past each switching as each solved it, early by its
// error, and the steps that then closed in on that instant, or that went
// below the minimal step between two switchings of a tenth of a second,
// kept those errors: the oscillation collapsed, and the run stopped asking
// for hysteresis at 2275 s (EPS 5E-4) and 2126 s (1E-6), where the exact
// switchings are 0.3 to 0.8 s apart. Over the last 100 s the swing of T
// about 30 is the exact one's, closer at the tighter EPS.
// A tighter EPS runs as far: at 1E-7 the band within which those steps were
// taken from their halves, EPS of the sensor's swing over the run, was
// narrower than its swing about 30, and the run stopped at 2427 s. Up to
// 2790 s the switchings stay a minimal step apart; every switching needs
// steps below it, and their count in a row, never ended by a switching,
// stopped the run at 2746 s (1E-6) as if the comparison chattered. Where a
// step past a switching started a hair before the sensor's crossing, each
// such step was refused at its first correction, read on the heater's old
// side, down to 2 us, and the switching counted back and forth within them:
// the run stopped at 2701 s (5E-4) and 2745 s (1E-5). Refused at its
// second correction, the first on the new side, which moves by the
// switching's jump, such a step was still halved at 1E-7, to 0.14 ms, and
// T's swing over the last 100 s shrank to half the exact one's. The swing
// is T's range over the last 100 rows: their rms, a row a second on a
// sawtooth of a fifth of a second, moved by a tenth with where the rows
// fell on it.
TEST_F(SwitchingCircuits, ThermostatRunsWhileItsSwitchingsStayAboveTheMinimalStep)
{
    const ThermostatExact exact(2790.0);
    struct Case {
        const char* eps;
        int end;
        double swing;  // T's swing over the exact one's, within 1 +- this
    };
    for (const Case& c : {Case{"5E-4", 2650, 0.4}, Case{"1E-6", 2650, 0.1}, Case{"1E-7", 2650, 0.2},
                          Case{"1E-6", 2790, 0.15}, Case{"5E-4", 2790, 0.4}, Case{"1E-5", 2790, 0.3},
                          Case{"1E-7", 2790, 0.2}}) {
        SCOPED_TRACE(std::string(c.eps) + " to " + std::to_string(c.end));
        // The minimal step of the cases' span, 0.036 s.
        const std::string min = c.end == 2650 ? "7.36E4" : "7.75E4";
        // Its phase drifts (T 4.4 to 5900 times EPS off after 1800 s): the
        // run warns, naming T up to as far.
        ASSERT_EQ(Solve(ThermostatProblem(c.end, "MIN = " + min + ", EPS = " + c.eps)), 2) << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.end + 1)) << listing;
        double low = HUGE_VAL, high = -HUGE_VAL, exactLow = HUGE_VAL, exactHigh = -HUGE_VAL;
        double drift = 0.0, largest = 0.0;
        for (const auto& row : rows) {
            drift = std::max(drift, std::fabs(row[1] - exact(row[0])[0]));
            largest = std::max(largest, std::fabs(row[1]));
            if (row[0] < c.end - 100.0)
                continue;
            const double t = exact(row[0])[0];
            low = std::min(low, row[1]);
            high = std::max(high, row[1]);
            exactLow = std::min(exactLow, t);
            exactHigh = std::max(exactHigh, t);
        }
        EXPECT_NEAR((high - low) / (exactHigh - exactLow), 1.0, c.swing);
        EXPECT_GE(GrazingFigure(listing), drift / largest) << listing.substr(listing.find("?Warning"), 500);
    }
}

// Over the cases' span of 3600 s the switchings come closer than the minimal
// step (0.036 s) first at 2801.3 s, and there every other one, 0.084 s
// apart beside 0.036 s. The stop that blames the comparison comes after:
// it came at 2701 s (5E-4), where the exact switchings are 0.052 and
// 0.122 s apart, after the switchings counted back and forth within the
// 2 us steps past them had stopped the count of steps below the minimal
// step from ending at each switching.
TEST_F(SwitchingCircuits, ThermostatIsBlamedForChatterOnlyWhereItsSwitchingsComeCloserThanTheMinimalStep)
{
    const ThermostatExact exact(2810.0);
    const double hmin = 3600.0 / 1e5;
    double closer = 0.0;
    for (std::size_t i = 1; closer == 0.0 && exact.Switching(i + 1) < 2810.0; ++i)
        if (exact.Switching(i + 1) - exact.Switching(i) < hmin)
            closer = exact.Switching(i);
    ASSERT_NEAR(closer, 2801.33, 0.01);
    for (const char* eps : {"5E-4", "1E-6"}) {
        SCOPED_TRACE(eps);
        ASSERT_EQ(Solve(ThermostatProblem(3600, std::string("EPS = ") + eps)), 5) << listing;
        const std::string stop = "!Error: The run stopped at t = ";
        const std::size_t at = listing.find(stop);
        ASSERT_NE(at, std::string::npos) << listing;
        EXPECT_GE(std::stod(listing.substr(at + stop.size())), closer) << listing.substr(at, 300);
        EXPECT_TRUE(Lists("; the comparison Ts<30 changes back and forth faster than the minimal step follows: give "
                          "it hysteresis"))
            << listing.substr(at, 400);
        EXPECT_GE(Rows().size(), 2801u) << listing.substr(at, 300);
    }
}

// Once the thermostat's sensor swings about 30 by no more than 50 times EPS
// of its 30 K (1.5e-3 K at 1530 s at EPS 1e-6), each switching comes where
// the steps' errors put it, and they all came late: the heater's extra
// on-time each cycle added up over thousands of switchings, and the exact
// problem carries a change of T on (1e-6 K at 1800 s is 5e-4 K at 2600 s).
// T drifted out of phase, beyond EPS at any EPS, up to its sawtooth's swing
// off, silently. The run warns once the instants' errors told by the steps'
// estimates move the values beyond EPS, naming T up to its swing between
// switchings. Earlier runs whose switchings are resolved stay silent and
// within EPS. Up to 1500 s the switchings magnify a change of T up to 40
// times, and the sensor's error at each comes from all the steps
// approaching it: each held by the crossing's whole share of EPS, they
// added up to 0.04-0.23 EPS of Ts, and T was 1.50 EPS off at 1E-5 and 6.58
// at 1E-6, silently.
TEST_F(SwitchingCircuits, ThermostatWarnsWhereItsSwitchingsGrazeTheirThreshold)
{
    const ThermostatExact exact(2610.0);
    struct Case {
        const char* eps;
        int end;
        bool warns;
    };
    for (const Case& c : {Case{"1E-6", 2600, true}, Case{"1E-6", 2000, true}, Case{"1E-5", 2300, true},
                          Case{"5E-4", 2200, true},
                          Case{"1E-3", 1500, false}, Case{"5E-4", 1500, false}, Case{"1E-4", 1500, false},
                          Case{"1E-5", 1500, false}, Case{"1E-6", 1500, false}}) {
        SCOPED_TRACE(std::string(c.eps) + " to " + std::to_string(c.end));
        const int code = Solve(ThermostatProblem(c.end, std::string("EPS = ") + c.eps));
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.end + 1)) << listing;
        double worst = 0.0, largest = 0.0;
        for (const auto& row : rows) {
            worst = std::max(worst, std::fabs(row[1] - exact(row[0])[0]));
            largest = std::max(largest, std::fabs(row[1]));
        }
        const double eps = std::stod(c.eps);
        if (c.warns) {
            EXPECT_EQ(code, 2) << listing;
            EXPECT_GT(worst / largest, eps);
            EXPECT_GE(GrazingFigure(listing), worst / largest) << listing;
        } else {
            EXPECT_EQ(code, 0) << listing;
            EXPECT_LE(worst / largest, eps);
        }
    }
}

// A switch driven by a 24 MHz sine's node, into an RC and a ladder of
// buffered RCs: the steps at the minimal step after its closings miss EPS,
// and n3's rows are 1.4e-2 of its largest value off a run at EPS 1E-8 and
// MIN 1E8; the warning says so. Taking those steps from their halves before
// the switch's comparison was read, though the sine runs through its
// threshold within a minimal step, lost the warning and left the rows as
// they were.
TEST_F(SwitchingCircuits, SwitchOnAFastSineKeepsTheWarningOfItsMinimalSteps)
{
    std::string ladder;
    const char* stages[][3] = {{"6", "9312", "1.917e-16"},  {"8", "3831", "2.013e-15"},  {"10", "8333", "3.999e-15"},
                               {"12", "39.64", "3.632e-12"}, {"14", "304.2", "2.045e-12"}, {"16", "4.786e+04", "5.617e-14"},
                               {"18", "656.1", "1.77e-11"},  {"20", "27.09", "1.852e-09"}};
    std::string from = "n4";
    for (const auto& stage : stages) {
        const std::string n = stage[0], buffer = "b" + std::to_string(std::stoi(n) - 1);
        ladder += "E" + buffer + " " + buffer + " = V." + from + ";\nRn" + n + " " + buffer + ", n" + n + " = " + stage[1] +
                  ";\nCn" + n + " n" + n + " = " + stage[2] + ";\n";
        from = "n" + n;
    }
    EXPECT_EQ(Solve("*SYSTEM;\nEs1 s1 = 33.33 * (1 - COS(6.283185307 * 2.417e+07 * time));\nSm2 s1, m2 = V.s1 > 12.38;\n"
                    "Rn3 m2, n3 = 5.275e+05;\nCn3 n3 = 3.563e-14;\nRln3 n3 = 4.25e+04;\nRn4 n3, n4 = 296.6;\n"
                    "Cn4 n4 = 5.608e-09;\n" +
                    ladder +
                    "*TR;\nTR 0 3.814e-06;\nPRINT (2001) s1, n3, m2, n4, b5, n6, b7, n8, b9, n10, b11, n12;\nRUN;\n*END;\n"),
              2)
        << listing;
    EXPECT_TRUE(Lists("of n3 at t =")) << listing;
}

// The same switch into its first RC alone, over ten periods of the sine at
// EPS 1E-8. Its closing jumps n3's slope by 7e8 V/s, 40 mV its scale: held
// to the time that jump takes to move n3 by its scale, each step of a
// crossing's approach asked for 1e-22 s of its instant, far below where a
// change is located, and the estimates of the sine's node, at its rounding,
// never met that: the steps stayed at the minimal step, 16 to 18 times as
// many as the run takes.
TEST_F(SwitchingCircuits, SwitchOnAFastSineAsksNoCloserCrossingThanItsLocation)
{
    for (const char* min : {"1E7", "1E8", "1E9"}) {
        SCOPED_TRACE(std::string("MIN = ") + min);
        const int code = Solve("*SYSTEM;\nEs1 s1 = 33.33 * (1 - COS(6.283185307 * 2.417e+07 * time));\n"
                               "Sm2 s1, m2 = V.s1 > 12.38;\nRn3 m2, n3 = 5.275e+05;\nCn3 n3 = 3.563e-14;\n"
                               "Rln3 n3 = 4.25e+04;\nRn4 n3, n4 = 296.6;\nCn4 n4 = 5.608e-09;\n"
                               "*TR;\nTR 0 4e-07;\nPRINT (101) s1, n3, n4;\nRUN EPS = 1E-8, MIN = " +
                               std::string(min) + ";\n*END;\n");
        ASSERT_TRUE(code == 0 || code == 2) << listing;
        ASSERT_EQ(Rows().size(), 101u) << listing;
        EXPECT_LT(Statistics().steps, 12000) << listing.substr(listing.find("Statistics"), 120);
    }
}

// A PWM comparator: a 100 kHz triangle from 0 to 1 V against a reference,
// 5 V while the triangle is below it, into 1k and 1 uF. The closed form:
// the switchings where the triangle meets the reference (each a root on a
// half period, where the triangle is monotonic), the RC's exponential
// between them. With a constant reference the output is on for the first
// and last 0.15 of each period.
TEST_F(SwitchingCircuits, PwmComparatorFollowsItsClosedForm)
{
    constexpr double period = 10e-6, tau = 1e-3, pi = 3.14159265358979323846;
    struct Case {
        const char* reference;
        double (*value)(double);
    };
    const Case references[] = {
        {"0.3", [](double) { return 0.3; }},
        {"0.5 + 0.3 * SIN(2PI * 1k * time)", [](double t) { return 0.5 + 0.3 * std::sin(2.0 * pi * 1e3 * t); }},
    };
    for (const Case& r : references) {
        SCOPED_TRACE(r.reference);
        // The instants the output turns off and back on, in order.
        std::vector<double> switchings;
        for (int n = 0; n < 100; ++n) {
            const double s = n * period;
            for (const bool rising : {true, false}) {
                const auto below = [&](double t) {
                    const double phase = 2.0 * (t - s) / period;
                    return (rising ? phase : 2.0 - phase) < r.value(t);
                };
                double lo = rising ? s : s + 0.5 * period, hi = lo + 0.5 * period;
                for (int k = 0; k < 100 && hi - lo > 1e-18; ++k)
                    (below(0.5 * (lo + hi)) == rising ? lo : hi) = 0.5 * (lo + hi);
                switchings.push_back(0.5 * (lo + hi));
            }
        }
        const auto exact = [&](double at) {
            double b = 0.0, from = 0.0, v = 5.0;
            for (const double s : switchings) {
                if (s >= at)
                    break;
                b = v + (b - v) * std::exp(-(s - from) / tau);
                from = s;
                v = 5.0 - v;
            }
            return v + (b - v) * std::exp(-(at - from) / tau);
        };
        for (const char* eps : {"1E-3", "1E-6"}) {
            SCOPED_TRACE(eps);
            ASSERT_EQ(Solve(std::string("*SYSTEM;\ntri / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 5u, TT = 0, TF = 5u, "
                                        "P = 10u;\nEt t = tri(time);\nEr r = ") +
                            r.reference +
                            ";\nEc a = 5 * (V.t < V.r);\nR1 a, b = 1k;\nC1 b = 1u;\n*TR;\nTR 0 1m;\n"
                            "PRINT (11) b;\nRUN EPS = " +
                            eps + ";\n*END;\n"),
                      0)
                << listing;
            const auto rows = Rows();
            ASSERT_EQ(rows.size(), 11u) << listing;
            double worst = 0.0;
            for (const auto& row : rows)
                worst = std::max(worst, std::fabs(row[1] - exact(row[0])));
            // Within EPS of the output's range at the default EPS; each of
            // the 200 switchings restarts the integration, and at 1E-6 the
            // errors of the steps after them add up to 50 times that.
            const double tolerance = std::atof(eps);
            EXPECT_LE(worst, tolerance * (tolerance < 1e-3 ? 50.0 : 1.5)) << listing;
            // Past each switching the comparator's output and its source's
            // current jump, and the first estimates measure those jumps: at
            // the default EPS they led eight steps below the minimal step at
            // every switching, where the RC's own error asks for at most one.
            if (tolerance < 1e-3)
                continue;
            const Counts counts = Statistics();
            ASSERT_GE(counts.steps, 0) << listing;
            EXPECT_LE(counts.below, 2 * static_cast<long>(switchings.size())) << listing;
        }
    }
}

}  // namespace

namespace {

// Every step listed: each row is a point of an accepted step, in time order.
// The boost and the flyback with their diodes written out (1e-14 A, 1 pF)
// threw the Newton iterates of the first steps after a switch-off out to
// 1e21 and back, and the sums of the corrections kept nothing of the
// prediction: 65 rows at 26 instants listed the boost's out at 2.6e-11 V
// (I.L1 7.8e-6 A) between rows of 10.31 V, and the flyback's at -8e-6 V,
// while the run went on from values near 10 V. ngspice on the same
// equations keeps the boost's out between 9.9 and 17.5 V after 0.3 ms and
// the flyback's between 6.8 and 11 V after 0.2 ms. The
// stiff chain of nine buffered RC stages (1 ns to 0.1 s) took its first
// step raised to the minimal step, 5e-6 s after steps of 6e-10 s, at the
// second order, and listed n1..n4 at 1.40, 1.94, 1.92 and 1.37 V: each stage
// rises from 0 to 1 V without passing it.
struct EveryStepCase {
    const char* name;
    std::string problem;
    double from;  // the bounds hold from here on
    std::vector<std::pair<double, double>> bounds;  // by column: low, high
};

std::vector<EveryStepCase> EveryStepCases()
{
    const std::string diode = "Jd %a, out = 1E-14 * (EXP((V.%a - V.out) / 0.0259) - 1);\nCd %a, out = 1p;\n"
                              "Gd %a, out = 1p;\n";
    const auto junction = [&](const std::string& anode) {
        std::string text = diode;
        for (std::size_t at = text.find("%a"); at != std::string::npos; at = text.find("%a"))
            text.replace(at, 2, anode);
        return text;
    };
    std::string chain =
        "*SYSTEM;\npp / PULSE / L1 = 0, L2 = 1, TR = 1n, TT = 100, TF = 1n, P = 1000;\nE0 b0 = pp(time);\n";
    std::string listed = "PRINT ";
    for (int i = 1; i <= 9; ++i) {
        const std::string n = std::to_string(i), before = std::to_string(i - 1);
        chain += "R" + n + " b" + before + ", n" + n + " = 1000.0;\nC" + n + " n" + n + " = 1E" +
                 std::to_string(i - 13) + ";\n";
        if (i < 9)
            chain += "E" + n + " b" + n + " = V.n" + n + ";\n";
        // The first four fit a row unwrapped.
        if (i <= 4)
            listed += std::string(i > 1 ? ", " : "") + "V.n" + n;
    }
    const double eps = 5e-4;
    return {
        {"boost",
         "*SYSTEM;\ngate / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 100n, TT = 4.9u, TF = 100n, P = 10u;\nEin in = 5;\n"
         "L1 in, sw = 100u;\nS1 sw = gate(time) > 0.5;\n" +
             junction("sw") + "C1 out = 47u;\nRL out = 50;\n*TR;\nTR 0 2m;\nPRINT out, I.L1;\nRUN EPS = 1E-4;\n*END;\n",
         0.3e-3,
         {{9.5, 17.5}, {-0.01, 6.5}}},
        {"flyback",
         "*SYSTEM;\ngate / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 100n, TT = 7.9u, TF = 100n, P = 20u;\nEin in = 12;\n"
         "L1 in, d = 100u;\nL2 0, s = 100u;\nK1 L1 - L2 = 0.98;\nS1 d = gate(time) > 0.5;\nCds d = 1n;\n"
         "Rds d = 1k;\n" +
             junction("s") + "Co out = 47u;\nRL out = 20;\n*TR;\nTR 0 2m;\nPRINT out;\nRUN;\n*END;\n",
         0.2e-3,
         {{6.5, 11.0}}},
        {"stiff chain", chain + "*TR;\nTR 0 0.5;\n" + listed + ";\nRUN;\n*END;\n", 0.0,
         std::vector<std::pair<double, double>>(4, {-eps, 1.0 + eps})},
    };
}

}  // namespace

// A comparator on for the brief while 1 - cos(wt) dips below a level near
// zero, once a millisecond, into a 10 ms RC, against the closed form: a
// step across the dip found the comparison the same at both ends and lost
// the pulse. At a level of 1e-3 (14 us pulses) the rows were 0.975 of the
// largest value off with a warning, and at 1e-5 (1.4 us) so off with exit
// 0. Where the difference turns towards zero within a step, the values at
// the turn now decide: at the default EPS the 14 us pulses are followed
// within a few times EPS, silent; where the rows are farther off (at EPS
// 1E-5), the run warns. The 1.4 us pulses dip 5e-6 of the swing past the
// level, finer than a step's polynomial shows: every other one was lost,
// silently, until a step ended at such a turn for the solved values there
// to decide.
TEST_F(SwitchingCircuits, ComparisonsThatChangeAndChangeBackWithinAStepAreFollowed)
{
    const double w = 2.0 * M_PI * 1e3, tau = 1e-2;
    struct Case {
        const char* level;
        const char* eps;
        double epsValue;
        bool within;  // false: within 10 EPS, or warned
    } cases[] = {{"1e-3", "", 5e-4, true}, {"1e-3", " EPS = 1E-5", 1e-5, false}, {"1e-5", "", 5e-4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + c.eps);
        const int code = Solve(std::string("*SYSTEM;\nE1 a = 1 - COS(") + std::to_string(w) +
                               " * time);\nE2 p = 2 * (V.a < " + c.level +
                               ");\nR1 p, n = 10k;\nC1 n = 1u;\n*TR;\nTR 0 20m;\nPRINT (21) n;\nRUN" + c.eps +
                               ";\n*END;\n");
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 21u) << listing;
        // On within half of each millisecond's instant, from the start on.
        const double half = std::acos(1.0 - std::atof(c.level)) / w;
        double largest = 0.0;
        double off = 0.0;
        for (const auto& row : rows) {
            double exact = 0.0;
            for (int k = 0; k * 1e-3 - half < row[0]; ++k) {
                const double on = std::max(k * 1e-3 - half, 0.0), end = std::min(k * 1e-3 + half, row[0]);
                exact += 2.0 * (std::exp(-(row[0] - end) / tau) - std::exp(-(row[0] - on) / tau));
            }
            largest = std::max(largest, exact);
            off = std::max(off, std::fabs(row[1] - exact));
        }
        if (c.within) {
            EXPECT_LT(off, 10.0 * c.epsValue * largest) << listing;
            EXPECT_EQ(code, 0) << listing;
        } else if (off > 10.0 * c.epsValue * largest) {
            EXPECT_EQ(code, 2) << listing;
        }
    }
}

TEST_F(SwitchingCircuits, EveryRowIsAPointOfTheAcceptedSteps)
{
    for (const EveryStepCase& c : EveryStepCases()) {
        SCOPED_TRACE(c.name);
        const int code = Solve(c.problem);
        ASSERT_TRUE(code == 0 || code == 2) << listing;
        const auto rows = Rows();
        ASSERT_GT(rows.size(), 100u) << listing;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].size(), c.bounds.size() + 1) << listing;
            if (i > 0) {
                ASSERT_GE(rows[i][0], rows[i - 1][0]) << "row " << i;
            }
            if (rows[i][0] < c.from)
                continue;
            for (std::size_t k = 0; k < c.bounds.size(); ++k) {
                EXPECT_GE(rows[i][k + 1], c.bounds[k].first) << "column " << k + 1 << " at t = " << rows[i][0];
                EXPECT_LE(rows[i][k + 1], c.bounds[k].second) << "column " << k + 1 << " at t = " << rows[i][0];
            }
        }
    }
}

namespace {

// The PWM comparator of a 100 kHz triangle against 0.3 into 1k and 1 uF: the
// output is 5 V for the first and last 1.5 us of each period.
double PwmIntoRc(double t)
{
    constexpr double period = 10e-6, on = 1.5e-6, tau = 1e-3;
    const auto towards = [](double v, double target, double span) {
        return target + (v - target) * std::exp(-span / tau);
    };
    static std::vector<double> starts{0.0};
    const auto n = static_cast<std::size_t>(std::floor(t / period + 1e-9));
    while (starts.size() <= n)
        starts.push_back(towards(towards(towards(starts.back(), 5.0, on), 0.0, period - 2.0 * on), 5.0, on));
    double v = starts[n];
    double r = t - static_cast<double>(n) * period;
    for (const auto& [span, target] : {std::pair{on, 5.0}, std::pair{period - 2.0 * on, 0.0}, std::pair{on, 5.0}}) {
        const double d = std::min(span, r);
        if (d <= 0.0)
            break;
        v = towards(v, target, d);
        r -= d;
    }
    return v;
}

// The latch and its RC, as RelayRc gives c, without its analysis.
const std::string RelayLatch =
    "Ecc vcc = 5;\nEx drive = 5 * V.qd;\nR1 drive, c = 10k;\nC1 c = 100n;\nEs s = V.c < 1;\n"
    "Er rr = V.c > 4;\nEq q = V.s | (V.qd & ~V.rr);\nRq q, qd = 1;\nCq qd = 1p;\nS1 vcc, lo = V.qd > 0.5;\n"
    "Rl lo = 1k;\nCl lo = 1u;\n";

// The latch over a span (20 ms unless given), c listed at `points` rows, at
// an EPS.
std::string RelayLatchRun(int points, const char* eps, const char* span = "20m")
{
    return "*SYSTEM;\n" + RelayLatch + "*TR;\nTR 0 " + span + ";\nPRINT (" + std::to_string(points) +
           ") c;\nRUN EPS = " + eps + ";\n*END;\n";
}

// A latch that sets below `lo` and resets above `hi`, its RC of 1 ms driven
// from 5 V through qd, which follows the latch's output through Rq Cq = 1 ps:
// each switching delays c by about that much, which over hundreds of
// switchings is more than EPS of a 1E-7 run. Between switchings c is
// 5 q + a e^(-s / tau) + b e^(-s / tq); its crossings are found by Newton's
// rule from those of the ideal latch.
class LagLatchRc {
public:
    LagLatchRc(double lo, double hi, double span)
    {
        double t = 0.0, c = 0.0, qd = 0.0;
        int q = 1;
        while (t <= span) {
            const Segment s = Start(t, c, qd, q);
            m_segments.push_back(s);
            const double threshold = q == 1 ? hi : lo;
            double at = Tau * std::log((5.0 * q - c) / (5.0 * q - threshold));
            for (int i = 0; i < 50; ++i) {
                const double slope = -s.a / Tau * std::exp(-at / Tau) - s.b / Lag * std::exp(-at / Lag);
                const double step = (Value(s, at) - threshold) / slope;
                at -= step;
                if (std::fabs(step) <= 1e-19)
                    break;
            }
            qd = q + (qd - q) * std::exp(-at / Lag);
            c = threshold;
            t += at;
            q = 1 - q;
        }
    }

    double operator()(double t) const
    {
        auto s = std::upper_bound(m_segments.begin(), m_segments.end(), t,
                                  [](double at, const Segment& x) { return at < x.from; });
        return Value(*(s - 1), t - (s - 1)->from);
    }

private:
    static constexpr double Tau = 1e-3, Lag = 1e-12;
    struct Segment {
        double from, q, a, b;
    };
    static Segment Start(double t, double c, double qd, int q)
    {
        const double b = 5.0 * (qd - q) * Lag / (Lag - Tau);
        return {t, static_cast<double>(q), c - 5.0 * q - b, b};
    }
    static double Value(const Segment& s, double at)
    {
        return 5.0 * s.q + s.a * std::exp(-at / Tau) + s.b * std::exp(-at / Lag);
    }
    std::vector<Segment> m_segments;
};

// The latch of a relay oscillator (set below 1 V, reset above 4 V) onto an RC
// of 1 ms from 5 V: c rises from 0 to 4 V in about tau ln 5, then swings
// between 4 and 1 V in half periods of about tau ln 4, each switching delayed
// by qd's 1 ps lag. Left out, the lag put c 9.3e-8 V off at 100 ms, a
// quarter of EPS of the 1E-7 runs.
double RelayRc(double t)
{
    static const LagLatchRc latch(1.0, 4.0, 0.2);
    return latch(t);
}

// The largest distance of rows (t, c) from RelayRc, and where.
std::pair<double, double> WorstOffRelay(const std::vector<std::vector<double>>& rows)
{
    double worst = 0.0, at = 0.0;
    for (const auto& row : rows) {
        const double off = std::fabs(row[1] - RelayRc(row[0]));
        if (off > worst) {
            worst = off;
            at = row[0];
        }
    }
    return {worst, at};
}

}  // namespace

// A print point neither cuts a step nor bounds it: the steps, and so the
// statistics line and the rows at the instants every spacing lists, are the
// same at every print spacing, comparisons, sources and devices alike. The
// steps had been held to the print spacing, and its finer grids changed the
// trajectory without a word: the PWM comparator at PRINT (50001) listed
// o(5 ms) = 1.494309 V for the closed form's 1.489900 V, the relay's c was
// 7.5e-3 V off its closed form at PRINT (21) and 7.7e-5 V at (20001). A row
// at a print point just past the point listed before it was the line between
// the two: rows at the comparator's switching instants listed its 5 V output
// at 0.05 to 2.5 V. Where
// a closed form is known, every spacing's rows follow it: the comparator's
// within a hundredth of EPS of its 5 V drive (8.2e-6 V), the relay's at
// EPS 1E-6 within twice EPS of its 5 V (4.3e-6 V, the errors of its 14
// switching instants added up).
TEST_F(SwitchingCircuits, StepsAndRowsAreTheSameAtEveryPrintSpacing)
{
    CopySubmodel("diode.mod");
    struct Circuit {
        const char* name;
        std::string system;
        const char* analysis;  // with %p for the print points
        std::vector<int> spacings;
        double (*exact)(double);
        double tolerance;  // of the closed form
        // A second column that a comparison switches between 0 and this
        // (0: none).
        double level = 0.0;
    };
    const Circuit circuits[] = {
        {"PWM comparator",
         "tri / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 5u, TT = 0, TF = 5u, P = 10u;\nEt tri = tri(time);\n"
         "Er ref = 0.3;\nEp p = 5 * (V.tri < V.ref);\nR1 p, o = 1k;\nC1 o = 1u;\n",
         "TR 0 5m;\nPRINT (%p) o, p;\nRUN;\n", {21, 201, 2001, 20001, 50001}, &PwmIntoRc, 2.5e-5, 5.0},
        {"relay",
         RelayLatch,
         "TR 0 20m;\nPRINT (%p) c;\nRUN EPS = 1E-6;\n", {21, 201, 2001, 20001}, &RelayRc, 1e-5},
        {"boost",
         "gate / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 100n, TT = 4.9u, TF = 100n, P = 10u;\nEin in = 5;\n"
         "L1 in, sw = 100u;\nS1 sw = gate(time) > 0.5;\nD1 > @DIODE sw, out;\nC1 out = 47u;\nRL out = 50;\n",
         "TR 0 2m;\nPRINT (%p) out;\nRUN;\n", {21, 201, 2001, 20001}, nullptr, 0.0},
        {"rectifier from its static start",
         "E1 s = 10 * SIN(2PI * 50 * time);\nD1 > @DIODE s, x;\nC1 x = 100u;\nRL x = 1k;\n",
         "DCTR 0 40m;\nPRINT (%p) x;\nRUN;\n", {21, 201, 2001, 20001}, nullptr, 0.0},
    };
    for (const Circuit& c : circuits) {
        std::vector<std::vector<double>> coarse;
        Counts first;
        for (const int points : c.spacings) {
            SCOPED_TRACE(std::string(c.name) + " at PRINT (" + std::to_string(points) + ")");
            std::string analysis = c.analysis;
            analysis.replace(analysis.find("%p"), 2, std::to_string(points));
            const int code = Solve("*SYSTEM;\n" + c.system + "*TR;\n" + analysis + "*END;\n");
            ASSERT_TRUE(code == 0 || code == 2) << listing;
            const auto rows = Rows();
            ASSERT_EQ(rows.size(), static_cast<std::size_t>(points)) << listing;
            const Counts counts = Statistics();
            ASSERT_GE(counts.steps, 0) << listing;
            if (coarse.empty()) {
                coarse = rows;
                first = counts;
            }
            EXPECT_EQ(counts.steps, first.steps);
            EXPECT_EQ(counts.rejected, first.rejected);
            EXPECT_EQ(counts.iterations, first.iterations);
            const auto stride = static_cast<std::size_t>((points - 1) / (c.spacings.front() - 1));
            for (std::size_t i = 0; i < coarse.size(); ++i) {
                ASSERT_NEAR(rows[i * stride][0], coarse[i][0], 1e-9 * coarse[i][0]);
                EXPECT_NEAR(rows[i * stride][1], coarse[i][1], 1e-6 * std::max(1.0, std::fabs(coarse[i][1])))
                    << "at t = " << coarse[i][0];
            }
            // On one side of a change at every row, at its instant too.
            for (const auto& row : rows) {
                if (c.level == 0.0)
                    break;
                const double side = std::min(std::fabs(row[2]), std::fabs(row[2] - c.level));
                ASSERT_LE(side, 1e-6 * c.level) << "p = " << row[2] << " at t = " << row[0];
            }
            if (!c.exact)
                continue;
            double worst = 0.0, at = 0.0;
            for (const auto& row : rows) {
                const double off = std::fabs(row[1] - c.exact(row[0]));
                if (off > worst) {
                    worst = off;
                    at = row[0];
                }
            }
            EXPECT_LE(worst, c.tolerance) << "at t = " << at;
        }
    }
}

// The relay's latch turns c back at each threshold, so every instant's error
// stays in the phase of all the swings after it. Its crossings are located
// to a share of EPS of the time c takes to move by its scale: over its 14
// switchings the rows keep within twice EPS of its 5 V, and closer at a
// tighter EPS. Each instant had been held only to EPS, and all came early by
// about 4.5e-7 s: at the default EPS the rows drifted to 1.03e-2 V off, at
// 1E-5 to 2.4e-4 V. At each set the switch's event, fired within the step
// past the located change, was bisected from that step's start as if c
// were still above 1 V: the set came a step later, c lost 3.9e-6 V each
// time, and at 1E-6 the rows were 1.9e-5 V off.
TEST_F(SwitchingCircuits, LatchCrossingsKeepItsSwingsWithinEps)
{
    double coarser = HUGE_VAL;
    for (const char* const eps : {"5E-4", "1E-5", "1E-6"}) {
        SCOPED_TRACE(eps);
        const int code = Solve(RelayLatchRun(201, eps));
        // At 1E-6 the first step from rest, at the minimal step, is warned of.
        ASSERT_TRUE(code == 0 || (code == 2 && std::string(eps) == "1E-6")) << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 201u) << listing;
        const auto [worst, at] = WorstOffRelay(rows);
        EXPECT_LE(worst, 2.0 * std::stod(eps) * 5.0) << "at t = " << at;
        EXPECT_LT(worst, coarser) << "at t = " << at;
        coarser = worst;
    }
}

// Each of the latch's changes comes where c reaches its threshold, off the
// exact instant by c's error over its slope, and turns c back: c's error
// leaves the change four times as large and of the other sign, and the
// phase carries it to every swing after. The error the steps carried did not
// cross the changes, so nothing aimed the steps below EPS as the phase
// errors of the order-5 and -6 steps between them added up: at EPS 1E-5 the
// rows were 2.3 times EPS off c's largest (4 V), at 1E-6 1.02 times.
// At 1E-7 the first-order steps that restart at each change, and the
// order-5 and -6 steps between the changes, each within EPS, added up all
// one way: 8.8 times EPS. There the listing's 7 digits round c by up to
// 5e-7 V, more than EPS itself.
TEST_F(SwitchingCircuits, ErrorsCarriedAcrossALatchsChangesKeepItWithinEps)
{
    const struct {
        const char* eps;
        double digits;
    } cases[] = {{"1E-5", 0.0}, {"1E-6", 0.0}, {"1E-7", 5e-7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eps);
        const int code = Solve(RelayLatchRun(2001, c.eps));
        ASSERT_TRUE(code == 0 || code == 2) << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 2001u) << listing;
        const auto [worst, at] = WorstOffRelay(rows);
        EXPECT_LE(worst, std::stod(c.eps) * 4.0 + c.digits) << "at t = " << at;
    }
}

// Past each change of a latch the steps of the second order and above that
// climb back from the restart grew past the minimal step by the error test
// alone, each within EPS but erring the same way at every change, for good
// in the latch's phase: beyond their 7 digits the rows of the relay over
// 100 ms at 1E-7 were 1.08 times EPS of its 4 V off, those of latches of
// 2 / 3 V and 1.5 / 3.5 V over 200 ms at 1E-6 1.99 and 1.10 times EPS of
// their upper thresholds, all silently. Below the minimal step the climbing
// steps had grown to it whatever their aim, and the first at it erred by up
// to a twentieth of EPS: at 1E-7 those latches were 17 and 8.8 times off.
// The sets of the 2 / 3 V latch came where the prediction put c's crossing,
// 1.6e-7 V short of it, each 7.8e-11 s early, within EPS of its step: at
// 1E-5 the rows were 3.3 times EPS off.
TEST_F(SwitchingCircuits, StepsClimbingBackFromALatchsChangesKeepItWithinEps)
{
    const struct {
        const char* lo;
        const char* hi;
        const char* span;
        const char* eps;
    } cases[] = {{"1", "4", "100m", "1E-7"}, {"2", "3", "200m", "1E-6"}, {"1.5", "3.5", "200m", "1E-6"},
                 {"2", "3", "200m", "1E-7"}, {"1.5", "3.5", "200m", "1E-7"}, {"2", "3", "200m", "1E-5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lo) + " / " + c.hi + " V over " + c.span + " at EPS " + c.eps);
        std::string latch = RelayLatch;
        latch.replace(latch.find("V.c < 1"), 7, std::string("V.c < ") + c.lo);
        latch.replace(latch.find("V.c > 4"), 7, std::string("V.c > ") + c.hi);
        const int code = Solve("*SYSTEM;\n" + latch + "*TR;\nTR 0 " + c.span + ";\nPRINT (2001) c;\nRUN EPS = " +
                               c.eps + ";\n*END;\n");
        ASSERT_TRUE(code == 0 || code == 2) << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 2001u) << listing;
        const LagLatchRc exact(std::stod(c.lo), std::stod(c.hi), rows.back()[0]);
        double worst = 0.0, at = 0.0;
        for (const auto& row : rows) {
            const double digits =
                row[1] == 0.0 ? 0.0 : 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(row[1]))) - 6.0);
            const double off = std::fabs(row[1] - exact(row[0])) - digits;
            if (off > worst) {
                worst = off;
                at = row[0];
            }
        }
        EXPECT_LE(worst, std::stod(c.eps) * std::stod(c.hi)) << "at t = " << at;
    }
}

// The relay's closed form follows qd's 1 ps lag: each switching comes about
// that much late, which over 100 ms moves c by up to a quarter of EPS of a
// 1E-7 run. Against the same model's switchings found by bracketing to
// 1e-15 of their half periods; the last column is the latch without it.
TEST(RelayClosedForm, FollowsTheLatchsLag)
{
    const struct {
        double t;
        double c;
        double ideal;  // the latch without the lag, for the record
    } cases[] = {
        {1e-3, 3.160602792303391, 3.160602794142788},   {5e-3, 2.156143049949031, 2.156143039707350},
        {20e-3, 2.233566386194242, 2.233566437373274},  {50e-3, 1.138533005432496, 1.138532954483088},
        {99.9e-3, 1.146068788885394, 1.146068686025527}, {100e-3, 1.037005923826656, 1.037005830755200},
        {150e-3, 1.221870486794363, 1.221871000621094},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(RelayRc(c.t), c.c, 1e-10) << "at t = " << c.t << " (the ideal latch's " << c.ideal << ")";
}

// The latch charges c from rest through the run's first steps, at the first
// order and the minimal step (1 us over 100 ms), each erring by its square
// times half c's curvature, all one way: over 100 ms at EPS 1E-6 c(50 us)
// was listed 2.6 times EPS of its 4 V off, and up to 250 us 2.0 to 2.6
// times, silently; at 1E-7 26 times. Those steps were taken from their
// halves only beside comparisons of values the time alone fixes. Also, the
// latch sets itself within picoseconds of the start, and the steps that
// resolved it, or the restart past it, ended the opening before it began.
// Rows are judged beyond half the last of their 7 digits.
TEST_F(SwitchingCircuits, TheLatchsOpeningIsTakenFromItsHalves)
{
    const double rise = 1e-3 * std::log(5.0);
    const struct {
        const char* span;
        const char* eps;
    } cases[] = {{"100m", "1E-6"}, {"100m", "1E-7"}, {"20m", "1E-7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.span) + " at EPS " + c.eps);
        const int code = Solve(RelayLatchRun(2001, c.eps, c.span));
        ASSERT_TRUE(code == 0 || code == 2) << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 2001u) << listing;
        for (const auto& row : rows) {
            if (row[0] >= rise || row[1] == 0.0)
                continue;
            const double digits = 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(row[1]))) - 6.0);
            EXPECT_LE(std::fabs(row[1] - RelayRc(row[0])), std::stod(c.eps) * 4.0 + digits) << "at t = " << row[0];
        }
    }
}
