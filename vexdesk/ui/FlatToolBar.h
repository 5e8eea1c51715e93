#pragma once

#include <QToolBar>

class QMenu;

namespace vexdesk::ui {

// A tool bar of the main frame: flat buttons, a gripper while docked,
// controls that stand on buttons, and buttons with a drop-down menu.
class CFlatToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CFlatToolBar(const QString& title, QWidget* parent = nullptr);

    void SetFlatStyle();
    // Puts the control at the button of the command; the control moves with
    // the button when the bar is laid out again. False when the
    // bar has no such button.
    bool PlaceControl(int command, QWidget* control);
    // The button of the command gets an arrow that opens the menu; its own
    // click still runs the command. False when the bar has no such button.
    bool SetDropDownMenu(int command, QMenu* menu);
    // After buttons or controls changed.
    void RecalcBarLayout();

    QAction* ActionOf(int command) const;
};

}  // namespace vexdesk::ui
