/*
 * Parses one fixed problem and checks the rows that FillIdentifierTree offers for each mode at a
 * given insertion point. The tree is flattened to indented text, so order, headings, nesting and
 * descriptions are compared in a single string. The same trees then serve to check that
 * CountIdentifiers agrees with the fill and that PickedName turns a row's symbol into the text to
 * be written.
 */
#include "vexdesk/statements/IdentifierPicker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/Parser.h"
#include "language/ParseResults.h"
#include "language/Vocabulary.h"
#include "vexdesk/statements/StatementContext.h"
#include "vexdesk/ui/TreeListModel.h"

namespace {

using vexdesk::CTreeListItem;
using vexdesk::CTreeListModel;

// A problem with a local submodel used twice; the marker "#here" is the
// insertion point of the top level.
const char* const kProblem =
    "*SYSTEM;\r\n"
    "DEFMAC CELL a, I.b / Rv = 1;\r\n"
    "R1 a, 0 = Rv;\r\n"
    "L1 - b = 1m;\r\n"
    "w = 2;\r\n"
    "EO@;\r\n"
    "DEFMAC QUIET p / Rq = 1;\r\n"
    "Rq1 p, 0 = Rq;\r\n"
    "EO@;\r\n"
    "E1 in, 0 = 1;\r\n"
    "R1 in, n1 = 1k;\r\n"
    "L1 n1, 0 = 1m;\r\n"
    "J1 n1, 0 = 1m;\r\n"
    "C1 n1, 0 = 1u;\r\n"
    "X1 > @ CELL in, I.R1;\r\n"
    "Q1 > @ QUIET n1;\r\n"
    "k = 2; :: gain\r\n"
    "P1 / POLY / 1, 2;\r\n"
    "BS1 y = k * time;\r\n"
    "R3 n1, 3 = 1;\r\n"
    ":#here\r\n"
    "L9 n1, 0 = 1;\r\n"
    "E9 n1, 0 = 1;\r\n"
    "*END;\r\n";

// Keeps the parsed problem together with the insertion point. It owns one reference, given back in
// the destructor, so it must not be copied.
struct Problem {
    CProblemInfo* problem;
    int limit;
    Problem()
    {
        const std::string text = kProblem;
        // Offset of the marker comment in the text. L9 and E9 are declared behind it, which lets
        // the tests see which modes respect the limit.
        limit = static_cast<int>(text.find(":#here"));
        problem = ParseProblemText(text, "picker.prb");
        problem->AddRef();
    }
    ~Problem()
    {
        // Called while the reference is still held; Release comes last.
        problem->SafeDelete();
        problem->Release();
    }
    CSystemInfo& System() const { return *problem->system; }
};

// Rows in depth-first order: "[heading]", "<node>", "name|description",
// indented by depth.
std::string Dump(CTreeListModel& tree)
{
    std::string out;
    for (CTreeListItem* row = tree.GetNextItem(tree.GetRootItem()); row; row = tree.GetNextItem(row)) {
        // Two blanks for each level: X1 itself stands at the margin, its headings and their rows
        // are indented by two.
        out += std::string(static_cast<std::size_t>(CTreeListModel::Depth(row)) * 2, ' ');
        if (row->kind == CTreeListItem::Heading)
            out += "[" + row->GetText() + "]";
        else if (row->kind == CTreeListItem::Node)
            out += "<" + row->GetText() + ">";
        else
            out += row->GetText() + (row->GetSecondColumnText().empty() ? "" : "|" + row->GetSecondColumnText());
        out += "\n";
    }
    return out;
}

// Builds a new tree for each call, so rows of one mode cannot mix with those of another, and
// returns text that outlives the tree.
std::string Fill(const Problem& p, int mode)
{
    CTreeListModel tree;
    vexdesk::FillIdentifierTree("", p.System(), p.System(), tree.GetRootItem(), 0, p.limit, mode, tree);
    return Dump(tree);
}

TEST(IdentifierPicker, RowsByMode)
{
    Problem p;
    // The expected rows assume a clean parse; stopping here keeps a typing error in the problem
    // from showing up as wrong rows.
    ASSERT_EQ(p.System().GetErrorCount(), 0);
    // A mode and its complete dump. The limit does not count in each mode: 1 and 3 leave out L9
    // behind the marker, while 6 still lists E9 and 7 lists both E9 and L9.
    struct Row {
        int mode;
        const char* rows;
    } rows[] = {
        // Elements declared after the insertion point are left out at the top
        // level; instances offer everything; an instance without items for
        // the mode leaves no node.
        {1, "[Elements:]\nE1\nR1\nL1\nR3\n[Subsystems:]\n<X1>\n  [Nodes/branches:]\n  b\n  [Elements:]\n"
            "  R1\n  L1\n<Q1>\n  [Elements:]\n  Rq1\n"},
        {2, "[Nodes:]\nV.0\nin\nn1\ny\nV.3\n[Subsystems:]\n<X1>\n  [Nodes/branches:]\n  a\n<Q1>\n"
            "  [Nodes/branches:]\n  p\n"},
        {3, "[Inductors:]\nL1\n[Subsystems:]\n<X1>\n  [Inductors:]\n  L1\n"},
        {4, "1\nP1\n"},
        {6, "[Across-variable sources:]\nE1\nE9\n[Through-variable sources:]\nJ1\n[Blocks:]\nBS1\n"},
        // L1 of X1 is written in series: no across variable of its own.
        {7, "[Nodes:]\nin\nn1\ny\nV.3\n[Element across variables:]\nV.E1\nV.R1\nV.L1\nV.J1\nV.C1\nV.R3\n"
            "V.L9\nV.E9\n[Element through variables:]\nI.E1\nI.R1\nI.L1\nI.R3\nI.L9\nI.E9\n[Subsystems:]\n"
            "<X1>\n  [Element across variables:]\n  V.R1\n  [Element through variables:]\n  I.R1\n  I.L1\n"
            "<Q1>\n  [Element across variables:]\n  V.Rq1\n  [Element through variables:]\n  I.Rq1\n"},
        {8, ""},
        {9, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Fill(p, row.mode), row.rows) << "mode " << row.mode;
    // Mode 5 is checked by parts, not as a whole: the start of its list, where k brings the
    // description written behind its definition, and the absence of L9.
    const std::string evaluated = Fill(p, 5);
    EXPECT_NE(evaluated.find("[Evaluated variables:]\ntime\nfreq\ntemp\nk|gain\nE1\n"), std::string::npos);
    EXPECT_EQ(evaluated.find("L9"), std::string::npos);
}

TEST(IdentifierPicker, CountsWhatTheFillMakes)
{
    Problem p;
    // The count and the fill get the same mode and limit and must agree, so a rule changed in one
    // of the two functions has to be changed in the other.
    for (int mode = 0; mode <= 8; ++mode) {
        CTreeListModel tree;
        vexdesk::FillIdentifierTree("", p.System(), p.System(), tree.GetRootItem(), 0, p.limit, mode, tree);
        EXPECT_EQ(vexdesk::CountIdentifiers(&p.System(), mode, p.limit), tree.GetItemCount()) << mode;
    }
    EXPECT_EQ(vexdesk::CountIdentifiers(nullptr, 2, 0), 0);
    // Nothing declared before the start: mode 2 still offers "0".
    EXPECT_EQ(Fill(p, 2).substr(0, 13), "[Nodes:]\nV.0\n");
    // With a limit of 0 no inductor and no instance lies in front, yet the heading is still made,
    // with nothing under it.
    CTreeListModel tree;
    vexdesk::FillIdentifierTree("", p.System(), p.System(), tree.GetRootItem(), 0, 0, 3, tree);
    EXPECT_EQ(Dump(tree), "[Inductors:]\n");
}

TEST(IdentifierPicker, PickedNamesAndFullReferences)
{
    Problem p;
    const CSystemInfo& s = p.System();
    CTreeListModel tree;
    vexdesk::FillIdentifierTree("", s, s, tree.GetRootItem(), 0, p.limit, 2, tree);
    std::vector<std::string> picked;
    // Only rows with a symbol behind them can be picked. Headings and instance nodes carry no
    // object and are passed over, which is why X1 itself is not among the expected names.
    for (CTreeListItem* row = tree.GetNextItem(tree.GetRootItem()); row; row = tree.GetNextItem(row))
        if (row->GetObject())
            picked.push_back(vexdesk::PickedName(s, *static_cast<SymbolRef*>(row->GetObject()), 2));
    // Mode 2 writes nodes without "V."; the instance's pins get their path.
    const std::vector<std::string> expected = {"0", "in", "n1", "y", "3", "X1.a", "Q1.p"};
    EXPECT_EQ(picked, expected);
    // The same node 3 that mode 2 writes bare keeps its V. in mode 7.
    EXPECT_EQ(vexdesk::PickedName(s, SymbolRef(skNode, 3), 7), "V.3");
    // The function codes the picker and the dialogs use are the vocabulary's.
    EXPECT_STREQ(FunctionNames[vexdesk::PolyFunctionCode], "POLY");
    EXPECT_STREQ(FunctionNames[vexdesk::RootFunctionCode], "ROOT");
}

}  // namespace
