/*
 * Checks how circuit elements, couplings and blocks turn into terms of a linear system, where a
 * term adds one coefficient at one column and row. A table of small hand-made databases is
 * compared with the exact list of terms, including the order in which they were added; further
 * tests follow the column chains, the events and parameters that formulation creates, and the
 * states of transfer blocks. Hand-made databases are filled first and formulated afterwards,
 * because numbering depends on what was added before. The second group builds databases from
 * problem texts and compares mostly numeric values, found through resolved names instead of fixed
 * indices.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "solver/core/Formulation.h"
#include "solver/core/tests/BuiltDatabase.h"
#include "solver/core/tests/HandBuiltDatabase.h"

using namespace qor_solver;
using qor_solver::testing::HandBuiltDatabase;

namespace {

// One row of the table test. The expected strings contain raw variable and parameter numbers, so
// changing the order of the calls inside a build function changes the expected terms too.
struct FormulationCase {
    const char* name;
    // Only fills the database; the test calls Formulate itself afterwards.
    std::function<void(HandBuiltDatabase&)> build;
    // Column 0 and row 0 belong to the reference node. The lowest bit of kind is the sign, 0 for
    // plus and 1 for minus, and kinds 2 and 3 act on the derivative. In the right-hand column,
    // kinds 8 and 9 multiply the coefficient by the variable given as extra, and 24 and 25 by its
    // derivative. The right-hand side is the negated residual, so these terms have the opposite
    // sign to their matrix partners.
    std::vector<std::string> terms;  // (column,row,kind,coefficient[,extra]) in the order added
};

// Parameters are numbered from 9 (after the special constants; 2 is ONE);
// the right-hand side is the column after the last solved variable.
const std::vector<FormulationCase> kCases = {
    {"resistor between two nodes",
     [](HandBuiltDatabase& h) {
         // Numbers a = 1, b = 2, r = 3, so the right-hand side is column 4 and the resistance is
         // parameter 9. Row 3 then reads -Va + Vb + R·I = 0, while column 3 puts the current into
         // row 1 with plus and into row 2 with minus.
         const int a = h.Variable(), b = h.Variable(), r = h.Variable();
         h.Element(etR, a, b, h.Parameter(100.0), r);
     },
     {"(1,3,1,2)", "(2,3,0,2)", "(4,3,8,2,1)", "(4,3,9,2,2)", "(3,1,0,2)", "(3,2,1,2)", "(4,1,9,2,3)",
      "(4,2,8,2,3)", "(3,3,0,9)", "(4,3,9,9,3)"}},
    {"resistor to the reference node drops the extra-0 term",
     [](HandBuiltDatabase& h) {
         // Terms in column 0 and row 0 are still recorded. What disappears is the right-hand term
         // that would multiply the reference node's own value, so nine terms remain of the ten of
         // the previous case.
         const int a = h.Variable(), r = h.Variable();
         h.Element(etR, a, 0, h.Parameter(100.0), r);
     },
     {"(1,2,1,2)", "(0,2,0,2)", "(3,2,8,2,1)", "(2,1,0,2)", "(2,0,1,2)", "(3,1,9,2,2)", "(3,0,8,2,2)",
      "(2,2,0,9)", "(3,2,9,9,2)"}},
    {"inductor: derivative term and residual kind 25",
     [](HandBuiltDatabase& h) {
         // Differs from the resistor only in the last pair: kind 2 replaces 0 in the matrix and 25
         // replaces 9 on the right, because the current enters through its derivative.
         const int a = h.Variable(), r = h.Variable();
         h.Element(etL, a, 0, h.Parameter(1e-3), r);
     },
     {"(1,2,1,2)", "(0,2,0,2)", "(3,2,8,2,1)", "(2,1,0,2)", "(2,0,1,2)", "(3,1,9,2,2)", "(3,0,8,2,2)",
      "(2,2,2,9)", "(3,2,25,9,2)"}},
    {"capacitor to the reference node keeps six of eight terms",
     [](HandBuiltDatabase& h) { h.Element(etC, h.Variable(), 0, h.Parameter(1e-6)); },
     {"(1,1,2,9)", "(0,0,2,9)", "(1,0,3,9)", "(0,1,3,9)", "(2,1,25,9,1)", "(2,0,24,9,1)"}},
    {"conductance between two nodes",
     [](HandBuiltDatabase& h) {
         // There is no current variable, so the element writes straight into the two node
         // equations. Row 1 gets G·Va - G·Vb, and row 2 gets the same with opposite signs.
         const int a = h.Variable(), b = h.Variable();
         h.Element(etG, a, b, h.Parameter(0.5));
     },
     {"(1,1,0,9)", "(2,2,0,9)", "(1,2,1,9)", "(2,1,1,9)", "(3,1,9,9,1)", "(3,1,8,9,2)", "(3,2,9,9,2)",
      "(3,2,8,9,1)"}},
    {"voltage source",
     [](HandBuiltDatabase& h) {
         // The source value multiplies no unknown, so it appears only on the right, as (3,2,1,9).
         // Together with (3,2,8,2,1) this gives Va - E there, the negated residual of -Va + E = 0.
         const int a = h.Variable(), r = h.Variable();
         h.Element(etE, a, 0, h.Parameter(10.0), r);
     },
     {"(1,2,1,2)", "(0,2,0,2)", "(3,2,8,2,1)", "(2,1,0,2)", "(2,0,1,2)", "(3,1,9,2,2)", "(3,0,8,2,2)",
      "(3,2,1,9)"}},
    {"operational amplifier: no incidence in its own equation",
     [](HandBuiltDatabase& h) {
         // The current r = 3 enters the equations of both nodes, but row 3 gets nothing except the
         // negated parameter on the right. The node voltages are absent from that row.
         const int a = h.Variable(), b = h.Variable(), r = h.Variable();
         h.Element(etOA, a, b, h.Parameter(0.0), r);
     },
     {"(3,1,0,2)", "(3,2,1,2)", "(4,1,9,2,3)", "(4,2,8,2,3)", "(4,3,1,9)"}},
    {"ideal switch",
     [](HandBuiltDatabase& h) {
         // Row 3 is c·(Va - Vb) + n·I = 0, with the condition c as parameter 9 and its negation n
         // as parameter 10, which formulation adds. With c = 1 and n = 0 the voltages are equal;
         // with c = 0 and n = 1 the current is zero.
         const int a = h.Variable(), b = h.Variable(), r = h.Variable();
         h.Element(etS, a, b, h.Parameter(1.0), r);
     },
     {"(3,1,0,2)", "(3,2,1,2)", "(4,1,9,2,3)", "(4,2,8,2,3)", "(1,3,0,9)", "(2,3,1,9)", "(3,3,0,10)",
      "(4,3,9,9,1)", "(4,3,8,9,2)", "(4,3,9,10,3)"}},
    {"current source",
     [](HandBuiltDatabase& h) {
         // Without a current variable the right-hand side is column 3, and the source only adds
         // constants there: minus its value in row 1 and plus its value in row 2.
         const int a = h.Variable(), b = h.Variable();
         h.Element(etJ, a, b, h.Parameter(1.0));
     },
     {"(3,1,1,9)", "(3,2,0,9)"}},
    {"frequency-domain voltage source",
     [](HandBuiltDatabase& h) {
         const int a = h.Variable(), r = h.Variable();
         const int e = h.Element(etFE, a, 0, h.Parameter(2.0), r);
         // The phase becomes parameter 10, after the amplitude at 9. Formulation appends the two
         // products as 11 and 12, which is why the expected source terms refer to neither 9 nor
         // 10. The field must be set before formulation reads it.
         h.db.Elements()[static_cast<std::size_t>(e)].secondParameter = h.Parameter(0.5);
     },
     {"(1,2,1,2)", "(0,2,0,2)", "(3,2,8,2,1)", "(2,1,0,2)", "(2,0,1,2)", "(3,1,9,2,2)", "(3,0,8,2,2)",
      "(3,2,33,11)", "(3,2,37,12)"}},
    {"frequency-domain current source",
     [](HandBuiltDatabase& h) {
         const int a = h.Variable(), b = h.Variable();
         const int e = h.Element(etFJ, a, b, h.Parameter(2.0));
         // As with the plain current source, node a gets the minus kinds 33 and 37 and node b the
         // plus kinds 32 and 36, one for each of the two products.
         h.db.Elements()[static_cast<std::size_t>(e)].secondParameter = h.Parameter(0.5);
     },
     {"(3,1,33,11)", "(3,1,37,12)", "(3,2,32,11)", "(3,2,36,12)"}},
    {"element written in series adds only its own value",
     [](HandBuiltDatabase& h) {
         const int a = h.Variable(), b = h.Variable(), r = h.Variable();
         h.Element(etR, a, b, h.Parameter(1.0), r);
         // Shares the current r of the first resistor and has no nodes of its own, so it adds no
         // incidence. Row 3 ends up with parameters 9 and 10 on the same current, a total
         // resistance of 1 + 2 = 3.
         h.Element(etR, -1, -1, h.Parameter(2.0), r, true);
     },
     {"(1,3,1,2)", "(2,3,0,2)", "(4,3,8,2,1)", "(4,3,9,2,2)", "(3,1,0,2)", "(3,2,1,2)", "(4,1,9,2,3)",
      "(4,2,8,2,3)", "(3,3,0,9)", "(4,3,9,9,3)", "(3,3,0,10)", "(4,3,9,10,3)"}},
    {"inductive coupling",
     [](HandBuiltDatabase& h) {
         DbCoupling coupling;
         coupling.firstThrough = h.Variable();
         coupling.secondThrough = h.Variable();
         // The coupling is symmetric: each current's derivative, times parameter 9, enters the
         // equation of the other current. Column 1 therefore writes row 2 and column 2 writes row
         // 1.
         coupling.valueParameter = h.Parameter(1e-4);
         h.db.Couplings().push_back(coupling);
     },
     {"(1,2,2,9)", "(2,1,2,9)", "(3,1,25,9,2)", "(3,2,25,9,1)"}},
    {"BS block: -y + f = 0",
     [](HandBuiltDatabase& h) { h.Block(btBS, h.Variable(UsageDriven), h.Parameter(3.0)); },
     {"(1,1,1,2)", "(0,1,0,2)", "(2,1,8,2,1)", "(2,1,1,9)"}},
    {"BI block: -y' + f = 0",
     [](HandBuiltDatabase& h) { h.Block(btBI, h.Variable(UsageDriven), h.Parameter(3.0)); },
     {"(1,1,3,2)", "(0,1,2,2)", "(2,1,24,2,1)", "(2,1,1,9)"}},
    {"BD block: -y + df/dt = 0",
     [](HandBuiltDatabase& h) { h.Block(btBD, h.Variable(UsageDriven), h.Parameter(3.0)); },
     {"(1,1,1,2)", "(0,1,0,2)", "(2,1,8,2,1)", "(2,1,1,10)"}},
    {"BO block: f = 0",
     [](HandBuiltDatabase& h) { h.Block(btBO, h.Variable(UsageDriven), h.Parameter(3.0)); },
     {"(2,1,1,9)"}},
    {"a block on the reference node ends the block pass",
     [](HandBuiltDatabase& h) {
         // A block whose output is variable 0 stops the pass, so the valid block added after it
         // contributes nothing either and the expected list is empty.
         h.Block(btBS, 0, h.Parameter(3.0));
         h.Block(btBS, h.Variable(UsageDriven), h.Parameter(4.0));
     },
     {}},
    {"BT block without polynomials: K·u - y = 0",
     [](HandBuiltDatabase& h) {
         const int y = h.Variable(UsageDriven), u = h.Variable();
         DbBlock& block = h.db.Blocks()[static_cast<std::size_t>(h.Block(btBT, y, -1))];
         block.input = u;
         // The block writes the row of its output y = 1, with the input in column 2 and the gain
         // as parameter 9.
         block.gainParameter = h.Parameter(5.0);
     },
     {"(2,1,0,9)", "(3,1,9,9,2)", "(1,1,1,2)", "(3,1,8,2,1)"}},
    {"BT block 1/(1+s): K·u - x0 - x0' = 0, y - x0 = 0",
     [](HandBuiltDatabase& h) {
         const int y = h.Variable(UsageDriven), u = h.Variable();
         DbBlock& block = h.db.Blocks()[static_cast<std::size_t>(h.Block(btBT, y, -1))];
         block.input = u;
         block.gainParameter = h.Parameter(5.0);
         // The two coefficients become parameters 10 and 11. Degree 1 calls for one state, which
         // becomes variable 3 and moves the right-hand side to column 4. The input equation takes
         // the row of y, and the output equation takes the row of the state.
         block.denominator = h.Polynomial(2);
     },
     {"(2,1,0,9)", "(4,1,9,9,2)", "(3,1,1,10)", "(4,1,8,10,3)", "(3,1,3,11)", "(4,1,24,11,3)", "(1,3,0,2)",
      "(4,3,9,2,1)", "(3,3,1,2)", "(4,3,8,2,3)"}},
    {"BT block with a constant numerator uses its own state only",
     [](HandBuiltDatabase& h) {
         const int y = h.Variable(UsageDriven), u = h.Variable();
         DbBlock& block = h.db.Blocks()[static_cast<std::size_t>(h.Block(btBT, y, -1))];
         block.input = u;
         block.gainParameter = h.Parameter(5.0);
         // The single coefficient is parameter 10. One state is created even at degree 0: row 1
         // reads K·u - x0 = 0 and row 3 reads y - a0·x0 = 0.
         block.numerator = h.Polynomial(1);
     },
     {"(2,1,0,9)", "(4,1,9,9,2)", "(3,1,1,2)", "(4,1,8,2,3)", "(1,3,0,2)", "(4,3,9,2,1)", "(3,3,1,10)",
      "(4,3,8,10,3)"}},
    {"BT block (a0 + a1·s)/(b0 + b1·s + b2·s²)",
     [](HandBuiltDatabase& h) {
         const int y = h.Variable(UsageDriven), u = h.Variable();
         DbBlock& block = h.db.Blocks()[static_cast<std::size_t>(h.Block(btBT, y, -1))];
         block.input = u;
         block.gainParameter = h.Parameter(5.0);
         block.numerator = h.Polynomial(2);
         // The numerator holds parameters 10 and 11, the denominator 12 to 14, and the states are
         // variables 3 and 4. Row 1 is K·u - b0·x0 - b1·x1 - b2·x1' = 0, so the highest
         // coefficient acts on the last state's derivative. Row 3 is y - a0·x0 - a1·x1 = 0, and
         // row 4 links the states by x0' - x1 = 0.
         block.denominator = h.Polynomial(3);
     },
     {"(2,1,0,9)", "(5,1,9,9,2)", "(3,1,1,12)", "(5,1,8,12,3)", "(4,1,1,13)", "(5,1,8,13,4)", "(4,1,3,14)",
      "(5,1,24,14,4)", "(1,3,0,2)", "(5,3,9,2,1)", "(3,3,1,10)", "(5,3,8,10,3)", "(4,3,1,11)", "(5,3,8,11,4)",
      "(3,4,2,2)", "(5,4,25,2,3)", "(4,4,1,2)", "(5,4,8,2,4)"}},
    {"delay block: y equals its output parameter",
     [](HandBuiltDatabase& h) {
         DbDelay delay;
         delay.output = h.Variable(UsageDriven);
         // The input takes number 2 but appears in no expected term; the equation of y uses only
         // the output parameter.
         delay.input = h.Variable();
         delay.outputParameter = h.Parameter(0.0);
         h.db.Delays().push_back(delay);
     },
     {"(1,1,1,2)", "(0,1,0,2)", "(3,1,8,2,1)", "(3,1,1,9)"}},
    {"sample-and-hold block: y = w·u + h",
     [](HandBuiltDatabase& h) {
         DbSampleHold block;
         block.symbol = SymbolRef(skSampleHold, 0, 0, 0);
         block.output = h.Variable(UsageDriven);
         block.input = h.Variable();
         block.weightParameter = h.Parameter(0.0);
         // Both held fields share parameter 10, while the weight is 9. The equation is -y + w·u +
         // h = 0, so h appears only on the right, with a minus sign.
         block.heldParameter = block.heldParameter0 = h.Parameter(0.0);
         h.db.SampleHolds().push_back(block);
     },
     {"(1,1,1,2)", "(2,1,0,9)", "(0,1,0,2)", "(0,1,1,9)", "(3,1,8,2,1)", "(3,1,9,9,2)", "(3,1,1,10)"}},
};

}  // namespace

TEST(Formulation, TermsOfEachElementCouplingAndBlock)
{
    for (const FormulationCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh database for each case restarts the numbering that the expected strings rely on.
        HandBuiltDatabase h;
        c.build(h);
        h.Formulate();
        EXPECT_EQ(h.TermsInOrder(), c.terms);
    }
}

TEST(Formulation, ColumnsListTheirTermsNewestFirst)
{
    HandBuiltDatabase h;
    const int a = h.Variable(), b = h.Variable(), r = h.Variable();
    h.Element(etR, a, b, h.Parameter(100.0), r);
    h.Element(etG, a, b, h.Parameter(0.5));
    // The resistance is parameter 9 and the conductance 10, which lets the checks below tell the
    // two elements' terms apart.
    h.Formulate();
    // Column of node a: the resistor's incidence first, then the conductance's
    // two terms; the chain starts at the last one added.
    const std::vector<int> chain = h.Chain(a);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_GT(chain[0], chain[1]);
    EXPECT_GT(chain[1], chain[2]);
    EXPECT_EQ(h.db.Terms()[static_cast<std::size_t>(chain[2])].row, r);
    for (int t = 0; t < 2; ++t)
        EXPECT_EQ(h.db.Terms()[static_cast<std::size_t>(chain[static_cast<std::size_t>(t)])].coefficient, 10);
    // The solved variables include the reference node at index 0; the extra head is for the
    // right-hand column.
    EXPECT_EQ(h.db.TermHeads().size(), h.db.SolvedVariables().size() + 1);
}

TEST(Formulation, SwitchAddsItsEventAndNegatedCondition)
{
    HandBuiltDatabase h;
    const int a = h.Variable(), b = h.Variable(), r = h.Variable();
    const int v = h.Parameter(1.0);
    // Read before formulation, so that the negation can later be checked to refer to the switch's
    // own condition.
    const int condition = h.db.Parameters()[static_cast<std::size_t>(v)].expression;
    h.Element(etS, a, b, v, r);
    h.Formulate();
    ASSERT_EQ(h.db.Events().size(), 1u);
    const DbEvent& event = h.db.Events()[0];
    EXPECT_EQ(event.conditionParameter, v);
    EXPECT_EQ(event.symbol, SymbolRef(-1, -1, 0, 0));
    EXPECT_TRUE(event.unordered);
    EXPECT_EQ(event.time, 1e300);
    const DbParameter& negated = h.db.Parameters()[static_cast<std::size_t>(v) + 1];
    // Makes sure an instruction precedes the final one, because the index minus one is read below.
    ASSERT_GE(negated.expression, 1);
    EXPECT_EQ(h.db.Instructions()[static_cast<std::size_t>(negated.expression)], (Instruction{ikFunction, 23}));
    EXPECT_EQ(h.db.Instructions()[static_cast<std::size_t>(negated.expression) - 1],
              (Instruction{ikOperand, condition}));
}

TEST(Formulation, AcSourcePartsAreAmplitudeTimesCosineAndSine)
{
    HandBuiltDatabase h;
    const int a = h.Variable(), r = h.Variable();
    const int amplitude = h.Parameter(2.0);
    const int phase = h.Parameter(0.5);
    const int e = h.Element(etFE, a, 0, amplitude, r);
    h.db.Elements()[static_cast<std::size_t>(e)].secondParameter = phase;
    h.Formulate();
    const auto& parameters = h.db.Parameters();
    const auto& code = h.db.Instructions();
    const int phaseCode = parameters[static_cast<std::size_t>(phase)].expression;
    const int amplitudeCode = parameters[static_cast<std::size_t>(amplitude)].expression;
    // Two parameters are appended directly after the phase: the cosine product first, with
    // function 1, then the sine product, with function 0.
    for (const auto& [parameter, function] : {std::pair{phase + 1, 1}, std::pair{phase + 2, 0}}) {
        const int root = parameters[static_cast<std::size_t>(parameter)].expression;
        ASSERT_GE(root, 4);
        // An expression index points at its last instruction, and an operand names the instruction
        // whose result it takes. With root = 10 the phase is loaded at 6, the function is at 7,
        // and the operand at 8 refers to 7, which is root - 3. The product with the amplitude is
        // at 10.
        const std::vector<Instruction> expected = {
            {ikOperand, phaseCode}, {ikFunction, function}, {ikOperand, root - 3}, {ikOperand, amplitudeCode},
            {ikOperation, 2}};
        EXPECT_EQ(std::vector<Instruction>(code.begin() + root - 4, code.begin() + root + 1), expected);
    }
}

TEST(Formulation, TransferStatesFollowTheLargerDegree)
{
    HandBuiltDatabase h;
    const int y = h.Variable(UsageDriven), u = h.Variable();
    DbBlock& block = h.db.Blocks()[static_cast<std::size_t>(h.Block(btBT, y, -1))];
    block.symbol = SymbolRef(skBlock, 4, 2, 0);
    block.input = u;
    // The repetition multiplies the degree: 1 · 3 = 3 exceeds the denominator's 2, so three states
    // are needed.
    block.numerator = h.Polynomial(2, 3);  // degree 1, repeated 3 times
    block.denominator = h.Polynomial(3);   // degree 2
    // Runs only the step that creates the states, so the new variables can be checked without any
    // terms.
    h.db.CreateTransferFunctionStates();
    const auto& solved = h.db.SolvedVariables();
    // Index 0, y, u and three states make six entries, and the first state has index 3.
    ASSERT_EQ(solved.size(), 6u);
    EXPECT_EQ(h.db.Blocks()[0].firstState, 3);
    for (int k = 0; k < 3; ++k) {
        // The states carry the block's own symbol indices, 4 and 2, followed by the position of
        // the state.
        EXPECT_EQ(solved[static_cast<std::size_t>(3 + k)].symbol, SymbolRef(skBtState, 4, 2, k));
        EXPECT_EQ(solved[static_cast<std::size_t>(3 + k)].usage, 0);
    }
}

TEST(Formulation, HugeTransferOrderSaturatesWithAMessage)
{
    HandBuiltDatabase h;
    const int y = h.Variable(UsageDriven), u = h.Variable();
    DbBlock& block = h.db.Blocks()[static_cast<std::size_t>(h.Block(btBT, y, -1))];
    block.input = u;
    block.gainParameter = ConstantOne;
    // The product is 4294967294, which does not fit a 32-bit int, so the order has to be limited
    // without overflowing on the way.
    block.denominator = h.Polynomial(3, 2147483647);  // order 2·(2^31 - 1) as written
    h.Formulate();
    h.output.WriteText("");  // writes the pending message
    EXPECT_EQ(h.db.SolvedVariables().size(), 3u + MaxTransferOrder);
    EXPECT_NE(h.listing.str().find("The order of transfer block '?' is limited to 10000"), std::string::npos);
    // The reserved coefficients match the states: the highest one enters the
    // last state's derivative.
    const int last = 3 + MaxTransferOrder - 1;
    bool lastStateDerivative = false;
    // Looks for -x' of the last state in the equation of y. If the coefficients were cut off at a
    // different length than the states, this term would be missing or sit in another column.
    for (int t : h.Chain(last))
        lastStateDerivative |= h.db.Terms()[static_cast<std::size_t>(t)].row == y &&
                               h.db.Terms()[static_cast<std::size_t>(t)].kind == 3;
    EXPECT_TRUE(lastStateDerivative);
}

// ---- Built from problem texts ----

namespace {

using qor_solver::testing::BuiltDatabase;

// The terms of a column as (row, kind, coefficient value), newest first.
struct TermValue {
    int row;
    int kind;
    double value;
    friend bool operator==(const TermValue&, const TermValue&) = default;
};

// Follows the chain from the column's head through the next indices until a negative one,
// replacing parameter numbers with values so that expectations don't depend on numbering.
std::vector<TermValue> ColumnTerms(BuiltDatabase& b, int column)
{
    std::vector<TermValue> terms;
    for (int t = b.db.TermHeads()[static_cast<std::size_t>(column)]; t >= 0;
         t = b.db.Terms()[static_cast<std::size_t>(t)].next) {
        const EquationTerm& term = b.db.Terms()[static_cast<std::size_t>(t)];
        terms.push_back({term.row, term.kind, b.db.GetParameterValue(term.coefficient)});
    }
    return terms;
}

}  // namespace

TEST(FormulationBuilt, SourceDependsOnANodeThroughOneDerivativeParameter)
{
    // E2 depends on b without being connected to it, so any term of column b in the row of E2's
    // current comes from the dependency alone. The voltage of b is measured against the reference
    // node, giving +2 in column b and -2 in column 0.
    BuiltDatabase b("*SYSTEM;\nE1 b = 1;\nR1 b = 1;\nE2 a = 2 * b;\n*END;\n");
    ASSERT_TRUE(b.built);
    const int node = b.Variable(b.Resolve("b"));
    const int current = b.Variable(b.Resolve("I.E2"));
    ASSERT_GT(node, 0);
    ASSERT_GT(current, 0);
    std::vector<TermValue> inEquation;
    for (const TermValue& term : ColumnTerms(b, node))
        if (term.row == current)
            inEquation.push_back(term);
    EXPECT_EQ(inEquation, (std::vector<TermValue>{{current, 0, 2.0}}));
    // The reference node's column gets the second half of the pair.
    bool referencePart = false;
    for (const TermValue& term : ColumnTerms(b, 0))
        referencePart |= term == TermValue{current, 1, 2.0};
    EXPECT_TRUE(referencePart);
}

TEST(FormulationBuilt, BlockOutputNodeGetsNoElementTerms)
{
    // Node y is set by BS1, so its row holds the block's equation and must not also receive the
    // capacitor's current.
    BuiltDatabase b("*SYSTEM;\nE1 a = 1;\nR1 a, b = 1k;\nC1 b, y = 1u;\nBS1 y = 2 * b;\n*END;\n");
    ASSERT_TRUE(b.built);
    const int y = b.Variable(b.Resolve("y"));
    const int capacitor = b.db.FindParameter(b.Resolve("C1"), 0);
    ASSERT_GT(y, 0);
    ASSERT_GE(capacitor, 0);
    for (const EquationTerm& term : b.db.Terms()) {
        if (term.row == y) {
            EXPECT_NE(term.coefficient, capacitor);
        }
    }
    // The capacitor still enters the equation of b, with y in it.
    const int node = b.Variable(b.Resolve("b"));
    // The block's term comes first because chains run newest first and the block was added after
    // the elements.
    EXPECT_EQ(ColumnTerms(b, y), (std::vector<TermValue>{{y, 1, 1.0}, {node, 3, 1e-6}}));
}

TEST(FormulationBuilt, TransferBlockRowsFromItsPolynomials)
{
    BuiltDatabase b("*SYSTEM;\nnum / POLY / 1;\nden / POLY / 1, 0.1;\nE1 u = 1;\nR1 u = 1;\n"
                    "BT1 y = 3 * num / den (u);\n*END;\n");
    ASSERT_TRUE(b.built);
    const int u = b.Variable(b.Resolve("u"));
    const int y = b.Variable(b.Resolve("y"));
    const int x0 = b.db.Blocks()[0].firstState;
    ASSERT_EQ(x0 + 1, static_cast<int>(b.db.SolvedVariables().size()));  // one state
    // The derivative terms are multiplied by this value when rows are read, so 10 turns the
    // coefficient 0.1 into a contribution of 1.
    b.db.GetAuxValueRef() = 10.0;
    const int n = b.db.GetSize();
    auto row = [&](int k) {
        std::vector<double> values(static_cast<std::size_t>(n));
        // Variable numbers count from the reference node at 0, while the matrix leaves it out,
        // hence the minus one here and in the indices below. The values returned for k are the
        // coefficients of variable k, indexed by equation.
        b.db.GetRow(values.data(), values.data() + n, k - 1);
        return values;
    };
    // K·u - x0 - 0.1·x0' = 0 and y - x0 = 0.
    EXPECT_EQ(row(u)[static_cast<std::size_t>(y) - 1], 3.0);
    EXPECT_EQ(row(y)[static_cast<std::size_t>(x0) - 1], 1.0);
    // The state's coefficient in the equation of y: -1 from the constant term and -0.1 · 10 from
    // the derivative, together -2.
    EXPECT_EQ(row(x0)[static_cast<std::size_t>(y) - 1], -2.0);
    EXPECT_EQ(row(x0)[static_cast<std::size_t>(x0) - 1], -1.0);
}

TEST(FormulationBuilt, SampleHoldPeriodAndShiftFromTheirValues)
{
    BuiltDatabase b("*SYSTEM;\nE1 u = SIN(time);\nR1 u = 1;\nBH1 y = u PERIOD 0.5 SHIFT -0.2;\n"
                    "BH2 z = u PERIOD -3 SHIFT 7;\nBH3 w = u;\n*END;\n");
    ASSERT_TRUE(b.built);
    const auto& holds = b.db.SampleHolds();
    ASSERT_EQ(holds.size(), 3u);
    EXPECT_EQ(holds[0].period, 0.5);
    // A negative shift is moved into the period: -0.2 + 0.5 = 0.3, compared with a tolerance for
    // rounding.
    EXPECT_DOUBLE_EQ(holds[0].shift, 0.3);
    // The period of -3 is not accepted and becomes 1, the same as when none is given.
    EXPECT_EQ(holds[1].period, 1.0);
    EXPECT_EQ(holds[1].shift, 0.0);
    EXPECT_EQ(holds[2].period, 1.0);
    EXPECT_EQ(holds[2].shift, 0.0);
}

TEST(FormulationBuilt, DependencyTermsOfCurrentSourcesAndBlocks)
{
    struct Case {
        const char* name;
        const char* item;  // an item depending on node x
        const char* row;   // the variable whose equation it writes
        std::vector<TermValue> column;  // in that equation
    };
    // The coefficient is the derivative 3; a BD block's terms all carry the
    // derivative bit.
    const std::vector<Case> cases = {
        {"current source into a", "J1 a = 3 * x;\nR2 a = 1;\n", "a", {{0, 0, 3.0}}},
        {"current source out of a", "J1 0, a = 3 * x;\nR2 a = 1;\n", "a", {{0, 1, 3.0}}},
        {"BS block", "BS1 a = 3 * x;\n", "a", {{0, 0, 3.0}}},
        {"BD block", "BD1 a = 3 * x;\n", "a", {{0, 2, 3.0}}},
        // The current of a current source is its value, 3 * x.
        {"current source scaled from another's current", "J1 a = 3 * x;\nR2 a = 1;\nJ2 c = 2 * I.J1;\nR3 c = 1;\n",
         "c", {{0, 0, 6.0}}},
        {"BS block of a current source's current", "J1 a = 3 * x;\nR2 a = 1;\nBS1 c = 2 * I.J1;\n", "c",
         {{0, 0, 6.0}}},
        // A conductance's current is 3 (x - a), a capacitor's 3 (x' - a').
        {"BS block of a conductance's current", "G1 x, a = 3;\nR2 a = 1;\nBS1 c = 2 * I.G1;\n", "c", {{0, 0, 6.0}}},
        {"BS block of a capacitor's current", "C1 x, a = 3;\nR2 a = 1;\nBS1 c = 2 * I.C1;\n", "c", {{0, 2, 6.0}}},
        // A BD block's derivative of a capacitor's current is a second
        // derivative, taken as 0: no slope either.
        {"BD block of a conductance's current", "G1 x, a = 3;\nR2 a = 1;\nBD1 c = 2 * I.G1;\n", "c", {{0, 2, 6.0}}},
        {"BD block of a capacitor's current", "C1 x, a = 3;\nR2 a = 1;\nBD1 c = 2 * I.C1;\n", "c", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltDatabase b(std::string("*SYSTEM;\nE1 x = 1;\nR1 x = 1;\n") + c.item + "*END;\n");
        ASSERT_TRUE(b.built);
        const int x = b.Variable(b.Resolve("x"));
        const int row = b.Variable(b.Resolve(c.row));
        std::vector<TermValue> column;
        for (const TermValue& term : ColumnTerms(b, x)) {
            // Keeps only the equation under test, since E1, R1 and the case's own elements may
            // also write column x. The row is stored as 0 because the real number differs between
            // cases.
            if (term.row == row)
                column.push_back({0, term.kind, term.value});
        }
        // Compares the complete list, so duplicate or stray terms fail as well. Slopes multiply
        // along a chain: 2 · I.J1 with I.J1 = 3 · x gives 6.
        EXPECT_EQ(column, c.column);
    }
}
