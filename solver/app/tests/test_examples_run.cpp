// Every example problem runs to its end through the solver program without
// an error message; one listed value per example is checked where a closed
// form or a hand calculation gives it.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"

namespace {

using solver_run::Tables;

// Column `column` of table `table` at x, interpolated linearly between the
// listed rows.
double ValueAt(const std::vector<std::vector<double>>& rows, double x, std::size_t column)
{
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i][0] >= x) {
            const auto& a = rows[i - 1];
            const auto& b = rows[i];
            return b[0] == a[0] ? b[column] : a[column] + (b[column] - a[column]) * (x - a[0]) / (b[0] - a[0]);
        }
    }
    return rows.empty() ? NAN : rows.back()[column];
}

struct Check {
    std::size_t table;
    double x;
    std::size_t column;
    double expected;
    double tolerance;
};

class Examples : public TempFolderTest {};

TEST_F(Examples, EveryExampleRunsToItsEnd)
{
    namespace fs = std::filesystem;
    const double e1 = 1.0 - std::exp(-1.0);
    // Closed forms and hand calculations, named in each example's header.
    const std::map<std::string, Check> checks = {
        {"rc_lowpass.prb", {0, 3e-3, 1, 1.0 - std::exp(-2.0), 2e-3}},
        {"rc_filter_ac.prb", {0, 1e-4, 1, e1, 2e-3}},
        {"series_rlc.prb", {0, 5e-4, 1, 1.074591, 5e-3}},
        {"mass_spring_damper.prb", {0, 2.0, 2, 0.0920884, 2e-3}},
        {"block_loop.prb", {0, 5.0, 1, 1.0, 2e-3}},
        {"dc_sweep.prb", {0, 1100.0, 1, 10.0 * 1100.0 / 2100.0 - 5.0, 1e-5}},
        {"hold_series.prb", {0, 1e-3, 1, e1, 2e-3}},
        {"parameter_stepping.prb", {0, 10.0, 3, 7.5, 1e-5}},
        {"optimize.prb", {0, 1e-3, 1, e1, 2e-3}},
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
        // 0 clean, 2 warnings only.
        EXPECT_TRUE(code == 0 || code == 2) << name << " exit code " << code << "\n" << listing;
        EXPECT_NE(listing.find("Number of errors: 0,"), std::string::npos) << name << "\n" << listing;
        EXPECT_NE(listing.find("Program MORVEX exited on"), std::string::npos) << name;
        // Each example runs at least one analysis: a listing without a table
        // is a run whose results went nowhere.
        EXPECT_FALSE(Tables(listing).empty()) << name << "\n" << listing;
        const auto check = checks.find(name);
        if (check == checks.end())
            continue;
        const auto tables = Tables(listing);
        ASSERT_GT(tables.size(), check->second.table) << name << "\n" << listing;
        const auto& rows = tables[check->second.table];
        EXPECT_NEAR(ValueAt(rows, check->second.x, check->second.column), check->second.expected,
                    check->second.tolerance)
            << name;
    }
    EXPECT_GE(examples, checks.size());
}

}  // namespace
