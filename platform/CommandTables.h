#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The tables a frame is built from: menus, accelerators, tool bars, status
// panes and command strings, all keyed by numeric command id.

namespace platform {

// A popup when it has items, a separator when it has neither text nor id.
struct MenuItem {
    std::string text;
    int id = 0;
    std::vector<MenuItem> items;
};

inline MenuItem Popup(std::string text, std::vector<MenuItem> items)
{
    return {std::move(text), 0, std::move(items)};
}
inline MenuItem Item(std::string text, int id)
{
    return {std::move(text), id, {}};
}
inline MenuItem Separator()
{
    return {};
}

// Keys in the portable text form: "Ctrl+Shift+B", "Shift+F1".
struct Accelerator {
    int id;
    std::string keys;
};

// A button shows the icon theme's picture of its freedesktop name, or else
// draws its glyph (one or two characters) on a tile of the colour; id 0 is a
// separator.
struct ToolButton {
    int id = 0;
    std::string glyph;
    std::uint32_t colour = 0x3060A0;
    std::string themeName{};
};

struct ToolBarSpec {
    int id;
    std::string title;
    std::vector<ToolButton> buttons;
};

// A status pane as wide as its sample text; the first pane is the message
// pane and takes the remaining width.
struct StatusPane {
    std::string sampleText;
    std::string initialText;
};

// "Status-bar prompt\nTool tip", as the commands' string table holds them.
struct CommandString {
    int id;
    std::string text;
};

struct FrameTables {
    std::vector<MenuItem> menu;
    std::vector<Accelerator> accelerators;
    std::vector<ToolBarSpec> toolBars;
    std::vector<StatusPane> statusPanes;
    std::vector<CommandString> strings;
};

}  // namespace platform
