// The TR runs around the integration: HOLD series, DC sweeps, the stepping
// of a second variable, the framing of the tables and its failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "language/Parser.h"
#include "solver/app/NonlinearAnalysis.h"
#include "solver/app/RunController.h"
#include "solver/app/SolverOptions.h"
#include "solver/app/UserInterrupt.h"
#include "solver/app/tests/SolverRunSupport.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"

namespace {

using solver_run::SolverRunTest;
using solver_run::Tables;

const char* const kCircuit =
    "*:runs\n*SYSTEM;\nu = 1;\nR = 1k;\nE1 in = u;\nR1 in, out = R;\nC1 out = 1u;\nR2 out = 1k;\n";

class TransientRuns : public SolverRunTest {};

// x'' + 2 zeta x' + x = 1 from rest, in closed form.
auto RingingFromRest(double zeta)
{
    const double wd = std::sqrt(1.0 - zeta * zeta);
    return [zeta, wd](double t) {
        return 1.0 - std::exp(-zeta * t) * (std::cos(wd * t) + zeta / wd * std::sin(wd * t));
    };
}

TEST_F(TransientRuns, HoldSeriesListsOneTableAfterItsLastRun)
{
    // Three runs with R = 1k, 2k and 3k from rest: v = (1 - e^(-t/tau)) / (1 + R/1k)
    // with tau = R C / (1 + R/1k).
    ASSERT_EQ(Solve(std::string(kCircuit) +
                    "*TR;\nTR 0 4m;\nPRINT (11) V.C1, I.R1;\nRUN HOLD;\nPRINT V.C1;\nMODIFY R = 2k;\nINIT out = 0;\n"
                    "RUN HOLD;\nMODIFY R = 3k;\nINIT out = 0;\nRUN;\nPRINT (3) V.C1;\nRUN;\n*END;\n"),
              2);
    EXPECT_TRUE(Lists("?Warning: Only the first desired variable printed out during the HOLD session, other "
                      "variables ignored\n"))
        << listing;
    EXPECT_TRUE(Lists("?Warning: List of desired variables cannot be changed during a HOLD session, PRINT comannd "
                      "ignored\n"))
        << listing;
    const auto tables = Tables(listing);
    // The series' table, then the ordinary run after it (PRINT works again).
    ASSERT_EQ(tables.size(), 2u) << listing;
    ASSERT_EQ(tables[0].size(), 11u);
    for (const auto& row : tables[0]) {
        ASSERT_EQ(row.size(), 4u);
        for (int r = 1; r <= 3; ++r) {
            const double resistance = 1e3 * r;
            const double gain = 1.0 / (1.0 + r);
            const double tau = resistance * 1e-6 * gain;
            EXPECT_NEAR(row[static_cast<std::size_t>(r)], gain * (1.0 - std::exp(-row[0] / tau)), 2e-3)
                << "run " << r << " at " << row[0];
        }
    }
    EXPECT_EQ(tables[1].size(), 3u);
    EXPECT_TRUE(Lists(" 1 ...    1.V.C1 \n")) << listing;
    EXPECT_TRUE(Lists(" 3 ...    3.V.C1 \n")) << listing;
}

TEST_F(TransientRuns, HoldSeriesLeftOpenEndsUnlisted)
{
    // A HOLD series left open by a section's end, or by a static solution as
    // by a Fourier analysis: what follows lists its own tables in full, and
    // PRINT is no longer refused.
    const std::string open = std::string(kCircuit) + "FE1 ac = 1 @ 0;\nR3 ac = 1k;\n" +
                             "*TR;\nTR 0 1m;\nPRINT (3) V.C1;\nRUN HOLD;\n";
    const struct {
        const char* commands;
        std::vector<std::size_t> rows;    // of each table listed
        std::vector<std::size_t> widths;  // numbers in each of its rows
    } cases[] = {
        {"*AC;\nFREQ 10, 1k;\nPRINT (3) MOD.out;\nRUN;\n*TR;\nTR 0 1m;\nPRINT (4) V.C1;\nRUN;\n", {3, 4}, {2, 2}},
        {"*PZ;\nTRAN F = V.C1 / E1;\nRUN;\n*TRA;\nTIME 0, 1m;\nPRINT (5) STEP.F;\nRUN;\n", {5}, {2}},
        {"DC;\nRUN;\nTR 0 1m;\nINIT out = 0;\nRUN;\n", {1, 3}, {1, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Solve(open + c.commands + "*END;\n"), 0) << c.commands << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), c.rows.size()) << c.commands << listing;
        for (std::size_t t = 0; t < tables.size(); ++t) {
            EXPECT_EQ(tables[t].size(), c.rows[t]) << c.commands << listing;
            for (const auto& row : tables[t])
                EXPECT_EQ(row.size(), c.widths[t]) << c.commands << listing;
        }
    }
}

TEST_F(TransientRuns, DcSweepAndSteppedParameter)
{
    ASSERT_EQ(Solve(std::string(kCircuit) +
                    "*TR;\nDC u 0 10;\nPRINT (6) V.out;\nRUN;\nDC u 0 10 R (3) 1k 3k;\nRUN;\nRUN;\n*END;\n"),
              0);
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 3u) << listing;
    ASSERT_EQ(tables[0].size(), 6u);
    for (const auto& row : tables[0])
        EXPECT_NEAR(row[1], row[0] / 2.0, 1e-6 * 5.0) << row[0];
    // One column per value of R; the second stepped RUN lists the same.
    for (std::size_t t = 1; t < 3; ++t) {
        ASSERT_EQ(tables[t].size(), 6u);
        for (const auto& row : tables[t]) {
            ASSERT_EQ(row.size(), 4u);
            for (int r = 1; r <= 3; ++r)
                EXPECT_NEAR(row[static_cast<std::size_t>(r)], row[0] / (1.0 + r), 1e-5) << row[0];
        }
    }
    EXPECT_TRUE(Lists(" 2 ...    2.out (2e+003) \n")) << listing;
    EXPECT_EQ(listing.find("Only the first desired variable"), std::string::npos) << listing;

    // A stepped run after an unfinished HOLD series lists its own runs only,
    // one column under each stepped value's name.
    ASSERT_EQ(Solve(std::string(kCircuit) +
                    "*TR;\nDC u 0 10;\nPRINT (6) V.out;\nRUN HOLD;\nDC u 0 10 R (2) 1k 3k;\nRUN;\n*END;\n"),
              0);
    const auto stepped = Tables(listing);
    ASSERT_EQ(stepped.size(), 1u) << listing;
    ASSERT_EQ(stepped[0].size(), 6u) << listing;
    for (const auto& row : stepped[0]) {
        ASSERT_EQ(row.size(), 3u) << listing;
        EXPECT_NEAR(row[1], row[0] / 2.0, 1e-5) << row[0];
        EXPECT_NEAR(row[2], row[0] / 4.0, 1e-5) << row[0];
    }
    EXPECT_TRUE(Lists(" 2 ...    2.out (3e+003) \n")) << listing;
}

TEST_F(TransientRuns, RangesAndPointCountsThatNeedCare)
{
    struct Case {
        const char* commands;
        std::size_t rows;  // of the one table; 0 for none
        const char* message;
    };
    const Case cases[] = {
        // start = end: message 29 and no table.
        {"t1 = 1m;\n*TR;\nTR t1 t1;\nPRINT V.C1;\nRUN;\n", 0, "!Run-time error: The lower limit should be less than the upper one\n"},
        // One listed point: the start alone, nothing divided by zero.
        {"*TR;\nTR 0 1m;\nPRINT (1) V.C1;\nRUN;\n", 1, nullptr},
        {"*TR;\nTR 0 1m;\nPRINT (1) V.C1;\nRUN HOLD;\nRUN;\n", 1, nullptr},
        {"*TR;\nTR 0 1;\nPRINT (101) V.C1;\nRUN;\n", 101, nullptr},
        // DCTR starts from the static solution: the first row is already 0.5.
        {"*TR;\nDCTR 0 1m;\nPRINT (5) V.C1;\nRUN;\n", 5, nullptr},
        {"*TR;\nTR 0 1m;\nPRINT (5) V.C1;\nOPTIMIZE R / V.C1 (1m) = 0.3;\nRUN;\n", 5,
         "? Warning: not in communication mode, ignoring OPTIMIZE command.\r\n"},
    };
    for (const Case& c : cases) {
        const std::string commands = c.commands;
        const std::string text = kCircuit + commands;
        Solve(text + "*END;\n");
        const auto tables = Tables(listing);
        if (c.rows == 0) {
            EXPECT_TRUE(tables.empty()) << listing;
        } else {
            ASSERT_EQ(tables.size(), 1u) << c.commands << listing;
            EXPECT_EQ(tables[0].size(), c.rows) << c.commands;
            for (const auto& row : tables[0])
                for (double value : row)
                    EXPECT_TRUE(std::isfinite(value)) << c.commands;
            EXPECT_NEAR(tables[0][0][0], 0.0, 1e-15) << c.commands;
        }
        if (c.message) {
            EXPECT_TRUE(Lists(c.message)) << c.commands << listing;
        }
        if (commands.find("DCTR") != std::string::npos) {
            for (const auto& row : tables[0])
                EXPECT_NEAR(row[1], 0.5, 1e-6);
        }
    }
}

// MIN and MAX divide the span. A minimal step that is not below the span,
// or above the maximal step, bounds no step: the run is refused with a
// counted error and lists nothing, where it would be one silent step over
// the whole span (V.C1 = 0 throughout with MIN = 1n).
TEST_F(TransientRuns, StepLimitsThatBoundNoStepAreRefused)
{
    // A MIN below its least value, 10, is refused by its range already.
    const char* const bound = "MIN and MAX divide the span of the run, the smallest step being the span / MIN and "
                              "the largest the span / MAX";
    const char* const range = "is outside the range of MIN, from 10 to 1e+100";
    const struct {
        const char* analysis;
        const char* limits;
        const char* refusal;  // null: the run is made
    } cases[] = {
        {"TR 0 10m;", "MIN = 1n", range},          {"TR 0 10m;", "MIN = 1", range},
        {"TR 0 10m;", "MIN = 20, MAX = 50", bound}, {"DC u 0 1;", "MIN = 1n", range},
        {"DCTR 0 10m;", "MAX = 1E6", bound},        {"TR 0 10m;", "MIN = 100, MAX = 100", nullptr},
        {"TR 0 10m;", "MIN = 1E7, MAX = 1000", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.analysis) + " " + c.limits);
        const int code =
            Solve(std::string(kCircuit) + "*TR;\n" + c.analysis + "\nPRINT (11) V.C1;\nRUN " + c.limits + ";\n*END;\n");
        const auto tables = Tables(listing);
        if (c.refusal) {
            EXPECT_EQ(code, 5) << listing;
            EXPECT_EQ(Count("!Error: RUN MIN = "), 1u) << listing;
            EXPECT_TRUE(Lists(c.refusal)) << listing;
            EXPECT_TRUE(tables.empty()) << listing;
        } else {
            // Steps of tau / 5, every one at the minimal step, leave the row
            // at 1 ms 1e-2 of 0.5 V off: the run warns of them.
            const bool coarse = std::string(c.limits) == "MIN = 100, MAX = 100";
            EXPECT_EQ(code, coarse ? 2 : 0) << listing;
            EXPECT_EQ(Count("?Warning: Steps that could not be shortened to meet EPS"), coarse ? 1u : 0u) << listing;
            ASSERT_EQ(tables.size(), 1u) << listing;
            ASSERT_EQ(tables[0].size(), 11u) << listing;
            // From rest towards 0.5 V with tau = 0.5 ms.
            EXPECT_NEAR(tables[0].back()[1], 0.5 * (1.0 - std::exp(-20.0)), 1e-3) << listing;
        }
    }
}

// A line before each transient's table names what the run starts from, and
// its first row lists those values: a node held at 1 V by a source lists 0
// at the start of a run from rest.
TEST_F(TransientRuns, TransientsNameTheirStart)
{
    const std::string system = "*:start\n*SYSTEM;\nE1 a = 1;\nR1 a, b = 1k;\nC1 b = 1u;\n*TR;\n";
    const char* const tr = "TR 0 1m;\nPRINT (3) a, b;\nRUN;\n";
    const std::string rest = "rest, every solved variable 0 (DCTR starts from the static solution)";
    const struct {
        std::string commands;
        std::vector<std::string> lines;  // the start lines, in order
        double firstA;                   // a in the first row of the last table
    } cases[] = {
        {tr, {rest}, 0.0},
        {std::string("INIT b = 0.5;\n") + tr, {"the values INIT set, every other solved variable 0"}, 0.0},
        {"DCTR 0 1m;\nPRINT (3) a, b;\nRUN;\n", {"the static solution at t = 0"}, 1.0},
        {std::string("DC;\nPRINT a;\nRUN;\n") + tr, {"the static solution"}, 1.0},
        {std::string("DC;\nPRINT a;\nRUN;\nINIT b = 0.5;\n") + tr,
         {"the values INIT set, the others from the static solution"}, 1.0},
        {std::string(tr) + "TR 1m 2m;\nRUN;\n", {rest, "the transient's end at t = 1e-003"}, 1.0},
        {std::string(tr) + "RESET;\n" + tr, {rest, rest}, 0.0},
        // A HOLD series names each run's start before its one table.
        {"TR 0 1m;\nPRINT (3) a;\nRUN HOLD;\nINIT b = 0.5;\nRUN;\n",
         {"run 1: " + rest + "; run 2: the values INIT set, the others from the transient's end at t = 1e-003"},
         0.0},
        {"TR 0 1m;\nPRINT (3) a;\nRUN HOLD;\nRUN HOLD;\nRUN;\n",
         {"run 1: " + rest + "; runs 2 to 3: the transient's end at t = 1e-003"}, 0.0},
        {"DCTR 0 1m;\nPRINT (3) a;\nRUN HOLD;\nRUN;\n", {"the static solution at t = 0"}, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands);
        ASSERT_EQ(Solve(system + c.commands + "*END;\n"), 0) << listing;
        // Each right before the heading of its table.
        std::vector<std::string> expected;
        for (const std::string& line : c.lines)
            expected.push_back("\nTransient start: " + line + "\n\nNumber of nodes:");
        EXPECT_EQ(FirstMissingInOrder(expected), "") << listing;
        EXPECT_EQ(Count("Transient start: "), c.lines.size()) << listing;
        const auto tables = Tables(listing);
        ASSERT_FALSE(tables.empty()) << listing;
        ASSERT_FALSE(tables.back().empty()) << listing;
        EXPECT_NEAR(tables.back()[0][1], c.firstA, 1e-9) << listing;
    }
}

// The runs of a stepped second variable go on each from the end of the one
// before: the line before their table says so, and each run's first row is
// the last of the run before it.
TEST_F(TransientRuns, SteppedRunsNameTheirStarts)
{
    ASSERT_EQ(Solve(std::string(kCircuit) + "*TR;\nTR 0 1m TIME (3) 0 2m;\nPRINT (5) V.C1;\nRUN;\n*END;\n"), 0)
        << listing;
    EXPECT_EQ(FirstMissingInOrder({"\nTransient start: run 1: rest, every solved variable 0 (DCTR starts from the "
                                   "static solution); run 2: the transient's end at t = ",
                                   "; run 3: the transient's end at t = ", "\n\nNumber of nodes:"}),
              "")
        << listing;
    EXPECT_EQ(Count("Transient start: "), 1u) << listing;
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_EQ(tables[0].size(), 5u) << listing;
    for (std::size_t r = 2; r <= 3; ++r)
        EXPECT_NEAR(tables[0].front()[r], tables[0].back()[r - 1], 1e-6) << listing;
}

// An element written without a value is taken as 0 with a warning that
// names it: 1 mA into 1k with a
// second resistor of no value across it lists 0 V.
TEST_F(TransientRuns, ElementWithoutValueIsNamed)
{
    ASSERT_EQ(Solve("*:short\n*SYSTEM;\nJ1 0, 1 = 1m;\nR1 1 = 1k;\nR2 1;\n*TR;\nDC;\nPRINT V.1;\nRUN;\n*END;\n"), 2)
        << listing;
    EXPECT_EQ(Count("?Warning: "), 1u) << listing;
    EXPECT_TRUE(Lists("?Warning: The element 'R2' has no value; it is taken as 0\n")) << listing;
    EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 1")) << listing;
    // With its value the same circuit lists 1 V and no warning.
    ASSERT_EQ(Solve("*:load\n*SYSTEM;\nJ1 0, 1 = 1m;\nR1 1 = 1k;\n*TR;\nDC;\nPRINT V.1;\nRUN;\n*END;\n"), 0)
        << listing;
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    EXPECT_NEAR(tables[0][0][0], 1.0, 1e-6) << listing;
}

// A listed value made from a substitute for a function's or an operation's
// own value (EXP beyond its clamp of 80, E10 above 80, a division by 0)
// comes with a warning that names the expression, once per table; values
// that lose the substitute in their sums (a junction's EXP - 1 in reverse)
// and substitutes that only slopes read come with none.
TEST_F(TransientRuns, ValuesMadeFromSubstitutesAreNamed)
{
    const char* const dc = "*TR;\nDC;\nPRINT y;\nRUN;\n";
    const char* const tr = "*TR;\nTR 0 10m;\nPRINT (11) y;\nRUN;\n";
    const char* const trCurrent = "*TR;\nTR 0 10m;\nPRINT (11) y, I.J2;\nRUN;\n";
    // A transistor in the transport form, both junctions reversed by 3 V and
    // 8 V: its collector current, IS times the difference of two clamped
    // EXPs, is 0 for about 5e-65 A beside the milliamperes and the
    // picoamperes of GMIN that its node balances.
    const std::string offTransistor =
        "E1 s = 5;\nR1 s, y = 1k;\nE2 b = -3;\nJbe b = 10f/100*(EXP(V.b/25.9m) - 1);\n"
        "Jce y = 10f*(EXP(V.b/25.9m) - EXP((V.b - V.y)/25.9m));\nGbe b = 1p;\nGbc b, y = 1p;\n";
    const char* const dcTransistor = "*TR;\nDC;\nPRINT y, b, I.Jce, I.Jbe;\nRUN;\n";
    const char* const dcParameter = "*TR;\nDC;\nPRINT y, p;\nRUN;\n";
    const struct {
        std::string system;
        const char* analysis;
        const char* warning;  // null: none
    } cases[] = {
        {"BS1 y = EXP(100);\n", dc, "EXP(100) is evaluated at 100, outside -80 to 80: the value used, 5.541e+034, "
                                   "is not the function's, and the values listed with it are not true\n"},
        // Listed as it stands: 1.8e-35 for 3.7e-44, all of y.
        {"BS1 y = EXP(-100);\n", dc, "EXP(-100) is evaluated at -100, outside -80 to 80: the value used, 1.805e-035"},
        {"BS1 y = EXP(81)/EXP(80);\n", dc, "EXP(81) is evaluated at 81, outside -80 to 80"},
        // Two sites that read alike: one warning.
        {"BS1 y = EXP(100) + EXP(100);\n", dc, "EXP(100) is evaluated at 100, outside -80 to 80"},
        {"p = 90;\nBS1 y = SINH(p);\n", dc, "SINH(p) is evaluated at 90, outside -80 to 80"},
        {"BS1 y = E10(100);\n", dc, "E10(100) is evaluated at 100, above 80: the value used, 1e+300"},
        {"BS1 y = 1/0;\n", dc, "1/0 divides by 0: the value used, 1e+030, is not the division's"},
        {"J1 0, y = 1m;\nR1 y = 0/0;\n", dc, "0/0 divides by 0: the value used, 0, is not the division's"},
        {"J1 0, y = 1m;\nR1 y = 1k;\nR2 y, b = 1k;\nR3 b = 1/(V.b - V.b);\n", dc, "1/(b-b) divides by 0"},
        // A parameter printed that divides a non-zero value by exactly 0:
        // 1e30 listed for no finite value.
        {"E1 y = 1;\nR1 y = 1k;\np = 1/(V.y - 1);\n", dcParameter,
         "1/(y-1) divides by 0: the value used, 1e+030, is not the division's"},
        {"E1 y = 1;\nR1 y = 1k;\np = 1/0;\n", dcParameter, "1/0 divides by 0: the value used, 1e+030"},
        {"E1 y = 1;\nR1 y = 1k;\np = V.y/0;\n", dcParameter, "y/0 divides by 0: the value used, 1e+030"},
        {"E1 y = 1;\nR1 y = 1k;\np = -EXP(20)/(V.y - 1);\n", dcParameter, "-4.852e+008/(y-1) divides by 0: the value used, -4.852e+038"},
        // A junction held far beyond the clamp, its row a difference of
        // large addends that cancel.
        {"E1 s = 1;\nR1 s, b = 1;\nR2 y, b = 1k;\nJ2 y = 1E-14*EXP(V.y/0.025) + 1E24*V.b - 1E24*V.b;\n"
         "*TR;\nINIT y = 1E5;\n",
         tr, "EXP(y/0.025) is evaluated at 3.942e+006, outside -80 to 80"},
        // Past the clamp from 8 ms on, in the transient's later rows only:
        // the first of them, at 9 ms, is evaluated where it is listed.
        {"BS1 y = EXP(time*1E4);\n", tr, "EXP(TIME*1e+004) is evaluated at 90, outside -80 to 80"},
        // A fixed resistor, which becomes a conductance: 1/EXP(80) for
        // 1/EXP(100), and y listed as 1.8e-32 for 3.7e-41.
        {"E1 s = 1;\nR1 s, y = EXP(100);\nR2 y = 1k;\n", dc,
         "EXP(100) is evaluated at 100, outside -80 to 80: the value used, 5.541e+034"},
        {"BS1 y = EXP(50);\n", dc, nullptr},
        {"BS1 y = 1 - EXP(-100);\n", dc, nullptr},
        {"BS1 y = 1/(time + 1);\n", tr, nullptr},
        {"BS1 y = EXP(time*1E3);\n", tr, nullptr},
        // A diode in reverse, 10 V over it: its EXP is clamped, and lost in
        // the - 1; only its slope, which the matrix alone reads, keeps it.
        {"E1 a = -10*SIN(2PI*100*time);\nR1 a, y = 1k;\nJ1 y = 1e-14*(EXP(V.y/0.025) - 1);\n", tr, nullptr},
        // The transistor fully off, its node voltages alone printed, then
        // with its current: 5e-65 A listed as 0 is wrong by nothing beside
        // the currents its node balances.
        {offTransistor, dc, nullptr},
        {offTransistor, dcTransistor, nullptr},
        // A parameter printed has only itself to stand beside: 1.8e-35 for
        // 3.7e-44.
        {"p = EXP(-100);\nBS1 y = 1 + p;\n", dcParameter,
         "EXP(-100) is evaluated at -100, outside -80 to 80: the value used, 1.805e-035"},
        // A start from 3 V beyond the clamp, at once drained: its first row
        // lists the given 3 V, which no equation is judged by, and the
        // junction's current computed from it, 5.5e20 A for 1.3e38 A.
        {"C1 y = 1n;\nR1 y = 1k;\nJ2 y = 1E-14*EXP(V.y/0.025);\n*TR;\nINIT y = 3;\n", tr, nullptr},
        {"C1 y = 1n;\nR1 y = 1k;\nJ2 y = 1E-14*EXP(V.y/0.025);\n*TR;\nINIT y = 3;\n", trCurrent,
         "EXP(y/0.025) is evaluated at 1.2e+002, outside -80 to 80: the value used, 5.541e+034"},
        // A part that nothing listed depends on: its substitutes end in its
        // own equations alone. One that feeds the listed node ends in it.
        {"E1 y = 1;\nR1 y = 1k;\nBO1 z = z - EXP(100);\n", dc, nullptr},
        {"E1 y = 1;\nR1 y = 1k;\nJ2 b = 1e-40*EXP(100);\nR2 b = 1k;\n", dc, nullptr},
        {"E1 y = 1;\nR1 y = 1k;\nBO1 z = z - EXP(100);\np = 2*V.y;\n", dcParameter, nullptr},
        {"BS1 y = 1/(time + 1);\nJ2 b = 1e-40*EXP(100 + time);\nR2 b = 1k;\n", tr, nullptr},
        {"BO1 z = z - EXP(100);\nE1 y = 1E-30*V.z;\nR1 y = 1k;\n", dc,
         "EXP(100) is evaluated at 100, outside -80 to 80: the value used, 5.541e+034"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        const bool init = c.system.find("*TR;") != std::string::npos;
        std::string analysis = c.analysis;
        if (init)
            analysis = analysis.substr(std::string("*TR;\n").size());
        const int code = Solve("*:substitutes\n*SYSTEM;\n" + c.system + analysis + "*END;\n");
        EXPECT_EQ(code, c.warning ? 2 : 0) << listing;
        EXPECT_EQ(Count("?Warning: "), c.warning ? 1u : 0u) << listing;
        if (c.warning) {
            EXPECT_TRUE(Lists(std::string("?Warning: ") + c.warning)) << listing;
        }
        // The warning follows the table, which stays whole.
        ASSERT_EQ(Tables(listing).size(), 1u) << listing;
        EXPECT_EQ(Tables(listing)[0].size(), std::string(c.analysis).find("\nDC;") != std::string::npos ? 1u : 11u)
            << listing;
    }
}

// The check of a listed row forms again only what a substitute went into
// since its point's evaluation began. Values formed once and kept over the
// steps, a fixed parameter's or a fixed part of a varying one, carry
// theirs to every row; a substitute that only
// the iterates before the point used (a diode driven from 5 V through 1k,
// whose first iterates pass the clamp) goes into no row.
TEST_F(TransientRuns, SubstitutesKeptOverStepsAreNamed)
{
    const char* const tr = "*TR;\nTR 0 10m;\nPRINT (11) y, p;\nRUN;\n";
    const struct {
        const char* system;
        const char* warning;  // null: none
    } cases[] = {
        {"p = EXP(-100);\nBS1 y = 1 + p;\n", "EXP(-100) is evaluated at -100, outside -80 to 80: the value used, "
                                            "1.805e-035, is not the function's"},
        {"p = -100;\nBS1 y = EXP(p)*(1 + time);\n", "EXP(p) is evaluated at -100, outside -80 to 80"},
        {"p = 1;\nE1 s = 5*(1 + time);\nR1 s, y = 1k;\nJ1 y = 1E-14*EXP(V.y/0.025);\n", nullptr},
        {"p = 1;\nE1 s = 5*(1 + time);\nR1 s, y = 1k;\nJ1 y = 1E-14*EXP(V.y/0.025)*p;\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        const int code = Solve(std::string("*:kept\n*SYSTEM;\n") + c.system + tr + "*END;\n");
        EXPECT_EQ(code, c.warning ? 2 : 0) << listing;
        EXPECT_EQ(Count("?Warning: "), c.warning ? 1u : 0u) << listing;
        if (c.warning) {
            EXPECT_TRUE(Lists(std::string("?Warning: ") + c.warning)) << listing;
        }
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        EXPECT_EQ(tables[0].size(), 11u) << listing;
    }
}

// A control parameter outside its limits refuses the run with an error that
// names it and its range, sets nothing, and leaves the next RUN to run.
TEST_F(TransientRuns, ControlParametersOutsideTheirRangesAreRefused)
{
    const struct {
        const char* analysis;
        const char* parameters;
        const char* error;  // empty: the run is made
        // Order 1 at steps of tau cannot meet EPS = 1E-9: V.C1 lists 0.375
        // at 1 ms for 0.432, and both runs warn.
        bool warns = false;
    } cases[] = {
        {"TR 0 5m;", "EPS = 0", "RUN EPS = 0 is outside the range of EPS, from 1e-15 to 0.01"},
        {"TR 0 5m;", "EPS = 0.02", "RUN EPS = 0.02 is outside the range of EPS, from 1e-15 to 0.01"},
        {"DC;", "DCEPS = 1E-10", "RUN DCEPS = 1E-10 is outside the range of DCEPS, from 1e-09 to 0.01"},
        {"TR 0 5m;", "KMAX = 0", "RUN KMAX = 0 is outside the range of KMAX, from 1 to 6"},
        {"TR 0 5m;", "KMAX = 7", "RUN KMAX = 7 is outside the range of KMAX, from 1 to 6"},
        {"TR 0 5m;", "MAX = -5", "RUN MAX = -5 is outside the range of MAX, from 1 to 1.1e+101"},
        {"TR 0 5m;", "MIN = 5", "RUN MIN = 5 is outside the range of MIN, from 10 to 1e+100"},
        {"TR 0 5m;", "MAXIT = 0", "RUN MAXIT = 0 is outside the range of MAXIT, at least 1"},
        {"DC;", "DCMAXIT = -5", "RUN DCMAXIT = -5 is outside the range of DCMAXIT, at least 1"},
        {"TR 0 5m;", "FEPS = 1", "RUN FEPS = 1 is outside the range of FEPS, from 2 to 10"},
        {"TR 0 5m;", "C3 = 20", "RUN C3 = 20 is outside the range of C3, from 0.1 to 10"},
        {"TR 0 5m;", "CYCLE = 1", "RUN CYCLE = 1 is outside the range of CYCLE, at least 2"},
        {"TR 0 5m;", "WPRINT = 200", "RUN WPRINT = 200 is outside the range of WPRINT, from 30 to 120"},
        {"TR 0 5m;", "PIVOT = 2", "RUN PIVOT = 2 is outside the range of PIVOT, from 1e-30 to 1"},
        {"TR 0 5m;", "DAMP = -1", "RUN DAMP = -1 is outside the range of DAMP, at least 0"},
        {"TR 0 5m;", "EPS = 1E-9, KMAX = 1, MIN = 10, MAX = 1", "", true},
        {"TR 0 5m;", "KMAX = 6, MAXIT = 1E10, CYCLE = 1E300, WPRINT = 120", ""},
        {"DC;", "DCEPS = 0.01, DCMAXIT = 5", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.analysis) + " " + c.parameters);
        const bool refused = *c.error != '\0';
        // The second RUN goes on with the defaults the first left in place.
        const int code = Solve(std::string(kCircuit) + "*TR;\n" + c.analysis + "\nPRINT (6) V.C1;\nRUN " +
                               c.parameters + ";\nRUN;\n*END;\n");
        EXPECT_EQ(code, refused ? 5 : c.warns ? 2 : 0) << listing;
        EXPECT_EQ(Count("!Error: "), refused ? 1u : 0u) << listing;
        EXPECT_EQ(Count("?Warning: Steps that could not be shortened to meet EPS = "), c.warns ? 2u : 0u) << listing;
        if (refused) {
            EXPECT_TRUE(Lists(std::string("!Error: ") + c.error + ": the run is not made\n")) << listing;
        }
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), refused ? 1u : 2u) << listing;
        // Static: 0.5 V; from rest towards it with tau = 0.5 ms.
        const bool transient = tables.back().back().size() == 2;
        EXPECT_NEAR(tables.back().back().back(), transient ? 0.5 * (1.0 - std::exp(-10.0)) : 0.5, 1e-3) << listing;
    }
}

TEST_F(TransientRuns, RangesNarrowerThanTheTimeResolutionStillEnd)
{
    // The minimal step span / MIN lies below the spacing of the doubles near
    // the start, so t + h == t: the run must still reach its end.
    const struct {
        const char* range;
        double start, end;
    } cases[] = {{"TR 1 1.000000000000001;", 1.0, 1.000000000000001},
                 {"TR 1E6 1.0000000000001E6;", 1e6, 1.0000000000001e6}};
    for (const auto& c : cases) {
        std::ofstream(Path("narrow.prb")) << kCircuit << "*TR;\n" << c.range << "\nPRINT V.C1;\nRUN;\n*END;\n";
        // Bounded, so that a run that never ends fails instead of hanging the suite.
        const int code =
            solver_run::RunProgram({"/usr/bin/timeout", "120", MORVEX_SOLVER_PROGRAM, Path("narrow.prb"), "--hidden"});
        ASSERT_EQ(code, 0) << c.range;
        listing = solver_run::ReadFile(Path("narrow.o"));
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_GE(tables[0].size(), 2u) << listing;
        // Over so short a span V.C1 rises at its initial slope of 1000 V/s;
        // steps of a few units of the time's last digit are only that exact.
        const double span = c.end - c.start;
        EXPECT_NEAR(tables[0].back()[1], 1000.0 * span, 0.02 * 1000.0 * span) << listing;
    }
}

// A ring of three resistor-transistor inverters of the shipped transistor
// submodel oscillates at 96.7606098 MHz: a classical Runge-Kutta integration
// of the same equations (every node holds a capacitor, so they form an ODE)
// with steps of 1, 0.5 and 0.25 ps agrees on it to 4e-11, and ngspice, given
// the same equations as behavioural sources, at RELTOL 1e-7 to 2e-6. Its edges
// are faster than the minimal step of 20 ps: the error of the frequency
// falls as EPS tightens only when steps there are still held to the error
// test. The listing's times have seven digits, good for 3e-6 over the 96
// periods of the second microsecond measured here. From the INIT values the
// start's steps at the minimal step are taken from their halves: over the
// first 0.5 ns x1 and b3 are listed within 1e-4 of their largest values off
// a run with steps of 1e-14 s (2.4e-3 and 4.3e-3 taken as they were), and at
// EPS 1e-4 the run is silent. From 1e-5 on, the one warning names them, x1
// missing EPS from the start's sixth step, at 0.12 ns.
TEST_F(TransientRuns, RingOscillatorFrequencyErrorFallsWithEps)
{
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "vexdesk" / "submodels" / "qnpn.mod", Path("qnpn.mod"));
    const char* const ring = "*:three-stage ring\n*SYSTEM;\nE1 vcc = 5;\n"
                             "RB1 x3, b1 = 470;\nQ1 > @QNPN x1, b1, 0;\nRC1 vcc, x1 = 220;\n"
                             "RB2 x1, b2 = 470;\nQ2 > @QNPN x2, b2, 0;\nRC2 vcc, x2 = 220;\n"
                             "RB3 x2, b3 = 470;\nQ3 > @QNPN x3, b3, 0;\nRC3 vcc, x3 = 220;\n*TR;\n"
                             "INIT x1 = 5, b1 = 0, x2 = 0.1, b2 = 0.75, x3 = 5, b3 = 0;\nTR 0 2u;\nPRINT x1;\n";
    constexpr double reference = 96.7606098e6;
    // The error bound of each EPS: ten times EPS, down to what the listing
    // resolves.
    const struct {
        const char* eps;
        double bound;
        bool warns;
    } cases[] = {{"1E-4", 1e-3, false}, {"1E-5", 1e-4, true}, {"1E-6", 1e-5, true}, {"1E-7", 3e-6, true}};
    double last = 1.0;
    for (const auto& c : cases) {
        ASSERT_EQ(Solve(std::string(ring) + "RUN EPS = " + c.eps + ";\n*END;\n", "ring"), c.warns ? 2 : 0) << c.eps;
        EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: " + std::string(c.warns ? "1" : "0"))) << listing;
        if (c.warns) {
            const std::size_t warning = listing.find("?Warning: Steps that could not be shortened to meet EPS = ");
            ASSERT_NE(warning, std::string::npos) << listing;
            const std::size_t first = listing.find(", the first at t = ", warning);
            ASSERT_NE(first, std::string::npos) << listing;
            EXPECT_LE(std::stod(listing.substr(first + 19, 12)), 2e-10) << listing;
        }
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        // Every accepted point is listed: the rising crossings of 2.5 V from
        // 1 us on, between the points about them.
        std::vector<double> crossings;
        const auto& rows = tables[0];
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (rows[i - 1][0] >= 1e-6 && rows[i - 1][1] < 2.5 && rows[i][1] >= 2.5)
                crossings.push_back(rows[i - 1][0] + (2.5 - rows[i - 1][1]) * (rows[i][0] - rows[i - 1][0]) /
                                                           (rows[i][1] - rows[i - 1][1]));
        ASSERT_GE(crossings.size(), 90u) << c.eps;
        const double frequency = static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
        const double error = std::fabs(frequency / reference - 1.0);
        EXPECT_LE(error, c.bound) << "EPS " << c.eps << ": " << frequency << " Hz";
        EXPECT_LT(error, last) << "EPS " << c.eps << ": the error did not fall";
        last = error;
    }
}

// x'' = -x from x = 1 at rest: x = cos t. Where MAX holds the step
// below what the error asks for, every estimate lies below its
// floor; their tie went to the lowest order, and a finer print grid listed
// a worse curve (backward Euler over every step: 4e-2 off at 1001 points,
// 5e-3 at 10001, against 5.6e-4 with free steps).
TEST_F(TransientRuns, StepsHeldByMaxAreAsAccurateAsFreeOnes)
{
    double free = 0.0;
    for (const auto& [print, run] : {std::pair{"", ""}, std::pair{"(1001) ", " MAX = 1000"},
                                     std::pair{"(10001) ", " MAX = 1E4"}}) {
        ASSERT_EQ(Solve(std::string("*:oscillator\n*SYSTEM;\nSYSVAR x, v;\n0 = VD.x - v;\n0 = VD.v + x;\n*TR;\n"
                                    "INIT x = 1;\nTR 0 10;\nPRINT ") +
                        print + "x;\nRUN" + run + ";\n*END;\n"),
                  0)
            << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        double worst = 0.0;
        for (const auto& row : tables[0])
            worst = std::max(worst, std::fabs(row[1] - std::cos(row[0])));
        if (*print == '\0')
            free = worst;
        EXPECT_LE(worst, free) << "PRINT " << print;
        EXPECT_LT(worst, 1e-3) << "PRINT " << print;
    }
}

// An RC from rest towards 1 V, tau = 1 s, over 5 s: the steps grow to the
// largest, 0.1 s, a print point's spacing. The rows between a step's ends
// came from the line between them, 7e-4 off whatever EPS; from the
// integration's own polynomial they are as good as its points.
TEST_F(TransientRuns, PrintPointsWithinAStepFollowTheIntegration)
{
    const struct {
        const char* eps;
        double bound;
    } cases[] = {{"1E-4", 5e-5}, {"1E-6", 5e-7}};
    for (const auto& c : cases) {
        ASSERT_EQ(Solve(std::string("*:rc\n*SYSTEM;\nE1 in = 1;\nR1 in, out = 1;\nC1 out = 1;\n*TR;\nTR 0 5;\n"
                                    "PRINT (51) out;\nRUN EPS = ") +
                        c.eps + ";\n*END;\n"),
                  0)
            << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_EQ(tables[0].size(), 51u) << listing;
        double worst = 0.0;
        for (const auto& row : tables[0])
            worst = std::max(worst, std::fabs(row[1] - (1.0 - std::exp(-row[0]))));
        EXPECT_LT(worst, c.bound) << "EPS " << c.eps;
    }
}

// x'' + 2 zeta x' + x = 1 from rest with zeta = 0.01: by t = 800 the ringing
// has fallen to e^-8 of its start. The print spacing holds the step at
// hw = 1, where the third to sixth orders grow such a mode; the error
// control held it at the amplitude its estimates allow, 2.6e-2 at EPS 1e-3
// and 2.7e-3 at 1e-4 over the last fifth of the run. At EPS 1e-5 the start
// from rest at the minimal step of 0.01 erred 5e-5 of the value a step,
// which the ringing carried (the row at t = 1 was 1.15e-4 off, 11 times EPS
// of the largest value by t = 3); taken from their halves the start's steps
// leave it 1.2e-6 off, and the run within 0.7 times EPS, silent.
TEST_F(TransientRuns, LightlyDampedRingingDiesAwayAsItsEquationsSay)
{
    const auto exact = RingingFromRest(0.01);
    for (const char* eps : {"1E-3", "1E-4", "1E-5"}) {
        const int code = Solve(std::string("*:ringing\n*SYSTEM;\nSYSVAR x, v;\n0 = VD.x - v;\n0 = VD.v + 0.02 * v + x - 1;\n"
                                           "*TR;\nTR 0 1000;\nPRINT (1001) x;\nRUN EPS = ") +
                               eps + ";\n*END;\n");
        ASSERT_TRUE(code == 0 || code == 2) << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_EQ(tables[0].size(), 1001u) << listing;
        double early = 0.0;
        double late = 0.0;
        for (const auto& row : tables[0]) {
            double& worst = row[0] < 800.0 ? early : late;
            worst = std::max(worst, std::fabs(row[1] - exact(row[0])));
        }
        // e^-8 of the start is 3.4e-4 at t = 800.
        EXPECT_LT(late, 1e-3) << "EPS " << eps;
        // Before, the error of a mode this lightly damped is what each step
        // leaves, summed over the steps of its decay time. Second order
        // throughout would end the ringing too, but damp the real one: 0.23
        // off at EPS 1e-3.
        EXPECT_LT(early, 100.0 * std::stod(eps)) << "EPS " << eps;
        // Silent at 1e-5, within EPS of x's largest value, 1.96.
        if (std::string(eps) == "1E-5") {
            EXPECT_LT(early, 1e-5 * 1.96);
        }
        // Warned only where the rows leave EPS of it: at 1e-3 the first
        // swing's steps leave them 1.05 times EPS off, which the error they
        // carry tells.
        EXPECT_EQ(code == 2, std::max(early, late) > std::stod(eps) * 1.96) << "EPS " << eps << "\n" << listing;
    }
}

// A series RLC of Q = 1e4 driven at its resonance, 1 kHz, for 1000 cycles:
// its damping ratio, 5e-5, is far below what the third and fourth orders
// add to an oscillation at the steps their error estimates allow, and far
// below what the fifth and sixth take away. The amplitude came out 21 %
// high, or 43 % low, depending on the print spacing. By the closed form
// from rest: q = -cos(wt) / (Rw) + e^(-at) (A cos(wd t) + B sin(wd t)).
TEST_F(TransientRuns, LightlyDampedResonanceKeepsItsAmplitude)
{
    const double r = 6.283185307179586e-4, l = 1e-3, c = 25.330295910584444e-6;
    const double w = 2.0 * M_PI * 1000.0;
    const double a = r / (2.0 * l);
    const double wd = std::sqrt(1.0 / (l * c) - a * a);
    const double first = 1.0 / (r * w), second = a * first / wd;
    const auto voltage = [&](double t) {
        return (-std::cos(w * t) / (r * w) +
                std::exp(-a * t) * (first * std::cos(wd * t) + second * std::sin(wd * t))) / c;
    };
    const auto current = [&](double t) {
        return std::sin(w * t) / r +
               std::exp(-a * t) * (-a * (first * std::cos(wd * t) + second * std::sin(wd * t)) -
                                   first * wd * std::sin(wd * t) + second * wd * std::cos(wd * t));
    };
    for (const char* print : {"1001", "4001"}) {
        ASSERT_EQ(Solve(std::string("*SYSTEM;\nE1 in = SIN(2PI * 1000 * time);\nR1 in, a = 6.283185307179586E-4;\n"
                                    "L1 a, b = 1m;\nC1 b = 25.330295910584444u;\n*TR;\nTR 0 1;\nPRINT (") +
                        print + ") b, I.L1;\nRUN;\n*END;\n"),
                  0)
            << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        // The amplitudes at the end: 2696 V and 429 A.
        double worstVoltage = 0.0, worstCurrent = 0.0;
        for (const auto& row : tables[0]) {
            worstVoltage = std::max(worstVoltage, std::fabs(row[1] - voltage(row[0])));
            worstCurrent = std::max(worstCurrent, std::fabs(row[2] - current(row[0])));
        }
        EXPECT_LT(worstVoltage, 2e-3 * 2696.0) << "PRINT " << print;
        EXPECT_LT(worstCurrent, 2e-3 * 429.0) << "PRINT " << print;
    }
}

// x'' + 2 zeta x' + x = 1 from rest over 1000 s: the ringing has died to
// e^-5 of the step by t = 100 / zeta. Its bound on the steps spends EPS over
// the span's radians as a share of the ringing's amplitude; taken as a share
// of the whole scale, it held the steps as short over the 900 s of rest
// (4374 and 6864 steps for the same rows). Without the bound the rows were
// 4.7e-3 and 9.9e-3 off. Once the ringing is within EPS of the scale, an
// order that damps it errs by no more than that: bounding those orders on
// to where the frequency is lost took 812 and 1525 steps (705 and 1329
// now), and the rows past t = 300 stay within EPS.
TEST_F(TransientRuns, RingingThatDiesAwayBoundsTheStepsOnlyWhileItLasts)
{
    struct Case {
        double zeta;
        double error;  // the rows' largest distance from the closed form
        long steps;
    };
    for (const Case& c : {Case{0.05, 2e-3, 760}, Case{0.025, 3e-3, 1420}}) {
        const auto exact = RingingFromRest(c.zeta);
        ASSERT_EQ(Solve("*SYSTEM;\nSYSVAR x, v;\n0 = VD.x - v;\n0 = VD.v + " + std::to_string(2.0 * c.zeta) +
                        " * v + x - 1;\n*TR;\nTR 0 1000;\nPRINT (1001) x;\nRUN;\n*END;\n"),
                  0)
            << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_EQ(tables[0].size(), 1001u) << listing;
        double worst = 0.0;
        double late = 0.0;
        for (const auto& row : tables[0]) {
            const double error = std::fabs(row[1] - exact(row[0]));
            worst = std::max(worst, error);
            if (row[0] > 300.0)
                late = std::max(late, error);
        }
        EXPECT_LT(worst, c.error) << "zeta " << c.zeta;
        // EPS (5e-4) of x's scale, its overshoot to about 1.9
        EXPECT_LT(late, 5e-4 * 1.9) << "zeta " << c.zeta;
        EXPECT_LT(StepCount(), c.steps) << "zeta " << c.zeta;
    }
}

// A ladder of 30 RC sections (R = C = 1) driven by a trapezoid: up in 10 s,
// held for 3000 s, down in 10 s. After the fall the order swung between 1
// and 2 at every step, each first-order step spending the whole tolerance,
// and the far end was 3e-3 off for hundreds of seconds. The closed form:
// the ladder's modes are sin((2k - 1) pi j / 61), j = 1 .. 30, of rates
// 2 - 2 cos((2k - 1) pi / 61), each driven by the four ramps of the source.
TEST_F(TransientRuns, OrderHoldsAfterAnEdgeInsteadOfSwingingToTheFirst)
{
    constexpr int sections = 30;
    constexpr double rise = 10.0;
    constexpr double hold = 3000.0;
    std::string text = "*:ladder\n*SYSTEM;\npls / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 10, TT = 3000, TF = 10, "
                       "P = 1E9;\nE1 n0 = pls(time);\n";
    for (int i = 1; i <= sections; ++i)
        text += "R" + std::to_string(i) + " n" + std::to_string(i - 1) + ", n" + std::to_string(i) + " = 1;\nC" +
                std::to_string(i) + " n" + std::to_string(i) + " = 1;\n";
    const int probes[] = {1, 3, sections};
    ASSERT_EQ(Solve(text + "*TR;\nTR 0 1E4;\nPRINT (1001) n1, n3, n30;\nRUN;\n*END;\n"), 0) << listing;
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_EQ(tables[0].size(), 1001u) << listing;
    const double pi = std::acos(-1.0);
    const auto mode = [&](int k, int j) { return std::sin((2 * k - 1) * pi * j / (2 * sections + 1)); };
    const struct {
        double start, slope;
    } ramps[] = {{0.0, 1.0 / rise}, {rise, -1.0 / rise}, {rise + hold, -1.0 / rise}, {2 * rise + hold, 1.0 / rise}};
    const auto exact = [&](int j, double t) {
        double v = 0.0;
        for (int k = 1; k <= sections; ++k) {
            const double a = 2.0 - 2.0 * std::cos((2 * k - 1) * pi / (2 * sections + 1));
            double norm = 0.0;
            for (int i = 1; i <= sections; ++i)
                norm += mode(k, i) * mode(k, i);
            double y = 0.0;
            for (const auto& r : ramps)
                if (t > r.start)
                    y += r.slope * ((t - r.start) / a - (1.0 - std::exp(-a * (t - r.start))) / (a * a));
            v += mode(k, j) * mode(k, 1) / norm * y;
        }
        return v;
    };
    // The rows at the source's corners lean on the steps across them: those
    // within 100 s of one are left out.
    double worst = 0.0;
    for (const auto& row : tables[0]) {
        const double t = row[0];
        if (t < rise + 100.0 || std::fabs(t - rise - hold) < 100.0)
            continue;
        for (std::size_t p = 0; p < std::size(probes); ++p)
            worst = std::max(worst, std::fabs(row[p + 1] - exact(probes[p], t)));
    }
    EXPECT_LT(worst, 5e-4);
}

// The three-stage ring with 200001 print points over 2 us: a print spacing,
// 10 ps, finer than the minimal step, 20 ps. Steps held at it were counted
// as ones the control asked for below the minimal step, and the run stopped
// after 28 ns with the error that it needed them again and again; later
// they kept the error test leading the steps below the minimal step for the
// rest of the run, 199,609 steps. The print spacing holds no step: the steps
// are about the span's minimal ones, as at PRINT (100001), and the frequency
// is within EPS. The one warning names a step across an edge at 98.2 ns:
// from the nodes as listed at 98 ns, a run with steps of 1e-14 s lists them
// up to 1.05e-3 of 5 V away from the rows over the next 0.5 ns.
TEST_F(TransientRuns, APrintSpacingFinerThanTheMinimalStepRunsToTheEnd)
{
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "vexdesk" / "submodels" / "qnpn.mod", Path("qnpn.mod"));
    ASSERT_EQ(Solve("*:three-stage ring\n*SYSTEM;\nE1 vcc = 5;\nRB1 x3, b1 = 470;\nQ1 > @QNPN x1, b1, 0;\n"
                    "RC1 vcc, x1 = 220;\nRB2 x1, b2 = 470;\nQ2 > @QNPN x2, b2, 0;\nRC2 vcc, x2 = 220;\n"
                    "RB3 x2, b3 = 470;\nQ3 > @QNPN x3, b3, 0;\nRC3 vcc, x3 = 220;\n*TR;\n"
                    "INIT x1 = 5, b1 = 0, x2 = 0.1, b2 = 0.75, x3 = 5, b3 = 0;\nTR 0 2u;\nPRINT (200001) x1;\n"
                    "RUN;\n*END;\n",
                    "ring"),
              2)
        << listing.substr(std::min(listing.find("!Error"), listing.size()), 400);
    EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 1")) << listing;
    EXPECT_TRUE(Lists("?Warning: Steps that could not be shortened to meet EPS = 5e-004: ")) << listing;
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u);
    const auto& rows = tables[0];
    ASSERT_EQ(rows.size(), 200001u);
    // The frequency of the rising crossings of 2.5 V over the second
    // microsecond, against the ring's 96.7606098 MHz.
    std::vector<double> crossings;
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i - 1][0] >= 1e-6 && rows[i - 1][1] < 2.5 && rows[i][1] >= 2.5)
            crossings.push_back(rows[i - 1][0] +
                                (2.5 - rows[i - 1][1]) * (rows[i][0] - rows[i - 1][0]) / (rows[i][1] - rows[i - 1][1]));
    ASSERT_GE(crossings.size(), 90u);
    const double frequency = static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
    EXPECT_NEAR(frequency / 96.7606098e6, 1.0, 5e-4);
    ASSERT_GE(StepCount(), 0) << listing;
    EXPECT_LT(StepCount(), 101000) << listing.substr(listing.find("Statistics: "), 120);
}

// A 21-transistor op-amp as a follower, from its operating point but for
// the supplies, which switch on at the start. A step's iterates that were
// rejected raised the scales its errors are measured against (to 1e8 V at
// the first step here), so the error test no longer held those nodes: at a
// coarse print spacing the run went off to 8 V and crawled. The listing
// agrees at any print spacing, within the 0.43 to 2.46 V of ngspice from the
// same start.
TEST_F(TransientRuns, RejectedStepsLeaveTheErrorScalesAsTheyWere)
{
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "examples" / "npn.mod", Path("npn.mod"));
    std::ofstream(Path("pnp.mod"))
        << ":: npn.mod with every junction turned round\nPNP c, b, e / BF = 100, BR = 1, IS = 10f, VT = 25.9m;\n"
           "Jeb e, b = IS / BF * (EXP((V.e - V.b) / VT) - 1);\nJcb c, b = IS / BR * (EXP((V.c - V.b) / VT) - 1);\n"
           "Jec e, c = BF * I.Jeb - BR * I.Jcb;\nCeb e, b = 10p;\nEO@;\n";
    const std::string opamp =
        "*:op-amp follower\n*SYSTEM;\nEsp vp = 15;\nEsn vn = -15;\nEsi inp = 1.0;\nRbias vp, nb = 39000;\n"
        "Qb1 > @ NPN nb, nb, vn;\nQ10 > @ NPN tail, nb, vn;\nQ11 > @ NPN o2l, nb, vn;\nRcb1 vp, ncb = 10000;\n"
        "Rcb2 ncb = 10000;\nQ1 > @ NPN c1a, out, tail;\nQ2 > @ NPN c2a, inp, tail;\nQ15 > @ NPN c1, ncb, c1a;\n"
        "Q16 > @ NPN o1, ncb, c2a;\nQ3 > @ PNP c1, c1, vp;\nQ4 > @ PNP o1, c1, vp;\nR12 vp, o1b = 33000;\n"
        "Q12 > @ PNP vn, o1, o1b;\nR5 vp, e5 = 100;\nQ5 > @ PNP o2h, o1b, e5;\nCc o1, o2h = 3e-11;\n"
        "Q8 > @ NPN o2h, o2h, d1;\nQ9 > @ NPN d1, d1, d2;\nQ19 > @ NPN d2, d2, d3;\nQ20 > @ NPN d3, d3, o2l;\n"
        "Q17 > @ NPN vp, o2h, dh;\nQ6 > @ NPN vp, dh, eh;\nRdh dh, out = 1000;\nRe6 eh, out = 10;\n"
        "Q18 > @ PNP vn, o2l, dl;\nQ7 > @ PNP vn, dl, el;\nRdl out, dl = 1000;\nRe7 out, el = 10;\n"
        "Q13 > @ NPN o2h, eh, out;\nQ14 > @ PNP o2l, el, out;\nRL out = 2000;\n*TR;\n"
        "INIT nb = -14.3521, tail = 0.370577, o2l = -0.281527, ncb = 7.46419, c1a = 6.83453, out = 1.00049, "
        "c2a = 6.83502, c1 = 14.3709, o1 = 13.7141, o1b = 14.2783, e5 = 14.9262, o2h = 2.30806, d1 = 1.66066, "
        "d2 = 1.01327, d3 = 0.365869, dh = 1.66264, eh = 1.00952, dl = 0.362741, el = 0.996254;\nTR 0 1u;\n";
    std::vector<std::vector<std::vector<double>>> listed;
    for (const int points : {11, 101, 2001}) {
        std::ofstream(Path("opamp.prb")) << opamp << "PRINT (" << points << ") out;\nRUN;\n*END;\n";
        // Bounded, so that a run that crawls fails instead of holding up the suite.
        ASSERT_EQ(solver_run::RunProgram({"/usr/bin/timeout", "120", MORVEX_SOLVER_PROGRAM, Path("opamp.prb"),
                                          "--hidden"}),
                  0)
            << points;
        listing = solver_run::ReadFile(Path("opamp.o"));
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_EQ(tables[0].size(), static_cast<std::size_t>(points)) << listing;
        for (const auto& row : tables[0]) {
            EXPECT_GT(row[1], 0.43) << points << " points, at " << row[0];
            EXPECT_LT(row[1], 2.46) << points << " points, at " << row[0];
        }
        listed.push_back(tables[0]);
    }
    // The rows of 0 to 0.9 us, before the first spike, at the coarsest
    // spacing, within the error EPS (5e-4) allows the output (1 V): the
    // largest, 1.2 mV, just after its fall at 0.48 us, 0.04 mV at EPS 1E-6.
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_NEAR(listed[1][i * 10][1], listed[0][i][1], 2.5e-3) << listed[0][i][0];
        EXPECT_NEAR(listed[2][i * 200][1], listed[0][i][1], 2.5e-3) << listed[0][i][0];
    }
}

// Every node driven by a source to e^(t/N) and one source to their product,
// e^t. The jump of the first step from zero, extrapolated, doubles each node
// at the next prediction, where the product's derivatives are 2^(N-1) beside
// ones: from 48 factors on the pivot rule refused that matrix.
TEST_F(TransientRuns, ProductOfManyDrivenNodesFollowsItsClosedForm)
{
    for (const int factors : {48, 100}) {
        std::string problem = "*:product\n*SYSTEM;\n";
        std::string product;
        for (int k = 1; k <= factors; ++k) {
            const std::string node = "n" + std::to_string(k);
            problem += "E" + std::to_string(k) + " " + node + " = EXP(time / " + std::to_string(factors) + ");\n";
            product += (k > 1 ? " * " : "") + node;
        }
        problem += "E0 p = " + product + ";\nRP p = 1;\n*TR;\nTR 0 1;\nPRINT (11) p;\nRUN;\n*END;\n";
        ASSERT_EQ(Solve(problem), 0) << factors << "\n" << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_EQ(tables[0].size(), 11u) << listing;
        // The first row is the start, from unset values.
        for (std::size_t i = 1; i < tables[0].size(); ++i) {
            const double t = tables[0][i][0];
            EXPECT_NEAR(tables[0][i][1] / std::exp(t), 1.0, 1e-3) << factors << " factors at " << t;
        }
    }
}

// The first row of a transient lists the outputs of the blocks as their
// equations give them from the values the run starts from, beside those
// values: a pendulum's height from its angle, a tank's level from its
// pressure (and so its MIN), a loop of blocks, an implicit block from its
// INIT value, a derivative of time alone, a derivative of the tank's level
// at the slope its inflow gives. When a second run goes on, an output that
// reads derivatives keeps the last one.
TEST_F(TransientRuns, FirstRowListsTheBlockOutputsTheStartGives)
{
    ASSERT_EQ(Solve("*:start\n*SYSTEM;\nSYSVAR phi, omega;\n0 = VD.phi - omega;\n"
                    "0 = VD.omega + 0.2*omega + 9.81/0.5*SIN(phi);\nBS1 height = 0.5*(1 - COS(phi));\n"
                    "J1 0, tank = 1m;\nC1 tank = 0.5/9810;\nR1 tank = 1MEG;\nBS2 level = tank/9810;\n"
                    "BD2 rate = level;\nBS3 e = 1 - u;\nBS4 u = 2*e;\nBO1 r = r*r - 4;\nBD1 s = SIN(2PI*time);\n"
                    "*TR;\nINIT phi = 0.5, tank = 10k, r = 1;\nTR 0 1;\n"
                    "PRINT (3) height, level, e, u, r, s, rate;\nRUN WPRINT = 120;\nTR 1 2;\nRUN;\n*END;\n"),
              0)
        << listing;
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 2u) << listing;
    ASSERT_EQ(tables[0].size(), 3u) << listing;
    const std::vector<double>& start = tables[0][0];
    const double expected[] = {0.0, 0.5 * (1 - std::cos(0.5)), 10e3 / 9810, 1.0 / 3, 2.0 / 3, 2.0,
                               2 * 3.141592653589793, (1e-3 - 10e3 / 1e6) / 0.5};
    for (std::size_t i = 0; i < start.size(); ++i)
        EXPECT_NEAR(start[i], expected[i], 1e-6 * std::max(1.0, std::fabs(expected[i]))) << "column " << i;
    // The MIN row holds the level's least listed value, no longer a 0 at
    // the start.
    const std::size_t min = listing.find("      MIN      ");
    ASSERT_NE(min, std::string::npos) << listing;
    std::istringstream minima(listing.substr(min + 9, listing.find('\n', min) - min - 9));
    std::vector<double> least;
    for (double v = 0; minima >> v;)
        least.push_back(v);
    ASSERT_EQ(least.size(), 7u) << listing;
    EXPECT_EQ(least[1], std::min({tables[0][0][2], tables[0][1][2], tables[0][2][2]})) << listing;
    EXPECT_GT(least[1], 0.9) << listing;
    // The rate (-9 mA / 0.5 m2, less as the level falls) goes on where the
    // first run ended.
    EXPECT_NEAR(tables[0][2][7], -0.018, 0.001) << listing;
    EXPECT_EQ(tables[1][0][7], tables[0][2][7]) << listing;

    // A charged capacitor behind a resistor from a source: y starts at
    // (E - v0)/(R C), in either direction. The source's node, unset at the
    // start, jumps to E there, where it has no derivative: z keeps 0, which
    // a constant source's node also has. After a RESET the start is fresh
    // again.
    for (const double v0 : {2.0, 25.0}) {
        const std::string init = "INIT b = " + std::to_string(v0) + ";\n";
        ASSERT_EQ(Solve("*:rc\n*SYSTEM;\nE1 a = 10;\nR1 a, b = 1k;\nC1 b = 1u;\nBD1 y = V.C1;\nBD2 z = V.a;\n"
                        "*TR;\n" + init + "TR 0 10m;\nPRINT (3) y, z;\nRUN;\nRESET;\n" + init + "RUN;\n*END;\n"),
                  0)
            << listing;
        const auto rc = Tables(listing);
        ASSERT_EQ(rc.size(), 2u) << listing;
        for (const auto& table : rc) {
            ASSERT_EQ(table.size(), 3u) << listing;
            EXPECT_NEAR(table[0][1], (10.0 - v0) / 1e-3, 1e-6 * std::fabs(10.0 - v0) / 1e-3) << listing;
            EXPECT_EQ(table[0][2], 0.0) << listing;
        }
    }
}

// The two trial steps that find the start's derivatives for a BD block are
// put back with whatever their evaluations reported: here the capacitor's
// current of the trials, 5 V over a trial's step, takes the root of a
// negative number, which the run never meets.
TEST_F(TransientRuns, TrialStepsOfTheFirstRowLeaveNoMessages)
{
    const std::string system = "*:trial\n*SYSTEM;\nE1 a = 5;\nC1 a = 1u;\nR9 z = 1k;\n"
                               "J9 z = 1e-6*SQRT(1E3 - ABS(I.C1));\n";
    for (const bool derivative : {false, true}) {
        SCOPED_TRACE(derivative);
        const std::string block = derivative ? "BD1 y = V.a;\n" : "";
        ASSERT_EQ(Solve(system + block + "*TR;\nTR 0 1m;\nPRINT (3) a, z;\nRUN;\n*END;\n"), 0) << listing;
        EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 0")) << listing;
        EXPECT_FALSE(Lists("Domain error")) << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_EQ(tables[0].size(), 3u) << listing;
        // z = -1k * 1u * sqrt(1000) once the capacitor is charged.
        EXPECT_NEAR(tables[0][2][2], -1e-3 * std::sqrt(1e3), 1e-8) << listing;
    }
}

// Held messages are dropped with their counts, or written in their place
// when kept; holds nest.
TEST(HeldMessages, DroppedUnlessKept)
{
    std::ostringstream text;
    qor_solver::COutput output(text, false);
    output.WriteText("before\n");
    {
        const qor_solver::CHeldMessages outer(&output);
        output.WriteError("dropped");
        {
            qor_solver::CHeldMessages inner(&output);
            output.WriteMessage(6);
            inner.Keep();
        }
    }
    {
        qor_solver::CHeldMessages kept(&output);
        output.WriteMessage(22).Arg(std::string("SQRT"));
        {
            const qor_solver::CHeldMessages inner(&output);
            output.WriteWarning("dropped too");
        }
        kept.Keep();
    }
    output.WriteText("after\n");
    EXPECT_EQ(text.str(), "before\n!Run-time error: Domain error in function 'SQRT'\nafter\n");
    EXPECT_EQ(output.GetErrorCount(), 1);
    EXPECT_EQ(output.GetWarningCount(), 0);
}

// An attempt held by hand inside a scoped hold, as SolvePoint holds its
// attempts and ends them (once more, whatever way it leaves), puts back the
// scope's hold when it ends: what follows it and what it held, released,
// stay in the scope, and leave with it or are dropped with it. Scopes within
// the scope keep or drop their own, each attempt ending into its own scope.
TEST(HeldMessages, AttemptsEndedInsideScopesStayInThem)
{
    using qor_solver::CHeldMessages;
    using qor_solver::COutput;
    // An attempt as SolvePoint makes one: held, ended, released, ended again.
    const auto attempt = [](COutput& output, const std::string& name) {
        COutput::HeldMessages held;
        output.Hold(&held);
        output.WriteWarning(name);
        EXPECT_EQ(output.Hold(nullptr), &held);
        output.WriteText(name + " ended\n");
        output.Release(held);
        output.Hold(nullptr);
    };
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        std::ostringstream text;
        COutput output(text, false);
        output.WriteText("before\n");
        {
            CHeldMessages outer(&output);
            attempt(output, "first");
            {
                const CHeldMessages dropped(&output);
                attempt(output, "dropped");
            }
            {
                CHeldMessages kept(&output);
                attempt(output, "kept");
                kept.Keep();
            }
            output.WriteText("last\n");
            EXPECT_EQ(text.str(), "before\n");
            EXPECT_EQ(output.GetWarningCount(), 0);
            if (keep)
                outer.Keep();
        }
        attempt(output, "after");
        const std::string within = keep ? "first ended\n?Warning: first\nkept ended\n?Warning: kept\nlast\n" : "";
        EXPECT_EQ(text.str(), "before\n" + within + "after ended\n?Warning: after\n");
        EXPECT_EQ(output.GetWarningCount(), keep ? 3 : 1);
    }
}

// More algebraic block outputs than a full matrix would be made for: the
// first row (and the MIN row) still lists what the start gives, for blocks
// side by side and for a chain in which each reads the one before.
TEST_F(TransientRuns, FirstRowSolvesManyBlockOutputs)
{
    for (const bool chain : {false, true}) {
        SCOPED_TRACE(chain);
        std::string problem = "*:blocks\n*SYSTEM;\nE1 a = 3;\nR1 a = 1k;\n";
        constexpr int Blocks = 1001;
        for (int k = 0; k < Blocks; ++k) {
            const std::string y = "y" + std::to_string(k);
            problem += "BS" + std::to_string(k) + " " + y + " = " +
                       (chain && k > 0 ? "0.5*y" + std::to_string(k - 1) + " + 1" : std::string("2*V.a")) + ";\n";
        }
        problem += "*TR;\nINIT a = 3;\nTR 0 1m;\nPRINT (3) y0, y1000;\nRUN;\n*END;\n";
        ASSERT_EQ(Solve(problem), 0) << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_EQ(tables[0].size(), 3u) << listing;
        // A chain halves the distance to 2 at every block.
        const double last = chain ? 2.0 + 4.0 * std::pow(0.5, 1000) : 6.0;
        for (const auto& row : tables[0]) {
            EXPECT_NEAR(row[1], 6.0, 1e-9) << listing;
            EXPECT_NEAR(row[2], last, 1e-9) << listing;
        }
        EXPECT_TRUE(Lists("      MIN        6.000000e+000  " + std::string(chain ? "2" : "6") + ".000000e+000\n"))
            << listing;
    }
}

// The time derivative of a conductance's current G v is G v'; a capacitor's
// C v' would need v'', which the integration does not hold: a warning and 0,
// never a value made of the Newton corrections alone.
TEST_F(TransientRuns, TimeDerivativesOfCurrents)
{
    const double pi = 3.141592653589793;
    const double omega = 2 * pi * 1e3;
    ASSERT_EQ(Solve("*:derivatives\n*SYSTEM;\nE1 a = SIN(2PI*1k*time);\nC1 a = 1u;\nG1 a = 1m;\n"
                    "BD1 y = I.C1;\nBD2 z = I.G1;\n*TR;\nTR 0 1m;\nPRINT (9) y, z;\nRUN;\n*END;\n"),
              2)
        << listing;
    EXPECT_TRUE(Lists("'I.C1': cannot evaluate higher derivatives, assuming zero")) << listing;
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_EQ(tables[0].size(), 9u) << listing;
    for (const auto& row : tables[0])
        EXPECT_EQ(row[1], 0.0) << "at " << row[0];
    // The first row precedes every derivative.
    for (std::size_t i = 1; i < tables[0].size(); ++i) {
        const double t = tables[0][i][0];
        EXPECT_NEAR(tables[0][i][2], 1e-3 * omega * std::cos(omega * t), 0.02 * 1e-3 * omega) << "at " << t;
    }
}

TEST(IntegrationStatistics, FormatListsTheIterationsTwice)
{
    qor_solver::IntegrationStatistics statistics;
    statistics.steps = 12;
    statistics.rejected = 3;
    statistics.iterations = 17;
    statistics.stepsPerOrder = {1, 2, 3, 4, 2, 0};
    statistics.iterationsInStep = 2;
    statistics.step = 2.5e-4;
    statistics.order = 4;
    statistics.relativeError = 0.5;
    statistics.belowMinimal = 5;
    EXPECT_EQ(qor_solver::FormatIntegrationStatistics(statistics),
              "Steps:12\nRejected:3\nIterations:17\nIterations:17\nSteps below the minimal step:5\n"
              "Orders:1:2:3:4:2:0\nIterations in this step:2\n"
              "Relative error in this iteration:0.5\nStep:2.5e-004\nOrder:4\n\n");
    // The line stays at 0: the debugger keeps the rows of its first reply.
    statistics.belowMinimal = 0;
    EXPECT_NE(qor_solver::FormatIntegrationStatistics(statistics).find("\nSteps below the minimal step:0\n"),
              std::string::npos);
}

// A run controller whose progress report asks to stop after a few steps.
class StoppingCommunicator : public qor_solver::CCommunicator {
public:
    using CCommunicator::CCommunicator;
    bool ReportProgress(int, bool) override { return ++reports > 5; }
    int reports = 0;
};

TEST(TransientInterrupt, TableIsClosedBeforeTheInterruptLeaves)
{
    CProblemInfo* problem = ParseProblemText(std::string(kCircuit) + "*TR;\nTR 0 1m;\nPRINT V.C1;\nRUN;\n*END;\n",
                                             "/tmp/p.prb");
    std::ostringstream stream;
    {
        qor_solver::COutput output(stream, false);
        qor_solver::CSolverDatabase database(&output, problem);
        ASSERT_TRUE(database.Build());
        qor_solver::SolverOptions options;
        StoppingCommunicator communicator(&options, &output, &database, nullptr);
        EXPECT_THROW(communicator.Run(), qor_utils::user_interrupt);
        output.WriteText("");
    }
    problem->SafeDelete();
    const std::string listing = stream.str();
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    EXPECT_EQ(tables[0].size(), 6u) << listing;
    EXPECT_NE(listing.find("      MAX  "), std::string::npos) << listing;
    EXPECT_NE(listing.find("Statistics: 5 steps, 0 rejected steps, "), std::string::npos) << listing;
}

// A peer that answers the debug loop from a script (0, run freely, when the
// script is done) and notes where it was asked.
class ScriptedPeer : public qor_solver::CCommunicator {
public:
    using CCommunicator::CCommunicator;
    bool IsConnected() override { return true; }
    double DebugCommandLoop(qor_solver::ICommDataInterface& data, qor_solver::COutput&, bool finished) override
    {
        calls.push_back({data.GetIndependentVariableValueRef(), finished});
        if (script.empty())
            return 0.0;
        const double next = script.front();
        script.erase(script.begin());
        return next;
    }
    struct Call {
        double t;
        bool finished;
    };
    std::vector<double> script;
    std::vector<Call> calls;
};

TEST(TransientDebugger, TargetsFollowTheDebugLoop)
{
    struct Case {
        bool debug;
        std::vector<double> script;
        std::vector<double> times;  // of the calls before the final one
    };
    // hmin = 2 / 1e5. Without --debug the first target is start + hmin; "run
    // 0.5" moves it by 0.5. With --debug the loop comes before the first
    // iteration, "step" after the next step, then it runs freely.
    const Case cases[] = {
        {false, {0.5, 0.0}, {2e-5, 0.50002}},
        {false, {}, {2e-5}},
        {true, {1e-100, 0.0}, {2e-5, 2e-5}},
    };
    for (const Case& c : cases) {
        CProblemInfo* problem =
            ParseProblemText(std::string(kCircuit) + "*TR;\nTR 0 2;\nPRINT V.C1;\nRUN;\n*END;\n", "/tmp/p.prb");
        std::ostringstream stream;
        {
            qor_solver::COutput output(stream, false);
            qor_solver::CSolverDatabase database(&output, problem);
            ASSERT_TRUE(database.Build());
            qor_solver::SolverOptions options;
            options.debug = c.debug;
            ScriptedPeer peer(&options, &output, &database, nullptr);
            peer.script = c.script;
            // The end of a debugged run ends the solve.
            EXPECT_THROW(peer.Run(), qor_utils::user_interrupt);
            ASSERT_EQ(peer.calls.size(), c.times.size() + 1);
            for (std::size_t i = 0; i < c.times.size(); ++i) {
                EXPECT_NEAR(peer.calls[i].t, c.times[i], 1e-12) << i;
                EXPECT_FALSE(peer.calls[i].finished);
            }
            EXPECT_EQ(peer.calls.back().t, 2.0);
            EXPECT_TRUE(peer.calls.back().finished);
        }
        problem->SafeDelete();
    }
}

// A sine far faster than the minimal step needs steps below it throughout:
// the run stops soon with an error that names the time, the minimal step
// and what to change (over 1 ms, the MIN whose steps follow the sine),
// keeping its rows, and counts those steps. Over 1 s
// its 1E9 periods need more steps than a run can take, which is said. CYCLE
// bounds the steps when given: 10 end the run early, a million let the
// 1 GHz sine through 2 us, where the output is the average 0 within
// the ripple 1 / (2 pi 1E9 * 1u). Its start, at the minimal step of 50 steps
// a period, is taken from its halves: the rows are within EPS of the closed
// form (the row at 0.5 us was 3e-6 V off, 2 % of the largest output), and the
// run is silent. At 2 GHz, 25 steps a period, the start still misses EPS
// (the row at 1 ns 4.3e-7 V off, 0.6 % of the largest): the run warns of
// those steps.
TEST_F(TransientRuns, StepsBelowTheMinimalStepAreBounded)
{
    const auto problem = [](const std::string& span, const std::string& run, const std::string& frequency = "1E9") {
        return "*SYSTEM;\nE1 a = SIN(2PI*" + frequency + "*time);\nR1 a, b = 1k;\nC1 b = 1n;\n*TR;\nTR 0 " + span +
               ";\nPRINT (5) a, b;\nRUN" + run + ";\n*END;\n";
    };
    const struct {
        const char* span;
        const char* advice;
    } spans[] = {
        {"1m", "a quarter of the period of a sine of the time: RUN MIN = 1E8 lets them follow it\n"},
        {"1", "more than a run can take: run a shorter span"},
    };
    for (const auto& [span, advice] : spans) {
        SCOPED_TRACE(span);
        EXPECT_EQ(Solve(problem(span, "")), 5) << listing;
        EXPECT_EQ(FirstMissingInOrder({"!Error: The run stopped at t = ", ": it needed steps below the minimal step ",
                                       "again and again", advice, "steps below the minimal step\n"}),
                  "")
            << listing;
        EXPECT_EQ(Count("!Error:"), 1u) << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        EXPECT_GE(tables[0].size(), 1u) << listing;
    }
    EXPECT_EQ(Solve(problem("1m", " CYCLE = 10")), 5) << listing;
    EXPECT_TRUE(Lists("having taken the 10 steps that RUN CYCLE allows: raise CYCLE to allow more")) << listing;
    EXPECT_TRUE(Lists("Statistics: 10 steps,")) << listing;
    EXPECT_EQ(Solve(problem("2u", " CYCLE = 1E6")), 0) << listing;
    {
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        const double w = 2.0 * M_PI * 1e9;
        const double a = w * 1e-6;
        const auto exact = [&](double t) {
            return (std::sin(w * t) - a * std::cos(w * t) + a * std::exp(-t / 1e-6)) / (1.0 + a * a);
        };
        double largest = 0.0;
        for (int i = 0; i <= 200000; ++i)
            largest = std::max(largest, std::fabs(exact(i * 1e-11)));
        for (const auto& row : tables[0])
            EXPECT_NEAR(row[2], exact(row[0]), 5e-4 * largest) << "t = " << row[0];
    }
    EXPECT_EQ(Solve(problem("2u", " CYCLE = 1E6", "2E9")), 2) << listing;
    EXPECT_FALSE(Lists("Error")) << listing;
    EXPECT_EQ(Count("?Warning: Steps that could not be shortened to meet EPS"), 1u) << listing;
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_EQ(tables[0].size(), 5u) << listing;
    EXPECT_NEAR(tables[0].back()[2], 0.0, 2e-3) << listing;
}

// A source stepping from 4 V to -1 V through 1k into J = 1m * SQRT(V + 1.001):
// the solution stays inside the root's domain, at V + 1.001 = u with
// u + SQRT(u) = 0.001 after the step, but an iterate of the step across the
// jump leaves it. The step is cut and retaken, and the domain error it met is
// no message of the run. Stepping to -2 V leaves no solution in the domain:
// the run ends with the domain error, its rows before kept.
TEST_F(TransientRuns, IterateOutsideADomainCutsTheStep)
{
    const auto problem = [](const char* low) {
        return std::string("*SYSTEM;\nE1 s = 4 - ") + low +
               " * (time > 1m);\nR1 s, a = 1k;\nJ1 a = 1m*SQRT(V.a + 1.001);\nC1 a = 1n;\n*TR;\nTR 0 2m;\n"
               "PRINT (11) s, a;\nRUN;\n*END;\n";
    };
    EXPECT_EQ(Solve(problem("5")), 0) << listing;
    EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 0")) << listing;
    auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_EQ(tables[0].size(), 11u) << listing;
    const double root = (std::sqrt(1.004) - 1.0) / 2.0;
    EXPECT_NEAR(tables[0].back()[2], root * root - 1.001, 1e-6) << listing;
    const double high = (std::sqrt(21.004) - 1.0) / 2.0;
    EXPECT_NEAR(tables[0][4][2], high * high - 1.001, 1e-5) << listing;
    EXPECT_EQ(Solve(problem("6")), 5) << listing;
    EXPECT_EQ(Count("Domain error in function 'SQRT'"), 1u) << listing;
    tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    EXPECT_EQ(tables[0].size(), 6u) << listing;
}

// A 2 ms pulse into an RC of 1 ms. Steps held at the minimal step after
// the pulse's edges cannot meet EPS (order 1 at 0.1 to 0.2 tau leaves
// errors of 1e-2 of the largest value): one counted warning names how many,
// the first, the largest error and what to change, whether MIN holds every
// step (MIN = MAX) or the steps may grow, at any print spacing. At MIN = 100
// with the default print spacing the rows
// after the rise are 1.4e-2 of the largest value off the closed form. At
// the default MIN the steps meet EPS and stay silent.
TEST_F(TransientRuns, StepsThatCannotMeetEpsAreNamed)
{
    struct Case {
        const char* print;
        const char* run;
        double eps;
        const char* minimal;  // nullptr: no warning
        bool forced;          // every step held at the minimal step
    };
    const Case cases[] = {
        {"", "MIN = 50, MAX = 50", 5e-4, "2e-004 (RUN MIN = 50)", true},
        {"", "MIN = 50, MAX = 50, EPS = 1E-6", 1e-6, "2e-004 (RUN MIN = 50)", true},
        {"(101)", "MIN = 100, MAX = 100", 5e-4, "1e-004 (RUN MIN = 100)", true},
        {"(1001)", "MIN = 1E3, MAX = 1E3, EPS = 1E-6", 1e-6, "1e-005 (RUN MIN = 1e+003)", true},
        {"(101)", "MIN = 100", 5e-4, "1e-004 (RUN MIN = 100)", false},
        {"", "MIN = 100", 5e-4, "1e-004 (RUN MIN = 100)", false},
        {"(101)", "", 5e-4, nullptr, false},
        {"", "EPS = 1E-6", 1e-6, nullptr, false},
    };
    int forcedCount = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.print) + " " + c.run);
        const int code = Solve(std::string("*SYSTEM;\nE1 in = (time > 1m) & (time < 3m);\nR1 in, out = 1k;\n"
                                           "C1 out = 1u;\n*TR;\nTR 0 10m;\nPRINT ") +
                               c.print + " out;\nRUN " + c.run + ";\n*END;\n");
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        if (!c.minimal) {
            EXPECT_EQ(code, 0) << listing;
            EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 0")) << listing;
            continue;
        }
        EXPECT_EQ(code, 2) << listing;
        EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 1")) << listing;
        ASSERT_EQ(Count("?Warning: Steps that could not be shortened to meet EPS = "), 1u) << listing;
        const std::string line = listing.substr(listing.find("?Warning: Steps"));
        int steps = 0;
        double first = 0.0;
        double worst = 0.0;
        char of[16] = {};
        ASSERT_EQ(std::sscanf(line.c_str(),
                              "?Warning: Steps that could not be shortened to meet EPS = %*[^:]: %d, the first at "
                              "t = %lf, the largest estimated error %lf of %15s at t = ",
                              &steps, &first, &worst, of),
                  4)
            << line;
        // After the pulse's rise, on the capacitor or the source's current
        // that charges it, beyond FEPS * EPS.
        EXPECT_GT(first, 1e-3);
        EXPECT_LT(first, 3e-3);
        EXPECT_GT(worst, 5.0 * c.eps);
        EXPECT_TRUE(std::string(of) == "out" || std::string(of) == "I.E1") << of;
        EXPECT_GE(steps, 3);
        EXPECT_LE(static_cast<std::size_t>(steps), tables[0].size());
        const std::string held = c.forced ? "; every step was taken at the minimal step, the span / MIN = " +
                                                std::string(c.minimal) +
                                                ", no shorter than the largest, the span / MAX"
                                          : "; they were taken at the minimal step, the span / MIN = " +
                                                std::string(c.minimal);
        EXPECT_NE(line.find(held + ": raise MIN for shorter steps, or EPS to accept larger errors\n"),
                  std::string::npos)
            << line;
        // The warning follows the rows, before the table's end.
        EXPECT_LT(listing.find("?Warning: Steps"), listing.find("Statistics:")) << listing;
        // A tighter EPS finds more of the same steps short of it.
        if (std::string(c.run) == "MIN = 50, MAX = 50") {
            forcedCount = steps;
        } else if (std::string(c.run) == "MIN = 50, MAX = 50, EPS = 1E-6") {
            EXPECT_GT(steps, forcedCount);
        }
    }
}

// A sine into an RC, out = (sin wt - a cos wt + a exp(-t / RC)) / (1 + a^2)
// with a = wRC. At 10 GHz into 1 kOhm / 1 nF every step is held at the
// minimal step, ten to a period, and the rows are over ten times EPS of
// their amplitude off (a sixth of it, before the start's steps were taken
// from their halves): the warning comes at every print spacing, not only
// where the print grid is as fine as the minimal step. At 25 GHz, four steps a
// period (the longest steps a sine allows; a faster one stops the run),
// each estimate is near that of a jump, yet no jump follows steps that met
// their estimates: the rows are far off, and the warning comes too.
// At 1 kHz into 1 kOhm / 1 uF the steps meet EPS and no print spacing warns;
// the steps are those of every spacing, and the rows between the coarsest
// grid's show the run's own error, 1.04 EPS of the largest value.
TEST_F(TransientRuns, StepsThatMissEpsAreNamedAtEveryPrintSpacing)
{
    const struct {
        const char* circuit;
        double frequency, rc, span, eps;
        bool warns;
        double far;  // the rows' least error where it warns, x EPS
    } circuits[] = {
        {"E1 in = SIN(2PI * 10G * time);\nR1 in, out = 1k;\nC1 out = 1n;\n*TR;\nTR 0 1u;\n", 10e9, 1e-6, 1e-6,
         5e-4, true, 10.0},
        {"E1 in = SIN(2PI * 25G * time);\nR1 in, out = 1k;\nC1 out = 1n;\n*TR;\nTR 0 1u;\n", 25e9, 1e-6, 1e-6,
         5e-4, true, 20.0},
        {"E1 in = SIN(2PI * 1k * time);\nR1 in, out = 1k;\nC1 out = 1u;\n*TR;\nTR 0 10m;\n", 1e3, 1e-3, 1e-2, 5e-4,
         false, 0.0},
    };
    for (const auto& c : circuits) {
        for (const char* points : {"21", "2001", "100001"}) {
            SCOPED_TRACE(std::to_string(c.frequency) + " Hz, PRINT (" + points + ")");
            const int code =
                Solve(std::string("*SYSTEM;\n") + c.circuit + "PRINT (" + points + ") out;\nRUN;\n*END;\n");
            const auto tables = Tables(listing);
            ASSERT_EQ(tables.size(), 1u) << listing;
            const double w = 2.0 * M_PI * c.frequency;
            const double a = w * c.rc;
            double largest = 0.0;
            double off = 0.0;
            for (const auto& row : tables[0]) {
                const double t = row[0];
                const double exact = (std::sin(w * t) - a * std::cos(w * t) + a * std::exp(-t / c.rc)) / (1.0 + a * a);
                largest = std::max(largest, std::fabs(exact));
                off = std::max(off, std::fabs(row[1] - exact));
            }
            if (c.warns) {
                EXPECT_GT(off, c.far * c.eps * largest);
                EXPECT_EQ(code, 2) << listing;
                EXPECT_EQ(Count("?Warning: Steps that could not be shortened to meet EPS = 5e-004: "), 1u) << listing;
                EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 1")) << listing;
            } else {
                EXPECT_LT(off, 1.1 * c.eps * largest);
                EXPECT_EQ(code, 0) << listing;
                EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 0")) << listing;
            }
        }
    }
}

// A pulse train (0 to 1 V, 1 us edges, 0.5 ms wide, every 1 ms) into 1 kOhm
// / 1 uF against the closed form of an RC driven by straight pieces. At
// MIN = 100 every step is held at the minimal step of tau / 10 and the
// first order leaves the rows near 1 % of the largest value off; at
// PRINT (11) each row falls where a step cut short to the pulse's corner
// ends, and the rows still carry the warning. After a single rise the steps
// that miss EPS have no row within them, and the rows after carry their
// error (5e-3 off). The 10 GHz sine into 1 kOhm /
// 1 nF is named by its integrated node, not by the one its source holds. At
// the default MIN the steps meet EPS and the rows are within it, silent.
// A run that stops keeps its rows, and the warning says they carry the
// errors of its steps.
TEST_F(TransientRuns, RowsThatMissEpsCarryTheWarning)
{
    const auto pulseRc = [](double t) {
        // Corners of the train, and the exact response piece by piece.
        const double tau = 1e-3;
        double v = 0.0;
        double from = 0.0;
        const auto piece = [&](double to, double a, double b) {
            // Input a + b (s - from) over [from, to].
            const double s = to - from;
            v = a + b * (s - tau) + (v - a + b * tau) * std::exp(-s / tau);
            from = to;
        };
        for (double start = 0.0; from < t; start += 1e-3) {
            const double corners[] = {start + 1e-6, start + 501e-6, start + 502e-6, start + 1e-3};
            const double levels[] = {0.0, 1.0, 1.0, 0.0};
            const double slopes[] = {1e6, 0.0, -1e6, 0.0};
            for (int i = 0; i < 4 && from < t; ++i)
                piece(std::min(corners[i], t), levels[i], slopes[i]);
        }
        return v;
    };
    const auto stepRc = [](double t) {
        // A ramp from 1 ms over 1 us, then 1 V held.
        const double tau = 1e-3, from = 1e-3, rise = 1e-6;
        if (t <= from)
            return 0.0;
        const double s = std::min(t, from + rise) - from;
        const double b = 1.0 / rise;
        const double v = b * (s - tau) + b * tau * std::exp(-s / tau);
        return t <= from + rise ? v : 1.0 + (v - 1.0) * std::exp(-(t - from - rise) / tau);
    };
    const auto sine = [](double t) {
        const double w = 2.0 * M_PI * 10e9;
        const double a = w * 1e-6;
        return (std::sin(w * t) - a * std::cos(w * t) + a * std::exp(-t / 1e-6)) / (1.0 + a * a);
    };
    const char* pulse = "p / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 1u, TT = 0.5m, TF = 1u, P = 1m;\n"
                        "E1 in = p(time);\nR1 in, out = 1k;\nC1 out = 1u;\n*TR;\nTR 0 10m;\n";
    const char* single = "p / PULSE / L1 = 0, L2 = 1, TD = 1m, TR = 1u, TT = 1;\n"
                         "E1 in = p(time);\nR1 in, out = 1k;\nC1 out = 1u;\n*TR;\nTR 0 10m;\n";
    const char* fast = "E1 in = SIN(2PI * 10G * time);\nR1 in, out = 1k;\nC1 out = 1n;\n*TR;\nTR 0 1u;\n";
    const struct {
        const char* circuit;
        const char* points;
        const char* run;
        double (*exact)(double);
        bool warns;
    } cases[] = {
        {pulse, "11", "MIN = 100", +pulseRc, true},   {pulse, "1001", "MIN = 100", +pulseRc, true},
        {pulse, "1001", "", +pulseRc, false},         {single, "11", "MIN = 100", +stepRc, true},
        {fast, "21", "", +sine, true},                {fast, "100001", "", +sine, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.circuit).substr(0, 20) + " PRINT (" + c.points + ") RUN " + c.run);
        const int code = Solve(std::string("*SYSTEM;\n") + c.circuit + "PRINT (" + c.points + ") out;\nRUN " + c.run +
                               ";\n*END;\n");
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        double largest = 0.0;
        double off = 0.0;
        for (const auto& row : tables[0]) {
            const double exact = c.exact(row[0]);
            largest = std::max(largest, std::fabs(exact));
            off = std::max(off, std::fabs(row[1] - exact));
        }
        if (c.warns) {
            // The rows miss EPS = 5e-4 of the largest value, and say so.
            EXPECT_GT(off, 5e-3 * largest);
            EXPECT_EQ(code, 2) << listing;
            EXPECT_EQ(Count("?Warning: Steps that could not be shortened to meet EPS = 5e-004: "), 1u) << listing;
            EXPECT_TRUE(Lists(" of out at t = ")) << listing;
        } else {
            EXPECT_LT(off, 5e-4 * largest);
            EXPECT_EQ(code, 0) << listing;
            EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 0")) << listing;
        }
    }
    // A run that CYCLE stops halfway keeps its rows, which say they miss EPS
    // as their steps did; one whose steps met it says nothing of them.
    for (const bool misses : {true, false}) {
        SCOPED_TRACE(misses);
        const std::string circuit = misses ? fast : pulse;
        EXPECT_EQ(Solve("*SYSTEM;\n" + circuit + "PRINT (21) out;\nRUN CYCLE = " + (misses ? "50000" : "100") +
                        ";\n*END;\n"),
                  5)
            << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        EXPECT_GE(tables[0].size(), 2u) << listing;
        EXPECT_TRUE(Lists("RUN CYCLE allows: raise CYCLE to allow more")) << listing;
        EXPECT_EQ(Count("; the rows listed before the stop carry their errors\n"), misses ? 1u : 0u) << listing;
        EXPECT_TRUE(Lists(misses ? "Number of errors: 1, Number of warnings: 1"
                                 : "Number of errors: 1, Number of warnings: 0"))
            << listing;
    }
    // Listed only at its ends, the stopped run keeps the row at its start,
    // which no step's error reaches: the warning names the steps, not rows.
    EXPECT_EQ(Solve(std::string("*SYSTEM;\n") + fast + "PRINT (2) out;\nRUN CYCLE = 50000;\n*END;\n"), 5) << listing;
    ASSERT_EQ(Tables(listing).size(), 1u) << listing;
    EXPECT_EQ(Tables(listing)[0].size(), 1u) << listing;
    EXPECT_EQ(Count("?Warning: Steps that could not be shortened to meet EPS = 5e-004: "), 1u) << listing;
    EXPECT_FALSE(Lists("carry their errors")) << listing;
}

// A unit source switched by comparisons into 1 F: the charge is the time the
// source is on, which the integration of a constant gets exactly. The step
// that crossed the instant a comparison flips took the source as switched
// over the whole step and lost up to 4e-5; the step now ends at the instant,
// of the time exactly, of a node's value as the step's values give it.
TEST_F(TransientRuns, StepsEndWhereAComparisonFlips)
{
    const struct {
        const char* source;
        double charge;
    } cases[] = {
        {"(time < 0.5)", 0.5},
        {"~(time >= 0.5)", 0.5},
        {"SGN(0.5 - time) + 1", 1.0},
        {"(time > 0.2) & (time < 0.5)", 0.3},
        {"INT(2 - 2 * time)", 0.5},
        {"(V.t < 0.5) | (time > 0.9)", 0.6},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Solve(std::string("*SYSTEM;\nE1 t = time;\nR1 t = 1;\nJ1 0, x = ") + c.source +
                        ";\nC1 x = 1;\n*TR;\nTR 0 1;\nPRINT (3) x;\nRUN;\n*END;\n"),
                  0)
            << listing;
        const auto tables = Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_EQ(tables[0].size(), 3u) << listing;
        EXPECT_NEAR(tables[0][2][1], c.charge, 1e-6) << c.source;
    }
}

// A thermostat switching on a node value: a 100 W heater on 1000 J/K with
// 1 K/W to ambient, its sensor 10 K/W and 10 J/K away, on while the sensor
// reads below 30. A step cut where its prediction crossed 30 was taken for
// the crossing though its own values fell short, and the step after a
// located crossing found it again just past its start: each switching cost
// rejected steps and a step a millionth of the minimal one. The rows against
// the closed form of the two linear pieces (switchings at 463.267, 753.702,
// 816.216, 923.603 and 958.699 s). Each switching multiplies the errors
// before it: at EPS 1E-6, with no step's own error above EPS, T(1000) comes
// out 3.6e-4 off; at 1E-7, 1.8e-5.
TEST_F(TransientRuns, ComparisonsOfNodeValuesAreLocatedWhereTheValuesCross)
{
    ASSERT_EQ(Solve("*SYSTEM;\nJh 0, T = 100 * (V.Ts < 30);\nC1 T = 1000;\nR1 T = 1;\nR12 T, Ts = 10;\n"
                    "C2 Ts = 10;\n*TR;\nTR 0 1000;\nPRINT (11) T, Ts;\nRUN EPS = 1E-7;\n*END;\n"),
              0)
        << listing;
    const double exact[][2] = {{9.482107048, 3.540268296},   {18.029805107, 10.485746371},
                               {25.757481153, 18.137349167}, {32.751958670, 25.563266193},
                               {35.484967605, 31.878984482}, {32.098818821, 32.892999927},
                               {29.059893355, 31.256609872}, {30.832791481, 29.752741950},
                               {29.373319207, 30.261644278}, {29.888102539, 30.159327394}};
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_EQ(tables[0].size(), 11u) << listing;
    for (std::size_t i = 0; i < std::size(exact); ++i) {
        EXPECT_NEAR(tables[0][i + 1][1], exact[i][0], 2e-4) << tables[0][i + 1][0];
        EXPECT_NEAR(tables[0][i + 1][2], exact[i][1], 2e-4) << tables[0][i + 1][0];
    }
    const std::size_t at = listing.find(" rejected steps");
    ASSERT_NE(at, std::string::npos) << listing;
    const std::size_t comma = listing.rfind(", ", at);
    EXPECT_LE(std::stoi(listing.substr(comma + 2, at - comma - 2)), 5) << listing;
}

// A comparison of a node that a random source moves every 0.1 ns, ten times
// within the minimal step: each change ends a step, and the steps that
// end at them fall below the minimal step again and again. The run stops
// with the error on those steps, its rows kept, rather than shrinking its
// steps without end.
TEST_F(TransientRuns, ComparisonsFasterThanTheMinimalStepAreBounded)
{
    EXPECT_EQ(Solve("*SYSTEM;\nE1 y = UNIFORM(-1, 1, 0.1n);\nR1 y = 1k;\nJ1 0, x = (V.y > 0);\nR2 x = 1k;\n"
                    "C1 x = 1u;\n*TR;\nTR 0 100u;\nPRINT (5) x;\nRUN;\n*END;\n"),
              5)
        << listing;
    EXPECT_EQ(FirstMissingInOrder({"!Error: The run stopped at t = ", "below the minimal step 1e-009",
                                   "steps below the minimal step\n"}),
              "")
        << listing;
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    EXPECT_GE(tables[0].size(), 1u);
}

}  // namespace
