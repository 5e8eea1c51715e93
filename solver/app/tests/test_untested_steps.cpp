// Steps that the transient accepts without a test of their error: a run
// whose untested steps may have left its values off says so, and one whose
// untested steps provably could not err (they moved little, or their halves
// confirm them to EPS) does not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"

namespace untested_steps {

using solver_run::SolverRunTest;

// Alone, or within the warning on steps that missed EPS.
const char* const UntestedWarning = "accepted without a test of their error";

struct Case {
    const char* name;
    const char* problem;
    bool warned;
    // The last row's value and how far it may lie from it (a run at EPS
    // 1e-9 and ngspice at RELTOL 1e-7 agree to 1.4e-6 on the diode pump).
    double last;
    double within;
    // Where the untested steps' halves were found, how far the worst of
    // them is off, beside its value's largest, by a closed form: the
    // figure named is no smaller (0: none named).
    double off;
};

class UntestedSteps : public SolverRunTest {
protected:
    // The figure named for the untested steps, or -1.
    double NamedFigure() const
    {
        const std::size_t at = listing.find("accepted without a test of their error");
        const std::size_t figure = listing.find(", up to ", at);
        double named = -1.0;
        if (at != std::string::npos && figure != std::string::npos)
            std::sscanf(listing.c_str() + figure, ", up to %lf", &named);
        return named;
    }
};

TEST_F(UntestedSteps, AreWarnedOnlyWhereTheirValuesMayBeOff)
{
    CopySubmodel("diode.mod");
    const Case cases[] = {
        // Started with 5 V across a diode into a pump capacitor: the first
        // step, at the least step, moves the pump node by volts in 1e-14 s,
        // and its halves are not found. The listing is 6.5e-4 of out's
        // largest value off ngspice (8.626714 V against 8.632237 V at 1 ms).
        {"diode pump started across its diode",
         "*SYSTEM;\np / PULSE / L1 = 0, L2 = 5, TD = 0, TR = 50n, TT = 4.95u, TF = 50n, P = 10u;\n"
         "Ec clk = p(time);\nEdd vdd = 5;\nD1 > @DIODE vdd, n1;\nC1 n1, clk = 1e-07;\nD2 > @DIODE n1, out;\n"
         "Co out = 1e-06;\nRL out = 10000;\n*TR;\nTR 0 1m;\nPRINT (101) out;\nRUN;\n*END;\n",
         true, 8.632237, 1e-2, 0.0},
        // From rest, the first steps' estimates know no slope; their halves
        // confirm them to EPS: 1 - exp(-5) at the end.
        {"RC charged from rest",
         "*SYSTEM;\nE1 s = 1;\nR1 s, c = 1k;\nC1 c = 1u;\n*TR;\nTR 0 5m;\nPRINT (11) c;\nRUN;\n*END;\n", false,
         0.9932621, 5e-4, 0.0},
        // A source's jumps across a capacitor held by it restart the steps,
        // whose estimates measure the jumps: b = 1 - exp(-2) after 2 ms high.
        {"capacitor held by a pulsed source",
         "*SYSTEM;\np / PULSE / L1 = 0, L2 = 1, TD = 1m, TR = 1n, TT = 3m, TF = 1n, P = 5m;\nE1 a = p(time);\n"
         "C1 a = 1u;\nR1 a, b = 1k;\nC2 b = 1u;\n*TR;\nTR 0 3m;\nPRINT (11) a, b;\nRUN;\n*END;\n",
         false, 0.8646647, 5e-4, 0.0},
        // A switch's instants, bisected by steps that no test holds: they
        // move little, and the points stand. c recharges from 0 at 3 ms.
        {"RC shorted by a switch for a millisecond",
         "*SYSTEM;\np / PULSE / L1 = 0, L2 = 1, TD = 2m, TR = 1n, TT = 1m, TF = 1n, P = 10m;\nEin in = 1;\n"
         "R1 in, c = 1k;\nC1 c = 1u;\nS1 c = p(time) > 0.5;\n*TR;\nTR 0 5m;\nPRINT (11) c;\nRUN;\n*END;\n",
         false, 0.8646647, 5e-4, 0.0},
        // A pulse train switches a diode on into an RC from rest: the steps
        // across its first edge, whose estimates measure the edge, move the
        // RC far beside the scale it had, yet by less than EPS of the one it
        // reaches. ngspice at RELTOL 1e-7: 21.30253 V at the end.
        {"diode switched on from rest by a pulse train",
         "*SYSTEM;\npf2 / PULSE / L1 = 0, L2 = 22.12, TD = 1.179e-09, TR = 2.987e-09, TT = 3.391e-09, "
         "TF = 1.484e-09, P = 3.298e-08;\nEs1 s1 = pf2(time);\nDd3 > @DIODE s1, d3 / CJ = 0;\nCd3 d3 = 7.496e-08;\n"
         "Rd3 d3 = 235;\n*TR;\nTR 0 2.68e-06;\nPRINT (21) d3;\nRUN;\n*END;\n",
         false, 21.30253, 1e-2, 0.0},
        // The same at EPS 1e-5: the steps across the diode's onset, at the
        // minimal step, leave d3 5.4e-4 of its largest value off ngspice at
        // 1.313 ns, yet the diode pulls it back to 5e-8 by 1.42 ns, long
        // before the first row after it, at 134 ns.
        {"diode's onset forgotten before a row reads it",
         "*SYSTEM;\npf2 / PULSE / L1 = 0, L2 = 22.12, TD = 1.179e-09, TR = 2.987e-09, TT = 3.391e-09, "
         "TF = 1.484e-09, P = 3.298e-08;\nEs1 s1 = pf2(time);\nDd3 > @DIODE s1, d3 / CJ = 0;\nCd3 d3 = 7.496e-08;\n"
         "Rd3 d3 = 235;\n*TR;\nTR 0 2.68e-06;\nPRINT (21) d3;\nRUN EPS = 1E-5;\n*END;\n",
         false, 21.30253, 2e-4, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int code = Solve(c.problem);
        EXPECT_EQ(code, c.warned ? 2 : 0) << listing;
        EXPECT_EQ(Lists(UntestedWarning), c.warned) << listing;
        const auto rows = Rows();
        ASSERT_FALSE(rows.empty()) << listing;
        EXPECT_NEAR(rows.back().back(), c.last, c.within) << listing;
        if (c.off > 0.0) {
            EXPECT_GE(NamedFigure(), c.off) << listing;
        }
    }
}

// Every step at the minimal step, 0.2 ms: the first after the source's rise
// lists 1/6 where 1 - exp(-0.2) = 0.181269, 0.0171 of out's largest value
// (0.8556, 2 ms later) off. A rise on a step's end starts the integration
// afresh there, as one the steps are cut to does: the first step is judged
// by its halves, and the warning on steps that missed EPS names no less.
TEST_F(UntestedSteps, TheFirstStepAfterASourcesRiseIsCountedWhereverTheRiseFalls)
{
    const auto problem = [](const char* rise, const char* fall) {
        return std::string("*SYSTEM;\nE1 in = (time > ") + rise + ") & (time < " + fall +
               ");\nR1 in, out = 1k;\nC1 out = 1u;\n*TR;\nTR 0 10m;\nPRINT (51) out;\nRUN MIN = 50, MAX = 50;\n*END;\n";
    };
    const struct {
        const char* name;
        std::string problem;
    } cases[] = {
        {"rise on a step's end", problem("1m", "3m")},
        {"rise the steps are cut to", problem("1.1m", "3.1m")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Solve(c.problem), 2) << listing;
        EXPECT_FALSE(Lists(UntestedWarning)) << listing;
        const std::size_t at = listing.find("?Warning: Steps that could not be shortened to meet EPS");
        ASSERT_NE(at, std::string::npos) << listing;
        double named = -1.0;
        const std::size_t figure = listing.find("the largest estimated error ", at);
        ASSERT_NE(figure, std::string::npos) << listing;
        std::sscanf(listing.c_str() + figure, "the largest estimated error %lf", &named);
        EXPECT_GE(named, 0.0171) << listing;
        const auto rows = Rows();
        ASSERT_FALSE(rows.empty()) << listing;
        EXPECT_NEAR(rows.back().back(), 7.885e-4, 5e-3) << listing;
    }
}

// A 101.8 kHz sine from 0 to 0.358 compared with a 1.87 kHz triangle over
// the same range drives 0.358 into a 19.8 ms RC where it lies below. At the
// triangle's corners the sine's foot or top grazes it: pulses of 0.04 to
// 0.6 us. Located on the steps' straight lines, each step taken again ended
// past the change once more, and the last stood across it (58 times EPS of
// n's largest value over 1.2 ms, warned); a step started just past a change
// compared with its start, which still read the value before it, and lost
// the pulse that ended within it (44 times EPS over 13 ms, warned); at the
// start, where both sit on 0, a 36 ns pulse was lost (6.5 times, silent);
// and a 65 ns one within a step cut to a change (8.5 times at EPS 1e-6,
// silent).
// Every change is now located on the values the time fixes.
TEST_F(UntestedSteps, PulsesOfASineGrazingATrianglesCornersAreLocatedOnTheirExactValues)
{
    const double w = 6.283185307 * 1.018e5;
    const double period = 0.000535;
    const auto sine = [w](double t) { return 0.179 * (1.0 - std::cos(w * t)); };
    const auto triangle = [period](double t) {
        const double phase = std::fmod(t, period) / (0.5 * period);
        return 0.358 * (phase < 1.0 ? phase : 2.0 - phase);
    };
    const auto drive = [&](double t) { return sine(t) < triangle(t) ? 0.358 : 0.0; };
    // The RC's n at each of the rows' instants, its drive's changes found on
    // a 1 ns grid and closed in by halving.
    const double tau = 296.8 * 6.674e-5;
    const auto charged = [&](const std::vector<double>& instants) {
        std::vector<double> n(instants.size(), 0.0);
        double value = 0.0;
        double at = 0.0;
        for (std::size_t k = 1; k < instants.size(); ++k) {
            const double to = instants[k];
            for (double a = instants[k - 1]; a < to;) {
                const double b = std::min(a + 1e-9, to);
                if (drive(a) != drive(b)) {
                    double lo = a;
                    double hi = b;
                    for (int i = 0; i < 60; ++i) {
                        const double mid = 0.5 * (lo + hi);
                        (drive(mid) == drive(a) ? lo : hi) = mid;
                    }
                    const double level = drive(a);
                    value = level + (value - level) * std::exp(-(hi - at) / tau);
                    at = hi;
                }
                a = b;
            }
            const double level = drive(to - 1e-15);
            n[k] = level + (value - level) * std::exp(-(to - at) / tau);
        }
        return n;
    };
    const auto problem = [](const char* span, int rows, const char* eps, const char* min) {
        return std::string("*SYSTEM;\nEs s = 0.179 * (1 - COS(6.283185307 * 1.018e+05 * time));\n"
                           "tri / PULSE / L1 = 0, L2 = 0.358, TD = 0, TR = 0.0002675, TT = 0, TF = 0.0002675, "
                           "P = 0.000535;\nEt t = tri(time);\nEp p = 0.358 * (V.s < V.t);\nRn p, n = 296.8;\n"
                           "Cn n = 6.674e-05;\n*TR;\nTR 0 ") +
               span + ";\nPRINT (" + std::to_string(rows) + ") n;\nRUN EPS = " + eps + ", MIN = " + min + ";\n*END;\n";
    };
    const struct {
        const char* name;
        std::string problem;
        std::size_t rows;
        double eps;
    } cases[] = {
        {"1.2 ms, the start's pulse", problem("0.0012", 25, "1E-5", "2E3"), 25, 1e-5},
        {"13 ms, 48 corners", problem("0.013", 27, "1E-5", "21389"), 27, 1e-5},
        {"30 ms, a pulse before a corner", problem("0.03", 31, "1E-6", "49358"), 31, 1e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Solve(c.problem), 0) << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), c.rows) << listing;
        std::vector<double> instants;
        for (const auto& row : rows)
            instants.push_back(row[0]);
        const std::vector<double> n = charged(instants);
        double largest = 0.0;
        for (const double v : n)
            largest = std::max(largest, std::fabs(v));
        for (std::size_t k = 0; k < rows.size(); ++k)
            EXPECT_NEAR(rows[k][1], n[k], c.eps * largest) << "at " << rows[k][0] << "\n" << listing;
    }
}

}  // namespace untested_steps
