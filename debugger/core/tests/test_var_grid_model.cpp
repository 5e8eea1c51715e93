// The grid's rules without a window: rows and counts, scrolling, hit tests,
// column resizing, keys, the current cell with its edit, growing lists with
// automatic names, the pop-up result and the notifications.

#include "debugger/core/VarGridModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace debugger;

// Every notification and request as one line of text.
class CRecorder : public IVarGridHost {
public:
    // Each callback writes a label of its own into one shared list, so comparing the list checks
    // the order of the calls along with their rows and columns.
    void OnEditEnded(CVarGridRow* row, int column) override { Log("2025", row, column); }
    void OnCellStored(CVarGridRow* row, int column) override { Log("2026", row, column); }
    void OnCheckToggled(CVarGridRow* row, int column) override { Log("2027", row, column); }
    void OnButtonPressed(CVarGridRow* row, int column) override { Log("2028", row, column); }
    void OnRowActivated(CVarGridRow* row) override { Log("2029", row, -1); }
    void OnCurrentRowChanged(CVarGridRow* row) override { Log("2030", row, -1); }
    void OpenEdit(CVarGridRow* row, int column, const std::string& text) override
    {
        Log("edit", row, column);
        // Log has to come first, as this extends the line it has just added. The quotes keep an
        // empty text visible.
        log.back() += " '" + text + "'";
    }
    void HideEdit() override { log.push_back("hide"); }

    // A negative column means the call has none and is left off the line; a missing row is written
    // as "null".
    void Log(const std::string& what, const CVarGridRow* row, int column)
    {
        std::string line = what + " " + (row ? row->GetName() : std::string("null"));
        if (column >= 0)
            line += " " + std::to_string(column);
        log.push_back(line);
    }

    std::vector<std::string> log;
};

// 10 rows of height 10, header 12 high, 300 wide: a page of 5 rows.
struct Grid {
    // The model is given the host's address and may report to it from the first row on.
    explicit Grid(std::uint32_t style, int rows = 10) : model(style, &host)
    {
        model.SetRowHeight(10);
        // 55 pixels below the header hold five full rows of 10 and half of a sixth, which doesn't
        // count towards the page. The scroll bar's 16 pixels lie to the right of the 300.
        model.SetClientSize(300, 12 + 55, 16);
        model.AddColumn("Name", 0.5);
        model.AddColumn("Value", 0.3);
        // The shares make columns of 150 and 90 pixels; a share of 0 takes the remaining 60.
        model.AddColumn("Unit", 0);
        for (int i = 0; i < rows; ++i)
            model.AppendRow(MakeRow("r" + std::to_string(i), "v"));
    }
    // Counts top-level rows only, passing over children, and gives null past the end. An index
    // names another row once one is inserted or removed before it.
    CVarGridRow* Row(int index)
    {
        CVarGridRow* row = model.FirstRow();
        for (int i = 0; row && i < index; ++i)
            row = row->next;
        return row;
    }
    // The host is declared before the model, so it is built first and destroyed last, and the
    // model's pointer to it stays valid throughout.
    CRecorder host;
    CVarGridModel model;
};

// A plain list with a header: without edit or growing styles, clicks and keys change neither texts
// nor the number of rows. Tests add the styles they need.
constexpr std::uint32_t Pages = VGS_HEADER;

TEST(VarGridRows, MakersAndColumns)
{
    // A null text is skipped and leaves no empty column, so "3" moves up to index 2.
    VarGridRowPtr row = MakeRow("n", "1", nullptr, "3");
    EXPECT_EQ(row->columns, (std::vector<std::string>{"n", "1", "3"}));
    // Writing past the end extends the row and leaves the columns between empty. Reading past the
    // end gives an empty text.
    row->SetColumnText(5, "x");
    EXPECT_EQ(row->GetColumnText(4), "");
    EXPECT_EQ(row->GetColumnText(9), "");
    EXPECT_EQ(row->GetColumnText(5), "x");
    VarGridRowPtr check = MakeCheckRow(true, 7, "c");
    EXPECT_TRUE(check->checked);
    EXPECT_EQ(check->userValue1, 7);
    EXPECT_EQ(check->GetName(), "c");
}

TEST(VarGridRows, CountsFollowNodesExpandingAndRemoval)
{
    Grid grid(Pages, 3);
    VarGridRowPtr node = MakeRow("node");
    node->kind = CVarGridRow::Node;
    // The node goes in before r1, so the top level reads r0, node, r1, r2.
    CVarGridRow* parent = grid.model.InsertRowBefore(grid.Row(1), std::move(node));
    grid.model.AppendRow(MakeRow("child1"), parent);
    grid.model.AppendRow(MakeRow("child2"), parent);
    // RowCount includes the children of a collapsed node, 4 + 2 = 6, while VisibleCount leaves
    // them out.
    EXPECT_EQ(grid.model.RowCount(), 6);
    EXPECT_EQ(grid.model.VisibleCount(), 4);
    grid.model.Expand(parent);
    EXPECT_EQ(grid.model.VisibleCount(), 6);
    // Row(2) is now r1. Expanded, the order is r0, node, child1, child2, r1, r2, which puts it at
    // 4.
    EXPECT_EQ(grid.model.VisibleIndex(grid.Row(2)), 4);
    EXPECT_EQ(CVarGridModel::Depth(parent->firstChild), 1);
    // The children go with their node, and parent must not be used after this.
    grid.model.RemoveRow(parent);
    EXPECT_EQ(grid.model.RowCount(), 3);
    EXPECT_EQ(grid.model.VisibleCount(), 3);
}

TEST(VarGridModel, HitTestTable)
{
    Grid grid(Pages, 3);
    struct Case {
        GridPoint point;
        GridHit::Where where;
        const char* row;
        int column;
    };
    // The header takes y from 0 to 11, then r0 has 12 to 21, r1 22 to 31 and r2 32 to 41. In the
    // header the column is the one whose right border is near enough to drag, and -1 elsewhere.
    const Case cases[] = {
        {{10, 5}, GridHit::Header, nullptr, -1},
        {{149, 5}, GridHit::Header, nullptr, 0},  // the border at 150, within 2 pixels
        {{241, 5}, GridHit::Header, nullptr, 1},  // 150 + 90
        {{10, 12}, GridHit::Cell, "r0", 0},
        {{200, 25}, GridHit::Cell, "r1", 1},
        {{299, 41}, GridHit::Cell, "r2", 2},
        {{10, 45}, GridHit::Empty, nullptr, -1},  // below the last row
        {{305, 20}, GridHit::ScrollBar, nullptr, -1},
        {{320, 20}, GridHit::Outside, nullptr, -1},
        {{-1, 20}, GridHit::Outside, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        const GridHit hit = grid.model.HitTest(c.point);
        EXPECT_EQ(hit.where, c.where);
        // Null names become empty strings on both sides, because a std::string can't be built from
        // a null pointer.
        EXPECT_EQ(hit.row ? hit.row->GetName() : std::string(), c.row ? std::string(c.row) : std::string());
        EXPECT_EQ(hit.column, c.column);
    }
}

TEST(VarGridModel, ColumnBordersKeepFortyPixels)
{
    struct Case {
        int border;  // column whose right border is dragged
        int toX;
        std::vector<int> widths;
    };
    // Widths start at 150, 90 and the rest (60).
    const Case cases[] = {
        {0, 200, {200, 40, 60}},  // the neighbour stops at 40
        {0, 10, {40, 200, 60}},   // the column stops at 40
        {0, 120, {120, 120, 60}},
        {1, 280, {150, 110, 40}},  // the last column keeps 40
        {1, 100, {150, 40, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.border) + " to " + std::to_string(c.toX));
        // A new grid for each case, since dragged widths would carry over.
        Grid grid(Pages, 1);
        // The press has to land on the border itself, at 150 or 240, for the drag to begin.
        const int border = grid.model.ColumnLeft(c.border) + grid.model.ColumnWidth(c.border);
        grid.model.LButtonDown({border, 5});
        ASSERT_TRUE(grid.model.IsResizing());
        grid.model.MouseMove({c.toX, 5});
        grid.model.LButtonUp();
        EXPECT_FALSE(grid.model.IsResizing());
        const std::vector<int> widths = {grid.model.ColumnWidth(0), grid.model.ColumnWidth(1),
                                         grid.model.ColumnWidth(2)};
        // A drag only shares out the width of the two columns beside the border. Dragging border 1
        // to 280 asks for 130 of their 150 pixels, but the last column keeps 40, so column 1 gets
        // 110.
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(grid.model.ColumnLeft(2) + grid.model.ColumnWidth(2), 300);
    }
}

TEST(VarGridModel, KeysNeedRowsAndTheFirstOnlyMakesACurrentRow)
{
    Grid empty(Pages, 0);
    empty.model.KeyDown(GridKey::Down);
    EXPECT_EQ(empty.model.CurrentRow(), nullptr);
    EXPECT_TRUE(empty.host.log.empty());

    Grid grid(Pages);
    // With no current row yet, Down settles on r0 instead of moving on to r1.
    grid.model.KeyDown(GridKey::Down);
    EXPECT_EQ(grid.model.CurrentRow(), grid.Row(0));
    grid.model.KeyDown(GridKey::Down);
    EXPECT_EQ(grid.model.CurrentRow(), grid.Row(1));
    // A page is five rows, so r1 leads to r6. The top becomes 2, which makes r6 the last row of
    // the page.
    grid.model.KeyDown(GridKey::PageDown);
    EXPECT_EQ(grid.model.CurrentRow(), grid.Row(6));
    EXPECT_EQ(grid.model.TopIndex(), 2);  // scrolled only as far as needed
    // Five rows on from r6 would be 11; the move stops at the last row, 9.
    grid.model.KeyDown(GridKey::PageDown);
    EXPECT_EQ(grid.model.CurrentRow(), grid.Row(9));
    grid.model.KeyDown(GridKey::Down);
    EXPECT_EQ(grid.model.CurrentRow(), grid.Row(9));  // no growing style: no row added
    EXPECT_EQ(grid.model.RowCount(), 10);
    // 9 - 5 = 4 lies one above the top row, so the page scrolls up by just that one.
    grid.model.KeyDown(GridKey::PageUp);
    EXPECT_EQ(grid.model.CurrentRow(), grid.Row(4));
    EXPECT_EQ(grid.model.TopIndex(), 4);
    EXPECT_EQ(grid.host.log.front(), "2030 r0");
}

TEST(VarGridModel, ScrollingAndRemovalKeepTheLastPageFull)
{
    Grid grid(Pages);
    // The highest top index is 10 rows - 5 per page = 5, so 99 stops there.
    grid.model.OnVScroll(GridScroll::Thumb, 99);
    EXPECT_EQ(grid.model.TopIndex(), 5);
    EXPECT_EQ(grid.model.TopRow(), grid.Row(5));
    grid.model.OnVScroll(GridScroll::Top);
    EXPECT_EQ(grid.model.TopIndex(), 5);  // the very top is not a scroll
    grid.model.OnVScroll(GridScroll::LineUp);
    EXPECT_EQ(grid.model.TopIndex(), 4);
    // From 4 a whole page would lead to 9; the same limit stops it at 5.
    grid.model.OnVScroll(GridScroll::PageDown);
    EXPECT_EQ(grid.model.TopIndex(), 5);
    // Without r9 the top can be at most 4, which brings r4 to the top. Removing r0 then lowers the
    // index to 3, but r4 stays where it is on the screen.
    grid.model.RemoveRow(grid.Row(9));
    grid.model.RemoveRow(grid.Row(0));
    EXPECT_EQ(grid.model.TopIndex(), 3);
    EXPECT_EQ(grid.model.TopRow()->GetName(), "r4");
    EXPECT_EQ(grid.model.PageRows().size(), 5u);
    // Seven rows allow a top of 2 at most. The rows left are r1, r2, r3, r5 and so on, so r3 comes
    // into view from above instead of r5 moving up.
    grid.model.RemoveRow(grid.model.TopRow());
    EXPECT_EQ(grid.model.TopRow()->GetName(), "r3");
}

TEST(VarGridModel, PagesOpenNoEditAndDoubleClickSendsTheCurrentRow)
{
    Grid grid(Pages);
    // y = 37 is 25 below the header and so falls on r2. The double click carries no position and
    // relies on this press having made the row current.
    grid.model.LButtonDown({200, 12 + 25});
    grid.model.DoubleClick();
    EXPECT_EQ(grid.host.log, (std::vector<std::string>{"2030 r2", "2029 r2"}));
    EXPECT_FALSE(grid.model.IsEditOpen());
}

TEST(VarGridModel, ContextMenuOnEmptySpaceKeepsTheCurrentRow)
{
    Grid grid(Pages, 2);
    grid.model.SetCurrentCell(grid.Row(1));
    // Making a row current is itself logged, so the list is emptied before the part under test.
    grid.host.log.clear();
    // Two rows end at y = 32, so 60 is empty space, while 14 below lies on r0.
    grid.model.ContextMenu({10, 60});
    EXPECT_EQ(grid.model.CurrentRow(), grid.Row(1));
    EXPECT_TRUE(grid.host.log.empty());
    grid.model.ContextMenu({10, 14});
    EXPECT_EQ(grid.model.CurrentRow(), grid.Row(0));
}

TEST(VarGridModel, CheckBoxesToggleByClickAndSpace)
{
    Grid grid(Pages | VGS_CHECKBOXES, 2);
    // One click both makes the row current and toggles its box, reported in that order.
    grid.model.LButtonDown({10, 14});
    EXPECT_TRUE(grid.Row(0)->checked);
    grid.model.KeyDown(GridKey::Space);
    EXPECT_FALSE(grid.Row(0)->checked);
    EXPECT_EQ(grid.host.log, (std::vector<std::string>{"2030 r0", "2027 r0 0", "2027 r0 0"}));
}

TEST(VarGridModel, PopupResults)
{
    // A result of 1 means accepted and 2 dismissed, while 0 means that the pop-up has not been
    // decided yet.
    struct Case {
        const char* what;
        int result;
    };
    for (const Case& c : {Case{"enter", 1}, {"escape", 2}, {"click", 1}, {"outside", 2}, {"focus", 2}}) {
        SCOPED_TRACE(c.what);
        Grid grid(VGS_POPUP | VGS_CHECKBOXES | VGS_HEADER, 3);
        // In a pop-up the current row follows the mouse without a press; y = 24 lies on r1.
        grid.model.MouseMove({10, 24});
        EXPECT_EQ(grid.model.CurrentRow(), grid.Row(1));
        const std::string what = c.what;
        if (what == "enter")
            grid.model.KeyDown(GridKey::Enter);
        else if (what == "escape")
            grid.model.KeyDown(GridKey::Escape);
        else if (what == "click")
            grid.model.KeyDown(GridKey::Enter);
        else if (what == "outside")
            grid.model.LButtonDown({400, 10});
        else
            grid.model.FocusLost();
        // A check-box pop-up toggles on Enter instead of accepting.
        EXPECT_EQ(grid.model.PopupResult(), what == "enter" || what == "click" ? 0 : c.result);
    }
    // Without check boxes a click on a row accepts it at once.
    Grid list(VGS_POPUP | VGS_HEADER, 3);
    list.model.LButtonDown({10, 24});
    EXPECT_EQ(list.model.PopupResult(), 1);
    EXPECT_EQ(list.model.CurrentRow(), list.Row(1));
}

TEST(VarGridModel, EditsStoreEveryChangeAndEndOnLeaving)
{
    Grid grid(Pages | VGS_EDIT1, 3);
    grid.model.LButtonDown({10, 14});  // the name column: the nearest editable is 1
    EXPECT_TRUE(grid.model.IsEditOpen());
    // Each change of the text goes straight into the row and is reported as 2026. The single 2025
    // follows only when the cell is left, before the next row becomes current and its edit opens.
    grid.model.EditTextChanged("4");
    grid.model.EditTextChanged("42");
    grid.model.KeyDown(GridKey::Down);
    EXPECT_EQ(grid.Row(0)->GetValue(), "42");
    EXPECT_EQ(grid.host.log, (std::vector<std::string>{"2030 r0", "edit r0 1 'v'", "2026 r0 1", "2026 r0 1",
                                                       "2025 r0 1", "2030 r1", "edit r1 1 'v'"}));
    grid.host.log.clear();
    // Nothing was typed in r1, and the log shows only the hiding, without a 2025.
    grid.model.EditFocusLost();
    EXPECT_EQ(grid.host.log, (std::vector<std::string>{"hide"}));
}

TEST(VarGridModel, GrowingListsNameTheirRowsAndDropAnEmptyLastRow)
{
    Grid grid(VGS_HEADER | VGS_EDIT1 | VGS_GROWING | VGS_AUTONAMES, 0);
    grid.model.FocusGained(false);  // a first row in an empty list
    ASSERT_EQ(grid.model.RowCount(), 1);
    EXPECT_EQ(grid.Row(0)->GetName(), "a1");
    grid.model.EditTextChanged("5");
    // The row has to hold a text first: a1 has its 5, so Down adds a2, but the empty a2 adds
    // nothing further.
    grid.model.KeyDown(GridKey::Down);  // down from the last row appends
    EXPECT_EQ(grid.model.RowCount(), 2);
    EXPECT_EQ(grid.model.CurrentRow()->GetName(), "a2");
    grid.model.KeyDown(GridKey::Down);  // not from an empty one
    EXPECT_EQ(grid.model.RowCount(), 2);
    grid.model.KeyDown(GridKey::Up);  // leaving the empty last row drops it
    EXPECT_EQ(grid.model.RowCount(), 1);
    // The one row left ends at y = 22, so 50 is below it.
    grid.model.LButtonDown({10, 50});  // a click below the rows appends
    EXPECT_EQ(grid.model.RowCount(), 2);
    grid.model.EditTextChanged("6");
    // Automatic names follow the position: the new first row becomes a1 and the others are
    // renumbered, while the values 5 and 6 stay with their rows.
    grid.model.InsertRowBefore(grid.Row(0), MakeRow(""));
    std::vector<std::string> names;
    for (CVarGridRow* row = grid.model.FirstRow(); row; row = row->next)
        names.push_back(row->GetName() + "=" + row->GetValue());
    EXPECT_EQ(names, (std::vector<std::string>{"a1=", "a2=5", "a3=6"}));
}

TEST(VarGridModel, ButtonPressReopensTheEdit)
{
    Grid grid(Pages | VGS_EDIT1 | VGS_BUTTON, 1);
    grid.model.SetCurrentCell(grid.Row(0), 1);
    // Drops what making the cell current has logged, so the edit seen below is the one opened
    // after the button, once the host has been told.
    grid.host.log.clear();
    grid.model.ButtonPressed();
    EXPECT_EQ(grid.host.log, (std::vector<std::string>{"2028 r0 1", "edit r0 1 'v'"}));
}

}  // namespace
