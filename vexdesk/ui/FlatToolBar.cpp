/*
 * Finds a tool-bar button by its command number and attaches something to it: a control placed
 * next to it or a drop-down menu. Both operations use the same lookup and return false, changing
 * nothing, when it finds no button, so the bar must be filled with its buttons first.
 */
#include "vexdesk/ui/FlatToolBar.h"

#include "vexdesk/ui/OwnerDrawnMenu.h"

#include <QAction>
#include <QToolButton>

namespace vexdesk::ui {

CFlatToolBar::CFlatToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
    setIconSize(QSize(16, 15));
}

void CFlatToolBar::SetFlatStyle()
{
    setMovable(true);
    setFloatable(true);
    setAllowedAreas(Qt::AllToolBarAreas);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

QAction* CFlatToolBar::ActionOf(int command) const
{
    // Separators are actions too and are skipped before the comparison. The first match wins if
    // two buttons share a command.
    for (QAction* action : actions())
        if (!action->isSeparator() && CommandOf(action) == command)
            return action;
    return nullptr;
}

bool CFlatToolBar::PlaceControl(int command, QWidget* control)
{
    QAction* button = ActionOf(command);
    if (!button || !control)
        return false;
    // Beside its button, so it follows the button through every layout;
    // the button's action stays shared with the menus.
    insertWidget(button, control);
    RecalcBarLayout();
    return true;
}

bool CFlatToolBar::SetDropDownMenu(int command, QMenu* menu)
{
    QAction* button = ActionOf(command);
    // An action that carries some other widget instead of a tool button fails this cast and gives
    // false.
    auto* tool = button ? qobject_cast<QToolButton*>(widgetForAction(button)) : nullptr;
    if (!tool || !menu)
        return false;
    tool->setMenu(menu);
    tool->setPopupMode(QToolButton::MenuButtonPopup);
    return true;
}

void CFlatToolBar::RecalcBarLayout()
{
    adjustSize();
    updateGeometry();
}

}  // namespace vexdesk::ui
