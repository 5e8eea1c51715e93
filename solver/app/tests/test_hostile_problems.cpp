// Problems built to break the solver, run through the real program: each must
// end with its exit code and say why in the listing, and a failed RUN must
// leave the later ones running.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"

namespace {

using solver_run::SolverRunTest;

// The system section is left open so that a case can add elements to it. E1 drives R1 and C1 with
// a time constant of 1k * 1u = 1 ms, which the figures in the listings rest on.
const char* const kCircuit =
    "*SYSTEM;\n"
    "x = 0;\n"
    "E1 in = 1;\n"
    "R1 in, a = 1k;\n"
    "C1 a = 1u;\n";

// A run that still works after a failed one: its table must be listed.
const char* const kLaterRun = "*TR;\nTR 0 1m;\nPRINT (2) a;\nRUN;\n";
// At 1 ms, one time constant, a is 1 - 1/e = 0.632121 V. The row is cut after three digits, so
// small integration errors do not matter.
const char* const kLaterRow = "  1.000000e-003  6.32";

// One problem with what its run must show; Cases() fills the list and the first test below goes
// through it.
struct HostileCase {
    const char* name;
    std::string problem;
    // Passed after the fixed arguments of Solve(); empty where the problem text alone causes the
    // failure.
    std::vector<std::string> options;
    // In these cases 5 means that at least one failure was listed, even if a later RUN worked, and
    // 0 that there was none.
    int exitCode;
    int failures;                     // "!Error: " lines: each failure is listed once
    std::vector<std::string> listed;  // in the listing, in this order
};

// Lines in system must come first, since they continue the open *SYSTEM section of kCircuit;
// sections must bring their own headings. Both have to end their last line themselves, as nothing
// is put between the parts.
std::string Problem(const std::string& system, const std::string& sections)
{
    return std::string(kCircuit) + system + sections + "*END;\n";
}

// The ladder whose gain, 10^330, leaves a double's range.
std::string Ladder(int sections)
{
    // It has its own source and does not use kCircuit. Node n0 is the source, so section i runs
    // from node i - 1 to node i.
    std::string text = "*SYSTEM;\nE1 n0 = 1;\n";
    // With R = 1 and C = 1m a section contributes 1 / (R * C) = 1000 to the gain constant, so 110
    // sections give 1000^110 = 10^330, while a double ends near 1.8 * 10^308.
    for (int i = 1; i <= sections; ++i)
        text += "R" + std::to_string(i) + " n" + std::to_string(i - 1) + ", n" + std::to_string(i) + " = 1;\nC" +
                std::to_string(i) + " n" + std::to_string(i) + " = 1m;\n";
    return text + "*PZ;\nTRAN F = V.n" + std::to_string(sections) + " / E1;\nRUN;\n*END;\n";
}

// Where a failing RUN is followed by a good one, the good one's row stands after the error in
// listed, which proves that the run went on. Cases with two failures expect the same message
// twice.
const std::vector<HostileCase>& Cases()
{
    // Adding 4 to kLaterRun skips its "*TR;", because those cases have opened that section
    // already. In SteppedRunsBeyondAListing the table would need 6 * 2147483647 = 12884901882
    // values, more than an int holds. Its later row, 5.17, needs RL and RM still at 1k: a then
    // tends to 2/3 V with a time constant of 2/3 ms, and 2/3 * (1 - exp(-1.5)) = 0.5179. In
    // TableAbscissaeDescend g repeats the abscissa 1, yet the one error expected is about f.
    static const std::vector<HostileCase> cases{
        {"OverflowInTheLinearSolver",
         "*SYSTEM;\nE1 in = 1e308*10;\nR1 in, a = 1;\nC1 a = 1u;\n*TR;\nTR 0 1m;\nPRINT a;\nRUN;\n"
         "MODIFY E1 = 1;\nRUN;\n*END;\n",
         {},
         5, 1,
         {"!Error: Floating-point overflow during LU decomposition\n", "  1.000000e-003  1.000000e+000",
          "Number of errors: 1, Number of warnings: 0"}},
        {"FourierHarmonicsBeyondTheLimit",
         Problem("", "*TR;\nTR 0 1m;\nFOUR 1m, 1000000000;\nPRINT a;\nRUN;\n" + std::string(kLaterRun)),
         {},
         5, 1,
         {"!Error: A Fourier analysis takes at most 524287 harmonics and 1048576 points, not 1000000000 "
          "harmonics and 128 points\n",
          kLaterRow, "Number of errors: 1,"}},
        {"FourierPointsBeyondTheLimit",
         Problem("", "*TR;\nTR 0 1m;\nFOUR 1m, 10, 2000000;\nPRINT a;\nRUN;\n"),
         {},
         5, 1,
         {"not 10 harmonics and 2000000 points\n"}},
        {"InitialValueNotFinite",
         Problem("", "*TR;\nINIT a = 1e308*10;\n" + std::string(kLaterRun + 4)),
         {},
         5, 1,
         {"!Error: INIT a: inf is not a finite number; the value is left as it was\n", kLaterRow}},
        {"ModifiedValueNotFinite",
         Problem("", "*TR;\nMODIFY R1 = -1e308*10;\n" + std::string(kLaterRun + 4)),
         {},
         5, 1,
         {"!Error: MODIFY R1: -inf is not a finite number; the value is left as it was\n", kLaterRow}},
        {"CouplingFactorAboveOne",
         Problem("L1 a, b = 1m;\nR2 b = 1;\nL2 c = 1m;\nR3 c = 1;\nK1 L1 - L2 = 2;\n", kLaterRun),
         {},
         5, 1,
         {"!Error: The coupling factor of 'K1' is 2; its magnitude cannot exceed 1\n",
          "Number of errors: 1, Number of warnings: 0"}},
        {"CouplingFactorOfOneIsAccepted",
         Problem("L1 a, b = 1m;\nR2 b = 1;\nL2 c = 1m;\nR3 c = 1;\nK1 L1 - L2 = -1;\n",
                 "*TR;\nTR 0 1m;\nPRINT (2) c;\nRUN;\n"),
         {},
         0, 0,
         {"Number of errors: 0, Number of warnings: 0"}},
        {"TableAbscissaeDescend",
         Problem("f / TAB / 0, 0, 2, 1, 1, 3;\ng / TAB / 0, 0, 1, 0, 1, 1;\nE2 t = f(time) + g(time);\nR4 t = 1;\n",
                 kLaterRun),
         {},
         5, 1,
         {"!Error: The abscissae of the table 'f' do not ascend: 1 follows 2\n",
          "Number of errors: 1, Number of warnings: 0"}},
        {"LogarithmicFrequencyRangeFromZero",
         Problem("", "*AC;\nFREQ 0, 10k;\nPRINT MOD.a;\nRUN;\n*PZ;\nTRAN F = V.C1 / E1;\nRUN;\n*FRE;\nFREQ 0, 10k;\n"
                     "PRINT MOD.F;\nRUN;\nFREQ 10, 10k;\nPRINT (3) MOD.F;\nRUN;\n"),
         {},
         5, 2,
         {"!Error: A logarithmic frequency range must start and end above 0 Hz\n",
          "!Error: A logarithmic frequency range must start and end above 0 Hz\n",
          "  1.000000e+004  1.5913", "Number of errors: 2,"}},
        {"TimeResponseBeforeTheInputIsZero",
         Problem("", "*PZ;\nTRAN F = V.C1 / E1;\nRUN;\n*TRA;\nTIME -2m, 2m;\nPRINT (5) STEP.F;\nRUN;\n"),
         {},
         0, 0,
         {" -2.000000e-003  0.000000e+000\n -1.000000e-003  0.000000e+000\n  0.000000e+000  0.000000e+000\n"
          "  1.000000e-003  6.321206e-001\n"}},
        {"EndlessRunThatNothingCouldStop",
         Problem("", "*TR;\nTR 0 1m INFINITE;\nPRINT a;\nRUN;\n" + std::string(kLaterRun)),
         {},
         5, 1,
         {"!Error: An INFINITE run without a window, a peer or a STOP event could never end\n", kLaterRow}},
        {"EndlessRunOfTheCommandLine",
         Problem("", kLaterRun),
         {"--infinite"},
         5, 1,
         {"!Error: An INFINITE run without a window, a peer or a STOP event could never end\n"}},
        {"EndlessRunWithAStopEvent",
         Problem("EVENT STOP = time > 2m;\n", "*TR;\nTR 0 1m INFINITE;\nPRINT (3) a;\nRUN;\n"),
         {},
         0, 0,
         {"  2.000000e-003", " *** Execution was interrupted - 'STOP' event was executed ***"}},
        {"SteppedRunsBeyondAListing",
         Problem("RL = 1k;\nRM = 1k;\nR5 a = RL + RM;\n",
                 "*TR;\nDC RM 0 10 RL (2147483647) 1k 3k;\nPRINT (6) a;\nRUN;\n" + std::string(kLaterRun)),
         {},
         5, 1,
         {"!Error: A table of 6 points by 2147483647 columns is more than a listing can hold (at most 10000000 "
          "values)\n",
          "  1.000000e-003  5.17"}},
        {"PrintPointsBeyondAListing",
         Problem("", "*TR;\nTR 0 1m;\nPRINT (2147483647) a;\nRUN;\n*AC;\nFREQ /LIN 1, 10;\n"
                     "PRINT (2147483647) MOD.a;\nRUN;\n" + std::string(kLaterRun)),
         {},
         5, 2,
         {"!Error: A table of 2147483647 points by 1 column is more than a listing can hold",
          "!Error: A table of 2147483647 points by 1 column is more than a listing can hold", kLaterRow,
          "Number of errors: 2,"}},
        {"DecibelsOfZero",
         Problem("R6 z = 1;\n", "*AC;\nFREQ 1, 10;\nPRINT (2) DB.z;\nRUN;\n" + std::string(kLaterRun)),
         {},
         5, 1,
         {"!Error: Cannot evaluate decibels", kLaterRow}},
        {"GainBeyondTheRangeOfADouble", Ladder(110), {}, 0, 0, {"Gain constant:  1.000000e+330\n"}},
    };
    return cases;
}

class HostileProblems : public SolverRunTest {
protected:
    // Hides the Solve() of the base class, which takes the problem as text. The listing is kept in
    // the fixture's member, where FirstMissingInOrder() and Count() look, and the exit code is
    // returned.
    int Solve(const HostileCase& test)
    {
        // The temporary stream is closed at the end of this statement, so the program finds the
        // whole text on disk.
        std::ofstream(Path("p.prb")) << test.problem;
        std::vector<std::string> arguments{MORVEX_SOLVER_PROGRAM, Path("p.prb"), "--hidden"};
        arguments.insert(arguments.end(), test.options.begin(), test.options.end());
        const int code = solver_run::RunProgram(arguments);
        // Read only after the program has ended; the listing stands beside the problem under the
        // same name with the extension .o.
        listing = solver_run::ReadFile(Path("p.o"));
        return code;
    }
};

TEST_F(HostileProblems, EachEndsWithItsCodeAndSaysWhy)
{
    for (const HostileCase& test : Cases()) {
        // All cases share one test, so a failure message needs the name to show which problem it
        // came from.
        SCOPED_TRACE(test.name);
        // EXPECT rather than ASSERT, so that one wrong case does not hide the results of those
        // after it.
        EXPECT_EQ(Solve(test), test.exitCode) << listing;
        // Yields the first text that is missing or out of order, which the failure message then
        // shows; an empty result means that all were found.
        EXPECT_EQ(FirstMissingInOrder(test.listed), "") << listing;
        // The order check would not notice an error listed twice or one that nobody expected; the
        // count does. For cases that must succeed it demands zero.
        EXPECT_EQ(Count("!Error: "), static_cast<std::size_t>(test.failures));
    }
}

// A port beyond 65535 would wrap to another one: the line is refused.
TEST_F(HostileProblems, PortsOutsideThePortsAreRefused)
{
    // The problem itself is a good one, so the port is the only reason for a refusal.
    std::ofstream(Path("p.prb")) << Problem("", kLaterRun);
    // Cut to 16 bits, 70000 would become 4464, -1 would become 65535 and 65536 would become 0.
    for (const char* port : {"70000", "-1", "65536"}) {
        // A refused command line ends with 1, unlike the 5 of a problem whose RUN failed.
        EXPECT_EQ(solver_run::RunProgram({MORVEX_SOLVER_PROGRAM, Path("p.prb"), "--hidden", "-p", port}), 1) << port;
        // No listing may exist, which shows that the refusal came before any solving.
        EXPECT_FALSE(std::filesystem::exists(Path("p.o"))) << port;
    }
}

// A listing that cannot be written ends even an endless run, as a failure.
TEST_F(HostileProblems, FullDiskEndsTheRun)
{
    // Writes to this Linux device fail as on a full disk. Systems without it skip the test.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // An INFINITE run with no way to end would be refused at once, so a STOP event is given, but
    // at 1e9 s it is too far off to end the run. That leaves the failed write to do it.
    std::ofstream(Path("p.prb")) << Problem("EVENT STOP = time > 1e9;\n", "*TR;\nTR 0 1m INFINITE;\nPRINT a;\nRUN;\n");
    EXPECT_EQ(solver_run::RunProgram({MORVEX_SOLVER_PROGRAM, Path("p.prb"), "--hidden", "-o", "/dev/full"}), 1);
}

}  // namespace
