/*
 * Loads the scale and output selection of an AC analysis from parsed text, shows the selection as
 * a tree and checks the scale's limits, without opening a sheet. Text passes through the parser
 * into scale fields and a selection; the selection then marks tree rows and is written back as a
 * PRINT command. The tests compare these plain data structures, and the range checks learn which
 * controls are enabled from a callback instead of from widgets.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "language/tests/ParserTestSupport.h"
#include "vexdesk/analysis/AcFrequency.h"
#include "vexdesk/analysis/AnalysisWriters.h"
#include "vexdesk/ui/TreeListModel.h"

namespace vexdesk {
namespace {

// L1 is written in series with R1; X1 holds variables, X2 none.
const char* const kAcSystem =
    "*: t\r\n*SYSTEM;\r\nDEFMAC CELL a / Rv = 1;\r\nR1 a, m = Rv;\r\nC1 m = 1u;\r\nEO@;\r\n"
    "DEFMAC BARE p / q = 1;\r\nw = q;\r\nEO@;\r\n"
    "E1 in = 1;\r\nR1 in, out = 1k;\r\nL1 -R1 = 1m;\r\nC1 out = 1u;\r\nX1 > @ CELL out;\r\nX2 > @ BARE out;\r\n";

// Places the analysis sections between the fixed system and the closing *END, so callers pass only
// complete sections.
std::string AcSections(const std::string& sections) { return std::string(kAcSystem) + "\r\n" + sections + "*END;\r\n"; }

// Sets the number and leaves the text at its default, which is enough for the range checks as they
// are fed here.
SourceValue Number(double value)
{
    SourceValue v;
    v.value = value;
    return v;
}

// Reports every message as a non-fatal failure, so one run shows all complaints of the parser
// while the test goes on.
void ExpectNoMessages(const Problem& problem)
{
    for (const MessageRecord& message : problem.System().messages)
        ADD_FAILURE() << message.code << " " << message.text;
}

// Every row of the tree, collapsed ones too: depth, kind, text, image.
std::vector<std::string> Rows(const CTreeListModel& tree)
{
    std::vector<std::string> rows;
    for (CTreeListItem* item = tree.GetItemByIndex(0); item; item = tree.GetNextItem(item)) {
        // Two spaces stand for each level of depth, which makes nesting visible in the plain
        // strings that the tests compare.
        std::string row = std::string(static_cast<std::size_t>(CTreeListModel::Depth(item)) * 2, ' ');
        row += item->kind == CTreeListItem::Heading ? "# " : item->kind == CTreeListItem::Node ? "+ " : "";
        row += item->GetText();
        // An image index of 0 or more is the marker of a selected variable; -1 means that the row
        // has none.
        if (item->image >= 0)
            row += " *";
        rows.push_back(row);
    }
    return rows;
}

TEST(AcFrequency, WithoutAnAcSectionEverythingIsDefault)
{
    Problem problem(AcSections("*TR;\r\nTR 0 1m;\r\nPRINT (7) V.C1;\r\nRUN;\r\n"));
    ExpectNoMessages(problem);
    // The command count is one past the last command, so this position names no existing analysis
    // and the defaults should come back.
    const int position = problem->GetCommandCount();
    AcScaleFields fields;
    LoadAcScale(*problem.problem, position, fields);
    EXPECT_EQ(fields.mode, 0);
    EXPECT_EQ(fields.linear, 0);
    EXPECT_EQ(fields.from.text, "1E-1");
    EXPECT_EQ(fields.to.text, "1E1");
    EXPECT_EQ(fields.points.value, 501.0);  // the TR's PRINT count is not taken
    ASSERT_EQ(fields.list.items.size(), 1u);
    EXPECT_EQ(fields.list.items[0]->text, "1");
    const OutputSelection selection = LoadAcSelection(*problem.problem, position);
    EXPECT_EQ(selection.Size(), 0u);

    CTreeListModel tree;
    FillAcOutputTree(tree, problem.System(), selection);
    // E1 and R1 have their across variables; L1, written in series, only its
    // through variable; C1 only its across variable. X2 shows nothing.
    EXPECT_EQ(Rows(tree), (std::vector<std::string>{
                              "# Solved variables:", "in", "out",
                              "# Element across variables:", "V.E1", "V.R1", "V.C1",
                              "# Element through variables:", "I.E1", "I.R1", "I.L1",
                              "# Submodels:", "+ X1",
                              "  # Solved variables:", "  m",
                              "  # Element across variables:", "  V.R1", "  V.C1",
                              "  # Element through variables:", "  I.R1",
                          }));
    // Each leaf owns its variable in the base kind, with its instance.
    std::set<std::pair<int, int>> instances;
    // Leaves are collected as pairs of depth and instance. Outer leaves lie at depth 0 and those
    // of X1 at depth 1, so a set of exactly two pairs proves that all leaves of one level share
    // one instance.
    for (CTreeListItem* item = tree.GetItemByIndex(0); item; item = tree.GetNextItem(item))
        if (item->kind == CTreeListItem::Leaf) {
            const auto* ref = static_cast<const SymbolRef*>(item->GetObject());
            ASSERT_NE(ref, nullptr) << item->GetText();
            EXPECT_EQ(ref->extra, 0);
            EXPECT_TRUE(ref->kind == skNode || ref->kind == skElementAcross || ref->kind == skElementThrough);
            instances.insert({CTreeListModel::Depth(item), ref->instance});
        } else {
            // Headings and submodel nodes carry no variable, so code that walks the tree must
            // expect a null object there.
            EXPECT_EQ(item->GetObject(), nullptr) << item->GetText();
        }
    EXPECT_EQ(instances.size(), 2u);
    EXPECT_TRUE(instances.count({0, 0}));
}

// Two analyses in one section are loaded separately. The second has neither /LIN nor a count in
// its PRINT, and gets the logarithmic scale and 501 points, not the linear scale and the 50 points
// of the first.
TEST(AcFrequency, LoadsFreqAndPrintOfTheAnalysis)
{
    Problem problem(AcSections("*AC;\r\nFREQ /LIN 1, .5k;\r\nPRINT (50) DB.V.C1, MOD.out;\r\nRUN;\r\n"
                             "FREQ = 1, 2.5, 4;\r\nPRINT MOD.I.L1;\r\nRUN;\r\n"));
    ExpectNoMessages(problem);
    struct Case {
        int position;
        int mode;
        int linear;
        std::string from, to, list;
        double points;
        std::vector<SymbolRef> selection;
    };
    // Indices in the references start at 0 in order of appearance: E1, R1, L1, C1 make C1 element
    // 3 and L1 element 2, while the nodes in and out make out node 1. The fields that a FREQ form
    // does not give keep their defaults, such as the list "1" beside a range. Limits keep their
    // written text, so .5k is not turned into 500.
    const std::vector<Case> cases = {
        {4, 0, 1, "1", ".5k", "1", 50, {SymbolRef(skElementAcrossDb, 3, 0, 0), SymbolRef(skNodeMod, 1, 0, 0)}},
        {7, 1, 0, "1E-1", "1E1", "1,2.5,4", 501, {SymbolRef(skElementThroughMod, 2, 0, 0)}},
    };
    for (const Case& c : cases) {
        AcScaleFields fields;
        LoadAcScale(*problem.problem, c.position, fields);
        EXPECT_EQ(fields.mode, c.mode) << c.position;
        EXPECT_EQ(fields.linear, c.linear) << c.position;
        EXPECT_EQ(fields.from.text, c.from) << c.position;
        EXPECT_EQ(fields.to.text, c.to) << c.position;
        std::string list;
        for (const SourceValue* item : fields.list.items)
            list += (list.empty() ? "" : ",") + item->text;
        EXPECT_EQ(list, c.list) << c.position;
        EXPECT_EQ(fields.points.value, c.points) << c.position;
        EXPECT_EQ(LoadAcSelection(*problem.problem, c.position).Entries(), c.selection) << c.position;
    }

    // The rows of both printed variables carry the marker; the element's row
    // shows only "Magnitude in dB" checked.
    const OutputSelection selection = LoadAcSelection(*problem.problem, 4);
    CTreeListModel tree;
    FillAcOutputTree(tree, problem.System(), selection);
    const std::vector<std::string> rows = Rows(tree);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.ends_with(" *"); }), 2);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "out *"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "V.C1 *"), rows.end());
    // The query uses the base kind, as the tree's leaves do, although the selection holds the dB
    // kind. The result is a mask with one bit per form; only bit 1 is set for C1.
    EXPECT_EQ(SelectedFormBits(selection, SymbolRef(skElementAcross, 3, 0, 0)), 1 << 1);

    // Checking a form appends after the loaded ones.
    OutputSelection edited = selection;
    // Form 10 of a node turns into IM in the written command. The new entry follows DB.V.C1 and
    // MOD.out, so the order of the selection is the order of printing.
    edited.Add(MakeFormRef(SymbolRef(skNode, 1, 0, 0), 10));
    EXPECT_EQ(WritePrintCommand(edited.Entries(), 0, MainSystemNamer(problem.System())),
              "PRINT DB.V.C1, MOD.out, IM.out");
}

// Each case gives field values, the controls that count as disabled, and the first failure
// expected as a message and the control at fault; 0 and 0 mean that the check passes.
TEST(AcFrequency, ChecksOfTheFrequencyPage)
{
    using namespace acctl;
    struct Case {
        const char* what;
        int linear;
        double from, to, points;
        std::vector<double> list;
        std::set<int> disabled;
        unsigned messageId;
        int control;
    };
    // Disabled controls are what switch a group of checks off. Range mode disables the list
    // controls and list mode the range controls; an empty set leaves all of them enabled, so every
    // check takes part and the cases show their order: lower limit, order of limits, list, then
    // number of points.
    const std::set<int> range = {List, PointList};
    const std::set<int> listMode = {From, To, Points, Logarithmic, Linear};
    // The lower limit may be 0 on a linear scale but must be positive on a logarithmic one, hence
    // 3173 for -1 and 3176 for 0. Equal limits fail like descending ones. An unset value fails as
    // a lower limit, a point count or a list point, yet passes as an upper limit.
    const std::vector<Case> cases = {
        {"defaults", 0, 0.1, 10, 501, {1}, range, 0, 0},
        {"linear from 0", 1, 0, 10, 501, {1}, range, 0, 0},
        {"linear below 0", 1, -1, 10, 501, {1}, range, 3173, From},
        {"logarithmic from 0", 0, 0, 10, 501, {1}, range, 3176, From},
        {"unset lower limit", 1, UnsetValue, 10, 501, {1}, range, 3173, From},
        {"descending", 1, 2, 1, 501, {1}, range, 3168, From},
        {"equal limits", 1, 2, 2, 501, {1}, range, 3168, From},
        {"unset upper limit passes", 1, 2, UnsetValue, 501, {1}, range, 0, 0},
        {"one point", 0, 1, 2, 1, {1}, range, 3162, Points},
        {"unset points", 0, 1, 2, UnsetValue, {1}, range, 3162, Points},
        {"every check fails: the lower limit first", 0, 0, -1, 1, {-1}, {}, 3176, From},
        {"then the order of the limits", 1, 2, 1, 1, {-1}, {}, 3168, From},
        {"then the list", 1, 1, 2, 1, {-1}, {}, 3172, PointList},
        {"list mode skips the range", 0, 0, -1, 1, {0, 2}, listMode, 0, 0},
        {"negative point", 0, 0, -1, 1, {0, -2}, listMode, 3172, PointList},
        {"unset point", 0, 0, -1, 1, {UnsetValue}, listMode, 3172, PointList},
    };
    for (const Case& c : cases) {
        // The mode field is not set here: the case tells the check which mode it is in through the
        // disabled controls alone.
        AcScaleFields fields;
        fields.linear = c.linear;
        fields.from = Number(c.from);
        fields.to = Number(c.to);
        fields.points = Number(c.points);
        // Emptied first, so that the list holds the points of this case and nothing else.
        fields.list.Clear();
        for (const double point : c.list)
            fields.list.items.push_back(new SourceValue(Number(point)));
        // The callback answers whether a control is enabled, the reverse of membership in the
        // case's set.
        const AcScaleCheck check = CheckAcScale(fields, [&](int id) { return c.disabled.count(id) == 0; });
        EXPECT_EQ(check.messageId, c.messageId) << c.what;
        EXPECT_EQ(check.control, c.control) << c.what;
    }
}

}  // namespace
}  // namespace vexdesk
