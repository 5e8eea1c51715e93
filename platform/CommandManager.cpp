/*
 * Ties numeric command ids to shared Qt actions and keeps those actions' state in step with the
 * program. The fill methods turn tables into menus, tool bars and shortcuts, and obtain their
 * actions through Action, so a change to one action shows everywhere it appears. A trigger runs
 * Execute, which asks the router; Update passes a CmdUI to the updater and copies the answer onto
 * the action. AddStrings has to come before the first use of an id, because tips are set only when
 * its action is created.
 */
#include "platform/CommandManager.h"

#include "platform/Icons.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>

#include <algorithm>

namespace platform {

namespace {

constexpr const char* kCommandIdProperty = "commandId";

// Returns 0 for an action without the property, such as a separator or a submenu's own action, so
// 0 can't serve as a real command id.
int CommandIdOf(const QAction* action)
{
    const QVariant value = action->property(kCommandIdProperty);
    return value.isValid() ? value.toInt() : 0;
}

}  // namespace

CCommandManager::CCommandManager(QObject* parent, Router router, Updater updater, ErrorHandler errors)
    : QObject(parent), m_router(std::move(router)), m_updater(std::move(updater)), m_errors(std::move(errors))
{
}

QAction* CCommandManager::Action(int id)
{
    if (QAction* existing = FindAction(id))
        return existing;
    auto* action = new QAction(this);
    action->setProperty(kCommandIdProperty, id);
    action->setEnabled(false);
    const auto text = m_strings.find(id);
    // "Open a file\nOpen" gives the status tip "Open a file" and the tool tip "Open". Without a
    // newline the whole text becomes the status tip and the tool tip is left unset.
    if (text != m_strings.end()) {
        const std::string& full = text->second;
        const std::size_t newline = full.find('\n');
        action->setStatusTip(QString::fromStdString(full.substr(0, newline)));
        if (newline != std::string::npos)
            action->setToolTip(QString::fromStdString(full.substr(newline + 1)));
    }
    connect(action, &QAction::triggered, this, [this, id] {
        try {
            Execute(id);
        } catch (const std::exception& error) {
            // With no error handler the exception carries on into Qt's signal delivery.
            if (!m_errors)
                throw;
            m_errors(error);
        }
    });
    m_actions.emplace(id, action);
    return action;
}

QAction* CCommandManager::FindAction(int id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

std::vector<int> CCommandManager::Ids() const
{
    std::vector<int> ids;
    for (const auto& entry : m_actions)
        ids.push_back(entry.first);
    return ids;
}

void CCommandManager::AddStrings(std::span<const CommandString> strings)
{
    for (const CommandString& entry : strings)
        m_strings[entry.id] = entry.text;
}

void CCommandManager::FillMenuBar(QMenuBar* bar, const std::vector<MenuItem>& items)
{
    bar->addActions(MakeMenuBarActions(bar, items));
}

QList<QAction*> CCommandManager::MakeMenuBarActions(QWidget* owner, const std::vector<MenuItem>& items)
{
    QList<QAction*> actions;
    for (const MenuItem& item : items) {
        // An entry without children becomes a plain action on the bar; if its id is 0 as well, it
        // is dropped, so separators don't appear at the top level.
        if (item.items.empty()) {
            if (item.id != 0) {
                QAction* action = Action(item.id);
                action->setText(QString::fromStdString(item.text));
                actions.append(action);
            }
            continue;
        }
        auto* menu = new QMenu(QString::fromStdString(item.text), owner);
        FillMenu(menu, item.items);
        actions.append(menu->menuAction());
    }
    return actions;
}

void CCommandManager::FillMenu(QMenu* menu, const std::vector<MenuItem>& items)
{
    // The signal goes out first so that items rebuilt by a listener are already in the menu when
    // UpdateMenu walks it.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        emit menuAboutToShow(menu);
        UpdateMenu(menu);
    });
    for (const MenuItem& item : items) {
        if (!item.items.empty()) {
            // The recursion gives each submenu its own aboutToShow connection, so its items are
            // updated when it opens, not when its parent does.
            FillMenu(menu->addMenu(QString::fromStdString(item.text)), item.items);
        } else if (item.id == 0) {
            menu->addSeparator();
        } else {
            QAction* action = Action(item.id);
            action->setText(QString::fromStdString(item.text));
            menu->addAction(action);
        }
    }
}

void CCommandManager::FillToolBar(QToolBar* bar, const ToolBarSpec& spec)
{
    for (const ToolButton& button : spec.buttons) {
        if (button.id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = Action(button.id);
        action->setIcon(ThemeIcon(QString::fromStdString(button.themeName),
                                  MakeGlyphIcon(QString::fromStdString(button.glyph), button.colour)));
        // The glyph is only a fallback: text already set by a menu stays, and a menu filled later
        // replaces the glyph.
        if (action->text().isEmpty())
            action->setText(QString::fromStdString(button.glyph));
        bar->addAction(action);
    }
}

void CCommandManager::AddAccelerators(QWidget* window, std::span<const Accelerator> accelerators)
{
    for (const Accelerator& accelerator : accelerators) {
        QAction* action = Action(accelerator.id);
        QList<QKeySequence> keys = action->shortcuts();
        // A frame built again adds no second copy: the key would be
        // ambiguous and do nothing.
        const QKeySequence key(QString::fromStdString(accelerator.keys), QKeySequence::PortableText);
        if (!keys.contains(key))
            keys.append(key);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        if (!window->actions().contains(action))
            window->addAction(action);
    }
}

bool CCommandManager::Execute(int id)
{
    return m_router && m_router(id);
}

void CCommandManager::Update(QAction* action)
{
    const int id = CommandIdOf(action);
    // Separators and submenu actions leave here untouched.
    if (id == 0 || !m_updater)
        return;
    // A CmdUI starts out disabled, so an updater that says nothing about the command disables its
    // action.
    CmdUI ui(id);
    m_updater(ui);
    action->setEnabled(ui.IsEnabled());
    // An action becomes checkable once a check state is reported. State 2 shows as checked, like
    // 1, and when no state is given the earlier one stays.
    if (const auto check = ui.Check()) {
        action->setCheckable(true);
        action->setChecked(*check != 0);
    }
    if (const auto& text = ui.Text())
        action->setText(QString::fromStdString(*text));
}

void CCommandManager::UpdateAll()
{
    for (const auto& entry : m_actions)
        Update(entry.second);
}

void CCommandManager::UpdateMenu(QMenu* menu)
{
    for (QAction* action : menu->actions())
        Update(action);
}

void CCommandManager::UpdateForKey(Qt::Key key)
{
    for (const auto& entry : m_actions) {
        const QList<QKeySequence> shortcuts = entry.second->shortcuts();
        // Only the first key of a sequence counts, without its modifiers: Key_B matches both "B"
        // and "Ctrl+Shift+B".
        if (std::any_of(shortcuts.begin(), shortcuts.end(),
                        [key](const QKeySequence& keys) { return !keys.isEmpty() && keys[0].key() == key; }))
            Update(entry.second);
    }
}

}  // namespace platform
