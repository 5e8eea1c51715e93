/*
 * Drives the real tree list control with synthetic key, mouse and focus events and checks which
 * signals it sends, in which order, and what its editor, cell button, popup and tool tip do. Most
 * tests build a Dialog, fill the list, attach a Recorder, act, and compare the text that Take()
 * returns. Focus decides when an edit ends, so the window must be shown and active before the
 * steps that rely on it. Time and the settings profile are replaced in the tests that depend on
 * them.
 */
#include "vexdesk/ui/TreeListCtrl.h"

#include "platform/Seams.h"
#include "utils/SettingsStore.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace vexdesk {
namespace {

// The row's text is read when the signal arrives, so a log line shows the text of column 0 at that
// moment. After typing "xy" into row "a" its lines read "xy".
std::string Name(const CTreeListItem* row)
{
    return row ? row->GetText() : "null";
}

// Every notification of the control, one line each, in the order sent.
struct Recorder {
    std::string log;
    bool useKeyDown = false;
    // The connections capture this, so a Recorder has to stay at one address while the list can
    // still send signals; do not copy or move it.
    explicit Recorder(CTreeListCtrl* list)
    {
        QObject::connect(list, &CTreeListCtrl::endEdit, [this](CTreeListItem* row, int column) {
            log += "endedit " + Name(row) + " " + std::to_string(column) + "\n";
        });
        QObject::connect(list, &CTreeListCtrl::cellChanged,
                         [this](int, CTreeListItem* row) { log += "cellchanged " + Name(row) + "\n"; });
        QObject::connect(list, &CTreeListCtrl::checkChanged, [this](CTreeListItem* row, int column) {
            log += "check " + Name(row) + " " + std::to_string(column) + "\n";
        });
        QObject::connect(list, &CTreeListCtrl::buttonClick, [this](CTreeListItem* row, int column) {
            log += "button " + Name(row) + " " + std::to_string(column) + "\n";
        });
        QObject::connect(list, &CTreeListCtrl::selChange,
                         [this](int, CTreeListItem* row) { log += "sel " + Name(row) + "\n"; });
        QObject::connect(list, &CTreeListCtrl::doubleClicked,
                         [this](int, CTreeListItem* row) { log += "dblclk " + Name(row) + "\n"; });
        QObject::connect(list, &CTreeListCtrl::inplaceCommit, [this](int) { log += "commit\n"; });
        // The control asks through the pointer whether the dialog used the key. The answer has to
        // be written before the signal returns.
        QObject::connect(list, &CTreeListCtrl::inplaceKeyDown, [this](int, bool* used) {
            log += "keydown\n";
            *used = useKeyDown;
        });
    }
    std::string Take()
    {
        // Taking empties the log, so the next check sees just what came after it. Some tests call
        // it merely to drop the lines of their setup.
        std::string text = log;
        log.clear();
        return text;
    }
};

// A dialog with the list and one other control to move the focus to.
struct Dialog {
    QWidget window;
    QLineEdit* other;
    CTreeListCtrl* list;
    explicit Dialog(std::uint32_t style, const char* key = "")
    {
        window.resize(260, 200);
        other = new QLineEdit(&window);
        other->setGeometry(0, 170, 100, 24);
        auto* placeholder = new QWidget(&window);
        placeholder->setGeometry(0, 0, 240, 150);
        // The placeholder hands over its place and its control id; the list reports this id with
        // its context menu request.
        placeholder->setProperty("dialogControlId", 1040);
        // Made without a parent: CreateFromPlaceholder puts it into the placeholder's window.
        list = new CTreeListCtrl;
        list->CreateFromPlaceholder(placeholder, style, key);
        window.show();
        // QApplication::focusWidget() reports a widget of the active window, so activation has to
        // be processed before a test looks at the focus.
        window.activateWindow();
        QApplication::processEvents();
    }
};

// Sends press and release straight to the target, whatever has the focus. A test must therefore
// pick the widget that would get the key, such as the open editor instead of the list.
void Key(QWidget* target, int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

void Mouse(CTreeListCtrl* list, QEvent::Type type, QPoint point, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget* viewport = list->viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(point));
    // Buttons still held after the event: none for a release or a move, the pressed one for a
    // press or double click. Moves are thus sent as hovering, not as dragging.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                         ? Qt::MouseButtons()
                                         : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(point), global, type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                      Qt::NoModifier);
    // Mouse events go to the viewport, as Qt delivers them for a scroll area; points are in
    // viewport coordinates, with row 0 at y = 0 when there is no header.
    QApplication::sendEvent(viewport, &event);
}

TEST(TreeListCtrl, CreatedInThePlaceholdersPlace)
{
    Dialog d(TLS_EDITCOLUMN1);
    EXPECT_EQ(d.list->parentWidget(), &d.window);
    EXPECT_EQ(d.list->ControlId(), 1040);
    EXPECT_EQ(d.list->geometry(), QRect(0, 0, 240, 150));
    EXPECT_EQ(d.list->GetRowHeight(), QFontMetrics(d.window.font()).height() + 2);
    EXPECT_EQ(d.list->Model().GetEditColumn(), 1);
    // Everything fits: the bar shows, greyed.
    d.list->AppendItem(TreeListNewItem("a"));
    // Grabbing renders the viewport, so the layout and the scroll bar's state are brought up to
    // date before they are checked.
    d.list->viewport()->grab();
    EXPECT_TRUE(d.list->verticalScrollBar()->isVisible());
    EXPECT_FALSE(d.list->verticalScrollBar()->isEnabled());
}

// Typing stores every key; moving on ends the edit before the selection
// changes; leaving for another control ends it only when the text changed.
TEST(TreeListCtrl, EditorRunNotificationOrder)
{
    Dialog d(TLS_EDITCOLUMN0);
    d.list->AddColumn("A", 100);
    d.list->AddColumn("B", 100);
    CTreeListItem* a = d.list->AppendItem(TreeListNewItem("a", "1"));
    CTreeListItem* b = d.list->AppendItem(TreeListNewItem("b", "2"));
    Recorder r(d.list);
    // -1 keeps the current edit column. The third argument opens the editor and the fourth sends
    // the selection notification.
    d.list->SelectItem(a, -1, true, true);
    ASSERT_TRUE(d.list->Editor());
    EXPECT_EQ(QApplication::focusWidget(), d.list->Editor());
    EXPECT_EQ(d.list->Editor()->text(), "a");
    EXPECT_EQ(r.Take(), "sel a\n");

    // The editor opens with its text selected, so the first key replaces "a" and the second adds
    // to it: "x", then "xy". Each key is stored in the row at once, before the edit has ended.
    Key(d.list->Editor(), Qt::Key_X, "x");
    Key(d.list->Editor(), Qt::Key_Y, "y");
    EXPECT_EQ(r.Take(), "cellchanged x\ncommit\ncellchanged xy\ncommit\n");
    EXPECT_EQ(a->GetText(), "xy");

    // Three steps in a fixed order: the dialog may claim the key, the edit of the old row ends,
    // and the new row is reported. A handler of endEdit can thus still work on the row being left.
    Key(d.list->Editor(), Qt::Key_Down);
    EXPECT_EQ(r.Take(), "keydown\nendedit xy 0\nsel b\n");
    EXPECT_EQ(d.list->GetSelectedItem(), b);
    ASSERT_TRUE(d.list->Editor());
    EXPECT_EQ(QApplication::focusWidget(), d.list->Editor());

    // Nothing was typed into row "b", so losing the focus closes the editor silently.
    d.other->setFocus();
    EXPECT_EQ(r.Take(), "");
    EXPECT_FALSE(d.list->Editor());

    d.list->setFocus();  // gaining the focus reopens the editor
    ASSERT_TRUE(d.list->Editor());
    Key(d.list->Editor(), Qt::Key_Z, "z");
    r.Take();
    d.other->setFocus();
    EXPECT_EQ(r.Take(), "endedit z 0\n");

    // A dialog that uses Down keeps the selection.
    d.list->setFocus();
    r.useKeyDown = true;
    // Drops whatever reopening the editor has logged, so that the next check sees the Down key
    // alone.
    r.Take();
    Key(d.list->Editor(), Qt::Key_Down);
    EXPECT_EQ(r.Take(), "keydown\n");
    EXPECT_EQ(d.list->GetSelectedItem(), b);
}

// Enter and Esc end a cell's edit and stay with the list, so a dialog under
// it neither closes nor, for Esc, throws away its other changes; Esc puts the
// cell's text back.
TEST(TreeListCtrl, EnterAndEscEndTheCellEditInsideADialog)
{
    struct Case {
        int key;
        const char* cell;
        const char* log;
    };
    // The row is named by column 0, hence "a", while the edit runs in column 1. Escape writes the
    // old "1" back first, which counts as a change and a commit of its own, and ends the edit
    // afterwards.
    const Case cases[] = {
        {Qt::Key_Return, "xy", "endedit a 1\n"},
        {Qt::Key_Enter, "xy", "endedit a 1\n"},
        {Qt::Key_Escape, "1", "cellchanged a\ncommit\nendedit a 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Dialog d(TLS_EDITCOLUMN1);
        int closed = 0;
        auto* dialog = new QDialog(&d.window);
        // A QDialog closes by itself on Enter with a default button and on Escape. The counter
        // would catch a key that slipped through from the editor to the dialog.
        QObject::connect(dialog, &QDialog::finished, [&](int) { ++closed; });
        auto* list = new CTreeListCtrl(dialog);
        // Without a placeholder the list keeps the parent from its constructor and needs its
        // geometry set by hand.
        list->CreateFromPlaceholder(nullptr, TLS_EDITCOLUMN1, "");
        list->setGeometry(0, 0, 240, 150);
        list->AddColumn("A", 100);
        list->AddColumn("B", 100);
        CTreeListItem* a = list->AppendItem(TreeListNewItem("a", "1"));
        dialog->show();
        dialog->activateWindow();
        QApplication::processEvents();
        list->SelectItem(a, -1, true, true);
        ASSERT_TRUE(list->Editor());
        Recorder r(list);
        Key(list->Editor(), Qt::Key_X, "x");
        Key(list->Editor(), Qt::Key_Y, "y");
        r.Take();
        Key(list->Editor(), c.key);
        EXPECT_EQ(r.Take(), c.log);
        EXPECT_EQ(a->GetColumnText(1), c.cell);
        EXPECT_FALSE(list->Editor());
        // The focus has to land on the list and not on another control, so that the arrow keys go
        // on working there.
        EXPECT_EQ(QApplication::focusWidget(), list);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(closed, 0);
    }
}

TEST(TreeListCtrl, MouseRunNotificationOrder)
{
    Dialog d(TLS_EDITCOLUMN0 | TLS_EDITCOLUMN1);
    d.list->AddColumn("A", 100);
    d.list->AddColumn("B", 100);
    CTreeListItem* a = d.list->AppendItem(TreeListNewItem("a", "1"));
    d.list->AppendItem(TreeListNewItem("b", "2"));
    Recorder r(d.list);
    const int h = d.list->GetRowHeight();
    // x = 150 lies in column B, which starts at 100, so the click moves the edit column to 1 as
    // well as selecting row "a".
    Mouse(d.list, QEvent::MouseButtonPress, {150, h / 2});
    Mouse(d.list, QEvent::MouseButtonRelease, {150, h / 2});
    EXPECT_EQ(d.list->Model().GetEditColumn(), 1);
    ASSERT_TRUE(d.list->Editor());
    Key(d.list->Editor(), Qt::Key_Q, "q");
    r.Take();
    // A press on another row and column: the edit of column 1 ends first, then "b" is reported.
    // The double click adds its own line and no second selection line.
    Mouse(d.list, QEvent::MouseButtonPress, {20, h + h / 2});
    Mouse(d.list, QEvent::MouseButtonRelease, {20, h + h / 2});
    Mouse(d.list, QEvent::MouseButtonDblClick, {20, h + h / 2});
    EXPECT_EQ(r.Take(), "endedit a 1\nsel b\ndblclk b\n");
    EXPECT_EQ(a->GetSecondColumnText(), "q");  // the editor opens with its text selected
    EXPECT_EQ(d.list->Model().GetEditColumn(), 0);
}

TEST(TreeListCtrl, CheckBoxAndContextMenuRun)
{
    Dialog d(TLS_CHECKBOXES);
    d.list->AddColumn("A", 240);
    CTreeListItem* a = d.list->AppendItem(TreeListNewItem("a"));
    d.list->AppendItem(TreeListNewItem("b"));
    Recorder r(d.list);
    std::string menus;
    QObject::connect(d.list, &CTreeListCtrl::contextMenuRequested, [&menus](int id, QPoint) {
        menus += "menu " + std::to_string(id) + "\n";
    });
    // A click on the box selects the row and then toggles it, giving two lines. Space toggles the
    // row already selected, so it adds a check line without a selection line.
    const int h = d.list->GetRowHeight();
    Mouse(d.list, QEvent::MouseButtonPress, {30, h / 2});
    Mouse(d.list, QEvent::MouseButtonRelease, {30, h / 2});
    EXPECT_TRUE(a->checked);
    Key(d.list, Qt::Key_Space, " ");
    EXPECT_FALSE(a->checked);
    EXPECT_EQ(r.Take(), "sel a\ncheck a 0\ncheck a 0\n");
    const QPoint local(30, h + h / 2);
    // Only the context menu event is sent, with no mouse press before it, so selecting row "b" is
    // the work of the menu handling itself.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, local, d.list->viewport()->mapToGlobal(local));
    QApplication::sendEvent(d.list->viewport(), &menu);
    EXPECT_EQ(r.Take(), "sel b\n");
    EXPECT_EQ(menus, "menu 1040\n");
}

// The button keeps the editor, the dialog hears of the click and the editor
// reopens with what the dialog put into the cell; tabbing away from the
// button closes the editor without an end-edit.
TEST(TreeListCtrl, CellButtonRun)
{
    Dialog d(TLS_EDITCOLUMN0 | TLS_CELLBUTTON);
    d.list->AddColumn("A", 240);
    CTreeListItem* a = d.list->AppendItem(TreeListNewItem("a"));
    Recorder r(d.list);
    // Connected after the Recorder. Qt calls slots in the order they were connected, so the log
    // still says "button b" and the text becomes "picked" right after it.
    QObject::connect(d.list, &CTreeListCtrl::buttonClick, [](CTreeListItem* row, int) { row->SetText("picked"); });
    d.list->SelectItem(a, -1, true, true);
    CInPlaceButton* button = d.list->CellButton();
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    const QRect editor = d.list->Editor()->geometry();
    // QRect::right() is one less than left + width, so the sum is used: the button starts exactly
    // where the editor ends.
    EXPECT_EQ(button->geometry().left(), editor.left() + editor.width());
    Key(d.list->Editor(), Qt::Key_B, "b");
    r.Take();
    // Moving to the button is not leaving the cell: the editor has to stay open, or the click
    // would have no cell to report.
    button->setFocus();
    EXPECT_TRUE(d.list->Editor());
    button->click();
    EXPECT_EQ(r.Take(), "button b 0\nsel picked\n");
    ASSERT_TRUE(d.list->Editor());
    EXPECT_EQ(d.list->Editor()->text(), "picked");
    EXPECT_EQ(QApplication::focusWidget(), d.list->Editor());

    button->setFocus();
    d.other->setFocus();
    EXPECT_FALSE(d.list->Editor());
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(r.Take(), "");
}

TEST(TreeListCtrl, PopupListRunsUntilChosen)
{
    struct Row {
        int key;
        int result;
        const char* selected;
    };
    // Result 1 means chosen and 2 means cancelled. Down alone moves the selection and leaves the
    // popup open, so that row needs a Space to finish.
    const Row rows[] = {{Qt::Key_Escape, 2, "two"}, {Qt::Key_Return, 1, "two"}, {Qt::Key_Down, 1, "three"}};
    for (const Row& row : rows) {
        Dialog d(0);
        auto* popup = new CTreeListCtrl;
        popup->CreatePopup(QRect(d.window.mapToGlobal(QPoint(10, 10)), QSize(150, 80)), &d.window, TLS_POPUPLIST);
        popup->AddColumnRelative("", 1.0);
        popup->AppendItem(TreeListNewItem("one"));
        CTreeListItem* two = popup->AppendItem(TreeListNewItem("two"));
        popup->AppendItem(TreeListNewItem("three"));
        popup->RevealItem(two);
        // RunPopup() does not return before a result is there, so the key has to be queued first.
        // The zero timer fires once the popup's event loop runs; the key is captured by value.
        QTimer::singleShot(0, popup, [popup, key = row.key] {
            Key(popup, key);
            if (key == Qt::Key_Down)
                Key(popup, Qt::Key_Space);
        });
        EXPECT_EQ(popup->RunPopup(), row.result) << row.key;
        EXPECT_EQ(Name(popup->GetSelectedItem()), row.selected);
        delete popup;
    }
}

TEST(TreeListCtrl, PaintsRowsAndShowsTipsForCutOffCells)
{
    platform::CManualTicker ticker;
    // Replaced before the dialog is built and put back after the inner block has destroyed it, so
    // the list never outlives the ticker it was given.
    platform::ITicker* previous = platform::SetTicker(&ticker);
    {
        Dialog d(0);
        d.list->AddColumn("A", 60);
        d.list->AddColumn("B", 60);
        d.list->AppendItem(TreeListNewItem("a", "a text far too long for sixty pixels"));
        CTreeListItem* b = d.list->AppendItem(TreeListNewItem("b", "fits"));
        d.list->SelectItem(b, -1, false, false);
        d.other->setFocus();
        const QImage image = d.list->viewport()->grab().toImage();
        const int h = d.list->GetRowHeight();
        // Selected without the focus: light grey.
        const int x = image.width() - 5;
        EXPECT_EQ(image.pixelColor(x, h + h / 2), QColor(224, 224, 224));
        EXPECT_EQ(image.pixelColor(x, h / 2), d.list->GetBackgroundColor());

        Mouse(d.list, QEvent::MouseMove, {90, h / 2});
        EXPECT_FALSE(d.list->ToolTip());
        // The tip is due after a pause of 500: at 499 there is still none, and one step more
        // brings it.
        ticker.Advance(499);
        EXPECT_FALSE(d.list->ToolTip());
        ticker.Advance(1);
        ASSERT_TRUE(d.list->ToolTip());
        EXPECT_EQ(d.list->ToolTip()->Text(), "a text far too long for sixty pixels");
        EXPECT_EQ(ticker.ActiveTimers(), 0u);  // one tip per pause
        // Moving to another row takes the tip away at once and starts a new pause, which ends
        // without a tip.
        Mouse(d.list, QEvent::MouseMove, {90, h + h / 2});
        EXPECT_FALSE(d.list->ToolTip());
        ticker.Advance(1000);
        EXPECT_FALSE(d.list->ToolTip());  // "fits" is not cut off
    }
    platform::SetTicker(previous);
}

TEST(TreeListCtrl, ToolTipWindowSizesToItsText)
{
    QWidget owner;
    CMyTooltip tip(&owner);
    QFont font = owner.font();
    tip.SetTipFont(font);
    tip.SetText("one\ntwo\nthree");
    tip.SizeToText();
    // Three line heights plus 6 pixels of margin; the width follows the longest of the lines plus
    // the same 6.
    EXPECT_EQ(tip.height(), 3 * QFontMetrics(font).height() + 6);
    EXPECT_EQ(tip.width(), QFontMetrics(font).horizontalAdvance("three") + 6);
}

TEST(TreeListCtrl, ColumnWidthsLiveInTheProfile)
{
    test::ProfileFolder profile;
    const std::string key = "Software\\QOR\\vexdesk\\Layout\\HeaderTabs\\TestDlg";
    // The last part of the list's layout key is the name of the value, the parts before it are the
    // key under the program's root. Two widths are saved for three columns because the last column
    // takes what is left.
    utils::WriteRegistryString(key, "Values", "150,60");
    {
        Dialog d(TLS_HEADER, "Layout\\HeaderTabs\\TestDlg\\Values");
        for (const char* title : {"A", "B", "C"})
            d.list->AddColumn(title, 50);
        // The saved widths replace the 50 given to AddColumn by the time the list has been
        // painted.
        d.list->viewport()->grab();
        EXPECT_EQ(d.list->GetColumnWidth(0), 150);
        EXPECT_EQ(d.list->GetColumnWidth(1), 60);
        // Nothing is written by hand: the new width reaches the profile when the dialog and its
        // list are destroyed at the end of the block.
        d.list->Model().SetColumnWidth(1, 70);
    }
    EXPECT_EQ(utils::ReadRegistryString(key, "Values", ""), "150,70");
}

}  // namespace
}  // namespace vexdesk
