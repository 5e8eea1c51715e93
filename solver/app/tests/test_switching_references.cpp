// Switching circuits at four print spacings and two tolerances, each against
// a reference independent of the solver. Whatever the spacing, a run ends,
// and each figure it lists is within EPS of its reference, or the listing
// says that steps missed EPS; no spacing leaves a wrong figure unwarned.
// EPS bounds the error of each step; what a listing has gathered over some
// hundred switchings may be a few times that: eight times EPS of the
// circuit's largest value is allowed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"

namespace {

using solver_run::SolverRunTest;
using solver_run::Tables;

constexpr double GatheredSteps = 8.0;
const char* const UnmetWarning = "?Warning: Steps that could not be shortened to meet EPS";

// One listed figure: the value of a column at a time, or every row of a
// column within a window, against its reference.
struct Figure {
    std::size_t column;
    double from;
    double to;
    double reference;
    double allowed;  // beyond EPS times scale: ripple, the reference's digits
};

struct Circuit {
    const char* name;
    const char* system;
    const char* run;  // the TR line and what RUN sets besides EPS
    const char* listed;
    double scale;  // the largest value of the checked columns
    std::vector<Figure> figures;
};

class SwitchingReferences : public SolverRunTest {
protected:
    // Each print spacing at the default EPS and at 1E-6: the run ends, and
    // its figures are within EPS of their references or warned of; a
    // warned figure is still no garbage.
    void Check(const Circuit& circuit)
    {
        for (const int points : {21, 201, 2001, 20001}) {
            for (const double eps : {5e-4, 1e-6}) {
                std::string settings = circuit.run;
                if (eps != 5e-4)
                    settings += std::string(settings.empty() ? " " : ", ") + "EPS = 1E-6";
                const std::string problem = std::string("*SYSTEM;\n") + circuit.system + "*TR;\n" +
                                            circuit.listed + "PRINT (" + std::to_string(points) + ") " +
                                            "out;\nRUN" + settings + ";\n*END;\n";
                SCOPED_TRACE(std::string(circuit.name) + " at PRINT (" + std::to_string(points) + "), EPS " +
                             std::to_string(eps));
                const int code = Solve(problem);
                ASSERT_TRUE(code == 0 || code == 2) << listing;
                const bool warned = Lists(UnmetWarning);
                EXPECT_EQ(code == 2, warned) << listing;
                const auto tables = Tables(listing);
                ASSERT_EQ(tables.size(), 1u) << listing;
                ASSERT_EQ(tables[0].size(), static_cast<std::size_t>(points)) << listing;
                for (const Figure& figure : circuit.figures) {
                    const double within = GatheredSteps * eps * circuit.scale + figure.allowed;
                    for (const auto& row : tables[0]) {
                        if (row[0] < figure.from * (1 - 1e-12) || row[0] > figure.to * (1 + 1e-12))
                            continue;
                        const double off = std::fabs(row[figure.column] - figure.reference);
                        // Warned: the figure may miss EPS, but not by more
                        // than a thousandth of the scale.
                        EXPECT_LE(off, warned ? std::max(within, 1e-3 * circuit.scale) : within)
                            << "t = " << row[0] << ", " << row[figure.column] << "\n"
                            << listing;
                    }
                }
            }
        }
    }
};

// An ideal switch driven by a PULSE function, 5 V, 100 uH, the shipped diode
// into 47 uF || 50 ohm: out(2 ms) 9.91671 V by a stiff integrator at 1e-10.
TEST_F(SwitchingReferences, BoostByAPulseFunction)
{
    CopySubmodel("diode.mod");
    Check({"boost",
           "gate / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 100n, TT = 4.9u, TF = 100n, P = 10u;\nEin in = 5;\n"
           "L1 in, sw = 100u;\nS1 sw = gate(time) > 0.5;\nD1 > @DIODE sw, out;\nC1 out = 47u;\nRL out = 50;\n",
           "",
           "TR 0 2m;\n",
           17.4647,
           {{1, 2e-3, 2e-3, 9.91671, 1e-5}}});
}

// A 100 kHz pulse train, 3 us high, into 1k and 1 uF: b(1 ms) by the closed
// form of the periodic charge and discharge.
TEST_F(SwitchingReferences, PulseTrainIntoAnRc)
{
    Check({"pwm_rc",
           "p / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 10n, TT = 3u, TF = 10n, P = 10u;\nE1 a = p(time);\n"
           "R1 a, out = 1k;\nC1 out = 1u;\n",
           "",
           "TR 0 1m;\n",
           0.19,
           {{1, 1e-3, 1e-3, 0.1896047, 1e-7}}});
}

// A square wave made by a comparison, SIN(w t) > 0 with w = 6.283185e5,
// into a 1 ms RC over 1000 time constants: in the steady state the
// capacitor swings between 1 / (1 + e^-a) and that times e^-a, a the half
// period over the time constant; at 1 s it is 4.951 us into an off half:
// 0.4987744 V.
TEST_F(SwitchingReferences, SquareWaveByAComparison)
{
    Check({"comparison_square",
           "E0 s = (SIN(6.283185e5 * time) > 0);\nR1 s, out = 1k;\nC1 out = 1u;\n",
           "",
           "TR 0 1;\n",
           0.5,
           {{1, 1.0, 1.0, 0.4987744, 1e-7}}});
}

// The boost as a new user draws it, with the shipped Pulse part: over 4-5 ms
// out swings 97 mV about its mean of 9.150 V (ngspice and by hand), and
// settles some 10 mV more; the fault this catches listed 0.26 V there.
TEST_F(SwitchingReferences, BoostByThePulsePart)
{
    CopySubmodel("diode.mod");
    CopySubmodel("vpulse.mod");
    Check({"boost_pulse_part",
           "E1 1 = 5;\nL1 1-sw = 100u;\nC1 out = 47u;\nR1 out = 10;\nS1 sw = g > 0.5;\nD1 > @DIODE sw,out;\n"
           "Pulse1 > @VPULSE g,0 / TR=10n,PW=4.99u,TF=10n,PER=10u;\n",
           "",
           "TR 0 5m;\n",
           9.2,
           {{1, 4e-3, 5e-3, 9.150, 0.12}}});
}

}  // namespace
