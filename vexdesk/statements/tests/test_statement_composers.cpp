/*
 * Checks the statement text that the composers build from plain field structs for elements,
 * couplings, blocks, equations and events, and how a name changes when its statement gets another
 * type. The first two tests run tables that put the input beside the expected text, while the
 * block test alters a few structs step by step. Neither a parser nor a dialog takes part. Where a
 * name does not begin with a prefix of its type, the expected text carries a marker such as ">C".
 */
#include "vexdesk/statements/StatementComposers.h"

#include <gtest/gtest.h>

#include "language/Vocabulary.h"

namespace {

using namespace vexdesk;

TEST(StatementComposers, ElementShapes)
{
    // The rows are positional: type, name, two fields for a series connection, two nodes, value,
    // magnitude and phase. A second node of exactly "0" is left out, so "5" and "0" give "R1 5",
    // while "00" stays and gives "R1 5-00".
    struct Row {
        ElementFields fields;
        const char* expected;
    } rows[] = {
        {{0, "R1", false, "", "1", "2", "10k", "", ""}, "R1 1-2 = 10k;"},
        {{5, "R2", false, "", "3", "0", "1u", "", ""}, "R2>C 3 = 1u;"},
        {{0, "R3", true, "R1", "1", "2", "5", "", ""}, "R3-R1 = 5;"},
        {{8, "FE1", false, "", "1", "2", "", "10", "45"}, "FE1 1-2 = 10 @ 45;"},
        {{8, "FE1", false, "", "1", "2", "", "10", ""}, "FE1 1-2 = 10;"},
        // No magnitude: no phase either.
        {{9, "FJ1", false, "", "1", "2", "", "", "45"}, "FJ1 1-2;"},
        {{0, "R1", false, "", "5", "0", "1k", "", ""}, "R1 5 = 1k;"},
        {{0, "R1", false, "", "5", "00", "1k", "", ""}, "R1 5-00 = 1k;"},
        {{0, "R1", false, "", "1", "2", "", "", ""}, "R1 1-2;"},
        {{5, "x1", false, "", "a", "b", "2p", "", ""}, "x1>C a-b = 2p;"},
        // C cannot be written in series: the nodes count.
        {{5, "C1", true, "R1", "a", "0", "1u", "", ""}, "C1 a = 1u;"},
        // OA: "O" alone prefixes nothing, the list's first prefix decides.
        {{3, "OA1", false, "", "1", "2", "", "", ""}, "OA1 1-2;"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ComposeElement(row.fields), row.expected) << row.expected;
}

TEST(StatementComposers, TypePrefixRenameAndMarker)
{
    struct Row {
        const char* name;
        int from, to;
        const char* renamed;
        const char* marker;  // of the renamed name for the new type
    } rows[] = {
        {"R", 0, 5, "C", ""},           {"Rload", 0, 5, "Cload", ""}, {"rload", 0, 5, "Cload", ""},
        {"x1", 0, 5, "x1", ">C"},       {"FE2", 8, 9, "FJ2", ""},     {"R1", 0, 3, "OA1", ""},
        {"Load", 0, 1, "Load", ""},  // "L" prefixes it: no marker
    };
    // The marker is asked of the renamed name, not of the old one: "Rload" going from type 0 to 5
    // becomes "Cload" and needs none, while "x1" has no prefix to swap, keeps its name and gets
    // ">C". The old prefix matches in either case, so "rload" becomes "Cload" too.
    for (const Row& row : rows) {
        const std::string renamed = RenameForType(row.name, row.from, row.to, ElementTypeNames);
        EXPECT_EQ(renamed, row.renamed) << row.name;
        EXPECT_EQ(TypeMarker(renamed, row.to, ElementTypeNames), row.marker) << row.name;
    }
    // Coupling: a name not starting with M still gets the marker after M -> K.
    EXPECT_EQ(RenameForType("X1", 0, 1, CouplingTypeNames), "X1");
    EXPECT_EQ(ComposeCoupling({1, "X1", "L1", "L2", "0.5"}), "X1>K L1-L2 = 0.5;");
    EXPECT_EQ(ComposeCoupling({0, "M1", "L1", "L2", "0.5"}), "M1 L1-L2 = 0.5;");
    EXPECT_EQ(ComposeCoupling({0, "M1", "L1", "L2", ""}), "M1 L1-L2;");
    EXPECT_EQ(RenameForType("BS3", 0, 1, BlockTypeNames), "BI3");
}

TEST(StatementComposers, BlockShapes)
{
    auto block = [](int type, const char* name, const char* output) {
        BlockFields fields;
        fields.type = type;
        fields.name = name;
        fields.output = output;
        return fields;
    };
    // The struct is reused, so each expectation rests on the assignments before it. A factor or
    // denominator of "1" is dropped, and a sum as factor is put in parentheses, which stay even
    // when nothing follows them.
    BlockFields bt = block(4, "BT1", "y");
    bt.factor = "2";
    bt.numerator = "P";
    bt.denominator = "Q";
    bt.input = "x";
    EXPECT_EQ(ComposeBlock(bt), "BT1 y = 2*P/Q * x;");
    bt.factor = "1";
    bt.denominator = "1";
    EXPECT_EQ(ComposeBlock(bt), "BT1 y = P * x;");
    bt.factor = "a+b";
    EXPECT_EQ(ComposeBlock(bt), "BT1 y = (a+b)*P * x;");
    bt.numerator = "1";
    bt.input.clear();
    EXPECT_EQ(ComposeBlock(bt), "BT1 y = (a+b);");

    BlockFields bx = block(5, "BX1", "y");
    bx.input = "x";
    bx.delay = "1m";
    EXPECT_EQ(ComposeBlock(bx), "BX1 y = x after 1m;");
    bx.delay.clear();
    EXPECT_EQ(ComposeBlock(bx), "BX1 y = x;");
    bx.delay = "2m";
    bx.defaultText = "0";
    EXPECT_EQ(ComposeBlock(bx), "BX1 y = x after 2m default 0;");

    BlockFields bh = block(6, "BH1", "y");
    bh.input = "x";
    bh.period = "10m";
    EXPECT_EQ(ComposeBlock(bh), "BH1 y = x period 10m;");
    bh.shiftText = "1m";
    EXPECT_EQ(ComposeBlock(bh), "BH1 y = x period 10m shift 1m;");

    BlockFields bi = block(1, "BI1", "y");
    bi.parameter = "x1+x2";
    EXPECT_EQ(ComposeBlock(bi), "BI1 y = x1+x2;");
    bi.parameter.clear();
    EXPECT_EQ(ComposeBlock(bi), "BI1 y;");
    // "out" does not begin with the prefix of type 0, so the block gets the marker ">BS", just as
    // elements and couplings do.
    BlockFields marked = block(0, "out", "y");
    marked.parameter = "1";
    EXPECT_EQ(ComposeBlock(marked), "out>BS y = 1;");
}

TEST(StatementComposers, EquationAndEvent)
{
    EXPECT_EQ(ComposeEquation({false, "v", "a*b"}), "v = a*b;");
    // With the flag set, the left side is written as 0 and the name "v" does not appear.
    EXPECT_EQ(ComposeEquation({true, "v", "a-b"}), "0 = a-b;");
    EXPECT_EQ(ComposeEvent({"M", "1", "x > 1"}), "EVENT M = x > 1;");
    EXPECT_EQ(ComposeEvent({"M", "2", "x > 1"}), "EVENT M (2) = x > 1;");
    EXPECT_EQ(ComposeEvent({"M", "1", ""}), "EVENT M = ;");
}

}  // namespace
