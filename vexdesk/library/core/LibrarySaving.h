#pragma once

#include "diagram/Geometry.h"

#include <string>
#include <vector>

namespace vexdesk::library {

class CLibraryHistory;

// The shift that puts the centre of the border on 0 in each axis when the
// centre (truncated toward zero) is a multiple of 100, else on 50.
diagram::Point RecentringOffset(const diagram::Rect& border);

// The status text of a symbol left out of a save: "symbol '<name>' was not
// saved because it is invalid:\n" and the reason.
std::string InvalidSymbolText(const std::string& name);

// What a save writes: the blocks of the valid symbols, each re-centred, and
// which symbols were left out. With moveInMemory the shown symbols move as
// they are written; otherwise (a copy, such as the automatic backup) they are
// written from moved copies, so the histories stay as they were.
struct LibraryText {
    std::string text;
    std::vector<bool> leftOut;
    std::vector<std::string> messages;
};
LibraryText ComposeLibraryText(CLibraryHistory& history, bool moveInMemory);

}  // namespace vexdesk::library
