// Transient runs of the real solver on problems whose results are known in
// closed form: every listed value must match to the run's tolerance.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <iterator>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"

namespace {

using solver_run::SolverRunTest;
using solver_run::Tables;

using Exact = std::function<double(double)>;

// Each listed column k (from 1) against its closed form, within tolerance
// times the largest magnitude of that form over the listed points.
void ExpectColumns(const std::vector<std::vector<double>>& table, const std::vector<Exact>& exact, double tolerance,
                   const std::string& label)
{
    ASSERT_FALSE(table.empty()) << label;
    for (std::size_t k = 0; k < exact.size(); ++k) {
        double scale = 0.0;
        for (const auto& row : table)
            scale = std::max(scale, std::fabs(exact[k](row[0])));
        for (const auto& row : table) {
            ASSERT_GT(row.size(), k + 1) << label;
            EXPECT_NEAR(row[k + 1], exact[k](row[0]), tolerance * scale) << label << " column " << k + 1 << " at t = "
                                                                          << row[0];
        }
    }
}

class Transient : public SolverRunTest {};

TEST_F(Transient, FirstOrderSystemsFollowTheirExponentials)
{
    // An RC step, an RC discharge from an initial value, a transfer block
    // 1 / (1 + 0.1 s) and an integrator loop, all with a time constant of
    // their own.
    ASSERT_EQ(Solve("*:first-order systems\n*SYSTEM;\n"
                    "E1 in = 1;\nR1 in, out = 1k;\nC1 out = 1u;\n"
                    "R2 d = 2k;\nC2 d = 1u;\nINIT d = 3;\n"
                    "num / POLY / 1;\nden / POLY / 1, 0.1;\nBS1 u = 1;\nBT1 y = num / den (u);\n"
                    "BI1 z = (2 - z) / 1m;\n"
                    "*TR;\nTR 0 5m;\nPRINT (21) V.C1, V.C2, y, z;\nRUN;\n*END;\n"),
              0);
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_EQ(tables[0].size(), 21u);
    ExpectColumns(tables[0],
                  {[](double t) { return 1.0 - std::exp(-t / 1e-3); }, [](double t) { return 3.0 * std::exp(-t / 2e-3); },
                   [](double t) { return 1.0 - std::exp(-t / 0.1); }, [](double t) { return 2.0 - 2.0 * std::exp(-t / 1e-3); }},
                  2e-3, "first order");
    EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 0")) << listing;
}

TEST_F(Transient, SecondOrderSystemsRingAtTheirDampedFrequency)
{
    // Series RLC after a step: alpha = R / 2L = 5000, omega0 = 1e4.
    const double alpha = 5000.0;
    const double omegaD = std::sqrt(1e8 - alpha * alpha);
    ASSERT_EQ(Solve("*:series RLC\n*SYSTEM;\nE1 in = 1;\nR1 in, a = 10;\nL1 a, b = 1m;\nC1 b = 10u;\n"
                    "*TR;\nTR 0 2m;\nPRINT (201) V.C1, I.L1;\nRUN EPS = 1E-5;\n*END;\n"),
              0);
    auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ExpectColumns(tables[0],
                  {[=](double t) {
                       return 1.0 - std::exp(-alpha * t) * (std::cos(omegaD * t) + alpha / omegaD * std::sin(omegaD * t));
                   },
                   [=](double t) { return 10e-6 * std::exp(-alpha * t) * (1e8 / omegaD) * std::sin(omegaD * t); }},
                  2e-3, "series RLC");

    // A mass of 1 kg on a spring of 100 N/m with damping 2 N s/m, pushed by
    // 10 N: the force source drives the velocity node against its sign.
    const double omega = std::sqrt(99.0);
    ASSERT_EQ(Solve("*:mass-spring-damper\n*SYSTEM;\nJ1 v = 10;\nC1 v = 1;\nL1 v = 1 / 100;\nG1 v = 2;\n"
                    "BI1 x = v;\n*TR;\nTR 0 2;\nPRINT (201) v, x;\nRUN EPS = 1E-5;\n*END;\n"),
              0);
    tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ExpectColumns(tables[0],
                  {[=](double t) { return -10.0 / omega * std::exp(-t) * std::sin(omega * t); },
                   [=](double t) {
                       return -0.1 * (1.0 - std::exp(-t) * (std::cos(omega * t) + std::sin(omega * t) / omega));
                   }},
                  2e-3, "mass-spring-damper");
}

TEST_F(Transient, StaticDividerIsListedAtOnce)
{
    ASSERT_EQ(Solve("*:divider\n*SYSTEM;\nE1 a = 10;\nR1 a, b = 1k;\nR2 b = 3k;\n*TR;;\n*END;\n"), 0);
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_EQ(tables[0].size(), 1u);
    // All solved variables: a, b and the source's current (the resistors
    // became conductances).
    ASSERT_EQ(tables[0][0].size(), 3u);
    EXPECT_NEAR(tables[0][0][0], 10.0, 1e-9);
    EXPECT_NEAR(tables[0][0][1], 7.5, 1e-9);
    EXPECT_NEAR(tables[0][0][2], -2.5e-3, 1e-12);
    EXPECT_TRUE(Lists("$  divider")) << listing;
}

// The solving thread flushes values below the least normal double (2.2e-308)
// to zero: 1e-310 is listed as 0, while 1e-290 keeps its value.
TEST_F(Transient, ValuesBelowTheNormalRangeAreListedAsZero)
{
    ASSERT_EQ(Solve("*:tiny\n*SYSTEM;\nE1 a = 1e-300;\nR1 a = 1k;\nBS1 y = a * 1e-10;\nBS2 z = a * 1e10;\n*TR;;\n*END;\n"),
              0);
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_EQ(tables[0].size(), 1u);
    ASSERT_EQ(tables[0][0].size(), 4u);
    EXPECT_EQ(tables[0][0][0], 1e-300);
    EXPECT_EQ(tables[0][0][1], 0.0) << listing;
    EXPECT_EQ(tables[0][0][2], 1e-290);
}

TEST_F(Transient, EventSwitchesTheSourceOff)
{
    // The source charges C1 until its voltage passes 0.5 (at RC ln 2) and is
    // off from then on: the event's time is the switching instant.
    const double tau = 1e-3;
    const double t1 = tau * std::log(2.0);
    ASSERT_EQ(Solve("*:switched source\n*LIST EVENT;\n*SYSTEM;\nEVENT sw = V.C1 > 0.5;\nE1 in = time < sw;\n"
                    "R1 in, out = 1k;\nC1 out = 1u;\n*TR;\nTR 0 3m;\nPRINT (31) V.C1;\nRUN;\n*END;\n"),
              0);
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ExpectColumns(tables[0],
                  {[=](double t) {
                      return t <= t1 ? 1.0 - std::exp(-t / tau) : 0.5 * std::exp(-(t - t1) / tau);
                  }},
                  3e-3, "switched source");
    // RC ln 2 = 6.93147e-4 s, as the listing rounds it.
    EXPECT_EQ(Count("Event sw realised at t = 6.931e-004\n"), 1u) << listing;
}

TEST_F(Transient, OrderedEventsFireAtTheirEdgeOnly)
{
    // The condition rises at 1/12 ms and then every 1 ms: the event of order 2
    // fires at the second rising edge only, the one without order at every
    // edge, both at the same instant when they coincide (in event order).
    ASSERT_EQ(Solve("*:events\n*LIST EVENT;\n*SYSTEM;\n"
                    "EVENT e2 (2) = SIN(2PI * 1k * time) > 0.5, every = SIN(2PI * 1k * time) > 0.5;\n"
                    "E1 in = 1;\nR1 in, out = 1k;\nC1 out = 1u;\n*TR;\nTR 0 3m;\nPRINT (4) V.C1;\nRUN;\n*END;\n"),
              0);
    EXPECT_EQ(Count("Event "), 4u) << listing;
    EXPECT_TRUE(Lists("Event every realised at t = 8.333e-005\n")) << listing;
    EXPECT_TRUE(Lists("Event e2 realised at t = 1.083e-003\nEvent every realised at t = 1.083e-003\n")) << listing;
    EXPECT_TRUE(Lists("Event every realised at t = 2.083e-003\n")) << listing;
}

TEST_F(Transient, StopEventEndsTheRunAndTheNextCommandsRun)
{
    ASSERT_EQ(Solve("*:stopped\n*SYSTEM;\nEVENT STOP = time > 2m;\nE1 in = 1;\nR1 in, out = 1k;\nC1 out = 1u;\n"
                    "*TR;\nTR 0 5m;\nPRINT V.C1;\nRUN;\nTR 0 1m;\nPRINT (3) V.C1;\nRUN;\n*END;\n"),
              0);
    EXPECT_EQ(Count("\n\n *** Execution was interrupted - 'STOP' event was executed ***\n\n"), 1u) << listing;
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 2u) << listing;
    // Every accepted step is listed; the last one lies just past the event.
    const double last = tables[0].back()[0];
    EXPECT_GT(last, 2e-3);
    EXPECT_LT(last, 2.1e-3);
    EXPECT_EQ(tables[1].size(), 3u);
    EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 0")) << listing;
}

TEST_F(Transient, OrderStaysOneWithKmaxOne)
{
    ASSERT_EQ(Solve("*:orders\n*SYSTEM;\nE1 in = 1;\nR1 in, out = 1k;\nC1 out = 1u;\n"
                    "*TR;\nTR 0 5m;\nPRINT (3) V.C1;\nRUN KMAX = 1;\nINIT out = 0;\nRUN KMAX = 6;\n*END;\n"),
              0);
    const std::size_t first = listing.find("Steps: ");
    ASSERT_NE(first, std::string::npos) << listing;
    const std::string orders = listing.substr(first, listing.find('\n', first) - first);
    EXPECT_NE(orders.find("       0       0       0       0       0"), std::string::npos) << orders;
    const std::size_t second = listing.find("Steps: ", first + 1);
    ASSERT_NE(second, std::string::npos) << listing;
    const std::string raised = listing.substr(second, listing.find('\n', second) - second);
    EXPECT_EQ(raised.find("       0       0       0       0       0"), std::string::npos) << raised;
}

// Where MAX holds the step at its bound, every error estimate
// meets the tolerance floor eps / FEPS. The tie went to the lower order, and
// the integration stayed at order 1 (backward Euler) for most of the run;
// the order of least error is kept instead. An RC ladder (ten sections of
// 10 Ohm and 1 pF) driven by a 3 MHz sine and listed every 1 ns: at order 1
// 771 of 1186 steps, its rows 1.4e-4 off. Past its start (its slowest mode
// is about 0.4 ns) its end follows the sine through the ladder's transfer
// function, its rows within the floor (at MAX = 1000, listed every 1 ns).
// Driven by a pulse, the ladder
// settles between the edges, where every difference is 0 and order 1
// exact, so the sine tells the orders apart.
TEST_F(Transient, OrderRisesWhileTheStepIsAtItsBound)
{
    std::string problem = "*:RC ladder\n*SYSTEM;\nE1 n0 = SIN(2PI * 3MEG * time);\n";
    for (int i = 1; i <= 10; ++i)
        problem += "R" + std::to_string(i) + " n" + std::to_string(i - 1) + ", n" + std::to_string(i) + " = 10;\nC" +
                   std::to_string(i) + " n" + std::to_string(i) + " = 1p;\n";
    ASSERT_EQ(Solve(problem + "*TR;\nINIT !XMAX = 1m;\nTR 0 1u;\nPRINT (1001) n10;\nRUN MAX = 1000;\n*END;\n"), 0);
    const std::size_t row = listing.find("\nSteps: ");
    ASSERT_NE(row, std::string::npos) << listing;
    std::istringstream counts(listing.substr(row + 8, listing.find('\n', row + 1) - row - 8));
    std::vector<int> perOrder{std::istream_iterator<int>(counts), std::istream_iterator<int>()};
    ASSERT_EQ(perOrder.size(), 6u);
    const int steps = std::accumulate(perOrder.begin(), perOrder.end(), 0);
    EXPECT_GE(steps, 1000);
    EXPECT_LT(perOrder[0], steps / 4);
    // The end node's phasor, from the open end back to the source.
    const double w = 2.0 * M_PI * 3e6;
    std::complex<double> v = 1.0, current = 0.0;
    for (int i = 0; i < 10; ++i) {
        current += std::complex<double>(0.0, w * 1e-12) * v;
        v += 10.0 * current;
    }
    const std::complex<double> transfer = 1.0 / v;
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_EQ(tables[0].size(), 1001u) << listing;
    for (const auto& r : tables[0]) {
        if (r[0] >= 20e-9) {
            ASSERT_NEAR(r[1], (transfer * std::exp(std::complex<double>(0.0, w * r[0]))).imag(), 1e-4)
                << "at t = " << r[0];
        }
    }
}

TEST_F(Transient, IterationLimitsBeyondTheIntegerRangeMeanNoLimit)
{
    // A diode clamps the node near 0.6 V; it needs a few Newton iterations.
    const std::string circuit = "*:limits\n*SYSTEM;\nE1 a = 10;\nR1 a, b = 1k;\nC1 b = 1u;\n"
                                "J1 b = 1p * (EXP(b / 26m) - 1);\n*TR;\n";
    for (const char* run : {"DC;\nPRINT b;\nRUN DCMAXIT = 1E10;\n",
                            "DCTR 0 1m;\nPRINT (3) b;\nRUN MAXIT = 1E10, DCMAXIT = 1E10;\n"}) {
        EXPECT_EQ(Solve(circuit + run + "*END;\n"), 0) << run << listing;
        EXPECT_FALSE(Lists("No convergence")) << run << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        for (const auto& row : tables[0])
            EXPECT_NEAR(row.back(), 0.597, 0.01) << run << listing;
    }
}

}  // namespace
