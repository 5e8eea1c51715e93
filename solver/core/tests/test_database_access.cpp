// Value references of the equation database: what identifiers resolve to,
// the values and names of references, and the peers' access by symbol.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver/core/tests/BuiltDatabase.h"

using namespace qor_solver;
using qor_solver::testing::BuiltDatabase;

namespace {

// R1 becomes a conductance whose current is computed from node values, while R2 keeps its current
// as a solved variable, so the tests have one resistor of each form. R2 takes its value from P,
// which the parameter test changes. The functions are num, den and f in that order, which makes f
// number 2 in the name tests.
const char* const kCircuit = "*SYSTEM;\n"
                             "E1 a = 1;\n"
                             "R1 a, b = 2k;\n"
                             "L1 b, c = 1m;\n"
                             "C1 c = 1u;\n"
                             "G1 c = 0.5;\n"
                             "J1 c = 1m;\n"
                             "P = 3;\n"
                             "R2 c, d = P;\n"
                             "C2 d, 1 = 2u;\n"
                             "C3 1 = 1u;\n"
                             "EVENT ev = time > 1;\n"
                             "INTERVAL iv = 1;\n"
                             "num / POLY / 1;\n"
                             "den / POLY / 1, 1;\n"
                             "BT1 y = 1 * num / den (a);\n"
                             "f / POLY / 1, 2;\n"
                             "*PZ;\n"
                             "TRAN H = V.C1 / E1;\n"
                             "RUN;\n"
                             "*END;\n";

// Each test gets a freshly built database, so a test may overwrite values or even break terminals
// without affecting the others.
class DatabaseAccess : public ::testing::Test {
protected:
    DatabaseAccess() : b(kCircuit) {}

    int Element(const char* name) const { return b.db.FindElement(b.Resolve(name), 0); }
    // Gives the index of the solved variable that holds the element's current, -1 when the element
    // has none.
    int Through(const char* name) { return b.db.GetElement(Element(name)).throughVariable; }
    int Node(const char* name) const { return b.Variable(b.Resolve(name)); }
    int Parameter(const char* name) const { return b.db.FindParameter(b.Resolve(name), 0); }
    // Returns the record itself, so tests write values straight into the solution.
    DbSolvedVariable& Solved(int index) { return b.db.GetNodeRecord(index); }

    BuiltDatabase b;
};

TEST_F(DatabaseAccess, ResolveIdentifierByKind)
{
    // A failed build prints its listing, which holds the messages that explain it.
    ASSERT_TRUE(b.built) << b.Listing();
    const int r1 = Element("R1");
    const int c1 = Element("C1");
    const int l1 = Through("L1");
    const int a = Node("a");
    struct Row {
        SymbolRef symbol;
        Instruction expected;
    };
    // Kinds 21 to 26 are the complex quantities of a solved variable and 32 to 37 those of an
    // element's voltage, in the order magnitude to imaginary part. A block state and an interval
    // resolve to no reference at all, {-1, -1}, while a node index beyond the table keeps its kind
    // and gets index -1. Currents resolve in two ways: to the solved variable where there is one,
    // as for R2 and L1, otherwise to a reference computed from the element.
    const Row rows[] = {
        {b.Resolve("0"), {ikVariable, 0}},
        {b.Resolve("time"), {ikTime, -1}},
        {b.Resolve("freq"), {ikFrequency, -1}},
        {b.Resolve("temp"), {ikTemperature, -1}},
        {b.Resolve("BT1.x0"), {-1, -1}},
        {b.Resolve("iv"), {-1, -1}},
        {b.Resolve("a"), {ikVariable, a}},
        {b.Resolve("VD.a"), {ikVariableDerivative, a}},
        {b.Resolve("MOD.a"), {21, a}},
        {b.Resolve("IM.a"), {26, a}},
        {b.Resolve("P"), {ikParameter, Parameter("P")}},
        {b.Resolve("L1"), {ikParameter, Parameter("L1")}},
        // The converted resistor is still named by its resistance.
        {b.Resolve("R1"), {ikParameter, b.db.GetElement(r1).resistanceParameter}},
        {b.Resolve("I.R1"), {ikElementThrough, r1}},
        {b.Resolve("I.R2"), {ikVariable, Through("R2")}},
        {b.Resolve("I.L1"), {ikVariable, l1}},
        {b.Resolve("ID.L1"), {ikVariableDerivative, l1}},
        {b.Resolve("DB.I.L1"), {22, l1}},
        {b.Resolve("I.C1"), {ikElementThrough, c1}},
        {b.Resolve("V.C1"), {ikElementAcross, c1}},
        {b.Resolve("VD.C1"), {ikElementAcrossDerivative, c1}},
        {b.Resolve("MOD.V.C1"), {32, c1}},
        {b.Resolve("IM.V.C1"), {37, c1}},
        {b.Resolve("ev"), {ikEvent, b.db.FindEvent(b.Resolve("ev"), 0)}},
        {SymbolRef(skOperatorFunction, 0), {8, 0}},
        {SymbolRef(skOperatorFunctionMod, 0), {10, 0}},
        {SymbolRef(skOperatorFunctionSlo, 0), {17, 0}},
        {SymbolRef(skNode, 99), {ikVariable, -1}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(b.db.ResolveIdentifier(row.symbol, 0), row.expected)
            << row.symbol.kind << " " << row.symbol.index << " " << row.symbol.extra;
    // The table row compares with FindEvent, so a search failing on both sides would pass there;
    // the fixed index rules that out.
    EXPECT_EQ(b.db.ResolveIdentifier(b.Resolve("ev"), 0).value, 0);

    // A constant of the parse tree is found or appended in the pool.
    const std::vector<double>& constants = b.System().constants;
    // Without constants the loop below would check nothing.
    ASSERT_FALSE(constants.empty());
    for (int k = 0; k < static_cast<int>(constants.size()); ++k) {
        const Instruction constant = b.db.ResolveIdentifier(SymbolRef(skConstant, k), 0);
        ASSERT_EQ(constant.kind, ikConstant);
        // Values are compared rather than indexes, because the pool has its own numbering, apart
        // from the parse tree's.
        EXPECT_EQ(b.db.Constants()[static_cast<std::size_t>(constant.value)], constants[static_cast<std::size_t>(k)]);
    }
}

TEST_F(DatabaseAccess, ValuesOfElementReferences)
{
    ASSERT_TRUE(b.built) << b.Listing();
    const int a = Node("a"), bNode = Node("b"), c = Node("c");
    // The numbers are chosen so that the formulas give different results: the nodes of L1 differ
    // by 2, whereas L i' is 0.00025, so a voltage taken from the wrong source shows up.
    Solved(a).value = 5.0;
    Solved(bNode).value = 3.0;
    Solved(c).value = 1.0;
    Solved(a).derivative = 10.0;
    Solved(bNode).derivative = 4.0;
    Solved(c).derivative = 2.0;
    Solved(Through("L1")).value = 0.5;
    Solved(Through("L1")).derivative = 0.25;
    Solved(Through("R2")).value = 0.125;
    // For a converted resistor valueParameter holds 1/R; the resistance itself stays in
    // resistanceParameter.
    const double conductance = b.db.GetParameterValue(b.db.GetElement(Element("R1")).valueParameter);
    EXPECT_EQ(conductance, 1.0 / 2000.0);

    struct Row {
        int kind;
        const char* element;
        double expected;
    };
    // Elements with a solved current get their voltage from the branch relation, and the
    // derivative kind returns that same voltage for them. C1 works from its nodes, so its two
    // kinds differ: 1 and 2. The through kind of L1 gives 0, since its current is read as a solved
    // variable instead.
    const Row rows[] = {
        {ikElementAcross, "R1", 2.0},                  // a converted resistor: Va - Vb
        {ikElementThrough, "R1", conductance * 2.0},   // G (Va - Vb)
        {ikElementAcross, "R2", 3.0 * 0.125},          // R i
        {ikElementAcrossDerivative, "R2", 3.0 * 0.125},
        {ikElementAcross, "L1", 1e-3 * 0.25},          // L i'
        {ikElementAcrossDerivative, "L1", 1e-3 * 0.25},
        {ikElementAcross, "E1", 1.0},
        {ikElementAcrossDerivative, "E1", 1.0},
        {ikElementAcross, "C1", 1.0},
        {ikElementAcrossDerivative, "C1", 2.0},
        {ikElementThrough, "C1", 1e-6 * 2.0},          // C (Va' - Vb')
        {ikElementThrough, "G1", 0.5 * 1.0},
        {ikElementThrough, "J1", 1e-3},
        {ikElementThrough, "L1", 0.0},
    };
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(b.db.GetValueRef({row.kind, Element(row.element)}), row.expected)
            << row.kind << " " << row.element;

    // A capacitor with an initial condition shows it as its voltage.
    b.db.AddInitialCondition({20, Element("C1"), 7.0});
    // The node difference alone would give 1; the condition replaces the voltage but not the
    // derivative, which still comes from the nodes.
    EXPECT_EQ(b.db.GetValueRef({ikElementAcross, Element("C1")}), 7.0);
    EXPECT_EQ(b.db.GetValueRef({ikElementAcrossDerivative, Element("C1")}), 2.0);
    b.db.ClearInitialConditions();

    // A terminal that is none (-1) reads 0, never a table entry.
    b.db.GetElement(Element("G1")).secondNode = -1;
    // The missing terminal counts as 0, so the voltage is c's value, 1. With both terminals gone
    // the current is 0.5 * 0.
    EXPECT_EQ(b.db.GetValueRef({ikElementAcross, Element("G1")}), 1.0);
    b.db.GetElement(Element("G1")).firstNode = -1;
    EXPECT_EQ(b.db.GetValueRef({ikElementThrough, Element("G1")}), 0.0);
    // L i' needs the solved current, so without one the voltage is 0 rather than the node
    // difference.
    b.db.GetElement(Element("L1")).throughVariable = -1;
    EXPECT_EQ(b.db.GetValueRef({ikElementAcross, Element("L1")}), 0.0);
    // Index -1 is what an unresolved reference carries, so it has to be caught for each of these
    // kinds before a table is indexed.
    for (const Instruction unresolved : {Instruction{ikVariable, -1}, Instruction{ikParameter, -1},
                                         Instruction{ikElementAcross, -1}, Instruction{ikEvent, -1}})
        EXPECT_EQ(b.db.GetValueRef(unresolved), 0.0) << unresolved.kind;
}

TEST_F(DatabaseAccess, ValuesOfOtherReferences)
{
    ASSERT_TRUE(b.built) << b.Listing();
    const int a = Node("a");
    Solved(a).value = 5.0;
    Solved(a).derivative = -1.0;
    // Parts 3 and 4 give magnitude 5 and can be told apart from each other in the rows below.
    Solved(a).re = 3.0;
    Solved(a).im = 4.0;
    Solved(Node("c")).re = 1.0;
    b.db.TimeRef() = 0.25;
    b.db.GetFrequencyRef() = 50.0;
    struct Row {
        Instruction reference;
        double expected;
    };
    // The event reads 1e300 here, where no analysis has run. The reference variable reads 0, and
    // the temperature of 300 is the value present after the build, not one set by this test.
    const Row rows[] = {
        {{ikConstant, ConstantOne}, 1.0},
        {{ikVariable, a}, 5.0},
        {{ikVariableDerivative, a}, -1.0},
        {{ikVariable, 0}, 0.0},
        {{21, a}, 5.0},
        {{25, a}, 3.0},
        {{26, a}, 4.0},
        {{36, Element("C1")}, 1.0},
        {{ikParameter, Parameter("P")}, 3.0},
        {{ikEvent, 0}, 1e300},
        {{ikTime, -1}, 0.25},
        {{ikFrequency, -1}, 50.0},
        {{ikTemperature, -1}, 300.0},
        {{29, 0}, 0.0},  // no value kind
    };
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(b.db.GetValueRef(row.reference), row.expected) << row.reference.kind;
}

TEST_F(DatabaseAccess, NamesOfReferences)
{
    ASSERT_TRUE(b.built) << b.Listing();
    const int a = Node("a");
    const int l1 = Through("L1");
    const int one = Node("1");
    const int c1 = Element("C1");
    struct Row {
        Instruction reference;
        const char* name;
    };
    // A node with a numeric name gets the prefix V., so that it can't be mistaken for a number.
    // R1's name belongs to its resistance; the conductance made from it has none and shows "?".
    // Unknown kinds and indexes beyond a table give "?" as well.
    const Row rows[] = {
        {{ikVariable, a}, "a"},
        {{ikVariableDerivative, a}, "VD.a"},
        {{ikVariable, 0}, "V.0"},
        {{ikVariable, one}, "V.1"},
        {{ikVariable, l1}, "I.L1"},
        {{ikVariableDerivative, l1}, "ID.L1"},
        {{21, a}, "MOD.a"},
        {{22, a}, "DB.a"},
        {{26, l1}, "IM.I.L1"},
        {{ikParameter, Parameter("P")}, "P"},
        {{ikParameter, b.db.GetElement(Element("R1")).resistanceParameter}, "R1"},
        {{ikParameter, b.db.GetElement(Element("R1")).valueParameter}, "?"},
        {{ikEvent, 0}, "ev"},
        {{ikElementAcross, c1}, "V.C1"},
        {{ikElementAcrossDerivative, c1}, "VD.C1"},
        {{32, c1}, "MOD.V.C1"},
        {{37, c1}, "IM.V.C1"},
        {{ikElementThrough, Element("R1")}, "I.R1"},
        {{ikTime, -1}, "TIME"},
        {{ikFrequency, -1}, "FREQ"},
        {{ikTemperature, -1}, "TEMP"},
        {{8, 0}, "H"},
        {{9, 0}, "STEP.H"},
        {{17, 0}, "SLO.H"},
        {{ikUserFunction, 2}, "f"},
        {{ikUserFunctionSlope, 2}, "VD.f"},
        {{ikTable3DSlopeX, 2}, "VDX.f"},
        {{29, 0}, "?"},
        {{ikVariable, 999}, "?"},
        {{-1, -1}, "?"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(b.db.GetReferenceName(row.reference), row.name) << row.reference.kind << " " << row.reference.value;
    // The quantity prefix goes outside the derivative prefix; with -1 as the last argument, as for
    // the state below, there is no quantity prefix.
    EXPECT_EQ(b.db.GetVariableName(a, 1, 9), "DB.VD.a");
    // The state variable of the transfer block.
    const int state = b.db.GetBlock(b.db.FindBlock(b.Resolve("BT1"), 0)).firstState;
    // Index 0 is the reference variable, so a real state has to lie above it.
    ASSERT_GT(state, 0);
    EXPECT_EQ(b.db.GetVariableName(state, 0, -1), "BT1.x0");
    EXPECT_EQ(b.db.GetEntityName(b.Resolve("R1")), "R1");
    EXPECT_EQ(b.db.GetEntityName(SymbolRef(-1, -1)), "?");
}

TEST_F(DatabaseAccess, LineWidthIsWprintRounded)
{
    for (const auto& [wprint, width] : {std::pair{80.0, 80}, std::pair{79.5, 80}, std::pair{79.4, 79},
                                        std::pair{120.0, 120}, std::pair{1e300, 2147483647}}) {
        // Rounding goes to the nearest whole number, so 79.5 gives 80 and 79.4 gives 79. A value
        // beyond int's range has to be limited before the conversion, which C++ leaves undefined
        // for it.
        b.db.GetControlParameterRef(cpWprint) = wprint;
        EXPECT_EQ(b.db.GetLineWidth(), width) << wprint;
    }
}

TEST_F(DatabaseAccess, ParametersByTheirSymbol)
{
    ASSERT_TRUE(b.built) << b.Listing();
    const SymbolRef p = b.Resolve("P");
    EXPECT_EQ(b.db.GetParameter(p), 3.0);
    // Setting a value also cuts the parameter from its expression by storing -1, and returns the
    // table entry itself, not a copy.
    DbParameter& set = b.db.SetParameter(p, 5.0);
    EXPECT_EQ(&set, &b.db.Parameters()[static_cast<std::size_t>(Parameter("P"))]);
    EXPECT_EQ(set.expression, -1);
    // With the expression still in place, this pass would compute P as 3 again.
    EXPECT_TRUE(b.db.EvaluateParameters());
    EXPECT_EQ(b.db.GetParameter(p), 5.0);
    // R2's value follows P no more: P is a fixed value now.
    EXPECT_EQ(b.db.GetParameterValue(b.db.GetElement(Element("R2")).valueParameter), 5.0);
    // A symbol without a parameter gives UnsetValue instead of failing.
    EXPECT_EQ(b.db.GetParameter(SymbolRef(skDefinition, 99)), UnsetValue);
}

TEST_F(DatabaseAccess, WhereTheIndependentAndSweptValuesLive)
{
    ASSERT_TRUE(b.built) << b.Listing();
    b.db.SetIndependentVariable({ikTime, -1, b.Resolve("time"), 0, UnsetValue});
    // Addresses are compared, not values: whoever steps the variable writes through this
    // reference, so it has to be the very storage that evaluation reads.
    EXPECT_EQ(&b.db.GetIndependentVariableValueRef(), &b.db.TimeRef());
    b.db.SetIndependentVariable({ikTemperature, -1, b.Resolve("temp"), 0, UnsetValue});
    EXPECT_EQ(&b.db.GetIndependentVariableValueRef(), &b.db.TemperatureRef());
    b.db.SetIndependentVariable({ikParameter, Parameter("P"), b.Resolve("P"), 0, UnsetValue});
    EXPECT_EQ(&b.db.GetIndependentVariableValueRef(), &b.db.Parameters()[static_cast<std::size_t>(Parameter("P"))].value);
    EXPECT_EQ(b.db.GetIndependentVariable().index, Parameter("P"));

    b.db.SetSweepParameter({ikFrequency, -1, b.Resolve("freq"), 0, UnsetValue});
    EXPECT_EQ(&b.db.GetSweepParameterValueRef(), &b.db.GetFrequencyRef());
    // No swept parameter: its value lives nowhere that matters.
    b.db.SetSweepParameter({-1, -1, SymbolRef(), 0, UnsetValue});
    // The write has to be harmless, so time and P are checked to be untouched after it.
    b.db.GetSweepParameterValueRef() = 9.0;
    EXPECT_EQ(b.db.TimeRef(), 0.0);
    EXPECT_EQ(b.db.GetParameter(b.Resolve("P")), 3.0);
}

TEST_F(DatabaseAccess, SolvedStatesRoundTrip)
{
    ASSERT_TRUE(b.built) << b.Listing();
    // This is a copy; changing it has no effect on the database until SetSolvedStates puts it
    // back.
    std::vector<DbSolvedVariable> states = b.db.GetSolvedStates();
    ASSERT_EQ(static_cast<int>(states.size()), b.db.GetSolvedVariableCount());
    EXPECT_EQ(states[0].symbol, b.db.GetSolvedVariable(0).symbol);
    // Each record gets a value of its own, so a shifted or skipped one would be noticed.
    for (std::size_t k = 0; k < states.size(); ++k)
        states[k].value = static_cast<double>(k) + 0.5;
    b.db.SetSolvedStates(states);
    for (int k = 0; k < b.db.GetSolvedVariableCount(); ++k)
        EXPECT_EQ(b.db.GetSolvedVariable(k).value, k + 0.5);
    // The restored table holds 0.5 in record 0, yet the node record of the reference still reads
    // 0, so restoring states can't move the reference away from zero.
    EXPECT_EQ(b.db.GetNodeRecord(0).value, 0.0);
}

}  // namespace
