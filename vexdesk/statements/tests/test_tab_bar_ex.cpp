/*
 * Drives a four-page tab widget with index changes and key presses, and checks after each step
 * which page is shown. One test covers disabled tabs, the other a callback that can refuse to
 * leave the page.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QStackedWidget>

#include "vexdesk/statements/TabBarEx.h"

using namespace vexdesk;

namespace {

// sendEvent delivers before it returns, so callers can check the result at once and the event can
// live on the stack.
void Key(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&target, &press);
}

struct FourPages {
    CTabWidgetEx tabs;
    QWidget* pages[4];
    FourPages()
    {
        for (int i = 0; i < 4; ++i) {
            pages[i] = new QWidget;
            tabs.addTab(pages[i], QString("Page &%1").arg(i));
        }
    }
    // Qt's tab bar, the visible page and the bar's own model must all agree; a change that reaches
    // only one of them fails.
    bool Shows(int index) const
    {
        return tabs.tabBar()->currentIndex() == index && tabs.currentWidget() == pages[index] &&
               tabs.Bar().Model().CurrentTab() == index;
    }
};

}  // namespace

TEST(TabBarEx, DisabledTabsAreSkippedAndWrapped)
{
    FourPages f;
    for (int i : {1, 2, 3})
        EXPECT_TRUE(f.tabs.Bar().EnableTab(i, false));
    EXPECT_FALSE(f.tabs.tabBar()->isTabEnabled(2));
    f.tabs.setCurrentIndex(2);
    EXPECT_TRUE(f.Shows(0));
    Key(*f.tabs.tabBar(), Qt::Key_Right);
    EXPECT_TRUE(f.Shows(0));

    f.tabs.Bar().EnableTab(2, true);
    Key(*f.tabs.tabBar(), Qt::Key_Right);
    EXPECT_TRUE(f.Shows(2));
    Key(*f.tabs.tabBar(), Qt::Key_Right);  // over 3, wrapping
    EXPECT_TRUE(f.Shows(0));
    Key(*f.tabs.tabBar(), Qt::Key_Left);
    EXPECT_TRUE(f.Shows(2));
    // Disabling the shown tab shows the next enabled one.
    EXPECT_TRUE(f.tabs.Bar().EnableTab(2, false));
    EXPECT_TRUE(f.Shows(0));
}

TEST(TabBarEx, RefusedLeaveKeepsThePageWhateverAsked)
{
    FourPages f;
    bool valid = false;
    int asked = 0;
    // Captures by reference, so setting valid later changes the answer without installing a new
    // callback.
    f.tabs.Bar().Model().canLeaveActivePage = [&] {
        ++asked;
        return valid;
    };
    f.tabs.setCurrentIndex(1);
    Key(*f.tabs.tabBar(), Qt::Key_Right);
    Key(f.tabs, Qt::Key_Tab, Qt::ControlModifier);
    Key(f.tabs, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_TRUE(f.Shows(0));
    // Four moves were tried; the bound leaves open how often each one asks.
    EXPECT_GE(asked, 3);
    valid = true;
    Key(f.tabs, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(f.Shows(1));
    f.tabs.setCurrentIndex(3);
    EXPECT_TRUE(f.Shows(3));
}
