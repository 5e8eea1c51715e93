#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "solver/core/StopRequest.h"
#include "solver/core/tests/BuiltDatabase.h"
#include "solver/core/tests/StopAtOnce.h"
#include "solver/core/tests/HandBuiltDatabase.h"

using namespace qor_solver;
using qor_solver::testing::HandBuiltDatabase;

namespace {

std::vector<double> RealVector(CSolverDatabase& db, int k)
{
    std::vector<double> values(static_cast<std::size_t>(db.GetSize()), 99.0);
    db.GetRow(values.data(), values.data() + values.size(), k);
    return values;
}

std::vector<Complex> ComplexVector(CSolverDatabase& db, int k)
{
    std::vector<Complex> values(static_cast<std::size_t>(db.GetSize()), Complex(99.0, 99.0));
    db.GetRow(values.data(), values.data() + values.size(), k);
    return values;
}

bool SameBits(double a, double b)
{
    return a == b && std::signbit(a) == std::signbit(b);
}

// A circuit with every kind of term: elements of both classes, a coupling,
// blocks (one of them a transfer block with states), a delay, a
// sample-and-hold, an AC source and an initial condition; every variable
// has a value and a derivative of its own.
void BuildMixedCircuit(HandBuiltDatabase& h)
{
    const int n1 = h.Variable(), n2 = h.Variable(), n3 = h.Variable();
    const int iE = h.Variable(), iL = h.Variable(), iL2 = h.Variable(), iF = h.Variable();
    const int yBlock = h.Variable(UsageDriven), yTransfer = h.Variable(UsageDriven);
    const int yDelay = h.Variable(UsageDriven), yHold = h.Variable(UsageDriven);
    h.Element(etE, n1, 0, h.Parameter(10.0), iE);
    h.Element(etR, n1, n2, h.Parameter(1000.0), h.Variable());
    const int capacitor = h.Element(etC, n2, 0, h.Parameter(1e-6));
    h.Element(etL, n2, n3, h.Parameter(1e-3), iL);
    h.Element(etL, n3, 0, h.Parameter(2e-3), iL2);
    h.Element(etG, n3, 0, h.Parameter(0.25));
    h.Element(etJ, n3, n1, h.Parameter(0.1));
    const int fe = h.Element(etFE, n3, 0, h.Parameter(2.0), iF);
    h.db.Elements()[static_cast<std::size_t>(fe)].secondParameter = h.Parameter(0.3);
    DbCoupling coupling;
    coupling.firstThrough = iL;
    coupling.secondThrough = iL2;
    coupling.valueParameter = h.Parameter(5e-4);
    h.db.Couplings().push_back(coupling);
    h.Block(btBI, yBlock, h.Parameter(3.0));
    DbBlock& transfer = h.db.Blocks()[static_cast<std::size_t>(h.Block(btBT, yTransfer, -1))];
    transfer.input = n2;
    transfer.gainParameter = h.Parameter(4.0);
    transfer.denominator = h.Polynomial(3);
    DbDelay delay;
    delay.output = yDelay;
    delay.input = n1;
    delay.outputParameter = h.Parameter(0.7);
    h.db.Delays().push_back(delay);
    DbSampleHold hold;
    hold.symbol = SymbolRef(skSampleHold, 0, 0, 0);
    hold.output = yHold;
    hold.input = n2;
    hold.weightParameter = h.Parameter(0.4);
    hold.heldParameter = hold.heldParameter0 = h.Parameter(0.6);
    h.db.SampleHolds().push_back(hold);
    h.Formulate();

    auto& solved = h.db.SolvedVariables();
    for (std::size_t i = 1; i < solved.size(); ++i) {
        solved[i].value = 0.37 * static_cast<double>(i) - 1.1;
        solved[i].derivative = 1.0 / (static_cast<double>(i) + 0.3);
    }
    // Parameters made by the formulation get values of their own.
    auto& parameters = h.db.Parameters();
    for (std::size_t p = 9; p < parameters.size(); ++p)
        if (parameters[p].value == 0.0)
            parameters[p].value = 0.11 * static_cast<double>(p) + 0.05;
    h.db.AddInitialCondition({0, capacitor, 1.5});
    h.db.GetAuxValueRef() = 2.5e4;
    h.db.GetFrequencyRef() = 159.0;
}

// A resistor of 100 from a to b with its current i, at the values given:
// the rows of a and b hold the current alone, the resistor's own the
// terms v(a), -v(b) and -100·i.
void BuildResistorAt(HandBuiltDatabase& h, double a, double b, double i)
{
    const int na = h.Variable(), nb = h.Variable(), r = h.Variable();
    h.Element(etR, na, nb, h.Parameter(100.0), r);
    h.Formulate();
    auto& solved = h.db.SolvedVariables();
    solved[static_cast<std::size_t>(na)].value = a;
    solved[static_cast<std::size_t>(nb)].value = b;
    solved[static_cast<std::size_t>(r)].value = i;
}

}  // namespace

TEST(EquationVectors, ResistorRowsFromTheSpecifiedTerms)
{
    HandBuiltDatabase h;
    const int a = h.Variable(), b = h.Variable(), r = h.Variable();
    h.Element(etR, a, b, h.Parameter(100.0), r);
    h.Formulate();
    auto& solved = h.db.SolvedVariables();
    solved[static_cast<std::size_t>(a)].value = 5.0;
    solved[static_cast<std::size_t>(b)].value = 3.0;
    solved[static_cast<std::size_t>(r)].value = 0.02;

    const std::vector<std::vector<double>> expected = {
        {0.0, 0.0, -1.0}, {0.0, 0.0, 1.0}, {1.0, -1.0, 100.0}, {-0.02, 0.02, 0.0}};
    for (int k = 0; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(RealVector(h.db, k), expected[static_cast<std::size_t>(k)]);
    }
    EXPECT_EQ(h.db.GetRowPattern(2), 3);
    EXPECT_EQ(h.db.GetRowPattern(0), 1);
}

TEST(EquationVectors, ResidualScaleCountsTermsByStructure)
{
    // The resistor's own row has the terms v(a), -v(b) and -R·i, whatever
    // their values: its scale is the sum of their magnitudes, and a row
    // with one term that is not 0 is judged as well.
    struct Case {
        double a, b, i;
        double scale;
    };
    const Case cases[] = {
        {5.0, 3.0, 0.02, 10.0},  // three terms
        {5.0, 0.0, 0.02, 7.0},   // two, out of balance
        {5.0, -3.0, 0.0, 8.0},   // two of one sign: the sum is the magnitude
        {0.0, 0.0, 0.02, 2.0},   // one
        {2.0, 0.0, 0.0, 2.0},    // one
        {0.0, 0.0, 0.0, 0.0},    // none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        SCOPED_TRACE(c.b);
        HandBuiltDatabase h;
        BuildResistorAt(h, c.a, c.b, c.i);
        std::vector<double> residual;
        std::vector<double> scale;
        h.db.GetResidual(residual, scale);
        ASSERT_EQ(scale.size(), 3u);
        EXPECT_EQ(residual[2], c.a - c.b - 100.0 * c.i);
        EXPECT_EQ(scale[2], c.scale);
        // The node rows hold the current alone: its magnitude.
        EXPECT_EQ(scale[0], std::fabs(c.i));
        EXPECT_EQ(scale[1], std::fabs(c.i));
    }
}

// The index of a named variable among the solved ones.
std::size_t SolvedIndex(qor_solver::testing::BuiltDatabase& built, const char* name)
{
    const int k = built.Variable(built.Resolve(name));
    EXPECT_GT(k, 0) << name;
    return static_cast<std::size_t>(k);
}

// The read of the right-hand side keeps the rows out of balance beyond a
// thousandth of their terms' magnitudes, whichever of their terms comes
// last: the last may be 0 (the current) or the largest, and the judgement
// at the same values then tells the rows kept from those that held.
TEST(EquationVectors, ReadKeepsTheRowsOutOfBalanceWhateverTheirLastTerm)
{
    struct Case {
        double a, b;
        bool held;  // at a hundredth
    };
    const Case cases[] = {
        {5.0, 5.00001, true},  // a millionth: not kept
        {5.0, 4.99, true},     // a thousandth: kept, but within a hundredth
        {5.0, 4.0, false},     // a ninth
        {0.0, 0.0, true},      // nothing: the rows of one term are 0 as well
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b);
        HandBuiltDatabase h;
        BuildResistorAt(h, c.a, c.b, 0.0);
        const std::vector<double> right = RealVector(h.db, 3);
        EXPECT_EQ(right[2], c.a - c.b);
        EXPECT_EQ(h.db.HeldWhereLastRead(1e-2, 0.0), c.held);
    }
}

// After a correction the rows of one term (the resistor's nodes, read apart
// from the rows around them) must have shrunk to a tenth of what they missed
// at the read, or to the floor; a row of several terms kept at the read is
// judged at the new values, one that held there is not judged again.
TEST(EquationVectors, JudgementAfterACorrectionRowByRow)
{
    struct Values {
        double a, b, i;
    };
    struct Case {
        const char* name;
        Values read, corrected;
        double floor;
        bool held;
    };
    const Case cases[] = {
        {"nodes shrank to a fifteenth, resistor in balance", {5.0, 3.0, 0.03}, {0.2, 0.0, 0.002}, 0.0, true},
        {"nodes shrank to a tenth exactly", {5.0, 3.0, 0.03}, {0.3, 0.0, 0.003}, 0.0, true},
        {"nodes shrank to an eighth", {5.0, 3.0, 0.032}, {0.4, 0.0, 0.004}, 0.0, false},
        {"an eighth, within the floor", {5.0, 3.0, 0.032}, {0.4, 0.0, 0.004}, 0.005, true},
        {"nodes missed as much as before", {5.0, 3.0, 0.01}, {1.0, 0.0, 0.01}, 0.0, false},
        {"resistor kept and still out of balance", {5.0, 3.0, 0.03}, {0.3, 0.0, 0.002}, 0.0, false},
        {"resistor kept, within the floor", {5.0, 3.0, 0.03}, {0.3, 0.0, 0.002}, 0.2, true},
        {"resistor in balance at the read is not judged again", {5.0, 3.0, 0.02}, {5.0, 3.0, 0.0015}, 0.0, true},
        {"no current: the nodes miss nothing", {5.0, 5.0, 0.0}, {5.0, 5.0, 0.0}, 0.0, true},
        {"from no current to some", {5.0, 5.0, 0.0}, {5.0, 4.9, 0.001}, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandBuiltDatabase h;
        BuildResistorAt(h, c.read.a, c.read.b, c.read.i);
        const std::vector<double> right = RealVector(h.db, 3);
        EXPECT_EQ(right[0], -c.read.i);
        EXPECT_EQ(right[1], c.read.i);
        EXPECT_DOUBLE_EQ(right[2], c.read.a - c.read.b - 100.0 * c.read.i);
        auto& solved = h.db.SolvedVariables();
        solved[1].value = c.corrected.a;
        solved[2].value = c.corrected.b;
        solved[3].value = c.corrected.i;
        EXPECT_EQ(h.db.HeldWhereLastRead(1e-2, c.floor), c.held);
    }
}

// What a read kept is bound to the tables and plans it was read by: where
// the tables grew after it, or the plans were bound again, it is not judged.
TEST(EquationVectors, AReadIsForgottenWhenItsTablesChange)
{
    const auto read = [](HandBuiltDatabase& h) {
        BuildResistorAt(h, 5.0, 3.0, 0.03);
        RealVector(h.db, 3);
        h.db.SolvedVariables()[3].value = 0.003;
        ASSERT_TRUE(h.db.HeldWhereLastRead(1e-2, 1e9));
    };
    HandBuiltDatabase grown;
    read(grown);
    auto& parameters = grown.db.Parameters();
    parameters.resize(parameters.capacity() + 1);
    EXPECT_FALSE(grown.db.HeldWhereLastRead(1e-2, 1e9));
    // Bound again to the grown tables, the plans fit them; the read does not.
    TSLEDataInterface<double>::SparseColumns columns;
    ASSERT_TRUE(static_cast<TSLEDataInterface<double>&>(grown.db).GetSparseColumns(columns));
    EXPECT_FALSE(grown.db.HeldWhereLastRead(1e-2, 1e9));
    // A variable more changes the system's size.
    HandBuiltDatabase larger;
    read(larger);
    larger.db.SolvedVariables().push_back(larger.db.SolvedVariables().back());
    EXPECT_FALSE(larger.db.HeldWhereLastRead(1e-2, 1e9));
}

// An equation of one term is judged against the addends of its expression,
// and with the addends asked for every term is split so: a current that
// cancels within itself is measured by what cancels. A term that is no sum
// stands for itself. The sensitivity is each row's |entry| · |value| summed.
TEST(EquationVectors, ScaleOfATermIsTheSumOfItsAddends)
{
    qor_solver::testing::BuiltDatabase built(
        "*SYSTEM;\nx = 3;\nBO1 y = EXP(y) - 1E40;\nBO2 z = -(z * z) + x - 2 * y;\nJ1 a = 0;\n"
        "J2 a = 2 * V.a - 1E30;\nE1 b = 4;\nR1 b = 2;\n*END;\n");
    ASSERT_TRUE(built.built) << built.Listing();
    auto& solved = built.db.SolvedVariables();
    const auto index = [&](const char* name) { return SolvedIndex(built, name); };
    const std::size_t y = index("y"), z = index("z"), a = index("a"), b = index("b");
    solved[y].value = 10.0;
    solved[z].value = -5.0;
    solved[a].value = 7.0;
    solved[b].value = 4.0;
    ASSERT_TRUE(built.db.EvaluateParameters());
    std::vector<double> residual, scale, addends, sensitivity;
    built.db.GetResidual(residual, scale);
    built.db.GetAddendScale(addends);
    built.db.GetRowSensitivity(sensitivity);
    const auto row = [](std::size_t k) { return k - 1; };
    const double e10 = std::exp(10.0);
    EXPECT_DOUBLE_EQ(std::fabs(residual[row(y)]), 1e40 - e10);
    EXPECT_DOUBLE_EQ(scale[row(y)], e10 + 1e40);
    EXPECT_DOUBLE_EQ(scale[row(z)], 25.0 + 3.0 + 20.0);
    // Two terms, one of them 0: judged against the current that is left.
    EXPECT_DOUBLE_EQ(scale[row(a)], 1e30 - 14.0);
    EXPECT_DOUBLE_EQ(addends[row(a)], 14.0 + 1e30);
    EXPECT_DOUBLE_EQ(addends[row(y)], scale[row(y)]);
    EXPECT_DOUBLE_EQ(sensitivity[row(y)], e10 * 10.0);
    EXPECT_DOUBLE_EQ(sensitivity[row(z)], 2.0 * 5.0 * 5.0 + 2.0 * 10.0);
    EXPECT_DOUBLE_EQ(sensitivity[row(a)], 2.0 * 7.0);
}

// Each EXP's argument at the values evaluated, those written alike (a
// transistor's junction in its base and its collector current) each in its
// own place, and again after the values change.
TEST(EquationVectors, ExponentArgumentsOfEveryExpAtTheCurrentValues)
{
    qor_solver::testing::BuiltDatabase built(
        "*SYSTEM;\nE1 c = 5;\nR1 c, b = 1000;\nJ1 b = 1E-15 * (EXP(V.b / 0.025) - 1);\n"
        "J2 c = 1E-13 * (EXP(V.b / 0.025) - EXP((V.b - V.c) / 0.025));\n"
        "J3 b, c = 1E-15 * (EXP((V.b - V.c) / 0.025) - 1);\nBO1 y = EXP(2 * y) - 3;\n*END;\n");
    ASSERT_TRUE(built.built) << built.Listing();
    auto& solved = built.db.SolvedVariables();
    const auto index = [&](const char* name) { return SolvedIndex(built, name); };
    const std::size_t b = index("b"), c = index("c"), y = index("y");
    for (const auto& [vb, vc, vy] : {std::tuple{0.7, 2.0, 0.5}, std::tuple{-0.1, 0.3, -1.5}}) {
        solved[b].value = vb;
        solved[c].value = vc;
        solved[y].value = vy;
        ASSERT_TRUE(built.db.EvaluateParameters());
        std::vector<double> arguments;
        built.db.GetExponentArguments(arguments);
        const std::vector<double> expected{vb / 0.025, (vb - vc) / 0.025, 2 * vy};
        std::vector<int> found(expected.size(), 0);
        for (const double argument : arguments) {
            const auto at = std::find_if(expected.begin(), expected.end(), [&](double value) {
                return std::fabs(argument - value) <= 1e-12 * std::fabs(value);
            });
            ASSERT_NE(at, expected.end()) << argument;
            ++found[static_cast<std::size_t>(at - expected.begin())];
        }
        // Two currents take EXP of each junction, and the slopes again.
        EXPECT_GE(found[0], 2);
        EXPECT_GE(found[1], 2);
        EXPECT_GE(found[2], 1);
    }
}

TEST(EquationVectors, CapacitorRowsWithDerivativeFactorAndInitialCondition)
{
    struct Case {
        const char* name;
        double factor;
        int usage;  // of the capacitor's node
        std::vector<double> column;
        std::vector<double> rhs;
    };
    const double C = 1e-6;
    // The residual C·v' needs no factor; the Jacobian entry and the initial
    // charge do.
    const std::vector<Case> cases = {
        {"transient step", 10.0, UsageNetwork, {C * 10.0}, {-(C * 3.0) + 10.0 * 4.0 * C}},
        {"static analysis: derivative terms vanish", 0.0, UsageNetwork, {0.0}, {-(C * 3.0)}},
        {"node driven by a block: no initial condition", 10.0, UsageNetwork | UsageDriven, {C * 10.0},
         {-(C * 3.0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandBuiltDatabase h;
        const int a = h.Variable(c.usage);
        const int capacitor = h.Element(etC, a, 0, h.Parameter(C));
        h.Formulate();
        h.db.SolvedVariables()[static_cast<std::size_t>(a)].value = 2.0;
        h.db.SolvedVariables()[static_cast<std::size_t>(a)].derivative = 3.0;
        h.db.AddInitialCondition({0, capacitor, 4.0});
        h.db.GetAuxValueRef() = c.factor;
        const std::vector<double> column = RealVector(h.db, 0);
        const std::vector<double> rhs = RealVector(h.db, 1);
        ASSERT_EQ(column.size(), 1u);
        EXPECT_DOUBLE_EQ(column[0], c.column[0]);
        EXPECT_DOUBLE_EQ(rhs[0], c.rhs[0]);
    }
}

TEST(EquationVectors, ComplexRowsUseOmegaAndOnlyExcitationsOnTheRightHandSide)
{
    HandBuiltDatabase h;
    const int a = h.Variable(), b = h.Variable(), r = h.Variable();
    h.Element(etC, a, b, h.Parameter(1e-6));
    const int source = h.Element(etFE, b, 0, h.Parameter(2.0), r);
    h.db.Elements()[static_cast<std::size_t>(source)].secondParameter = h.Parameter(0.5);
    h.Formulate();
    h.db.Parameters()[12].value = 1.5;    // cosine part
    h.db.Parameters()[13].value = -0.25;  // sine part
    h.db.GetFrequencyRef() = 50.0;
    h.db.SolvedVariables()[static_cast<std::size_t>(a)].value = 7.0;  // never read in the frequency domain
    const double omegaC = 6.283185307179586 * 50.0 * 1e-6;

    const std::vector<Complex> first = ComplexVector(h.db, 0);
    EXPECT_EQ(first, (std::vector<Complex>{{0.0, omegaC}, {0.0, -omegaC}, {0.0, 0.0}}));
    const std::vector<Complex> rhs = ComplexVector(h.db, 3);
    EXPECT_EQ(rhs, (std::vector<Complex>{{0.0, 0.0}, {0.0, 0.0}, {-1.5, 0.25}}));
    // The real right-hand side ignores the excitation and keeps the Newton terms.
    const std::vector<double> real = RealVector(h.db, 3);
    EXPECT_EQ(real[2], 0.0);
}

namespace {

// Every vector of the system, real and complex, read both ways.
void ExpectSparseVectorsMatchRows(CSolverDatabase& db)
{
    const int n = db.GetSize();
    TSLEDataInterface<double>& real = db;
    TSLEDataInterface<Complex>& complex = db;
    std::vector<int> rows;
    std::vector<double> values;
    std::vector<Complex> complexValues;
    for (int k = 0; k <= n; ++k) {
        SCOPED_TRACE(k);
        const std::vector<double> dense = RealVector(db, k);
        real.GetSparseVector(k, rows, values);
        ASSERT_EQ(rows.size(), values.size());
        EXPECT_EQ(std::set<int>(rows.begin(), rows.end()).size(), rows.size());
        std::vector<double> rebuilt(static_cast<std::size_t>(n), 0.0);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_GE(rows[i], 0);
            ASSERT_LT(rows[i], n);
            rebuilt[static_cast<std::size_t>(rows[i])] = values[i];
        }
        for (int j = 0; j < n; ++j)
            EXPECT_TRUE(SameBits(rebuilt[static_cast<std::size_t>(j)], dense[static_cast<std::size_t>(j)])) << j;
        if (k < n) {
            EXPECT_EQ(static_cast<int>(rows.size()), db.GetRowPattern(k));
        }

        const std::vector<Complex> denseComplex = ComplexVector(db, k);
        complex.GetSparseVector(k, rows, complexValues);
        std::vector<Complex> rebuiltComplex(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < rows.size(); ++i)
            rebuiltComplex[static_cast<std::size_t>(rows[i])] = complexValues[i];
        for (int j = 0; j < n; ++j) {
            const Complex& x = rebuiltComplex[static_cast<std::size_t>(j)];
            const Complex& y = denseComplex[static_cast<std::size_t>(j)];
            EXPECT_TRUE(SameBits(x.re, y.re) && SameBits(x.im, y.im)) << j;
        }
    }
    // All columns at once, as each is read alone.
    TSLEDataInterface<double>::SparseColumns columns;
    ASSERT_TRUE(real.GetSparseColumns(columns));
    TSLEDataInterface<Complex>::SparseColumns complexColumns;
    ASSERT_TRUE(complex.GetSparseColumns(complexColumns));
    for (int k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        real.GetSparseVector(k, rows, values);
        const auto first = columns.starts[k];
        ASSERT_EQ(columns.starts[k + 1] - first, rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(columns.rows[first + i], rows[i]);
            EXPECT_TRUE(SameBits(columns.values[first + i], values[i])) << i;
        }
        complex.GetSparseVector(k, rows, complexValues);
        const auto complexFirst = complexColumns.starts[k];
        ASSERT_EQ(complexColumns.starts[k + 1] - complexFirst, rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Complex& x = complexColumns.values[complexFirst + i];
            EXPECT_EQ(complexColumns.rows[complexFirst + i], rows[i]);
            EXPECT_TRUE(SameBits(x.re, complexValues[i].re) && SameBits(x.im, complexValues[i].im)) << i;
        }
    }
    // The residual sums the right-hand side's terms as the vector does.
    std::vector<double> residual;
    std::vector<double> scale;
    db.GetResidual(residual, scale);
    real.GetSparseVector(n, rows, values);
    std::vector<double> rightHandSide(static_cast<std::size_t>(n), 0.0);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rightHandSide[static_cast<std::size_t>(rows[i])] = values[i];
    ASSERT_EQ(residual.size(), rightHandSide.size());
    for (int j = 0; j < n; ++j)
        EXPECT_TRUE(SameBits(residual[static_cast<std::size_t>(j)], rightHandSide[static_cast<std::size_t>(j)])) << j;

    // A second read gives the same vector: the row marks were reset.
    real.GetSparseVector(n, rows, values);
    std::vector<int> again;
    std::vector<double> againValues;
    real.GetSparseVector(n, again, againValues);
    EXPECT_EQ(rows, again);
    EXPECT_EQ(values, againValues);
}

}  // namespace

TEST(EquationVectors, SparseVectorsMatchTheRowsBitForBit)
{
    HandBuiltDatabase h;
    BuildMixedCircuit(h);
    ExpectSparseVectorsMatchRows(h.db);

    // A built model with controlled sources, a nonlinear load and a block.
    qor_solver::testing::BuiltDatabase motor(
        "*SYSTEM;\nE1 sup = 12;\nR1 sup, a = 1.5;\nL1 a, emf = 5m;\nE2 emf = 0.05 * wm;\n"
        "J1 wm = 0.05 * I.L1;\nC1 wm = 20u;\nG1 wm = 1u;\nL2 wm, wf = 0.2;\nC2 wf = 80u;\n"
        "J2 wf = -2u * wf * ABS(wf);\nBI1 angle = wf;\n*END;\n");
    ASSERT_TRUE(motor.built);
    auto& solved = motor.db.SolvedVariables();
    for (std::size_t i = 1; i < solved.size(); ++i) {
        solved[i].value = 0.7 * static_cast<double>(i) - 2.0;
        solved[i].derivative = 0.3 / static_cast<double>(i);
    }
    ASSERT_TRUE(motor.db.EvaluateParameters());
    motor.db.GetAuxValueRef() = 1e3;
    motor.db.GetFrequencyRef() = 60.0;
    ExpectSparseVectorsMatchRows(motor.db);
}

// A pair of nodes joined by a conductance and a capacitor, fed by currents
// far below what flows between them: summed two-fold, their rows depend on
// the difference of the pair alone, whatever level the pair floats at. A
// plain sum rounds the small currents to the last place of the level's
// terms (and each product of a conductance that is no power of two to its
// own), so that a node held by small slopes alone moves from read to read.
TEST(EquationVectors, RowsOfAFloatingPairDoNotDependOnItsLevel)
{
    struct Case {
        const char* name;
        double conductance;
        double capacitance;
        double level;
    };
    const double exact = std::ldexp(1.0, -20);  // a capacitance whose products are exact
    const Case cases[] = {
        {"sums alone: every product exact", 1.0, exact, 1.0},
        {"products of a conductance of 0.1", 0.1, exact, 1.0},
        {"products of a capacitance of 1u", 1.0, 1e-6, 1.0},
        {"a level of a thousand", 0.1, 1e-6, 1e3},
        {"a negative level", 3.0, 1e-6, -7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandBuiltDatabase h;
        const int a = h.Variable(), p = h.Variable();
        h.Element(etJ, 0, p, h.Parameter(std::ldexp(3.0, -62)));
        h.Element(etG, a, p, h.Parameter(c.conductance));
        h.Element(etC, a, p, h.Parameter(c.capacitance));
        h.Element(etJ, a, 0, h.Parameter(std::ldexp(5.0, -63)));
        h.Formulate();
        h.db.GetAuxValueRef() = 1e4;
        h.db.SumCancelledRowsTwoFold(true);
        const auto rows = [&](double level) {
            auto& solved = h.db.SolvedVariables();
            solved[static_cast<std::size_t>(a)].value = level + std::ldexp(1.0, -30);
            solved[static_cast<std::size_t>(p)].value = level;
            solved[static_cast<std::size_t>(a)].derivative = level + std::ldexp(1.0, -20);
            solved[static_cast<std::size_t>(p)].derivative = level;
            std::vector<double> residual;
            std::vector<double> scale;
            h.db.GetResidual(residual, scale);
            std::vector<int> sparseRows;
            std::vector<double> values;
            static_cast<TSLEDataInterface<double>&>(h.db).GetSparseVector(h.db.GetSize(), sparseRows, values);
            return std::tuple{RealVector(h.db, h.db.GetSize()), residual, sparseRows, values};
        };
        const std::vector<double> floor = std::get<0>(rows(0.0));
        const auto [raised, raisedResidual, raisedRows, raisedValues] = rows(c.level);
        ASSERT_EQ(floor.size(), 2u);
        for (std::size_t row = 0; row < floor.size(); ++row) {
            SCOPED_TRACE(row);
            EXPECT_NE(floor[row], 0.0);
            EXPECT_DOUBLE_EQ(raised[row], floor[row]);
            EXPECT_EQ(std::bit_cast<uint64_t>(raisedResidual[row]), std::bit_cast<uint64_t>(raised[row]));
        }
        ASSERT_EQ(raisedRows.size(), raisedValues.size());
        for (std::size_t e = 0; e < raisedRows.size(); ++e)
            EXPECT_EQ(std::bit_cast<uint64_t>(raisedValues[e]),
                      std::bit_cast<uint64_t>(raised[static_cast<std::size_t>(raisedRows[e])]));
    }
}

TEST(EquationVectors, AnUndefinedDerivativeFactorIsReadTermByTerm)
{
    // Minus an undefined factor is not the undefined product negated to the
    // bit: the columns are not offered at once, and the right-hand side and
    // the residual keep each term's sign as the vector forms it.
    HandBuiltDatabase h;
    BuildMixedCircuit(h);
    h.db.GetAuxValueRef() = std::numeric_limits<double>::quiet_NaN();
    TSLEDataInterface<double>& real = h.db;
    TSLEDataInterface<double>::SparseColumns columns;
    EXPECT_FALSE(real.GetSparseColumns(columns));
    const int n = h.db.GetSize();
    std::vector<int> rows;
    std::vector<double> values;
    real.GetSparseVector(n, rows, values);
    const std::vector<double> dense = RealVector(h.db, n);
    std::vector<double> residual;
    std::vector<double> scale;
    h.db.GetResidual(residual, scale);
    int undefined = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto row = static_cast<std::size_t>(rows[i]);
        undefined += std::isnan(values[i]) ? 1 : 0;
        EXPECT_EQ(std::bit_cast<uint64_t>(dense[row]), std::bit_cast<uint64_t>(values[i])) << row;
        EXPECT_EQ(std::bit_cast<uint64_t>(residual[row]), std::bit_cast<uint64_t>(values[i])) << row;
    }
    EXPECT_GT(undefined, 0);
}

TEST(EquationVectors, RowlessTermsAreNotCounted)
{
    HandBuiltDatabase h;
    const int a = h.Variable();
    h.Element(etC, a, 0, h.Parameter(1e-6));
    h.Formulate();
    // Column of node a: rows a and 0; only row a counts.
    EXPECT_EQ(h.Chain(a).size(), 2u);
    EXPECT_EQ(h.db.GetRowPattern(0), 1);
}

TEST(EquationVectors, NodeVectorsSplitPlainAndDerivativeParts)
{
    HandBuiltDatabase h;
    const int a = h.Variable(), b = h.Variable();
    h.Element(etC, a, b, h.Parameter(2e-6));
    h.Element(etG, a, 0, h.Parameter(0.5));
    h.Formulate();
    std::vector<double> plain;
    std::vector<double> derivative;
    h.db.GetNodeVectors(plain, derivative, 0);
    EXPECT_EQ(plain, (std::vector<double>{-0.5, 0.5, 0.0}));  // row 0 collects the reference node's terms
    EXPECT_EQ(derivative, (std::vector<double>{0.0, 2e-6, -2e-6}));
    h.db.GetNodeVectors(plain, derivative, 1);
    EXPECT_EQ(plain, (std::vector<double>{0.0, 0.0, 0.0}));
    EXPECT_EQ(derivative, (std::vector<double>{0.0, -2e-6, 2e-6}));
}

TEST(EquationVectors, SingularReportNamesTheColumnsAndTheEmptyParts)
{
    HandBuiltDatabase h;
    const int a = h.Variable(), b = h.Variable(), c = h.Variable();
    h.Element(etG, a, 0, h.Parameter(0.5));
    h.Element(etG, a, b, h.Parameter(0.25));
    (void)c;  // in no equation, and its own equation is empty
    h.Formulate();
    h.db.GetControlParameterRef(cpPivot) = 1e-30;
    INonlinearInterface& view = h.db;
    view.CheckEquations({1, 2}, true);
    const std::string expected =
        "!Run-time error: The system of implicit equations formed by MORVEX is singular - check variable(s) ?, ?\n"
        "       ?              ?       \n"
        " -2.500000e-001  0.000000e+000  ?\n"
        "  2.500000e-001  0.000000e+000  ?\n"
        "     ------         ------    \n"
        "Note: solved variable '?' does not appear in any equation\n"
        "Note: 3. equation (corresponding to solved variable '?') is zero\n";
    EXPECT_EQ(h.listing.str(), expected);
}

// The report of a singular system lists a row of numbers for every
// variable it names: a long one asks for a Stop as it goes, and one asked
// for ends it (on a thread of its own, whose first request is asked at once).
TEST(EquationVectors, SingularReportHearsAStop)
{
    using qor_solver::testing::StopAtOnce;
    using qor_solver::testing::Stopped;
    HandBuiltDatabase h;
    const int a = h.Variable(), b = h.Variable();
    h.Element(etG, a, b, h.Parameter(0.25));
    h.Formulate();
    INonlinearInterface& view = h.db;
    StopAtOnce stop;
    bool stopped = false;
    std::thread([&] {
        const CStopRequestScope scope(&stop);
        try {
            view.CheckEquations({0, 1}, true);
        } catch (const Stopped&) {
            stopped = true;
        }
    }).join();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(stop.asked, 1);
}

TEST(EquationVectors, SingularReportOfABuiltProblem)
{
    // In a static analysis the lone capacitor's node has no coefficient.
    qor_solver::testing::BuiltDatabase b("*SYSTEM;\nE1 a = 1;\nR1 a, c = 1k;\nC1 b = 1u;\n*END;\n");
    ASSERT_TRUE(b.built);
    const int node = b.Variable(b.Resolve("b"));
    INonlinearInterface& view = b.db;
    view.CheckEquations({node - 1}, true);
    b.output.WriteText("");
    const std::string listing = b.Listing();
    EXPECT_NE(listing.find("check variable(s) b\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Note: solved variable 'b' does not appear in any equation\n"), std::string::npos);
    EXPECT_NE(listing.find("Note: " + std::to_string(node) + ". equation (corresponding to solved variable 'b') is zero\n"),
              std::string::npos);
    EXPECT_EQ(listing.find("Note: solved variable 'a'"), std::string::npos);
}

// Where the values alone make the system singular, the report names PIVOT,
// shows the small coefficients and does not call them absent.
TEST(EquationVectors, SingularReportOfSmallValuesNamesPivot)
{
    HandBuiltDatabase h;
    const int a = h.Variable(), b = h.Variable();
    h.Element(etG, a, 0, h.Parameter(1e-15));
    h.Element(etG, b, 0, h.Parameter(1.0));
    h.Formulate();
    h.db.GetControlParameterRef(cpPivot) = 1e-14;
    INonlinearInterface& view = h.db;
    view.CheckEquations({0}, false);
    const std::string expected =
        "!Run-time error: The system of implicit equations is singular by its values: no pivot of variable(s) ? "
        "exceeds PIVOT = 1e-014, though its structure is sound\n"
        "       ?       \n"
        "  1.000000e-015  ?\n"
        "     ------    \n"
        "Note: no coefficient of solved variable '?' exceeds PIVOT = 1e-014\n"
        "Note: no coefficient of the 1. equation (corresponding to solved variable '?') exceeds PIVOT = 1e-014\n";
    EXPECT_EQ(h.listing.str(), expected);
}

// The generic matrix gives a coefficient one value wherever it stands, so
// that rows cancel as they do for every value; derivative terms vanish
// where the analysis makes them zero.
TEST(EquationVectors, GenericVectorsShareCoefficientsAndDropVanishingTerms)
{
    HandBuiltDatabase h;
    const int a = h.Variable(), b = h.Variable(), c = h.Variable();
    h.Element(etG, a, b, h.Parameter(2.0));
    h.Element(etC, a, 0, h.Parameter(1e-6));
    h.Element(etC, c, 0, h.Parameter(1e-6));
    h.Formulate();
    TSLEDataInterface<double>& real = h.db;
    TSLEDataInterface<Complex>& complex = h.db;
    std::vector<int> rows;
    std::vector<double> values;
    std::vector<Complex> complexValues;
    auto valueAt = [&](int row) {
        const auto at = std::find(rows.begin(), rows.end(), row);
        return at == rows.end() ? 0.0 : values[static_cast<std::size_t>(at - rows.begin())];
    };

    h.db.GetAuxValueRef() = 0.0;
    real.GetGenericVector(a - 1, rows, values);
    ASSERT_EQ(rows.size(), 2u);
    const double g = valueAt(a - 1);
    EXPECT_GE(g, 1.0);
    EXPECT_EQ(valueAt(b - 1), -g);
    real.GetGenericVector(b - 1, rows, values);
    EXPECT_EQ(valueAt(a - 1), -g);
    EXPECT_EQ(valueAt(b - 1), g);
    real.GetGenericVector(c - 1, rows, values);
    EXPECT_TRUE(rows.empty()) << "a capacitor alone has no coefficient in a static analysis";

    h.db.GetAuxValueRef() = 1e6;
    real.GetGenericVector(a - 1, rows, values);
    EXPECT_NE(valueAt(a - 1), g);
    EXPECT_EQ(valueAt(b - 1), -g);
    real.GetGenericVector(c - 1, rows, values);
    EXPECT_EQ(rows, std::vector<int>{c - 1});

    h.db.GetFrequencyRef() = 0.0;
    complex.GetGenericVector(c - 1, rows, complexValues);
    EXPECT_TRUE(rows.empty());
    h.db.GetFrequencyRef() = 50.0;
    complex.GetGenericVector(c - 1, rows, complexValues);
    ASSERT_EQ(rows, std::vector<int>{c - 1});
    EXPECT_EQ(complexValues[0].re, 0.0);
    EXPECT_GE(complexValues[0].im, 1.0);
}

// Vectors read once are read afresh after the terms or the system change.
TEST(EquationVectors, VectorsFollowLaterChangesOfTheTerms)
{
    HandBuiltDatabase h;
    const int a = h.Variable(), b = h.Variable();
    h.Element(etG, a, b, h.Parameter(2.0));
    h.Formulate();
    const std::vector<double> before = RealVector(h.db, 0);
    const std::vector<Complex> beforeComplex = ComplexVector(h.db, 0);
    ExpectSparseVectorsMatchRows(h.db);

    // A term prepended to column 0 as the formulation does it.
    const int coefficient = h.Parameter(0.5);
    std::vector<EquationTerm>& terms = h.db.Terms();
    std::vector<int32_t>& heads = h.db.TermHeads();
    terms.push_back({b, 0, coefficient, -1, heads[1]});
    heads[1] = static_cast<int32_t>(terms.size()) - 1;
    std::vector<double> expected = before;
    expected[static_cast<std::size_t>(b) - 1] += 0.5;
    EXPECT_EQ(RealVector(h.db, 0), expected);
    EXPECT_EQ(ComplexVector(h.db, 0)[static_cast<std::size_t>(b) - 1],
              beforeComplex[static_cast<std::size_t>(b) - 1] + Complex(0.5, 0.0));
    ExpectSparseVectorsMatchRows(h.db);

    // One more variable and the equations formulated anew.
    h.Variable();
    h.Formulate();
    expected = before;
    expected.push_back(0.0);
    EXPECT_EQ(RealVector(h.db, 0), expected);
    ExpectSparseVectorsMatchRows(h.db);

    // Chains emptied without a term added.
    h.db.ResetEquationIndex();
    EXPECT_EQ(RealVector(h.db, 0), std::vector<double>(3, 0.0));
    std::vector<int> rows{1};
    std::vector<Complex> values;
    static_cast<TSLEDataInterface<Complex>&>(h.db).GetSparseVector(0, rows, values);
    EXPECT_TRUE(rows.empty() && values.empty());
}

// The report on a large dependent set stays small: the message names the
// first variables and counts the rest, the table shows the first columns
// and says how many there were, and each kind of note is counted past the
// first few. A floating chain of conductances (no path to ground) is
// singular in every column.
TEST(EquationVectors, SingularReportOfALargeSetIsCut)
{
    struct Case {
        int chain;   // nodes of the floating chain
        int absent;  // variables in no equation
    };
    std::size_t sizes[2] = {0, 0};
    const Case cases[] = {{1000, 100}, {4000, 100}};
    for (std::size_t c = 0; c < 2; ++c) {
        HandBuiltDatabase h;
        std::vector<int> nodes;
        for (int k = 0; k < cases[c].chain; ++k)
            nodes.push_back(h.Variable());
        for (int k = 1; k < cases[c].chain; ++k)
            h.Element(etG, nodes[static_cast<std::size_t>(k) - 1], nodes[static_cast<std::size_t>(k)], h.Parameter(1e-3));
        for (int k = 0; k < cases[c].absent; ++k)
            h.Variable();
        h.Formulate();
        h.db.GetControlParameterRef(cpPivot) = 1e-30;
        std::vector<int> columns;
        for (int k = 0; k < cases[c].chain; ++k)
            columns.push_back(k);
        INonlinearInterface& view = h.db;
        view.CheckEquations(columns, true);
        h.output.WriteText("");
        const std::string listing = h.listing.str();
        sizes[c] = listing.size();
        const std::string more = " and " + std::to_string(cases[c].chain - 20) + " more\n";
        EXPECT_NE(listing.find("check variable(s) ?, ?"), std::string::npos);
        EXPECT_NE(listing.find(more), std::string::npos);
        EXPECT_NE(listing.find("The table lists the first 8 of the " + std::to_string(cases[c].chain) +
                               " variables checked\n"),
                  std::string::npos);
        // The heading's eight names, each in a field of 15.
        const std::size_t heading = listing.find('\n') + 1;
        EXPECT_EQ(listing.find('\n', heading) - heading, 8u * 15u);
        std::size_t notes = 0;
        for (std::size_t at = listing.find("does not appear in any equation"); at != std::string::npos;
             at = listing.find("does not appear in any equation", at + 1))
            ++notes;
        EXPECT_EQ(notes, 20u);
        EXPECT_NE(listing.find("Note: 80 more solved variables do not appear in any equation\n"), std::string::npos);
        EXPECT_NE(listing.find("Note: 80 more equations are zero\n"), std::string::npos);
    }
    // Four times the nodes, about the same report.
    EXPECT_LT(sizes[1], sizes[0] + 200);
    EXPECT_LT(sizes[1], 10000u);
}
