// The real solver's listing of the operator-function example, read as the
// result window reads it.

#include "solver/app/tests/SolverRunSupport.h"
#include "vexdesk/results/core/MatlabTexts.h"
#include "vexdesk/results/core/ResultListing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace vexdesk {
namespace {

namespace fs = std::filesystem;

// Runs the solver program on a copy of the example problem, loads the listing it writes and
// compares names, gains, poles and zeros with values worked out from the circuit. The steps depend
// on each other: the run must end with code 0 before the listing is loaded, and the collected
// functions then feed the clipboard text. Tolerances allow for the digits printed in the listing.
TEST(SolverListing, OperatorFunctionsOfTheRlcExample)
{
    const fs::path folder = fs::temp_directory_path() / ("results-solver-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path problem = folder / "rlc_operator_functions.prb";
    // A failed assertion leaves the folder behind, so a later run with the same process id may
    // find an old copy; overwriting keeps that from failing.
    fs::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/rlc_operator_functions.prb", problem,
                  fs::copy_options::overwrite_existing);
    const fs::path output = folder / "rlc_operator_functions.o";
    ASSERT_EQ(solver_run::RunProgram({MORVEX_SOLVER_PROGRAM, problem.string(), "-o", output.string(), "--hidden"}),
              0);

    CResultListing listing;
    std::string error;
    ASSERT_TRUE(listing.Load(output.string(), error)) << error;
    // The heading keeps the blanks after '#', while the analysis name below is trimmed.
    EXPECT_EQ(listing.Heading(), "  Series RLC band-pass: poles, zeros, step and frequency responses");
    EXPECT_TRUE(listing.Marks().empty());
    ASSERT_EQ(listing.Analyses().size(), 1u);
    const ResultAnalysis& analysis = listing.Analyses()[0];
    EXPECT_EQ(analysis.name, "Series RLC band-pass: poles, zeros, step and frequency responses");
    const std::vector<const COperatorFunction*> functions = CollectFunctions(analysis);
    ASSERT_EQ(functions.size(), 2u);
    // R = 20 + 40, L = 10m, C = 1u: poles -R/2L +- j sqrt(1/LC - (R/2L)^2).
    const double omega = std::sqrt(1e8 - 3000.0 * 3000.0);
    const struct {
        const char* name;
        // The expected gains are 40/10m = 4000 for the voltage and 1/10m = 100 for the current.
        double gain;
    } expected[] = {{"FV=V.R2/E1", 4000}, {"FI=I.L1/E1", 100}};
    for (std::size_t i = 0; i < 2; ++i) {
        const COperatorFunction& function = *functions[i];
        EXPECT_EQ(function.name, expected[i].name);
        EXPECT_NEAR(function.gain, expected[i].gain, 1e-6 * expected[i].gain);
        ASSERT_EQ(function.poles.size(), 2u);
        EXPECT_NEAR(function.poles[0].re, -3000, 1e-3);
        // Which pole of the pair comes first is left open, so the magnitude is compared here and
        // the next check asks for the opposite sign.
        EXPECT_NEAR(std::abs(function.poles[0].im), omega, 1e-2);
        EXPECT_NEAR(function.poles[1].im, -function.poles[0].im, 1e-9);
        ASSERT_EQ(function.zeros.size(), 1u);
        EXPECT_EQ(function.zeros[0].re, 0);
    }
    const MatlabAssignments copied = ClipboardAssignments(functions);
    EXPECT_EQ(copied.names, "FV_num,FV_den, FI_num,FI_den");
    // The zero at 0 makes the numerator 4000s. The denominator is s^2 + 2*3000s + (3000^2 +
    // 9.1e7), that is [1 6000 1e+08].
    EXPECT_NE(copied.text.find("FV_num=[4000 0]\r\nFV_den=[1 6000 1e+08]\r\n"), std::string::npos) << copied.text;
    fs::remove_all(folder);
}

}  // namespace
}  // namespace vexdesk
