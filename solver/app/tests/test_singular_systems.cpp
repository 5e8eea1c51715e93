// Singular systems as a circuit's user meets them, through the real program:
// a structure that is singular whatever values its coefficients take names
// its variables; a sound structure whose slopes are small where the
// iteration stands is not blamed on the circuit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"

namespace {

using solver_run::SolverRunTest;

class SingularSystems : public SolverRunTest {};

const std::string kStructural = "!Run-time error: The system of implicit equations formed by MORVEX is singular - ";
const std::string kByValues = "The system of implicit equations is singular by its values";

struct Case {
    const char* name;
    std::string problem;
    std::string named;  // the end of the report's first line
};

std::string Static(const std::string& system, const std::string& printed)
{
    return "*SYSTEM;\n" + system + "*TR;\nDC;\nPRINT " + printed + ";\nRUN;\n*END;\n";
}

TEST_F(SingularSystems, SingularStructuresNameTheirVariables)
{
    const std::vector<Case> cases = {
        {"node joined to the rest by a capacitor only", Static("J1 a = 1m;\nC1 a = 1u;\n", "a"),
         "check variable(s) a\n"},
        // Their rows cancel term by term, though every place is filled.
        {"nodes joined to the rest by a capacitor only",
         Static("E1 s = 1;\nR1 s, a = 1k;\nC1 a, b = 1u;\nR2 b, c = 1k;\nR3 c, b = 2k;\n", "a, b"),
         "check variable(s) b, c\n"},
        {"loop of voltage sources", Static("E1 a = 1;\nE2 a = 2;\nR1 a = 1k;\n", "a"), "check variable(s) I.E1, I.E2\n"},
        {"loop of voltage sources in a transient run",
         "*SYSTEM;\nE1 a = 1;\nE2 a = 2;\nR1 a = 1k;\n*TR;\nTR 0 1m;\nPRINT a;\nRUN;\n*END;\n",
         "check variable(s) I.E1, I.E2\n"},
        {"current sources in series", Static("E1 s = 1;\nR1 s, a = 1k;\nJ1 a, b = 1m;\nJ2 b = 1m;\n", "a"),
         "check variable(s) b\n"},
        // The junction's slope at rest fails the pivot rule first; the report
        // names the node that no value can help.
        {"floating node beside a junction at rest",
         Static("J0 0, a = 1p;\nJ1 a = 1e-16 * (EXP(V.a / 26m) - 1);\nJ2 z = 1m;\nC1 z = 1u;\n", "a"),
         "check variable(s) z\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Solve(c.problem), 5) << listing;
        EXPECT_TRUE(Lists(kStructural + c.named)) << listing;
        EXPECT_FALSE(Lists(kByValues)) << listing;
    }
}

// A ladder of sections of two resistors each, every one above 1/PIVOT.
std::string HighResistanceLadder(int sections)
{
    std::string system = "J0 0, n0 = 1u;\n";
    for (int i = 1; i <= sections; ++i) {
        const std::string a = "n" + std::to_string(i - 1);
        const std::string b = "n" + std::to_string(i);
        system += "Rs" + std::to_string(i) + " " + a + ", " + b + " = 1e15;\nRp" + std::to_string(i) + " " + b +
                  " = 2e15;\n";
    }
    return Static(system, "n0");
}

TEST_F(SingularSystems, SmallSlopesOfASoundStructureAreNotBlamedOnTheCircuit)
{
    struct SoundCase {
        const char* name;
        std::string problem;
    };
    const std::vector<SoundCase> cases = {
        // Its slope at rest is 1e-16 / 26m = 3.8e-15.
        {"1 pA into a junction with IS = 1e-16",
         Static("J0 0, a = 1p;\nJ1 a = 1e-16 * (EXP(V.a / 26m) - 1);\n", "a")},
        {"1 uA into 1e15 ohm", Static("J0 0, a = 1u;\nR1 a = 1e15;\n", "a")},
        // Every coefficient of a large network is shared by four places.
        {"ladder of 2000 sections of 1e15 ohm", HighResistanceLadder(2000)},
        {"common-emitter stage from rest",
         Static("E1 vcc = 12;\nR1 vcc, b = 100k;\nR2 b = 22k;\nRc vcc, c = 4.7k;\nRe e = 1k;\n"
                "Jbe b, e = 10f / 200 * (EXP((V.b - V.e) / 26m) - 1);\nJce c, e = 200 * I.Jbe;\n",
                "b, c, e")},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        Solve(c.problem);
        EXPECT_FALSE(Lists("singular - check variable(s)")) << listing;
        EXPECT_FALSE(Lists("does not appear in any equation")) << listing;
        EXPECT_FALSE(Lists("') is zero")) << listing;
    }
}

// A conductance below PIVOT: the report says so, shows it and names PIVOT;
// with PIVOT below it the point is found, 1 uA × 1e15 ohm = 1e9 V.
TEST_F(SingularSystems, PivotBelowTheLimitIsNamed)
{
    const std::string system = "J0 0, a = 1u;\nR1 a = 1e15;\n";
    EXPECT_EQ(Solve(Static(system, "a")), 5) << listing;
    EXPECT_EQ(FirstMissingInOrder({"!Run-time error: The system of implicit equations is singular by its values: no "
                                   "pivot of variable(s) a exceeds PIVOT = 1e-014, though its structure is sound\n",
                                   "  1.000000e-015  a\n",
                                   "Note: no coefficient of solved variable 'a' exceeds PIVOT = 1e-014\n",
                                   "Note: no coefficient of the 1. equation (corresponding to solved variable 'a') "
                                   "exceeds PIVOT = 1e-014\n"}),
              "")
        << listing;

    EXPECT_EQ(Solve("*SYSTEM;\n" + system + "*TR;\nDC;\nPRINT a;\nRUN PIVOT = 1e-16;\n*END;\n"), 0) << listing;
    const auto tables = solver_run::Tables(listing);
    ASSERT_EQ(tables.size(), 1u) << listing;
    ASSERT_EQ(tables[0].size(), 1u) << listing;
    EXPECT_NEAR(tables[0][0][0], 1e9, 1e-6 * 1e9);
}

}  // namespace

namespace {

// A current source into a chain of resistors with no path to ground: every
// node is in the dependent set. The report names the first nodes and counts
// the rest, and its table shows the first columns: the listing of 10,000
// sections stays far below a megabyte (it was 1.5 GB), most of it the
// problem's own text.
TEST_F(SingularSystems, ReportOfAFloatingChainStaysSmall)
{
    constexpr int Sections = 10000;
    std::string system = "J0 n0 = 1m;\n";
    for (int k = 1; k <= Sections; ++k)
        system += "R" + std::to_string(k) + " n" + std::to_string(k - 1) + ", n" + std::to_string(k) + " = 1k;\n";
    EXPECT_EQ(Solve("*:floating chain\n" + Static(system, "n" + std::to_string(Sections))), 5) << listing.substr(0, 2000);
    EXPECT_LT(listing.size(), 400000u);
    EXPECT_TRUE(Lists(kStructural + "check variable(s) n0, n1, n2")) << listing.substr(listing.size() - 3000);
    EXPECT_TRUE(Lists(", n19 and " + std::to_string(Sections + 1 - 20) + " more\n"))
        << listing.substr(listing.size() - 3000);
    EXPECT_TRUE(Lists("The table lists the first 8 of the " + std::to_string(Sections + 1) + " variables checked\n"))
        << listing.substr(listing.size() - 3000);
}

}  // namespace
