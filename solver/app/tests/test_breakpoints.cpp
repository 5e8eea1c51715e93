// Sources whose corners follow from the time alone, run through the real
// program: no step crosses a corner, however narrow the pulse and however
// coarse the print spacing, and comparisons of the time change the equations
// where they change, not where a step happens to end; no step passes over
// a sine of the time.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"

namespace {

namespace fs = std::filesystem;
using solver_run::SolverRunTest;

class Breakpoints : public SolverRunTest {
protected:
    // The first column's rows at each EPS of eps, against the same rows at
    // EPS fine, beyond what their 7 digits round, as shares of the fine
    // rows' largest value (offs), with the runs' exit codes; rows is the
    // problem up to "RUN EPS = ".
    void OffTheFinerRun(const std::string& rows, const char* fine, std::size_t count,
                        const std::vector<const char*>& eps, std::vector<double>& offs, std::vector<int>& codes)
    {
        ASSERT_EQ(Solve(rows + fine + ", MIN = 1E8, MAX = 1E4;\n*END;\n", "fine"), 0) << listing;
        const auto reference = Rows();
        ASSERT_EQ(reference.size(), count) << listing;
        double largest = 0.0;
        for (const auto& row : reference)
            largest = std::max(largest, std::fabs(row[1]));
        // Half the last of a listed value's 7 digits.
        const auto rounding = [](double v) {
            return v == 0.0 ? 0.0 : 5e-7 * std::pow(10.0, std::floor(std::log10(std::fabs(v))));
        };
        for (const char* text : eps) {
            SCOPED_TRACE(text);
            codes.push_back(Solve(rows + text + ";\n*END;\n"));
            const auto listed = Rows();
            ASSERT_EQ(listed.size(), count) << listing;
            double off = 0.0;
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(listed[i][0], reference[i][0]);
                off = std::max(off, std::fabs(listed[i][1] - reference[i][1]) - rounding(listed[i][1]) -
                                        rounding(reference[i][1]));
            }
            offs.push_back(off / largest);
        }
    }
};

// A train of 1 ms periods, up in 1 us, held 0.5 ms, down in 1 us, into a
// 1 ms RC (`out`), before the lines that follow it.
const std::string TrainIntoRc = "*SYSTEM;\np / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 1u, TT = 0.5m, TF = 1u, P = 1m;\n"
                                "E1 in = p(time);\nR1 in, out = 1k;\nC1 out = 1u;\n";

// The train into the RC over 10 ms, 2001 rows of `out`, with a RUN's
// settings.
std::string TrainIntoRcRun(const std::string& run)
{
    return TrainIntoRc + "*TR;\nTR 0 10m;\nPRINT (2001) out;\nRUN " + run + ";\n*END;\n";
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The voltage of an RC of time constant tau at t, driven from rest by
// rectangles of height a from delay + k period on for width, k = 0, 1, ...
double RectanglesIntoRc(double t, double a, double delay, double width, double period, double tau)
{
    double v = 0.0;
    for (double s = delay; s < t; s += period) {
        const double e = s + width;
        v += t < e ? a * (1.0 - std::exp(-(t - s) / tau)) : a * (std::exp(-(t - e) / tau) - std::exp(-(t - s) / tau));
    }
    return v;
}

// Pulses from 1e-9 to 1e-2 of the span wide, each of the same area, every
// tenth of the span, into 1k and 100n: each pulse lifts the capacitor by
// about 0.1 V. Written as a PULSE function and as the shipped Pulse part,
// listed at 21 and 2001 points, at the default EPS and at 1E-6. Stepped
// over, a pulse left the capacitor where it was. A pulse as wide as the
// minimal step (1e-5 of the span) is crossed by one step from its rise to
// its fall, whose end its halves correct to the second order: at EPS 1E-6
// it erred by 5e-5 of the largest value as one first-order step, and now
// by less than EPS, silent.
TEST_F(Breakpoints, PulseTrainsIntoAnRcFollowTheClosedForm)
{
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "vexdesk" / "submodels" / "vpulse.mod", Path("vpulse.mod"),
                  fs::copy_options::overwrite_existing);
    const double span = 1e-3;
    const double delay = 50e-6;
    const double period = 100e-6;
    const double tau = 1e-4;
    for (const double share : {1e-9, 1e-7, 1e-5, 1e-3, 1e-2}) {
        const double width = share * span;
        const double height = 1e-5 / width;
        const std::string w = Number(width);
        const std::string a = Number(height);
        const std::string function = "p / PULSE / L1 = 0, L2 = " + a + ", TD = 50u, TR = 0, TT = " + w +
                                     ", TF = 0, P = 100u;\nE1 a = p(time);\n";
        const std::string part =
            "Pulse1 > @VPULSE a, 0 / V1 = 0, V2 = " + a + ", TD = 50u, TR = 0, PW = " + w + ", TF = 0, PER = 100u;\n";
        for (const std::string& source : {function, part}) {
            for (const int points : {21, 2001}) {
                for (const std::string eps : {"", " EPS = 1E-6"}) {
                    SCOPED_TRACE(source + std::to_string(points) + eps);
                    ASSERT_EQ(Solve("*SYSTEM;\n" + source + "R1 a, b = 1k;\nC1 b = 100n;\n*TR;\nTR 0 1m;\nPRINT (" +
                                    std::to_string(points) + ") b;\nRUN" + eps + ";\n*END;\n"),
                              0);
                    EXPECT_EQ(Count("?Warning: Steps that could not be shortened to meet EPS = 1e-006: "), 0u);
                    const auto rows = Rows();
                    ASSERT_EQ(rows.size(), static_cast<std::size_t>(points));
                    const double tolerance = eps.empty() ? 1e-2 : 1e-4;
                    double largest = 0.0;
                    double off = 0.0;
                    for (const auto& row : rows) {
                        const double exact = RectanglesIntoRc(row[0], height, delay, width, period, tau);
                        ASSERT_NEAR(row[1], exact, tolerance * 0.1) << "at t = " << row[0];
                        largest = std::max(largest, std::fabs(exact));
                        off = std::max(off, std::fabs(row[1] - exact));
                    }
                    // Silent only within FEPS * EPS of the largest value.
                    if (!eps.empty()) {
                        EXPECT_LT(off, 5.0 * 1e-6 * largest);
                    }
                }
            }
        }
    }
}

// A train of trapezoids from 0 to height, each from delay + k period on:
// rising for rise, high for top, falling for fall. Each straight stretch of
// it up to t, in order: stretch(h, level, slope), the drive from `level`
// with this slope for h.
template <typename Stretch>
void TrapezoidStretches(double t, double height, double delay, double rise, double top, double fall, double period,
                        Stretch stretch)
{
    double at = 0.0;
    double level = 0.0;
    const auto piece = [&](double span, double slope) {
        const double h = std::min(span, t - at);
        if (h <= 0.0)
            return;
        stretch(h, level, slope);
        level += slope * h;
        at += h;
    };
    piece(delay, 0.0);
    while (at < t) {
        piece(rise, height / rise);
        piece(top, 0.0);
        piece(fall, -height / fall);
        level = 0.0;
        piece(period - rise - top - fall, 0.0);
    }
}

// The voltage of an RC of time constant tau at t, from rest, driven by
// such a train. Each straight stretch of the drive is solved in closed form.
double TrapezoidsIntoRc(double t, double height, double delay, double rise, double top, double fall, double period,
                        double tau)
{
    double v = 0.0;
    TrapezoidStretches(t, height, delay, rise, top, fall, period, [&](double h, double level, double slope) {
        const double e = std::exp(-h / tau);
        v = level + slope * h - slope * tau + (v - level + slope * tau) * e;
    });
    return v;
}

// The worst of the train-into-RC rows' `out` against the closed form, in
// EPS of its largest value.
double TrainRowsOff(const std::vector<std::vector<double>>& rows, double eps)
{
    double largest = 0.0;
    double worst = 0.0;
    for (const auto& row : rows) {
        const double exact = TrapezoidsIntoRc(row[0], 1.0, 0.0, 1e-6, 0.5e-3, 1e-6, 1e-3, 1e-3);
        largest = std::max(largest, std::fabs(exact));
        worst = std::max(worst, std::fabs(row[1] - exact));
    }
    return worst / (eps * largest);
}

// The voltages of b and c at t, from rest, where such a train feeds b
// through r1, b holds c1 and feeds c through r2, and c holds c2 and a load
// r3. Each straight stretch of the drive is solved in closed form:
// x' = A x + B u with u = level + slope s is P + Q s + exp(A s) (x - P),
// exp(A s) from the two real eigenvalues of A.
std::array<double, 2> TrapezoidsIntoRcPair(double t, double height, double delay, double rise, double top,
                                           double fall, double period, double r1, double c1, double r2, double c2,
                                           double r3)
{
    const double a11 = -(1.0 / r1 + 1.0 / r2) / c1, a12 = 1.0 / (r2 * c1);
    const double a21 = 1.0 / (r2 * c2), a22 = -(1.0 / r2 + 1.0 / r3) / c2;
    const double b1 = 1.0 / (r1 * c1);
    const double det = a11 * a22 - a12 * a21;
    const double mean = 0.5 * (a11 + a22);
    const double root = std::sqrt(mean * mean - det);
    const double l1 = mean + root, l2 = mean - root;
    // A^-1 (y1, y2).
    const auto solve = [&](double y1, double y2) {
        return std::array<double, 2>{(a22 * y1 - a12 * y2) / det, (a11 * y2 - a21 * y1) / det};
    };
    std::array<double, 2> x{0.0, 0.0};
    TrapezoidStretches(t, height, delay, rise, top, fall, period, [&](double h, double level, double slope) {
        const auto q = solve(-b1 * slope, 0.0);
        const auto p = solve(q[0] - b1 * level, q[1]);
        const double d1 = x[0] - p[0], d2 = x[1] - p[1];
        const double e1 = std::exp(l1 * h), e2 = std::exp(l2 * h);
        // exp(A h) = (e1 (A - l2) - e2 (A - l1)) / (l1 - l2).
        const auto apply = [&](double l, double u1, double u2) {
            return std::array<double, 2>{(a11 - l) * u1 + a12 * u2, a21 * u1 + (a22 - l) * u2};
        };
        const auto m1 = apply(l2, d1, d2), m2 = apply(l1, d1, d2);
        for (std::size_t i = 0; i < 2; ++i)
            x[i] = p[i] + q[i] * h + (e1 * m1[i] - e2 * m2[i]) / (l1 - l2);
    });
    return x;
}

// A pulse train of 5,300 periods whose rise (0.22 us) and fall (4.3 us)
// are shorter than the minimal step, into a 44 ms RC. One first-order step
// over each edge erred within EPS, but all one way at every period: the
// capacitor settled 1.37 V (4.8e-2 of its value) low. Now the rows follow
// the closed form within EPS at the default EPS; at EPS 1E-6 within 1e-4 of
// the largest value, or the run says its steps missed EPS. There the steps
// between the edges, of the first order after each, still erred all one
// way, and the settled rows of the second half were 9e-6 of the largest
// value off; they are within EPS.
TEST_F(Breakpoints, PulseEdgesShorterThanTheMinimalStepDoNotAddUpOverThePeriods)
{
    const double tau = 1.081e4 * 4.057e-6;
    for (const char* eps : {"", " EPS = 1E-6"}) {
        SCOPED_TRACE(eps);
        const int code = Solve(std::string("*SYSTEM;\np / PULSE / L1 = 0, L2 = 69.74, TD = 3.107e-05, TR = 2.234e-07, "
                                           "TT = 3.965e-05, TF = 4.255e-06, P = 0.0001026;\nE1 a = p(time);\n"
                                           "R1 a, b = 1.081e+04;\nC1 b = 4.057e-06;\n*TR;\nTR 0 0.5448;\n"
                                           "PRINT (21) b;\nRUN") +
                               eps + ";\n*END;\n");
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 21u) << listing;
        double largest = 0.0;
        double off = 0.0;
        double settledOff = 0.0;
        for (const auto& row : rows) {
            const double exact =
                TrapezoidsIntoRc(row[0], 69.74, 3.107e-5, 2.234e-7, 3.965e-5, 4.255e-6, 1.026e-4, tau);
            largest = std::max(largest, std::fabs(exact));
            off = std::max(off, std::fabs(row[1] - exact));
            if (row[0] >= 0.5 * 0.5448)
                settledOff = std::max(settledOff, std::fabs(row[1] - exact));
        }
        // The drive's mean, 28.473 V, about which the capacitor ripples by 0.02 V.
        EXPECT_NEAR(rows.back()[1], 28.473, 0.02 + 5e-4 * largest);
        if (*eps == '\0') {
            EXPECT_EQ(code, 0) << listing;
            EXPECT_LT(off, 5e-4 * largest);
        } else {
            EXPECT_LT(off, 1e-4 * largest);
            EXPECT_LT(settledOff, 1e-6 * largest);
            if (off > 5e-6 * largest) {
                EXPECT_EQ(code, 2) << listing;
                EXPECT_TRUE(Lists("?Warning: Steps that could not be shortened to meet EPS = 1e-006: ")) << listing;
            }
        }
    }
}

// Pulse trains into two RCs in a row with a load, over hundreds and
// thousands of periods, against the closed form. The steps after each
// corner were of the first order until the order rose, each within EPS but
// erring the same way at every period: the 0.2 ms train into 3 and 4 ms
// sections listed b 1.5e-2 of its largest value off at the default EPS (31
// times EPS), with exit 0; the 0.73 us train, whose edges are just longer
// than the minimal step, 2.6e-4 at EPS 1E-5; the 92 ns train with a 2 ns
// fall into a 17 ns section 5e-3. Those steps now take their ends from
// their halves and quarters, and the rows are within EPS. The last train's
// fall is taken in steps at the minimal step estimated at 7.6 times EPS as
// first-order steps: judged so, they were named at every period (273 steps);
// judged by their halves, only the steps of the first edge, from rest, were.
// Those now take their ends from their halves and quarters too, and none is
// named: listed at 2001 rows, b was 4.6e-3 of its largest value off on that
// edge (against the same circuit at EPS 1E-8), and is now within 3.5e-4.
TEST_F(Breakpoints, PulseTrainsIntoRcPairsAddUpNoErrorOverThePeriods)
{
    struct Case {
        const char* pulse;  // height, delay, rise, top, fall, period
        double shape[6];
        double r1, c1, r2, c2, r3;
        double span;
        const char* eps;
        double tolerance;
        long named;  // the most steps the warning may name; 0: no warning
    } cases[] = {
        {"L2 = 4.146, TD = 3.72e-05, TR = 5.101e-07, TT = 0.0001797, TF = 1.754e-05, P = 0.000206",
         {4.146, 3.72e-5, 5.101e-7, 1.797e-4, 1.754e-5, 2.06e-4},
         208.5, 1.286e-5, 21.39, 1.643e-4, 379.3, 0.5873, "", 5e-4, 0},
        {"L2 = 0.1227, TD = 1.835e-07, TR = 1.24e-08, TT = 5.566e-07, TF = 1.047e-08, P = 7.307e-07",
         {0.1227, 1.835e-7, 1.24e-8, 5.566e-7, 1.047e-8, 7.307e-7},
         4990.0, 3.48e-7, 3706.0, 1.354e-6, 3000.0, 8.673e-4, " EPS = 1E-5", 1e-5, 0},
        {"L2 = 2.358, TD = 9.867e-09, TR = 1.546e-10, TT = 1.361e-08, TF = 2.071e-09, P = 9.234e-08",
         {2.358, 9.867e-9, 1.546e-10, 1.361e-8, 2.071e-9, 9.234e-8},
         1936.0, 8.771e-12, 1622.0, 4.44e-11, 2.971e5, 2.497e-5, "", 5e-4, 0},
    };
    const std::string named = "?Warning: Steps that could not be shortened to meet EPS = ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pulse);
        const int code = Solve(std::string("*SYSTEM;\np / PULSE / L1 = 0, ") + c.pulse + ";\nE1 a = p(time);\nR1 a, b = " +
                               Number(c.r1) + ";\nC1 b = " + Number(c.c1) + ";\nR2 b, c = " + Number(c.r2) +
                               ";\nC2 c = " + Number(c.c2) + ";\nR3 c = " + Number(c.r3) + ";\n*TR;\nTR 0 " +
                               Number(c.span) + ";\nPRINT (21) b, c;\nRUN" + c.eps + ";\n*END;\n");
        const std::size_t at = listing.find(named);
        if (c.named == 0) {
            EXPECT_EQ(code, 0) << listing;
        } else {
            ASSERT_NE(at, std::string::npos) << listing;
            const std::size_t count = listing.find(": ", at + named.size());
            ASSERT_NE(count, std::string::npos) << listing;
            EXPECT_LE(std::stol(listing.substr(count + 2)), c.named) << listing;
        }
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 21u) << listing;
        std::array<double, 2> largest{0.0, 0.0}, off{0.0, 0.0};
        for (const auto& row : rows) {
            const auto exact = TrapezoidsIntoRcPair(row[0], c.shape[0], c.shape[1], c.shape[2], c.shape[3],
                                                    c.shape[4], c.shape[5], c.r1, c.c1, c.r2, c.c2, c.r3);
            for (std::size_t i = 0; i < 2; ++i) {
                largest[i] = std::max(largest[i], std::fabs(exact[i]));
                off[i] = std::max(off[i], std::fabs(row[i + 1] - exact[i]));
            }
        }
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_LT(off[i], c.tolerance * largest[i]) << (i == 0 ? "b" : "c");
    }
}

// A 50 ns pulse train of 100 V with 0.5 ns and 0.3 ns edges into a 0.72 us
// RC, listed at 201 and 2001 rows, past the first edge's error (5 us on).
// The first steps after each corner take their ends from their halves, but
// a row within such a step was solved as one backward Euler step from its
// start, which took the edge's slope at the row for the whole way: rows on
// an edge were 7.6e-4 of the largest value off at 201 rows and 1.5e-3 at
// 2001, at the default EPS and at EPS 1E-5 (76 and 150 times EPS). Such a
// row now takes its end from its own halves as the step does.
TEST_F(Breakpoints, RowsWithinAnEdgeFollowTheClosedFormAsTheStepsDo)
{
    const double tau = 4e3 * 180e-12;
    for (const int points : {201, 2001}) {
        for (const auto& [eps, tolerance] : {std::pair{"", 5e-4}, std::pair{" EPS = 1E-5", 1e-5}}) {
            SCOPED_TRACE(std::to_string(points) + eps);
            Solve(std::string("*SYSTEM;\np / PULSE / L1 = 0, L2 = 100, TD = 2n, TR = 0.5n, TT = 5.5n, TF = 0.3n, "
                              "P = 50n;\nE1 a = p(time);\nR1 a, b = 4k;\nC1 b = 180p;\n*TR;\nTR 0 3.052e-5;\n"
                              "PRINT (") +
                  std::to_string(points) + ") b;\nRUN" + eps + ";\n*END;\n");
            const auto rows = Rows();
            ASSERT_EQ(rows.size(), static_cast<std::size_t>(points)) << listing;
            double largest = 0.0;
            double off = 0.0;
            int onEdges = 0;
            for (const auto& row : rows) {
                const double exact = TrapezoidsIntoRc(row[0], 100.0, 2e-9, 0.5e-9, 5.5e-9, 0.3e-9, 50e-9, tau);
                largest = std::max(largest, std::fabs(exact));
                const double phase = std::fmod(row[0] - 2e-9, 50e-9);
                onEdges += (phase > 0.0 && phase < 0.5e-9) || (phase > 6e-9 && phase < 6.3e-9);
                if (row[0] >= 5e-6)
                    off = std::max(off, std::fabs(row[1] - exact));
            }
            EXPECT_GT(onEdges, points / 200);
            EXPECT_LT(off, tolerance * largest);
        }
    }
}

// The same pulse train into a ladder of three RCs (the randomized checker's,
// cut down), from rest, at EPS 1E-5, against the same ladder at EPS 1E-8.
// The first steps on the first edge rise from rest and move the far nodes
// far beside their scales: the test of halves shortens them below the
// minimal step, and they stayed of the first order, their halves a quarter
// apart however short. The first edge left b 4.2e-4 of its largest value
// off at 201 rows and 5.1e-4 at 2001 (42 and 51 times EPS), with exit 0.
// Those steps now take their ends from their halves and quarters as well:
// 2.3e-5 and 6.1e-5 off (a row on a later edge).
constexpr const char* PulsedLadder =
    "*SYSTEM;\np / PULSE / L1 = 0, L2 = 100, TD = 2n, TR = 0.5n, TT = 5.5n, TF = 0.3n, P = 50n;\nE1 a = p(time);\n"
    "R1 a, b = 4k;\nC1 b = 180p;\nR2 b, c = 360k;\nC2 c = 36p;\nR3 c, d = 20k;\nC3 d = 0.45p;\n*TR;\n"
    "TR 0 3.052e-5;\n";

TEST_F(Breakpoints, AFirstEdgeFromRestIntoALadderFollowsTheFinerRun)
{
    const std::string ladder = PulsedLadder;
    ASSERT_EQ(Solve(ladder + "PRINT b;\nRUN EPS = 1E-8, MIN = 1E8, MAX = 1E4;\n*END;\n", "fine"), 0) << listing;
    const auto fine = Rows();
    ASSERT_GT(fine.size(), 1000u) << listing;
    double largest = 0.0;
    for (const auto& row : fine)
        largest = std::max(largest, std::fabs(row[1]));
    const auto reference = [&](double t) {
        const auto after = std::lower_bound(fine.begin(), fine.end(), t,
                                            [](const std::vector<double>& row, double at) { return row[0] < at; });
        if (after == fine.begin())
            return (*after)[1];
        if (after == fine.end())
            return fine.back()[1];
        const auto& before = *(after - 1);
        return before[1] + ((*after)[1] - before[1]) * (t - before[0]) / ((*after)[0] - before[0]);
    };
    for (const int points : {201, 2001}) {
        SCOPED_TRACE(points);
        EXPECT_EQ(Solve(ladder + "PRINT (" + std::to_string(points) + ") b;\nRUN EPS = 1E-5;\n*END;\n"), 0)
            << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(points)) << listing;
        // A row's time is listed with 7 digits: it stands for the times it
        // rounds from, over which the edges move b by up to 7e-4 V.
        double off = 0.0;
        for (const auto& row : rows) {
            const double half = 5e-7 * row[0];
            const auto [low, high] =
                std::minmax({reference(row[0] - half), reference(row[0]), reference(row[0] + half)});
            off = std::max({off, low - row[1], row[1] - high});
        }
        EXPECT_LT(off, 1e-4 * largest);
    }
}

// The same train over its 600 periods, into a ladder that remembers some
// 300 of them. Every edge is shorter than the minimal step, and the steps
// below it that cross the edge dropped the error that the steps between
// the edges had carried: b was listed 2.5 and 4.0 times EPS off at EPS
// 1E-5 and 1E-6, silently. The reference: the same rows at EPS 1E-8.
TEST_F(Breakpoints, APulseTrainIntoALadderStaysWithinEpsOverItsPeriods)
{
    std::vector<double> offs;
    std::vector<int> codes;
    ASSERT_NO_FATAL_FAILURE(OffTheFinerRun(std::string(PulsedLadder) + "PRINT (2001) b;\nRUN EPS = ", "1E-8", 2001,
                                           {"1E-5", "1E-6"}, offs, codes));
    ASSERT_EQ(offs.size(), 2u);
    const double eps[] = {1e-5, 1e-6};
    for (std::size_t i = 0; i < offs.size(); ++i) {
        EXPECT_TRUE(codes[i] == 0 || codes[i] == 2) << i;
        EXPECT_LT(offs[i], eps[i]) << i;
    }
}

// Rows within the steps that cross a pulse's fall at the minimal step, of
// the first order and their ends taken from their halves, were listed on
// the line between the ends, and those in the second step after a corner
// by one backward Euler step from its start: a slow RC's node swinging
// fast off a far slower one, 9.2 and 22 times EPS off between ends within
// a tenth of it, silently. The reference: the same rows at EPS 1E-9.
TEST_F(Breakpoints, RowsWithinTheStepsAcrossAnEdgeFollowTheFinerRun)
{
    struct Case {
        const char* name;
        const char* system;
        double eps;
    };
    const Case cases[] = {
        {"1E-6",
         "*SYSTEM;\np / PULSE / L1 = 0, L2 = 1.504, TD = 1.659u, TR = 257.9n, TT = 5.811u, TF = 407.6n, P = 8.364u;\n"
         "E1 a = p(time);\nR1 a, b = 9252;\nC1 b = 14.45u;\nR2 b, c = 16.22;\nC2 c = 7.699m;\nR3 c, 0 = 192.6k;\n"
         "*TR;\nTR 0 16.27m;\n",
         1e-6},
        {"1E-5",
         "*SYSTEM;\np / PULSE / L1 = 0, L2 = 4.146, TD = 37.2u, TR = 510.1n, TT = 179.7u, TF = 17.54u, P = 206u;\n"
         "E1 a = p(time);\nR1 a, b = 208.5;\nC1 b = 12.86u;\nR2 b, c = 21.39;\nC2 c = 164.3u;\nR3 c, 0 = 379.3;\n"
         "*TR;\nTR 0 0.5;\n",
         1e-5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> offs;
        std::vector<int> codes;
        ASSERT_NO_FATAL_FAILURE(OffTheFinerRun(std::string(c.system) + "PRINT (201) b;\nRUN EPS = ", "1E-9", 201,
                                               {c.name}, offs, codes));
        ASSERT_EQ(offs.size(), 1u);
        EXPECT_EQ(codes[0], 0);
        EXPECT_LT(offs[0], c.eps);
    }
}

// A 1 ms RC fed by a pulse train of the same period at RUN MIN = 100: the
// steps between the corners are held at the minimal step, a tenth of the
// time constant, and of the first order take their ends from their halves.
// Where the halves lay within FEPS x EPS of the end it took their first
// removal alone, and the rows lay on the line between the ends, which
// misses the curving node by the first order's term of half the step, up
// to half of FEPS x EPS: rows 2.4 to 3.1 times EPS off in every period,
// up to 1.9 times EPS farther than the step ends around them. Against the
// closed form, listed at every 1 us so that each step's ends are rows, a
// row is now as far off as its step's ends. The steps past the last fall
// are not taken from their halves (the run warns of them): left out.
TEST_F(Breakpoints, RowsWithinStepsAtTheMinimalStepAreAsTrueAsTheirEnds)
{
    Solve(TrainIntoRc + "*TR;\nTR 0 10m;\nPRINT (10001) out;\nRUN MIN = 100;\n*END;\n");
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 10001u) << listing;
    std::vector<double> off;
    double largest = 0.0;
    for (const auto& row : rows) {
        const double exact = TrapezoidsIntoRc(row[0], 1.0, 0.0, 1e-6, 0.5e-3, 1e-6, 1e-3, 1e-3);
        largest = std::max(largest, std::fabs(exact));
        off.push_back(std::fabs(row[1] - exact));
    }
    // The steps' ends, as rows: from each period's rise and fall on, every
    // minimal step, and the period's end.
    std::vector<std::size_t> ends;
    for (std::size_t period = 0; period < 10; ++period) {
        for (const std::size_t end : {1, 101, 201, 301, 401, 501, 502, 602, 702, 802, 902, 1000})
            ends.push_back(1000 * period + end);
    }
    const std::size_t lastFall = 9502;
    const double eps = 5e-4 * largest;
    double beyondEnds = 0.0;
    double worst = 0.0;
    for (std::size_t e = 0; e + 1 < ends.size() && ends[e + 1] <= lastFall; ++e) {
        const double bound = std::max(off[ends[e]], off[ends[e + 1]]);
        for (std::size_t i = ends[e] + 1; i < ends[e + 1]; ++i)
            beyondEnds = std::max(beyondEnds, off[i] - bound);
        worst = std::max(worst, bound);
    }
    EXPECT_LT(beyondEnds, 0.25 * eps);
    // The ends carry what the steps at the minimal step could not bound.
    EXPECT_LT(worst, 2.0 * eps);
}

// The figure the warning of the errors that steps held at the minimal step
// added up names, in EPS; -1 where it names none.
double HeldStepsFigure(const std::string& listing, double eps = 5e-4)
{
    const std::string added = " of the first order at the minimal step that no test held, whose errors added up to ";
    const std::size_t at = listing.find(added);
    return at == std::string::npos ? -1.0 : std::stod(listing.substr(at + added.size())) / eps;
}

// The same train and RC at MIN = 200 to 400: past the last fall no corner
// follows, and the three first-order steps there at the minimal step keep
// their own ends, each within FEPS x EPS yet all one way: the node was
// listed 7.1, 3.4 and 2.0 times EPS off, with exit 0. Their errors join the
// error the run carries, and where that reaches a row beyond EPS the run
// warns and names it, no less than the rows are off. At MIN = 1000 those
// steps stay within EPS, and nothing of theirs is named. At EPS 1e-4 two
// held steps carried 0.95 times EPS and the first-order steps just beyond
// the minimal step after them, each within the test, 0.77 more, silently:
// their errors join the held steps' while those are carried.
TEST_F(Breakpoints, FirstOrderStepsAtTheMinimalStepWarnWhereTheirErrorsAddUpBeyondEps)
{
    const struct {
        const char* run;
        double eps;
        bool warns;
    } cases[] = {{"MIN = 200", 5e-4, true},
                 {"MIN = 300", 5e-4, true},
                 {"MIN = 400", 5e-4, true},
                 {"MIN = 1000", 5e-4, false},
                 {"EPS = 1E-4, MIN = 1000", 1e-4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        const int code = Solve(TrainIntoRcRun(c.run));
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 2001u) << listing;
        double largest = 0.0;
        double pastFall = 0.0;
        for (const auto& row : rows) {
            const double exact = TrapezoidsIntoRc(row[0], 1.0, 0.0, 1e-6, 0.5e-3, 1e-6, 1e-3, 1e-3);
            largest = std::max(largest, std::fabs(exact));
            if (row[0] > 9.502e-3)
                pastFall = std::max(pastFall, std::fabs(row[1] - exact));
        }
        const double off = pastFall / (c.eps * largest);
        const double named = HeldStepsFigure(listing, c.eps);
        if (!c.warns) {
            EXPECT_LT(off, 1.0);
            EXPECT_EQ(named, -1.0) << listing;
            continue;
        }
        EXPECT_GT(off, 1.5);
        EXPECT_EQ(code, 2) << listing;
        EXPECT_GE(named, off);
        EXPECT_LT(named, 1.2 * off);
    }
}

// The same train into the same RC and beside it into one of 0.9 ms, at EPS
// 3e-4 and RUN MIN = 200: past the last fall the faster RC's steps miss
// EPS, and the warning named only them, 8.7 times EPS of their node, where
// the slower node's held steps added up to 11.4 times EPS of it. The
// warning names both.
TEST_F(Breakpoints, HeldStepsErrorsAreNamedBesideStepsThatMissedEps)
{
    const int code = Solve(TrainIntoRc + "R2 in, o2 = 1k;\nC2 o2 = 900n;\n*TR;\nTR 0 10m;\nPRINT (2001) out;\n"
                                         "RUN EPS = 3E-4, MIN = 200;\n*END;\n");
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2001u) << listing;
    const double off = TrainRowsOff(rows, 3e-4);
    EXPECT_GT(off, 10.0);
    EXPECT_EQ(code, 2) << listing;
    EXPECT_NE(listing.find(", the largest estimated error "), std::string::npos);
    const double named = HeldStepsFigure(listing, 3e-4);
    EXPECT_GE(named, off) << listing;
    EXPECT_LT(named, 1.2 * off) << listing;
}

// The same train and RC at MIN = 200 beside a comparison: one of the time
// that never changes within the run, one of the node that never reaches its
// threshold, and a comparator of the node that switches every period. The
// first-order steps at the minimal step past the last fall were left out of
// the held steps' count wherever the run had a comparison, and the node was
// listed 6.7 to 7.1 times EPS off with exit 0. They are counted as in a run
// without one, and the figure named is no less than the rows are off.
TEST_F(Breakpoints, HeldStepsBesideComparisonsWarnWhereTheirErrorsAddUpBeyondEps)
{
    const char* const comparisons[] = {"Ec c = 5 * (time > 20m);\n", "Ec c = 5 * (V.out > 2);\n",
                                       "Ec c = 5 * (V.out > 0.3);\n"};
    for (const char* comparison : comparisons) {
        SCOPED_TRACE(comparison);
        const int code =
            Solve(TrainIntoRc + comparison + "*TR;\nTR 0 10m;\nPRINT (2001) out;\nRUN MIN = 200;\n*END;\n");
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 2001u) << listing;
        const double off = TrainRowsOff(rows, 5e-4);
        EXPECT_GT(off, 1.5);
        EXPECT_EQ(code, 2) << listing;
        const double named = HeldStepsFigure(listing);
        EXPECT_GE(named, off) << listing;
        EXPECT_LT(named, 1.2 * off) << listing;
    }
}

// Switchings of comparisons of the time into RC chains, against the same
// rows at EPS 1e-9. A switch joining a 1 - cos source to an RC every 37 us:
// past each change its first-order steps alternate with second-order ones
// at about even lengths, and counted by half their corrections (1.4 to 1.6
// times their errors) the carry named 1.04 times EPS for rows 0.60 off,
// warned. A comparator of a pulse into a 12 ns RC: the step below the
// minimal one that reaches its jump left the first at the minimal step
// uncounted, 1.9 times EPS off, and rows 3.05 times off were named 2.06.
constexpr const char* SwitchedByTheTime =
    "*SYSTEM;\n"
    "Es1 s1 = 1.958 * (1 - COS(6.283185307 * 5.026e+04 * time));\n"
    "sf2 / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 3.732e-07, TT = 1.432e-05, TF = 3.732e-07, P = 3.732e-05;\n"
    "Sm3 s1, m3 = sf2(time) > 0.5;\n"
    "Rn4 m3, n4 = 2.024e+05;\n"
    "Cn4 n4 = 2.168e-09;\n"
    "Rn5 n4, n5 = 1.591e+04;\n"
    "Cn5 n5 = 5.783e-08;\n"
    "Eb6 b6 = V.n5;\n"
    "Rn7 b6, n7 = 3301;\n"
    "Cn7 n7 = 2.708e-10;\n"
    "Eb8 b8 = V.n7;\n"
    "Rn9 b8, n9 = 424.6;\n"
    "Cn9 n9 = 3.835e-06;\n"
    "Rn10 n9, n10 = 8.173e+04;\n"
    "Cn10 n10 = 1.094e-07;\n"
    "Eb11 b11 = V.n10;\n"
    "Rn12 b11, n12 = 1.175e+04;\n"
    "Cn12 n12 = 1.987e-11;\n"
    "Eb13 b13 = V.n12;\n"
    "Rn14 b13, n14 = 1.825e+04;\n"
    "Cn14 n14 = 1.66e-09;\n"
    "Eb15 b15 = V.n14;\n"
    "Rn16 b15, n16 = 2641;\n"
    "Cn16 n16 = 1.488e-06;\n"
    "*TR;\nTR 0 0.005251;\nPRINT (2001) n4, n5;\nRUN EPS = ";
constexpr const char* ComparatorOfAPulse =
    "*SYSTEM;\n"
    "pf2 / PULSE / L1 = 0, L2 = 8.695, TD = 4.065e-07, TR = 5.09e-08, TT = 1.802e-06, TF = 1.424e-08, P = 2.607e-06;\n"
    "Es1 s1 = pf2(time);\n"
    "Ep3 p3 = 8.695 * (V.s1 > 5.748);\n"
    "Rn4 p3, n4 = 2108;\n"
    "Cn4 n4 = 5.654e-12;\n"
    "Rn5 n4, n5 = 7181;\n"
    "Cn5 n5 = 4.749e-12;\n"
    "Rn6 n5, n6 = 179.1;\n"
    "Cn6 n6 = 3.065e-10;\n"
    "Rn7 n6, n7 = 7040;\n"
    "Cn7 n7 = 3.913e-09;\n"
    "*TR;\nTR 0 4.481e-05;\nPRINT (201) n4;\nRUN EPS = ";

TEST_F(Breakpoints, HeldStepsPastSwitchingsOfTheTimeWarnOnlyWhereRowsAreBeyondEpsNamingNoLess)
{
    for (const char* problem : {SwitchedByTheTime, ComparatorOfAPulse}) {
        SCOPED_TRACE(problem);
        std::vector<double> offs;
        std::vector<int> codes;
        OffTheFinerRun(problem, "1E-9", problem == SwitchedByTheTime ? 2001u : 201u, {"5E-4"}, offs, codes);
        ASSERT_EQ(offs.size(), 1u);
        const double off = offs[0] / 5e-4;
        const double named = HeldStepsFigure(listing);
        if (off <= 1.0) {
            EXPECT_EQ(codes[0], 0) << "rows " << off << " times EPS off, named " << named;
            continue;
        }
        EXPECT_EQ(codes[0], 2) << listing;
        // Within the share of the step below the minimal one that the count
        // leaves out (a sixth of the rows' error).
        EXPECT_GE(named, 0.9 * off) << "rows " << off << " times EPS off";
    }
}

// The same train and RC where the minimal step is longer than the 1 us
// rise: the run's first step, from rest up the rise, is cut short to its
// corner, and at the first order it took the drive's end value for the
// whole rise: 5e-4 V, 1.6 times EPS of the node, in every row from the
// first on, with exit 0 (2 times EPS at 1e-4 where the rise takes two
// steps). The opening's steps are taken from their halves, cut short to a
// corner too.
TEST_F(Breakpoints, TheRunsFirstStepUpASourcesRiseIsTakenFromItsHalves)
{
    const struct {
        const char* run;
        double eps;
    } cases[] = {{"MIN = 1000", 5e-4}, {"MIN = 5000", 5e-4}, {"EPS = 1E-4, MIN = 20000", 1e-4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        const int code = Solve(TrainIntoRcRun(c.run));
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 2001u) << listing;
        EXPECT_EQ(code, 0) << listing;
        EXPECT_LT(TrainRowsOff(rows, c.eps), 0.5);
    }
}

// A 1.9 us RC fed by a train of 0.52 us periods, at EPS 1e-5: the run ends
// within the last top, and the first step past the last rise, at the
// minimal step, estimates the restart itself (6 times EPS) where it errs by
// 1e-4 times EPS. Counted so, the run warned of 3.2 times EPS; its rows are
// within EPS of the closed form, and it is silent.
TEST_F(Breakpoints, AStepPastACornerAddsItsErrorNotItsRestart)
{
    const int code = Solve("*SYSTEM;\npf / PULSE / L1 = 0, L2 = 34.86, TD = 0, TR = 1.038e-08, TT = 2.076e-07, "
                           "TF = 1.038e-08, P = 5.191e-07;\nE1 s = pf(time);\nR1 s, o = 582.4;\nC1 o = 3.277e-09;\n"
                           "*TR;\nTR 0 6.4e-06;\nPRINT (201) o;\nRUN EPS = 1E-5;\n*END;\n");
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 201u) << listing;
    double largest = 0.0;
    double worst = 0.0;
    for (const auto& row : rows) {
        const double exact =
            TrapezoidsIntoRc(row[0], 34.86, 0.0, 1.038e-8, 2.076e-7, 1.038e-8, 5.191e-7, 582.4 * 3.277e-9);
        largest = std::max(largest, std::fabs(exact));
        worst = std::max(worst, std::fabs(row[1] - exact));
    }
    EXPECT_LT(worst, 1e-5 * largest);
    EXPECT_EQ(code, 0) << listing;
    EXPECT_EQ(HeldStepsFigure(listing), -1.0) << listing;
}

// A switch closed while a pulse train is above 4 V feeds a 10 us RC from
// it; the train's fall of 0.1 ns crosses 4 V a fifth of the way down, once
// every 3.2 ns over 1,250 periods, against the closed form. The step from
// the fall's corner ends just before the switch opens, and was of the first
// order: each erred the same way, and the rows drifted 7.5e-4 of the
// largest value low at EPS 1E-5 (75 times EPS), with exit 0. Such a step
// now takes its end from its halves as one cut to a corner does.
TEST_F(Breakpoints, SwitchesAPulseTrainDrivesAddUpNoErrorOverThePeriods)
{
    const double height = 5.0, threshold = 4.0, tau = 75.0 * 135e-9;
    const auto exact = [&](double t) {
        double v = 0.0;
        TrapezoidStretches(t, height, 0.8e-9, 0.02e-9, 2.5e-9, 0.1e-9, 3.2e-9,
                           [&](double h, double level, double slope) {
                               // The part of the stretch above the threshold, where the switch is closed.
                               double from = 0.0, to = h;
                               if (slope == 0.0) {
                                   to = level > threshold ? h : 0.0;
                               } else if (slope > 0.0) {
                                   from = std::clamp((threshold - level) / slope, 0.0, h);
                               } else {
                                   to = std::clamp((threshold - level) / slope, 0.0, h);
                               }
                               if (to <= from)
                                   return;
                               const double start = level + slope * from, d = to - from;
                               v = start + slope * d - slope * tau + (v - start + slope * tau) * std::exp(-d / tau);
                           });
        return v;
    };
    Solve("*SYSTEM;\np / PULSE / L1 = 0, L2 = 5, TD = 0.8n, TR = 0.02n, TT = 2.5n, TF = 0.1n, P = 3.2n;\n"
          "E1 s = p(time);\nS1 s, m = V.s > 4;\nR1 m, n = 75;\nC1 n = 135n;\n*TR;\nTR 0 4u;\nPRINT (201) n;\n"
          "RUN EPS = 1E-5;\n*END;\n");
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 201u) << listing;
    double largest = 0.0;
    double off = 0.0;
    for (const auto& row : rows) {
        largest = std::max(largest, std::fabs(exact(row[0])));
        off = std::max(off, std::fabs(row[1] - exact(row[0])));
    }
    // The first-order steps just past the switch's closing, shorter than
    // the minimal step, still err all one way: 8e-5 of the largest value.
    EXPECT_LT(off, 1e-4 * largest);
}

// The valve of the tank example opens along the pulse's 5 s ramp, and its
// table's row at half open puts a kink in the outflow 1.875 s into it, which
// no corner announces. At EPS 1E-8 the error test resolves it with steps far
// below the minimal step; taken from their halves, whose series does not
// hold across the kink, those steps asked for ever shorter ones, and the run
// stopped at 61.9 s. They are taken as they are, and the run lists its 600
// rows to the end.
const char* const TankThroughAValve =
    "*:tank\n*SYSTEM;\nqv / TAB3D / [0, 1k, 10k, 100k], 0, [0, 0, 0, 0], "
    "0.5, [0, 0.2m, 0.6m, 2m], 1, [0, 0.5m, 1.6m, 5m];\n"
    "open / PULSE / L1 = 0.2, L2 = 1, TD = 60, TR = 5, TT = 100, TF = 5, P = 400;\n"
    "J1 0, tank = 1m;\nC1 tank = 0.5 / 9810;\nJ2 tank = qv(tank, open(time));\n"
    "BS1 level = tank / 9810;\nBD1 rate = level;\n*TR;\nINIT tank = 10k;\nTR 0 600;\n"
    "PRINT (600) level, rate;\nRUN EPS = 1E-8;\n*END;\n";

TEST_F(Breakpoints, StepsResolvingAKinkBetweenCornersRunToTheEnd)
{
    const int code = Solve(TankThroughAValve);
    EXPECT_TRUE(code == 0 || code == 2) << listing;
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 600u) << listing;
    EXPECT_DOUBLE_EQ(rows.back()[0], 600.0);
}

// Past the kink, rate, the derivative of level, is the difference of two
// levels over the step: at steps of 6e-9 s its rounding alone is 4e-8, far
// beyond what EPS allows, and shorter steps make it larger. The test asked
// for steps below the floor again and again, and only the limit of 2000
// steps in a row held them at the minimal step: 18,815 steps below it over
// the run. The rows at 600 s are those of the equations integrated by
// scipy (DOP853, rtol 1e-13, split at the ramps' corners and kinks).
TEST_F(Breakpoints, StepsAtTheFloorAskingForShorterAreHeldAtTheMinimalStep)
{
    const int code = Solve(TankThroughAValve);
    EXPECT_TRUE(code == 0 || code == 2) << listing;
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 600u) << listing;
    EXPECT_LT(Statistics().below, 1000) << listing.substr(listing.find("Statistics: "), 120);
    EXPECT_NEAR(rows.back()[1], 1.3273489209, 1e-6 * 1.33);
    EXPECT_NEAR(rows.back()[2], 1.4824016882e-3, 1e-6 * 1.5e-3);
}

// A 1 ns square (1 ps edges), and a train of 1 ps periods, into a 1 ms RC
// over 1 s: every step ends on a corner, far below the minimal step. Those
// steps went uncounted and the run went on for hours. Now the run stops at
// once, naming the source and how far apart its corners are, its first row
// kept; the span it gives runs to its end, and the 1 ns square charges the
// capacitor as its mean, 0.501 V, would. Over 1 us the 1 ps train's million
// corners are within what a run can take: the CYCLE it gives lets the run
// end.
TEST_F(Breakpoints, CornersCloserThanTheMinimalStepStopTheRunWithASpanThatEnds)
{
    const auto problem = [](const char* period, const std::string& span) {
        return std::string("*SYSTEM;\np / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 1p, TT = 0.5n, TF = 1p, P = ") +
               period + ";\nE1 a = p(time);\nR1 a, b = 1k;\nC1 b = 1u;\n*TR;\nTR 0 " + span +
               ";\nPRINT (11) b;\nRUN;\n*END;\n";
    };
    const std::string advice = "closer than the minimal step: run a span of at most ";
    for (const char* period : {"1n", "1p"}) {
        SCOPED_TRACE(period);
        EXPECT_EQ(Solve(problem(period, "1")), 5) << listing;
        EXPECT_EQ(FirstMissingInOrder({"!Error: The run stopped at t = ", ": it needed steps below the minimal step ",
                                       "in a row; the steps end on the corners of p, 1e-012 apart, ", advice,
                                       ", whose corners the steps can follow\n"}),
                  "")
            << listing;
        const auto tables = solver_run::Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << listing;
        ASSERT_GE(tables[0].size(), 1u) << listing;
        EXPECT_EQ(tables[0][0][1], 0.0) << listing;
        const std::size_t at = listing.find(advice);
        ASSERT_NE(at, std::string::npos);
        const std::string span = listing.substr(at + advice.size(), listing.find(',', at + advice.size()) -
                                                                        at - advice.size());
        const double seconds = std::stod(span);
        EXPECT_GT(seconds, 1e-9);
        EXPECT_EQ(Solve(problem(period, span)), 0) << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 11u) << listing;
        EXPECT_DOUBLE_EQ(rows.back()[0], seconds);
        if (std::string(period) == "1n") {
            EXPECT_NEAR(rows.back()[1], 0.501 * (1.0 - std::exp(-seconds / 1e-3)), 5e-4 * 0.501 * seconds / 1e-3);
        }
    }
    // Where a run can take a step at each corner to the end, CYCLE lets it.
    EXPECT_EQ(Solve(problem("1p", "1u")), 5) << listing;
    const std::string cycle = ", or allow a step at each with RUN CYCLE = 1E7\n";
    EXPECT_TRUE(Lists(cycle)) << listing;
    std::string allowed = problem("1p", "1u");
    allowed.replace(allowed.find("RUN;"), 4, "RUN CYCLE = 1E7;");
    EXPECT_EQ(Solve(allowed), 0) << listing;
    EXPECT_EQ(Rows().size(), 11u) << listing;
}

// The first step after a corner is taken at the minimal step from a
// prediction that knows no slope of the new side, and its own estimate
// measures its whole change; it is judged by two half steps instead. Where
// those find it beyond EPS the run says so: a 100 kHz square wave of a
// comparison into 1k and 1 uF whose every step is one half period from a
// change (9e-4 off while the capacitor charges). The run's first step, to
// the first change, is taken from its halves as the opening's, and is right
// as the next is: the first counted is the third. A pulse as wide as the
// minimal step (1000 V for 10 ns into 1k and 100n), crossed by one step
// from corner to corner, has its end corrected by its halves: at EPS 1E-6
// it was 5e-5 of the largest value off and warned, and is now listed within
// FEPS * EPS, silent, as it is with a shorter minimal step or at the
// default EPS.
TEST_F(Breakpoints, FirstStepsAfterACornerAreJudgedByTheirHalves)
{
    const std::string pulse = "p / PULSE / L1 = 0, L2 = 1000, TD = 50u, TR = 0, TT = 10n, TF = 0, P = 100u;\n"
                              "E1 a = p(time);\nR1 a, b = 1k;\nC1 b = 100n;\n*TR;\nTR 0 1m;\n";
    const std::string square = "E1 a = (SIN(2PI * 100k * time) > 0);\nR1 a, b = 1k;\nC1 b = 1u;\n*TR;\nTR 0 10m;\n";
    const struct {
        const std::string& circuit;
        const char* run;
        double eps;
        bool warns;
        const char* first;  // the first step counted
    } cases[] = {
        {pulse, "EPS = 1E-6", 1e-6, false, nullptr},
        {pulse, "EPS = 1E-6, MIN = 1E6", 1e-6, false, nullptr},
        {pulse, "", 5e-4, false, nullptr},
        {square, "EPS = 1E-6, MIN = 1000", 1e-6, true, "1.5e-005"},
    };
    for (const auto& c : cases) {
        for (const char* points : {"21", "2001"}) {
            SCOPED_TRACE(c.circuit.substr(0, 24) + " RUN " + c.run + " PRINT (" + points + ")");
            const int code = Solve("*SYSTEM;\n" + c.circuit + "PRINT (" + points + ") b;\nRUN " + c.run + ";\n*END;\n");
            const auto rows = Rows();
            ASSERT_FALSE(rows.empty()) << listing;
            double largest = 0.0;
            double off = 0.0;
            for (const auto& row : rows) {
                const double exact = &c.circuit == &pulse ? RectanglesIntoRc(row[0], 1000.0, 50e-6, 10e-9, 100e-6, 1e-4)
                                                          : RectanglesIntoRc(row[0], 1.0, 0.0, 5e-6, 10e-6, 1e-3);
                largest = std::max(largest, std::fabs(exact));
                off = std::max(off, std::fabs(row[1] - exact));
            }
            if (c.warns) {
                EXPECT_GT(off, 5.0 * c.eps * largest);
                EXPECT_EQ(code, 2) << listing;
                EXPECT_TRUE(Lists("?Warning: Steps that could not be shortened to meet EPS = 1e-006: ")) << listing;
                EXPECT_TRUE(Lists(std::string(", the first at t = ") + c.first + ", the largest estimated error "))
                    << listing;
                EXPECT_TRUE(Lists(" of b at t = ")) << listing;
            } else {
                EXPECT_LT(off, 5.0 * c.eps * largest);
                EXPECT_EQ(code, 0) << listing;
                EXPECT_TRUE(Lists("Number of errors: 0, Number of warnings: 0")) << listing;
            }
        }
    }
}

// The loop of a sampler every 0.1 s, a dead time of 0.25 s and an
// integrator: z' = 2 (1 - z(t_k)) from 0.25 s after the sample t_k = 0.1 k
// on (k >= 1; the start's value before the first), 0 before 0.25 s. All of it
// is straight lines between the sampling instants and the delayed ones.
// With the integrator's value at t, the sample held at t and the delayed input.
std::array<double, 3> SampledLoop(double t)
{
    // Every instant of either kind is a multiple of 0.05 s.
    const double stretch = 0.05;
    std::vector<double> samples{0.0};
    double z = 0.0;
    double input = 0.0;
    for (int n = 0; n * stretch < t; ++n) {
        const double from = n * stretch;
        const double to = std::min(t, from + stretch);
        const double middle = 0.5 * (from + to);
        input = middle < 0.25 ? 0.0 : 1.0 - samples[static_cast<std::size_t>((middle - 0.25) / 0.1)];
        z += 2.0 * input * (to - from);
        if (to == from + stretch && n % 2 == 1)
            samples.push_back(z);
    }
    return {z, samples[std::min(static_cast<std::size_t>(t / 0.1), samples.size() - 1)], input};
}

// The sampled loop run through the program, listed at instants that fall on
// no corner and at every step: the samples' jumps, delayed between two
// samples, are each a corner, and the steps next to them read the delay's
// history from their own side. The dead time spread each jump over the
// step that took the sample, and its first steps read the default: the
// integrator erred by up to 4 times EPS at the default EPS and 50 times at
// 1E-6, silent; a speed loop of the same blocks by 10 times EPS.
TEST_F(Breakpoints, SampledLoopsFollowTheirExactSolution)
{
    for (const std::string points : {"(301) ", ""}) {
        for (const auto& [run, eps] : {std::pair<std::string, double>{"", 5e-4}, {" EPS = 1E-6", 1e-6}}) {
            SCOPED_TRACE(points + run);
            ASSERT_EQ(Solve("*SYSTEM;\nBH1 ys = z PERIOD 100m;\nBS1 e = 1 - ys;\nBX1 ud = e AFTER 250m DEFAULT 0;\n"
                            "BI1 z = 2 * ud;\n*TR;\nTR 0 3;\nPRINT " +
                            points + "z, ys, ud;\nRUN" + run + ";\n*END;\n"),
                      0)
                << listing;
            const auto rows = Rows();
            ASSERT_GT(rows.size(), 300u);
            double off = 0.0;
            for (const auto& row : rows) {
                const auto exact = SampledLoop(row[0]);
                // The listing's own precision bounds what can be told.
                off = std::max(off, std::fabs(row[1] - exact[0]) - 1e-6);
                const double phase = std::fmod(row[0] + 1e-9, 0.05);
                if (phase < 1e-6 || phase > 0.05 - 1e-6)
                    continue;
                EXPECT_NEAR(row[2], exact[1], 1e-6) << "at t = " << row[0];
                EXPECT_NEAR(row[3], exact[2], 1e-6) << "at t = " << row[0];
            }
            // z's largest value is about 1.1.
            EXPECT_LT(off, eps) << listing;
        }
    }
}

// A step of the time (the shipped Step part's form) at an instant that no
// step or print point meets; a square wave made by a comparison of a sine,
// ten thousand periods within the span; a comparison of a narrow pulse.
// Steps many periods long read the comparison at their ends alone, 0 or 1
// alike, and the capacitor stayed at 0 or charged to the full height.
TEST_F(Breakpoints, ComparisonsOfTheTimeChangeWhereTheyChange)
{
    ASSERT_EQ(Solve("*SYSTEM;\nE1 a = 2 * (time >= 0.3137);\nR1 a, b = 1k;\nC1 b = 100u;\n*TR;\nTR 0 1;\n"
                    "PRINT (11) b;\nRUN;\n*END;\n"),
              0);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 11u);
    for (const auto& row : rows) {
        const double exact = row[0] < 0.3137 ? 0.0 : 2.0 * (1.0 - std::exp(-(row[0] - 0.3137) / 0.1));
        EXPECT_NEAR(row[1], exact, 2e-3) << "at t = " << row[0];
    }

    // 10 kHz into 1 ms over 1 s: the ripple's least value is r / (1 + r),
    // r = exp(-half period / tau), where the wave rises.
    ASSERT_EQ(Solve("*SYSTEM;\nE0 s = (SIN(2 * 3.141592653589793 * 1E4 * time) > 0);\nR1 s, a = 1k;\nC1 a = 1u;\n"
                    "*TR;\nTR 0 1;\nPRINT (5) a;\nRUN;\n*END;\n"),
              0);
    rows = Rows();
    ASSERT_EQ(rows.size(), 5u);
    const double r = std::exp(-0.5e-4 / 1e-3);
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_NEAR(rows[i][1], r / (1.0 + r), 2e-3) << "at t = " << rows[i][0];

    // A comparison of a pulse, high 3 us of each millisecond (the shipped
    // converters' gate), into 10 ms: each gate lifts the capacitor.
    ASSERT_EQ(Solve("*SYSTEM;\np / PULSE / L1 = 0, L2 = 1, TR = 1u, TT = 2u, TF = 1u, P = 1m;\n"
                    "E1 a = 5 * (p(time) > 0.5);\nR1 a, b = 1k;\nC1 b = 10u;\n*TR;\nTR 0 1;\nPRINT (11) b;\nRUN;\n"
                    "*END;\n"),
              0);
    rows = Rows();
    ASSERT_EQ(rows.size(), 11u);
    for (const auto& row : rows)
        EXPECT_NEAR(row[1], RectanglesIntoRc(row[0], 5.0, 0.5e-6, 3e-6, 1e-3, 1e-2), 2e-4) << "at t = " << row[0];
}

// A 1 GHz sine into 1 ohm and 1 nF over 1 us, listed every 100 periods,
// written as SIN, as COS, as a SIN record and as the shipped Sine part.
// Where the minimal step is one or a few periods, each step met the sine at
// the same phase, the error estimate saw a constant, and the capacitor was
// listed at rest with exit 0. Now the steps are held to a quarter period,
// below the minimal step: the run stops, and the RUN MIN it advises lists
// the steady response.
TEST_F(Breakpoints, SinesFasterThanTheMinimalStepAreNotSteppedOver)
{
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "vexdesk" / "submodels" / "vsin.mod", Path("vsin.mod"),
                  fs::copy_options::overwrite_existing);
    struct Case {
        std::string source;
        std::string min;  // one to a few periods
    };
    const std::vector<Case> cases = {
        {"E1 a = SIN(2PI * 1G * time);\n", "1E3"},
        {"E1 a = COS(2PI * 1G * time - 1.5707963267948966);\n", "2E3"},
        {"s / SIN / C = 6.283185307179586E9;\nE1 a = s(time);\n", "3E3"},
        {"S1 > @VSIN a, 0 / VA = 1, F = 1G;\n", "1E3"},
    };
    const double omega = 2.0 * 3.141592653589793 * 1e9;
    const double x = omega * 1e-9;
    const auto exact = [&](double t) {
        return (std::sin(omega * t) - x * std::cos(omega * t) + x * std::exp(-t / 1e-9)) / (1.0 + x * x);
    };
    const auto problem = [](const Case& c, const std::string& min) {
        return "*SYSTEM;\n" + c.source + "R1 a, b = 1;\nC1 b = 1n;\n*TR;\nTR 0 1u;\nPRINT (11) b;\nRUN MIN = " + min +
               ";\n*END;\n";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + "RUN MIN = " + c.min);
        EXPECT_EQ(Solve(problem(c, c.min)), 5);
        EXPECT_TRUE(Lists("it needed steps below the minimal step")) << listing;
        const std::string advice = "RUN MIN = 1E5 lets them follow it";
        ASSERT_TRUE(Lists(advice)) << listing;
        ASSERT_EQ(Solve(problem(c, "1E5")), 0) << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 11u);
        for (const auto& row : rows)
            EXPECT_NEAR(row[1], exact(row[0]), 5e-4) << "at t = " << row[0];
    }
}

// A 10.25 kHz sine that starts at 0.99 s of a 1 s run, as the shipped Sine
// part's delay and as a sine gated by a comparison of the time, into an RC
// of omega tau = 1. Before its start the source holds still: the steps grow
// to the print spacing, where the quarter period held them over the whole
// run, some 40,000 steps before the sine began. From its start on they
// follow it, and the rows after it match the closed form.
TEST_F(Breakpoints, ASineThatStartsLaterBoundsTheStepsFromItsStartOn)
{
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "vexdesk" / "submodels" / "vsin.mod", Path("vsin.mod"),
                  fs::copy_options::overwrite_existing);
    const double start = 0.99;
    const double frequency = 10.25e3;
    const double omega = 2.0 * 3.141592653589793 * frequency;
    const double tau = 1.0 / omega;
    const std::vector<std::string> sources = {
        "S1 > @VSIN a, 0 / VA = 1, F = 10.25k, TD = 0.99;\n",
        "E1 a = SIN(2PI * 10.25k * (time - 0.99)) * (time >= 0.99);\n",
        "E1 a = (0.99 <= time) * COS(2PI * 10.25k * time - 1.5707963267948966 - 2PI * 10.25k * 0.99);\n",
    };
    const auto exact = [&](double t) {
        const double s = t - start;
        return s < 0.0 ? 0.0 : (std::sin(omega * s) - std::cos(omega * s) + std::exp(-s / tau)) / 2.0;
    };
    // Held to a quarter period, the steps before the start alone were this many.
    const double quarters = start / (0.25 / frequency);
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        ASSERT_EQ(Solve("*SYSTEM;\n" + source + "R1 a, b = 1;\nC1 b = " + Number(tau) +
                        ";\n*TR;\nTR 0 1;\nPRINT (1001) b;\nRUN MIN = 1E7;\n*END;\n"),
                  0)
            << listing;
        EXPECT_LT(StepCount(), quarters / 2.0) << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 1001u);
        for (const auto& row : rows)
            EXPECT_NEAR(row[1], exact(row[0]), 1e-4) << "at t = " << row[0];
    }
}

// The node of a diode fed through 1k from a sine: the solution of its own
// equation, (s - d) / 1k = 1e-14 (EXP(d / 25.852m) - 1), by bisection.
double DiodeNode(double s)
{
    double low = -5.0;
    double high = 1.0;
    for (int k = 0; k < 200; ++k) {
        const double d = 0.5 * (low + high);
        ((s - d) / 1000.0 - 1e-14 * (std::exp(d / 0.025852) - 1.0) > 0.0 ? low : high) = d;
    }
    return 0.5 * (low + high);
}

// A sine of 0 to 28.02 V at 11.5 minimal steps a period, whose node feeds a
// ladder of RCs (the randomized checker's, cut down), listed at 201 rows:
// the steps' polynomial, of up to the sixth order through points a tenth
// of a period apart, listed the sine at 28.0577 V and at -0.0395 V, and
// 0.437 V off its value at 5.5224 ms, though its equation gives it at every
// row. So was the square of such a sine, formed on a node of its own from
// the sine's node, which the listing does not name (0.854 V off at
// 4.9383 ms), and the node of a diode that a sine feeds, which its own
// equation fixes by iterating (3.7e-6 V off). A row now solves the values
// the time alone fixes on their own equations at its time: every row is
// the closed form's value, to the listing's seven digits, or for the diode
// within 1e-6 V beyond them (the rows by its peaks are solved whole, within
// what the steps' iteration accepts).
TEST_F(Breakpoints, RowsOfASineBetweenLongStepsAreTheSinesValues)
{
    const std::string ladder = "R1 s, n2 = 6317;\nC1 n2 = 1.793e-07;\nR3 n2, n3 = 1296;\nC3 n3 = 1.315e-08;\n"
                               "R4 n2, 0 = 997;\nR5 n3, n5 = 1623;\nC5 n5 = 1.474e-09;\n";
    const double span = 0.01062;
    constexpr double omega = 6.283185307 * 8.183e+05;
    const struct {
        std::string sources;
        double (*exact)(double t);
        double beyond;  // allowed beyond the seven digits' rounding
    } cases[] = {
        {"E1 s = 14.01 * (1 - COS(6.283185307 * 8.183e+05 * time));\n" + ladder,
         [](double t) { return 14.01 * (1.0 - std::cos(omega * t)); }, 0.0},
        {"E1 u = 3.7 * SIN(6.283185307 * 8.183e+05 * time);\nE2 s = V.u * V.u;\n" + ladder,
         [](double t) { return 3.7 * 3.7 * std::sin(omega * t) * std::sin(omega * t); }, 0.0},
        {"E1 u = 3 * SIN(6.283185307 * 8.183e+04 * time);\nR1 u, s = 1000;\n"
         "J1 s, 0 = 1e-14 * (EXP(V.s / 0.025852) - 1);\nE2 b = V.s;\nR2 b, n2 = 6317;\nC1 n2 = 1.793e-07;\n"
         "R4 n2, 0 = 997;\n",
         [](double t) { return DiodeNode(3.0 * std::sin(6.283185307 * 8.183e+04 * t)); }, 1e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sources);
        EXPECT_EQ(Solve("*SYSTEM;\n" + c.sources + "*TR;\nTR 0 " + Number(span) +
                        ";\nPRINT (201) s, n2;\nRUN EPS = 1E-5;\n*END;\n"),
                  2)
            << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 201u) << listing;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            // The rows fall on k * span / 200, which seven digits hold.
            const double exact = c.exact(span * static_cast<double>(k) / 200.0);
            EXPECT_NEAR(rows[k][1], exact, 5.01e-7 * std::fabs(exact) + c.beyond + 1e-12) << "at t = " << rows[k][0];
        }
    }
}

TEST_F(Breakpoints, RowsOfANodeBetweenASineAndACapacitorFollowItsEquation)
{
    // A divider's node m between a sine and a capacitor's node n2: its rows
    // follow from the sine's and from n2's polynomial, not from its own
    // polynomial, which the sine's took off by 0.23 V.
    const std::string system = "*SYSTEM;\nE1 s = 14.01 * (1 - COS(6.283185307 * 8.183e+05 * time));\n"
                               "R1 s, m = 3000;\nR2 m, n2 = 3317;\nC1 n2 = 1.793e-07;\nR3 n2, n3 = 1296;\n"
                               "C3 n3 = 1.315e-08;\nR4 n2, 0 = 997;\nR5 n3, n5 = 1623;\nC5 n5 = 1.474e-09;\n*TR;\n";
    const auto rounding = [](double v) {
        return v == 0.0 ? 0.0 : 5e-7 * std::pow(10.0, std::floor(std::log10(std::fabs(v))));
    };
    // Alone, and beside a comparison of the time, which reads no value the
    // steps solve.
    for (const std::string extra : {"", "Ep p = 5 * (time > 0.005);\nRp p, n2 = 1k;\n"}) {
        SCOPED_TRACE(extra);
        EXPECT_EQ(Solve(system.substr(0, system.size() - 5) + extra +
                        "*TR;\nTR 0 0.01062;\nPRINT (201) s, m, n2;\nRUN EPS = 1E-5;\n*END;\n"),
                  2)
            << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 201u) << listing;
        for (const auto& row : rows) {
            const double s = row[1];
            const double m = row[2];
            const double n2 = row[3];
            EXPECT_NEAR(m, (3317.0 * s + 3000.0 * n2) / 6317.0,
                        rounding(m) + 0.53 * rounding(s) + 0.48 * rounding(n2) + 1e-12)
                << "at t = " << row[0];
        }
    }
    // Listed alone, its steps as long, against a finer run: what n2's
    // steps leave (2.9e-5 of its largest value, 1.5e-2 from the polynomial).
    std::vector<double> offs;
    std::vector<int> codes;
    ASSERT_NO_FATAL_FAILURE(OffTheFinerRun(system + "TR 0 0.001062;\nPRINT (201) m;\nRUN EPS = ", "1E-9", 201,
                                           {"1E-5, MIN = 1E4"}, offs, codes));
    EXPECT_LT(offs[0], 1e-4);
}

// A diode's node m between a ringing tank's capacitor a and a large
// capacitor b follows from those states alone, through the diode's
// exponential. Between a step's points m's own polynomial left its
// equation with the listed a and b by twice EPS as the diode turned on,
// and the diode's current, formed from a's and m's polynomials, was 9 times
// EPS off the resistor's, which carries the same current.
TEST_F(Breakpoints, RowsOfADiodesNodeBetweenTwoCapacitorsFollowItsEquation)
{
    const auto diode = [](double a, double m) { return 1e-12 * (std::exp((a - m) / 0.0259) - 1.0); };
    const auto rounding = [](double v) {
        return v == 0.0 ? 0.0 : 5e-7 * std::pow(10.0, std::floor(std::log10(std::fabs(v))));
    };
    const double eps = 5e-4;
    // Alone, and beside a comparison of the time, which reads no value the
    // steps solve.
    for (const std::string extra : {"", "Ep p = 5 * (time > 0.0005);\nRp p, b = 1k;\n"}) {
        SCOPED_TRACE(extra);
        ASSERT_EQ(Solve("*SYSTEM;\nC1 a = 1u;\nL1 a, 0 = 1m;\nJ1 a, m = 1e-12 * (EXP((V.a - V.m) / 0.0259) - 1);\n"
                        "R2 m, b = 1k;\nC2 b = 1m;\nRL b = 1k;\n" +
                        extra +
                        "*TR;\nINIT a = 2, I.L1 = 0, b = 0;\nTR 0 1m;\nPRINT (10001) a, m, b, I.J1;\nRUN;\n*END;\n"),
                  0)
            << listing;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 10001u) << listing;
        // The start lists the INIT values, m not yet solved.
        double mLargest = 0.0;
        double iLargest = 0.0;
        for (std::size_t k = 1; k < rows.size(); ++k) {
            mLargest = std::max(mLargest, std::fabs(rows[k][2]));
            iLargest = std::max(iLargest, std::fabs(rows[k][4]));
        }
        int offEquation = 0;
        int offCurrent = 0;
        for (std::size_t k = 1; k < rows.size(); ++k) {
            const double a = rows[k][1];
            const double m = rows[k][2];
            const double b = rows[k][3];
            const double i = rows[k][4];
            // The diode's current less the resistor's falls with m.
            double low = std::min(a, b) - 1.0;
            double high = std::max(a, b) + 1.0;
            for (int step = 0; step < 200; ++step) {
                const double middle = 0.5 * (low + high);
                (diode(a, middle) > (middle - b) / 1e3 ? low : high) = middle;
            }
            // m moves with a and b by shares that add up to 1.
            const bool mOff = std::fabs(m - 0.5 * (low + high)) >
                              rounding(m) + rounding(a) + rounding(b) + 0.1 * eps * mLargest;
            const bool iOff =
                std::fabs(i - (m - b) / 1e3) > rounding(i) + (rounding(m) + rounding(b)) / 1e3 + 0.1 * eps * iLargest;
            if ((mOff && offEquation == 0) || (iOff && offCurrent == 0))
                ADD_FAILURE() << "at t = " << rows[k][0] << ": m " << m << " for " << 0.5 * (low + high) << ", I.J1 "
                              << i << " for " << (m - b) / 1e3;
            offEquation += mOff;
            offCurrent += iOff;
        }
        EXPECT_EQ(offEquation, 0);
        EXPECT_EQ(offCurrent, 0);
    }
}

}  // namespace
