// The warning on steps that missed EPS against references independent of the
// solver: where every listed row is within EPS of its reference the run does
// not warn, and where it warns the figure it names is no smaller than how
// far the rows are off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"

namespace step_warnings {

using solver_run::SolverRunTest;

const char* const UnmetWarning = "?Warning: Steps that could not be shortened to meet EPS";

// One listed column's reference: a closed form of the time, or values at a
// few times (nullptr form); rows at other times are not checked then.
struct Reference {
    std::function<double(double)> form;
    std::vector<std::pair<double, double>> pinned;
    // Rows within this of a time where the reference jumps are not checked:
    // a row there may list either side.
    std::vector<double> jumps;
};

struct Case {
    const char* name;
    const char* problem;
    double eps;
    std::vector<Reference> columns;  // one per listed column after the time
};

class StepWarnings : public SolverRunTest {
protected:
    // How far the rows are off their references, relative to each column's
    // largest reference value; the largest over the columns.
    double RowsOff(const Case& c)
    {
        const auto rows = Rows();
        double off = 0.0;
        for (std::size_t column = 0; column < c.columns.size(); ++column) {
            const Reference& reference = c.columns[column];
            double largest = 0.0;
            double worst = 0.0;
            std::size_t checked = 0;
            for (const auto& row : rows) {
                if (row.size() <= column + 1)
                    continue;
                const double t = row[0];
                double exact = 0.0;
                if (reference.form) {
                    if (std::any_of(reference.jumps.begin(), reference.jumps.end(),
                                    [t](double at) { return std::fabs(t - at) <= 1e-6 * std::max(at, 1e-9); }))
                        continue;
                    exact = reference.form(t);
                    if (std::isnan(exact))
                        continue;
                } else {
                    const auto pin = std::find_if(reference.pinned.begin(), reference.pinned.end(),
                                                  [t](const auto& p) { return std::fabs(t - p.first) <= 1e-9; });
                    if (pin == reference.pinned.end())
                        continue;
                    exact = pin->second;
                }
                largest = std::max(largest, std::fabs(exact));
                worst = std::max(worst, std::fabs(row[column + 1] - exact));
                ++checked;
            }
            EXPECT_GT(checked, 0u) << "column " << column + 1;
            if (largest > 0.0)
                off = std::max(off, worst / largest);
        }
        return off;
    }
    // The figure the warning names, relative to its value's largest.
    double NamedFigure() const
    {
        const std::size_t at = listing.find("the largest estimated error ");
        double figure = -1.0;
        if (at != std::string::npos)
            std::sscanf(listing.c_str() + at, "the largest estimated error %lf", &figure);
        return figure;
    }
    void Check(const Case& c)
    {
        SCOPED_TRACE(c.name);
        const int code = Solve(c.problem);
        ASSERT_TRUE(code == 0 || code == 2) << listing;
        const bool warned = Lists(UnmetWarning);
        EXPECT_EQ(code == 2, warned) << listing;
        const double off = RowsOff(c);
        if (off <= c.eps) {
            EXPECT_FALSE(warned) << "rows within " << off << " of their references\n" << listing;
        }
        if (warned) {
            EXPECT_GE(NamedFigure(), off) << listing;
        }
    }
};

// The product of the signs of two sines, listed: exactly -1, 0 or 1 at every
// row, a value of the time alone that no step errs in. Its jumps at the
// sines' zeros are no error of the steps, and the step that crosses the one
// at the run's end was warned of with "8 of pd".
double SignProduct(double t)
{
    const double w = 2.0 * 3.141592653589793 * 1e3;
    const auto sign = [](double v) { return v > 0.0 ? 1.0 : v < 0.0 ? -1.0 : 0.0; };
    return sign(std::sin(w * t)) * (t >= 1e-4 ? sign(std::sin(w * (t - 1e-4))) : 0.0);
}

std::vector<double> SignProductJumps()
{
    std::vector<double> jumps;
    for (int k = 0; k <= 20; ++k) {
        jumps.push_back(k * 0.5e-3);
        jumps.push_back(k * 0.5e-3 + 1e-4);
    }
    return jumps;
}

// A 100 kHz square by a comparison of the time into a 1 ms RC, its minimal
// step one period: the steps, one a half period, each charge or discharge
// short, and from rest the charging steps outweigh the others: after 1 ms
// the rows are 4.6e-4 V below the closed form, 9e-4 of the largest value,
// where a single step's estimate is 5e-5.
double SquareIntoRc(double t)
{
    const double half = 3.141592653589793 / 6.283185e5;
    const double tau = 1e-3;
    double a = 0.0;
    int k = 0;
    for (; (k + 1) * half <= t; ++k) {
        const double level = k % 2 == 0 ? 1.0 : 0.0;
        a = level + (a - level) * std::exp(-half / tau);
    }
    const double level = k % 2 == 0 ? 1.0 : 0.0;
    return level + (a - level) * std::exp(-(t - k * half) / tau);
}

// A 1 kHz sine sampled for 2 us every 20 us through 100 ohm onto 1 nF, held
// through 100 Mohm and followed by an ideal amplifier: while the switch is
// closed the sine through the RC, once it opens the value it left, decaying
// with 0.1 s. Rows at the switch's edges and within ten time constants of
// its closing are not checked (NaN). The switch's current, which the
// listing does not read, was warned of at PRINT (20001).
double SampledAndHeld(double t)
{
    const double w = 2.0 * 3.141592653589793 * 1e3;
    const double wt = w * 100.0 * 1e-9;
    const double period = 20e-6;
    const double opens = 2.015e-6;
    const auto tracked = [&](double at) { return std::sin(w * at - std::atan(wt)) / std::sqrt(1.0 + wt * wt); };
    const double n = std::floor(t / period);
    const double phase = t - n * period;
    if (phase >= 1e-6 && phase <= 2e-6)
        return tracked(t);
    if (t >= period && phase >= 2.2e-6 && phase <= 19.9e-6)
        return tracked(n * period + opens) * std::exp(-(phase - opens) / 0.1);
    return std::nan("");
}

TEST_F(StepWarnings, NoWarningWhereRowsAreRightAndNoFigureBelowTheError)
{
    CopySubmodel("vsin.mod");
    CopySubmodel("diode.mod");
    CopySubmodel("opamp.mod");
    // The buck as a new user draws it, listing out and I.L1 (not the
    // switch node, whose ringing with the diode's 1 pF decays unlisted):
    // pinned by an integration of the same equations with a stiff
    // integrator at 1e-11. It was warned of at 2 steps at PRINT (2001) and,
    // at PRINT (20001), of 28, in sw, which the listing does not read.
    const std::vector<Reference> buck = {
        {nullptr, {{5e-4, 8.722102883}, {1e-3, 5.715440039}, {1.5e-3, 5.899920456}, {2e-3, 5.666784855}}, {}},
        {nullptr, {{1.5e-3, 0.4075101579}, {2e-3, 0.6090247470}}, {}},
    };
    const auto buckProblem = [](const std::string& points, const std::string& run) {
        return "*SYSTEM;\ngate / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 10n, TT = 5u, TF = 10n, P = 10u;\n"
               "Ein in = 12;\nS1 in, sw = gate(time) > 0.5;\nD1 > @DIODE 0, sw;\nL1 sw, out = 100u;\n"
               "C1 out = 100u;\nRL out = 10;\n*TR;\nTR 0 2m;\nPRINT (" +
               points + ") out, I.L1;\nRUN" + run + ";\n*END;\n";
    };
    const std::string buck2001 = buckProblem("2001", "");
    const std::string buck20001 = buckProblem("20001", "");
    const std::string buckAdvised = buckProblem("20001", " MIN = 1E6");
    const Case cases[] = {
        {"phase detector",
         "*SYSTEM;\nX1 > @VSIN a, 0 / VA = 1, F = 1k;\nX2 > @VSIN b, 0 / VA = 1, F = 1k, TD = 0.1m;\n"
         "Ep pd = SGN(V.a) * SGN(V.b);\nRp pd = 1k;\n*TR;\nTR 0 10m;\nPRINT (201) pd;\nRUN;\n*END;\n",
         5e-4,
         {{SignProduct, {}, SignProductJumps()}}},
        {"buck at PRINT (2001)", buck2001.c_str(), 5e-4, buck},
        {"buck at PRINT (20001)", buck20001.c_str(), 5e-4, buck},
        {"buck with MIN raised", buckAdvised.c_str(), 5e-4, buck},
        {"sample and hold",
         "*SYSTEM;\nsmp / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 10n, TT = 2u, TF = 10n, P = 20u;\n"
         "X1 > @VSIN in, 0 / VA = 1, F = 1k;\nR1 in, a = 100;\nS1 a, h = smp(time) > 0.5;\nCh h = 1e-09;\n"
         "Rk h = 100000000;\nX1 > @OPAMP h, out, out;\nRL out = 10000;\n*TR;\nTR 0 1m;\nPRINT (20001) out, in;\n"
         "RUN;\n*END;\n",
         5e-4,
         {{SampledAndHeld, {}, {}}, {[](double t) { return std::sin(2.0 * 3.141592653589793 * 1e3 * t); }, {}, {}}}},
        {"square into an RC at EPS 1e-6",
         "*SYSTEM;\nE0 s = (SIN(6.283185e5 * time) > 0);\nR1 s, a = 1k;\nC1 a = 1u;\n*TR;\nTR 0 5m;\n"
         "PRINT (201) a;\nRUN EPS = 1E-6, MIN = 500;\n*END;\n",
         1e-6,
         {{SquareIntoRc, {}, {}}}},
    };
    for (const Case& c : cases)
        Check(c);
}

}  // namespace step_warnings
