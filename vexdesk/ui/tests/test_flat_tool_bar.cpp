/*
 * Tests the flat toolbar and the transparent controls on real widgets. Toolbar buttons are found
 * by command number, and the tests attach a combo box or a drop-down menu to them and check the
 * outcome. The combo test compares geometry in both orientations, so it shows the window and
 * handles events before measuring.
 */
#include "vexdesk/ui/FlatToolBar.h"
#include "vexdesk/ui/TransparentControls.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

namespace {

using vexdesk::ui::CFlatToolBar;

// The command number goes into a property as well as the text, and the tests use that number to
// reach the button.
QAction* AddButton(CFlatToolBar& bar, int command)
{
    QAction* action = bar.addAction(QString::number(command));
    action->setProperty("commandId", command);
    return action;
}

TEST(FlatToolBar, ControlFollowsItsButtonFromHorizontalToVertical)
{
    QMainWindow window;
    auto* bar = new CFlatToolBar("Plotting", &window);
    bar->SetFlatStyle();
    window.addToolBar(Qt::TopToolBarArea, bar);
    AddButton(*bar, 6151);
    AddButton(*bar, 6152);
    auto* combo = new QComboBox;
    ASSERT_TRUE(bar->PlaceControl(6152, combo));
    // No button has command 1, so the call fails; the window as parent still frees this combo box.
    EXPECT_FALSE(bar->PlaceControl(1, new QComboBox(&window)));
    window.show();
    QApplication::processEvents();
    const QWidget* button = bar->widgetForAction(bar->ActionOf(6152));
    // QRect::right() is the last pixel inside, so a combo touching the button ends at left - 1.
    // The + 1 tolerates one pixel of overlap.
    EXPECT_LT(combo->geometry().right(), button->geometry().left() + 1);
    EXPECT_EQ(combo->geometry().top(), button->geometry().top());

    window.addToolBar(Qt::LeftToolBarArea, bar);
    // The bar has just changed sides, so the combo must be placed anew before its position is
    // compared.
    bar->RecalcBarLayout();
    QApplication::processEvents();
    EXPECT_EQ(bar->orientation(), Qt::Vertical);
    EXPECT_LT(combo->geometry().bottom(), button->geometry().top() + 1);
}

TEST(FlatToolBar, OpenButtonGetsItsDropDownMenu)
{
    QMainWindow window;
    auto* bar = new CFlatToolBar("Basic", &window);
    window.addToolBar(bar);
    AddButton(*bar, 57600);
    AddButton(*bar, 57601);
    QMenu menu;
    EXPECT_TRUE(bar->SetDropDownMenu(57601, &menu));
    EXPECT_FALSE(bar->SetDropDownMenu(6211, &menu));
    auto* open = qobject_cast<QToolButton*>(bar->widgetForAction(bar->ActionOf(57601)));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->menu(), &menu);
    EXPECT_EQ(open->popupMode(), QToolButton::MenuButtonPopup);
}

TEST(TransparentControls, ClickingACheckTwiceLeavesItAsItWas)
{
    QWidget parent;
    vexdesk::ui::CTransparentCheck check("Do not show this hint again", &parent);
    check.resize(200, 20);
    const QPointF inside(5, 10);
    for (const bool expected : {true, false}) {
        // The release alone toggles the check, without a press; the point lies inside the 200 by
        // 20 control.
        QMouseEvent release(QEvent::MouseButtonRelease, inside, check.mapToGlobal(inside), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&check, &release);
        EXPECT_EQ(check.IsChecked(), expected);
    }
    check.SetBoxColor(Qt::yellow);
    EXPECT_EQ(check.BoxColor(), QColor(Qt::yellow));

    vexdesk::ui::CTransparentStatic text(&parent);
    text.resize(60, 20);
    text.SetText("one two three four five six seven");
    const int narrow = text.GetTextHeight();
    text.resize(600, 20);
    // The height depends on the current width: a wider control wraps the text into fewer lines.
    EXPECT_LT(text.GetTextHeight(), narrow);
}

}  // namespace
