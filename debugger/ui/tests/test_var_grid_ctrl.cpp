// The grid as a widget: keys and mouse runs through real events, the signals
// with their arguments, border drags and the tips of cut texts.

#include "debugger/ui/VarGridCtrl.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <string>

namespace {

using namespace debugger;

// Each test gets its own shown grid of two columns, with rows named v0, v1 and so on that all hold
// 1.5. The id 1002 is what the signals are expected to carry as their first argument.
struct Fixture {
    explicit Fixture(int rows, std::uint32_t style = VGS_HEADER) : grid(1002, style)
    {
        grid.resize(300, 200);
        grid.AddColumn("Variable", 0.5);
        grid.AddColumn("Value", 0);
        for (int i = 0; i < rows; ++i)
            grid.Model().AppendRow(MakeRow("v" + std::to_string(i), "1.5"));
        grid.show();
        grid.Refresh();
        // Delivers the pending show and layout events, so that the sizes the tests compute points
        // from are settled.
        QApplication::processEvents();
    }
    // The middle of the row drawn at the position, in the viewport.
    QPoint RowPoint(int position, int x = 20)
    {
        // Position 3 gives a point three and a half row heights below the header. Positions count
        // from the top drawn row, so they match row indexes only while the grid is unscrolled, and
        // one past the last row gives empty space.
        return {x, grid.Model().HeaderHeight() + position * grid.Model().RowHeight() + grid.Model().RowHeight() / 2};
    }
    // Null when the index lies past the last row.
    CVarGridRow* Row(int index)
    {
        CVarGridRow* row = grid.Model().FirstRow();
        for (int i = 0; row && i < index; ++i)
            row = row->next;
        return row;
    }
    CVarGridCtrl grid;
};

TEST(VarGridCtrl, KeysMoveTheCurrentRowAndScroll)
{
    Fixture f(50);
    QSignalSpy changed(&f.grid, &CVarGridCtrl::currentRowChanged);
    f.grid.setFocus();
    // No row is current at first, so this Down lands on row 0, not row 1.
    QTest::keyClick(&f.grid, Qt::Key_Down);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1002);
    EXPECT_EQ(changed.at(0).at(1).value<CVarGridRow*>(), f.Row(0));
    QTest::keyClick(&f.grid, Qt::Key_PageDown);
    QTest::keyClick(&f.grid, Qt::Key_PageDown);
    const int page = f.grid.Model().Page();
    // From row 0 each PageDown adds one page: with a page of 8 rows this is row 16.
    EXPECT_EQ(f.grid.Model().CurrentRow(), f.Row(2 * page));
    EXPECT_EQ(f.grid.verticalScrollBar()->value(), f.grid.Model().TopIndex());
    EXPECT_GT(f.grid.Model().TopIndex(), 0);
    // The last scroll position still shows a full page: with 8 rows to a page, 42.
    EXPECT_EQ(f.grid.verticalScrollBar()->maximum(), 50 - page);
}

TEST(VarGridCtrl, ADoubleClickActivatesTheRowTheFirstClickMadeCurrent)
{
    Fixture f(5);
    QSignalSpy activated(&f.grid, &CVarGridCtrl::rowActivated);
    // As the system sends it: a click, then the double click.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, f.RowPoint(3));
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, f.RowPoint(3));
    // The spy saw the single click too, so a count of one also proves that it activates nothing.
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 1002);
    EXPECT_EQ(activated.at(0).at(1).value<CVarGridRow*>(), f.Row(3));
    EXPECT_EQ(f.grid.Edit(), nullptr);  // nothing is editable on a page
}

TEST(VarGridCtrl, ARightClickOnEmptySpaceAsksForAMenuAndKeepsTheRow)
{
    Fixture f(2);
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, f.RowPoint(1));
    QSignalSpy menu(&f.grid, &CVarGridCtrl::contextMenuRequested);
    // Two rows fill positions 0 and 1, so position 6 is below both.
    const QPoint below = f.RowPoint(6);
    // QTest's mouse calls send no context menu event, hence one made by hand. The signal is
    // expected to carry the global point, not the viewport's.
    QContextMenuEvent event(QContextMenuEvent::Mouse, below, f.grid.viewport()->mapToGlobal(below));
    QApplication::sendEvent(f.grid.viewport(), &event);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(0).toInt(), 1002);
    EXPECT_EQ(menu.at(0).at(1).toPoint(), f.grid.viewport()->mapToGlobal(below));
    EXPECT_EQ(f.grid.Model().CurrentRow(), f.Row(1));
}

TEST(VarGridCtrl, DraggingABorderStopsAtFortyPixels)
{
    Fixture f(1);
    const int width = f.grid.viewport()->width();
    const int border = f.grid.Model().ColumnWidth(0);
    const QPoint start(border, 4);
    QTest::mousePress(f.grid.viewport(), Qt::LeftButton, {}, start);
    // A move has no button of its own; the held left button in the next argument makes it a drag.
    // The target is 50 pixels past the right edge, where an unlimited drag would leave the second
    // column no width.
    QMouseEvent move(QEvent::MouseMove, QPointF(width + 50, 4), f.grid.viewport()->mapToGlobal(QPointF(width + 50, 4)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.grid.viewport(), &move);
    QTest::mouseRelease(f.grid.viewport(), Qt::LeftButton, {}, QPoint(width + 50, 4));
    EXPECT_EQ(f.grid.Model().ColumnWidth(1), CVarGridModel::MinColumnWidth);
    // The first column gains just what the second loses, so both still fill the viewport.
    EXPECT_EQ(f.grid.Model().ColumnWidth(0), width - CVarGridModel::MinColumnWidth);
}

TEST(VarGridCtrl, TipsOnlyForCutTextsAfterTheMouseRests)
{
    Fixture f(2);
    // Two hundred digits cannot fit the column, while row 0 keeps its short 1.5 as the uncut case.
    f.Row(1)->SetColumnText(1, std::string(200, '7'));
    f.grid.viewport()->repaint();
    EXPECT_FALSE(f.grid.ShowTipAt(f.RowPoint(0, 200)));
    const auto moveTo = [&f](QPoint point) {
        QMouseEvent move(QEvent::MouseMove, QPointF(point), f.grid.viewport()->mapToGlobal(QPointF(point)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f.grid.viewport(), &move);
    };
    moveTo(f.RowPoint(1, 200));
    EXPECT_FALSE(f.grid.IsTipShown());
    // The tip's timer may fire late on a busy machine; the bound only ends a hang.
    EXPECT_TRUE(QTest::qWaitFor([&f] { return f.grid.IsTipShown(); }, 30000));
    moveTo(f.RowPoint(0, 200));
    EXPECT_FALSE(f.grid.IsTipShown());
    // This wait has to outlast the tip's delay, or the check after it would prove nothing.
    QTest::qWait(700);
    EXPECT_FALSE(f.grid.IsTipShown());
}

TEST(VarGridCtrl, EditsGoIntoTheCell)
{
    Fixture f(3, VGS_HEADER | VGS_EDIT1);
    QSignalSpy stored(&f.grid, &CVarGridCtrl::cellStored);
    QSignalSpy ended(&f.grid, &CVarGridCtrl::editEnded);
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, f.RowPoint(0));
    ASSERT_NE(f.grid.Edit(), nullptr);
    EXPECT_TRUE(f.grid.Edit()->isVisible());
    QTest::keyClicks(f.grid.Edit(), "42");
    EXPECT_EQ(f.Row(0)->GetValue(), "42");
    // Each keystroke stores: first 4, then 42. The typed text replaces the old 1.5, and the cell
    // holds it while the editor is still open.
    EXPECT_EQ(stored.count(), 2);
    QTest::keyClick(f.grid.Edit(), Qt::Key_Down);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(f.grid.Model().CurrentRow(), f.Row(1));
}

// Enter on a page is the dialog's: the grid leaves it to its parent.
TEST(VarGridCtrl, EnterOnAPageGoesToTheParent)
{
    Fixture f(3);
    f.grid.setFocus();
    QTest::keyClick(&f.grid, Qt::Key_Down);
    // A key event starts out accepted, so finding it unaccepted afterwards means the grid ignored
    // it, which is what passes a key on to a parent. It is sent directly because QTest::keyClick
    // would not show that flag.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&f.grid, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

}  // namespace
