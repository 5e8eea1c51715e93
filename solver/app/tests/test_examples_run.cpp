// Every example problem runs to its end through the solver program without
// an error message; one listed value per example is checked where a closed
// form or a hand calculation gives it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"

namespace {

using solver_run::Tables;

// Column `column` of a table at x, interpolated linearly between the listed
// rows. A row too wide for the line goes on in a line of its own, which is
// passed over.
double ValueAt(const std::vector<std::vector<double>>& table, double x, std::size_t column)
{
    std::vector<std::vector<double>> rows;
    for (const auto& row : table)
        if (row.size() > column)
            rows.push_back(row);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i][0] >= x) {
            const auto& a = rows[i - 1];
            const auto& b = rows[i];
            return b[0] == a[0] ? b[column] : a[column] + (b[column] - a[column]) * (x - a[0]) / (b[0] - a[0]);
        }
    }
    return rows.empty() ? NAN : rows.back()[column];
}

// A value as the listing writes it, for example 8.646712e-001.
std::string Cell(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6e", value);
    std::string cell = text;
    const std::size_t e = cell.find('e');
    if (cell.size() - e == 4)  // e-05 -> e-005
        cell.insert(e + 2, "0");
    return cell;
}

struct Check {
    std::size_t table;
    double x;
    std::size_t column;
    double expected;
    double tolerance;
};

// The common-emitter example by hand: 56k/12k divider from 12 V, 1k in the
// emitter, 4.7k in the collector, a forward gain of 290 and 0.68 V across the
// base-emitter junction.
struct CommonEmitterStage {
    double thevenin = 12.0 * 12.0 / 68.0;
    double source = 56e3 * 12e3 / 68e3;
    double baseCurrent = (thevenin - 0.68) / (source + 291.0 * 1e3);
    double collectorCurrent = 290.0 * baseCurrent;
    double emitter = 291.0 * baseCurrent * 1e3;
    double base = thevenin - source * baseCurrent;
    double collector = 12.0 - 4.7e3 * collectorCurrent;
    // Small-signal gain gm (Rc || RL).
    double gain = collectorCurrent / 26e-3 * (4.7e3 * 10e3 / 14.7e3);
};

using State = std::vector<double>;

// An example's equations from time 0, integrated here by the classical
// fourth-order Runge-Kutta method with a fixed step, apart from the solver.
struct Model {
    std::function<State(double, const State&)> derivative;
    State start;
    double step;
};

// The model's states at the times, which ascend from 0.
std::vector<State> Integrate(const Model& model, const std::vector<double>& times)
{
    const auto along = [](State y, double a, const State& k) {
        for (std::size_t i = 0; i < y.size(); ++i)
            y[i] += a * k[i];
        return y;
    };
    std::vector<State> states;
    State y = model.start;
    double t = 0.0;
    for (const double until : times) {
        const int steps = static_cast<int>(std::ceil((until - t) / model.step));
        const double h = steps > 0 ? (until - t) / steps : 0.0;
        for (int step = 0; step < steps; ++step, t += h) {
            const State k1 = model.derivative(t, y);
            const State k2 = model.derivative(t + h / 2, along(y, h / 2, k1));
            const State k3 = model.derivative(t + h / 2, along(y, h / 2, k2));
            const State k4 = model.derivative(t + h, along(y, h, k3));
            for (std::size_t i = 0; i < y.size(); ++i)
                y[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
        }
        t = until;
        states.push_back(y);
    }
    return states;
}

// A listed column against its value from the time and the model's state, to
// within the tolerance times the column's largest magnitude.
struct Waveform {
    std::size_t table;
    std::size_t column;
    std::function<double(double, const State&)> value;
    double tolerance;
};

// Straight lines through the points (x, y), continued along the first and
// last segments.
double Lines(const std::vector<std::pair<double, double>>& points, double x)
{
    std::size_t i = 1;
    while (i + 1 < points.size() && points[i].first < x)
        ++i;
    const auto [x0, y0] = points[i - 1];
    const auto [x1, y1] = points[i];
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

// pendulum.prb: angle and angular velocity from 0.5 rad at rest.
Model Pendulum()
{
    return {[](double, const State& y) { return State{y[1], -0.2 * y[1] - 9.81 / 0.5 * std::sin(y[0])}; },
            {0.5, 0.0}, 1e-3};
}

// ladder.prb: the four capacitor voltages (mid is the second, out the last)
// after the 1 V step; the catalogue gives the first two sections 1k and
// 100n, the instance the last two 12k and 10n.
Model Ladder()
{
    return {[](double, const State& v) {
                return State{((1.0 - v[0]) - (v[0] - v[1])) / 1e3 / 100e-9,
                             ((v[0] - v[1]) / 1e3 - (v[1] - v[2]) / 12e3) / 100e-9,
                             ((v[1] - v[2]) - (v[2] - v[3])) / 12e3 / 10e-9,
                             ((v[2] - v[3]) / 12e3 - v[3] / 1e6) / 10e-9};
            },
            {0.0, 0.0, 0.0, 0.0}, 1e-7};
}

// rectifier.prb: the output, the averaged output and its slope. The
// junction capacitance (pF beside 10 ohm) is left out.
struct Rectifier {
    static double Source(double t) { return 5.0 * std::sin(2 * M_PI * 50 * t); }
    // The tabulated diode carries (e - v) / 10 at its voltage v: the left
    // side falls with v and the table rises, so bisection finds v.
    static double Current(double e)
    {
        static const std::vector<std::pair<double, double>> table = {
            {-1, 0}, {0, 0}, {0.5, 1e-6}, {0.6, 0.1e-3}, {0.7, 5e-3}, {0.8, 60e-3}, {0.9, 0.3}, {1.0, 0.8}};
        double low = -10.0;
        double high = 10.0;
        for (int i = 0; i < 100; ++i) {
            const double v = (low + high) / 2;
            ((e - v) / 10.0 > Lines(table, v) ? low : high) = v;
        }
        return (e - low) / 10.0;
    }
    static Model Equations()
    {
        // avg = out / (1u (s + 1k)^2): avg'' = 1e6 (out - avg) - 2000 avg'.
        return {[](double t, const State& y) {
                    return State{(Current(Source(t) - y[0]) - y[0] / 1e3) / 470e-6, y[2],
                                 1e6 * (y[0] - y[1]) - 2000 * y[2]};
                },
                {0.0, 0.0, 0.0}, 1e-6};
    }
};

// tank_valve.prb: the tank pressure in Pa from 10 kPa.
struct Tank {
    static constexpr double Capacitance = 0.5 / (1000 * 9.81);
    // The PULSE opening: 0.2, from 60 s up to 1 in 5 s, 100 s open, down in
    // 5 s, every 400 s.
    static double Opening(double t)
    {
        const double u = t < 60 ? -1 : std::fmod(t - 60, 400);
        return Lines({{-1, 0.2}, {0, 0.2}, {5, 1}, {105, 1}, {110, 0.2}, {400, 0.2}}, u);
    }
    // The valve table, bilinear between its rows and columns, its edge
    // values beyond them.
    static double Flow(double drop, double opening)
    {
        const double drops[] = {0, 1e3, 10e3, 100e3};
        const double flows[3][4] = {{0, 0, 0, 0}, {0, 0.2e-3, 0.6e-3, 2e-3}, {0, 0.5e-3, 1.6e-3, 5e-3}};
        std::vector<std::pair<double, double>> byOpening;
        for (int j = 0; j < 3; ++j) {
            std::vector<std::pair<double, double>> byDrop;
            for (int i = 0; i < 4; ++i)
                byDrop.emplace_back(drops[i], flows[j][i]);
            byOpening.emplace_back(0.5 * j, Lines(byDrop, std::clamp(drop, 0.0, 100e3)));
        }
        return Lines(byOpening, std::clamp(opening, 0.0, 1.0));
    }
    static Model Equations()
    {
        return {[](double t, const State& p) { return State{(1e-3 - Flow(p[0], Opening(t))) / Capacitance}; },
                {10e3}, 0.01};
    }
};

class Examples : public TempFolderTest {};

TEST_F(Examples, EveryExampleRunsToItsEnd)
{
    namespace fs = std::filesystem;
    const double e1 = 1.0 - std::exp(-1.0);
    // Series RLC with damping ratio 0.5: the first peak after the step, at
    // half the damped period.
    const double zeta = 0.5;
    const double rlcPeakTime = M_PI / (1e4 * std::sqrt(1.0 - zeta * zeta));
    const double rlcPeak = 1.0 + std::exp(-M_PI * zeta / std::sqrt(1.0 - zeta * zeta));
    const CommonEmitterStage stage;
    // Inverting amplifier, gain 10 below its corner 1 / (2 pi R2 Cf).
    const auto lowpassGain = [](double f, double cf) { return 10.0 / std::hypot(1.0, 2.0 * M_PI * f * 10e3 * cf); };
    // The motor's steady speed: km Ua / Ra = kfan w^2 + (1u + km^2 / Ra) w.
    const auto motorSpeed = [](double ua) {
        const double a = 2e-6;
        const double b = 1e-6 + 50e-3 * 50e-3 / 1.5;
        const double c = -50e-3 * ua / 1.5;
        return (-b + std::sqrt(b * b - 4.0 * a * c)) / (2.0 * a);
    };
    // The mains network: 4.7 ohm and 20 mH in series, 470 uF beside 22 ohm.
    const std::complex<double> parallel = 22.0 / std::complex<double>(1.0, 2.0 * M_PI * 50.0 * 470e-6 * 22.0);
    const std::complex<double> rlcMains =
        parallel / (std::complex<double>(4.7, 2.0 * M_PI * 50.0 * 20e-3) + parallel);
    const double rlcOffset = 22.0 / 26.7;
    // The valve's flow and the rise rate of the level, away from the corners
    // of the valve's opening.
    const std::vector<State> tank = Integrate(Tank::Equations(), {300.0, 600.0});
    const auto valveFlow = [&](std::size_t i, double t) { return Tank::Flow(tank[i][0], Tank::Opening(t)); };
    // Closed forms and hand calculations, named in each example's header.
    const std::multimap<std::string, Check> checks = {
        {"rc_lowpass.prb", {0, 3e-3, 1, 1.0 - std::exp(-2.0), 2e-3}},
        {"rc_filter_ac.prb", {0, 1e-4, 1, e1, 2e-3}},
        {"series_rlc.prb", {0, 5e-4, 1, 1.074591, 5e-3}},
        {"series_rlc.prb", {0, rlcPeakTime, 1, rlcPeak, 5e-3}},
        // Both runs settle at the set point; the second starts from rest.
        {"sampled_loop.prb", {0, 3.0, 2, 100.0, 1.0}},
        {"sampled_loop.prb", {1, 0.1, 1, 0.0, 1e-9}},
        {"sampled_loop.prb", {1, 3.0, 1, 100.0, 1.0}},
        // The start-up from rest is listed with the source voltage beside it.
        {"rlc_transient_fourier.prb", {0, 0.0, 1, 0.0, 1e-9}},
        {"rlc_transient_fourier.prb", {0, 0.2, 3, 1.0, 1e-3}},
        // Its Fourier analysis (the third table: harmonic, amplitude, effective
        // value, phase) against the phasors of the source's 1 V offset and its
        // 10 V at 50 Hz through the network, to 1e-3 of the swing (EPS = 1m);
        // the phase is that of a cosine.
        {"rlc_transient_fourier.prb", {2, 0.0, 1, rlcOffset, 1e-2}},
        {"rlc_transient_fourier.prb", {2, 1.0, 1, 10.0 * std::abs(rlcMains), 1e-2}},
        {"rlc_transient_fourier.prb", {2, 1.0, 3, std::arg(rlcMains) * 180.0 / M_PI - 90.0, 0.1}},
        // Then static: the offset across 47 ohm, and a sweep of the load.
        {"rlc_transient_fourier.prb", {3, 0.0, 0, 47.0 / 51.7, 1e-6}},
        {"rlc_transient_fourier.prb", {4, 10.0, 1, 10.0 / 14.7, 1e-6}},
        {"rlc_transient_fourier.prb", {4, 100.0, 1, 100.0 / 104.7, 1e-6}},
        {"rlc_transient_fourier.prb", {4, 100.0, 2, 1.0 / 104.7, 1e-8}},
        {"mass_spring_damper.prb", {0, 2.0, 2, 0.0920884, 2e-3}},
        {"block_loop.prb", {0, 5.0, 1, 1.0, 2e-3}},
        {"dc_sweep.prb", {0, 1100.0, 1, 10.0 * 1100.0 / 2100.0 - 5.0, 1e-5}},
        {"hold_series.prb", {0, 1e-3, 1, e1, 2e-3}},
        {"parameter_stepping.prb", {0, 10.0, 3, 7.5, 1e-5}},
        {"optimize.prb", {0, 1e-3, 1, e1, 2e-3}},
        // The operating point, within 2 % of the hand figures.
        {"ce_amplifier.prb", {0, 0.0, 0, stage.collector, 0.02 * stage.collector}},
        {"ce_amplifier.prb", {0, 0.0, 1, stage.emitter, 0.02 * stage.emitter}},
        {"ce_amplifier.prb", {0, 0.0, 2, stage.base, 0.02 * stage.base}},
        {"ce_amplifier.prb", {0, 0.0, 3, stage.collectorCurrent * 1e3, 0.02 * stage.collectorCurrent * 1e3}},
        {"opamp_lowpass.prb", {0, 10.0, 1, lowpassGain(10.0, 10e-9), 1e-5}},
        {"opamp_lowpass.prb", {2, 1e3, 1, 20.0 * std::log10(lowpassGain(1e3, 22e-9)), 1e-4}},
        // Settled after 25 mechanical time constants; the HOLD table holds
        // the fan speeds at 6, 12 and 24 V.
        {"dc_motor.prb", {0, 1.0, 1, (12.0 - 50e-3 * motorSpeed(12.0)) / 1.5, 2e-3}},
        {"dc_motor.prb", {0, 1.0, 3, motorSpeed(12.0), 0.2}},
        {"dc_motor.prb", {1, 1.0, 1, motorSpeed(6.0), 0.3}},
        {"dc_motor.prb", {1, 1.0, 3, motorSpeed(24.0), 0.7}},
        // 1990 s of heating settle the network to within 1 % of P times the
        // sum of the thermal resistances.
        {"thermal_rc.prb", {0, 2000.0, 1, 15.0 * 4.0, 0.6}},
        {"thermal_rc.prb", {0, 2000.0, 4, 15.0, 0.15}},
        // At resonance the load takes R2 / (R1 + R2) of the source.
        {"rlc_operator_functions.prb", {1, 1.0 / (2.0 * M_PI * std::sqrt(10e-3 * 1e-6)), 1, 40.0 / 60.0, 5e-4}},
        {"tank_valve.prb", {0, 300.0, 2, (1e-3 - valveFlow(0, 300.0)) / 0.5, 1e-3 * 1.5e-3}},
        {"tank_valve.prb", {0, 300.0, 3, valveFlow(0, 300.0), 1e-3 * 1.5e-3}},
        {"tank_valve.prb", {0, 600.0, 2, (1e-3 - valveFlow(1, 600.0)) / 0.5, 1e-3 * 1.5e-3}},
        {"tank_valve.prb", {0, 600.0, 3, valveFlow(1, 600.0), 1e-3 * 1.5e-3}},
    };
    // Examples without a closed form: every listed row after the first (the
    // start) against an integration of their equations. The rows of a table
    // with a point count are interpolated linearly between the solver's steps,
    // which are up to a row apart: that costs up to h^2/8 of the second
    // derivative over a row spacing h (pendulum: 0.02^2 / 8 * 9.81 / 0.5 of
    // the swing, 1e-3), and more across a corner of an input (the valve's
    // flow, whose table is checked away from its corners).
    const auto level = [](double, const State& p) { return p[0] / (1000 * 9.81); };
    const std::map<std::string, std::pair<Model, std::vector<Waveform>>> integrated = {
        {"pendulum.prb",
         {Pendulum(),
          {{0, 1, [](double, const State& y) { return y[0]; }, 2e-3},
           {0, 2, [](double, const State& y) { return y[1]; }, 2e-3},
           {0, 3, [](double, const State& y) { return 0.5 * (1 - std::cos(y[0])); }, 2e-3}}}},
        // Every step listed, none interpolated.
        {"ladder.prb",
         {Ladder(),
          {{0, 1, [](double, const State& v) { return v[1]; }, 2e-4},
           {0, 2, [](double, const State& v) { return v[3]; }, 2e-4}}}},
        {"rectifier.prb",
         {Rectifier::Equations(),
          {{0, 1, [](double, const State& y) { return y[0]; }, 2e-3},
           {0, 2, [](double t, const State& y) { return Rectifier::Current(Rectifier::Source(t) - y[0]); }, 2e-3},
           {0, 3, [](double, const State& y) { return y[1]; }, 2e-3}}}},
        // Both runs, the second from the state that SAVE and LOAD carry over.
        {"tank_valve.prb",
         {Tank::Equations(),
          {{0, 1, level, 1e-3}, {1, 1, [](double, const State& p) { return p[0]; }, 1e-3}, {1, 2, level, 1e-3}}}},
    };
    std::set<std::string> run;
    const fs::path source = fs::path(MORVEX_SOURCE_DIR) / "examples";
    fs::copy(source, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".prb")
            continue;
        const std::string name = entry.path().filename().string();
        run.insert(name);
        const int code = solver_run::RunProgram({MORVEX_SOLVER_PROGRAM, entry.path().string(), "--hidden"});
        fs::path listingPath = entry.path();
        listingPath.replace_extension(".o");
        const std::string listing = solver_run::ReadFile(listingPath.string());
        // Only the OPTIMIZE examples warn, run without the optimiser they
        // are written for; every other example runs clean.
        const bool optimises = name == "optimize.prb" || name == "opamp_lowpass.prb";
        EXPECT_EQ(code, optimises ? 2 : 0) << name << "\n" << listing;
        if (!optimises) {
            EXPECT_EQ(listing.find("Warning"), std::string::npos) << name << "\n" << listing;
        }
        EXPECT_NE(listing.find("Number of errors: 0,"), std::string::npos) << name << "\n" << listing;
        EXPECT_NE(listing.find("Program MORVEX exited on"), std::string::npos) << name;
        // Every example keeps the natural column order: no structure of
        // theirs comes near the fill that leaves it.
        EXPECT_EQ(listing.find("Column order:"), std::string::npos) << name;
        // Each example runs at least one analysis: a listing without a table
        // is a run whose results went nowhere.
        EXPECT_FALSE(Tables(listing).empty()) << name << "\n" << listing;
        const auto tables = Tables(listing);
        const auto [from, to] = checks.equal_range(name);
        for (auto check = from; check != to; ++check) {
            ASSERT_GT(tables.size(), check->second.table) << name << "\n" << listing;
            const auto& rows = tables[check->second.table];
            EXPECT_NEAR(ValueAt(rows, check->second.x, check->second.column), check->second.expected,
                        check->second.tolerance)
                << name << " table " << check->second.table << " at " << check->second.x;
        }
        if (const auto found = integrated.find(name); found != integrated.end()) {
            const auto& [model, waveforms] = found->second;
            for (const Waveform& waveform : waveforms) {
                ASSERT_GT(tables.size(), waveform.table) << name << "\n" << listing;
                std::vector<std::vector<double>> rows;
                for (const auto& row : tables[waveform.table])
                    if (row.size() > waveform.column)
                        rows.push_back(row);
                ASSERT_GT(rows.size(), 2u) << name;
                rows.erase(rows.begin());
                std::vector<double> times;
                for (const auto& row : rows)
                    times.push_back(row[0]);
                const std::vector<State> states = Integrate(model, times);
                double scale = 0.0;
                double worst = 0.0;
                double worstTime = 0.0;
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    const double expected = waveform.value(times[i], states[i]);
                    scale = std::max(scale, std::fabs(expected));
                    if (std::fabs(rows[i][waveform.column] - expected) > worst) {
                        worst = std::fabs(rows[i][waveform.column] - expected);
                        worstTime = times[i];
                    }
                }
                EXPECT_LE(worst, waveform.tolerance * scale) << name << " table " << waveform.table << " column "
                                                              << waveform.column << " at " << worstTime;
            }
        }
    }
    // Every example named by a check was found and run, and every example has
    // its figures checked: here, or in a test of its own below.
    std::set<std::string> checked = {"flyback.prb"};
    for (const auto& [name, check] : checks)
        checked.insert(name);
    for (const auto& [name, model] : integrated)
        checked.insert(name);
    EXPECT_EQ(run, checked);
}

// The pendulum example lists its rows within its EPS (1u of each column's
// largest value) at the instants it was asked for, 10 k / 499 s. The listed
// instants carry seven digits: the swing moves by 1.9 EPS of phi's largest
// value within their rounding, so the rows are read at the instants asked
// for, not at the ones listed.
TEST_F(Examples, PendulumListsWithinEpsAtItsInstants)
{
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "examples" / "pendulum.prb", Path("pendulum.prb"));
    ASSERT_EQ(solver_run::RunProgram({MORVEX_SOLVER_PROGRAM, Path("pendulum.prb"), "--hidden"}), 0);
    const std::string listing = solver_run::ReadFile(Path("pendulum.o"));
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    const auto& rows = tables[0];
    ASSERT_EQ(rows.size(), 500u) << listing;
    std::vector<double> times;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        times.push_back(10.0 * static_cast<double>(k) / 499.0);
        ASSERT_NEAR(rows[k][0], times.back(), 5e-7 * times.back()) << k;
    }
    const std::vector<State> states = Integrate(Pendulum(), times);
    struct Column {
        const char* name;
        std::size_t at;
        std::function<double(const State&)> value;
    };
    const Column columns[] = {
        {"phi", 1, [](const State& y) { return y[0]; }},
        {"omega", 2, [](const State& y) { return y[1]; }},
        {"height", 3, [](const State& y) { return 0.5 * (1 - std::cos(y[0])); }},
    };
    for (const Column& column : columns) {
        double scale = std::fabs(column.value({0.5, 0.0}));
        for (const State& y : states)
            scale = std::max(scale, std::fabs(column.value(y)));
        double worst = 0.0;
        double worstTime = 0.0;
        for (std::size_t i = 0; i < states.size(); ++i) {
            const double off = std::fabs(rows[i + 1][column.at] - column.value(states[i]));
            if (off > worst) {
                worst = off;
                worstTime = times[i];
            }
        }
        EXPECT_LE(worst, 1e-6 * scale) << column.name << " at " << worstTime;
    }
}

// The 10 mV, 1 kHz signal at the input of the common-emitter example comes out
// at `out` amplified by gm (Rc || RL): peak to peak over the last period.
TEST_F(Examples, CommonEmitterStageAmplifiesByItsHandGain)
{
    namespace fs = std::filesystem;
    for (const char* file : {"ce_amplifier.prb", "npn.mod", "divider.mod", "sensor.mod", "bjts.cat"})
        fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "examples" / file, Path(file));
    ASSERT_EQ(solver_run::RunProgram({MORVEX_SOLVER_PROGRAM, Path("ce_amplifier.prb"), "--hidden"}), 0);
    const std::string listing = solver_run::ReadFile(Path("ce_amplifier.o"));
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 2u) << listing;
    double low = 1e300;
    double high = -1e300;
    for (const auto& row : tables[1]) {
        ASSERT_EQ(row.size(), 5u) << listing;
        if (row[0] >= 4e-3) {
            low = std::min(low, row[1]);
            high = std::max(high, row[1]);
        }
    }
    const double expected = 2.0 * 10e-3 * CommonEmitterStage{}.gain;
    EXPECT_NEAR(high - low, expected, 0.05 * expected) << listing;
    // Centred on zero behind the output capacitor, to within the junction's bend.
    EXPECT_NEAR(high + low, 0.0, 0.15 * expected) << listing;
}

// The flyback example by hand, in discontinuous mode. While the switch
// conducts (4.1 us a period, between the half-way points of the gate's edges)
// the primary current rises from zero at Vin / Lp, and at each turn-off the
// core hands 1/2 k^2 Lp Ipk^2 to the secondary. The load takes Vout / (Vout +
// Vd) of it, Vd being the diode's drop weighted by its current, which falls
// linearly from k Ipk sqrt(Lp / Ls): VT (ln(Is,pk / IS) - 1/2).
TEST_F(Examples, FlybackDeliversTheCoreEnergyOfEachPeriod)
{
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "examples" / "flyback.prb", Path("flyback.prb"));
    ASSERT_EQ(solver_run::RunProgram({MORVEX_SOLVER_PROGRAM, Path("flyback.prb"), "--hidden"}), 0);
    const std::string listing = solver_run::ReadFile(Path("flyback.o"));
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    // time, out, I.Lp, d, ovp: a row each microsecond.
    const auto& rows = tables[0];
    ASSERT_EQ(rows.size(), 4001u) << listing;
    const auto at = [&](double t) {
        const auto& row = rows[static_cast<std::size_t>(std::lround(t / 1e-6))];
        EXPECT_NEAR(row[0], t, 1e-12);
        return row;
    };
    const double vin = 12.0;
    const double lp = 100e-6;
    const double ls = 25e-6;
    const double k = 0.998;
    const double rl = 1e3;
    const double c1 = 22e-6;

    // The rows at 2 and 4 us of a period lie within its on-time, which starts
    // at 1.05 us with no current left from the period before.
    const double slope = vin / lp;
    EXPECT_NEAR(at(2.904e-3)[2] - at(2.902e-3)[2], slope * 2e-6, 1e-4 * slope * 2e-6);
    EXPECT_NEAR(at(2.902e-3)[2], slope * 0.95e-6, 1e-3);

    // The settled output before the load falls at 3 ms, the mean of the last
    // ten periods, with 22 ohm beside 1k.
    const double peak = slope * 4.1e-6;
    const double power = 0.5 * k * k * lp * peak * peak * 100e3;
    const double diode = 26e-3 * (std::log(k * peak * std::sqrt(lp / ls) / 1e-12) - 0.5);
    const double load = 22.0 * rl / (22.0 + rl);
    // Vout^2 / load = power * Vout / (Vout + diode).
    const double vout = (-diode + std::sqrt(diode * diode + 4.0 * power * load)) / 2.0;
    double mean = 0.0;
    for (int i = 0; i < 100; ++i)
        mean += at(2.9e-3 + i * 1e-6)[1] / 100;
    EXPECT_NEAR(mean, vout, 2e-3 * vout);

    // The light load lets the output climb; the trip fires where it passes
    // 7 V and names that instant from then on.
    EXPECT_EQ(at(3e-3)[4], 1e300);
    const double trip = rows.back()[4];
    EXPECT_GT(trip, 3e-3);
    EXPECT_LT(trip, 3.5e-3);
    EXPECT_NEAR(ValueAt(rows, trip, 1), 7.0, 0.03);
    // The switch stays open; once the last pulse has passed, the output
    // capacitor discharges into RL alone.
    EXPECT_NEAR(at(3.6e-3)[2], 0.0, 1e-9);
    EXPECT_NEAR(at(4e-3)[1] / at(3.6e-3)[1], std::exp(-0.4e-3 / (rl * c1)), 1e-5);
}

// A transistor switch built from the example's NPN model saturates: 5 V
// through 10k into its base, 1k from the 5 V supply to its collector. Both
// junctions conduct, and by the Ebers-Moll equations the collector sits at
// VCE = VT ln(BF (IB (BR + 1) + IC) / (BR (BF IB - IC))) and the base at
// VBE = VT ln(BF (IB (BR + 1) + IC) / ((BF + BR + 1) IS)), tens of millivolts
// and 0.7 V; the supply and the resistors set IB and IC from them.
TEST_F(Examples, TransistorSwitchSaturates)
{
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "examples" / "npn.mod", Path("npn.mod"));
    std::ofstream(Path("inverter.prb")) << "*:Transistor switch\n*SYSTEM;\nVin = 0;\nE1 vcc = 5;\nE2 in = Vin;\n"
                                           "Rb in, base = 10k;\nRc vcc, col = 1k;\nQ1 > @ NPN col, base, 0;\n"
                                           "*TR;\nDC Vin 0 5;\nPRINT (11) col, base;\nRUN;\n*END;\n";
    ASSERT_EQ(solver_run::RunProgram({MORVEX_SOLVER_PROGRAM, Path("inverter.prb"), "--hidden"}), 0);
    const std::string listing = solver_run::ReadFile(Path("inverter.o"));
    const auto tables = Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_EQ(tables[0].size(), 11u) << listing;
    // Cut off with no input: the collector at the supply.
    EXPECT_NEAR(tables[0].front()[1], 5.0, 1e-9) << listing;

    // The model's defaults.
    const double bf = 100.0;
    const double br = 1.0;
    const double is = 10e-15;
    const double vt = 25.9e-3;
    double vbe = 0.7;
    double vce = 0.1;
    for (int i = 0; i < 50; ++i) {
        const double ib = (5.0 - vbe) / 10e3;
        const double ic = (5.0 - vce) / 1e3;
        vbe = vt * std::log(bf * (ib * (br + 1) + ic) / ((bf + br + 1) * is));
        vce = vt * std::log(bf * (ib * (br + 1) + ic) / (br * (bf * ib - ic)));
    }
    // The sweep's last point is solved at 5 V, not interpolated.
    const auto& saturated = tables[0].back();
    ASSERT_EQ(saturated[0], 5.0);
    EXPECT_NEAR(saturated[1], vce, 1e-4 * vce) << listing;
    EXPECT_NEAR(saturated[2], vbe, 1e-5 * vbe) << listing;
}

// The quick start shows the RC example's listing through this summary: the
// listing opens with rows of zeros before the pulse, so the summary has to
// reach the rows where the capacitor charges and name each variable's range.
TEST_F(Examples, ListingSummaryShowsTheResponse)
{
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "examples" / "rc_lowpass.prb", Path("rc_lowpass.prb"));
    ASSERT_EQ(solver_run::RunProgram({MORVEX_SOLVER_PROGRAM, Path("rc_lowpass.prb"), "--hidden"}), 0);
    const std::string listing = solver_run::ReadFile(Path("rc_lowpass.o"));
    const std::string script = (fs::path(MORVEX_SOURCE_DIR) / "scripts" / "listing_summary.sh").string();
    const auto run = solver_run::RunProgramIn(dir, {"/bin/bash", script, Path("rc_lowpass.o")});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_NE(run.out.find("#  RC low-pass filter driven by a 2 ms pulse"), std::string::npos) << run.out;
    // The count of messages closes the summary, as it closes the listing.
    EXPECT_TRUE(run.out.ends_with("\nNumber of errors: 0, Number of warnings: 0\n")) << run.out;

    // Every shown row is a row of the listing, and together they reach the
    // charged capacitor (1 - e^-2 at the end of the pulse) and the decay.
    const auto tables = Tables(listing);
    ASSERT_FALSE(tables.empty());
    const auto shown = Tables(run.out);
    ASSERT_EQ(shown.size(), 1u) << run.out;
    EXPECT_GE(shown[0].size(), 8u) << run.out;
    EXPECT_LE(shown[0].size(), 15u) << run.out;
    double highest = 0.0;
    for (const auto& row : shown[0]) {
        EXPECT_NE(std::find(tables[0].begin(), tables[0].end(), row), tables[0].end()) << run.out;
        highest = std::max(highest, row[1]);
    }
    EXPECT_GT(highest, 0.8) << run.out;
    EXPECT_EQ(shown[0].back(), tables[0].back()) << run.out;

    // Minimum, maximum and final value of each printed variable.
    const char* names[] = {"V.C1", "I.R1"};
    for (std::size_t column = 1; column <= 2; ++column) {
        double low = tables[0][0][column];
        double high = low;
        for (const auto& row : tables[0]) {
            low = std::min(low, row[column]);
            high = std::max(high, row[column]);
        }
        char line[128];
        std::snprintf(line, sizeof line, "  %-14s %14s %14s %14s\n", names[column - 1], Cell(low).c_str(),
                      Cell(high).c_str(), Cell(tables[0].back()[column]).c_str());
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    }
}

// A table too wide for a line goes on in the next, its heading too: the
// summary joins both so that each column's number stands over its values,
// as in an unwrapped table.
TEST_F(Examples, ListingSummaryHeadingStandsOverItsColumns)
{
    namespace fs = std::filesystem;
    const struct {
        const char* example;
        std::size_t columns;
    } rows[] = {{"rc_lowpass.prb", 2}, {"sampled_loop.prb", 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.example);
        fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "examples" / row.example, Path(row.example),
                      fs::copy_options::overwrite_existing);
        ASSERT_EQ(solver_run::RunProgram({MORVEX_SOLVER_PROGRAM, Path(row.example), "--hidden"}), 0);
        const std::string listing = fs::path(Path(row.example)).replace_extension(".o").string();
        const std::string script = (fs::path(MORVEX_SOURCE_DIR) / "scripts" / "listing_summary.sh").string();
        const auto run = solver_run::RunProgramIn(dir, {"/bin/bash", script, listing});
        ASSERT_EQ(run.code, 0) << run.err;
        // The heading is the line after the title, the first row the next.
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; lines.size() < 3 && (end = run.out.find('\n', start)) != std::string::npos;
             start = end + 1)
            lines.push_back(run.out.substr(start, end - start));
        ASSERT_EQ(lines.size(), 3u) << run.out;
        const std::string& heading = lines[1];
        const std::string& first = lines[2];
        // The first row: a field per column, each as wide as the first.
        const std::size_t field = first.find(' ', first.find_first_not_of(' '));
        ASSERT_NE(field, std::string::npos) << first;
        EXPECT_EQ(heading.size(), first.size()) << heading << "\n" << first;
        for (std::size_t column = 1; column <= row.columns; ++column) {
            const std::string label = " " + std::to_string(column) + " ";
            const std::size_t at = heading.find(label);
            ASSERT_NE(at, std::string::npos) << heading;
            EXPECT_EQ((at + 1) / field, column) << "column " << column << "\n" << heading << "\n" << first;
        }
    }
}

}  // namespace
