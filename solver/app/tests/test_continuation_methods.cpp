// Each continuation method alone, run in the process on device circuits of
// the operating-point suite that the plain Newton iteration does not find
// from rest: each method that is tried alone finds the point ngspice finds
// for the same equations, and the listing names it.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "solver/app/ProgressSink.h"
#include "solver/app/SolverApp.h"
#include "solver/app/StaticContinuation.h"
#include "solver/app/Worker.h"
#include "solver/app/tests/SolverRunSupport.h"
#include "utils/tests/TempFolderTest.h"

using namespace qor_solver;

namespace {

class ContinuationMethods : public TempFolderTest {
protected:
    void TearDown() override
    {
        CStaticContinuation::TryOnly(CStaticContinuation::cmNone);
        TempFolderTest::TearDown();
    }

    static std::string Suite(const std::string& file)
    {
        return (std::filesystem::path(MORVEX_SOURCE_DIR) / "solver" / "app" / "tests" / "operating_points" / file)
            .string();
    }

    // Solves the suite's circuit in the process; the listing.
    std::string Solve(const std::string& name)
    {
        std::ifstream problem(Suite(name + ".prb"));
        std::ofstream(Path(name + ".prb")) << std::string(std::istreambuf_iterator<char>(problem), {});
        SolverOptions options;
        options.input = Path(name + ".prb");
        options.output = Path(name + ".o");
        options.hidden = true;
        CProgressChannel channel;
        code = RunSolverJob(options, "", channel);
        return solver_run::ReadFile(options.output);
    }

    int code = -1;
};

TEST_F(ContinuationMethods, EachAloneFindsTheSuitesPoints)
{
    using Method = CStaticContinuation::Method;
    const struct {
        Method method;
        std::vector<const char*> circuits;
    } cases[] = {
        {CStaticContinuation::cmDamped, {"diode_1k_1000v", "current_into_diode_1ka", "inverter_chain_8"}},
        {CStaticContinuation::cmGmin, {"diode_1k_1000v", "current_into_diode_1pa", "inverter_chain_8"}},
        {CStaticContinuation::cmSources, {"diode_1k_1000v", "current_into_diode_1ka", "inverter_chain_8"}},
        {CStaticContinuation::cmPseudoTransient, {"diode_1k_1000v", "current_into_diode_1pa", "inverter_chain_8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CStaticContinuation::MethodName(c.method));
        CStaticContinuation::TryOnly(c.method);
        for (const char* name : c.circuits) {
            SCOPED_TRACE(name);
            const std::string listing = Solve(name);
            ASSERT_EQ(code, jrSuccess) << listing;
            EXPECT_NE(listing.find(std::string("Note: the static solution was found by ") +
                                   CStaticContinuation::MethodName(c.method) + ","),
                      std::string::npos)
                << listing;
            EXPECT_NE(listing.find("Number of errors: 0, Number of warnings: 0"), std::string::npos) << listing;
            const std::vector<double> listed = solver_run::ListedPoint(listing);
            const std::vector<double> expected = solver_run::FixturePoint(Suite(std::string(name) + ".op"));
            ASSERT_EQ(listed.size(), expected.size()) << listing;
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_NEAR(listed[i], expected[i], 1e-6 * std::fabs(expected[i]) + 1e-9) << "node " << i + 1;
        }
    }
}

}  // namespace
