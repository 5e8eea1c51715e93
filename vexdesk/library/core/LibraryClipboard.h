#pragma once

#include "diagram/Symbol.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vexdesk::library {

// The name of the symbol editor's clipboard format.
inline constexpr const char* LibraryClipboardFormatName = "VexdeskLibrary";

// The lines of the library format that Copy puts on the clipboard, each ended
// by "\n": the selected pin's line when a pin is selected, else the selected
// primitives' lines in the symbol's order (the text does not depend on where
// the primitives lie in memory). Empty when nothing is selected.
std::string LibraryClipboardText(const diagram::CDSymbol& symbol,
                                 const std::set<diagram::CDDrawingPrimitive*>& selection,
                                 const diagram::CDSymbolPin* selectedPin);

// What a clipboard text pastes: a pin (from a "pin" line of more than five
// fields, without its attributes), or the primitives of the lines that make
// one; nothing for anything else.
struct LibraryPaste {
    std::optional<diagram::CDSymbolPin> pin;
    std::vector<std::unique_ptr<diagram::CDDrawingPrimitive>> primitives;
    bool Empty() const { return !pin && primitives.empty(); }
};
LibraryPaste ParseLibraryPaste(std::string_view text);

// Appends what was pasted to the symbol (the caller has pushed the undo
// state): a pin becomes the selected pin with no primitive selected;
// primitives become the selection with no pin selected.
void ApplyLibraryPaste(LibraryPaste paste, diagram::CDSymbol& symbol,
                       std::set<diagram::CDDrawingPrimitive*>& selection, diagram::CDSymbolPin*& selectedPin);

}  // namespace vexdesk::library
