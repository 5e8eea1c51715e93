#pragma once

#include "diagram/Geometry.h"

#include <string>
#include <vector>

namespace vexdesk::library {

class CLibraryHistory;

// The shift that puts the centre of the border (truncated toward zero) on 0
// in each axis when it is a multiple of 100, on 50 when it lies halfway
// between: always whole grid steps of 100, so pins on the grid stay there,
// and a symbol it has moved is not moved again.
diagram::Point RecentringOffset(const diagram::Rect& border);

// The status text of a symbol left out of a save: "symbol '<name>' was not
// saved because it is invalid:\n" and the reason.
std::string InvalidSymbolText(const std::string& name);

// What a save writes: the blocks of the valid symbols, each re-centred, and
// which symbols were left out. Written from moved copies: the shown symbols
// move only once the file is written (RecentreShownSymbols), and a backup
// copy leaves them where they are.
struct LibraryText {
    std::string text;
    std::vector<bool> leftOut;
    std::vector<std::string> messages;
};
LibraryText ComposeLibraryText(const CLibraryHistory& history);
// Moves every symbol's current state as the save moved its copy; the other
// states of the histories stay.
void RecentreShownSymbols(CLibraryHistory& history);

}  // namespace vexdesk::library
