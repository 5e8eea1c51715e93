// Build of the equation database from parsed problems: the fixed first
// entries, resistor conversion, series elements, free variables, function
// repetitions, submodel parameters and references through pins and branches.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "language/MemoryParserHost.h"
#include "language/Vocabulary.h"
#include "solver/core/tests/BuiltDatabase.h"

using namespace qor_solver;
using qor_solver::testing::BuiltDatabase;

namespace {

// Wraps the statements of a test in *SYSTEM; and *END; so that each test shows only what matters
// to it. The sections go in between as they are, so a caller gives their heading too, as in
// "*TR;\n...", and ends each statement with its own semicolon.
std::string Problem(const std::string& system, const std::string& sections = "")
{
    return "*SYSTEM;\n" + system + sections + "*END;\n";
}

// Compares whole symbols, one after the other, so kind, index and instance must agree. It doesn't
// go through the database's own lookups, which makes it an independent check on them; -1 is how
// the tests see that an element has no through variable of its own.
int FindSolved(BuiltDatabase& b, const SymbolRef& symbol)
{
    const auto& solved = b.db.SolvedVariables();
    for (std::size_t i = 0; i < solved.size(); ++i)
        if (solved[i].symbol == symbol)
            return static_cast<int>(i);
    return -1;
}

// Looks at the constant behind an expression without evaluating it: a constant instruction carries
// its index in the pool. Any other kind gives UnsetValue, so a conductance left as a computed
// expression doesn't pass for a finished number. The expression must not be negative, as it is
// used as an index.
double PoolValueOf(BuiltDatabase& b, int expression)
{
    const Instruction instruction = b.db.Instructions()[static_cast<std::size_t>(expression)];
    return instruction.kind == ikConstant ? b.db.Constants()[static_cast<std::size_t>(instruction.value)] : UnsetValue;
}

TEST(DatabaseBuild, FixedFirstEntriesDefaultsAndCounts)
{
    BuiltDatabase b(Problem("E1 a = 1;\nR1 a, b = 1k;\nC1 b = 1u;\nSYSVAR s;\n0 = s - 1;\n"));
    ASSERT_TRUE(b.built) << b.Listing();
    // The three tables run in step here: parameter k has expression k, which is the instruction
    // loading constant k. Code that puts an entry before or among these shifts all three and fails
    // the loop.
    for (int k = 0; k < SpecialConstantCount; ++k) {
        EXPECT_EQ(b.db.Constants()[static_cast<std::size_t>(k)], SpecialConstants[static_cast<std::size_t>(k)]);
        EXPECT_EQ(b.db.Instructions()[static_cast<std::size_t>(k)], (Instruction{ikConstant, k}));
        const DbParameter& parameter = b.db.Parameters()[static_cast<std::size_t>(k)];
        EXPECT_EQ(parameter.expression, k);
        EXPECT_EQ(parameter.value, SpecialConstants[static_cast<std::size_t>(k)]);
        EXPECT_EQ(parameter.symbol, SymbolRef(-1, -1, 0, 0));
    }
    EXPECT_EQ(b.db.Constants()[6], 2.302585092994);
    EXPECT_EQ(b.db.TemperatureRef(), 300.0);
    // The problem sets no control parameter, so the values must be those of the table.
    for (int i = 0; i < ControlParameterCount; ++i)
        EXPECT_EQ(b.db.GetControlParameter(i), ControlParameterTable[i].defaultValue) << i;
    EXPECT_EQ(b.db.GetControlParameter(cpWprint), 80.0);

    const DbSolvedVariable& reference = b.db.GetNodeRecord(0);
    EXPECT_EQ(reference.symbol, SymbolRef(skReference, -1, 0, 0));
    EXPECT_EQ(reference.usage, 0);
    // Nodes a, b, s; the through variable of E1; R1 became a conductance.
    EXPECT_EQ(b.db.GetInstanceCount(), 3);
    // The reference is not counted: a, b, s and the current of E1 make 4. Had R1 kept its through
    // variable, there would be 5.
    EXPECT_EQ(b.db.GetSolvedVariableCount(), 4);
    EXPECT_EQ(b.db.GetNodeRecord(1).symbol, SymbolRef(skNode, 0, 0, 0));
    EXPECT_EQ(b.db.GetNodeRecord(1).usage, UsageNetwork);
    EXPECT_EQ(b.db.GetSolvedVariable(3).symbol, SymbolRef(skElementThrough, 0, 0, 0));
    EXPECT_EQ(b.db.GetSolvedVariable(3).usage, UsageNetwork);
    for (const DbSolvedVariable& variable : b.db.SolvedVariables())
        EXPECT_EQ(variable.tolerance, 1e-9);
}

// Which resistors keep their through variable: every case that needs the
// current or a live resistance keeps it, any other fixed value becomes 1/R.
TEST(DatabaseBuild, ResistorConversionAndTheCasesThatKeepTheThroughVariable)
{
    // The part common to the rows; each row adds R1 between a and b. The string after it ends the
    // *TR sections with a time range, an output and RUN.
    const std::string circuit = "E1 a = 1;\nC1 b = 1u;\n";
    const std::string run = "TR 0 1;\nPRINT b;\nRUN;\n";
    struct Row {
        const char* what;
        std::string system;
        std::string sections;
        bool keeps;
    };
    // The value 0 has no reciprocal, and P counts as an expression although it is fixed at 2k. The
    // same current I.R1 needs a variable when printed in AC or set by INIT, but not when printed
    // in TR, so the kind of analysis matters as well as the mention.
    const Row rows[] = {
        {"a fixed value", "R1 a, b = 2k;\n", "", false},
        {"a negative fixed value", "R1 a, b = -4;\n", "", false},
        {"the value 0", "R1 a, b = 0;\n", "", true},
        {"an expression", "P = 2k;\nR1 a, b = P;\n", "", true},
        {"an element in series after it", "R1 a, b = 2k;\nR2 - R1 = 5;\n", "", true},
        {"MODIFY", "R1 a, b = 2k;\n", "*TR;\nMODIFY R1 = 1k;\n" + run, true},
        {"a current printed in AC", "R1 a, b = 2k;\n", "*AC;\nFREQ 1, 10;\nPRINT MOD.I.R1;\nRUN;\n", true},
        {"a current printed in TR", "R1 a, b = 2k;\n", "*TR;\nPRINT I.R1;\n" + run, false},
        {"a current in INIT", "R1 a, b = 2k;\n", "*TR;\nINIT I.R1 = 0;\n" + run, true},
        {"the output current of TRAN", "R1 a, b = 2k;\n", "*PZ;\nTRAN H = I.R1 / E1;\nRUN;\n", true},
        {"the swept variable of DC", "R1 a, b = 2k;\n", "*TR;\nDC R1 1k 2k;\nPRINT b;\nRUN;\n", true},
        {"an optimised parameter", "R1 a, b = 2k;\n", "*TR;\nOPTIMIZE R1 / V.C1 (0) = 1;\n" + run, true},
    };
    for (const Row& row : rows) {
        BuiltDatabase b(Problem(circuit + row.system, row.sections));
        ASSERT_TRUE(b.built) << row.what << "\n" << b.Listing();
        const SymbolRef r1 = b.Resolve("R1");
        const int e = b.db.FindElement(r1, 0);
        ASSERT_GE(e, 0) << row.what;
        const DbElement& element = b.db.GetElement(e);
        // The through variable carries the index of its element and differs from it in the kind
        // alone, so the index of R1 is enough to look for it.
        const int through = FindSolved(b, SymbolRef(skElementThrough, r1.index, 0, 0));
        // A kept resistor holds its resistance as its ordinary value, so the separate resistance
        // parameter stays at -1, and the checks of the conductance below don't apply.
        if (row.keeps) {
            EXPECT_EQ(element.type, etR) << row.what;
            EXPECT_GE(through, 0) << row.what;
            EXPECT_EQ(element.throughVariable, through) << row.what;
            EXPECT_EQ(element.resistanceParameter, -1) << row.what;
            continue;
        }
        EXPECT_EQ(element.type, etG) << row.what;
        EXPECT_EQ(through, -1) << row.what;
        EXPECT_EQ(element.throughVariable, -1) << row.what;
        // The resistance parameter keeps the name; the conductance is anonymous.
        const double resistance = b.System().elements[static_cast<std::size_t>(r1.index)]->value.value;
        // A converted resistor owns two parameters: for 2k, the one found under the name R1 still
        // reads 2000, while the value parameter used by the element holds 0.0005. Mixing them up
        // would give a wrong equation or a wrong answer for R1.
        EXPECT_EQ(element.resistanceParameter, b.db.FindParameter(r1, 0)) << row.what;
        EXPECT_EQ(b.db.GetParameterValue(element.resistanceParameter), resistance) << row.what;
        const DbParameter& conductance = b.db.Parameters()[static_cast<std::size_t>(element.valueParameter)];
        EXPECT_EQ(conductance.symbol, SymbolRef(-1, -1, 0, 0)) << row.what;
        // The reciprocal must be there both as a constant in the pool and as the current value:
        // 0.0005 for 2k, -0.25 for -4. Exact comparison works because the test does the same
        // division.
        EXPECT_EQ(PoolValueOf(b, conductance.expression), 1.0 / resistance) << row.what;
        EXPECT_EQ(conductance.value, 1.0 / resistance) << row.what;
    }
}

TEST(DatabaseBuild, ElementsInSeriesShareTheThroughVariableOfTheFirst)
{
    // An element in series names the one before it instead of two nodes. R3 follows L2, which
    // follows R1, so its current is found two steps back.
    BuiltDatabase b(Problem("E1 a = 1;\nR1 a, b = 2k;\nL2 - R1 = 1m;\nR3 - L2 = 5;\nC1 b = 1u;\n"));
    ASSERT_TRUE(b.built) << b.Listing();
    const int head = b.db.GetElement(b.db.FindElement(b.Resolve("R1"), 0)).throughVariable;
    ASSERT_GT(head, 0);
    for (const char* name : {"L2", "R3"}) {
        const DbElement& element = b.db.GetElement(b.db.FindElement(b.Resolve(name), 0));
        // Without nodes of their own, these elements have -1 for both; 0 would mean the reference
        // node.
        EXPECT_TRUE(element.inSeries) << name;
        EXPECT_EQ(element.firstNode, -1) << name;
        EXPECT_EQ(element.secondNode, -1) << name;
        EXPECT_EQ(element.throughVariable, head) << name;
        // R3 has the fixed value 5, yet it keeps the type it was parsed with and is not turned
        // into a conductance.
        EXPECT_EQ(element.type, b.System().elements[static_cast<std::size_t>(b.Resolve(name).index)]->type) << name;
        // No solved variable bears the symbol of L2 or R3, so both ways of asking for their
        // current must lead to that of R1.
        EXPECT_EQ(b.db.ResolveReference(SymbolRef(skElementThrough, b.Resolve(name).index), 0), head) << name;
        EXPECT_EQ(b.db.ResolveThroughVariable(b.Resolve(name), 0), head) << name;
    }
    // Only R1 has a through variable of its own (besides E1).
    EXPECT_EQ(b.db.GetSolvedVariableCount(), 2 + 2);
}

TEST(DatabaseBuild, BlocksWithoutAnOutputClaimTheFreeVariablesInOrder)
{
    // Neither equation names an output, and the second mentions both variables. The order decides:
    // the first block takes x, the second gets y, which is what is left.
    BuiltDatabase b(Problem("SYSVAR x, y;\n0 = x - 1;\n0 = y - x;\n"));
    ASSERT_TRUE(b.built) << b.Listing();
    const int x = b.Variable(b.Resolve("x"));
    const int y = b.Variable(b.Resolve("y"));
    ASSERT_EQ(b.db.Blocks().size(), 2u);
    EXPECT_EQ(b.db.GetBlock(0).output, x);
    EXPECT_EQ(b.db.GetBlock(1).output, y);
    EXPECT_EQ(b.db.GetNodeRecord(x).usage, UsageDriven);
    EXPECT_EQ(b.db.GetNodeRecord(y).usage, UsageDriven);
    EXPECT_TRUE(b.db.IsNodeFlagSet(y));
    // With x and y both taken, a further claim is answered by -1 instead of an index.
    EXPECT_EQ(b.db.ClaimFreeVariable(), -1);

    struct Row {
        const char* system;
        const char* message;
    };
    // Two equations for one variable, then one equation for two. The whole listing is compared, so
    // a second message would fail the row as well.
    const Row failures[] = {
        {"SYSVAR x;\n0 = x - 1;\n0 = x - 2;\n",
         "!Run-time error: The number of implicit equations is larger than the number of solved variables\n"},
        {"SYSVAR x, z;\n0 = x - 1;\n",
         "!Run-time error: The number of implicit equations is smaller than the number of solved variables\n"},
    };
    for (const Row& row : failures) {
        BuiltDatabase failed(Problem(row.system));
        EXPECT_FALSE(failed.built) << row.system;
        EXPECT_EQ(failed.Listing(), row.message) << row.system;
    }
    // The database can still be read after the failed build. No block claimed z, but it is marked
    // as driven all the same.
    BuiltDatabase unclaimed(Problem("SYSVAR x, z;\n0 = x - 1;\n"));
    EXPECT_EQ(unclaimed.db.GetNodeRecord(unclaimed.Variable(unclaimed.Resolve("z"))).usage, UsageDriven);
}

TEST(DatabaseBuild, AnInitialValueThatCannotBeEvaluatedFailsTheBuild)
{
    BuiltDatabase b(Problem("E1 a = 1;\nR1 a, b = 1k;\nC1 b = 1u;\nP = -1;\nINIT b = SQRT(P);\n"));
    EXPECT_FALSE(b.built);
    // Searching backwards from position 0 can match only at the start, so this asks for a listing
    // that begins with the message; more text may follow it.
    EXPECT_EQ(b.Listing().rfind("!Run-time error: Domain error in function 'SQRT'\n", 0), 0u) << b.Listing();
}

TEST(DatabaseBuild, LookupsAnswerTheFirstMatchWhileTablesChange)
{
    // P makes a named parameter to look up, and TRAN makes the one operator function, found as
    // entry 0 below.
    BuiltDatabase b(Problem("P = 1k;\nE1 a = 1;\nR1 a, b = P;\nC1 b = 1u;\n*PZ;\nTRAN H = V.C1 / E1;\nRUN;\n"));
    ASSERT_TRUE(b.built) << b.Listing();
    const SymbolRef r1 = b.Resolve("R1");
    const int element = b.db.FindElement(r1, 0);
    // Any element-related kind finds its element, any operator-function kind its entry.
    for (int kind : {skElementAcross, skElementThrough, skElementThroughIm, skSourceE})
        EXPECT_EQ(b.db.FindElement(SymbolRef(kind, r1.index), 0), element) << kind;
    EXPECT_EQ(b.db.FindEntityEntry(SymbolRef(skOperatorFunctionDb, 0), 0), 0);
    EXPECT_EQ(b.db.FindParameter(SymbolRef(skElementThrough, r1.index), 0), -1);
    EXPECT_EQ(b.db.FindElement(r1, 1), -1);

    // A second record with the same symbol does not hide the first.
    auto& parameters = b.db.Parameters();
    const SymbolRef p = b.Resolve("P");
    const int first = b.db.FindParameter(p, 0);
    // The duplicate has value 0 and no expression. A lookup that preferred the latest record would
    // return this one instead of the real P.
    b.db.AppendParameter({0.0, -1, p});
    EXPECT_EQ(b.db.FindParameter(p, 0), first);
    // Records cut off and others appended in their place.
    const SymbolRef temporary(skDefinition, 50);
    // The vector is cut directly, without the database being told, so a position remembered by a
    // lookup can go stale. First the symbol must no longer be found past the end; then, with
    // another record in its old place, it must be found one further on.
    const std::size_t size = parameters.size();
    b.db.AppendParameter({0.0, -1, temporary});
    EXPECT_EQ(b.db.FindParameter(temporary, 0), static_cast<int>(size));
    parameters.resize(size);
    EXPECT_EQ(b.db.FindParameter(temporary, 0), -1);
    const SymbolRef other(skDefinition, 51);
    b.db.AppendParameter({0.0, -1, other});
    b.db.AppendParameter({0.0, -1, temporary});
    EXPECT_EQ(b.db.FindParameter(other, 0), static_cast<int>(size));
    EXPECT_EQ(b.db.FindParameter(temporary, 0), static_cast<int>(size) + 1);
}

TEST(DatabaseBuild, RepetitionsRoundHalvesAwayAndSaturate)
{
    const int32_t most = std::numeric_limits<int32_t>::max();
    struct Row {
        const char* value;
        int32_t repetition;
        bool reported;
    };
    // 2.5 goes to 3 and 2.4 to 2. Whatever ends below 1 is raised to 1: 0.4 rounds to 0 and -2.5
    // to -3. The largest 32-bit value fits and passes silently, while 1e300 is cut to it with a
    // message.
    const Row rows[] = {
        {"", 1, false},   {"0.4", 1, false}, {"2.5", 3, false}, {"-3", 1, false},
        {"2.4", 2, false}, {"-2.5", 1, false}, {"1e300", most, true}, {"2147483647", most, false},
    };
    for (const Row& row : rows) {
        // An empty value leaves E out of the statement altogether, so the first row tests the
        // default and not an empty argument.
        const std::string named = *row.value ? std::string(", E = ") + row.value : std::string();
        BuiltDatabase b(Problem("f / POLY / 1, 2" + named + ";\n"));
        ASSERT_TRUE(b.built) << row.value << b.Listing();
        ASSERT_EQ(b.db.Functions().size(), 1u);
        EXPECT_EQ(b.db.Functions()[0].repetition, row.repetition) << row.value;
        const std::string listing = b.Listing();
        if (row.reported)
            EXPECT_EQ(listing, "!Run-time error: Domain error in user defined function 'f'\n"
                               "Repetition count: 1e+300, limited to 2147483647\n");
        else
            EXPECT_EQ(listing, "") << row.value;
    }
}

TEST(DatabaseBuild, FunctionRecordsTakeNamedPositionalConjugateAndFileValues)
{
    CMemoryParserHost host;
    // The host serves the file from memory, so FILE = tab needs nothing on disk.
    host.AddFunctionFile("tab", "0, 0, 1, 2");
    BuiltDatabase b(Problem("r / ROOT / 2, -1, [-3, 4], A = 7;\nt / TAB / FILE = tab;\n"), &host);
    ASSERT_TRUE(b.built) << b.Listing();
    ASSERT_EQ(b.db.Functions().size(), 2u);
    const DbFunction& root = b.db.Functions()[0];
    EXPECT_EQ(root.kind, 28);
    EXPECT_EQ(root.symbol, SymbolRef(skUserFunction, 0, 0, 0));
    EXPECT_EQ(b.db.GetParameterValue(root.named[1]), 7.0);
    // An argument that was not given is marked by -1, not by a parameter holding 0.
    EXPECT_EQ(root.named[0], -1);
    // Gain, (-1, -), (-3, 4), then the conjugate (-3, -4).
    const std::vector<double> expected = {2.0, -1.0, 0.0, -3.0, 4.0, -3.0, -4.0};
    // The second part missing after -1 is stored as 0, and that root gets no conjugate. One gain
    // and three pairs make 7 values.
    ASSERT_EQ(root.extraCount, static_cast<int>(expected.size()));
    for (std::size_t j = 0; j < expected.size(); ++j)
        EXPECT_EQ(b.db.GetParameterValue(root.firstExtra + static_cast<int>(j)), expected[j]) << j;
    const DbFunction& table = b.db.Functions()[1];
    // Values read from the file end up in the same consecutive parameters as positional ones, in
    // the order of the file.
    ASSERT_EQ(table.extraCount, 4);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(b.db.GetParameterValue(table.firstExtra + j), std::vector<double>({0, 0, 1, 2})[j]) << j;
}

// A two-level hierarchy: LADDER holds two RCSTAGE instances; pins lead up
// to the instance statements, and a branch pin to an element's current.
class DatabaseHierarchy : public ::testing::Test {
protected:
    DatabaseHierarchy()
    {
        // S1 passes its parameters by name, where the left R is the stage's and the right one
        // LADDER's; S2 uses the short form. Both must hand on the same values.
        host.AddSubmodel("LADDER", "LADDER in, out / R = 1k, C = 100n;\n"
                                   "S1 > @ RCSTAGE in, mid / R = R, C = C;\n"
                                   "S2 > @ RCSTAGE mid, out / R, C;\n"
                                   "EO@;\n");
        host.AddSubmodel("RCSTAGE", "RCSTAGE in, out / R = 1k, C = 100n;\n"
                                    "R1 in, out = R;\n"
                                    "C1 out = C;\n"
                                    "EO@;\n");
        host.AddSubmodel("SENSOR", "SENSOR I.m, out / r = 1;\nE1 out = r * I.m;\nEO@;\n");
        host.AddCatalog("parts", "LP1k R = 1k, C = 100n;\nLP10k R = 10k, C = 10n;\n");
    }

    // A member of the fixture, so it outlives the databases that the tests build with a pointer to
    // it.
    CMemoryParserHost host;
};

TEST_F(DatabaseHierarchy, PinsResolveUpwardThroughTwoLevels)
{
    BuiltDatabase b(Problem("E1 in = 1;\n"
                            "F1 > @ LADDER in, mid;\n"
                            "F2 > @ LADDER mid, out / R = 12k;\n"
                            "RL out = 1MEG;\n"),
                    &host);
    ASSERT_TRUE(b.built) << b.Listing();
    const auto& tree = b.System().instanceTree;
    // The instance numbers used below are positions in this list: F1 is 1 with stages 2 and 3, F2
    // is 4 with stages 5 and 6. A change in the order of the tree changes the meaning of the rows.
    ASSERT_EQ(tree.size(), 7u);  // main, F1, F1.S1, F1.S2, F2, F2.S1, F2.S2
    // in, mid, out of the main system and mid of each LADDER.
    EXPECT_EQ(b.db.GetInstanceCount(), 5);

    const int in = b.Variable(b.Resolve("in"));
    const int mid = b.Variable(b.Resolve("mid"));
    const int out = b.Variable(b.Resolve("out"));
    const int f1mid = b.Variable(b.Resolve("F1.mid"));
    const int f2mid = b.Variable(b.Resolve("F2.mid"));
    ASSERT_GT(f1mid, 0);
    // Both nodes are called mid in the same submodel. If they shared a variable, the two ladders
    // would be joined there.
    ASSERT_NE(f1mid, f2mid);
    struct Row {
        int instance;  // of the RCSTAGE
        int resistorFirst, resistorSecond, capacitorFirst;
    };
    // The stages form a chain from in to out. Stage 3, for example, has its pin out on LADDER's
    // out, which F1 connects to mid of the main system, so the search climbs two levels.
    const Row rows[] = {
        {2, in, f1mid, f1mid},
        {3, f1mid, mid, mid},
        {5, mid, f2mid, f2mid},
        {6, f2mid, out, out},
    };
    for (const Row& row : rows) {
        // All four stages have R1 as element 0 and C1 as element 1; the instance in the symbol
        // tells them apart.
        const DbElement& r1 = b.db.GetElement(b.db.FindElement(SymbolRef(skElement, 0, row.instance), 0));
        const DbElement& c1 = b.db.GetElement(b.db.FindElement(SymbolRef(skElement, 1, row.instance), 0));
        EXPECT_EQ(r1.firstNode, row.resistorFirst) << row.instance;
        EXPECT_EQ(r1.secondNode, row.resistorSecond) << row.instance;
        EXPECT_EQ(c1.firstNode, row.capacitorFirst) << row.instance;
        EXPECT_EQ(c1.secondNode, 0) << row.instance;
        // The resistance is an expression of the formal parameter: kept.
        EXPECT_EQ(r1.type, etR);
        EXPECT_EQ(r1.throughVariable, FindSolved(b, SymbolRef(skElementThrough, 0, row.instance)));
        // A pin of the stage is the parent's connection.
        EXPECT_EQ(b.db.ResolveReference(SymbolRef(skPole, 1), row.instance), row.resistorSecond);
        // The derivative of a pin resolves to the same variable as the pin itself; here it is the
        // input pin, hence the first node of R1.
        EXPECT_EQ(b.db.ResolveReference(SymbolRef(skPoleDiff, 0), row.instance), row.resistorFirst);
    }
    // Parameters: F2 gives R, the stages pass their LADDER's values on.
    EXPECT_EQ(b.db.GetParameter(SymbolRef(skFormalParameter, 0, 4)), 12000.0);
    EXPECT_EQ(b.db.GetParameter(SymbolRef(skFormalParameter, 0, 1)), 1000.0);
    // 12000 reaches the second stage of F2 through the short form; the default of RCSTAGE would
    // have given 1000.
    EXPECT_EQ(b.db.GetParameter(SymbolRef(skFormalParameter, 0, 6)), 12000.0);
    EXPECT_DOUBLE_EQ(b.db.GetParameter(SymbolRef(skFormalParameter, 1, 5)), 100e-9);
    EXPECT_EQ(b.db.GetParameterValue(b.db.GetElement(b.db.FindElement(SymbolRef(skElement, 0, 5), 0)).valueParameter),
              12000.0);
}

TEST_F(DatabaseHierarchy, BranchPinsReadTheConnectedCurrent)
{
    BuiltDatabase b(Problem("E1 a = 1;\nRc a, b = 4.7k;\nC1 b = 1u;\nSense > @ SENSOR I.Rc, s / r = 1k;\n"), &host);
    ASSERT_TRUE(b.built) << b.Listing();
    // Rc has a fixed value but its current is connected: it keeps it.
    const DbElement& rc = b.db.GetElement(b.db.FindElement(b.Resolve("Rc"), 0));
    EXPECT_EQ(rc.type, etR);
    ASSERT_GT(rc.throughVariable, 0);
    // The main system is instance 0, and Sense is the only other one.
    const int sense = 1;
    EXPECT_EQ(b.db.ResolveReference(SymbolRef(skBranchThrough, 0), sense), rc.throughVariable);
    EXPECT_EQ(b.db.ResolveReference(SymbolRef(skBranch, 0), sense), rc.throughVariable);
    EXPECT_EQ(b.db.ResolveThroughVariable(SymbolRef(skBranch, 0), sense), rc.throughVariable);
    // As an identifier the pin becomes an instruction to read the variable of Rc. The derivative
    // below keeps the index and changes only the kind of instruction.
    EXPECT_EQ(b.db.ResolveIdentifier(SymbolRef(skBranchThrough, 0), sense), (Instruction{ikVariable, rc.throughVariable}));
    EXPECT_EQ(b.db.ResolveIdentifier(SymbolRef(skBranchThroughDiff, 0), sense),
              (Instruction{ikVariableDerivative, rc.throughVariable}));
}

TEST_F(DatabaseHierarchy, SubmodelParametersFromTheInstanceTheCatalogueOrTheDefault)
{
    // X1 gives R itself, which wins over the 10k of its catalogue entry, while C = 10n comes from
    // the entry. X4 gives C alone and gets R from the default. X2 and X3 end with equal numbers,
    // so X1 is the row that proves the catalogue is read.
    BuiltDatabase b(Problem("E1 a = 1;\n"
                            "X1 > @ RCSTAGE a, b / &parts.LP10k, R = 12k;\n"
                            "X2 > @ RCSTAGE b, c / &parts.LP1k;\n"
                            "X3 > @ RCSTAGE c, d;\n"
                            "X4 > @ RCSTAGE d, e / C = 1u;\n"),
                    &host);
    ASSERT_TRUE(b.built) << b.Listing();
    struct Row {
        int instance;
        double r, c;
    };
    // Formal parameter 0 is R and 1 is C, in the order of the RCSTAGE heading; instances 1 to 4
    // are X1 to X4.
    for (const Row& row : {Row{1, 12e3, 10e-9}, Row{2, 1e3, 100e-9}, Row{3, 1e3, 100e-9}, Row{4, 1e3, 1e-6}}) {
        EXPECT_EQ(b.db.GetParameter(SymbolRef(skFormalParameter, 0, row.instance)), row.r) << row.instance;
        EXPECT_DOUBLE_EQ(b.db.GetParameter(SymbolRef(skFormalParameter, 1, row.instance)), row.c) << row.instance;
    }
}

}  // namespace
