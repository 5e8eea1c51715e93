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

    static std::string Fixture(const std::string& file)
    {
        return (std::filesystem::path(MORVEX_SOURCE_DIR) / "solver" / "app" / "tests" / "continuation" / file)
            .string();
    }

    // Solves the suite's circuit in the process (or the one at source, with
    // the shipped submodels); the listing.
    std::string Solve(const std::string& name, const std::string& source = {})
    {
        std::ifstream problem(source.empty() ? Suite(name + ".prb") : source);
        std::ofstream(Path(name + ".prb")) << std::string(std::istreambuf_iterator<char>(problem), {});
        SolverOptions options;
        options.input = Path(name + ".prb");
        options.output = Path(name + ".o");
        options.hidden = true;
        if (!source.empty())
            options.models = (std::filesystem::path(MORVEX_SOURCE_DIR) / "vexdesk" / "submodels").string();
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

// The iterations the listing's statistics count, or -1.
int ListedIterations(const std::string& listing)
{
    const std::string::size_type end = listing.find(" iterations\n");
    const std::string::size_type start = listing.rfind(' ', end - 1);
    return end == std::string::npos || start == std::string::npos ? -1
                                                                  : std::stoi(listing.substr(start + 1, end - start - 1));
}

// Three op-amps of 21 transistors each (the shipped QNPN and QPNP
// submodels), the first three of the benchmark's chain, from rest. Gmin
// stepping's path folds back near 7.3e-7 S, where the op-amps' loops
// close: below it the point lies on another branch, which a Newton
// iteration reaches in some 60 iterations. With each step allowed 40,
// eight steps there failed one after another, ever shorter (gmin stepping
// alone took 495 iterations); each failure in a row now doubles the next
// step's allowance. The point is ngspice's with its own transistor model,
// and the whole search costs at most about twice what gmin stepping alone
// does.
TEST_F(ContinuationMethods, GminSteppingCrossesTheFoldOfAnOpAmpChain)
{
    CStaticContinuation::TryOnly(CStaticContinuation::cmGmin);
    const std::string alone = Solve("opamp_chain_3", Fixture("opamp_chain_3.prb"));
    ASSERT_EQ(code, jrSuccess) << alone;
    EXPECT_NE(alone.find("Note: the static solution was found by gmin stepping,"), std::string::npos) << alone;
    const std::vector<double> listed = solver_run::ListedPoint(alone);
    const std::vector<double> expected = solver_run::FixturePoint(Fixture("opamp_chain_3.op"));
    ASSERT_EQ(listed.size(), expected.size()) << alone;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(listed[i], expected[i], 1e-6 * std::fabs(expected[i])) << "output " << i + 1;
    const int methodAlone = ListedIterations(alone);
    EXPECT_GT(methodAlone, 0) << alone;
    EXPECT_LE(methodAlone, 300) << alone;

    CStaticContinuation::TryOnly(CStaticContinuation::cmNone);
    const std::string all = Solve("opamp_chain_3", Fixture("opamp_chain_3.prb"));
    ASSERT_EQ(code, jrSuccess) << all;
    EXPECT_NE(all.find("Note: the static solution was found by gmin stepping,"), std::string::npos) << all;
    EXPECT_EQ(solver_run::ListedPoint(all), listed);
    EXPECT_LE(ListedIterations(all), 2 * methodAlone) << all;
}

}  // namespace
