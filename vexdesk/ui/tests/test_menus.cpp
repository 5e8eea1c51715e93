/*
 * Checks how menus get pictures, answer typed mnemonics and refresh their items. The image map
 * turns toolbar command lists into picture numbers, and a menu spawner uses it when it remaps a
 * QMenu. The first two tests work on plain data; the other two build real menus and send them a
 * key event or the aboutToShow signal, without popping them up.
 */
#include "vexdesk/ui/OwnerDrawnMenu.h"

#include "platform/Application.h"
#include "platform/CommandManager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace {

using vexdesk::ui::CCommandImageMap;
using vexdesk::ui::MenuEntry;

TEST(OwnerDrawnMenu, FirstBarGivesACommandItsPicture)
{
    // AddToolBar returns the number of the bar's first picture. A 0 is a separator and takes no
    // picture, so the first bar uses 0 to 3 and the second starts at 4.
    CCommandImageMap map;
    EXPECT_EQ(map.AddToolBar({57600, 57601, 0, 6211, 6212}), 0);
    EXPECT_EQ(map.AddToolBar({57600, 57603, 0, 6211}), 4);
    const struct {
        int command;
        int image;
    } rows[] = {
        {57600, 0}, {57601, 1}, {6211, 2}, {6212, 3},
        {57603, 5},  // the second bar's own command
        {6016, -1},  // on no bar: no picture, its check shows as the check mark
        {-2, -1},    // sub-menu items
        {0, -1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(map.ImageOf(row.command), row.image) << row.command;
    // Commands repeated on the second bar still use up a picture: 4 for 57600, 5 for 57603 and 6
    // for 6211, making 7. Lookup keeps the first bar's number for the repeated ones.
    EXPECT_EQ(map.ImageCount(), 7);
}

TEST(OwnerDrawnMenu, SharedMnemonicRunsTheLowestItem)
{
    const std::vector<MenuEntry> items = {
        {"&Open...\tCtrl+O", 1}, {"&Options...", 2}, {"", 0}, {"Save &All", 3}, {"Print &&Go", 4}, {"E&xit", 5},
    };
    // Both "&Open" and "&Options" answer to o, and index 1 wins because it stands lower in the
    // menu. Case does not matter, and a typed 0 matches nothing, although the separator at index 2
    // has no mnemonic either.
    const struct {
        char32_t typed;
        int index;
    } rows[] = {
        {U'o', 1}, {U'O', 1}, {U'a', 3}, {U'x', 5}, {U'g', -1},  // "&&" is no mnemonic
        {U'z', -1}, {0, -1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(vexdesk::ui::FindMenuChar(row.typed, items), row.index) << static_cast<int>(row.typed);
    // Lower-casing has to work beyond ASCII and on a whole UTF-8 character, not on its first byte.
    EXPECT_EQ(vexdesk::ui::MnemonicOf("&Ärger"), U'ä');
    EXPECT_EQ(vexdesk::ui::MnemonicOf("no mnemonic"), 0u);
}

TEST(OwnerDrawnMenu, TypedMnemonicTriggersTheLowerAction)
{
    QMenu menu;
    QAction* upper = menu.addAction("&Plot");
    QAction* lower = menu.addAction("&Print");
    // The commandId property links an action to the image map. 6210 is left off the bar below, so
    // the upper action stays without an icon.
    upper->setProperty("commandId", 6210);
    lower->setProperty("commandId", 57607);
    int upperRuns = 0;
    int lowerRuns = 0;
    QObject::connect(upper, &QAction::triggered, [&] { ++upperRuns; });
    QObject::connect(lower, &QAction::triggered, [&] { ++lowerRuns; });
    vexdesk::ui::CMenuSpawn spawn;
    spawn.Images().AddToolBar({57607});
    spawn.SetPictureSource([](int) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    });
    spawn.RemapMenu(&menu, 1);
    EXPECT_TRUE(upper->icon().isNull());
    EXPECT_FALSE(lower->icon().isNull());

    // Both actions claim P. The event goes straight to the menu, so no menu has to be open on
    // screen.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, "p");
    QApplication::sendEvent(&menu, &press);
    EXPECT_EQ(upperRuns, 0);
    EXPECT_EQ(lowerRuns, 1);

    // Remapping again changes nothing and installs nothing twice.
    spawn.RemapMenu(&menu, 1);
    // One run more, from 1 to 2, proves that the key is handled once; a second handler would have
    // made it 3.
    QApplication::sendEvent(&menu, &press);
    EXPECT_EQ(lowerRuns, 2);
}

TEST(OwnerDrawnMenu, ContextMenuRunsTheUpdatePassBeforeItShows)
{
    platform::CApplication& application = *platform::CApplication::Instance();
    constexpr int handled = 39001;
    constexpr int unhandled = 39002;
    application.OnCommand(handled, [] {});
    // A menu made by hand, not from a command table.
    QMenu menu;
    QAction* yes = application.Commands().Action(handled);
    QAction* no = application.Commands().Action(unhandled);
    menu.addAction(yes);
    menu.addAction(no);
    // Both actions start in the wrong state, so the update pass has to change each of them for the
    // test to pass.
    yes->setEnabled(false);
    no->setEnabled(true);
    vexdesk::ui::CMenuSpawn spawn(true);
    spawn.RemapMenu(&menu, 1);
    // Emitting the signal by hand runs what is hooked to it without opening the menu, which would
    // wait for the user.
    emit menu.aboutToShow();
    EXPECT_TRUE(yes->isEnabled());
    EXPECT_FALSE(no->isEnabled());  // nobody handles it
}

}  // namespace
