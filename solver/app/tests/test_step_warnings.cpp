// The warning on steps that missed EPS against references independent of the
// solver: where every listed row is within EPS of its reference the run does
// not warn, and where it warns the figure it names is no smaller than how
// far the rows are off.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"

namespace step_warnings {

using solver_run::SolverRunTest;

const char* const UnmetWarning = "?Warning: Steps that could not be shortened to meet EPS";
const char* const CarriedWarning = "?Warning: The errors of the steps, each within EPS";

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
    // Solves a case whose rows must be within EPS with exit 0 or come with
    // the warning of errors that added up all one way: how far its rows are
    // off, and the figure that warning names (-1 where there is none).
    std::pair<double, double> CarriedFigure(const Case& c)
    {
        const int code = Solve(c.problem);
        const double off = RowsOff(c);
        if (off <= c.eps) {
            EXPECT_EQ(code, 0) << "rows within " << off << " of their references\n" << listing;
            return {off, -1.0};
        }
        EXPECT_EQ(code, 2) << "rows " << off << " off their references\n" << listing;
        const std::size_t at = listing.find(CarriedWarning);
        if (at == std::string::npos) {
            ADD_FAILURE() << "rows " << off << " off their references, silently\n" << listing;
            return {off, -1.0};
        }
        double figure = -1.0;
        const std::size_t by = listing.find("by up to ", at);
        if (by != std::string::npos)
            std::sscanf(listing.c_str() + by, "by up to %lf", &figure);
        return {off, figure};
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
        } else {
            EXPECT_TRUE(warned) << "rows " << off << " off their references\n" << listing;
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

TEST_F(StepWarnings, NoWarningWhereRowsAreRightAndNoFigureBelowTheError)
{
    CopySubmodel("vsin.mod");
    CopySubmodel("diode.mod");
    // The buck as a new user draws it, listing out and I.L1 (not the
    // switch node, whose ringing with the diode's 1 pF decays unlisted):
    // pinned by an integration of the same equations with a stiff
    // integrator at 1e-11, at the defaults and with MIN raised. The
    // defaults were warned of at 2 steps at PRINT (2001) and 20 at
    // (20001), for sw at the diode's turn-offs; the steps after damp that
    // ringing within a few steps, and it moves I.L1 by 2 % of EPS.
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
    // A switch that closes at 5 ns pins sw to the source: the first step,
    // cut there, errs by 0.18 of sw in its decay through R2, which the
    // closing switch then overwrites; out charges from 12 V through 1 ms.
    const std::vector<Reference> pinned = {
        {[](double t) { return t > 1e-8 ? 12.0 : std::nan(""); }, {}, {}},
        {[](double t) { return t > 1e-8 ? 12.0 * (1.0 - std::exp(-(t - 5e-9) / 1e-3)) : std::nan(""); }, {}, {}},
    };
    // A diode rectifier through a coupled pair, pinned by ngspice on the
    // same equations (the diode's VT at 27.41 C, Gear, RELTOL 1e-7): out
    // is within 2e-4 of its largest value, but I.L1 drifts 2.1e-3 off over
    // the periods: the run warns (of s at 4.3e-3), though the steps it
    // counts are the order-6 ones at the diode's knee.
    const std::vector<Reference> rectifier = {
        {nullptr, {{1e-3, 9.8767686}, {5e-3, 7.2842654}, {1e-2, 7.5790139}, {1.5e-2, 7.6470255}, {2e-2, 7.6824435}}, {}},
        {nullptr, {{1e-3, 5.2325971}, {5e-3, 0.2255916}, {1e-2, 0.3223198}, {1.5e-2, 0.3799060}, {2e-2, 0.4147770}}, {}},
        {nullptr,
         {{1e-3, 0.5928159}, {5e-3, -0.2283699}, {1e-2, -0.3260744}, {1.5e-2, -0.3842417}, {2e-2, -0.4194659}},
         {}},
    };
    // A pulse train into an RC, then two buffered RCs of 41 ns and 0.69 us:
    // the buffers' currents are microamperes, unlisted; the step cut to the
    // run's end errs by 3 % of one, below the correction floor, and moves no
    // listed row. Pinned by the exact solution (matrix exponentials over
    // the pulse's straight pieces).
    const std::vector<Reference> chain = {
        {nullptr, {{3.5975e-2, 3.4271432923e-02}, {7.195e-2, 5.2715415179e-02}, {1.439e-1, 6.7987068489e-02}}, {}},
        {nullptr, {{3.5975e-2, 3.4271444557e-02}, {7.195e-2, 5.2715439801e-02}, {1.439e-1, 6.7987025666e-02}}, {}},
        {nullptr, {{3.5975e-2, 3.4271641583e-02}, {7.195e-2, 5.2715856780e-02}, {1.439e-1, 6.7986308309e-02}}, {}},
    };
    // A comparator of a sine into an RC that a diode loads, pinned by the
    // same run at EPS 1e-9 and 1e-10 with MIN 1E8, which agree to the
    // listed digits: past the comparator's changes the steps climbing back,
    // estimated near EPS, were held just below the minimal step, and the
    // run was warned of where its rows are within 0.55 of EPS.
    const std::vector<Reference> comparatorIntoDiode = {
        {nullptr, {{4.596e-2, 0.6934725}, {1.3788e-1, 0.7026176}, {2.298e-1, 0.5964516}}, {}},
        {nullptr, {{4.596e-2, 0.04937854}, {1.3788e-1, 0.05851820}, {2.298e-1, 0.05983846}}, {}},
    };
    const Case cases[] = {
        {"phase detector",
         "*SYSTEM;\nX1 > @VSIN a, 0 / VA = 1, F = 1k;\nX2 > @VSIN b, 0 / VA = 1, F = 1k, TD = 0.1m;\n"
         "Ep pd = SGN(V.a) * SGN(V.b);\nRp pd = 1k;\n*TR;\nTR 0 10m;\nPRINT (201) pd;\nRUN;\n*END;\n",
         5e-4,
         {{SignProduct, {}, SignProductJumps()}}},
        {"buck at PRINT (2001)", buck2001.c_str(), 5e-4, buck},
        {"buck at PRINT (20001)", buck20001.c_str(), 5e-4, buck},
        {"buck with MIN raised", buckAdvised.c_str(), 5e-4, buck},
        {"rectifier through a coupled pair",
         "*SYSTEM;\nX1 > @VSIN in, 0 / VA = 10, F = 400;\nR1 in, p = 1;\nL1 p = 10m;\nL2 s = 10m;\n"
         "K1 L1 - L2 = 0.99;\nRsh s = 10k;\nD1 > @DIODE s, out;\nCo out = 100u;\nRL out = 100;\n*TR;\nTR 0 20m;\n"
         "PRINT (21) out, s, I.L1;\nRUN;\n*END;\n",
         5e-4,
         rectifier},
        {"a node that a closing switch pins",
         "*SYSTEM;\nEin in = 12;\nC1 in, sw = 1p;\nC2 sw = 1p;\nR2 sw = 10k;\nS1 in, sw = time > 5n;\n"
         "RL sw, out = 1k;\nC3 out = 1u;\n*TR;\nTR 0 1m;\nPRINT (21) sw, out;\nRUN;\n*END;\n",
         5e-4,
         pinned},
        {"square into an RC at EPS 1e-6",
         "*SYSTEM;\nE0 s = (SIN(6.283185e5 * time) > 0);\nR1 s, a = 1k;\nC1 a = 1u;\n*TR;\nTR 0 5m;\n"
         "PRINT (201) a;\nRUN EPS = 1E-6, MIN = 500;\n*END;\n",
         1e-6,
         {{SquareIntoRc, {}, {}}}},
        {"buffered RCs whose buffers' currents are microamperes",
         "*SYSTEM;\npf2 / PULSE / L1 = 0.01775, L2 = 0.1288, TD = 1.656e-05, TR = 3.228e-07, TT = 3.068e-05, "
         "TF = 1.202e-07, P = 6.076e-05;\nEs1 s1 = pf2(time);\nRn3 s1, n3 = 1.362e+04;\nCn3 n3 = 4.264e-06;\n"
         "Eb4 b4 = V.n3;\nRn5 b4, n5 = 172.7;\nCn5 n5 = 2.368e-10;\nEb6 b6 = V.n5;\nRn7 b6, n7 = 861.3;\n"
         "Cn7 n7 = 8.041e-10;\n*TR;\nTR 0 0.1439;\nPRINT (21) n3, n5, n7;\nRUN;\n*END;\n",
         5e-4,
         chain},
        {"a comparator of a sine into a diode's RC",
         "*SYSTEM;\nEs1 s1 = 12.28 * (1 - COS(6.283185307 * 185.9 * time));\nEp2 p2 = 24.56 * (V.s1 > 17.27);\n"
         "Rn3 p2, n3 = 3.765e+04;\nCn3 n3 = 1.238e-07;\nDd4 > @DIODE n3, d4 / CJ = 0;\nCd4 d4 = 1.692e-05;\n"
         "Rd4 d4 = 177.6;\n*TR;\nTR 0 0.2298;\nPRINT (21) n3, d4;\nRUN;\n*END;\n",
         5e-4,
         comparatorIntoDiode},
    };
    for (const Case& c : cases)
        Check(c);
}

// A mass of 1 kg on a spring of 100 N/m, damped by 2 N s/m, pushed by 10 N
// from rest (the mass-spring-damper example): speed and spring force.
double SpringSpeed(double t)
{
    const double zeta = 0.1;
    const double wd = 10.0 * std::sqrt(1.0 - zeta * zeta);
    return std::exp(-t) * std::sin(wd * t) / std::sqrt(1.0 - zeta * zeta);
}

double SpringForce(double t)
{
    const double zeta = 0.1;
    const double wd = 10.0 * std::sqrt(1.0 - zeta * zeta);
    return 10.0 * (1.0 - std::exp(-t) * (std::cos(wd * t) + zeta / std::sqrt(1.0 - zeta * zeta) * std::sin(wd * t)));
}

// A 1 V step into 10 ohm, 1 mH and 10 uF in series from rest (the series
// RLC example): the capacitor's voltage and the current.
double RlcVoltage(double t)
{
    const double a = 5e3;
    const double wd = std::sqrt(1e8 - a * a);
    return 1.0 - std::exp(-a * t) * (std::cos(wd * t) + a / wd * std::sin(wd * t));
}

double RlcCurrent(double t)
{
    const double a = 5e3;
    const double wd = std::sqrt(1e8 - a * a);
    return std::exp(-a * t) * std::sin(wd * t) / (1e-3 * wd);
}

// Each step within EPS, the errors of a lightly damped oscillation keep
// their sign over half its period and add up: the speed was listed 2.3 and
// 4.2 times EPS off its largest value, the RLC's current 1.15 and 1.7 times,
// silently. The run carries each step's error through the steps after it
// and aims its steps lower while what it carries nears EPS. Over 16 s the
// run opens with first-order steps at the minimal step, span / MIN, each
// off by its square times half the curvature, all one way: the speed was
// 5.5 times EPS off. Over the first swing the sixth order's steps reach
// uneven spacings, whose error constant is not that of even steps: the
// speed was listed 1.45 times EPS off at 0.35 s (rows at exact instants).
TEST_F(StepWarnings, ErrorsThatAddUpOverTheStepsStayWithinEps)
{
    const char* const spring = "*SYSTEM;\nJ1 0, v = 10;\nC1 v = 1;\nL1 v = 1 / 100;\nG1 v = 2;\n*TR;\nTR 0 2;\n"
                               "PRINT v, I.L1;\n";
    const char* const longer = "*SYSTEM;\nJ1 0, v = 10;\nC1 v = 1;\nL1 v = 1 / 100;\nG1 v = 2;\n*TR;\nTR 0 4;\n"
                               "PRINT (401) v, I.L1;\n";
    const char* const rlc = "*SYSTEM;\nE1 in = 1;\nR1 in, a = 10;\nL1 a, b = 1m;\nC1 b = 10u;\n"
                            "INIT b = 0, I.L1 = 0;\n*TR;\nTR 0 5m;\nPRINT V.C1, I.L1;\n";
    const std::vector<Reference> springColumns = {{SpringSpeed, {}, {}}, {SpringForce, {}, {}}};
    const std::vector<Reference> rlcColumns = {{RlcVoltage, {}, {}}, {RlcCurrent, {}, {}}};
    const Case cases[] = {
        {"mass-spring-damper", nullptr, 5e-4, springColumns},
        {"mass-spring-damper at EPS 1e-5", nullptr, 1e-5, springColumns},
        {"series RLC", nullptr, 5e-4, rlcColumns},
        {"series RLC at EPS 1e-5", nullptr, 1e-5, rlcColumns},
        {"mass-spring-damper over 16 s at EPS 1e-6", nullptr, 1e-6, springColumns},
        {"mass-spring-damper over 4 s", nullptr, 5e-4, springColumns},
    };
    const std::string problems[] = {
        std::string(spring) + "RUN;\n*END;\n",
        std::string(spring) + "RUN EPS = 1E-5;\n*END;\n",
        std::string(rlc) + "RUN;\n*END;\n",
        std::string(rlc) + "RUN EPS = 1E-5;\n*END;\n",
        "*SYSTEM;\nJ1 0, v = 10;\nC1 v = 1;\nL1 v = 1 / 100;\nG1 v = 2;\n*TR;\nTR 0 16;\nPRINT (401) v, I.L1;\n"
        "RUN EPS = 1E-6;\n*END;\n",
        std::string(longer) + "RUN;\n*END;\n",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Case c = cases[i];
        c.problem = problems[i].c_str();
        Check(c);
        EXPECT_LE(RowsOff(c), c.eps) << c.name;
    }

    // A pulse train into RC, a buffer and RC, within EPS before its steps
    // aimed lower: a step's own error, swung out by the next step's
    // prediction, read as growth and held the steps low for some 60 steps
    // at a time, 5708 steps where 4764 had done. The references: the
    // piecewise-linear source through the two lags, exactly.
    const Case pulse = {
        "pulse into two RC stages",
        "*SYSTEM;\npf2 / PULSE / L1 = 0, L2 = 47.82, TD = 0.0009804, TR = 3.421e-05, TT = 0.001358, "
        "TF = 2.393e-05, P = 0.002112;\nEs1 s1 = pf2(time);\nRn3 s1, n3 = 9758;\nCn3 n3 = 4.071e-08;\n"
        "Eb4 b4 = V.n3;\nRn5 b4, n5 = 63.59;\nCn5 n5 = 0.0004341;\n*TR;\nTR 0 0.2237;\nPRINT (201) n3, n5;\n"
        "RUN;\n*END;\n",
        5e-4,
        {{{},
          {{0.0055925, 31.97316496}, {0.024607, 32.23042004}, {0.042503, 46.54796153}, {0.0436215, 32.48342999},
           {0.062636, 32.73233374}, {0.0816505, 32.97719793}, {0.100665, 33.21808811}, {0.1196795, 33.45506878},
           {0.2158705, 30.07712479}},
          {}},
         {{},
          {{0.0055925, 4.582875328}, {0.024607, 17.83678271}, {0.042503, 24.60468412}, {0.0436215, 24.49263436},
           {0.062636, 27.83518298}, {0.0816505, 29.51392578}, {0.100665, 30.35718675}, {0.1196795, 30.78092309},
           {0.2158705, 31.62632851}},
          {}}}};
    Check(pulse);
    EXPECT_LE(RowsOff(pulse), pulse.eps);
    EXPECT_LT(StepCount(), 5400) << listing.substr(listing.find("Statistics: "), 120);
}

// The state (v, I.L1) of a 1 F capacitor across 10 mH and a conductance g at
// time t, from x0 (charged to 10 V at rest unless given): the matrix
// exponential of the 2 by 2 system, whose eigenvalues s +- i wd give exp(At)
// = exp(st) (cos(wd t) I + sin(wd t) / wd (A - s I)).
std::array<double, 2> LightlyDampedLc(double g, double t, std::array<double, 2> x0 = {10.0, 0.0})
{
    const double a[2][2] = {{-g, -1.0}, {100.0, 0.0}};
    const double s = (a[0][0] + a[1][1]) / 2.0;
    const double wd = std::sqrt(a[0][0] * a[1][1] - a[0][1] * a[1][0] - s * s);
    const double c = std::cos(wd * t);
    const double k = std::sin(wd * t) / wd;
    std::array<double, 2> x{};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            x[i] += std::exp(s * t) * ((i == j ? c : 0.0) + k * (a[i][j] - (i == j ? s : 0.0))) * x0[j];
    return x;
}

// That LC rings for six periods at 0.2 S, a damping ratio of 0.01. Its
// sixth-order steps, held by the ringing's bound on its amplitude, turned
// its phase by about (hw)^6 / 7 a radian, which nothing counted: the rows
// were 1.30, 1.61, 2.17 and 2.71 times EPS off, silently. At 0.02 S over 30
// periods its first swing, where the bound held no steps, left it 1.46 times
// EPS off at 1e-6 (ErrorsOfARingingsFirstPeriodStayWithinEps).
TEST_F(StepWarnings, ErrorsOfALightlyDampedRingingStayWithinEpsOrAreWarned)
{
    struct Run {
        const char* g;
        const char* span;
        const char* eps;
    };
    const Run runs[] = {{"0.2", "4", "5E-4"}, {"0.2", "4", "1E-4"}, {"0.2", "4", "1E-5"},
                        {"0.2", "4", "1E-6"}, {"0.02", "20", "1E-6"}};
    for (const Run& run : runs) {
        const std::string problem = std::string("*SYSTEM;\nC1 v = 1;\nL1 v = 1 / 100;\nG1 v = ") + run.g +
                                    ";\n*TR;\nINIT v = 10, I.L1 = 0;\nTR 0 " + run.span +
                                    ";\nPRINT (401) v, I.L1;\nRUN EPS = " + run.eps + ";\n*END;\n";
        const double g = std::stod(run.g);
        const std::string name = std::string("an LC at ") + run.g + " S over " + run.span + " s at EPS " + run.eps;
        const Case c = {name.c_str(), problem.c_str(), std::stod(run.eps),
                        {{[g](double t) { return LightlyDampedLc(g, t)[0]; }, {}, {}},
                         {[g](double t) { return LightlyDampedLc(g, t)[1]; }, {}, {}}}};
        SCOPED_TRACE(c.name);
        const auto [off, figure] = CarriedFigure(c);
        EXPECT_FALSE(Lists(UnmetWarning)) << listing;
        if (off > c.eps) {
            EXPECT_GE(figure, off) << listing;
        }
    }
}

// The same LC from 10 V with 50 A already in its coil: its third step, 90 us
// at the first order beyond the minimal step, ended the opening that takes
// such steps from their halves and carried 0.68 of EPS into every row after.
// The steps after it aimed as low as they may, and the rows ended 1.09 and
// 1.06 times EPS off at 0.02 and 0.2 S, silently (the carried error named
// 0.92); now 0.87 and 0.86, of which the 7 digits of a value past 10 V
// round by up to 0.45. The LC from rest over 20 s at 1e-5 was warned of
// 1.02 times EPS for rows 0.80 off. Such steps taken from their halves err
// by what the halves leave, and are not counted by their estimates: so
// counted, the LC from rest over 20 s at 1e-4 carried 1.03 times EPS for
// rows 0.20 off, and was warned, in 2139 steps for 1738.
TEST_F(StepWarnings, ErrorsOfARingingsOpeningStepsBeyondTheMinimalStepStayWithinEps)
{
    struct Run {
        const char* g;
        const char* current;
        const char* span;
        const char* eps;
    };
    const Run runs[] = {{"0.02", "50", "4", "1E-6"}, {"0.2", "50", "4", "1E-6"}, {"0.02", "0", "20", "1E-5"},
                        {"0.02", "0", "20", "1E-4"}};
    for (const Run& run : runs) {
        const std::string problem = std::string("*SYSTEM;\nC1 v = 1;\nL1 v = 1 / 100;\nG1 v = ") + run.g +
                                    ";\n*TR;\nINIT v = 10, I.L1 = " + run.current + ";\nTR 0 " + run.span +
                                    ";\nPRINT (401) v, I.L1;\nRUN EPS = " + run.eps + ";\n*END;\n";
        const double g = std::stod(run.g);
        const std::array<double, 2> x0 = {10.0, std::stod(run.current)};
        const std::string name = std::string("an LC at ") + run.g + " S with " + run.current + " A in its coil over " +
                                 run.span + " s at EPS " + run.eps;
        const Case c = {name.c_str(), problem.c_str(), std::stod(run.eps),
                        {{[g, x0](double t) { return LightlyDampedLc(g, t, x0)[0]; }, {}, {}},
                         {[g, x0](double t) { return LightlyDampedLc(g, t, x0)[1]; }, {}, {}}}};
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Solve(c.problem), 0) << listing;
        EXPECT_LE(RowsOff(c), c.eps) << listing;
    }
}

// The same mass from t = 1 s on with its damping doubled by a second
// damper that a switch of the time connects: the speed and spring force go
// on from where they were then.
std::pair<double, double> SwitchedSpring(double t)
{
    if (t <= 1.0)
        return {SpringSpeed(t), SpringForce(t)};
    const double v = SpringSpeed(1.0);
    const double f = SpringForce(1.0) - 10.0;
    const double w = std::sqrt(96.0);
    const double s = t - 1.0;
    const double c = std::exp(-2.0 * s) * std::cos(w * s);
    const double n = std::exp(-2.0 * s) * std::sin(w * s);
    return {v * c - (2.0 * v + f) / w * n, 10.0 + f * c + (100.0 * v + 2.0 * f) / w * n};
}

double SwitchedSpringSpeed(double t) { return SwitchedSpring(t).first; }

double SwitchedSpringForce(double t) { return SwitchedSpring(t).second; }

// A comparison of the time anywhere in the circuit turned the carried error
// off for the whole run: the mass-spring-damper beside a flag of the time
// that feeds nothing was listed 2.3 and 4.5 times EPS off, and with a switch
// of the time that doubles its damping 2.3 and 4.2 times, the same where
// the switch compares a node of the time with a constant node. Such a change
// moves with no error of the values, so the states carry theirs across it;
// the switch changes the slopes the error is carried by, which are read
// afresh past it.
TEST_F(StepWarnings, ErrorsThatAddUpAcrossChangesOfTheTimeStayWithinEps)
{
    const std::string spring = "*SYSTEM;\nJ1 0, v = 10;\nC1 v = 1;\nL1 v = 1 / 100;\nG1 v = 2;\n";
    const std::string flag = spring + "Ez z = time > 1;\n*TR;\nTR 0 2;\nPRINT v, I.L1;\n";
    const std::string switched = spring + "S1 v, w = time > 1;\nG2 w = 2;\n*TR;\nTR 0 2;\nPRINT v, I.L1;\n";
    const std::string compared =
        spring + "Et tri = time;\nEr ref = 1;\nS1 v, w = V.tri > V.ref;\nG2 w = 2;\n*TR;\nTR 0 2;\nPRINT v, I.L1;\n";
    const std::vector<Reference> flagColumns = {{SpringSpeed, {}, {}}, {SpringForce, {}, {}}};
    const std::vector<Reference> switchedColumns = {{SwitchedSpringSpeed, {}, {}}, {SwitchedSpringForce, {}, {}}};
    const std::string problems[] = {
        flag + "RUN;\n*END;\n",
        flag + "RUN EPS = 1E-5;\n*END;\n",
        switched + "RUN;\n*END;\n",
        switched + "RUN EPS = 1E-5;\n*END;\n",
        compared + "RUN;\n*END;\n",
        compared + "RUN EPS = 1E-5;\n*END;\n",
    };
    const Case cases[] = {
        {"beside a flag of the time", problems[0].c_str(), 5e-4, flagColumns},
        {"beside a flag of the time at EPS 1e-5", problems[1].c_str(), 1e-5, flagColumns},
        {"damped more by a switch of the time", problems[2].c_str(), 5e-4, switchedColumns},
        {"damped more by a switch of the time at EPS 1e-5", problems[3].c_str(), 1e-5, switchedColumns},
        {"damped more by a switch of a node of the time", problems[4].c_str(), 5e-4, switchedColumns},
        {"damped more by a switch of a node of the time at EPS 1e-5", problems[5].c_str(), 1e-5, switchedColumns},
    };
    for (const Case& c : cases) {
        Check(c);
        EXPECT_LE(RowsOff(c), c.eps) << c.name;
    }
}

// The mass-spring-damper pushed by 10 N while a triangle from 0 to 1 and
// back, a period long, lies below a level: speed and spring force, from one
// change of the push to the next.
std::pair<double, double> SpringUnderATriangle(double t, double period, double level)
{
    const double wd = std::sqrt(99.0);
    const double edges[] = {level * period / 2.0, period - level * period / 2.0, period};
    const double pushes[] = {10.0, 0.0, 10.0};
    double v = 0.0;
    double f = 0.0;
    double from = 0.0;
    for (double start = 0.0; from < t; start += period) {
        for (int i = 0; i < 3 && from < t; ++i) {
            const double to = std::min(start + edges[i], t);
            const double w = f - pushes[i];
            const double c = std::exp(-(to - from)) * std::cos(wd * (to - from));
            const double n = std::exp(-(to - from)) * std::sin(wd * (to - from));
            f = pushes[i] + w * c + (100.0 * v + w) / wd * n;
            v = v * c - (v + w) / wd * n;
            from = to;
        }
    }
    return {v, f};
}

// The first step past each change of the push needs a correction more, to
// take the change: it was counted as a step beyond its linearisation and
// the error carried so far dropped, at every change. The rows came 1.1 to
// 1.8 times EPS off, silently. Carried on, the error must take in the steps'
// own errors as the steps grow again after each change, which their
// corrections tell at even steps only: without, the first case stayed 1.14
// times EPS off. And the steps that resolve each change must not be held
// below the minimal step by a lower aim: so held, the second case ended 16
// times EPS off. A growth too small to tell still holds back the next: not
// held back, the last case went from 0.91 to 1.25 times EPS off.
TEST_F(StepWarnings, ErrorsThatAddUpAcrossAComparatorOfTwoSourcesStayWithinEps)
{
    const auto problem = [](const char* period, const char* half, const char* level, const char* end,
                            const char* run) {
        return std::string("*SYSTEM;\ntri / PULSE / L1 = 0, L2 = 1, TD = 0, TR = ") + half + ", TT = 0, TF = " + half +
               ", P = " + period + ";\nEt tri = tri(time);\nEr ref = " + level +
               ";\nJ1 0, v = 10 * (V.tri < V.ref);\nC1 v = 1;\nL1 v = 1 / 100;\nG1 v = 2;\n*TR;\nTR 0 " + end +
               ";\nPRINT (2001) v, I.L1;\n" + run + "\n*END;\n";
    };
    const auto columns = [](double period, double level) {
        return std::vector<Reference>{
            {[=](double t) { return SpringUnderATriangle(t, period, level).first; }, {}, {}},
            {[=](double t) { return SpringUnderATriangle(t, period, level).second; }, {}, {}}};
    };
    const std::string problems[] = {
        problem("1", "0.5", "0.7", "10", "RUN;"),
        problem("1", "0.5", "0.7", "10", "RUN EPS = 1E-5;"),
        problem("0.5", "0.25", "0.3", "4", "RUN EPS = 1E-5;"),
        problem("0.5", "0.25", "0.5", "4", "RUN EPS = 1E-5;"),
    };
    const Case cases[] = {
        {"a triangle of 1 s against 0.7", problems[0].c_str(), 5e-4, columns(1.0, 0.7)},
        {"a triangle of 1 s against 0.7 at EPS 1e-5", problems[1].c_str(), 1e-5, columns(1.0, 0.7)},
        {"a triangle of 0.5 s against 0.3 at EPS 1e-5", problems[2].c_str(), 1e-5, columns(0.5, 0.3)},
        {"a triangle of 0.5 s against 0.5 at EPS 1e-5", problems[3].c_str(), 1e-5, columns(0.5, 0.5)},
    };
    for (const Case& c : cases) {
        Check(c);
        EXPECT_LE(RowsOff(c), c.eps) << c.name;
    }
}

// Columns of a motion x' = f(x) from x0, integrated by the classic fourth
// order at 1/2000 of the rows' spacing: each column's values at the rows,
// row k at k * spacing; other times give no reference. Where a kink's
// argument is given (ABS's, whose sign switches f's formula), a step that
// crosses its zero ends there, found by halving, so that no step spreads
// the kink.
std::vector<Reference> Integrated(const std::function<std::vector<double>(const std::vector<double>&)>& f,
                                  std::vector<double> x, double spacing, int rows, const std::vector<int>& columns,
                                  const std::function<double(const std::vector<double>&)>& kink = {})
{
    const int inner = 2000;
    const double h = spacing / inner;
    const auto step = [&](const std::vector<double>& from, double by) {
        const auto moved = [&](const std::vector<double>& d, double part) {
            std::vector<double> y = from;
            for (std::size_t j = 0; j < y.size(); ++j)
                y[j] += part * d[j];
            return y;
        };
        const auto k1 = f(from);
        const auto k2 = f(moved(k1, by / 2.0));
        const auto k3 = f(moved(k2, by / 2.0));
        const auto k4 = f(moved(k3, by));
        std::vector<double> y = from;
        for (std::size_t j = 0; j < y.size(); ++j)
            y[j] += by / 6.0 * (k1[j] + 2.0 * k2[j] + 2.0 * k3[j] + k4[j]);
        return y;
    };
    const auto crosses = [&](const std::vector<double>& from, const std::vector<double>& to) {
        return kink && kink(from) * kink(to) < 0.0;
    };
    auto values = std::make_shared<std::vector<std::vector<double>>>();
    values->push_back(x);
    for (int k = 1; k < rows; ++k) {
        for (int i = 0; i < inner; ++i) {
            double left = h;
            std::vector<double> y = step(x, left);
            while (crosses(x, y)) {
                double before = 0.0;
                double past = left;
                for (int halving = 0; halving < 60; ++halving) {
                    const double middle = 0.5 * (before + past);
                    (crosses(x, step(x, middle)) ? past : before) = middle;
                }
                x = step(x, past);
                left -= past;
                y = step(x, left);
            }
            x = y;
        }
        values->push_back(x);
    }
    std::vector<Reference> references;
    for (const int column : columns) {
        references.push_back({[=](double t) {
                                  const double k = std::round(t / spacing);
                                  return std::fabs(t - k * spacing) <= 1e-9 && k >= 0.0 && k < rows
                                             ? (*values)[static_cast<std::size_t>(k)][static_cast<std::size_t>(column)]
                                             : std::nan("");
                              },
                              {},
                              {}});
    }
    return references;
}

// The pendulum example's equations, without its RUN, and their rows exact in
// seven digits; released from phi at rest, damped by `damping` a second.
std::string PendulumProblem(const std::string& phi = "0.5", const std::string& damping = "0.2")
{
    return "*SYSTEM;\nSYSVAR phi, omega;\n0 = VD.phi - omega;\n0 = VD.omega + " + damping +
           " * omega + 19.62 * SIN(phi);\n*TR;\nINIT phi = " + phi + ", omega = 0;\nTR 0 10;\nPRINT (501) phi, omega;\n";
}

std::vector<Reference> PendulumColumns(double phi = 0.5, double damping = 0.2)
{
    const auto swing = [damping](const std::vector<double>& x) {
        return std::vector<double>{x[1], -damping * x[1] - 19.62 * std::sin(x[0])};
    };
    return Integrated(swing, {phi, 0.0}, 0.02, 501, {0, 1});
}

// Where the equations' slopes move with the values (a fan's drag, a
// pendulum's sine), the error each step leaves is carried on by each step's
// own slopes. The carry stopped at the first move, and the errors added up
// silently: the motor's speed 1.2 times EPS off at 1e-5 (at the default EPS
// 4.3 times, warned only as a ringing the orders damped), the pendulum's
// speed 2.2 times.
TEST_F(StepWarnings, ErrorsThatAddUpThroughMovingSlopesStayWithinEps)
{
    // A motor on 12 V from its steady speed on 6 V, through an elastic shaft
    // to a fan whose drag goes with its speed squared: wf, wm, I.L1.
    const std::string fan =
        "*SYSTEM;\nE1 sup = 12;\nR1 sup, a = 1.5;\nL1 a, emf = 5m;\nE2 emf = 50m * wm;\nJ1 wm = -50m * I.L1;\n"
        "C1 wm = 20u;\nG1 wm = 1u;\nL2 wm, wf = 1 / 5;\nC2 wf = 80u;\nJ2 wf = 2u * wf * ABS(wf);\n*TR;\n"
        "INIT wm = 106.3609909, wf = 106.3609909, I.L1 = 0.4546336355, I.L2 = 0.02262532079;\nTR 0 1;\n"
        "PRINT (101) wf, wm, I.L1;\n";
    const auto fanMotion = [](const std::vector<double>& x) {
        const double i = x[0], wm = x[1], wf = x[2], shaft = x[3];
        return std::vector<double>{(12.0 - 1.5 * i - 50e-3 * wm) / 5e-3, (50e-3 * i - 1e-6 * wm - shaft) / 20e-6,
                                   (shaft - 2e-6 * wf * std::fabs(wf)) / 80e-6, 5.0 * (wm - wf)};
    };
    const auto fanColumns =
        Integrated(fanMotion, {0.4546336355, 106.3609909, 106.3609909, 0.02262532079}, 0.01, 101, {2, 1, 0});
    const std::string pendulum = PendulumProblem();
    const auto pendulumColumns = PendulumColumns();
    const std::string problems[] = {
        fan + "RUN EPS = 1E-5;\n*END;\n",
        fan + "RUN;\n*END;\n",
        pendulum + "RUN EPS = 1E-5;\n*END;\n",
    };
    const Case cases[] = {
        {"a fan's drag at EPS 1e-5", problems[0].c_str(), 1e-5, fanColumns},
        {"a fan's drag", problems[1].c_str(), 5e-4, fanColumns},
        {"a pendulum at EPS 1e-5", problems[2].c_str(), 1e-5, pendulumColumns},
    };
    for (const Case& c : cases) {
        Check(c);
        EXPECT_LE(RowsOff(c), c.eps) << c.name;
    }
}

// Before a ringing's first period has agreed, its steps were left to the
// error test, each erring by up to EPS and all turning the phase one way:
// the first swing of an LC at 0.02 S left 1.40 times EPS at 1e-6, warned,
// and the pendulum's 1.10, 1.31 and 1.18 times at 1e-6, 2e-5 and 5e-4,
// silently.
TEST_F(StepWarnings, ErrorsOfARingingsFirstPeriodStayWithinEps)
{
    const std::string lc = "*SYSTEM;\nC1 v = 1;\nL1 v = 1 / 100;\nG1 v = 0.02;\n*TR;\nINIT v = 10, I.L1 = 0;\n"
                           "TR 0 20;\nPRINT (401) v, I.L1;\nRUN EPS = 1E-6;\n*END;\n";
    const std::vector<Reference> lcColumns = {{[](double t) { return LightlyDampedLc(0.02, t)[0]; }, {}, {}},
                                              {[](double t) { return LightlyDampedLc(0.02, t)[1]; }, {}, {}}};
    const std::string pendulum = PendulumProblem();
    const auto pendulumColumns = PendulumColumns();
    const std::string problems[] = {
        pendulum + "RUN EPS = 1E-6;\n*END;\n",
        pendulum + "RUN EPS = 2E-5;\n*END;\n",
        pendulum + "RUN EPS = 5E-4;\n*END;\n",
    };
    const Case cases[] = {
        {"an LC at 0.02 S over 30 periods at EPS 1e-6", lc.c_str(), 1e-6, lcColumns},
        {"a pendulum at EPS 1e-6", problems[0].c_str(), 1e-6, pendulumColumns},
        {"a pendulum at EPS 2e-5", problems[1].c_str(), 2e-5, pendulumColumns},
        {"a pendulum at EPS 5e-4", problems[2].c_str(), 5e-4, pendulumColumns},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Solve(c.problem), 0) << listing;
        EXPECT_LE(RowsOff(c), c.eps) << listing;
    }
}

// A pendulum released near the top swings with a period that goes with its
// energy: each step's error in the energy turns into a phase that grows over
// the run. The error the steps carried was dropped wherever cos(phi), the
// slope of the swing in phi, turned over past the horizontal, four times a
// period, and with it the aim and the warning: from 2.8 rad the rows were 91,
// 333 and 124 times EPS off at 1e-4, 1e-5 and 1e-6, silently. The aim of a
// step or two ahead saw the phase only once it was beyond reach: damped by
// 1.0, 1.60 and 1.17 times EPS off at 5e-4 and 1e-4, silently. A damped
// swing's last pass near the horizontal dropped its carried error, and the
// swing with it: so aimed, damped by 0.2 at 5e-4 it was 1.42 times, silently.
// Aimed by the carried error alone, which falls short of the rows' in such
// swings, from 3.0 and 2.0 rad damped by 0.2 they were 1.51 and 1.67 times
// off, silently. With the opening's first-order steps taken from their
// halves by the speed's share of EPS of its own growth from rest, the first
// fall aimed at the full share: from 3.0 rad damped by 0.2 at 1e-5, 1.65
// times off, silently. Where they warned, the figure was the error carried
// at the rows, up to 2.7 times below how far they were off.
TEST_F(StepWarnings, ErrorsOfAPendulumSwungNearTheTopStayWithinEpsOrAreWarned)
{
    struct Run {
        const char* phi;
        const char* damping;
        const char* eps;
    };
    const Run runs[] = {{"2.8", "0.02", "1E-4"}, {"2.8", "0.02", "1E-5"}, {"2.8", "0.02", "1E-6"},
                        {"2.0", "0.02", "1E-5"}, {"2.8", "0.2", "1E-6"},  {"2.8", "1.0", "5E-4"},
                        {"2.8", "1.0", "1E-4"},  {"2.8", "0.2", "5E-4"},  {"3.0", "0.2", "1E-5"},
                        {"2.0", "0.2", "1E-4"},  {"2.0", "0.02", "5E-4"}, {"2.0", "0.02", "1E-6"},
                        {"2.8", "0.2", "1E-5"},  {"3.0", "0.02", "1E-4"}};
    for (const Run& run : runs) {
        const std::string problem = PendulumProblem(run.phi, run.damping) + "RUN EPS = " + run.eps + ";\n*END;\n";
        const std::string name =
            std::string("a pendulum from ") + run.phi + " damped by " + run.damping + " at EPS " + run.eps;
        const Case c = {name.c_str(), problem.c_str(), std::stod(run.eps),
                        PendulumColumns(std::stod(run.phi), std::stod(run.damping))};
        SCOPED_TRACE(c.name);
        const auto [off, figure] = CarriedFigure(c);
        if (off > c.eps) {
            EXPECT_GE(figure, off) << listing;
        }
    }
}

// A drag that goes with the speed squared, v ABS(v), on a ringing: its
// second derivative jumps where the speed crosses 0, and the steps' polynomial
// spread the jump over the step across it and the steps whose history reached
// back across it. Their estimates stayed far below their true errors, and
// the rows ended 3.7 and 8.2 times EPS off, silently.
TEST_F(StepWarnings, ErrorsOfStepsAcrossTheKinkOfADragStayWithinEps)
{
    const std::string drag = "*SYSTEM;\nC1 v = 1;\nL1 v = 1 / 100;\nJ1 v = 0.05 * V.v * ABS(V.v);\n*TR;\n"
                             "INIT v = 10, I.L1 = 0;\nTR 0 1.5;\nPRINT (151) v, I.L1;\n";
    const auto motion = [](const std::vector<double>& x) {
        return std::vector<double>{-x[1] - 0.05 * x[0] * std::fabs(x[0]), 100.0 * x[0]};
    };
    const auto columns =
        Integrated(motion, {10.0, 0.0}, 0.01, 151, {0, 1}, [](const std::vector<double>& x) { return x[0]; });
    // The same through a function record of ABS.
    std::string record = drag;
    record.replace(record.find("J1 v = 0.05 * V.v * ABS(V.v)"), 28, "ab / ABS / C = 1;\nJ1 v = 0.05 * V.v * ab(V.v)");
    const std::string problems[] = {
        drag + "RUN EPS = 3E-5;\n*END;\n",
        drag + "RUN EPS = 1E-6;\n*END;\n",
        record + "RUN EPS = 1E-6;\n*END;\n",
    };
    const Case cases[] = {
        {"a drag at EPS 3e-5", problems[0].c_str(), 3e-5, columns},
        {"a drag at EPS 1e-6", problems[1].c_str(), 1e-6, columns},
        {"a drag through a record at EPS 1e-6", problems[2].c_str(), 1e-6, columns},
    };
    for (const Case& c : cases) {
        Check(c);
        EXPECT_LE(RowsOff(c), c.eps) << c.name;
    }
}

// The same drag written smooth, v SQRT(v^2 + 0.01): no kink marks where it
// bends, within 3 ms about each crossing of 0, and the one order-6 step of
// 14 ms across it estimated a sixth to a tenth of its true error. The rows
// ended 3.7 and 6.7 times EPS off, silently. Four times the drag crosses 0
// first in a step of order 5, 11 ms long, whose correction read 30 times
// what the last steps foretold: 1.73 times EPS off at 2e-4 and 3.36 at
// 1e-5 over 4 s, silently. Bent wider, over 1 or 10 V2, a heavier drag
// slides its frequency from 15.7 to 8 rad/s before its first period is
// through, and the steps across its first crossings, of order 4 and 5,
// were accepted at up to FEPS times EPS: 2.80 and 1.92 times EPS off,
// and a lighter drag 1.45, silently. With the opening's first-order steps
// beyond the minimal step taken from their halves, the steps grew faster
// up to the first crossing: bent over 0.01 V2 at 3e-5, its reading broke
// off at the bend, and the next, 0.77 rad in, crossed in an order-5 step
// at 3.0 times EPS and an order-6 step at 2.4: 2.66 times EPS off. With
// those opening steps counted by their estimates, the steps after them
// grew faster still, and a lighter drag ended 1.18 times EPS off at 3e-5.
TEST_F(StepWarnings, ErrorsOfStepsAcrossTheBendOfASmoothDragStayWithinEps)
{
    const auto drag = [](const char* coefficient, const char* bend, const char* span, const char* rows,
                         const char* eps) {
        return std::string("*SYSTEM;\nC1 v = 1;\nL1 v = 1 / 100;\nJ1 v = ") + coefficient + " * V.v * SQRT(V.v * V.v + " +
               bend + ");\n*TR;\nINIT v = 10, I.L1 = 0;\nTR 0 " + span + ";\nPRINT (" + rows +
               ") v, I.L1;\nRUN EPS = " + eps + ";\n*END;\n";
    };
    const auto columns = [](double coefficient, int rows, double bend = 0.01) {
        const auto motion = [coefficient, bend](const std::vector<double>& x) {
            return std::vector<double>{-x[1] - coefficient * x[0] * std::sqrt(x[0] * x[0] + bend), 100.0 * x[0]};
        };
        return Integrated(motion, {10.0, 0.0}, 0.01, rows, {0, 1});
    };
    const auto light = columns(0.05, 151);
    const std::string problems[] = {
        drag("0.05", "0.01", "1.5", "151", "3E-5"),
        drag("0.05", "0.01", "1.5", "151", "1E-6"),
        drag("0.2", "0.01", "1.5", "151", "2E-4"),
        drag("0.2", "0.01", "4", "401", "1E-5"),
        drag("0.2", "1", "4", "401", "1E-4"),
        drag("0.2", "10", "4", "401", "1E-6"),
        drag("0.02", "10", "4", "401", "1E-4"),
        drag("0.2", "0.01", "4", "401", "3E-5"),
        drag("0.05", "0.01", "4", "401", "3E-5"),
    };
    const Case cases[] = {
        {"a smooth drag at EPS 3e-5", problems[0].c_str(), 3e-5, light},
        {"a smooth drag at EPS 1e-6", problems[1].c_str(), 1e-6, light},
        {"a heavier smooth drag at EPS 2e-4", problems[2].c_str(), 2e-4, columns(0.2, 151)},
        {"a heavier smooth drag over 4 s at EPS 1e-5", problems[3].c_str(), 1e-5, columns(0.2, 401)},
        {"a heavier drag bent over 1 V2 at EPS 1e-4", problems[4].c_str(), 1e-4, columns(0.2, 401, 1.0)},
        {"a heavier drag bent over 10 V2 at EPS 1e-6", problems[5].c_str(), 1e-6, columns(0.2, 401, 10.0)},
        {"a lighter drag bent over 10 V2 at EPS 1e-4", problems[6].c_str(), 1e-4, columns(0.02, 401, 10.0)},
        {"a heavier smooth drag over 4 s at EPS 3e-5", problems[7].c_str(), 3e-5, columns(0.2, 401)},
        {"a smooth drag over 4 s at EPS 3e-5", problems[8].c_str(), 3e-5, columns(0.05, 401)},
    };
    for (const Case& c : cases) {
        Check(c);
        EXPECT_LE(RowsOff(c), c.eps) << c.name;
    }
}

// A peak detector on a ringing tank: a diode written as an exponential
// charges a capacitor from a 5 kHz LC started with its inductor's current.
// Each turn-off, where the diode's current falls by e within a microsecond,
// took steps each within EPS that all moved charge the one way, from the
// detector's capacitor to the tank's: with no error carried beside
// junctions, the rows ended 4.65 and 4.38 times EPS off, silently. At 1e-3
// the first turn-off fell in one step of 6.3 us at order 6, whose correction
// was 7 times what the steps before foretold: the ringing's frequency,
// sliding over each turn, kept it from being read as a bend, and the rows
// ended 1.29 times EPS off, silently.
TEST_F(StepWarnings, ErrorsOfStepsThroughADiodesTurnsOnARingingTankStayWithinEps)
{
    const auto detector = [](const char* eps) {
        return std::string("*SYSTEM;\nC1 a = 1u;\nL1 a = 1m;\nG1 a = 1m;\n"
                           "J1 a, b = 1e-12 * (EXP((V.a - V.b) / 0.0259) - 1);\nC2 b = 2u;\nRL b = 1k;\n*TR;\n"
                           "INIT a = 0, I.L1 = -0.06, b = 0;\nTR 0 3m;\nPRINT (301) a, b, I.L1;\nRUN EPS = ") +
               eps + ";\n*END;\n";
    };
    const auto motion = [](const std::vector<double>& x) {
        const double diode = 1e-12 * std::expm1((x[0] - x[1]) / 0.0259);
        return std::vector<double>{-(1e-3 * x[0] + x[2] + diode) / 1e-6, (diode - x[1] / 1e3) / 2e-6, x[0] / 1e-3};
    };
    const auto columns = Integrated(motion, {0.0, 0.0, -0.06}, 1e-5, 301, {0, 1, 2});
    const std::string problems[] = {detector("1E-3"), detector("1E-4"), detector("1E-5")};
    const Case cases[] = {
        {"a peak detector at EPS 1e-3", problems[0].c_str(), 1e-3, columns},
        {"a peak detector at EPS 1e-4", problems[1].c_str(), 1e-4, columns},
        {"a peak detector at EPS 1e-5", problems[2].c_str(), 1e-5, columns},
    };
    for (const Case& c : cases) {
        Check(c);
        EXPECT_LE(RowsOff(c), c.eps) << c.name;
    }
}

// A tank of 0.5 m2 filled at 1 l/s and drained through a valve table that
// bends at 10 kPa: the pressure from p0, exactly, piecewise exponential.
double DrainedPressure(double p0, double t)
{
    const double c = 0.5 / 9810.0;
    const double inflow = 1e-3;
    // The table's lines below and above 10 kPa: flow = a + g p.
    const double g1 = 1.1e-3 / 9e3;
    const double a1 = 0.5e-3 - g1 * 1e3;
    const double g2 = 3.4e-3 / 90e3;
    const double a2 = 1.6e-3 - g2 * 10e3;
    const double above = (inflow - a2) / g2;
    const double below = (inflow - a1) / g1;
    const double crossing = c / g2 * std::log((p0 - above) / (10e3 - above));
    if (t <= crossing)
        return above + (p0 - above) * std::exp(-t * g2 / c);
    return below + (10e3 - below) * std::exp(-(t - crossing) * g1 / c);
}

// The level's rise rate (a BD block) bends where the pressure passes the
// table's point; a step across it met EPS at its end while its rows, from
// its polynomial, missed the rate by up to 2.3 times EPS, silently.
TEST_F(StepWarnings, RatesOfALevelDrainedThroughAValveTableStayWithinEps)
{
    const auto problem = [](const char* table, const char* call, const char* p0, const char* eps) {
        return std::string("*SYSTEM;\n") + table + "J1 0, tank = 1m;\nC1 tank = 0.5 / 9810;\nJ2 tank = " + call +
               ";\nBS1 level = tank / 9810;\nBD1 rate = level;\n*TR;\nINIT tank = " + p0 +
               ";\nTR 0 600;\nPRINT (601) level, rate;\nRUN EPS = " + eps + ";\n*END;\n";
    };
    const char* const line = "qv / TAB / 0, 0, 1k, 0.5m, 10k, 1.6m, 100k, 5m;\n";
    const char* const plane = "qv / TAB3D / [0, 1k, 10k, 100k], 0, [0, 0, 0, 0], 1, [0, 0.5m, 1.6m, 5m];\n";
    // The table's point passed at 160 s, 303 s and 233 s.
    const std::string problems[] = {
        problem(line, "qv(V.tank)", "12k", "1E-5"),
        problem(plane, "qv(V.tank, 1)", "14k", "1E-4"),
        problem(line, "qv(V.tank)", "13k", "5E-4"),
    };
    const auto columns = [](double p0) {
        const auto flow = [](double p) {
            return p < 10e3 ? 0.5e-3 + (p - 1e3) * 1.1e-3 / 9e3 : 1.6e-3 + (p - 10e3) * 3.4e-3 / 90e3;
        };
        return std::vector<Reference>{
            {[p0](double t) { return DrainedPressure(p0, t) / 9810.0; }, {}, {}},
            {[p0, flow](double t) { return (1e-3 - flow(DrainedPressure(p0, t))) / 0.5; }, {}, {}},
        };
    };
    const Case cases[] = {
        {"a table at EPS 1e-5", problems[0].c_str(), 1e-5, columns(12e3)},
        {"a two-dimensional table at EPS 1e-4", problems[1].c_str(), 1e-4, columns(14e3)},
        {"a table", problems[2].c_str(), 5e-4, columns(13e3)},
    };
    for (const Case& c : cases) {
        Check(c);
        EXPECT_LE(RowsOff(c), c.eps) << c.name;
    }
}

// A comparator of a 100 kHz triangle's node against 0.3 drives 5 V into a
// 1 ms RC: 5 V while the triangle lies below 0.3, 1.5 us on each side of
// every period's start. The RC's voltage, exactly.
double ComparedRc(double t)
{
    const double period = 10e-6;
    const double tau = 1e-3;
    const double edges[] = {1.5e-6, 8.5e-6, period};
    const double drives[] = {5.0, 0.0, 5.0};
    double o = 0.0;
    for (double start = 0.0; start < t; start += period) {
        double from = start;
        for (int i = 0; i < 3 && from < t; ++i) {
            const double to = std::min(start + edges[i], t);
            o = drives[i] + (o - drives[i]) * std::exp(-(to - from) / tau);
            from = to;
        }
    }
    return o;
}

// The comparator into the RC, listed every 2.5 us.
std::string ComparedRcProblem(const char* comparison, const char* run)
{
    return std::string("*SYSTEM;\ntri / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 5u, TT = 0, TF = 5u, P = 10u;\n"
                       "Et tri = tri(time);\nEr ref = 0.3;\nEp p = 5 * (") +
           comparison + ");\nR1 p, o = 1k;\nC1 o = 1u;\n*TR;\nTR 0 5m;\nPRINT (2001) o;\n" + run + "\n*END;\n";
}

// Carrying the error across a comparator's changes must not hold the steps
// that resolve each change below the minimal step: aimed lower there, 57,000
// first-order steps below it each erred by a little of one sign, and the
// RC's voltage ended 2.3e-5 V off (152 times EPS) in 68,194 steps, where
// 30,582 list it within the listing's rounding.
TEST_F(StepWarnings, StepsThatResolveAComparatorsChangeAreNotAimedLower)
{
    ASSERT_EQ(Solve("*SYSTEM;\ntri / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 5u, TT = 0, TF = 5u, P = 10u;\n"
                    "Et tri = tri(time);\nEr ref = 0.3;\nEp p = 5 * (V.tri < V.ref);\nR1 p, o = 1k;\nC1 o = 1u;\n"
                    "*TR;\nTR 0 5m;\nPRINT (2001) o;\nRUN EPS = 1E-7;\n*END;\n"),
              0)
        << listing;
    double worst = 0.0;
    for (const auto& row : Rows())
        worst = std::max(worst, std::fabs(row[1] - ComparedRc(row[0])));
    // The listing's seven digits round values near 1.49 V by up to 5e-7 V.
    EXPECT_LT(worst, 1e-6);
    EXPECT_LT(StepCount(), 45000) << listing.substr(listing.find("Statistics: "), 120);
}

// The same comparator past each change: its values are of the time alone, a
// source's jump that no error of the steps places, and the steps went on
// below the minimal step at the first order as past a change of the values,
// each within EPS, all one way at every change. With the minimal step
// raised, where the listing's digits tell it, the RC's voltage came 1.38 and
// 2.07 times EPS off, silently; written with the time itself the same
// comparator's steps go on as past a corner, within EPS. With the minimal
// step longer than the way from the last change to the triangle's corner,
// the step cut short to that corner was taken at the first order, untested,
// every period: 1.87 times EPS off at EPS 1e-5.
TEST_F(StepWarnings, ErrorsThatAddUpPastTheChangesOfAComparatorOfSourcesStayWithinEps)
{
    const std::string problems[] = {
        ComparedRcProblem("V.tri < V.ref", "RUN EPS = 2E-6, MIN = 3E4;"),
        ComparedRcProblem("V.tri < V.ref", "RUN EPS = 5E-7, MIN = 5E4;"),
        ComparedRcProblem("tri(time) < 0.3", "RUN EPS = 2E-6, MIN = 3E4;"),
        ComparedRcProblem("V.tri < V.ref", "RUN EPS = 1E-5, MIN = 9E3;"),
        ComparedRcProblem("V.tri < V.ref", "RUN EPS = 5E-6, MIN = 9E3;"),
    };
    const Case cases[] = {
        {"nodes compared, EPS 2e-6", problems[0].c_str(), 2e-6, {{ComparedRc, {}, {}}}},
        {"nodes compared, EPS 5e-7", problems[1].c_str(), 5e-7, {{ComparedRc, {}, {}}}},
        {"the time compared, EPS 2e-6", problems[2].c_str(), 2e-6, {{ComparedRc, {}, {}}}},
        {"nodes compared, a step cut to the corner, EPS 1e-5", problems[3].c_str(), 1e-5, {{ComparedRc, {}, {}}}},
        {"nodes compared, a step cut to the corner, EPS 5e-6", problems[4].c_str(), 5e-6, {{ComparedRc, {}, {}}}},
    };
    for (const Case& c : cases) {
        Check(c);
        EXPECT_LE(RowsOff(c), c.eps) << c.name;
    }
}

// The same comparator at minimal steps that put the step reaching each
// change below the minimal step: a step ended at a located change was taken
// as the error test's, so the steps past it went on below the minimal step,
// about 14 first-order ones growing from a thousandth of it, untested, each
// within EPS and all one way at every change. The RC's voltage came 29
// times EPS off at EPS 1e-6 and MIN 7.5E3, silently; written with the time
// the same comparator's steps go on as past a corner, within EPS.
TEST_F(StepWarnings, StepsPastAComparatorsLocatedChangeOfTheTimeAloneStayAtTheMinimalStep)
{
    const struct {
        double eps;
        const char* run;
    } runs[] = {
        {1e-6, "RUN EPS = 1E-6, MIN = 5E3;"},   {1e-6, "RUN EPS = 1E-6, MIN = 7.5E3;"},
        {1e-6, "RUN EPS = 1E-6, MIN = 1.1E4;"}, {2e-6, "RUN EPS = 2E-6, MIN = 5E3;"},
        {2e-6, "RUN EPS = 2E-6, MIN = 1.1E4;"},
    };
    for (const auto& r : runs) {
        const std::string problem = ComparedRcProblem("V.tri < V.ref", r.run);
        const Case c{r.run, problem.c_str(), r.eps, {{ComparedRc, {}, {}}}};
        Check(c);
        EXPECT_LE(RowsOff(c), c.eps) << c.name;
    }
}

// The same comparator with the minimal step a divisor of its instants: a
// step ends where the triangle reaches the threshold, within rounding, and
// the change lies at the next step's start. Taken with the formula of the
// steps before the change, that step spread its jump, and the RC's voltage
// came 5.6 % off at 5 ms (8.3e-4 V a period), silently.
TEST_F(StepWarnings, AComparatorsChangeAtAStepsStartStartsTheIntegrationAfresh)
{
    const std::string problems[] = {
        ComparedRcProblem("V.tri < V.ref", "RUN EPS = 1E-5, MIN = 1E4;"),
        ComparedRcProblem("V.tri < V.ref", "RUN EPS = 1E-6, MIN = 2E4;"),
        ComparedRcProblem("tri(time) < 0.3", "RUN EPS = 1E-5, MIN = 1E4;"),
    };
    const Case cases[] = {
        {"nodes compared, steps of 0.5 us", problems[0].c_str(), 1e-5, {{ComparedRc, {}, {}}}},
        {"nodes compared, steps of 0.25 us", problems[1].c_str(), 1e-6, {{ComparedRc, {}, {}}}},
        {"the time compared, steps of 0.5 us", problems[2].c_str(), 1e-5, {{ComparedRc, {}, {}}}},
    };
    for (const Case& c : cases) {
        Check(c);
        EXPECT_LE(RowsOff(c), c.eps) << c.name;
    }
}

// The same comparator listed within its steps: the second-order step past
// the triangle's corner started the rows afresh, and each was solved by one
// backward Euler step from the step's start, erring by the first order's
// term at its reach, though the step's end was held to the second order:
// 1.6 to 2.3 times EPS off at 5e-7, silently (8.8 times at 1e-7 / 3.5E3).
TEST_F(StepWarnings, RowsWithinASecondOrderStepPastAComparatorsCornerStayWithinEps)
{
    const struct {
        const char* comparison;
        const char* run;
        const char* print;
    } runs[] = {
        {"V.tri < V.ref", "RUN EPS = 5E-7, MIN = 3.5E3;", "PRINT (2001)"},
        {"V.tri < V.ref", "RUN EPS = 5E-7, MIN = 4E3;", "PRINT (50001)"},
        {"tri(time) < 0.3", "RUN EPS = 5E-7, MIN = 3.5E3;", "PRINT (50001)"},
    };
    for (const auto& r : runs) {
        std::string problem = ComparedRcProblem(r.comparison, r.run);
        problem.replace(problem.find("PRINT (2001)"), 12, r.print);
        const Case c{r.run, problem.c_str(), 5e-7, {{ComparedRc, {}, {}}}};
        Check(c);
        EXPECT_LE(RowsOff(c), c.eps) << c.name << " " << r.comparison << " " << r.print;
    }
}

// The same comparator at minimal steps that hold its first-order steps,
// each taken from its halves, at the minimal step: what that removal left,
// a third-order term within a thousandth of EPS at each step, took the same
// way at every one, and over 2,000 of them the RC's voltage came 1.14 to
// 1.33 times EPS off beyond the listing's rounding at 1e-7, silently. At
// steps of 1.67 us the second step past each start, of the second order,
// erred so by its own third-order term: 1.83 times EPS off.
TEST_F(StepWarnings, StepsAtAComparatorsMinimalStepStayWithinEpsOverTheRun)
{
    const struct {
        const char* comparison;
        const char* run;
    } runs[] = {
        {"V.tri < V.ref", "RUN EPS = 1E-7, MIN = 4E3;"},
        {"V.tri < V.ref", "RUN EPS = 1E-7, MIN = 4.5E3;"},
        {"tri(time) < 0.3", "RUN EPS = 1E-7, MIN = 4E3;"},
        {"V.tri < V.ref", "RUN EPS = 1E-7, MIN = 3E3;"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(std::string(r.comparison) + ", " + r.run);
        ASSERT_EQ(Solve(ComparedRcProblem(r.comparison, r.run)), 0) << listing;
        double largest = 0.0;
        double worst = 0.0;
        for (const auto& row : Rows()) {
            const double exact = ComparedRc(row[0]);
            largest = std::max(largest, exact);
            // Beyond what the listing's seven digits round (5e-7 V near 1 V).
            const double digit = std::pow(10.0, std::floor(std::log10(std::fabs(row[1]))) - 6.0);
            worst = std::max(worst, std::fabs(row[1] - exact) - 0.5 * digit);
        }
        EXPECT_LE(worst, 1e-7 * largest);
    }
}

// The same comparator from rest: its output switches at the start, and the
// run's first-order steps up to its first change were not taken from their
// halves where comparisons switch the equations, each erring one way: the
// RC's voltage came 1.25 times EPS off by 2.5 us at EPS 1e-6 (steps of
// 0.5 us), and 1.9 times by 17.5 us at 1e-8. At 1e-8 the listing's seven
// digits tell the rows over the first 20 us only. Written with the time
// the comparator erred the same. With steps of 1.25 us the first step alone,
// started on the comparator's change at the start, left the run 2.7 times
// EPS off. With steps of 0.56 us the opening's last, cut short by the
// change at 1.5 us, was left as taken: 2.5 times EPS off at 1e-7. With
// steps of 1.67 to 2.5 us the first crossed that change, and the test of
// its halves halved it: left as taken below the minimal step, it put the
// run 1.16 and 1.67 times EPS off at 1e-6, silently, and at 2.5 us it was
// warned of as a step across an edge.
TEST_F(StepWarnings, TheOpeningStepsOfARunWithAComparatorAreTakenFromTheirHalves)
{
    const struct {
        const char* comparison;
        const char* run;
        double eps;
        double until;  // the rows the listing's digits tell
    } cases[] = {
        {"V.tri < V.ref", "RUN EPS = 1E-6, MIN = 1E4;", 1e-6, 5e-3},
        {"V.tri < V.ref", "RUN EPS = 1E-8;", 1e-8, 20e-6},
        {"V.tri < V.ref", "RUN EPS = 1E-6, MIN = 4E3;", 1e-6, 5e-3},
        {"V.tri < V.ref", "RUN EPS = 1E-7, MIN = 9E3;", 1e-7, 20e-6},
        {"tri(time) < 0.3", "RUN EPS = 1E-6, MIN = 1E4;", 1e-6, 5e-3},
        {"tri(time) < 0.3", "RUN EPS = 1E-8;", 1e-8, 20e-6},
        {"V.tri < V.ref", "RUN EPS = 1E-6, MIN = 2E3;", 1e-6, 5e-3},
        {"V.tri < V.ref", "RUN EPS = 1E-6, MIN = 2.5E3;", 1e-6, 5e-3},
        {"V.tri < V.ref", "RUN EPS = 1E-6, MIN = 3E3;", 1e-6, 5e-3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.comparison) + ", " + c.run);
        ASSERT_EQ(Solve(ComparedRcProblem(c.comparison, c.run)), 0) << listing;
        double largest = 0.0;
        double worst = 0.0;
        for (const auto& row : Rows()) {
            largest = std::max(largest, ComparedRc(row[0]));
            if (row[0] <= c.until)
                worst = std::max(worst, std::fabs(row[1] - ComparedRc(row[0])));
        }
        EXPECT_LE(worst, c.eps * largest);
    }
}

// A 639 kHz sine's node against a 58 MHz triangle's: the comparison's
// difference swings within a hundredth of its largest between many changes,
// yet its changes are where the sources place them. It was warned of as
// grazing its threshold once its steps went on as past a corner; it lists
// the rows of the same comparator written with the time, silently.
TEST_F(StepWarnings, AComparatorOfTwoSourcesIsNotWarnedOfAsGrazingItsThreshold)
{
    const auto problem = [](const char* comparison) {
        return std::string("*SYSTEM;\nEs1 s1 = 0.618 * (1 - COS(6.283185307 * 6.39e+05 * time));\n"
                           "tf2 / PULSE / L1 = 0, L2 = 1.236, TD = 0, TR = 8.585e-09, TT = 0, TF = 8.585e-09, "
                           "P = 1.717e-08;\nEt3 t3 = tf2(time);\nEp4 p4 = 1.236 * (") +
               comparison + ");\nRn5 p4, n5 = 1.162e+05;\nCn5 n5 = 5.149e-09;\n*TR;\nTR 0 8.321e-05;\n"
                            "PRINT (201) n5;\nRUN;\n*END;\n";
    };
    ASSERT_EQ(Solve(problem("0.618 * (1 - COS(6.283185307 * 6.39e+05 * time)) > tf2(time)")), 0) << listing;
    const auto written = Rows();
    ASSERT_EQ(Solve(problem("V.s1 > V.t3")), 0) << listing;
    EXPECT_FALSE(Lists("after its difference had swung")) << listing;
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), written.size());
    double largest = 0.0;
    double worst = 0.0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        largest = std::max(largest, std::fabs(written[k][1]));
        worst = std::max(worst, std::fabs(rows[k][1] - written[k][1]));
    }
    EXPECT_LE(worst, 5e-4 * largest);
}

// A PI controller of gain kp and integral time 0.4 s acts on samples of the
// filtered speed taken every 20 ms, through a 50 ms delay, on a plant
// 20 / ((1 + 0.5 s)(1 + 0.1 s)), its speed filtered by 1 / (1 + 0.01 s); the
// set point steps to 100 at 0.1 s. The speed every 5 ms over 3 s: between
// the instants where something jumps (every 10 ms) the drive is a line, and
// the classic fourth order at 10 us steps is exact far below EPS.
std::vector<double> SampledLoopSpeed(double kp)
{
    const double h = 1e-5;
    const int tick = 1000;
    const int delayed = 5000;
    const int steps = 300000;
    std::vector<double> errors(steps);
    std::vector<double> integrals(steps);
    std::vector<double> speeds;
    std::array<double, 3> x{};  // speed, its slope, the filtered speed
    double integral = 0.0;
    double held = 0.0;
    for (int n = 0; n < steps; ++n) {
        if (n % 500 == 0)
            speeds.push_back(x[0]);
        if (n > 0 && n % (2 * tick) == 0)
            held = x[2];
        const auto at = static_cast<std::size_t>(n);
        errors[at] = (n >= 10 * tick ? 100.0 : 0.0) - held;
        integrals[at] = integral;
        const auto drive = [&](double s) {
            if (n < delayed)
                return 0.0;
            const auto m = static_cast<std::size_t>(n - delayed);
            return kp * (errors[m] + integrals[m] + errors[m] / 0.4 * s);
        };
        const auto f = [&](double s, const std::array<double, 3>& y) {
            return std::array<double, 3>{y[1], (20.0 * drive(s) - y[0] - 0.6 * y[1]) / 0.05, (y[0] - y[2]) / 0.01};
        };
        const auto moved = [&](const std::array<double, 3>& k, double by) {
            return std::array<double, 3>{x[0] + by * k[0], x[1] + by * k[1], x[2] + by * k[2]};
        };
        const auto k1 = f(0.0, x);
        const auto k2 = f(h / 2.0, moved(k1, h / 2.0));
        const auto k3 = f(h / 2.0, moved(k2, h / 2.0));
        const auto k4 = f(h, moved(k3, h));
        for (std::size_t j = 0; j < 3; ++j)
            x[j] += h / 6.0 * (k1[j] + 2.0 * k2[j] + 2.0 * k3[j] + k4[j]);
        integral += h * errors[at] / 0.4;
    }
    speeds.push_back(x[0]);
    return speeds;
}

// The step that lands on a delayed jump reads its input one delay back,
// through the rounding of the time: a few units of the last place past the
// break, it read the value from after the jump, and the plant took the new
// drive a whole step early at each. Within EPS each, silently they added up
// to 1.65 times EPS at 1e-5 (1.05 at 1e-6).
TEST_F(StepWarnings, ErrorsOfStepsLandingOnADelayedJumpStayWithinEps)
{
    const auto problem = [](const char* kp, const char* eps) {
        return std::string("*SYSTEM;\none / POLY / 1;\nplant / ROOT / 0.05, -2, -10;\nsens / POLY / 1, 0.01;\n"
                           "ref = 100;\nKp = ") +
               kp +
               ";\nTi = 0.4;\nBS1 r = ref * (time > 0.1);\nBH1 ys = yf PERIOD 20m SHIFT 0;\nBS2 e = r - ys;\n"
               "BI1 xi = e / Ti;\nBS3 u = Kp * (e + xi);\nBX1 ud = u AFTER 50m DEFAULT 0;\n"
               "BT1 y = 20 * one / plant (ud);\nBT2 yf = one / sens * y;\n*TR;\nTR 0 3;\nPRINT (601) y;\nRUN EPS = " +
               eps + ";\n*END;\n";
    };
    const auto speed = [](double kp) {
        const auto speeds = std::make_shared<std::vector<double>>(SampledLoopSpeed(kp));
        return std::vector<Reference>{{[speeds](double t) {
                                           const double k = std::round(t / 5e-3);
                                           return std::fabs(t - k * 5e-3) <= 1e-9 && k >= 0.0 &&
                                                          k < static_cast<double>(speeds->size())
                                                      ? (*speeds)[static_cast<std::size_t>(k)]
                                                      : std::nan("");
                                       },
                                       {},
                                       {}}};
    };
    const std::string problems[] = {problem("0.1", "1E-5"), problem("0.05", "1E-6")};
    const Case cases[] = {
        {"the gain doubled, EPS 1e-5", problems[0].c_str(), 1e-5, speed(0.1)},
        {"the gain as shipped, EPS 1e-6", problems[1].c_str(), 1e-6, speed(0.05)},
    };
    for (const Case& c : cases) {
        Check(c);
        EXPECT_LE(RowsOff(c), c.eps) << c.name;
    }
}

// A 1 kHz sine sampled for 2 us every 20 us through 100 ohm onto 1 nF, held
// through 100 Mohm and followed by an ideal amplifier, the steps held at
// 10 ns: within the first 100 ns of each sampling the listed out is 2.4e-3
// of its largest value off (1.2e-3 V at 40.04 us). Only the unlisted
// switch current and hold node miss EPS; the steps after carry the hold
// node's error into out, so the run warns, naming no less than the error.
double SampledAndHeld(double t)
{
    const double w = 2.0 * 3.141592653589793 * 1e3;
    const double tau = 100.0 * 1e-9;
    const double period = 20e-6;
    const double closes = 5e-9;
    const double opens = 2.015e-6;
    const double hold = 0.1;
    const auto tracked = [&](double at) {
        return std::sin(w * at - std::atan(w * tau)) / std::sqrt(1.0 + w * tau * w * tau);
    };
    const auto left = [&](double n, double at) {
        return n < 0.0 ? 0.0 : tracked(n * period + opens) * std::exp(-(at - n * period - opens) / hold);
    };
    const double n = std::floor(t / period);
    const double phase = t - n * period;
    if (phase < closes)
        return left(n - 1.0, t);
    if (phase > opens)
        return left(n, t);
    const double at = n * period + closes;
    return tracked(t) + (left(n - 1.0, at) - tracked(at)) * std::exp(-(t - at) / tau);
}

TEST_F(StepWarnings, ErrorsOfUnlistedValuesThatReachTheListedOnesAreWarned)
{
    CopySubmodel("vsin.mod");
    CopySubmodel("opamp.mod");
    Check({"sample and hold",
           "*SYSTEM;\nsmp / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 10n, TT = 2u, TF = 10n, P = 20u;\n"
           "X1 > @VSIN in, 0 / VA = 1, F = 1k;\nR1 in, a = 100;\nS1 a, h = smp(time) > 0.5;\nCh h = 1e-09;\n"
           "Rk h = 100000000;\nX1 > @OPAMP h, out, out;\nRL out = 10000;\n*TR;\nTR 0 0.1m;\nPRINT (10001) out;\n"
           "RUN MIN = 1E4;\n*END;\n",
           5e-4,
           {{SampledAndHeld, {}, {}}}});
    EXPECT_TRUE(Lists(UnmetWarning)) << listing;
}

// A pulse train through a chain of buffers into an RC mesh, every row
// within 1.1e-5 of its largest value of a run at EPS 1e-8: the steps that
// miss EPS err in the buffers' currents, which no row reads and which are
// no state a step starts from, and in inner nodes whose errors the steps
// after them carry to nothing. It was warned of, naming I.Eb8.
TEST_F(StepWarnings, ErrorsOfUnlistedValuesThatTheStepsForgetAreNotWarned)
{
    const int code = Solve(
        "*SYSTEM;\npf2 / PULSE / L1 = 0, L2 = 0.1604, TD = 2.302e-05, TR = 6.286e-08, TT = 7.849e-06, "
        "TF = 3.605e-06, P = 4.705e-05;\nEs1 s1 = pf2(time);\nRn3 s1, n3 = 124.8;\nCn3 n3 = 0.0001008;\n"
        "Eb4 b4 = V.n3;\nRn5 b4, n5 = 6.441e+04;\nCn5 n5 = 2.083e-14;\nEb6 b6 = V.n5;\nRn7 b6, n7 = 7076;\n"
        "Cn7 n7 = 2.182e-12;\nEb8 b8 = V.n7;\nRn9 b8, n9 = 34.55;\nCn9 n9 = 5.143e-09;\nEb10 b10 = V.n9;\n"
        "Rn11 b10, n11 = 147.9;\nCn11 n11 = 1.383e-08;\nEb12 b12 = V.n11;\nRn13 b12, n13 = 4.699e+04;\n"
        "Cn13 n13 = 5.01e-10;\nEb14 b14 = V.n13;\nRn15 b14, n15 = 39.71;\nCn15 n15 = 6.823e-06;\n"
        "Eb16 b16 = V.n15;\nRn17 b16, n17 = 2770;\nCn17 n17 = 1.126e-06;\nEb18 b18 = V.n17;\n"
        "Rn19 b18, n19 = 452.6;\nCn19 n19 = 7.931e-05;\nRn20 n19, n20 = 21.68;\nCn20 n20 = 3.986e-06;\n"
        "Rn21 n20, n21 = 2e+04;\nCn21 n21 = 1.984e-06;\nRn22 n21, n22 = 19.4;\nCn22 n22 = 0.000288;\n"
        "Rn23 n22, n23 = 983.2;\nCn23 n23 = 9.929e-06;\nRn24 n20, n24 = 1440;\nCn24 n24 = 1.929e-07;\n"
        "Rn25 n24, n25 = 2800;\nCn25 n25 = 1.551e-07;\nRn26 n25, n26 = 743;\nCn26 n26 = 1.9e-08;\n"
        "Rn27 n25, n27 = 297.6;\nCn27 n27 = 1.74e-05;\nRn28 n24, n28 = 3.565e+05;\nCn28 n28 = 1.24e-08;\n"
        "Rn29 n23, n29 = 207.1;\nCn29 n29 = 2.056e-05;\nRx30 n24, n28 = 7.508e+05;\nRx31 n23, n25 = 1848;\n"
        "Rx32 n26, n22 = 45.28;\nRx33 n20, 0 = 510.5;\nRx34 n29, 0 = 15.13;\n*TR;\nTR 0 0.07429;\n"
        "PRINT (21) s1, n3, b4, n5, b6, n7, b8, n9, b10, n11, b12, n13;\nRUN;\n*END;\n");
    EXPECT_EQ(code, 0) << listing;
    EXPECT_FALSE(Lists(UnmetWarning)) << listing;
}

// A pulse through a diode into an RC: d3 reaches 3.7e-9 V, above the scale
// every value sets out with but so small that each error of its steps at
// the minimal step is below the correction floor. Its rows must be within
// EPS of its largest value or warned of, with a figure no smaller than
// their error. Pinned by scipy (Radau, rtol 1e-12) on the same equations,
// integrated between the pulse's corners.
TEST_F(StepWarnings, ValuesOfAFewNanovoltsAreJudgedByTheirOwnScale)
{
    CopySubmodel("diode.mod");
    const int code = Solve(
        "*SYSTEM;\npf2 / PULSE / L1 = 0, L2 = 0.1644, TD = 2.115e-06, TR = 4.898e-09, TT = 4.012e-06, "
        "TF = 3.158e-08, P = 4.883e-06;\nEs1 s1 = pf2(time);\nDd3 > @DIODE s1, d3 / CJ = 0;\n"
        "Cd3 d3 = 1.778e-08;\nRd3 d3 = 740.3;\n*TR;\nTR 0 0.009444;\nPRINT (201) d3;\nRUN EPS = 1E-5;\n*END;\n");
    ASSERT_TRUE(code == 0 || code == 2) << listing;
    const double eps = 1e-5;
    const double largest = 3.684897950e-09;
    const std::pair<double, double> pinned[] = {
        {1.51104e-03, 3.455861392e-09}, {3.39984e-03, 3.680240240e-09}, {5.66640e-03, 3.450934052e-09},
        {7.69686e-03, 3.684897950e-09}, {7.83852e-03, 3.671043300e-09}};
    double off = 0.0;
    std::size_t checked = 0;
    for (const auto& row : Rows()) {
        for (const auto& [t, value] : pinned) {
            if (row.size() == 2 && std::fabs(row[0] - t) <= 1e-9) {
                off = std::max(off, std::fabs(row[1] - value) / largest);
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, std::size(pinned)) << listing;
    if (off > eps) {
        EXPECT_EQ(code, 2) << "d3 is " << off << " of its largest value off\n" << listing;
        EXPECT_TRUE(Lists(UnmetWarning) && Lists(" of d3 at t = ")) << listing;
        // The figure named is no smaller than the error: it was 5.9e-5 for
        // rows 2.9e-4 off (6.4e-4 at rows between those pinned).
        const std::size_t of = listing.find(" of d3 at t = ");
        ASSERT_NE(of, std::string::npos) << listing;
        const std::size_t from = listing.rfind(' ', of - 1);
        ASSERT_NE(from, std::string::npos) << listing;
        EXPECT_GE(std::stod(listing.substr(from + 1, of - from - 1)), 6.4e-4) << listing;
    }
}

// v' = rates(t, v, v') of a network's node voltages.
using NodeRates = std::function<void(double, const std::vector<double>&, std::vector<double>&)>;

// The network from rest by the classical Runge-Kutta method at a step far
// below its fastest time constant, its steps ending at the source's
// corners; pinned at the listing's row times, one reference per node.
std::vector<Reference> NodeRows(const NodeRates& rates, std::size_t nodes, std::vector<double> corners,
                                     double step, double span, int rows)
{
    std::vector<Reference> references(nodes);
    std::vector<double> v(nodes, 0.0), k1(nodes), k2(nodes), k3(nodes), k4(nodes), w(nodes);
    const auto stage = [&](double t, const std::vector<double>& from, double h, const std::vector<double>& slope,
                           std::vector<double>& into) {
        for (std::size_t j = 0; j < nodes; ++j)
            w[j] = from[j] + h * slope[j];
        rates(t, w, into);
    };
    const auto advance = [&](double t, double h) {
        rates(t, v, k1);
        stage(t + h / 2, v, h / 2, k1, k2);
        stage(t + h / 2, v, h / 2, k2, k3);
        stage(t + h, v, h, k3, k4);
        for (std::size_t j = 0; j < nodes; ++j)
            v[j] += h / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
    };
    double t = 0.0;
    const auto advanceTo = [&](double to) {
        const int pieces = static_cast<int>(std::ceil((to - t) / step));
        const double h = (to - t) / pieces;
        for (int i = 0; i < pieces; ++i)
            advance(t + i * h, h);
        t = to;
    };
    std::sort(corners.begin(), corners.end());
    auto corner = corners.begin();
    for (int row = 0; row < rows; ++row) {
        const double at = span * row / (rows - 1);
        for (; corner != corners.end() && *corner <= at; ++corner)
            if (*corner > t)
                advanceTo(*corner);
        if (at > t)
            advanceTo(at);
        for (std::size_t j = 0; j < nodes; ++j)
            references[j].pinned.emplace_back(at, v[j]);
    }
    return references;
}

// A pulse train through a switch the time closes at 17.93 ms into a 4 us RC
// with a leak, the default EPS. At every edge the minimal steps (0.25 us)
// miss EPS by up to 5 times, and the RC forgets it within a few of its time
// constants: at 201 rows every row is within 0.15 of EPS and the run was
// warned of, naming 2.6e-3 of n4. At 2001 rows the row 1.9 us past a fall
// is 3.7 times EPS off, and stays warned of.
TEST_F(StepWarnings, ErrorsOfMinimalStepsThatFadeBeforeAnyRowAreNotWarned)
{
    const double low = 4.337, high = 14.25, delay = 2.569e-4, up = 1.378e-6, top = 1.253e-4, down = 6.448e-7,
                 period = 5.268e-4, closes = 0.01793, span = 0.02478;
    const auto train = [&](double t) {
        if (t < delay)
            return low;
        double u = std::fmod(t - delay, period);
        if (u < up)
            return low + (high - low) * u / up;
        u -= up;
        if (u < top)
            return high;
        u -= top;
        return u < down ? high + (low - high) * u / down : low;
    };
    std::vector<double> corners{closes};
    for (double from = delay; from < span; from += period)
        for (const double corner : {from, from + up, from + up + top, from + up + top + down})
            if (corner > closes)
                corners.push_back(corner);
    const auto rc = [&](double t, const std::vector<double>& v, std::vector<double>& dv) {
        dv[0] = t < closes ? -v[0] / 8.872e6 / 3.698e-9 : ((train(t) - v[0]) / 1124.0 - v[0] / 8.872e6) / 3.698e-9;
    };
    for (const int rows : {201, 2001}) {
        const std::string problem =
            "*SYSTEM;\npf2 / PULSE / L1 = 4.337, L2 = 14.25, TD = 0.0002569, TR = 1.378e-06, TT = 0.0001253, "
            "TF = 6.448e-07, P = 0.0005268;\nEs1 s1 = pf2(time);\nSm3 s1, m3 = time > 0.01793;\nRn4 m3, n4 = 1124;\n"
            "Cn4 n4 = 3.698e-09;\nRln4 n4 = 8.872e+06;\n*TR;\nTR 0 0.02478;\nPRINT (" +
            std::to_string(rows) + ") n4;\nRUN;\n*END;\n";
        Check({rows == 201 ? "201 rows" : "2001 rows", problem.c_str(), 5e-4,
               NodeRows(rc, 1, corners, 2e-8, span, rows)});
    }
}

// A comparator of a triangle against 0 turns on at the start into a 28 us RC,
// EPS 1e-5, the minimal step 1.5 us. Its opening steps miss EPS up to 17
// times, and the offsets they leave fade within about 100 steps, the rows
// 150 us apart within 0.6 of EPS. The run's share of carrying steps ran out
// 86 steps in, the offsets still 2.1 times EPS, and the run was warned of.
// Rows 15 us apart read them 11 times EPS off, and stay warned of.
TEST_F(StepWarnings, ErrorsOfAComparatorsOpeningThatFadeBeforeAnyRowAreNotWarned)
{
    const auto charge = [](double t) { return 3.307 * (1.0 - std::exp(-t / (4.217e4 * 6.661e-10))); };
    for (const int rows : {21, 201}) {
        const std::string problem =
            "*SYSTEM;\ntf3 / PULSE / L1 = 0, L2 = 3.307, TD = 0, TR = 9.282e-06, TT = 0, TF = 9.282e-06, "
            "P = 1.856e-05;\nEt4 t4 = tf3(time);\nEp5 p5 = 3.307 * (0 < V.t4);\nRn6 p5, n6 = 4.217e+04;\n"
            "Cn6 n6 = 6.661e-10;\n*TR;\nTR 0 0.003;\nPRINT (" +
            std::to_string(rows) + ") n6;\nRUN EPS = 1E-5, MIN = 1980;\n*END;\n";
        Check({rows == 21 ? "21 rows" : "201 rows", problem.c_str(), 1e-5, {{charge, {}, {}}}});
    }
}

// Steps from rest through plain RC networks, EPS 1e-5, no comparison. The
// minimal steps after the rise miss EPS, and the fast sections forget it
// long before the first of 201 rows: those rows are within EPS, and each run
// was warned of. At 2001 rows, where a row falls within that decay, the
// warning stays wherever the rows miss EPS.
// - 0.16 V with a 9 ps rise through three buffered RCs (2.9 ns, 0.26 ns,
//   0.63 us): its minimal steps (26 ps) erred by up to 0.7 of n5's scale so
//   far; 201 rows within 0.50 of EPS were warned of naming 7.3e-4 of n5.
// - 21.8 V with a 21 ns rise into a mesh of seven nodes (0.35 us to
//   17 us): its minimal steps (17 ns) erred each way by turns, up to 560
//   times what n3's scale so far allowed; 201 rows within 0.19 of EPS were
//   warned of naming 1.0e-3 of n3.
TEST_F(StepWarnings, ErrorsOfMinimalStepsInPlainRcNetworksThatFadeBeforeAnyRowAreNotWarned)
{
    const auto ramp = [](double high, double delay, double rise) {
        return [=](double t) { return t < delay ? 0.0 : t < delay + rise ? high * (t - delay) / rise : high; };
    };
    const auto chainSource = ramp(0.1589, 1.552e-8, 9.304e-12);
    const auto chain = [&](double t, const std::vector<double>& v, std::vector<double>& dv) {
        dv[0] = (chainSource(t) - v[0]) / (1.059e4 * 2.742e-13);
        dv[1] = (v[0] - v[1]) / (67.74 * 3.806e-12);
        dv[2] = (v[1] - v[2]) / (3.5e4 * 1.787e-11);
    };
    // n3, n4, n5, n6, n7, n8, n9; the source feeds n3 through 343.7 ohm.
    const auto meshSource = ramp(21.81, 3.02e-4, 2.09e-8);
    const std::vector<double> capacitors{1.078e-8, 1.477e-7, 1.362e-6, 4.678e-11, 1.151e-6, 1.131e-3, 8.836e-11};
    const std::vector<std::tuple<std::size_t, std::size_t, double>> resistors{
        {0, 1, 72.65}, {1, 2, 2588},     {1, 3, 9.038e5}, {1, 4, 2189},    {4, 5, 13.77},
        {0, 6, 1.92e5}, {3, 1, 6.217e5}, {4, 3, 2.824e5}, {4, 2, 86.28},   {0, 4, 70.56}};
    const auto mesh = [&](double t, const std::vector<double>& v, std::vector<double>& dv) {
        std::vector<double> into(v.size(), 0.0);
        into[0] = (meshSource(t) - v[0]) / 343.7;
        for (const auto& [from, to, r] : resistors) {
            const double current = (v[from] - v[to]) / r;
            into[from] -= current;
            into[to] += current;
        }
        for (std::size_t j = 0; j < v.size(); ++j)
            dv[j] = into[j] / capacitors[j];
    };
    struct Network {
        const char* name;
        std::string system;
        std::string listed;
        // The nodes of the listed columns.
        std::vector<std::size_t> columns;
        double span;
        NodeRates rates;
        std::size_t nodes;
        std::vector<double> corners;
        double step;
    };
    const Network networks[] = {
        {"buffered chain",
         "pf2 / PULSE / L1 = 0, L2 = 0.1589, TD = 1.552e-08, TR = 9.304e-12, TT = 0.0002621, TF = 2.621e-09, "
         "P = 0.002621;\nEs1 s1 = pf2(time);\nRn3 s1, n3 = 1.059e+04;\nCn3 n3 = 2.742e-13;\nEb4 b4 = V.n3;\n"
         "Rn5 b4, n5 = 67.74;\nCn5 n5 = 3.806e-12;\nEb6 b6 = V.n5;\nRn7 b6, n7 = 3.5e+04;\nCn7 n7 = 1.787e-11;\n",
         "n3, n5, n7", {0, 1, 2}, 2.621e-6, chain, 3, {1.552e-8, 1.552e-8 + 9.304e-12}, 2e-12},
        {"mesh",
         "pf2 / PULSE / L1 = 0, L2 = 21.81, TD = 0.000302, TR = 2.09e-08, TT = 0.1691, TF = 1.691e-06, P = 1.691;\n"
         "Es1 s1 = pf2(time);\nRn3 s1, n3 = 343.7;\nCn3 n3 = 1.078e-08;\nRn4 n3, n4 = 72.65;\nCn4 n4 = 1.477e-07;\n"
         "Rn5 n4, n5 = 2588;\nCn5 n5 = 1.362e-06;\nRn6 n4, n6 = 9.038e+05;\nCn6 n6 = 4.678e-11;\n"
         "Rn7 n4, n7 = 2189;\nCn7 n7 = 1.151e-06;\nRn8 n7, n8 = 13.77;\nCn8 n8 = 0.001131;\n"
         "Rn9 n3, n9 = 1.92e+05;\nCn9 n9 = 8.836e-11;\nRx11 n6, n4 = 6.217e+05;\nRx12 n7, n6 = 2.824e+05;\n"
         "Rx13 n7, n5 = 86.28;\nRx14 n3, n7 = 70.56;\n",
         "n3, n4, n5, n7", {0, 1, 2, 4}, 1.691e-3, mesh, 7, {3.02e-4, 3.02e-4 + 2.09e-8}, 2e-9},
    };
    for (const Network& network : networks) {
        for (const int rows : {201, 2001}) {
            const std::string name = std::string(network.name) + ", " + std::to_string(rows) + " rows";
            std::ostringstream span;
            span << network.span;
            const std::string problem = "*SYSTEM;\n" + network.system + "*TR;\nTR 0 " + span.str() + ";\nPRINT (" +
                                        std::to_string(rows) + ") " + network.listed + ";\nRUN EPS = 1E-5;\n*END;\n";
            const std::vector<Reference> nodes =
                NodeRows(network.rates, network.nodes, network.corners, network.step, network.span, rows);
            std::vector<Reference> columns;
            for (const std::size_t node : network.columns)
                columns.push_back(nodes[node]);
            Check({name.c_str(), problem.c_str(), 1e-5, columns});
        }
    }
}

// Junctions written with EXP switch by their own equations, and the step's
// own matrix, which holds each junction's slope at the step, carries what
// the rowless steps at the minimal step erred by to the rows. A peak
// detector's opening charge (a 67.5 kHz sine through a diode into 0.92 mF
// and 15 ohm) took first-order steps at the minimal step, each 0.03-0.06 V
// off, all one way; a conducting junction forgets them within the step
// after, one that turns off holds them until the next peaks. Rows every
// 1.3 ms or 0.13 ms are within 0.22 and 0.50 of EPS and were warned of; at
// 2001 rows one 13 us in is 1.9 times EPS off and stays warned of. So does
// a step into a diode and an RC, 1.45 times EPS off at 2.736 us.
TEST_F(StepWarnings, ErrorsOfMinimalStepsThroughJunctionsThatFadeBeforeAnyRowAreNotWarned)
{
    CopySubmodel("diode.mod");
    const auto diode = [](double v) { return 10e-15 * std::expm1(v / 25.9e-3) + 1e-12 * v; };
    const auto peak = [&](double t, const std::vector<double>& v, std::vector<double>& dv) {
        const double source = 5.105 * (1.0 - std::cos(6.283185307 * 6.752e+04 * t));
        dv[0] = (diode(source - v[0]) - v[0] / 15.09) / 0.0009165;
    };
    const auto step = [&](double t, const std::vector<double>& v, std::vector<double>& dv) {
        const double source = t < 2.626e-06              ? 0.0
                              : t < 2.626e-06 + 2.202e-08 ? 0.749 * (t - 2.626e-06) / 2.202e-08
                                                          : 0.749;
        dv[0] = (diode(source - v[0]) - v[0] / 9327) / 2.251e-09;
    };
    const std::string peakSystem = "*SYSTEM;\nEs1 s1 = 5.105 * (1 - COS(6.283185307 * 6.752e+04 * time));\n"
                                   "Dd2 > @DIODE s1, d2 / CJ = 0;\nCd2 d2 = 0.0009165;\nRd2 d2 = 15.09;\n*TR;\n"
                                   "TR 0 0.02605;\n";
    const std::vector<Reference> peakRows = NodeRows(peak, 1, {}, 5e-9, 0.02605, 2001);
    const std::string peak21 = peakSystem + "PRINT (21) d2;\nRUN;\n*END;\n";
    const std::string peak201 = peakSystem + "PRINT (201) d2;\nRUN;\n*END;\n";
    const std::string peak2001 = peakSystem + "PRINT (2001) d2;\nRUN;\n*END;\n";
    const std::string stepProblem =
        "*SYSTEM;\npf2 / PULSE / L1 = 0, L2 = 0.749, TD = 2.626e-06, TR = 2.202e-08, TT = 0.00228, TF = 2.28e-08, "
        "P = 0.0228;\nEs1 s1 = pf2(time);\nDd3 > @DIODE s1, d3 / CJ = 0;\nCd3 d3 = 2.251e-09;\nRd3 d3 = 9327;\n"
        "*TR;\nTR 0 2.28e-05;\nPRINT (201) d3;\nRUN EPS = 1E-5;\n*END;\n";
    const Case cases[] = {
        {"peak detector, 21 rows", peak21.c_str(), 5e-4, peakRows},
        {"peak detector, 201 rows", peak201.c_str(), 5e-4, peakRows},
        {"peak detector, 2001 rows", peak2001.c_str(), 5e-4, peakRows},
        {"step into a diode and an RC at EPS 1e-5", stepProblem.c_str(), 1e-5,
         NodeRows(step, 1, {2.626e-06, 2.626e-06 + 2.202e-08}, 1e-11, 2.28e-05, 201)},
    };
    for (const Case& c : cases)
        Check(c);
}

// A pulse train that a switch the time closes at 108 ms feeds into an 83 us
// RC, a slow RC behind it and a diode into a third. Past the train's last
// fall within the run the estimates of the second step, reaching back across
// the corner, put the third back at the first order at the minimal step: 15
// times EPS off where the second order's is 1.6, and the differences of the
// steps after it read that error as their own. At EPS 1e-5 the offsets
// carried to the next row read 1.1 times EPS of n5 where the rows are within
// 0.77 of it, and the run was warned of; at the default EPS the row 10 us
// past that fall was 1.09 times EPS off n4, silently.
TEST_F(StepWarnings, StepsPastAPulsesLastCornerStayWithinEps)
{
    CopySubmodel("diode.mod");
    const double high = 78.32, delay = 4.867e-4, up = 9.3e-5, top = 4.501e-4, down = 2.834e-5, period = 2.02e-3,
                 closes = 0.108, span = 0.1458;
    const auto train = [&](double t) {
        if (t < delay)
            return 0.0;
        double u = std::fmod(t - delay, period);
        if (u < up)
            return high * u / up;
        u -= up;
        if (u < top)
            return high;
        u -= top;
        return u < down ? high - high * u / down : 0.0;
    };
    // The switch closes just past its instant, so that no stage of the
    // steps up to it reads the train.
    std::vector<double> corners{closes, std::nextafter(closes, 1.0)};
    for (double from = delay; from < span; from += period)
        for (const double corner : {from, from + up, from + up + top, from + up + top + down})
            if (corner > closes)
                corners.push_back(corner);
    const auto diode = [](double v) { return 10e-15 * std::expm1(v / 25.9e-3) + 1e-12 * v; };
    // From rest the open switch leaves every node at 0 until it closes.
    const auto network = [&](double t, const std::vector<double>& v, std::vector<double>& dv) {
        const double fed = t <= closes ? v[0] : train(t);
        const double into4 = (fed - v[0]) / 1128 - v[0] / 6.982e5 - (v[0] - v[1]) / 1.059e4;
        const double into5 = (v[0] - v[1]) / 1.059e4 - (v[1] - v[2]) / 774.5;
        const double through = diode(v[2] - v[3]);
        dv[0] = into4 / 7.334e-8;
        dv[1] = into5 / 8.852e-6;
        dv[2] = ((v[1] - v[2]) / 774.5 - through) / 1.609e-5;
        dv[3] = (through - v[3] / 2.538e5) / 4.807e-6;
    };
    const auto problem = [](int rows, const char* run) {
        return "*SYSTEM;\npf2 / PULSE / L1 = 0, L2 = 78.32, TD = 0.0004867, TR = 9.3e-05, TT = 0.0004501, "
               "TF = 2.834e-05, P = 0.00202;\nEs1 s1 = pf2(time);\nSm3 s1, m3 = time > 0.108;\nRn4 m3, n4 = 1128;\n"
               "Cn4 n4 = 7.334e-08;\nRln4 n4 = 6.982e+05;\nRn5 n4, n5 = 1.059e+04;\nCn5 n5 = 8.852e-06;\n"
               "Rn6 n5, n6 = 774.5;\nCn6 n6 = 1.609e-05;\nDd7 > @DIODE n6, d7 / CJ = 0;\nCd7 d7 = 4.807e-06;\n"
               "Rd7 d7 = 2.538e+05;\n*TR;\nTR 0 0.1458;\nPRINT (" +
               std::to_string(rows) + ") n4, n5, n6, d7;\n" + run + "\n*END;\n";
    };
    const std::string tight = problem(201, "RUN EPS = 1E-5;");
    const std::string plain = problem(2001, "RUN;");
    const Case cases[] = {
        {"EPS 1e-5, 201 rows", tight.c_str(), 1e-5, NodeRows(network, 4, corners, 1e-7, span, 201)},
        {"the default EPS, 2001 rows", plain.c_str(), 5e-4, NodeRows(network, 4, corners, 1e-7, span, 2001)},
    };
    for (const Case& c : cases)
        Check(c);
}

// The network from rest by the classical Runge-Kutta method, as NodeRows,
// at any row's time: rows come in time order, so it marches on from the
// last one asked (afresh from rest for an earlier one).
std::function<double(double)> MarchedNode(const NodeRates& rates, std::vector<double> corners, double step)
{
    struct March {
        double t = 0.0;
        std::vector<double> v{0.0};
    };
    std::sort(corners.begin(), corners.end());
    auto march = std::make_shared<March>();
    return [rates, corners, step, march](double to) {
        if (to < march->t)
            *march = March{};
        std::vector<double> k1(1), k2(1), k3(1), k4(1), w(1);
        const auto advanceTo = [&](double end) {
            const int pieces = static_cast<int>(std::ceil((end - march->t) / step));
            const double h = (end - march->t) / pieces;
            for (int i = 0; i < pieces; ++i) {
                const double t = march->t + i * h;
                std::vector<double>& v = march->v;
                rates(t, v, k1);
                w[0] = v[0] + h / 2 * k1[0];
                rates(t + h / 2, w, k2);
                w[0] = v[0] + h / 2 * k2[0];
                rates(t + h / 2, w, k3);
                w[0] = v[0] + h * k3[0];
                rates(t + h, w, k4);
                v[0] += h / 6 * (k1[0] + 2 * k2[0] + 2 * k3[0] + k4[0]);
            }
            march->t = end;
        };
        for (const double corner : corners)
            if (corner > march->t && corner <= to)
                advanceTo(corner);
        if (to > march->t)
            advanceTo(to);
        return march->v[0];
    };
}

// A 22 ns rise to 0.749 V through a diode into 2.251 nF || 9327 ohm. The
// first step past the rise's end, of the first order at the minimal step
// (0.228 ns), errs by 1.05 times EPS, and the rows the steps list next by
// 1.21 times; the diode then forgets it within 0.1 us. Where junctions
// switch no carried error counts that step, and its halves' estimate, 2.0
// times EPS, is below what a step at the minimal step is held to: with
// every step listed the run was silent, and into 1 nF, 2.6 times EPS off.
// Its row tells its error as it stands, which its halves and quarters
// measure: the run is warned of. Rows every 114 ns see none of it (0.52 of
// EPS) and stay silent, as does a rise to 0.6 V (0.22 of EPS); at 1e-4 the
// step's estimate alone warns.
TEST_F(StepWarnings, TheFirstStepPastASourcesLastCornerBesideJunctionsIsWarnedOfWhereItsRowMissesEps)
{
    CopySubmodel("diode.mod");
    const double delay = 2.626e-06, rise = 2.202e-08;
    const auto diode = [](double v) { return 10e-15 * std::expm1(v / 25.9e-3) + 1e-12 * v; };
    const auto node = [&](double level, double capacitance) {
        const NodeRates rates = [=](double t, const std::vector<double>& v, std::vector<double>& dv) {
            const double source = t < delay ? 0.0 : t < delay + rise ? level * (t - delay) / rise : level;
            dv[0] = (diode(source - v[0]) - v[0] / 9327) / capacitance;
        };
        return std::vector<Reference>{{MarchedNode(rates, {delay, delay + rise}, 1e-11), {}, {}}};
    };
    const auto problem = [](const char* level, const char* capacitance, const char* print, const char* run) {
        return std::string("*SYSTEM;\npf2 / PULSE / L1 = 0, L2 = ") + level +
               ", TD = 2.626e-06, TR = 2.202e-08, TT = 0.00228, TF = 2.28e-08, P = 0.0228;\nEs1 s1 = pf2(time);\n" +
               "Dd3 > @DIODE s1, d3 / CJ = 0;\nCd3 d3 = " + capacitance + ";\nRd3 d3 = 9327;\n*TR;\nTR 0 2.28e-05;\n" +
               print + "\n" + run + "\n*END;\n";
    };
    const std::string everyStep = problem("0.749", "2.251e-09", "PRINT d3;", "RUN;");
    const std::string smaller = problem("0.749", "1e-09", "PRINT d3;", "RUN;");
    const std::string lower = problem("0.6", "2.251e-09", "PRINT d3;", "RUN;");
    const std::string rows201 = problem("0.749", "2.251e-09", "PRINT (201) d3;", "RUN;");
    const std::string tight = problem("0.749", "2.251e-09", "PRINT d3;", "RUN EPS = 1E-4;");
    const Case cases[] = {
        {"every step listed", everyStep.c_str(), 5e-4, node(0.749, 2.251e-9)},
        {"into 1 nF, every step listed", smaller.c_str(), 5e-4, node(0.749, 1e-9)},
        {"a rise to 0.6 V, every step listed", lower.c_str(), 5e-4, node(0.6, 2.251e-9)},
        {"201 rows", rows201.c_str(), 5e-4, node(0.749, 2.251e-9)},
        {"every step listed at EPS 1e-4", tight.c_str(), 1e-4, node(0.749, 2.251e-9)},
    };
    for (const Case& c : cases)
        Check(c);
}

// Beside a comparison of solved values the step's own matrix carries what
// a junction's rowless minimal steps erred by, as long as no comparison
// changes meanwhile and none would read otherwise at values off by the
// offsets. A sine through a diode compared with a triangle: the diode's
// onset at 1.19 us took a minimal step estimated at 8.3e-3 of d2, which
// the conducting junction forgets within the next steps; rows every 15 us
// are within 0.46 of EPS and were warned of. A pulse through a diode into
// a switch that reads the diode's node: the rise's minimal steps erred by
// up to 1.5e-2 of d3, forgotten within 0.2 ms; rows every 0.62 ms are
// within 0.03 of EPS and were warned of. At 201 rows the first comparator's
// rows are 11 times EPS off (n6, whose scale is small), and at 8001 rows one
// within the rise is 5.4 times EPS off: both stay warned of.
// A comparator's RC (31 us) carries what its edge's minimal steps erred,
// 10 times EPS, into the comparator's next change, which reads none of it:
// rows within 0.15 of EPS at EPS 1e-5 were warned of.
// The references are the same problems at EPS 1e-9, listed at the same
// instants.
TEST_F(StepWarnings, ErrorsOfMinimalStepsBesideComparisonsOfSolvedValuesThatFadeBeforeAnyRowAreNotWarned)
{
    CopySubmodel("diode.mod");
    const std::string triangle =
        "*SYSTEM;\nEs1 s1 = 0.794 * (1 - COS(6.283185307 * 2.293e+05 * time));\nDd2 > @DIODE s1, d2 / CJ = 0;\n"
        "Cd2 d2 = 1.107e-06;\nRd2 d2 = 3259;\n"
        "tf3 / PULSE / L1 = 0, L2 = 1.588, TD = 0, TR = 0.0001272, TT = 0, TF = 0.0001272, P = 0.0002543;\n"
        "Et4 t4 = tf3(time);\nEp5 p5 = 1.588 * (V.d2 > V.t4);\nRn6 p5, n6 = 4.763e+05;\nCn6 n6 = 7.714e-09;\n"
        "Rn7 n6, n7 = 23.09;\nCn7 n7 = 9.485e-07;\nEb8 b8 = V.n7;\nRn9 b8, n9 = 863;\nCn9 n9 = 1.654e-11;\n"
        "Eb10 b10 = V.n9;\nRn11 b10, n11 = 107.6;\nCn11 n11 = 2.249e-09;\nEb12 b12 = V.n11;\n"
        "Rn13 b12, n13 = 4.03e+04;\nCn13 n13 = 1.018e-10;\n*TR;\nTR 0 0.0003;\n";
    const std::string triangleListed = "d2, p5, n6, n13";
    const std::string triangleMin = "MIN = 4783";
    const std::string switched =
        "*SYSTEM;\npf2 / PULSE / L1 = 0, L2 = 4.922, TD = 0.0008862, TR = 9.823e-06, TT = 0.004381, "
        "TF = 4.447e-05, P = 0.006012;\nEs1 s1 = pf2(time);\nDd3 > @DIODE s1, d3 / CJ = 0;\nCd3 d3 = 3.393e-05;\n"
        "Rd3 d3 = 1.825e+05;\nSm4 d3, m4 = V.d3 > 2.378;\nRn5 m4, n5 = 285.2;\nCn5 n5 = 2.829e-05;\n"
        "Rln5 n5 = 7674;\n*TR;\nTR 0 0.0124;\n";
    const std::string stepped =
        "*SYSTEM;\npf2 / PULSE / L1 = 0, L2 = 36.79, TD = 0.007181, TR = 2.371e-08, TT = 4.719, TF = 4.719e-05, "
        "P = 47.19;\nEs1 s1 = pf2(time);\nDd3 > @DIODE s1, d3 / CJ = 0;\nCd3 d3 = 1.218e-06;\nRd3 d3 = 8421;\n"
        "tf4 / PULSE / L1 = 0, L2 = 36.79, TD = 0, TR = 0.002217, TT = 0, TF = 0.002217, P = 0.004434;\n"
        "Et5 t5 = tf4(time);\nEp6 p6 = 36.79 * (V.d3 < V.t5);\nRn7 p6, n7 = 2.272e+04;\nCn7 n7 = 1.358e-09;\n"
        "*TR;\nTR 0 0.04719;\n";
    struct Circuit {
        const char* name;
        const std::string& system;
        const std::string& listed;
        std::string run;
        int rows;
        double eps;
    };
    const Circuit circuits[] = {
        {"sine through a diode compared with a triangle, 21 rows", triangle, triangleListed, triangleMin, 21, 5e-4},
        {"sine through a diode compared with a triangle, 201 rows", triangle, triangleListed, triangleMin, 201, 5e-4},
        {"switch reading a diode's node, 21 rows", switched, "d3, n5", "MIN = 1606", 21, 5e-4},
        {"switch reading a diode's node, 8001 rows", switched, "d3, n5", "MIN = 1606", 8001, 5e-4},
        {"comparator's RC carried through its next change", stepped, "d3, p6, n7", "EPS = 1E-5", 201, 1e-5},
    };
    for (const Circuit& circuit : circuits) {
        const std::string print = "PRINT (" + std::to_string(circuit.rows) + ") " + circuit.listed + ";\n";
        const int tightCode = Solve(circuit.system + print + "RUN EPS = 1E-9, MIN = 1E9;\n*END;\n", "tight");
        ASSERT_TRUE(tightCode == 0 || tightCode == 2) << listing;
        const auto tight = Rows();
        ASSERT_EQ(tight.size(), static_cast<std::size_t>(circuit.rows)) << listing;
        std::vector<Reference> columns(tight[0].size() - 1);
        for (const auto& row : tight)
            for (std::size_t column = 0; column < columns.size(); ++column)
                columns[column].pinned.emplace_back(row[0], row[column + 1]);
        const std::string problem = circuit.system + print + "RUN " + circuit.run + ";\n*END;\n";
        Check({circuit.name, problem.c_str(), circuit.eps, columns});
    }
}

// A step whose end was taken from its halves carries what came before it as
// that removal does, not as one step of its length. A pulse's rise turns a
// diode on hard into 34 uF, and the minimal step cut to the rise's end is
// 0.043 V off there (0.063 estimated). Over the next step, taken from its
// quarters, the equations keep 1.7 % of that and the step 2.2 %; carried
// by that step's own matrix, 35 % went on, still 1.7 times EPS at the next
// row, and runs whose rows were within 0.14 of EPS were warned of. The
// references are the same problem at EPS 1e-9, listed at the same instants.
TEST_F(StepWarnings, OffsetsThroughAStepTakenFromItsHalvesAreCarriedAsItWasTaken)
{
    CopySubmodel("diode.mod");
    const std::string system =
        "*SYSTEM;\npf2 / PULSE / L1 = 0, L2 = 4.922, TD = 0.0008862, TR = 9.823e-06, TT = 0.004381, "
        "TF = 4.447e-05, P = 0.006012;\nEs1 s1 = pf2(time);\nDd3 > @DIODE s1, d3 / CJ = 0;\nCd3 d3 = 3.393e-05;\n"
        "Rd3 d3 = 1.825e+05;\nSm4 d3, m4 = V.d3 > 2.378;\nRn5 m4, n5 = 285.2;\nCn5 n5 = 2.829e-05;\n"
        "Rln5 n5 = 7674;\n*TR;\nTR 0 0.0124;\n";
    for (const int rows : {33, 65}) {
        const std::string print = "PRINT (" + std::to_string(rows) + ") d3, n5;\n";
        const int tightCode = Solve(system + print + "RUN EPS = 1E-9, MIN = 1E9;\n*END;\n", "tight");
        ASSERT_TRUE(tightCode == 0 || tightCode == 2) << listing;
        const auto tight = Rows();
        ASSERT_EQ(tight.size(), static_cast<std::size_t>(rows)) << listing;
        std::vector<Reference> columns(tight[0].size() - 1);
        for (const auto& row : tight)
            for (std::size_t column = 0; column < columns.size(); ++column)
                columns[column].pinned.emplace_back(row[0], row[column + 1]);
        const std::string name = std::to_string(rows) + " rows";
        const std::string problem = system + print + "RUN MIN = 1606;\n*END;\n";
        Check({name.c_str(), problem.c_str(), 5e-4, columns});
    }
}

}  // namespace step_warnings
