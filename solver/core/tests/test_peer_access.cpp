// Values read and set by name for the peers, and MODIFY.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "language/SectionCommands.h"
#include "solver/core/tests/BuiltDatabase.h"

using namespace qor_solver;
using qor_solver::testing::BuiltDatabase;

namespace {

// Solved variables: nodes in, a, b and the through variable of E1 (R2 and R3
// become conductances, R1 is written in series terms and stays a resistor).
const char* const kProblem = R"(*:peer access
*SYSTEM;
E1 in = 1;
R1 in, a = 1k;
R2 a, b = 1k;
C1 b = 1u;
R3 b = 2k;
k = 1;
one = 1;
w = a * 2;
*TR;
MODIFY k = 7, temp = 40;
MODIFY one = k + 1;
*END;
)";

std::string SetError(CSolverDatabase& db, const std::string& name, double value)
{
    try {
        db.SetValueByName(name, value);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "<set>";
}

TEST(PeerAccess, GetValueByName)
{
    BuiltDatabase b(kProblem);
    ASSERT_TRUE(b.built) << b.Listing();
    ASSERT_TRUE(b.db.EvaluateParameters());
    b.db.TimeRef() = 2.5;
    b.db.GetSolvedVariable(b.Variable(b.Resolve("a")) - 1).value = 0.25;

    const struct {
        const char* name;
        double value;
    } rows[] = {
        {"time", 2.5}, {"TIME", 2.5}, {"a", 0.25}, {"k", 1.0}, {"R1", 1000.0}, {"R3", 2000.0},
        {"nothing", UnsetValue}, {"", UnsetValue},
    };
    for (const auto& row : rows)
        EXPECT_EQ(b.db.GetValueByName(row.name), row.value) << row.name;
    EXPECT_EQ(UnsetValue, -1.2341234e122);
}

TEST(PeerAccess, SetValueByNameRefusesWhatIsNoConstantItem)
{
    BuiltDatabase b(kProblem);
    ASSERT_TRUE(b.built) << b.Listing();
    const struct {
        const char* name;
        const char* text;
    } rows[] = {
        {"a", "Cannot set value to symbol 'a': 'a' is of type solved variable; node across variable"},
        {"nothing", "Cannot set value to symbol 'nothing': 'nothing' is an invalid indentifier"},
        {"time", "Cannot set value to symbol 'time': 'time' is of type "},
        {"w", "Cannot set value to secondary variable 'w', which is not constant"},
    };
    for (const auto& row : rows) {
        const std::string text = SetError(b.db, row.name, 3.0);
        EXPECT_EQ(text.substr(0, std::string(row.text).size()), row.text) << row.name;
    }
    // The kind's description follows " is of type ".
    const std::string timeText = SetError(b.db, "time", 3.0);
    EXPECT_GT(timeText.size(), std::string("Cannot set value to symbol 'time': 'time' is of type ").size());
}

TEST(PeerAccess, SetValueByNameKeepsTheSharedConstants)
{
    BuiltDatabase b(kProblem);
    ASSERT_TRUE(b.built) << b.Listing();
    const std::vector<Instruction> specials(b.db.Instructions().begin(), b.db.Instructions().begin() + 9);

    // k and one were both written as 1: setting k must leave one at 1.
    EXPECT_TRUE(b.db.SetValueByName("k", 5.0));
    ASSERT_TRUE(b.db.EvaluateParameters());
    EXPECT_EQ(b.db.GetValueByName("k"), 5.0);
    EXPECT_EQ(b.db.GetValueByName("one"), 1.0);
    EXPECT_EQ(std::vector<Instruction>(b.db.Instructions().begin(), b.db.Instructions().begin() + 9), specials);

    // The same number twice takes one pool entry.
    EXPECT_TRUE(b.db.SetValueByName("k", 123.5));
    const std::size_t pool = b.db.Constants().size();
    EXPECT_TRUE(b.db.SetValueByName("one", 123.5));
    EXPECT_EQ(b.db.Constants().size(), pool);

    // R3 became a conductance: its resistance changes, the conductance keeps
    // the value computed at build time.
    EXPECT_TRUE(b.db.SetValueByName("R3", 4000.0));
    ASSERT_TRUE(b.db.EvaluateParameters());
    EXPECT_EQ(b.db.GetValueByName("R3"), 4000.0);
    const DbElement& r3 = b.db.Elements()[static_cast<std::size_t>(b.db.FindElement(b.Resolve("R3"), 0))];
    EXPECT_EQ(b.db.Parameters()[static_cast<std::size_t>(r3.valueParameter)].value, 0.0005);
}

TEST(PeerAccess, VariableNamesAndPrimaries)
{
    BuiltDatabase b(kProblem);
    ASSERT_TRUE(b.built) << b.Listing();
    ASSERT_TRUE(b.db.EvaluateParameters());
    const int n = b.db.GetSolvedVariableCount();
    for (int k = 0; k < n; ++k) {
        DbSolvedVariable& v = b.db.GetSolvedVariable(k);
        v.value = k + 1;
        v.derivative = 0.5;
        v.correction = -0.25;
        v.tolerance = 1e-3;
    }
    // The solved variables first, then the named parameters; the conductances
    // that stand for R2 and R3 have no name.
    const std::vector<std::string> names{"in:p:1",      "a:p:2",       "b:p:3",       "I.E1:p:4",
                                         "E1:s:1",      "R1:s:1e+003", "R2:s:1e+003", "C1:s:1e-006",
                                         "R3:s:2e+003", "k:s:1",       "one:s:1",     "w:s:0"};
    EXPECT_EQ(b.db.GetVariableNames(), names);

    const std::vector<std::string> primaries = b.db.GetPrimaries();
    ASSERT_EQ(primaries.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(primaries[1], "a:2:0.5:2.25:0.25:1e-003");
}

TEST(PeerAccess, ModifyFixesParametersAndTheTemperature)
{
    BuiltDatabase b(kProblem);
    ASSERT_TRUE(b.built) << b.Listing();
    for (const CSectionCommand* command : b.problem->commands)
        if (command->kind == ckModify)
            for (const InitRecord* record : static_cast<const CInitCommand&>(*command).items)
                b.db.ModifyParameter(*record);
    EXPECT_EQ(b.db.TemperatureRef(), 40.0);
    EXPECT_EQ(b.db.GetValueByName("k"), 7.0);
    // one = k + 1 was evaluated once, when k was 7, and no longer follows k.
    EXPECT_EQ(b.db.GetValueByName("one"), 8.0);
    ASSERT_TRUE(b.db.EvaluateParameters());
    EXPECT_EQ(b.db.GetValueByName("k"), 7.0);
    EXPECT_EQ(b.db.GetValueByName("one"), 8.0);
}

// Two coupled coils, M = SQRT(4m * 1m) * K.
const char* const kCoupled = R"(*:coupled coils
*SYSTEM;
num / POLY / 1;
E1 a = 1;
R1 a, b = 1;
L1 b = 4m;
L2 c = 1m;
R2 c = 1;
K1 L1 - L2 = 0.25;
k = 1;
*TR;
MODIFY k = 0.5;
*END;
)";

// A K coupling is set by its factor, by a peer and by MODIFY alike; M keeps
// following the inductances.
TEST(PeerAccess, CouplingFactorIsSetAsAFactor)
{
    BuiltDatabase b(kCoupled);
    ASSERT_TRUE(b.built) << b.Listing();
    ASSERT_TRUE(b.db.EvaluateParameters());
    EXPECT_DOUBLE_EQ(b.db.GetValueByName("K1"), 0.0005);

    EXPECT_TRUE(b.db.SetValueByName("K1", 0.75));
    EXPECT_DOUBLE_EQ(b.db.GetValueByName("K1"), 0.0015);
    ASSERT_TRUE(b.db.EvaluateParameters());
    EXPECT_DOUBLE_EQ(b.db.GetValueByName("K1"), 0.0015);

    // The MODIFY entry written for k, applied to K1.
    const auto& modify = static_cast<const CInitCommand&>(*b.problem->commands.back());
    ASSERT_EQ(modify.kind, ckModify);
    InitRecord entry = *modify.items.front();
    entry.variable = b.Resolve("K1");
    b.db.ModifyParameter(entry);
    ASSERT_TRUE(b.db.EvaluateParameters());
    EXPECT_DOUBLE_EQ(b.db.GetValueByName("K1"), 0.001);

    // No physical coupling has a factor beyond 1; M stays as it was.
    EXPECT_EQ(SetError(b.db, "K1", -1.5), "The coupling factor of 'K1' is -1.5; its magnitude cannot exceed 1");
    EXPECT_DOUBLE_EQ(b.db.GetValueByName("K1"), 0.001);
}

// A name without a value of its own reads as nothing, and no value read
// writes to the process's standard output, which may be a peer's pipe.
TEST(PeerAccess, ValuelessNamesReadNothingAndPrintNothing)
{
    BuiltDatabase b(kCoupled);
    ASSERT_TRUE(b.built) << b.Listing();
    ::testing::internal::CaptureStdout();
    const double function = b.db.GetValueByName("num");
    const double none = b.db.GetValueRef({});
    const double operatorFunction = b.db.GetValueRef({ikOperatorFunction, 0});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(function, UnsetValue);
    EXPECT_EQ(none, 0.0);
    EXPECT_EQ(operatorFunction, 0.0);
}

}  // namespace
