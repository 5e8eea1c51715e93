/*
 * Checks a drop-down edit standing alone, without dialog or system: the button keeps to its right
 * end and follows its state, and changed text is announced.
 */
#include "vexdesk/statements/DropDownEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QToolButton>

namespace {

TEST(DropDownEdit, ButtonFollowsTheEditAndTextChangesAreAnnounced)
{
    vexdesk::CDropDownEdit edit;
    int announced = 0;
    QObject::connect(&edit, &vexdesk::CDropDownEdit::valuePicked, [&announced] { ++announced; });
    edit.MoveControl(10, 20, 210, 42);
    edit.show();
    QApplication::processEvents();
    // MoveControl takes edges, not a size: 210 - 10 = 200 wide and 42 - 20 = 22 high.
    EXPECT_EQ(edit.geometry(), QRect(10, 20, 200, 22));
    // Relative to the edit: the button is 17 wide, so it starts at 200 - 17 = 183.
    EXPECT_EQ(edit.Button()->geometry(), QRect(183, 0, 17, 22));
    edit.setText("n1");
    EXPECT_EQ(announced, 1);
    edit.setEnabled(false);
    EXPECT_FALSE(edit.Button()->isEnabled());
    edit.setEnabled(true);
    // Without a system the picker does not open.
    EXPECT_FALSE(edit.DropDown());
    edit.hide();
    EXPECT_FALSE(edit.Button()->isVisible());
}

}  // namespace
