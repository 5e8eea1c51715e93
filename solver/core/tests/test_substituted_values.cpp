// The check of a listed point for values that the evaluation substituted
// (a clamped EXP): what it costs where the substitutes are lost in the sums
// they go into, and that it still looks where they are not.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "solver/core/tests/BuiltDatabase.h"

using namespace qor_solver;
using qor_solver::testing::BuiltDatabase;

namespace {

// A transistor in the transport form, its collector reversed far beyond the
// clamp, and a diode reversed as far: at a base of 0 V the collector current
// is IS times 1 minus a clamped EXP, the diode's IS times a clamped EXP
// minus 1.
const char* const Circuit = "*SYSTEM;\nE1 s = 5;\nR1 s, y = 1k;\nRb b = 10k;\n"
                            "Jbe b = 10f/100*(EXP(V.b/25.9m) - 1);\n"
                            "Jce y = 10f*(EXP(V.b/25.9m) - EXP((V.b - V.y)/25.9m));\n"
                            "E2 a = -5;\nR2 a, d = 1k;\nJd d = 1E-14*(EXP(V.d/0.025) - 1);\n*END;\n";

// The parameters the check of the last of several points looked at, the
// base at the given voltage, y listed.
uint64_t WorkOfAListedPoint(double base, std::size_t& found)
{
    BuiltDatabase built(Circuit);
    EXPECT_TRUE(built.built) << built.Listing();
    auto& solved = built.db.SolvedVariables();
    const auto set = [&](const char* name, double value) {
        const int k = built.Variable(built.Resolve(name));
        EXPECT_GT(k, 0) << name;
        solved[static_cast<std::size_t>(k)].value = value;
    };
    set("s", 5.0);
    set("y", 5.0);
    set("b", base);
    set("a", -5.0);
    set("d", -5.0);
    DesiredVariable y;
    y.kind = ikVariable;
    y.index = built.Variable(built.Resolve("y"));
    // The tapes run from the third pass on; the first check maps the sites.
    for (int pass = 0; pass < 4; ++pass) {
        EXPECT_TRUE(built.db.EvaluateParameters()) << built.Listing();
        (void)built.db.FindSubstitutedValues({y}, true);
    }
    EXPECT_TRUE(built.db.EvaluateParameters());
    const uint64_t before = built.db.SubstitutionCheckWork();
    found = built.db.FindSubstitutedValues({y}, true).size();
    return built.db.SubstitutionCheckWork() - before;
}

}  // namespace

// The reversed junctions substitute at every pass; the check of a point looks
// at no parameter where each substitute is lost beside a constant or beside
// an EXP of some size, so that checking costs the circuit nothing per point.
// With the base reversed too, the other EXP is as small: the collector
// current is looked at, and found to move nothing listed.
TEST(SubstitutedValues, CheckLooksOnlyWhereASubstituteMayShow)
{
    const struct {
        double base;
        bool looks;
    } cases[] = {{0.0, false}, {0.3, false}, {-3.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        std::size_t found = 0;
        const uint64_t work = WorkOfAListedPoint(c.base, found);
        EXPECT_EQ(found, 0u);
        if (c.looks)
            EXPECT_GT(work, 0u);
        else
            EXPECT_EQ(work, 0u);
    }
}

// A row between accepted points forms only what its values read: a node
// alone reads its own value, a definition the nodes and definitions its code
// reads (those it reads first); a delay, which forms its output from its
// history at the row's own time, makes every row whole.
TEST(SubstitutedValues, RowsBetweenPointsReadOnlyWhatTheyList)
{
    const std::string circuit = "*SYSTEM;\nE1 s = 1;\nR1 s, y = 1k;\nC1 y = 1u;\nR2 y, z = 1k;\nC2 z = 1u;\n"
                                "p = 2*V.y + time;\nq = p*p;\nr = V.s;\n";
    BuiltDatabase built(circuit + "*END;\n");
    ASSERT_TRUE(built.built) << built.Listing();
    ASSERT_TRUE(built.db.EvaluateParameters());
    const auto listed = [&](const char* name) {
        const Instruction reference = built.db.ResolveIdentifier(built.Resolve(name), 0);
        DesiredVariable variable;
        variable.kind = reference.kind;
        variable.index = reference.value;
        return variable;
    };
    const auto variable = [&](const char* name) { return built.Variable(built.Resolve(name)) - 1; };
    const auto parameter = [&](const char* name) { return listed(name).index; };
    std::vector<int32_t> variables;
    std::vector<int32_t> parameters;
    ASSERT_TRUE(built.db.ListedValuesRead({listed("z")}, variables, parameters));
    EXPECT_EQ(variables, (std::vector<int32_t>{variable("z")}));
    EXPECT_TRUE(parameters.empty());
    ASSERT_TRUE(built.db.ListedValuesRead({listed("q")}, variables, parameters));
    EXPECT_EQ(variables, (std::vector<int32_t>{variable("y")}));
    ASSERT_LT(parameter("p"), parameter("q"));
    EXPECT_EQ(parameters, (std::vector<int32_t>{parameter("p"), parameter("q")}));
    ASSERT_TRUE(built.db.ListedValuesRead({listed("z"), listed("r")}, variables, parameters));
    EXPECT_EQ(variables.size(), 2u);
    EXPECT_EQ(parameters, (std::vector<int32_t>{parameter("r")}));

    BuiltDatabase delayed(circuit + "BX1 d = V.y AFTER 1m DEFAULT 0;\n*END;\n");
    ASSERT_TRUE(delayed.built) << delayed.Listing();
    ASSERT_TRUE(delayed.db.EvaluateParameters());
    EXPECT_FALSE(delayed.db.ListedValuesRead({listed("z")}, variables, parameters));
}
