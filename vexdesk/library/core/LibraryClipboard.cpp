/*
 * Turns the selection of a symbol editor into text lines and back into objects. Copying writes
 * through the objects' own Write, parsing builds a detached paste without touching a symbol, and
 * applying moves that paste into the symbol and replaces the selection. A paste carries either one
 * pin or a list of primitives.
 */
#include "vexdesk/library/core/LibraryClipboard.h"

#include "utils/StringUtils.h"

#include <sstream>

namespace vexdesk::library {

std::string LibraryClipboardText(const diagram::CDSymbol& symbol,
                                 const std::set<diagram::CDDrawingPrimitive*>& selection,
                                 const diagram::CDSymbolPin* selectedPin)
{
    std::ostringstream text;
    if (selectedPin) {
        selectedPin->Write(text);
        text << '\n';
        return text.str();
    }
    if (selection.empty())
        return {};
    for (const auto& primitive : symbol.GetPrimitives())
        if (selection.count(primitive.get())) {
            primitive->Write(text);
            text << '\n';
        }
    return text.str();
}

LibraryPaste ParseLibraryPaste(std::string_view text)
{
    LibraryPaste paste;
    std::istringstream lines{std::string(text)};
    std::vector<std::string> tokens;
    bool first = true;
    while (lines.peek() != std::char_traits<char>::eof()) {
        utils::SplitString(tokens, utils::ReadLine(lines), ' ');
        // Only the first line can make a pin; a shorter pin line returns an empty paste, and lines
        // after it are not read.
        if (first && !tokens.empty() && tokens[0] == "pin") {
            if (tokens.size() > 5) {
                diagram::CDSymbolPin pin;
                pin.connection = diagram::ParsePoint(tokens, 1);
                pin.start = diagram::ParsePoint(tokens, 3);
                pin.name = tokens[5];
                paste.pin = std::move(pin);
            }
            return paste;
        }
        first = false;
        // A line that makes no primitive is skipped and the rest still count.
        if (auto primitive = diagram::CreateDrawingPrimitive(tokens))
            paste.primitives.push_back(std::move(primitive));
    }
    return paste;
}

void ApplyLibraryPaste(LibraryPaste paste, diagram::CDSymbol& symbol,
                       std::set<diagram::CDDrawingPrimitive*>& selection, diagram::CDSymbolPin*& selectedPin)
{
    selection.clear();
    selectedPin = nullptr;
    if (paste.pin) {
        symbol.GetPins().push_back(std::move(*paste.pin));
        // Taken after the append, so it points at the stored pin.
        selectedPin = &symbol.GetPins().back();
        return;
    }
    for (auto& primitive : paste.primitives) {
        // The address must be noted before the move, which leaves this pointer null.
        selection.insert(primitive.get());
        symbol.GetPrimitives().push_back(std::move(primitive));
    }
}

}  // namespace vexdesk::library
