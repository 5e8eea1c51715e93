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

// A chain of 100 resistor-transistor inverters from rest (the benchmark's,
// its transistors three junction elements each). Gmin stepping's steps near
// 4e-4 S fail after an iteration or two, their matrices singular by their
// values, not for want of iterations: such failures only shorten the step,
// and do not double what the next one is allowed (which let one step take
// 471 iterations, 567 in all). The point is the one all methods find, stage
// by stage alternately high and low.
// The benchmark's chain of n resistor-transistor inverters, its transistors
// three junction elements each, from rest; the first two and last two
// stages printed.
std::string InverterChain(int n)
{
    std::ostringstream text;
    text << "*:Chain of " << n << " resistor-transistor inverters\n*SYSTEM;\n"
            "DEFMAC NPN3 c, b, e / IS = 1e-15, BF = 100, BR = 1, VT = 0.025864917;\n"
            "Jbe b, e = IS / BF * (EXP((V.b - V.e) / VT) - 1);\n"
            "Jbc b, c = IS / BR * (EXP((V.b - V.c) / VT) - 1);\n"
            "Jce c, e = IS * (EXP((V.b - V.e) / VT) - EXP((V.b - V.c) / VT));\nEO@;\n"
            "E1 x0 = 0;\nE2 vcc = 5;\n";
    for (int i = 1; i <= n; ++i)
        text << "RB" << i << " x" << i - 1 << ", b" << i << " = 10000;\nQ" << i << " > @ NPN3 x" << i << ", b" << i
             << ", 0;\nRC" << i << " vcc, x" << i << " = 1000;\n";
    text << "*TR;\nDC;\nPRINT x1, x2, x" << n - 1 << ", x" << n << ";\nRUN;\n*END;\n";
    return text.str();
}

TEST_F(ContinuationMethods, GminSteppingAllowsMoreOnlyToStepsThatRanOut)
{
    const std::string source = Path("chain.txt");
    std::ofstream(source) << InverterChain(100);
    CStaticContinuation::TryOnly(CStaticContinuation::cmGmin);
    const std::string alone = Solve("chain", source);
    ASSERT_EQ(code, jrSuccess) << alone;
    EXPECT_NE(alone.find("Note: the static solution was found by gmin stepping,"), std::string::npos) << alone;
    const int iterations = ListedIterations(alone);
    EXPECT_GT(iterations, 0) << alone;
    EXPECT_LE(iterations, 200) << alone;
    const std::vector<double> listed = solver_run::ListedPoint(alone);
    CStaticContinuation::TryOnly(CStaticContinuation::cmNone);
    const std::string all = Solve("chain", source);
    ASSERT_EQ(code, jrSuccess) << all;
    EXPECT_EQ(solver_run::ListedPoint(all), listed);
    ASSERT_EQ(listed.size(), 4u) << alone;
    EXPECT_GT(listed[0], 4.0);
    EXPECT_LT(listed[1], 0.2);
    EXPECT_GT(listed[2], 4.0);
    EXPECT_LT(listed[3], 0.2);
}

// Chains from rest whose gmin path folds near 3.8e-4 S, where steps off the
// path meet matrices singular by their values. At 200 stages the methods'
// solver deferred a column near the end of its order, whose pivot then fell
// on what the other columns left it, and so called singular matrices that
// factor in the order chosen, the path's among them; and a step that
// failed so after one that ran out kept the doubled allowance. Gmin
// stepping failed, and source stepping found the point in 478 iterations;
// gmin stepping now crosses the fold in 235, as before the doubling. At 400
// stages source stepping, past a step that took all its 40 iterations,
// lengthened the next, which failed after 40 more (359 in all). The point
// is ngspice's with its own transistor model (first stage 4.61447 V, the
// last 0.0731966 V).
TEST_F(ContinuationMethods, ChainsFromRestCrossTheFoldOfTheirPaths)
{
    const struct {
        int stages;
        CStaticContinuation::Method method;
        int iterations;
    } cases[] = {{200, CStaticContinuation::cmGmin, 240}, {400, CStaticContinuation::cmSources, 320}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stages);
        const std::string source = Path("chain.txt");
        std::ofstream(source) << InverterChain(c.stages);
        const std::string listing = Solve("chain", source);
        ASSERT_EQ(code, jrSuccess) << listing;
        EXPECT_NE(listing.find(std::string("Note: the static solution was found by ") +
                               CStaticContinuation::MethodName(c.method) + ","),
                  std::string::npos)
            << listing;
        const int iterations = ListedIterations(listing);
        EXPECT_GT(iterations, 0) << listing;
        EXPECT_LE(iterations, c.iterations) << listing;
        const std::vector<double> listed = solver_run::ListedPoint(listing);
        ASSERT_EQ(listed.size(), 4u) << listing;
        EXPECT_NEAR(listed[0], 4.61447, 1e-5);
        EXPECT_LT(listed[1], 0.2);
        EXPECT_GT(listed[2], 4.0);
        EXPECT_NEAR(listed[3], 0.0731966, 1e-7);
    }
}

}  // namespace
