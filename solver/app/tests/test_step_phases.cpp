// The phases of a transient's step loop, each by what it holds for every
// step: the run ends at its end or at CYCLE, the step grows to the largest
// and no further, no step crosses a breakpoint, every attempt that does not
// stand is counted as rejected, an event's point is listed but counted as
// no step, and every accepted step is listed and counted once. Where a listing of every step shows it,
// the real program runs; where only every attempt does, a debugger peer that
// steps by iterations watches the run in process.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "language/Parser.h"
#include "solver/app/RunController.h"
#include "solver/app/SolverOptions.h"
#include "solver/app/UserInterrupt.h"
#include "solver/app/tests/SolverRunSupport.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"

namespace {

namespace fs = std::filesystem;
using solver_run::SolverRunTest;

class StepPhases : public SolverRunTest {};

// The listing's times carry seven digits.
constexpr double ListedDigits = 1e-6;

// CheckRunEnd: an RC held at one step length, MIN = MAX = 100, takes exactly
// 100 steps. The end is reached before CYCLE is asked: CYCLE = 100 runs
// through. CYCLE = 99 stops at the 99th step with the error that says so,
// its rows kept as the full run lists them; raising CYCLE as it advises
// runs to the end.
TEST_F(StepPhases, RunEndsAtItsEndOrAtCycle)
{
    const auto problem = [](const std::string& cycle) {
        return "*SYSTEM;\nE1 a = 1;\nR1 a, b = 1k;\nC1 b = 1m;\n*TR;\nTR 0 1;\nPRINT b;\nRUN MIN = 100, MAX = 100" +
               cycle + ";\n*END;\n";
    };
    ASSERT_EQ(Solve(problem("")), 0) << listing;
    const auto full = Rows();
    ASSERT_EQ(full.size(), 101u) << listing;
    EXPECT_EQ(StepCount(), 100) << listing;
    EXPECT_EQ(full.back()[0], 1.0);
    for (const char* cycle : {", CYCLE = 100", ", CYCLE = 1000"}) {
        EXPECT_EQ(Solve(problem(cycle)), 0) << listing;
        EXPECT_FALSE(Lists("Error")) << listing;
        EXPECT_EQ(Rows(), full) << cycle;
    }
    EXPECT_EQ(Solve(problem(", CYCLE = 99")), 5) << listing;
    EXPECT_EQ(Count("!Error:"), 1u) << listing;
    EXPECT_TRUE(Lists("!Error: The run stopped at t = 0.99, before its end at 1, having taken the 99 steps that "
                      "RUN CYCLE allows: raise CYCLE to allow more\n"))
        << listing;
    EXPECT_EQ(StepCount(), 99) << listing;
    const auto kept = Rows();
    ASSERT_EQ(kept.size(), 100u) << listing;
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), full.begin()));
}

// PlanStep: an RC of a thousandth of the span settles, and its error
// estimates ask for ever longer steps; every step is listed. None is longer
// than the largest step, span / MAX, and once settled each is that long.
TEST_F(StepPhases, StepsGrowToTheLargestStepAndNoFurther)
{
    for (const int max : {20, 50, 137}) {
        SCOPED_TRACE(max);
        const std::string run = max == 50 ? "RUN;" : "RUN MAX = " + std::to_string(max) + ";";
        ASSERT_EQ(
            Solve("*SYSTEM;\nE1 a = 1;\nR1 a, b = 1k;\nC1 b = 1u;\n*TR;\nTR 0 1;\nPRINT b;\n" + run + "\n*END;\n"), 0)
            << listing;
        const auto rows = Rows();
        ASSERT_GT(rows.size(), static_cast<std::size_t>(max)) << listing;
        const double hmax = 1.0 / max;
        for (std::size_t i = 1; i < rows.size(); ++i)
            ASSERT_LE(rows[i][0] - rows[i - 1][0], hmax + ListedDigits * rows[i][0]) << "at t = " << rows[i][0];
        // The last half of the span, far past the settling.
        for (std::size_t i = rows.size() - static_cast<std::size_t>(max / 2); i + 1 < rows.size(); ++i)
            EXPECT_NEAR(rows[i][0] - rows[i - 1][0], hmax, ListedDigits * rows[i][0]) << "at t = " << rows[i][0];
        EXPECT_EQ(rows.back()[0], 1.0);
        EXPECT_NEAR(rows.back()[1], 1.0, 1e-6);
        // AcceptStep lists each accepted step once and counts it once.
        EXPECT_EQ(static_cast<int>(rows.size()), StepCount() + 1) << listing;
    }
}

// The response of an RC of time constant tau from rest to a pulse train from
// 0 to 1: delay, rise, top, fall, period, taken piece by straight piece.
double PulseIntoRc(double t, double delay, double rise, double top, double fall, double period, double tau)
{
    double v = 0.0;
    double from = delay;
    const auto piece = [&](double to, double a, double b) {
        // Input a + b (s - from) over [from, to].
        const double s = to - from;
        v = a + b * (s - tau) + (v - a + b * tau) * std::exp(-s / tau);
        from = to;
    };
    for (double base = delay; from < t; base += period) {
        const double corners[] = {base + rise, base + rise + top, base + rise + top + fall, base + period};
        const double levels[] = {0.0, 1.0, 1.0, 0.0};
        const double slopes[] = {1.0 / rise, 0.0, -1.0 / fall, 0.0};
        for (int i = 0; i < 4 && from < t; ++i)
            piece(std::min(corners[i], t), levels[i], slopes[i]);
    }
    return v;
}

// PlanStep: a print spacing finer than the minimal step holds no step below
// it. A pulse train into an RC, its corners restarting the integration, its
// steps held at the minimal step by MAX, at print spacings down to a
// twentieth of it: the steps are those of a spacing equal to it, none below
// it, and the rows agree at every
// spacing and with the closed form. At MIN = 100 the steps of a tenth of tau
// miss EPS and say so; at MIN = 1E4 they meet it. A step cut short to a
// corner had the error test lead the steps below the minimal step (156
// steps, 49 below it, at PRINT (101)), and steps held at a finer print
// spacing kept it so for the rest of the run: 1587 steps at PRINT (2001).
// The steps cut short to the edges' corners count below the minimal step,
// as many at every spacing: the print points add none.
TEST_F(StepPhases, APrintSpacingFinerThanTheMinimalStepHoldsNoStep)
{
    const double delay = 1e-4, edge = 1e-6, top = 3e-5, period = 1e-4, tau = 1e-4;
    const struct {
        const char* min;
        std::vector<int> points;  // the first: a spacing equal to the minimal step
        double bound;             // of the largest value
        bool warns;
    } cases[] = {
        {"100", {101, 2001, 20001}, 4e-2, true},
        {"1E4", {10001, 20001}, 5e-4, false},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<double>> first;
        long steps = 0;
        long below = 0;
        for (const int points : c.points) {
            SCOPED_TRACE(std::string("MIN = ") + c.min + ", PRINT (" + std::to_string(points) + ")");
            const int code =
                Solve("*SYSTEM;\np / PULSE / L1 = 0, L2 = 1, TD = 0.1m, TR = 1u, TT = 30u, TF = 1u, P = 100u;\n"
                      "E1 a = p(time);\nR1 a, b = 1k;\nC1 b = 100n;\n*TR;\nTR 0 1m;\nPRINT (" +
                      std::to_string(points) + ") b;\nRUN MIN = " + c.min + ", MAX = " + c.min + ";\n*END;\n");
            EXPECT_EQ(code, c.warns ? 2 : 0) << listing;
            EXPECT_EQ(Count("?Warning: Steps that could not be shortened to meet EPS"), c.warns ? 1u : 0u) << listing;
            const auto rows = Rows();
            ASSERT_EQ(rows.size(), static_cast<std::size_t>(points)) << listing;
            if (first.empty()) {
                first = rows;
                steps = StepCount();
                below = Statistics().below;
                // One at each corner at most: four in each of the nine
                // periods, and the delay's.
                EXPECT_LE(below, 37) << listing;
            }
            EXPECT_EQ(StepCount(), steps) << listing;
            EXPECT_EQ(Statistics().below, below) << listing;
            double largest = 0.0;
            double off = 0.0;
            for (const auto& row : rows) {
                const double exact = PulseIntoRc(row[0], delay, edge, top, edge, period, tau);
                largest = std::max(largest, std::fabs(exact));
                off = std::max(off, std::fabs(row[1] - exact));
            }
            EXPECT_LT(off, c.bound * largest);
            // The rows of the coarsest spacing, listed again at the finer.
            const std::size_t stride = static_cast<std::size_t>((points - 1) / (c.points.front() - 1));
            for (std::size_t i = 0; i < first.size(); ++i) {
                ASSERT_NEAR(rows[i * stride][0], first[i][0], ListedDigits * first[i][0]);
                ASSERT_NEAR(rows[i * stride][1], first[i][1], ListedDigits * std::fabs(first[i][1]) + 1e-12)
                    << "at t = " << first[i][0];
            }
        }
    }
}

// CheckStepEvents: a source switched off by an event when its capacitor
// passes 0.5 V, at RC ln 2, every step listed. The event's point is listed
// by the event search and counted as no step; the integration starts
// afresh there, its next step the minimal one, span / MIN.
TEST_F(StepPhases, EventPointIsListedUncountedAndTheStepsStartAfresh)
{
    ASSERT_EQ(Solve("*LIST EVENT;\n*SYSTEM;\nEVENT sw = V.C1 > 0.5;\nE1 in = time < sw;\nR1 in, out = 1k;\n"
                    "C1 out = 1u;\n*TR;\nTR 0 3m;\nPRINT V.C1;\nRUN;\n*END;\n"),
              0)
        << listing;
    EXPECT_EQ(Count("Event sw realised at t = 6.931e-004\n"), 1u) << listing;
    const auto rows = Rows();
    EXPECT_EQ(static_cast<int>(rows.size()), StepCount() + 2) << listing;
    const auto event = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row[1] >= 0.5; });
    ASSERT_TRUE(event != rows.end() && event + 1 != rows.end()) << listing;
    const double t1 = 1e-3 * std::log(2.0);
    const double hmin = 3e-3 / 1e5;
    EXPECT_NEAR((*event)[0], t1, hmin);
    EXPECT_NEAR((*event)[1], 0.5, 1e-5);
    EXPECT_NEAR((*(event + 1))[0] - (*event)[0], hmin, ListedDigits * t1);
    // From there the capacitor discharges.
    EXPECT_NEAR(rows.back()[1], 0.5 * std::exp(-(3e-3 - t1) / 1e-3), 1e-3);
}

// The corners of a pulse: its delay, the ends of its rise, top and fall,
// period after period.
std::vector<double> PulseCorners(double delay, double rise, double top, double fall, double period, double end)
{
    std::vector<double> corners;
    for (double base = delay; base < end; base += period)
        for (double corner : {base, base + rise, base + rise + top, base + rise + top + fall})
            if (corner < end)
                corners.push_back(corner);
    return corners;
}

// LandOnBreakpoint: a pulse of slow edges whose corners fall between the
// steps the control asks for, as a function of the problem and as the
// shipped Pulse part, and a table of the time, every step listed: a step
// ends on each corner and none has one inside it. The last step ends on the
// end of the span, which no corner or step length divides.
TEST_F(StepPhases, StepsLandOnEveryCornerAndOnTheEnd)
{
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "vexdesk" / "submodels" / "vpulse.mod", Path("vpulse.mod"),
                  fs::copy_options::overwrite_existing);
    const std::vector<double> pulse = PulseCorners(0.0731, 0.0113, 0.1717, 0.0297, 0.3011, 0.97);
    const struct {
        std::string source;
        std::vector<double> corners;
    } cases[] = {
        {"p / PULSE / L1 = 0, L2 = 1, TD = 0.0731, TR = 0.0113, TT = 0.1717, TF = 0.0297, P = 0.3011;\n"
         "E1 a = p(time);\n",
         pulse},
        {"Pulse1 > @VPULSE a, 0 / V1 = 0, V2 = 1, TD = 0.0731, TR = 0.0113, PW = 0.1717, TF = 0.0297, "
         "PER = 0.3011;\n",
         pulse},
        {"f / TAB / 0.0731, 0, 0.1203, 1, 0.4417, 0.3, 0.6089, 0.9;\nE1 a = f(time);\n",
         {0.0731, 0.1203, 0.4417, 0.6089}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_EQ(Solve("*SYSTEM;\n" + c.source +
                        "R1 a, b = 1k;\nC1 b = 10u;\n*TR;\nTR 0 0.97;\nPRINT b;\nRUN;\n*END;\n"),
                  0)
            << listing;
        const auto rows = Rows();
        ASSERT_GT(rows.size(), 2u * c.corners.size()) << listing;
        EXPECT_EQ(rows.back()[0], 0.97);
        for (const double corner : c.corners) {
            const double guard = corner * ListedDigits;
            const auto after = std::find_if(rows.begin(), rows.end(),
                                            [&](const std::vector<double>& row) { return row[0] > corner - guard; });
            ASSERT_NE(after, rows.end()) << corner;
            EXPECT_NEAR((*after)[0], corner, guard) << "no step ends on the corner at " << corner;
        }
    }
}

// A debugger peer that steps by iterations: it is asked before each Newton
// iteration of every attempt at a step, and once more when a step stands,
// and notes the time, the step and the rejected count it is asked at.
class IterationPeer : public qor_solver::CCommunicator {
public:
    using CCommunicator::CCommunicator;
    bool IsConnected() override { return true; }
    double DebugCommandLoop(qor_solver::ICommDataInterface& data, qor_solver::COutput&, bool finished) override
    {
        if (!finished)
            calls.push_back({data.GetIndependentVariableValueRef(), statistics->step,
                             static_cast<int>(statistics->rejected), static_cast<int>(statistics->steps)});
        return 1e-101;
    }
    struct Call {
        double t, h;
        int rejected, steps;
    };
    qor_solver::IntegrationStatistics* statistics = nullptr;
    std::vector<Call> calls;
};

// The calls of an iteration-stepping peer over the run of a problem, and
// the rejected steps it ended with.
std::vector<IterationPeer::Call> SteppedRun(const std::string& text, int& rejected)
{
    CProblemInfo* problem = ParseProblemText(text, "/tmp/p.prb");
    std::ostringstream stream;
    std::vector<IterationPeer::Call> calls;
    {
        qor_solver::COutput output(stream, false);
        qor_solver::CSolverDatabase database(&output, problem);
        EXPECT_TRUE(database.Build());
        qor_solver::SolverOptions options;
        options.debug = true;
        IterationPeer peer(&options, &output, &database, nullptr);
        peer.statistics = &database.GetIntegrationStatistics();
        // The end of a debugged run ends the solve.
        EXPECT_THROW(peer.Run(), qor_utils::user_interrupt);
        calls = peer.calls;
        rejected = static_cast<int>(peer.statistics->rejected);
    }
    problem->SafeDelete();
    return calls;
}

// PlanStep: MAX bounds the step at every print spacing, the rows within a
// step coming from its polynomial: no attempt is longer than the span / 50,
// and the settled RC's steps reach it.
TEST(StepPhaseAttempts, NoAttemptIsLongerThanTheSpanOverMaxAtAnyPrintSpacing)
{
    for (const int points : {11, 201, 1001}) {
        SCOPED_TRACE(points);
        int rejected = 0;
        const auto calls = SteppedRun("*SYSTEM;\nE1 a = 1;\nR1 a, b = 1k;\nC1 b = 1u;\n*TR;\nTR 0 1;\nPRINT (" +
                                          std::to_string(points) + ") b;\nRUN;\n*END;\n",
                                      rejected);
        ASSERT_FALSE(calls.empty());
        const double hmax = 1.0 / 50;
        double longest = 0.0;
        for (const IterationPeer::Call& call : calls)
            longest = std::max(longest, call.h);
        EXPECT_LE(longest, hmax * (1.0 + 1e-12));
        EXPECT_GE(longest, hmax * (1.0 - 1e-9));
    }
}

// SolveAttempt and TestStep: every attempt at a step either stands, and the
// next one sets out from its end, or is taken again from where it set out,
// no longer, and counted as rejected, once. A diode rectifier from rest,
// 10 V at 50 Hz into 100 uF and 1k, has its first step measured by its
// halves and halves its steps where the diode turns on; a switch, led by a
// node's value, that opens and drives an inductor's current into a diode
// has the steps after the opening halved. (An event's bisection is no failed
// test; these circuits have none.)
TEST(StepPhaseAttempts, EveryAttemptNotStandingIsCountedOnce)
{
    const char* const circuits[] = {
        "E1 s = 10 * SIN(2PI * 50 * time);\nJ1 s, x = 1E-14 * (EXP((V.s - V.x) / 25.9m) - 1);\nC1 x = 100u;\n"
        "RL x = 1k;\n*TR;\nTR 0 30m;\n",
        "E1 in = 5;\nE2 ctl = 1 - 2 * time / 10u;\nR2 ctl = 1k;\nL1 in, m = 100u;\nR0 m, sw = 1;\n"
        "Js sw = 1000 * V.sw * (V.ctl > 0);\nJ1 sw, out = 1E-14 * (EXP((V.sw - V.out) / 25.9m) - 1);\n"
        "C1 out = 47u;\nRL out = 50;\n*TR;\nDCTR 0 100u;\n",
    };
    for (const char* circuit : circuits) {
        SCOPED_TRACE(circuit);
        int rejected = 0;
        const auto calls =
            SteppedRun(std::string("*SYSTEM;\n") + circuit + "PRINT (11) V.C1;\nRUN;\n*END;\n", rejected);
        // The attempts: the calls of one time, step and rejected count. A
        // step that set out untested is measured by two halves of it, whose
        // iterations are asked at its middle and at its end: they are part
        // of its test.
        struct Attempt {
            double from, end, h;
            int rejected, steps;
            bool halved = false;
        };
        std::vector<Attempt> attempts;
        for (const IterationPeer::Call& call : calls) {
            const Attempt attempt{call.t - call.h, call.t, call.h, call.rejected, call.steps};
            if (!attempts.empty()) {
                Attempt& last = attempts.back();
                const bool same = last.rejected == call.rejected && last.steps == call.steps && last.h == call.h;
                if (same && call.t == last.end)
                    continue;
                if (same && call.t < last.end && call.t > last.from) {
                    last.halved = true;
                    continue;
                }
            }
            attempts.push_back(attempt);
        }
        ASSERT_GT(attempts.size(), 20u);
        int retaken = 0;
        for (std::size_t i = 1; i < attempts.size(); ++i) {
            const Attempt& before = attempts[i - 1];
            const Attempt& next = attempts[i];
            const double scale = std::max(std::fabs(before.end), before.end - before.from);
            if (next.steps == before.steps + 1) {
                // It stood: the next sets out from its end, nothing counted.
                EXPECT_NEAR(next.from, before.end, 1e-9 * scale) << "at t = " << before.end;
                EXPECT_EQ(next.rejected, before.rejected) << "at t = " << before.end;
            } else {
                // Taken again from where it set out and counted.
                ASSERT_EQ(next.steps, before.steps) << "at t = " << before.end;
                EXPECT_NEAR(next.from, before.from, 1e-9 * scale) << "at t = " << before.end;
                EXPECT_LE(next.end, before.end) << "at t = " << before.end;
                EXPECT_EQ(next.rejected, before.rejected + 1) << "at t = " << before.end;
                ++retaken;
            }
        }
        EXPECT_GT(retaken, 0);
        EXPECT_EQ(retaken, rejected - attempts.front().rejected);
        EXPECT_TRUE(std::any_of(attempts.begin(), attempts.end(), [](const Attempt& a) { return a.halved; }));
    }
}

}  // namespace
