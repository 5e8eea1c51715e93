#pragma once

#include <QIcon>
#include <QObject>

#include <functional>

#include <string>
#include <utility>
#include <vector>

class QAction;
class QMenu;

namespace vexdesk::ui {

// Command -> picture index, filled from tool-bar command lists in order. A
// command on several bars keeps the picture of the first.
class CCommandImageMap {
public:
    // The bar's non-zero commands get the next indices; 0 is a separator and
    // takes none. Returns the first index given.
    int AddToolBar(const std::vector<int>& commands);
    // -1 for negative commands and commands without a picture.
    int ImageOf(int command) const;
    int ImageCount() const noexcept { return static_cast<int>(m_entries.size()); }

private:
    std::vector<std::pair<int, int>> m_entries;  // (image index, command)
};

// The character after the first "&" of a menu text, in lower case; 0 when
// there is none.
char32_t MnemonicOf(const std::string& text);
// The item a typed mnemonic runs: among the items whose mnemonic matches
// (letter case ignored), the lowest in the menu; -1 when none does. Items
// with command 0 (separators) never match.
struct MenuEntry {
    std::string text;
    int command = 0;
};
int FindMenuChar(char32_t typed, const std::vector<MenuEntry>& items);

// The renderer of a frame's or a context menu's items over QMenu: each
// command shows the picture of its tool-bar button, a context menu runs the
// update pass when it is about to show (frame menus have theirs from the
// command tables), and a mnemonic that several items share runs the lowest
// of them.
class CMenuSpawn : public QObject {
    Q_OBJECT
public:
    using PictureSource = std::function<QIcon(int command)>;
    explicit CMenuSpawn(bool popup = false, QObject* parent = nullptr);

    CCommandImageMap& Images() noexcept { return m_images; }
    bool IsPopup() const noexcept { return m_popup; }
    // Where the picture of an image-map command comes from.
    void SetPictureSource(PictureSource source) { m_pictures = std::move(source); }

    // Pictures on the menu's commands and its sub-menus'; installs the
    // mnemonic rule (and for a context menu the update pass) once per menu.
    void RemapMenu(QMenu* menu, int level = 0);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CCommandImageMap m_images;
    PictureSource m_pictures;
    bool m_popup;
};

// The command id an action carries (its data), 0 for none.
int CommandOf(const QAction* action);

}  // namespace vexdesk::ui
