/*
 * Checks the tree list's model without a window: the item tree, column widths, hit testing,
 * scrolling, selection, in-place editing, row insertion, popups and dragging. The model gets a
 * RecordingHost in place of its control and calls it for notifications and for opening or closing
 * the editor; the tests compare the resulting lines, whose order matters as much as their content.
 * Fixture fixes the sizes, so that the coordinates in the tables can be worked out by hand: rows
 * are 10 pixels high, and the list is 200 wide.
 */
#include "vexdesk/ui/TreeListModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexdesk {
namespace {

// Records what the model asks of its window, one line per call.
class RecordingHost : public ITreeListHost {
public:
    std::vector<std::string> log;
    // The answer OnEditorKeyDown gives: true says that the dialog has used the key, and the model
    // then leaves the selection alone.
    bool usesKeyDown = false;
    // Stands for the contents of the edit control. OpenEditor fills it from the cell; a test that
    // sets it directly imitates text which has not been committed to the model yet.
    std::string editorText;
    bool editorOpen = false;

    // Reads column 0 at the time of the call, so a row renamed by an edit appears in the log under
    // its new text.
    static std::string Name(const CTreeListItem* row) { return row ? row->GetText() : "null"; }
    void OnEndEdit(CTreeListItem* row, int column) override
    {
        log.push_back("endedit " + Name(row) + " " + std::to_string(column));
    }
    void OnCellChanged(CTreeListItem* row) override { log.push_back("cellchanged " + Name(row)); }
    void OnCheckChanged(CTreeListItem* row, int column) override
    {
        log.push_back("check " + Name(row) + " " + std::to_string(column));
    }
    void OnButtonClick(CTreeListItem* row, int column) override
    {
        log.push_back("button " + Name(row) + " " + std::to_string(column));
    }
    void OnSelChange(CTreeListItem* row) override { log.push_back("sel " + Name(row)); }
    void OnEditorCommit() override { log.push_back("commit"); }
    bool OnEditorKeyDown() override { return usesKeyDown; }
    void OpenEditor(CTreeListItem* row, int column, const std::string& text, bool) override
    {
        editorOpen = true;
        editorText = text;
        log.push_back("open " + Name(row) + " " + std::to_string(column) + " '" + text + "'");
    }
    void CloseEditor() override
    {
        // A close is logged just when an editor was open, so extra CloseEditor calls do not show
        // up in the expected logs.
        if (editorOpen)
            log.push_back("close");
        editorOpen = false;
    }
    std::string EditorText() const override { return editorText; }
};

// A list 200 pixels wide with rows 10 pixels high and a page of 4 rows.
struct Fixture {
    // Declared before the model, which keeps its address: members are built in this order and
    // destroyed in reverse, so the host is there for the model's whole life.
    RecordingHost host;
    CTreeListModel model;
    explicit Fixture(std::uint32_t style, int columns = 2, int height = 40)
        : model(style, &host)
    {
        model.SetRowHeight(10);
        // The header's height is added on top, so the page has height / 10 rows with or without
        // TLS_HEADER: 4 for the default of 40.
        model.SetClientSize(200, height + model.HeaderHeight());
        // The columns ask for 60 pixels each, but the last one takes the rest of the 200. Two
        // columns are 60 and 140, three are 60, 60 and 80.
        for (int i = 0; i < columns; ++i)
            model.AddColumn("c" + std::to_string(i), 60);
    }
    std::vector<CTreeListItem*> Rows(std::initializer_list<std::pair<const char*, const char*>> rows)
    {
        // The model owns the items. The pointers returned here and by Flat() are for looking at
        // and go stale when their row is removed for good.
        std::vector<CTreeListItem*> items;
        for (const auto& row : rows)
            items.push_back(model.AppendItem(TreeListNewItem(row.first, row.second)));
        return items;
    }
    std::vector<CTreeListItem*> Flat(int count)
    {
        std::vector<CTreeListItem*> items;
        for (int i = 0; i < count; ++i)
            items.push_back(model.AppendItem(TreeListNewItem("r" + std::to_string(i))));
        return items;
    }
    std::string Column0() const
    {
        std::string text;
        // Walks the rows as shown, so children of a collapsed node are missing from the result.
        // GetNextItem() visits those as well.
        for (CTreeListItem* at = model.FirstRow(); at; at = model.NextRow(at))
            text += (text.empty() ? "" : ",") + at->GetText();
        return text;
    }
    std::string Log()
    {
        std::string text;
        for (const std::string& line : host.log)
            text += line + "\n";
        // Emptied on reading, so each check covers what happened since the last one; a bare Log()
        // call throws the setup's lines away.
        host.log.clear();
        return text;
    }
};

// --- items, tree, counts ------------------------------------------------------

TEST(TreeListItems, FactoriesShiftTextsPastNulls)
{
    // A null text is skipped and the later ones move up, so "c" lands in column 1. Reading past
    // the last text gives an empty string, and writing to column 5 grows the vector from 3 to 6
    // entries.
    TreeListItemPtr item = TreeListNewItem("a", nullptr, "c", "d");
    EXPECT_EQ(item->texts, (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(item->GetColumnText(3), "");
    item->SetColumnText(5, "f");
    EXPECT_EQ(item->texts.size(), 6u);
    EXPECT_EQ(item->boldColumn, -1);
    EXPECT_FALSE(item->expanded);
    EXPECT_EQ(TreeListNewCheckItemWithData(true, 7, "x")->itemData, 7);
    EXPECT_TRUE(TreeListNewCheckItemWithData(true, 7, "x")->checked);
    EXPECT_EQ(TreeListNewHeading("h")->kind, CTreeListItem::Heading);
    EXPECT_EQ(TreeListNewNode("n")->kind, CTreeListItem::Node);
}

// Data objects are owned: their destructors run with the item, the subtree
// and the control.
TEST(TreeListItems, DataObjectsAreDestroyed)
{
    struct Tracked {
        int* count;
        explicit Tracked(int* c) : count(c) {}
        ~Tracked() { ++*count; }
    };
    // The counter is declared outside the block, because the last object is destroyed with the
    // model at the end of that block.
    int destroyed = 0;
    {
        CTreeListModel model;
        CTreeListItem* node = model.AppendItem(TreeListNewNode("n"));
        model.AppendItem(TreeListNewItemWithObject(std::make_unique<Tracked>(&destroyed), "a"), node);
        model.AppendItem(TreeListNewCheckItemWithObject(true, std::make_unique<Tracked>(&destroyed), "b"), node);
        CTreeListItem* c = model.AppendItem(TreeListNewItemWithObject(std::make_unique<Tracked>(&destroyed), "c"));
        // True destroys the removed item at once, so the count is 1. DeleteAllItems() then reaches
        // the two children under the node, which makes 3, and the model's own destruction takes
        // "d", which makes 4.
        model.RemoveItem(c, true);
        EXPECT_EQ(destroyed, 1);
        model.DeleteAllItems();
        EXPECT_EQ(destroyed, 3);
        model.AppendItem(TreeListNewItemWithObject(std::make_unique<Tracked>(&destroyed), "d"));
    }
    EXPECT_EQ(destroyed, 4);
}

TEST(TreeListTree, CountsDepthFirstAndRowOrder)
{
    Fixture f(0);
    CTreeListItem* a = f.model.AppendItem(TreeListNewNode("a"));
    f.model.AppendItem(TreeListNewItem("a1"), a);
    CTreeListItem* a2 = f.model.AppendItem(TreeListNewNode("a2"), a);
    f.model.AppendItem(TreeListNewItem("a2x"), a2);
    CTreeListItem* b = f.model.AppendItem(TreeListNewItem("b"));
    f.model.InsertItemBefore(b, TreeListNewItem("ab"));
    // With no row to anchor to, both insert functions put the item first under its parent: "first"
    // at the start of the root, "a0" at the start of "a".
    f.model.InsertItemAfter(nullptr, TreeListNewItem("first"));
    f.model.InsertItemBefore(nullptr, TreeListNewItem("a0"), a);

    EXPECT_EQ(f.model.GetItemCount(), 8);
    EXPECT_EQ(f.model.GetVisibleCount(), 4);  // children of collapsed a are not shown
    std::string order;
    for (CTreeListItem* at = f.model.FirstRow(); at; at = f.model.GetNextItem(at))
        order += at->GetText() + " ";
    EXPECT_EQ(order, "first a a0 a1 a2 a2x ab b ");
    EXPECT_EQ(f.Column0(), "first,a,ab,b");
    // Indexes count collapsed children too: first 0, a 1, a0 2, a1 3, a2 4, a2x 5, ab 6, b 7. So 8
    // is one past the end and gives null.
    EXPECT_EQ(f.model.GetItemByIndex(5)->GetText(), "a2x");
    EXPECT_EQ(f.model.GetItemByIndex(8), nullptr);
    EXPECT_EQ(f.model.GetItemIndex(a2), 4);
    // An item which is in no tree has index -1.
    TreeListItemPtr loose = TreeListNewItem("x");
    EXPECT_EQ(f.model.GetItemIndex(loose.get()), -1);
    b->itemData = 42;
    EXPECT_EQ(f.model.FindItemByData(42), b);
    EXPECT_EQ(f.model.FindItemByData(43), nullptr);

    // Shows a0, a1 and a2 and so takes the count from 4 to 7. "a2x" stays hidden, because its own
    // parent is still collapsed.
    f.model.Expand(a);
    EXPECT_EQ(f.model.GetVisibleCount(), 7);
    EXPECT_EQ(f.Column0(), "first,a,a0,a1,a2,ab,b");
    f.model.Expand(a);  // twice counts once
    EXPECT_EQ(f.model.GetVisibleCount(), 7);
    f.model.Collapse(a);
    EXPECT_EQ(f.model.GetVisibleCount(), 4);
}

TEST(TreeListTree, FindItemIfSeesTheDataObject)
{
    CTreeListModel model;
    model.AppendItem(TreeListNewItemWithObject(std::make_unique<int>(3), "three"));
    CTreeListItem* five = model.AppendItem(TreeListNewItemWithObject(std::make_unique<int>(5), "five"));
    model.AppendItem(TreeListNewItem("none"));
    // An item without a data object passes null to the predicate, so the predicate has to test the
    // pointer before it reads through it. The failing search for 9 reaches such an item.
    EXPECT_EQ(model.FindItemIf([](void* object) { return object && *static_cast<int*>(object) == 5; }), five);
    EXPECT_EQ(model.FindItemIf([](void* object) { return object && *static_cast<int*>(object) == 9; }), nullptr);
}

TEST(TreeListTree, MoveUpAndDown)
{
    struct Row {
        int index;
        bool up;
        const char* expected;
        const char* top;
    };
    // The top row matters as much as the order: when the first row is swapped, the page must start
    // with the row now in front and not scroll along with the old one.
    const Row rows[] = {
        {0, true, "r0,r1,r2", "r0"},   // first child: nothing
        {2, false, "r0,r1,r2", "r0"},  // last child: nothing
        {1, true, "r1,r0,r2", "r1"},
        {0, false, "r1,r0,r2", "r1"},  // the top row's next sibling becomes top
        {1, false, "r0,r2,r1", "r0"},
    };
    for (const Row& row : rows) {
        Fixture f(0);
        auto items = f.Flat(3);
        if (row.up)
            f.model.MoveItemUp(items[row.index]);
        else
            f.model.MoveItemDown(items[row.index]);
        EXPECT_EQ(f.Column0(), row.expected) << row.index << row.up;
        EXPECT_EQ(f.model.GetTopRow()->GetText(), row.top) << row.index << row.up;
        // Names are two characters plus a comma, so the last one starts at offset 6. This checks
        // that lastChild follows a swap at the end; a later AppendItem depends on it.
        EXPECT_EQ(f.model.GetRootItem()->lastChild->GetText(), std::string(row.expected).substr(6));
    }
}

TEST(TreeListTree, RemoveSelectedRowEndsSelectionAndEdit)
{
    Fixture f(TLS_EDITCOLUMN0);
    auto items = f.Flat(4);
    // The editor is opened without a selection notification, which keeps the log down to what the
    // removal does.
    f.model.SelectItem(items[1], -1, true, false);
    f.Log();
    f.model.RemoveItem(items[1], true);
    EXPECT_EQ(f.model.GetSelectedItem(), nullptr);
    EXPECT_FALSE(f.model.IsEditorOpen());
    EXPECT_EQ(f.Log(), "close\n");  // no notification
    EXPECT_EQ(f.model.GetItemCount(), 3);

    // Taken back and appended: the row moves to the end.
    TreeListItemPtr back = f.model.RemoveItem(items[0], false);
    ASSERT_TRUE(back);
    EXPECT_EQ(f.model.GetTopRow(), items[2]);
    f.model.AppendItem(std::move(back));
    EXPECT_EQ(f.Column0(), "r2,r3,r0");
    EXPECT_EQ(f.model.GetVisibleCount(), 3);
}

// Removing an ancestor of the selected row clears the selection and ends the
// edit; SelectItem(null) and DeleteAllItems end it too.
TEST(TreeListTree, NoEditorOutlivesItsRow)
{
    Fixture f(TLS_EDITCOLUMN0);
    CTreeListItem* node = f.model.AppendItem(TreeListNewNode("n"));
    CTreeListItem* leaf = f.model.AppendItem(TreeListNewItem("leaf"), node);
    f.model.Expand(node);
    f.model.SelectItem(leaf, -1, true, true);
    // Makes the edit a changed one. Removing the node still sends no end-edit, since the handler
    // would be given a row about to be destroyed.
    f.model.EditorCommit("typed");
    f.Log();
    f.model.RemoveItem(node, true);
    EXPECT_EQ(f.model.GetSelectedItem(), nullptr);
    EXPECT_FALSE(f.model.IsEditorOpen());
    EXPECT_EQ(f.model.GetItemCount(), 0);
    EXPECT_EQ(f.model.GetVisibleCount(), 0);
    EXPECT_EQ(f.model.GetTopRow(), nullptr);
    EXPECT_EQ(f.Log(), "close\n");

    auto items = f.Flat(2);
    f.model.SelectItem(items[0], -1, true, true);
    f.model.EditorCommit("x");
    f.Log();
    // Here the row stays alive, so the changed edit is ended properly before the editor closes and
    // the empty selection is reported.
    f.model.SelectItem(nullptr, 0, false, true);
    EXPECT_FALSE(f.model.IsEditorOpen());
    EXPECT_EQ(f.Log(), "endedit x 0\nclose\nsel null\n");

    f.model.SelectItem(items[1], -1, true, false);
    f.Log();
    f.model.DeleteAllItems();
    EXPECT_FALSE(f.model.IsEditorOpen());
    EXPECT_EQ(f.Log(), "close\n");
    EXPECT_EQ(f.model.GetItemCount(), 0);
    // Text can arrive after the rows have gone; with no selected row it has to be dropped without
    // a notification.
    f.model.StoreEditorText("late");  // nothing to write into
    EXPECT_EQ(f.Log(), "");
}

TEST(TreeListTree, RemovingTheTopRowMovesTopOn)
{
    struct Row {
        int remove;
        int top;
        const char* expected;
    };
    // The top row passes to the next row, r3 to r4. The last row has no next one, so r5 hands over
    // to r4 above it. Removing a row above the page leaves the top row as it is.
    const Row rows[] = {{3, 3, "r4"}, {5, 5, "r4"}, {2, 3, "r3"}};
    for (const Row& row : rows) {
        Fixture f(0);
        auto items = f.Flat(6);
        f.model.OnVScroll(TreeListScroll::Thumb, row.top);
        f.model.RemoveItem(items[row.remove], true);
        EXPECT_EQ(f.model.GetTopRow()->GetText(), row.expected) << row.remove;
    }
}

// --- column widths -----------------------------------------------------------

TEST(TreeListColumns, SavedWidthsWaitForTheirColumnCount)
{
    struct Row {
        int columns;
        const char* saved;
        std::vector<int> widths;
    };
    // N columns need N - 1 saved widths, as the last gets the rest: 200 - 120 - 50 = 30. Two
    // widths saved for a list with two columns do not fit, so that list keeps 60 and 140.
    const Row rows[] = {
        {3, "120,50", {120, 50, 30}},
        {2, "120,50", {60, 140}},
        {2, "", {60, 140}},
        {1, "", {200}},
    };
    for (const Row& row : rows) {
        Fixture f(0, row.columns);
        f.model.SetSavedWidths(row.saved);
        f.model.ApplySavedWidthsIfDue();
        for (int i = 0; i < row.columns; ++i)
            EXPECT_EQ(f.model.GetColumnWidth(i), row.widths[i]) << row.saved << " " << i;
    }
    // A list that gets its third column later takes the widths then.
    Fixture late(0, 2);
    // Two widths for two columns: they are kept, not thrown away, until a third column turns up.
    // They are applied once, so the last call returns false and cannot undo later changes by the
    // user.
    late.model.SetSavedWidths("50,30");
    EXPECT_FALSE(late.model.ApplySavedWidthsIfDue());
    // The 10 asked for has no effect, since the last column takes 200 - 50 - 30 = 120.
    late.model.AddColumn("c2", 10);
    EXPECT_TRUE(late.model.ApplySavedWidthsIfDue());
    EXPECT_EQ(late.model.FormatWidths(), "50,30");
    EXPECT_EQ(late.model.GetColumnWidth(2), 120);
    EXPECT_FALSE(late.model.ApplySavedWidthsIfDue());
}

TEST(TreeListColumns, LayoutKeyAndRelativeWidths)
{
    std::string section, entry;
    // Splits at the last backslash, so the section can contain backslashes of its own. A key
    // without one cannot be split and is refused.
    EXPECT_TRUE(CTreeListModel::SplitLayoutKey("Layout\\HeaderTabs\\ListOfErrorsDlg", section, entry));
    EXPECT_EQ(section, "Layout\\HeaderTabs");
    EXPECT_EQ(entry, "ListOfErrorsDlg");
    EXPECT_FALSE(CTreeListModel::SplitLayoutKey("NoSlash", section, entry));
    EXPECT_FALSE(CTreeListModel::SplitLayoutKey("", section, entry));

    Fixture f(0, 0);
    f.model.AddColumnRelative("a", 0.0625);  // 12.5 rounds away from zero
    // Half of 200 would be 100, but as the last column it gets the remaining 187. The saved text
    // leaves it out for the same reason, and a single column saves nothing.
    f.model.AddColumnRelative("b", 0.5);
    EXPECT_EQ(f.model.GetColumnWidth(0), 13);
    EXPECT_EQ(f.model.GetColumnWidth(1), 187);
    EXPECT_EQ(f.model.FormatWidths(), "13");
    Fixture one(0, 1);
    EXPECT_EQ(one.model.FormatWidths(), "");
}

// Dragging a divider moves width between its neighbours, never below 40.
TEST(TreeListColumns, DividerDragKeepsFortyPixels)
{
    struct Row {
        int fromX;
        int toX;
        std::vector<int> widths;
    };
    // The widths start as 60, 60 and 80. Dragging from 60 to 90 would leave the neighbour 30, so
    // the move stops 10 short, at 80 and 40. The third column is not touched.
    const Row rows[] = {
        {60, 90, {80, 40, 80}},  // the right neighbour would fall to 30
        {60, 40, {40, 80, 80}},
        {60, 0, {40, 80, 80}},         // never narrower than 40
        {61, 70, {69, 51, 80}},
    };
    for (const Row& row : rows) {
        Fixture f(TLS_HEADER, 3);
        const int y = 3;
        // The drag works with the distance moved, not with the mouse position: grabbed at 61 and
        // let go at 70 the column grows by 9 to 69, so the divider does not jump on the first
        // move.
        TreeListHit hit = f.model.LButtonDown({row.fromX, y});
        ASSERT_EQ(hit.column, 0);
        ASSERT_TRUE(f.model.IsResizing());
        f.model.MouseMove({row.toX, y});
        f.model.LButtonUp();
        EXPECT_FALSE(f.model.IsResizing());
        std::vector<int> widths{f.model.GetColumnWidth(0), f.model.GetColumnWidth(1), f.model.GetColumnWidth(2)};
        EXPECT_EQ(widths, row.widths) << row.fromX << "->" << row.toX;
    }
}

// --- geometry, hit testing, scroll state ------------------------------------

TEST(TreeListGeometry, HitTestTable)
{
    Fixture f(TLS_HEADER, 3);  // header 12 pixels, page 4
    auto items = f.Flat(6);
    // Six rows on a page of four need the bar, which adds x = 200 to 215 to the right of the
    // cells. So 205 is on it and 220 is outside.
    f.model.SetScrollBarWidth(16);
    struct Row {
        TlPoint point;
        TreeListHit::Where where;
        int column;
        int position;
    };
    // In the header just the dividers at 60 and 120 count, with a reach of 2 pixels. Below it the
    // position is (y - 12) / 10: y = 33 gives 2, and y = 51 gives 3.
    const Row rows[] = {
        {{62, 5}, TreeListHit::Header, 0, -1},  // 2 right of divider 0
        {{58, 5}, TreeListHit::Header, 0, -1},
        {{63, 5}, TreeListHit::Header, -1, -1},  // 3 away: none
        {{121, 5}, TreeListHit::Header, 1, -1},
        {{5, 12}, TreeListHit::Cell, 0, 0},
        {{130, 33}, TreeListHit::Cell, 2, 2},
        {{199, 51}, TreeListHit::Cell, 2, 3},
        {{205, 20}, TreeListHit::ScrollBar, -1, -1},
        {{220, 20}, TreeListHit::Outside, -1, -1},
        {{-1, 20}, TreeListHit::Outside, -1, -1},
    };
    for (const Row& row : rows) {
        TreeListHit hit = f.model.HitTest(row.point);
        EXPECT_EQ(hit.where, row.where) << row.point.x << "," << row.point.y;
        EXPECT_EQ(hit.column, row.column) << row.point.x << "," << row.point.y;
        EXPECT_EQ(hit.position, row.position) << row.point.x << "," << row.point.y;
        if (row.where == TreeListHit::Cell) {
            EXPECT_EQ(hit.item, items[row.position]);
        }
    }
    // Below the rows of a short list; no scroll bar while everything fits.
    Fixture small(0, 2, 80);
    small.Flat(2);
    EXPECT_EQ(small.model.HitTest({10, 25}).where, TreeListHit::Empty);
    EXPECT_EQ(small.model.HitTest({205, 25}).where, TreeListHit::Outside);
}

TEST(TreeListGeometry, CellRects)
{
    Fixture f(TLS_HEADER, 3);
    auto items = f.Flat(6);
    // The first argument is the position on the page and the second the column, with -1 for the
    // whole width. Position 1 starts at 12 + 10 = 22.
    EXPECT_EQ(f.model.GetCellRect(1, -1), (TlRect{0, 22, 200, 32}));
    EXPECT_EQ(f.model.GetCellRect(2, 1), (TlRect{60, 32, 120, 42}));
    EXPECT_EQ(f.model.GetCellRect(0, 2), (TlRect{120, 12, 200, 22}));
    // After one line down r0 is off the page and has an empty rectangle, while r2 sits at position
    // 1.
    f.model.OnVScroll(TreeListScroll::LineDown);
    EXPECT_EQ(f.model.GetItemCellRect(items[0], 0), TlRect{});
    EXPECT_EQ(f.model.GetItemCellRect(items[2], 0), (TlRect{0, 22, 60, 32}));
}

TEST(TreeListGeometry, ScrollStateKeepsTheLastPageFull)
{
    struct Row {
        int rows;
        int topIndex;
        int expectedTop;
        // In the order min, max, page, position. The bar counts rows from 0, so max is the number
        // of rows less one, and -1 for an empty list.
        TreeListScrollState state;
    };
    const Row rows[] = {
        {10, 8, 6, {0, 9, 4, 6}},  // top at the 9th row moves to the 7th
        {10, 3, 3, {0, 9, 4, 3}},
        {3, 0, 0, {0, 2, 4, 0}},   // all fit: range below the page, bar greyed
        {0, 0, -1, {0, -1, 4, 0}},
    };
    for (const Row& row : rows) {
        Fixture f(0);
        auto items = f.Flat(row.rows);
        // OnVScroll takes row 8 as the top as it is; UpdateScrollInfo() pulls it back to 10 - 4 =
        // 6, so that no blank space shows below the last row.
        f.model.OnVScroll(TreeListScroll::Thumb, row.topIndex);
        TreeListScrollState state = f.model.UpdateScrollInfo();
        EXPECT_EQ(state.max, row.state.max);
        EXPECT_EQ(state.page, row.state.page);
        EXPECT_EQ(state.pos, row.state.pos);
        EXPECT_TRUE(f.model.IsLayoutValid());
        if (row.expectedTop >= 0) {
            EXPECT_EQ(f.model.GetTopRow(), items[row.expectedTop]) << row.rows;
        }
        EXPECT_EQ(f.model.ScrollBarNeeded(), row.rows > 4);
    }
}

TEST(TreeListGeometry, ScrollCodes)
{
    struct Row {
        TreeListScroll code;
        int thumb;
        int top;
    };
    // Each code starts from row 5. A page is 4 rows, giving 9 and 1. Row 9 leaves most of the page
    // blank, which is allowed until the next UpdateScrollInfo() corrects it.
    const Row rows[] = {
        {TreeListScroll::LineDown, 0, 6},  {TreeListScroll::LineUp, 0, 4},
        {TreeListScroll::PageDown, 0, 9},  {TreeListScroll::PageUp, 0, 1},
        {TreeListScroll::Thumb, 2, 2},     {TreeListScroll::Top, 0, 5},
        {TreeListScroll::Bottom, 0, 5},    {TreeListScroll::End, 0, 5},
    };
    for (const Row& row : rows) {
        Fixture f(0);
        auto items = f.Flat(10);
        f.model.OnVScroll(TreeListScroll::Thumb, 5);
        f.model.UpdateScrollInfo();
        f.model.OnVScroll(row.code, row.thumb);
        EXPECT_EQ(f.model.GetTopRow(), items[row.top]) << static_cast<int>(row.code);
        // Top and Bottom are ignored and leave the layout valid. End keeps the top row too, but
        // asks for a new layout.
        EXPECT_EQ(f.model.IsLayoutValid(), row.code == TreeListScroll::Top || row.code == TreeListScroll::Bottom);
    }
    // Scrolling stores the open edit first.
    Fixture f(TLS_EDITCOLUMN0);
    auto items = f.Flat(10);
    f.model.SelectItem(items[0], -1, true, false);
    // Set behind the model's back, so the row still has its old text. Scrolling has to fetch this
    // text from the host before it closes the editor; it stores the cell but sends neither a
    // commit nor an end-edit.
    f.host.editorText = "picked";
    f.Log();
    f.model.OnVScroll(TreeListScroll::LineDown);
    EXPECT_EQ(f.Log(), "cellchanged picked\nclose\n");
    EXPECT_EQ(items[0]->GetText(), "picked");
}

// Collapsing a node above the page whose descendant is the top row makes the
// node the top row.
TEST(TreeListGeometry, CollapseAboveThePageMovesTopToTheNode)
{
    Fixture f(0);
    CTreeListItem* node = f.model.AppendItem(TreeListNewNode("n"));
    std::vector<CTreeListItem*> children;
    for (int i = 0; i < 8; ++i)
        children.push_back(f.model.AppendItem(TreeListNewItem("c" + std::to_string(i)), node));
    f.model.AppendItem(TreeListNewItem("after"));
    f.model.Expand(node);
    // Row 5 counting the node as row 0 is the child c4. Once the node is collapsed two rows are
    // left, hence a max of 1.
    f.model.OnVScroll(TreeListScroll::Thumb, 5);
    ASSERT_EQ(f.model.GetTopRow(), children[4]);
    // The top row is among the children being hidden; if it stayed, the page would start with a
    // row that is no longer shown.
    f.model.Collapse(node);
    EXPECT_EQ(f.model.GetTopRow(), node);
    TreeListScrollState state = f.model.UpdateScrollInfo();
    EXPECT_EQ(state.pos, 0);
    EXPECT_EQ(state.max, 1);
}

TEST(TreeListGeometry, PaintsOnlyTheUpdateRegion)
{
    Fixture f(TLS_HEADER);
    auto items = f.Flat(100);
    f.model.OnVScroll(TreeListScroll::Thumb, 50);
    struct Row {
        int top, bottom;
        int first, last;
        int fillTop;
    };
    // Positions come from (y - 12) / 10, with one row more at the bottom. For 25 to 35 that is row
    // 1 to row 2 plus one, so 3. The last position is capped at 4, the row after the four full
    // ones.
    const Row rows[] = {
        {0, 52, 0, 4, 62},
        {25, 35, 1, 3, 52},
        {12, 13, 0, 1, 32},
    };
    for (const Row& row : rows) {
        auto paint = f.model.RowsToPaint(row.top, row.bottom);
        ASSERT_FALSE(paint.empty());
        EXPECT_EQ(paint.front().position, row.first);
        EXPECT_EQ(paint.back().position, row.last);
        EXPECT_EQ(paint.front().item, items[50 + row.first]);
        // The blank area starts under the last painted row: 12 + 5 * 10 = 62 for position 4. With
        // no rows it starts right below the header, so the whole page gets erased.
        EXPECT_EQ(f.model.FillBelow(paint, row.bottom).top, row.fillTop);
    }
    Fixture empty(TLS_HEADER);
    auto none = empty.model.RowsToPaint(0, 52);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(empty.model.FillBelow(none, 52), (TlRect{0, 12, 200, 52}));
}

TEST(TreeListGeometry, RowLooksAndLayout)
{
    Fixture f(TLS_CHECKBOXES);
    CTreeListItem* heading = f.model.AppendItem(TreeListNewHeading("h"));
    CTreeListItem* node = f.model.AppendItem(TreeListNewNode("n", "n1"));
    CTreeListItem* leaf = f.model.AppendItem(TreeListNewItem("l", "l1"), node);
    f.model.Expand(node);
    // A greyed row keeps its grey text even on the highlight, unlike the heading, whose dark blue
    // gives way to the highlight's text colour.
    leaf->greyed = true;
    using L = TreeListRowLook;
    struct Row {
        CTreeListItem* item;
        CTreeListItem* selected;
        bool focus;
        bool enabled;
        L::Background background;
        L::Text text;
        bool focusRect;
        bool outline;
    };
    // A selected row without the focus turns light grey with an outline and keeps its own text
    // colour. A disabled list greys the text of rows that are not greyed themselves.
    const Row rows[] = {
        {heading, nullptr, true, true, L::Window, L::DarkBlue, false, false},
        {heading, heading, true, true, L::Highlight, L::HighlightText, true, false},
        {heading, heading, false, true, L::LightGrey, L::DarkBlue, false, true},
        {node, node, false, true, L::LightGrey, L::WindowText, false, true},
        {node, nullptr, true, false, L::Window, L::GrayText, false, false},
        {leaf, leaf, true, true, L::Highlight, L::GrayText, true, false},
    };
    for (const Row& row : rows) {
        // Selects without notification or editor; the look depends on the model's selection, so it
        // has to be set before each RowLook() call.
        f.model.SelectItem(row.selected, -1, false, false);
        L look = f.model.RowLook(row.item, row.focus, row.enabled);
        EXPECT_EQ(look.background, row.background) << row.item->GetText();
        EXPECT_EQ(look.text, row.text) << row.item->GetText();
        EXPECT_EQ(look.focusRect, row.focusRect) << row.item->GetText();
        EXPECT_EQ(look.outline, row.outline) << row.item->GetText();
    }
    // Heading: one pixel right of its indentation, column 0 only.
    TreeListRowLayout layout = f.model.RowLayout(heading, 0, 4);
    // The heading has a text in column 0 only, so it gets one rectangle running on across the
    // other columns.
    ASSERT_EQ(layout.textRects.size(), 1u);
    EXPECT_EQ(layout.textRects[0], (TlRect{1 + 2, 0, 199 - 2, 10}));
    // Node: image, no check box; leaf one level down: check box after the indent.
    layout = f.model.RowLayout(node, 1, 4);
    EXPECT_EQ(layout.nodeImageX, 0);
    EXPECT_EQ(layout.checkImageX, -1);
    ASSERT_EQ(layout.textRects.size(), 2u);
    // A picture takes 14 pixels and the text starts 2 after it, so the node's text begins at 16.
    // Column ends keep 2 pixels free as well: 60 - 2 = 58, and the next column starts at 60 + 2.
    EXPECT_EQ(layout.textRects[0], (TlRect{16, 10, 58, 20}));
    EXPECT_EQ(layout.textRects[1], (TlRect{62, 10, 198, 20}));
    layout = f.model.RowLayout(leaf, 2, 4);
    EXPECT_EQ(layout.nodeImageX, -1);
    EXPECT_EQ(layout.checkImageX, 10);
    EXPECT_EQ(layout.textRects[0].left, 26);
    // With item images every leaf keeps the image's room, so marking a row
    // does not move its text; only a marked leaf draws the image.
    f.model.SetItemImages(true);
    layout = f.model.RowLayout(leaf, 2, 4);
    EXPECT_EQ(layout.itemImageX, -1);
    EXPECT_EQ(layout.textRects[0].left, 40);
    leaf->image = 0;
    layout = f.model.RowLayout(leaf, 2, 4);
    EXPECT_EQ(layout.itemImageX, 24);
    EXPECT_EQ(layout.textRects[0].left, 40);
    EXPECT_EQ(f.model.RowLayout(node, 1, 4).textRects[0].left, 16);
}

// --- selection and row editing ----------------------------------------------

TEST(TreeListSelection, EndEditComesBeforeSelChange)
{
    Fixture f(TLS_EDITCOLUMN0 | TLS_EDITCOLUMN1);
    auto items = f.Rows({{"a", "1"}, {"b", "2"}});
    f.model.SelectItem(items[0], 0, true, true);
    EXPECT_EQ(f.Log(), "sel a\nopen a 0 'a'\n");
    // Typing stores each key at once.
    f.model.EditorCommit("x");
    f.model.EditorCommit("xy");
    EXPECT_EQ(f.Log(), "cellchanged x\ncommit\ncellchanged xy\ncommit\n");
    // Another column of the same row: no end-edit.
    f.model.SelectItem(items[0], 1, true, true);
    EXPECT_EQ(f.Log(), "sel xy\nclose\nopen xy 1 '1'\n");
    f.model.EditorCommit("9");
    f.Log();
    // -1 keeps edit column 1, so the editor opens on the same column of the next row. End-edit
    // comes first and still names the old row and column.
    f.model.SelectItem(items[1], -1, true, true);
    EXPECT_EQ(f.Log(), "endedit xy 1\nsel b\nclose\nopen b 1 '2'\n");
    // Unchanged edit: no end-edit.
    f.model.SelectItem(items[0], -1, true, true);
    EXPECT_EQ(f.Log(), "sel xy\nclose\nopen xy 1 '9'\n");
    // With no row to go to, the editor closes before the selection is reported; when moving to
    // another row it closes after it.
    f.model.SelectItem(nullptr, -1, false, true);
    EXPECT_EQ(f.Log(), "close\nsel null\n");
    EXPECT_EQ(f.model.GetSelectedItem(), nullptr);
}

TEST(TreeListSelection, EnsureVisibleAndKeySteps)
{
    Fixture f(0);
    auto items = f.Flat(20);
    f.model.SelectItem(items[0], -1, false, false);
    // Five of the six steps could go wrong unseen without the top row check: the page follows only
    // as far as needed, so row 6 ends up last on the page, with 6 - 4 + 1 = 3 on top.
    for (int i = 0; i < 6; ++i)
        f.model.KeyDown(TreeListKey::Down);
    EXPECT_EQ(f.model.GetSelectedItem(), items[6]);
    EXPECT_EQ(f.model.GetTopRow(), items[3]);  // the row is the last full row
    f.model.KeyDown(TreeListKey::PageDown);
    EXPECT_EQ(f.model.GetSelectedItem(), items[10]);
    EXPECT_EQ(f.model.GetTopRow(), items[7]);
    // From 10 a page up gives 6, and one step more gives 5. Both lie above the page, so the
    // selected row becomes the top row.
    f.model.KeyDown(TreeListKey::PageUp);
    f.model.KeyDown(TreeListKey::Up);
    EXPECT_EQ(f.model.GetSelectedItem(), items[5]);
    EXPECT_EQ(f.model.GetTopRow(), items[5]);
    EXPECT_EQ(f.model.UpdateScrollInfo().pos, 5);
    // Too large a step is cut at the last row, 19, with 20 - 4 = 16 as the top; going up it stops
    // at row 0.
    f.model.MoveSelectionDown(100);  // stops at the last row without the append style
    EXPECT_EQ(f.model.GetSelectedItem(), items[19]);
    EXPECT_EQ(f.model.UpdateScrollInfo().pos, 16);
    f.model.MoveSelectionUp(100);
    EXPECT_EQ(f.model.GetSelectedItem(), items[0]);
}

TEST(TreeListSelection, KeyboardTable)
{
    struct Row {
        std::uint32_t style;
        TreeListKey key;
        int popupResult;
        const char* log;
    };
    // A popup result of 0 means that the popup goes on, 1 that a row was chosen and 2 that it was
    // cancelled. Outside a popup Escape leaves the result at 0.
    const Row rows[] = {
        {TLS_CHECKBOXES, TreeListKey::Space, 0, "check a 0\n"},
        {TLS_CHECKBOXES, TreeListKey::Enter, 0, "check a 0\n"},
        {TLS_POPUPLIST, TreeListKey::Enter, 1, ""},
        {TLS_POPUPLIST, TreeListKey::Escape, 2, ""},
        {0, TreeListKey::Escape, 0, ""},
        {0, TreeListKey::Other, 0, ""},
    };
    for (const Row& row : rows) {
        Fixture f(row.style);
        auto items = f.Rows({{"a", ""}, {"b", ""}});
        f.model.SelectItem(items[0], -1, false, false);
        f.Log();
        f.model.KeyDown(row.key);
        EXPECT_EQ(f.model.GetPopupResult(), row.popupResult);
        EXPECT_EQ(f.Log(), row.log);
        // Rows start unchecked and the key is sent once, so a row is checked exactly in the cases
        // with check boxes.
        EXPECT_EQ(items[0]->checked, (row.style & TLS_CHECKBOXES) != 0);
    }
    // The first key with no selection selects the first row and is used up.
    Fixture f(0);
    auto items = f.Flat(3);
    // Down does not go on to r1: it is spent on making a first selection.
    f.model.KeyDown(TreeListKey::Down);
    EXPECT_EQ(f.model.GetSelectedItem(), items[0]);
    // Right/Left expand and collapse a node.
    CTreeListItem* node = f.model.AppendItem(TreeListNewNode("n"));
    f.model.AppendItem(TreeListNewItem("c"), node);
    f.model.SelectItem(node, -1, false, false);
    f.model.KeyDown(TreeListKey::Plus);
    EXPECT_TRUE(node->expanded);
    // Right on an expanded node is no toggle and leaves it open.
    f.model.KeyDown(TreeListKey::Right);
    EXPECT_TRUE(node->expanded);
    f.model.KeyDown(TreeListKey::Left);
    EXPECT_FALSE(node->expanded);
}

TEST(TreeListSelection, Clicks)
{
    Fixture f(0);
    // The heading fills y = 0 to 9 and the node y = 10 to 19, so y = 15 hits the node and y = 5
    // the heading.
    CTreeListItem* heading = f.model.AppendItem(TreeListNewHeading("h"));
    CTreeListItem* node = f.model.AppendItem(TreeListNewNode("n"));
    f.model.AppendItem(TreeListNewItem("c"), node);
    f.model.LButtonDown({150, 15});  // anywhere on the node's row toggles it
    EXPECT_TRUE(node->expanded);
    EXPECT_EQ(f.model.GetSelectedItem(), node);
    // A second click on the selected node toggles it back and reports the selection again, hence
    // two lines for "n".
    f.model.LButtonDown({5, 15});
    EXPECT_FALSE(node->expanded);
    f.model.LButtonDown({5, 5});
    EXPECT_EQ(f.model.GetSelectedItem(), heading);
    EXPECT_FALSE(node->expanded);
    EXPECT_EQ(f.Log(), "sel n\nsel n\nsel h\n");
}

TEST(TreeListSelection, NearestEditableColumn)
{
    struct Row {
        std::uint32_t style;
        int column;
        int expected;
    };
    // The nearest editable column wins: from 3, column 2 is one away and column 0 three. With no
    // editable column the result is -1.
    const Row rows[] = {
        {TLS_EDITCOLUMN0 | TLS_EDITCOLUMN2, 1, 0},  // tie: the lower index
        {TLS_EDITCOLUMN1, 0, 1},
        {TLS_EDITCOLUMN1, 3, 1},
        {TLS_EDITCOLUMN0 | TLS_EDITCOLUMN2, 3, 2},
        {0, 1, -1},
    };
    for (const Row& row : rows) {
        Fixture f(row.style, 4);
        EXPECT_EQ(f.model.NearestEditableColumn(row.column), row.expected) << row.style << " " << row.column;
    }
    // A click on a leaf opens the editor in the nearest editable column.
    Fixture f(TLS_EDITCOLUMN1, 3);
    auto items = f.Rows({{"a", "1"}});
    // x = 150 falls in column 2, from 120 on, which is not editable; column 1 is the nearest that
    // is.
    f.model.LButtonDown({150, 5});
    EXPECT_EQ(f.Log(), "sel a\nopen a 1 '1'\n");
    EXPECT_EQ(f.model.GetEditColumn(), 1);
}

TEST(TreeListSelection, RevealExpandsInnermostFirst)
{
    Fixture f(0);
    CTreeListItem* grand = f.model.AppendItem(TreeListNewNode("g"));
    CTreeListItem* parent = f.model.AppendItem(TreeListNewNode("p"), grand);
    CTreeListItem* item = f.model.AppendItem(TreeListNewItem("i"), parent);
    // Six more rows push the list past the page of four, so revealing also has to scroll.
    for (int i = 0; i < 6; ++i)
        f.model.AppendItem(TreeListNewItem("x"), parent);
    f.model.RevealItem(item);
    // Expanding a node selects and reports it, so a listener sees the ancestors go by before the
    // item itself. The item comes last, and that is the selection which stays.
    EXPECT_EQ(f.Log(), "sel p\nsel g\nsel g\nsel p\nsel i\n");
    EXPECT_TRUE(grand->expanded);
    EXPECT_TRUE(parent->expanded);
    EXPECT_EQ(f.model.GetSelectedItem(), item);
    // The two nodes, the item and its six siblings: 9 rows, which proves that both levels are
    // open.
    EXPECT_EQ(f.model.GetVisibleCount(), 9);
    const int position = f.model.RowPosition(item);
    EXPECT_GE(position, 0);
    EXPECT_LT(position, f.model.Page());
}

TEST(TreeListRows, NumberedInsertAndDelete)
{
    const std::uint32_t style = TLS_EDITCOLUMN1 | TLS_NUMBEREDROWS | TLS_APPENDROWS;
    Fixture f(style);
    // The empty list has no selected row to insert at; with the append style a first numbered row
    // is made.
    f.model.InsertNewRow();
    EXPECT_EQ(f.Column0(), "a0");
    f.model.DeleteSelectedRow();  // a single row is never deleted
    EXPECT_EQ(f.Column0(), "a0");

    Fixture g(style);
    auto items = g.Rows({{"a0", "x"}, {"a1", "y"}, {"a2", "z"}});
    g.model.SelectItem(items[1], -1, false, false);
    // The new row goes in front of the selected one and takes its number: it becomes "a1", while
    // the old a1 and a2 move on to a2 and a3.
    g.model.InsertNewRow();
    EXPECT_EQ(g.Column0(), "a0,a1,a2,a3");
    EXPECT_EQ(g.model.GetSelectedItem()->GetSecondColumnText(), "");
    EXPECT_EQ(g.model.GetSelectedItem()->GetText(), "a1");
    EXPECT_TRUE(g.model.IsEditorOpen());

    Fixture h(style);
    auto rows = h.Rows({{"a0", "p"}, {"a1", "q"}, {"a2", "r"}, {"a3", "s"}});
    h.model.SelectItem(rows[1], -1, false, false);
    h.model.DeleteSelectedRow();
    EXPECT_EQ(h.Column0(), "a0,a1,a2");
    // The row after the deleted one takes over the selection and, through renumbering, its name:
    // the old "a2" is now "a1".
    EXPECT_EQ(h.model.GetSelectedItem(), rows[2]);
    EXPECT_EQ(rows[2]->GetText(), "a1");
    EXPECT_EQ(h.model.GetItemCount(), 3);

    // Without the append style an empty list gets no row.
    Fixture plain(TLS_EDITCOLUMN0);
    plain.model.InsertNewRow();
    EXPECT_EQ(plain.model.GetItemCount(), 0);
    // Gaining the focus must not add a row to a list that is not meant to grow.
    plain.model.FocusGained(false);
    EXPECT_EQ(plain.model.GetItemCount(), 0);
    // With it, gaining the focus puts in the first row.
    Fixture grow(TLS_EDITCOLUMN0 | TLS_APPENDROWS);
    grow.model.FocusGained(false);
    EXPECT_EQ(grow.model.GetItemCount(), 1);
    EXPECT_TRUE(grow.model.IsEditorOpen());
}

TEST(TreeListRows, AppendRule)
{
    struct Row {
        std::uint32_t style;
        const char* text0;
        const char* text1;
        int editColumn;
        const char* expected;  // rows after Down in the last row
        int selectedColumn;
    };
    const std::uint32_t both = TLS_EDITCOLUMN0 | TLS_EDITCOLUMN1 | TLS_APPENDROWS;
    // A new last row shows as a trailing comma, because its text is empty. Down appends when the
    // editable columns are filled; if one is empty, the editor goes there instead. Columns that
    // cannot be edited do not count, and with TLS_FIRSTCOLUMNREQUIRED a text in column 0 is
    // enough.
    const Row rows[] = {
        {both, "a", "", 0, "x,a", 1},   // column 1 empty: the editor moves there
        {both, "", "b", 1, "x,", 0},
        {both, "a", "b", 0, "x,a,", 0},
        {both | TLS_FIRSTCOLUMNREQUIRED, "a", "", 0, "x,a,", 0},
        {TLS_EDITCOLUMN0 | TLS_APPENDROWS, "a", "", 0, "x,a,", 0},
        {TLS_EDITCOLUMN0 | TLS_APPENDROWS, "", "", 0, "x,", 0},
        {TLS_EDITCOLUMN1 | TLS_APPENDROWS, "", "b", 1, "x,,", 1},
        {TLS_EDITCOLUMN1 | TLS_APPENDROWS, "a", "", 1, "x,a", 1},
    };
    for (const Row& row : rows) {
        Fixture f(row.style);
        auto items = f.Rows({{"x", "y"}, {row.text0, row.text1}});
        // Opens the editor in the last row, since Down in any other row would just move the
        // selection.
        f.model.SelectItem(items[1], row.editColumn, true, true);
        f.model.EditorKeyDown(EditorKey::Down);
        EXPECT_EQ(f.Column0(), row.expected) << row.text0 << "|" << row.text1;
        EXPECT_EQ(f.model.GetEditColumn(), row.selectedColumn) << row.text0 << "|" << row.text1;
    }
    // Numbered: appending after "a0" ... "a2" creates "a3".
    Fixture n(TLS_EDITCOLUMN1 | TLS_NUMBEREDROWS | TLS_APPENDROWS);
    auto items = n.Rows({{"a0", "1"}, {"a1", "2"}, {"a2", "3"}});
    n.model.SelectItem(items[2], -1, true, true);
    n.model.KeyDown(TreeListKey::Down);
    EXPECT_EQ(n.Column0(), "a0,a1,a2,a3");
    // Selecting another row drops the all-empty last row again.
    n.model.SelectItem(items[0], -1, true, true);
    EXPECT_EQ(n.Column0(), "a0,a1,a2");
    EXPECT_EQ(n.model.GetItemCount(), 3);
    // A click below the rows appends as well.
    n.model.LButtonDown({10, 35});
    EXPECT_EQ(n.Column0(), "a0,a1,a2,a3");
}

TEST(TreeListRows, EditorKeysAndButton)
{
    Fixture f(TLS_EDITCOLUMN0 | TLS_EDITCOLUMN1 | TLS_CELLBUTTON);
    auto items = f.Rows({{"a", "1"}, {"b", "2"}});
    f.model.SelectItem(items[0], 0, true, true);
    f.host.usesKeyDown = true;
    EXPECT_TRUE(f.model.EditorKeyDown(EditorKey::Down));
    EXPECT_EQ(f.model.GetSelectedItem(), items[0]);  // the dialog used the key
    f.host.usesKeyDown = false;
    f.model.EditorKeyDown(EditorKey::CtrlRight);
    EXPECT_EQ(f.model.GetEditColumn(), 1);
    // With no editable column to the right the key changes nothing; the edit neither wraps round
    // nor moves to the next row.
    f.model.EditorKeyDown(EditorKey::CtrlRight);  // column 2 is not editable
    EXPECT_EQ(f.model.GetEditColumn(), 1);
    f.model.EditorKeyDown(EditorKey::CtrlLeft);
    EXPECT_EQ(f.model.GetEditColumn(), 0);
    // False tells the caller that the model did not use the key, so the edit control can handle
    // it.
    EXPECT_FALSE(f.model.EditorKeyDown(EditorKey::Other));
    f.Log();
    // The button: the dialog hears of it and the editor reopens with the cell's new text.
    f.model.EndEditOnFocusLoss(true);  // focus went to the button
    EXPECT_TRUE(f.model.IsEditorOpen());
    // Imitates a dialog that fills in the cell while handling the click; the editor has to reopen
    // with this text and not with its old one.
    items[0]->SetText("picked");
    f.model.OnCellButton();
    EXPECT_EQ(f.Log(), "button picked 0\nsel picked\nclose\nopen picked 0 'picked'\n");
    // Leaving the button for another window closes the editor without end-edit.
    f.model.EditorCommit("typed");
    f.Log();
    // The edit had changed, yet no end-edit follows: leaving from the button is treated
    // differently from leaving the editor itself, which is checked next.
    f.model.EndEditOnButtonFocusLoss(false);
    EXPECT_EQ(f.Log(), "close\n");
    // Leaving the editor for another window ends the edit when it changed.
    f.model.SelectItem(items[1], -1, true, true);
    f.model.EditorCommit("z");
    f.Log();
    f.model.EndEditOnFocusLoss(false);
    EXPECT_EQ(f.Log(), "endedit z 0\nclose\n");
    f.model.SelectItem(items[0], -1, true, true);
    f.Log();
    f.model.EndEditOnFocusLoss(false);
    EXPECT_EQ(f.Log(), "close\n");
}

TEST(TreeListRows, PopupList)
{
    struct Row {
        TlPoint click;
        int result;
    };
    // Two rows cover y = 0 to 19 of a page of 40. y = 15 is a row and chooses it, 300 is outside
    // and cancels, and 35 is inside but on no row, so the popup stays open.
    const Row rows[] = {{{10, 15}, 1}, {{10, 300}, 2}, {{10, 35}, 0}};
    for (const Row& row : rows) {
        Fixture f(TLS_POPUPLIST, 1);
        auto items = f.Flat(2);
        f.model.MouseMove({10, 15});  // the row under the mouse is selected
        EXPECT_EQ(f.model.GetSelectedItem(), items[1]);
        f.model.LButtonDown(row.click);
        EXPECT_EQ(f.model.GetPopupResult(), row.result);
    }
    Fixture f(TLS_POPUPLIST, 1);
    f.Flat(2);
    // Losing the focus counts as cancelling, like a click outside.
    f.model.FocusLost();
    EXPECT_EQ(f.model.GetPopupResult(), 2);
}

TEST(TreeListRows, RowDragDrop)
{
    struct Row {
        int dragged;
        int dropY;
        const char* expected;
        const char* log;
    };
    // The drop goes to the nearest gap between rows, (y + 5) / 10: y = 31 gives gap 3, below r2,
    // and y = 29 gives the same. For r1 the gaps 1 and 2 are its own place, so nothing moves.
    const Row rows[] = {
        {1, 10, "r0,r1,r2,r3", "sel r1\n"},  // gap directly above
        {1, 20, "r0,r1,r2,r3", "sel r1\n"},  // gap directly below
        {1, 0, "r1,r0,r2,r3", ""},
        {1, 31, "r0,r2,r1,r3", ""},
        {0, 29, "r1,r2,r0,r3", ""},
        {2, 1, "r2,r0,r1,r3", ""},
    };
    for (const Row& row : rows) {
        // A page of 50 shows all four rows, so the drag never has to scroll.
        Fixture f(TLS_DRAGROWS, 1, 50);
        auto items = f.Flat(4);
        f.model.LButtonDown({10, row.dragged * 10 + 5});
        EXPECT_TRUE(f.model.IsDraggingRow());
        f.Log();
        f.model.MouseMove({10, row.dropY});
        f.model.LButtonUp();
        EXPECT_EQ(f.Column0(), row.expected) << row.dragged << "@" << row.dropY;
        // The press holds back the selection notification. A drop which moves nothing counts as a
        // click and sends it on release; a real move sends none.
        EXPECT_EQ(f.Log(), row.log) << row.dragged << "@" << row.dropY;
        EXPECT_EQ(f.model.GetSelectedItem(), items[row.dragged]);
        EXPECT_EQ(f.model.GetTopRow(), f.model.FirstRow());
        // -1 means that no drop mark is shown; it has to be back to that once the button is up.
        EXPECT_EQ(f.model.DropPosition(), -1);
    }
    // A click without a move only reports the selection.
    Fixture f(TLS_DRAGROWS, 1);
    f.Flat(3);
    f.model.LButtonDown({10, 5});
    EXPECT_EQ(f.Log(), "");
    f.model.LButtonUp();
    EXPECT_EQ(f.Log(), "sel r0\n");
}

TEST(TreeListRows, CutOffRecordsForTips)
{
    Fixture f(0);
    auto items = f.Rows({{"short", "a much longer text"}});
    // The records belong to one position on the page and are added in column order: the second one
    // stands for column 1, which is where the text comes from.
    f.model.ClearCellRecords(0);
    f.model.AddCellRecord(0, {{2, 0, 58, 10}, false});
    f.model.AddCellRecord(0, {{62, 0, 198, 10}, true});
    TlRect rect;
    std::string text;
    // This point lies in a recorded cell, but the record says that its text fits, so there is
    // nothing to show.
    EXPECT_FALSE(f.model.CutOffCellAt({10, 5}, rect, text));
    ASSERT_TRUE(f.model.CutOffCellAt({100, 5}, rect, text));
    EXPECT_EQ(text, "a much longer text");
    EXPECT_EQ(rect, (TlRect{62, 0, 198, 10}));
    // y = 15 is position 1, for which nothing was recorded.
    EXPECT_FALSE(f.model.CutOffCellAt({100, 15}, rect, text));
}

}  // namespace
}  // namespace vexdesk
