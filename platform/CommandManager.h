#pragma once

#include "platform/CmdUI.h"
#include "platform/CommandTables.h"

#include <QList>
#include <QObject>

#include <exception>
#include <functional>
#include <map>
#include <span>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace platform {

// One QAction per command id, shared by every menu, tool bar and shortcut
// that shows the command. A trigger goes to the router; the update pass asks
// the updater for each action's state.
class CCommandManager : public QObject {
    Q_OBJECT
public:
    using Router = std::function<bool(int id)>;
    using Updater = std::function<void(CmdUI&)>;
    using ErrorHandler = std::function<void(const std::exception&)>;

    // A failing command triggered from a menu, tool bar or shortcut goes to
    // the error handler, so the exception never unwinds through the menus.
    CCommandManager(QObject* parent, Router router, Updater updater, ErrorHandler errors = {});

    // Created on first use, disabled until the next update pass.
    QAction* Action(int id);
    QAction* FindAction(int id) const;
    std::vector<int> Ids() const;

    void AddStrings(std::span<const CommandString> strings);
    void FillMenuBar(QMenuBar* bar, const std::vector<MenuItem>& items);
    // The top-level entries of a menu table, as actions to put on a menu
    // bar; their menus belong to the owner.
    QList<QAction*> MakeMenuBarActions(QWidget* owner, const std::vector<MenuItem>& items);
    void FillMenu(QMenu* menu, const std::vector<MenuItem>& items);
    void FillToolBar(QToolBar* bar, const ToolBarSpec& spec);
    // The shortcuts live on the window, so hidden commands work too.
    void AddAccelerators(QWidget* window, std::span<const Accelerator> accelerators);

    // Routes the command; false when nobody handled it.
    bool Execute(int id);
    void Update(QAction* action);
    void UpdateAll();
    void UpdateMenu(QMenu* menu);
    // The actions with a shortcut on the key, whatever its modifiers: a key
    // acts on its command's state at the key, not at the last update pass.
    void UpdateForKey(Qt::Key key);

signals:
    // A table menu is about to open, before its update pass: the place to
    // rebuild items that depend on the moment.
    void menuAboutToShow(QMenu* menu);

private:
    Router m_router;
    Updater m_updater;
    ErrorHandler m_errors;
    std::map<int, QAction*> m_actions;
    std::map<int, std::string> m_strings;
};

}  // namespace platform
