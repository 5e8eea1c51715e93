// The AC, PZ, TRA and FRE sections end to end through the solver program,
// against closed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"

namespace {

using solver_run::SolverRunTest;

class FrequencyRuns : public SolverRunTest {
protected:
    std::vector<std::vector<double>> OnlyTable()
    {
        const auto tables = solver_run::Tables(listing);
        EXPECT_EQ(tables.size(), 1u) << listing;
        return tables.empty() ? std::vector<std::vector<double>>{} : tables[0];
    }
};

void ExpectRow(const std::vector<double>& row, const std::vector<double>& expected, double relative)
{
    ASSERT_EQ(row.size(), expected.size());
    for (std::size_t j = 0; j < expected.size(); ++j)
        EXPECT_NEAR(row[j], expected[j], relative * std::max(1e-300, std::fabs(expected[j]))) << "column " << j;
}

TEST_F(FrequencyRuns, AcLowPassAtItsCorner)
{
    ASSERT_EQ(Solve("*:rc low-pass\n*SYSTEM;\nFE1 in = 1 @ 0;\nR1 in, out = 1k;\nC1 out = 1u;\n"
                    "*AC;\nFREQ = 159.15494309189535;\nPRINT MOD.out, DB.out, DEG.out;\nRUN;\n*END;\n"),
              0)
        << listing;
    const auto table = OnlyTable();
    ASSERT_EQ(table.size(), 1u) << listing;
    ExpectRow(table[0], {159.154943, 0.707107, -3.0103, 315.0}, 1e-6);
}

// The one table of an AC HOLD series names the point its runs are linear
// about, as a single sweep's does.
TEST_F(FrequencyRuns, AcHoldSeriesNamesItsLinearisation)
{
    ASSERT_EQ(Solve("*:rc hold\n*SYSTEM;\nR = 1k;\nFE1 in = 1 @ 0;\nR1 in, out = R;\nC1 out = 1u;\n*AC;\n"
                    "FREQ 10, 1k;\nPRINT (3) MOD.out;\nRUN HOLD;\nMODIFY R = 2k;\nRUN;\n*END;\n"),
              0)
        << listing;
    EXPECT_EQ(FirstMissingInOrder({"\nLinearised at the values of the start (no static solution nor transient has "
                                   "run)\n\nNumber of nodes:"}),
              "")
        << listing;
    EXPECT_EQ(solver_run::Tables(listing).size(), 1u) << listing;
}

// An AC sweep is linear about what the solved variables hold, which its
// listing names: the start, a static solution, a transient's end. A diode
// fed through 1k from 1 V + 0.5 V sin(2 pi 1k t) has a small-signal
// resistance VT / I at its point; an AC current of 1 mA into it gives
// 1 mA (1k || VT / I), from the voltage listed there.
TEST_F(FrequencyRuns, AcListingNamesTheStateItLinearisesAt)
{
    const std::string ac = "*AC;\nFREQ = 1k;\nPRINT MOD.d;\nRUN;\n";
    ASSERT_EQ(Solve("*:diode\n*SYSTEM;\nE1 a = 1 + 0.5*SIN(2PI*1k*time);\nR1 a, d = 1k;\n"
                    "J1 d = 1e-14*(EXP(V.d/0.025) - 1);\nFJ1 0, d = 1m @ 0;\n" +
                    ac + "*TR;\nDC;\nPRINT d;\nRUN;\n" + ac + "*TR;\nTR 0 5.25m;\nPRINT (3) d;\nRUN;\n" + ac +
                    "*TR;\nRESET;\n" + ac + "*END;\n"),
              0)
        << listing;
    EXPECT_EQ(FirstMissingInOrder({"Linearised at the values of the start (no static solution nor transient has run)\n",
                                   "Linearised at the static solution\n",
                                   "Linearised at the transient's end at t = 5.25e-003\n",
                                   "Linearised at the values RESET set (zero)\n"}),
              "")
        << listing;
    const auto tables = solver_run::Tables(listing);
    ASSERT_EQ(tables.size(), 6u) << listing;
    const auto gain = [](double v) {
        const double r = 0.025 / (1e-14 * std::exp(v / 0.025));
        return 1e-3 * 1e3 * r / (1e3 + r);
    };
    // From zero the diode conducts 1e-14 / 0.025 S: the 1k alone.
    for (const std::size_t at : {0u, 5u})
        EXPECT_NEAR(tables[at][0][1], gain(0.0), 1e-6) << listing;
    // The static point, 0.61 V, and the transient's end at the input's
    // peak, 0.63 V: a third of the static resistance.
    const double operating = tables[1][0][0];
    const double end = tables[3].back()[1];
    EXPECT_NEAR(operating, 0.6097, 1e-3) << listing;
    EXPECT_NEAR(end, 0.6297, 1e-3) << listing;
    EXPECT_NEAR(tables[2][0][1], gain(operating), 1e-5 * gain(operating)) << listing;
    EXPECT_NEAR(tables[4][0][1], gain(end), 1e-5 * gain(end)) << listing;
}

TEST_F(FrequencyRuns, AcSeriesResonance)
{
    // R 10, L 1m, C 10u: |V.C1| = |1 / (jwC (R + j(wL - 1/wC)))|, 1 at f0 (Q = 1).
    const double pi = std::acos(-1.0);
    const double f0 = 1.0 / (2.0 * pi * std::sqrt(1e-8));
    const std::vector<double> frequencies{0.5 * f0, 0.95 * f0, f0, 1.05 * f0, 2.0 * f0};
    std::string list;
    for (double f : frequencies) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", f);
        list += (list.empty() ? "" : ", ") + std::string(text);
    }
    ASSERT_EQ(Solve("*:series rlc\n*SYSTEM;\nFE1 in = 1 @ 0;\nR1 in, a = 10;\nL1 a, b = 1m;\nC1 b = 10u;\n"
                    "*AC;\nFREQ = " + list + ";\nPRINT MOD.b;\nRUN;\n*END;\n"),
              0)
        << listing;
    const auto table = OnlyTable();
    ASSERT_EQ(table.size(), frequencies.size()) << listing;
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        const double w = 2.0 * pi * frequencies[i];
        const double current = 1.0 / std::hypot(10.0, w * 1e-3 - 1.0 / (w * 1e-5));
        ExpectRow(table[i], {frequencies[i], current / (w * 1e-5)}, 1e-6);
    }
}

const char* const kSecondOrder =
    "*:second order\n*SYSTEM;\nnum / POLY / 1;\nden / POLY / 2, 3, 1;\nBS1 u = 0;\nBT1 y = 2 * num / den (u);\n"
    "*PZ;\nTRAN H = y / BS1;\nRUN;\nRUN;\n"
    "*TRA;\nSYMB STEP.H;\nTIME 0, 3;\nPRINT (4) STEP.H;\nRUN;\n*END;\n";

TEST_F(FrequencyRuns, PolesGainAndStepResponseOfASecondOrderFunction)
{
    ASSERT_EQ(Solve(kSecondOrder), 0) << listing;
    // Two RUNs list the same two poles and the same gain: nothing doubles.
    EXPECT_EQ(Count("Poles of the operator function 'H=y/BS1':\n\n   Real part      Imag part   \n"), 2u) << listing;
    EXPECT_EQ(Count("Gain constant:  2.000000e+000\n"), 2u) << listing;
    EXPECT_EQ(Count(" -1.000000e+000  0.000000e+000\n"), 2u);
    EXPECT_EQ(Count(" -2.000000e+000  0.000000e+000\n"), 2u);
    // y(t) = 1 - 2 e^-t + e^-2t
    EXPECT_TRUE(Lists("Semisymbolic form of 'STEP.H (H=y/BS1)'\n\ny(t) =  1.000000e+000\n")) << listing;
    EXPECT_TRUE(Lists("      - 2.000000e+000 * exp(-1.000000e+000*t)\n"));
    EXPECT_TRUE(Lists("      + 1.000000e+000 * exp(-2.000000e+000*t)\n"));
    const auto tables = solver_run::Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_EQ(tables[0].size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const double t = i;
        ExpectRow(tables[0][static_cast<std::size_t>(i)], {t, 1.0 - 2.0 * std::exp(-t) + std::exp(-2.0 * t)}, 1e-6);
    }
}

TEST_F(FrequencyRuns, FrequencyResponseThroughAPoleOnTheAxisEnds)
{
    // An integrator evaluated at frequency 0: an infinite modulus, then the run goes on.
    ASSERT_EQ(Solve("*:integrator\n*SYSTEM;\nBS1 u = 0;\nBI1 y = u;\n*PZ;\nTRAN H = y / BS1;\nRUN;\n"
                    "*FRE;\nFREQ /LIN 0, 10;\nPRINT (3) MOD.H, DEG.H;\nRUN;\n*END;\n"),
              0)
        << listing;
    EXPECT_TRUE(Lists("  0.000000e+000  inf")) << listing;
    EXPECT_TRUE(Lists("  1.000000e+001  1.591549e-002")) << listing;
    EXPECT_TRUE(Lists("Program MORVEX exited on")) << listing;
}

TEST_F(FrequencyRuns, ExamplesRunToTheirEnd)
{
    const std::filesystem::path examples = std::filesystem::path(MORVEX_SOURCE_DIR) / "examples";
    for (const char* name : {"rc_filter_ac", "rlc_operator_functions", "opamp_lowpass", "thermal_rc"}) {
        SCOPED_TRACE(name);
        std::filesystem::copy_file(examples / (std::string(name) + ".prb"), Path(std::string(name) + ".prb"));
        const int code = solver_run::RunProgram({MORVEX_SOLVER_PROGRAM, Path(std::string(name) + ".prb"), "--hidden"});
        listing = solver_run::ReadFile(Path(std::string(name) + ".o"));
        // Without a peer the op-amp example's OPTIMIZE is a warning, counted as any other.
        EXPECT_EQ(code, std::string(name) == "opamp_lowpass" ? 2 : 0) << listing;
        EXPECT_FALSE(Lists("not available")) << listing;
        EXPECT_FALSE(Lists("Error")) << listing;
        EXPECT_TRUE(Lists("Program MORVEX exited on")) << listing;
        EXPECT_FALSE(solver_run::Tables(listing).empty());
    }
}

// The AC system is made of the slopes at the operating point and of the
// sources: a value the evaluation substituted in either moves the point
// listed, which is then followed by the counted warning, once per table.
TEST_F(FrequencyRuns, AcPointsMadeFromSubstitutesAreNamed)
{
    const double pi = std::acos(-1.0);
    const struct {
        const char* system;
        double modulus;       // of V.b at 1 kHz, as computed from the listed values
        const char* warning;  // null: none
    } cases[] = {
        // 1 V over EXP(80) and 1k in series, where EXP(100) means 3.7e-41.
        {"R1 s, b = EXP(100);\nR2 b = 1k;\n", 1e3 / (std::exp(80.0) + 1e3),
         "EXP(100) is evaluated at 100, outside -80 to 80: the value used, 5.541e+034, is not the function's"},
        {"p = 100;\nR1 s, b = 1k;\nR2 b = 1k*EXP(-p);\n", std::exp(-80.0),
         "EXP(-p) is evaluated at -100, outside -80 to 80: the value used, 1.805e-035"},
        // 1e30 F for no finite value: 1/(2 pi f R C).
        {"R1 s, b = 1k;\nC1 b = 1/0;\n", 1.0 / (2.0 * pi * 1e3 * 1e3 * 1e30),
         "1/0 divides by 0: the value used, 1e+030, is not the division's"},
        {"R1 s, b = 1k;\nR2 b = 1k;\n", 0.5, nullptr},
        {"R1 s, b = EXP(50);\nR2 b = 1k;\n", 1e3 / (std::exp(50.0) + 1e3), nullptr},
        // A clamp in an equation's value, which the AC system does not read.
        {"R1 s, b = 1k;\nR2 b = 1k;\nBO1 z = z - EXP(100);\n", 0.5, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        const int code = Solve(std::string("*:substitutes\n*SYSTEM;\nFE1 s = 1 @ 0;\n") + c.system +
                               "*AC;\nFREQ = 1k, 2k, 3k;\nPRINT MOD.b;\nRUN;\n*END;\n");
        EXPECT_EQ(code, c.warning ? 2 : 0) << listing;
        EXPECT_EQ(Count("?Warning: "), c.warning ? 1u : 0u) << listing;
        if (c.warning) {
            EXPECT_TRUE(Lists(std::string("?Warning: ") + c.warning)) << listing;
        }
        const auto table = OnlyTable();
        ASSERT_EQ(table.size(), 3u) << listing;
        ASSERT_EQ(table[0].size(), 2u);
        EXPECT_NEAR(table[0][1], c.modulus, 1e-6 * c.modulus) << listing;
    }
}

// Poles, zeros and the responses made of them rest on every coefficient of
// the system: a substitute among them is warned of after each listing.
TEST_F(FrequencyRuns, PolesAndResponsesMadeFromSubstitutesAreNamed)
{
    const struct {
        const char* resistance;
        const char* gain;  // 1/(R C) with R as listed
        bool warned;
    } cases[] = {
        // 1/(EXP(80) 1u) = 1.804851e-29, for 3.7e-38.
        {"EXP(100)", "1.804851e-029", true},
        {"1k", "1.000000e+003", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resistance);
        const int code = Solve(std::string("*:pz\n*SYSTEM;\nE1 s = 1;\nR1 s, b = ") + c.resistance +
                               ";\nC1 b = 1u;\n*PZ;\nTRAN F = V.b / E1;\nRUN;\n*FRE;\nFREQ 10, 10k;\n"
                               "PRINT (3) MOD.F;\nRUN;\n*END;\n");
        EXPECT_EQ(code, c.warned ? 2 : 0) << listing;
        EXPECT_EQ(Count("?Warning: EXP(100) is evaluated at 100, outside -80 to 80: the value used, 5.541e+034"),
                  c.warned ? 2u : 0u)
            << listing;
        EXPECT_TRUE(Lists(std::string("Gain constant:  ") + c.gain)) << listing;
    }
}

TEST_F(FrequencyRuns, DecibelsOfZeroEndOnlyTheirRun)
{
    Solve("*:zero\n*SYSTEM;\nFE1 in = 1 @ 0;\nR1 in, out = 1k;\nR2 out = 1k;\nR9 z = 1k;\n"
          "*AC;\nFREQ = 1;\nPRINT DB.z;\nRUN;\nPRINT MOD.out;\nRUN;\n*END;\n");
    EXPECT_TRUE(Lists("Error: Cannot evaluate decibels for the zero value of variable: 'DB.z'\n")) << listing;
    EXPECT_TRUE(Lists("  1.000000e+000  5.000000e-001\n")) << listing;
}

}  // namespace
