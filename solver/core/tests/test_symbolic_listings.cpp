/*
 * Checks the text the solver lists for small systems: the symbolic matrix with its right hand
 * side, the catalog of entities and the equations in symbolic form. The tests whose system asks
 * for a listing with *LIST go through ListingOf, which builds a database from the text and returns
 * what was listed, to be compared whole or searched for fragments. The last test keeps its
 * database instead, changes a parameter after the build and asks for the matrix itself, so that
 * evaluation fails at the listing and not during the build.
 */
#include <gtest/gtest.h>

#include <string>

#include "solver/core/tests/BuiltDatabase.h"

using namespace qor_solver;
using qor_solver::testing::BuiltDatabase;

namespace {

// A failed build is recorded here but does not stop the test, so the listing still comes back and
// shows up in the caller's comparison. ASSERT_TRUE would not compile here, since it returns
// without a value.
std::string ListingOf(const std::string& text)
{
    BuiltDatabase b(text);
    EXPECT_TRUE(b.built);
    b.output.WriteText("");
    return b.Listing();
}

// The parentheses matter: they give 65 dashes, while braces would make a string of the two
// characters with the codes 65 and '-'.
const std::string kSeparator(65, '-');

}  // namespace

TEST(SymbolicListings, MatrixOfASourceAndAConductance)
{
    // The matrix holds the derivatives of the row residuals, the right hand side the negated
    // residuals with V.0 at 0. Row V.1 has the residual 0.5 * V.1 + I.E1; at the solution, V.1 =
    // 10 and I.E1 = -5, its right hand side is -5 + 5 = 0, and that of row I.E1 is -10 + 10 = 0.
    // Node V.0 keeps its row and column, so rows 0 and 1 are each other's negative.
    const std::string expected = "\n" + kSeparator +
                                 "\n"
                                 "system matrix symbolic form:\n"
                                 "\n"
                                 "Column 0 (node V.0):\n"
                                 "Row 0 (node V.0):\n"
                                 " + [ 0.5 ]\n"
                                 "Row 1 (node V.1):\n"
                                 " - [ 0.5 ]\n"
                                 "Row 2 (node I.E1):\n"
                                 " + [ 1 ]\n"
                                 "\n"
                                 "Column 1 (node V.1):\n"
                                 "Row 0 (node V.0):\n"
                                 " - [ 0.5 ]\n"
                                 "Row 1 (node V.1):\n"
                                 " + [ 0.5 ]\n"
                                 "Row 2 (node I.E1):\n"
                                 " - [ 1 ]\n"
                                 "\n"
                                 "Column 2 (node I.E1):\n"
                                 "Row 0 (node V.0):\n"
                                 " - [ 1 ]\n"
                                 "Row 1 (node V.1):\n"
                                 " + [ 1 ]\n"
                                 "Row 2 (node I.E1):\n"
                                 " 0\n"
                                 "\n"
                                 "Right hand side:\n"
                                 "Row 0 (node V.0):\n"
                                 " + V.1* [ 0.5 ]\n"
                                 " + I.E1* [ 1 ]\n"
                                 "Row 1 (node V.1):\n"
                                 " - V.1* [ 0.5 ]\n"
                                 " - I.E1* [ 1 ]\n"
                                 "Row 2 (node I.E1):\n"
                                 " - [ 10 ]\n"
                                 " + V.1* [ 1 ]\n" +
                                 kSeparator + "\n";
    // The whole text is compared, so blank lines, leading spaces and the order of rows are part of
    // what is expected.
    EXPECT_EQ(ListingOf("*LIST SYMBOLIC;\n*SYSTEM;\nE1 1 = 10;\nG1 1 = 0.5;\n*END;\n"), expected);
}

TEST(SymbolicListings, DerivativeAndBitFlagsInTheMatrix)
{
    // The unknowns are V.0, a, I.E1 and I.L1 in that order, which makes the inductor's current
    // column 3. The fragment starts at the column title because the row titles come again in every
    // column.
    const std::string listing = ListingOf("*LIST SYMBOLIC;\n*SYSTEM;\nE1 a = 1;\nL1 a = 2m;\n*END;\n");
    // The inductor's own term multiplies its current's derivative; its
    // residual names the derivative of the extra variable.
    EXPECT_NE(listing.find("Column 3 (node I.L1):\nRow 0 (node V.0):\n - [ 1 ]\nRow 1 (node a):\n + [ 1 ]\n"
                           "Row 2 (node I.E1):\n 0\nRow 3 (node I.L1):\n + s* [ 2e-003 ]\n"),
              std::string::npos)
        << listing;
    // The negated residual of the inductor's row: its residual is 2e-003 * ID.L1 - a, and the
    // matrix entries of that row carry the opposite signs.
    EXPECT_NE(listing.find("Row 3 (node I.L1):\n - ID.L1* [ 2e-003 ]\n + a* [ 1 ]\n"), std::string::npos) << listing;
}

TEST(SymbolicListings, EquationsAndEntities)
{
    // R1 depends on the parameter k and keeps a current of its own, I.R1, among the unknowns. R2
    // is a plain number and becomes the conductance 1 / 1000 = 1e-003 in the equation of node c,
    // so no I.R2 is listed.
    const std::string text = "*LIST EQU, CATALOG;\n*SYSTEM;\n"
                             "k = 2;\n"
                             "E1 a = 10;\n"
                             "R1 a, b = k * 50;\n"
                             "L1 b = 1m;\n"
                             "G1 a = 0.5;\n"
                             "G2 a = 0.25;\n"
                             "E2 c = 2 * b;\n"
                             "R2 c = 1k;\n"
                             "C1 c, y = 1u;\n"
                             "BS1 y = k * b;\n"
                             "*END;\n";
    // The catalog comes before the equations although EQU is written first. The expanded list goes
    // on counting from the list before it, so its ten entries are 11 to 20. The eight equations
    // follow the order of the eight solved variables: the four nodes, then the four currents.
    const std::string expected = "\n" + kSeparator +
                                 "\n"
                                 "List of all entities in the system\n"
                                 "\n"
                                 "List of all solved variables:\n"
                                 "  1: a\n"
                                 "  2: b\n"
                                 "  3: c\n"
                                 "  4: y\n"
                                 "  5: I.E1\n"
                                 "  6: I.R1\n"
                                 "  7: I.L1\n"
                                 "  8: I.E2\n"
                                 "\n"
                                 "List of all evaluated variables:\n"
                                 "  1: k = 2\n"
                                 "  2: E1 = 10\n"
                                 "  3: R1 = k * 50\n"
                                 "  4: L1 = 1m\n"
                                 "  5: G1 = 0.5\n"
                                 "  6: G2 = 0.25\n"
                                 "  7: E2 = 2 * b\n"
                                 "  8: R2 = 1k\n"
                                 "  9: C1 = 1u\n"
                                 " 10: BS1 = k * b\n"
                                 "\n"
                                 "List of all evaluated variables (expanded expressions):\n"
                                 " 11: k = 2\n"
                                 " 12: E1 = 10\n"
                                 " 13: R1 = [{k}2]*50\n"
                                 " 14: L1 = 1e-003\n"
                                 " 15: G1 = 0.5\n"
                                 " 16: G2 = 0.25\n"
                                 " 17: E2 = 2*b\n"
                                 " 18: R2 = 1e+003\n"
                                 " 19: C1 = 1e-006\n"
                                 " 20: BS1 = [{k}2]*b\n"
                                 "\n" +
                                 kSeparator +
                                 "\n"
                                 "Set of equations in symbolic form:\n"
                                 // Two conductances on one node: a group in parentheses.
                                 "+ a * ( + 0.25 + 0.5)+I.E1+I.R1 = 0\n"
                                 "-I.R1+I.L1 = 0\n"
                                 // The converted resistor and the capacitor's derivative group.
                                 "+c * 1e-003+VD.c * 1e-006-VD.y * 1e-006+I.E2 = 0\n"
                                 // The block's node: no element terms, the dependency on b.
                                 "+b * k-y =  - k*b\n"
                                 "-a =  - 10\n"
                                 // An operation as the only coefficient is also a group.
                                 "-a+b+ I.R1 * ( + k*50) = 0\n"
                                 "-b+ID.L1 * 1e-003 = 0\n"
                                 "+b * 2-c =  - 2*b\n" +
                                 kSeparator + "\n\n";
    EXPECT_EQ(ListingOf(text), expected);
}

TEST(SymbolicListings, MatrixIsNotListedWhenEvaluationFails)
{
    // With k = 2 the root exists and the build succeeds; the failure is brought about afterwards.
    BuiltDatabase b("*SYSTEM;\nk = 2;\nE1 a = SQRT(k);\nR1 a = 1;\n*END;\n");
    ASSERT_TRUE(b.built);
    const int k = b.db.FindParameter(b.Resolve("k"), 0);
    // A negative index would turn into a huge one in the cast below, so the test has to stop here.
    ASSERT_GE(k, 0);
    // With k at -4 the next evaluation meets SQRT(-4).
    b.db.Parameters()[static_cast<std::size_t>(k)] = {-4.0, -1, b.Resolve("k")};
    // The system text has no *LIST statement, so the matrix is asked for by a direct call.
    b.db.ListSymbolicMatrix();
    b.output.WriteText("");
    // Both halves count: the error must be reported, and not even the title of the matrix may have
    // been written before evaluation failed.
    EXPECT_NE(b.Listing().find("Domain error in function 'SQRT'"), std::string::npos) << b.Listing();
    EXPECT_EQ(b.Listing().find("system matrix symbolic form"), std::string::npos);
}
