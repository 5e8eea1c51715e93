// The diagram window's command map checked entry by entry against its
// documented list, the enable rules, the read-only set, the context menu's
// rows and the cursor pane.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "vexdesk/diagram/DiagramCommands.h"

namespace {

using vexdesk::DiagramCheck;
using vexdesk::DiagramEnable;
using vexdesk::MenuRow;
using vexdesk::MenuRows;

// One row of the expected map, compared with the table's row for the same id. The texts are the
// stored templates: a "{}" stays as it stands here and is filled when a menu is built.
struct ExpectedCommand {
    int id;
    // Null means the command has no text at all, which the comparison keeps apart from an empty
    // text.
    const char* text;
    DiagramEnable enable;
};

// The documented map: modes, edit, view, run and text commands, the context
// menu, and the rest.
const std::vector<ExpectedCommand> kExpectedCommands = {
    {6039, "&Select", DiagramEnable::Always},
    {6138, "&Part", DiagramEnable::NotReadOnly},
    {6130, "&Link", DiagramEnable::NotReadOnly},
    {6135, "&Link junction", DiagramEnable::NotReadOnly},
    {6145, "&Multilink entry", DiagramEnable::NotReadOnly},
    {6137, "&Node label", DiagramEnable::NotReadOnly},
    {6131, "&Pole label", DiagramEnable::NotReadOnly},
    {6144, "&Text note", DiagramEnable::NotReadOnly},
    {6142, "&Rectangle", DiagramEnable::NotReadOnly},
    {57643, "&Undo\tCtrl+Z", DiagramEnable::CanUndo},
    {57644, "&Redo\tCtrl+Y", DiagramEnable::CanRedo},
    {57635, "Cu&t\tCtrl+X", DiagramEnable::WritableSelection},
    {57634, "&Copy\tCtrl+C", DiagramEnable::Selection},
    {57637, "&Paste\tCtrl+V", DiagramEnable::Paste},
    {37000, "&Delete\tDel", DiagramEnable::Delete},
    {57642, "Select &All\tCtrl+A", DiagramEnable::Always},
    {6029, "Change T&itle", DiagramEnable::Always},
    {6038, "Refresh &Libraries", DiagramEnable::Always},
    {6042, "Synchronize", DiagramEnable::Always},
    {6040, "Submodel &Diagram", DiagramEnable::Always},
    {57603, "&Save\tCtrl+S", DiagramEnable::Modified},
    {6207, "&Problem or Submodel Text", DiagramEnable::Always},
    {6208, "Result &Text", DiagramEnable::ResultExists},
    {6210, "Result &Plot", DiagramEnable::ResultExists},
    {6209, "Semisymbolic Analysis Results", DiagramEnable::ResultExists},
    {6213, "Zoom I&n\t+", DiagramEnable::ZoomIn},
    {6214, "Zoom O&ut\t-", DiagramEnable::ZoomOut},
    {6071, "&Load layout\tCtrl+DblClick", DiagramEnable::LayoutExists},
    {6026, "View document in PDF", DiagramEnable::PdfExists},
    {6025, "View document in HTML", DiagramEnable::Documentation},
    {6027, nullptr, DiagramEnable::PsExists},
    {6156, "Run &Analysis", DiagramEnable::Run},
    {6157, "Run Analysis && &Plot", DiagramEnable::Run},
    {6158, "Debug", DiagramEnable::Run},
    {6239, "Animation Tool", DiagramEnable::Always},
    {6068, "&Export File", DiagramEnable::Always},
    {6193, "Edit System &Parameters", DiagramEnable::NotReadOnly},
    {6187, "Insert E&quation...", DiagramEnable::NotReadOnly},
    {6241, "Insert &Event...", DiagramEnable::NotReadOnly},
    {6238, "Insert &Inductive Coupling...", DiagramEnable::NotReadOnly},
    {6188, "Insert &Impulse Function...", DiagramEnable::NotReadOnly},
    {6192, "Insert &Tabular Function", DiagramEnable::NotReadOnly},
    {6189, "Given by &Coefficients...", DiagramEnable::NotReadOnly},
    {6190, "Given by &Roots...", DiagramEnable::NotReadOnly},
    {6184, "Insert &Altered function...", DiagramEnable::NotReadOnly},
    {6003, "&Nonlinear...", DiagramEnable::NotReadOnly},
    {6002, "Numerical &Frequency...", DiagramEnable::NotReadOnly},
    {6005, "&Semisymbolic Linear...", DiagramEnable::NotReadOnly},
    {6001, "List of &Analyses...", DiagramEnable::NotReadOnly},
    {6019, "Edit properties of part '{}'", DiagramEnable::Always},
    {6124, nullptr, DiagramEnable::Always},
    {6125, "View description of submodel '{}' in PDF", DiagramEnable::SubmodelPdf},
    {6126, "View description of submodel '{}' in HTML", DiagramEnable::SubmodelDocumentation},
    {6089, "Edit diagram of submodel '{}'", DiagramEnable::SubmodelDiagram},
    {6090, "Edit text of submodel '{}'", DiagramEnable::Always},
    {6041, "Edit symbol '{}' in symbol library '{}'", DiagramEnable::Always},
    {6070, "Export to PostScrip&t", DiagramEnable::Always},
    {57607, "&Print...\tCtrl+P", DiagramEnable::Always},
    {57609, "Print Pre&view...", DiagramEnable::Always},
    {0xE146, nullptr, DiagramEnable::Always},
    {37903, nullptr, DiagramEnable::Always},
};

TEST(DiagramCommandTable, EveryDocumentedCommandOnceWithItsTextAndRule)
{
    const auto table = vexdesk::DiagramCommandTable();
    // Equal sizes and the distinct ids collected below work together: if each expected id finds a
    // row of its own and the counts agree, the table has no room for an extra command. Adding a
    // command therefore means adding a row here too.
    ASSERT_EQ(table.size(), kExpectedCommands.size());
    std::set<int> seen;
    for (const ExpectedCommand& expected : kExpectedCommands) {
        SCOPED_TRACE(expected.id);
        const vexdesk::DiagramCommandRow* row = vexdesk::FindDiagramCommand(expected.id);
        // Fatal, because the next lines read through the pointer.
        ASSERT_NE(row, nullptr);
        // Both sides become std::string so that characters are compared and not pointers. Null is
        // replaced first, since a std::string must not be built from a null pointer.
        EXPECT_EQ(row->text ? std::string(row->text) : std::string("(none)"),
                  expected.text ? std::string(expected.text) : std::string("(none)"));
        EXPECT_EQ(row->enable, expected.enable);
        // insert reports false for an id already seen, so a command listed twice, or two ids
        // finding the same row, fails here.
        EXPECT_TRUE(seen.insert(row->id).second);
    }
    // The drawing modes carry the check mark of the current one; 6040 shows
    // the submodel flag.
    for (const int id : {6039, 6138, 6130, 6135, 6145, 6137, 6131, 6144, 6142})
        EXPECT_EQ(vexdesk::FindDiagramCommand(id)->check, DiagramCheck::Mode) << id;
    EXPECT_EQ(vexdesk::FindDiagramCommand(6040)->check, DiagramCheck::SubmodelFlag);
    // Every command but Save, the PostScript file's rule and the cursor pane
    // has its handler here.
    for (const ExpectedCommand& expected : kExpectedCommands) {
        // The equality below works in both directions: these three must have no handler, and each
        // other expected command must have one.
        const bool updateOnly = expected.id == 57603 || expected.id == 6027 || expected.id == 37903;
        EXPECT_EQ(vexdesk::FindDiagramCommand(expected.id)->handler == nullptr, updateOnly) << expected.id;
    }
    // An id outside the map gives null, so callers have to test the result before reading it.
    EXPECT_EQ(vexdesk::FindDiagramCommand(12345), nullptr);
}

// Facts set by hand; files exist when listed.
class FakeFacts : public vexdesk::IDiagramCommandFacts {
public:
    // The starting values are chosen so that every rule used in the table holds. The read-only
    // test counts on this when it compares the enabled set with the table's size, so a new rule
    // needs a starting value here that satisfies it.
    bool readOnly = false;
    bool selection = true;
    bool dragArmed = false;
    bool canUndo = true;
    bool canRedo = true;
    bool modified = true;
    // Zero lies between the two limits, so both zoom commands start out enabled.
    int zoom = 0;
    bool format = true;
    bool submodelDiagram = false;
    bool solverRunning = false;
    // The rules for companion files look beside this path under the same base name: "/d/amp.dia"
    // leads to "/d/amp.o" for the results and "/d/amp.lay" for the layout. An empty path stands
    // for a diagram not yet saved.
    std::string document = "/d/amp.dia";
    std::string submodel = "/m/opamp.mod";
    std::set<std::string> files{"/d/amp.o", "/d/amp.lay", "/d/amp.pdf", "/d/amp.ps",
                                "/m/opamp.pdf", "/m/opamp.dia"};
    // Keyed by the diagram or model file itself, not by the name of a documentation file.
    std::set<std::string> documented{"/d/amp.dia", "/m/opamp.mod"};

    bool IsReadOnly() const override { return readOnly; }
    bool HasSelection() const override { return selection; }
    bool IsDragArmed() const override { return dragArmed; }
    bool CanUndo() const override { return canUndo; }
    bool CanRedo() const override { return canRedo; }
    bool IsModified() const override { return modified; }
    int ZoomLevel() const override { return zoom; }
    bool IsDiagramFormatAvailable() const override { return format; }
    bool IsSubmodelDiagram() const override { return submodelDiagram; }
    bool IsSolverRunning() const override { return solverRunning; }
    std::string DocumentPath() const override { return document; }
    std::string SubmodelPath() const override { return submodel; }
    // The path must match an entry of the set character for character. The second argument is
    // ignored, so these tests say nothing about its effect.
    bool FileExists(const std::string& path, bool) const override { return files.count(path) != 0; }
    bool HasModelDocumentation(const std::string& path) const override { return documented.count(path) != 0; }
    // Answers the same for each mode: the enable rules are tested with this class, while the check
    // marks are tested through the table's check column.
    bool IsModeChecked(int) const override { return false; }
};

// Runs the rule of each table row against the facts and collects the ids that pass. A set makes
// the results of two calls comparable without regard to table order.
std::set<int> EnabledCommands(const FakeFacts& facts)
{
    std::set<int> enabled;
    for (const vexdesk::DiagramCommandRow& row : vexdesk::DiagramCommandTable())
        if (vexdesk::IsDiagramCommandEnabled(row.enable, facts))
            enabled.insert(row.id);
    return enabled;
}

TEST(DiagramCommandRules, AReadOnlyDiagramDisablesExactlyTheEditingCommands)
{
    FakeFacts writable;
    FakeFacts readOnly;
    readOnly.readOnly = true;
    const std::set<int> before = EnabledCommands(writable);
    const std::set<int> after = EnabledCommands(readOnly);
    // The commands enabled before and not after. Comparing this difference with the exact list
    // catches a command that wrongly stays enabled as well as one that is wrongly lost.
    std::set<int> lost;
    for (const int id : before)
        if (!after.count(id))
            lost.insert(id);
    // Every drawing mode but Select, Cut, Paste, Delete and the commands that
    // write the problem text; Select, Copy, zoom and the viewers stay.
    const std::set<int> expected = {6138, 6130, 6135, 6145, 6137, 6131, 6144, 6142, 57635, 57637, 37000,
                                    6193, 6187, 6241, 6238, 6188, 6192, 6189, 6190, 6184, 6003, 6002, 6005, 6001};
    EXPECT_EQ(lost, expected);
    // Checked on their own because a command disabled in both sets would not show up in the
    // difference.
    for (const int id : {6039, 57634, 6213, 6214, 6208, 6210, 6209, 6026, 6025, 6070})
        EXPECT_TRUE(after.count(id)) << id;
    // With the starting facts the whole table is enabled, so the difference above has judged each
    // command and missed none that was disabled from the start.
    EXPECT_EQ(before.size(), vexdesk::DiagramCommandTable().size());
}

TEST(DiagramCommandRules, EachRuleFollowsItsFact)
{
    struct Case {
        const char* name;
        DiagramEnable rule;
        // A plain function pointer is enough, since the lambdas in the list capture nothing.
        void (*change)(FakeFacts&);
        bool before;
        bool after;
    };
    // Each case changes one fact, so a changed answer can come from that fact alone. The two
    // zoom-in cases fix the limit from both sides: at 4 one more step is allowed, at 5 none is.
    const Case cases[] = {
        {"copy without selection", DiagramEnable::Selection, [](FakeFacts& f) { f.selection = false; }, true, false},
        {"cut without selection", DiagramEnable::WritableSelection, [](FakeFacts& f) { f.selection = false; }, true,
         false},
        {"paste without the format", DiagramEnable::Paste, [](FakeFacts& f) { f.format = false; }, true, false},
        {"delete while a drag is armed", DiagramEnable::Delete, [](FakeFacts& f) { f.dragArmed = true; }, true,
         false},
        {"undo at the oldest state", DiagramEnable::CanUndo, [](FakeFacts& f) { f.canUndo = false; }, true, false},
        {"save when unmodified", DiagramEnable::Modified, [](FakeFacts& f) { f.modified = false; }, true, false},
        {"zoom in at 5", DiagramEnable::ZoomIn, [](FakeFacts& f) { f.zoom = 5; }, true, false},
        {"zoom in at 4", DiagramEnable::ZoomIn, [](FakeFacts& f) { f.zoom = 4; }, true, true},
        {"zoom out at -5", DiagramEnable::ZoomOut, [](FakeFacts& f) { f.zoom = -5; }, true, false},
        {"result without listing", DiagramEnable::ResultExists, [](FakeFacts& f) { f.files.erase("/d/amp.o"); },
         true, false},
        {"layout without file", DiagramEnable::LayoutExists, [](FakeFacts& f) { f.files.erase("/d/amp.lay"); },
         true, false},
        {"PDF of an unsaved diagram", DiagramEnable::PdfExists, [](FakeFacts& f) { f.document.clear(); }, true,
         false},
        {"PostScript without file", DiagramEnable::PsExists, [](FakeFacts& f) { f.files.erase("/d/amp.ps"); }, true,
         false},
        {"HTML without documentation", DiagramEnable::Documentation, [](FakeFacts& f) { f.documented.clear(); },
         true, false},
        {"run a submodel diagram", DiagramEnable::Run, [](FakeFacts& f) { f.submodelDiagram = true; }, true, false},
        {"run while the solver runs", DiagramEnable::Run, [](FakeFacts& f) { f.solverRunning = true; }, true, false},
        {"submodel PDF missing", DiagramEnable::SubmodelPdf, [](FakeFacts& f) { f.files.erase("/m/opamp.pdf"); },
         true, false},
        {"no context submodel", DiagramEnable::SubmodelDiagram, [](FakeFacts& f) { f.submodel.clear(); }, true,
         false},
        {"submodel diagram missing", DiagramEnable::SubmodelDiagram,
         [](FakeFacts& f) { f.files.erase("/m/opamp.dia"); }, true, false},
        {"submodel documentation", DiagramEnable::SubmodelDocumentation,
         [](FakeFacts& f) { f.documented.erase("/m/opamp.mod"); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh facts for each case, because a change such as an erased file would otherwise carry
        // over into the next one.
        FakeFacts facts;
        // Asked before the change as well: a rule that was false from the start would pass the
        // second check without following its fact.
        EXPECT_EQ(vexdesk::IsDiagramCommandEnabled(c.rule, facts), c.before);
        c.change(facts);
        EXPECT_EQ(vexdesk::IsDiagramCommandEnabled(c.rule, facts), c.after);
    }
}

TEST(DiagramContextMenu, PlainAndSubmodelPartsGetTheirRows)
{
    vexdesk::PartMenuFacts plain;
    plain.partName = "R1";
    plain.symbolName = "Resistor";
    plain.libraryName = "basic";
    const MenuRows plainRows = vexdesk::BuildPartContextMenu(plain);
    // The empty braces are a row without id and text, which divides the part's own command from
    // the symbol's.
    const MenuRows expectedPlain = {{6019, "Edit properties of part 'R1'"},
                                    {},
                                    {6041, "Edit symbol 'Resistor' in symbol library 'basic'"}};
    EXPECT_EQ(plainRows, expectedPlain);

    // Copied from the plain part, so the library name "basic" carries over into the last row.
    vexdesk::PartMenuFacts submodel = plain;
    submodel.partName = "X1";
    submodel.symbolName = "OpAmp";
    submodel.submodel = true;
    submodel.submodelName = "opamp";
    // The four submodel rows come as a block of their own between two dividing rows; the first and
    // last commands stay where a plain part has them.
    const MenuRows expectedSubmodel = {{6019, "Edit properties of part 'X1'"},
                                       {},
                                       {6125, "View description of submodel 'opamp' in PDF"},
                                       {6126, "View description of submodel 'opamp' in HTML"},
                                       {6089, "Edit diagram of submodel 'opamp'"},
                                       {6090, "Edit text of submodel 'opamp'"},
                                       {},
                                       {6041, "Edit symbol 'OpAmp' in symbol library 'basic'"}};
    EXPECT_EQ(vexdesk::BuildPartContextMenu(submodel), expectedSubmodel);

    // A name holding "{}" is not filled again.
    vexdesk::PartMenuFacts odd = plain;
    // The symbol name is itself a placeholder. Filling by searching the text again from its start
    // would put the library into the first pair and give "Edit symbol 'basic' in symbol library
    // '{}'".
    odd.symbolName = "{}";
    EXPECT_EQ(vexdesk::BuildPartContextMenu(odd).back().text, "Edit symbol '{}' in symbol library 'basic'");
}

TEST(DiagramCursorPane, InchesWithOneDecimal)
{
    // Positions are in thousandths of an inch and the digits after the first decimal are cut off,
    // not rounded: 6789 gives 6.7 where rounding would give 6.8, and 99 gives 0.0.
    const struct {
        int x;
        int y;
        const char* text;
    } cases[] = {
        {0, 0, "x=0.0, y=0.0"},       {100, 1900, "x=0.1, y=1.9"},   {1050, 99, "x=1.0, y=0.0"},
        {12345, 6789, "x=12.3, y=6.7"}, {999, 1000, "x=0.9, y=1.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vexdesk::CursorPaneText(c.x, c.y), c.text) << c.x << "," << c.y;
}

TEST(DiagramMenus, EveryItemIsACommandOfTheMap)
{
    std::vector<platform::MenuItem> items;
    // The lists are joined before checking, so that a command offered in two different menus is
    // found as a duplicate and not just one repeated within a menu.
    for (auto list : {vexdesk::DiagramFileItems(), vexdesk::DiagramEditItems(), vexdesk::DiagramViewItems(),
                      vexdesk::DiagramDrawItems(), vexdesk::DiagramRunItems(), vexdesk::DiagramInsertItems(),
                      vexdesk::DiagramAnalysisItems()})
        items.insert(items.end(), list.begin(), list.end());
    std::set<int> ids;
    // Walks by index and reads the size anew each time, because submenu items are appended during
    // the walk and must be visited too.
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A copy, not a reference: push_back below may move the vector's storage while the items
        // of this very entry are being read.
        const platform::MenuItem item = items[i];
        for (const platform::MenuItem& sub : item.items)
            items.push_back(sub);
        // Entries without an id carry no command. The skip comes after their subitems were
        // appended; placed earlier, it would leave out the contents of a submenu whose own entry
        // has no id.
        if (item.id == 0)
            continue;
        EXPECT_NE(vexdesk::FindDiagramCommand(item.id), nullptr) << item.id;
        EXPECT_FALSE(item.text.empty()) << item.id;
        // Each command may stand in one place of the joined menus, submenus included.
        EXPECT_TRUE(ids.insert(item.id).second) << item.id;
    }
    // The submodel flag, Synchronize and the exports are offered.
    for (const int id : {6040, 6042, 6070, 6068, 57635, 57634, 57637})
        EXPECT_TRUE(ids.count(id)) << id;
}

}  // namespace
