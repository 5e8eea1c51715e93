/*
 * Puts command pictures on menus and decides which item a typed mnemonic runs. RemapMenu walks a
 * menu and its sub-menus, sets the icons and installs the object as event filter; a key press then
 * reaches eventFilter, which lets FindMenuChar choose the item. The image map and the picture
 * source must be filled before RemapMenu, since the icons are set during that walk.
 */
#include "vexdesk/ui/OwnerDrawnMenu.h"

#include "platform/Application.h"
#include "platform/CommandManager.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace vexdesk::ui {

namespace {

constexpr const char* kRemapped = "menuSpawnRemapped";

}  // namespace

int CCommandImageMap::AddToolBar(const std::vector<int>& commands)
{
    // On an empty map the list {10, 0, 11} gives command 10 index 0 and command 11 index 1, and
    // returns 0; the next bar starts at 2.
    const int first = ImageCount();
    for (int command : commands)
        if (command != 0)
            m_entries.emplace_back(ImageCount(), command);
    return first;
}

int CCommandImageMap::ImageOf(int command) const
{
    if (command < 0)
        return -1;
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [command](const auto& entry) { return entry.second == command; });
    return found == m_entries.end() ? -1 : found->first;
}

char32_t MnemonicOf(const std::string& text)
{
    const QString wide = QString::fromStdString(text);
    // The loop stops one short of the end, so a lone "&" at the end is no mnemonic. "A && E&xit"
    // gives "x".
    for (qsizetype i = 0; i + 1 < wide.size(); ++i) {
        if (wide[i] != u'&')
            continue;
        // "&&" is a literal ampersand, not a mnemonic.
        if (wide[i + 1] == u'&') {
            ++i;
            continue;
        }
        return wide.mid(i + 1, 1).toLower().toUcs4().value(0, 0);
    }
    return 0;
}

int FindMenuChar(char32_t typed, const std::vector<MenuEntry>& items)
{
    const QString typedText = QString::fromUcs4(&typed, 1).toLower();
    const char32_t wanted = typedText.toUcs4().value(0, 0);
    // Searching from the end makes the first hit the lowest item: for "&Copy" and "&Cut" a typed
    // "C" gives index 1.
    for (int index = static_cast<int>(items.size()) - 1; index >= 0; --index) {
        const MenuEntry& item = items[static_cast<std::size_t>(index)];
        // MnemonicOf gives 0 for a text without a mnemonic, so a wanted value of 0 would match
        // such items.
        if (item.command != 0 && wanted != 0 && MnemonicOf(item.text) == wanted)
            return index;
    }
    return -1;
}

int CommandOf(const QAction* action)
{
    // The id is read from the dynamic property "commandId"; a null action or a missing property
    // gives 0.
    const QVariant value = action ? action->property("commandId") : QVariant();
    return value.isValid() ? value.toInt() : 0;
}

CMenuSpawn::CMenuSpawn(bool popup, QObject* parent) : QObject(parent), m_popup(popup) {}

void CMenuSpawn::RemapMenu(QMenu* menu, int level)
{
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            RemapMenu(sub, level + 1);
            continue;
        }
        const int command = CommandOf(action);
        if (command > 0 && m_pictures && m_images.ImageOf(command) >= 0)
            action->setIcon(m_pictures(command));
    }
    // The mark stays on the menu, so a repeated call refreshes the icons, also in sub-menus added
    // since, but does not connect the update pass a second time.
    if (menu->property(kRemapped).toBool())
        return;
    menu->setProperty(kRemapped, true);
    menu->installEventFilter(this);
    // Frame menus get their update pass from the command tables; a context
    // menu runs it here before it shows.
    if (!m_popup)
        return;
    connect(menu, &QMenu::aboutToShow, this, [menu] {
        if (platform::CApplication* application = platform::CApplication::Instance())
            application->Commands().UpdateMenu(menu);
    });
}

bool CMenuSpawn::eventFilter(QObject* watched, QEvent* event)
{
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier) || key->text().isEmpty())
        return false;
    const QList<QAction*> actions = menu->actions();
    std::vector<MenuEntry> entries;
    for (const QAction* action : actions) {
        // Sub-menu items match as well; only separators never do.
        const int command = action->isSeparator() ? 0 : action->menu() ? -2 : std::max(CommandOf(action), 1);
        // One entry per action, in the same order, so that the index found is also valid in the
        // action list. An action without a command id counts as 1 and can still match.
        entries.push_back({action->text().toStdString(), command});
    }
    const int index = FindMenuChar(key->text().toUcs4().value(0, 0), entries);
    if (index < 0)
        return false;
    QAction* chosen = actions[index];
    menu->setActiveAction(chosen);
    // A sub-menu or a disabled item becomes active but is not triggered; the key counts as handled
    // either way.
    if (!chosen->menu() && chosen->isEnabled()) {
        menu->close();
        chosen->trigger();
    }
    return true;
}

}  // namespace vexdesk::ui
