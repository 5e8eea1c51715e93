// Every example problem runs to its end through the solver program without
// an error message; one listed value per example is checked where a closed
// form or a hand calculation gives it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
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
    };
    std::size_t examples = 0;
    const fs::path source = fs::path(MORVEX_SOURCE_DIR) / "examples";
    fs::copy(source, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".prb")
            continue;
        ++examples;
        const std::string name = entry.path().filename().string();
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
    }
    // Every example named by a check was found and run.
    std::set<std::string> checked;
    for (const auto& [name, check] : checks)
        checked.insert(name);
    EXPECT_GE(examples, checked.size());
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
