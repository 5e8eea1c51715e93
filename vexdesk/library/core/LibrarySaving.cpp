#include "vexdesk/library/core/LibrarySaving.h"

#include "vexdesk/library/core/LibraryHistory.h"

#include <sstream>

namespace vexdesk::library {

namespace {

int RecentredCentre(int low, int high)
{
    int centre = static_cast<int>((static_cast<long long>(low) + high) / 2);
    if (centre % 100 != 0)
        centre -= 50;
    return centre;
}

}  // namespace

diagram::Point RecentringOffset(const diagram::Rect& border)
{
    return {-RecentredCentre(border.left, border.right), -RecentredCentre(border.top, border.bottom)};
}

std::string InvalidSymbolText(const std::string& name)
{
    return "symbol '" + name + "' was not saved because it is invalid:\n" +
           (name.empty() ? "Symbol has an empty name" : "Symbol has an invalid bounding box");
}

LibraryText ComposeLibraryText(const CLibraryHistory& history)
{
    LibraryText result;
    std::ostringstream out;
    const int count = history.GetSymbolCount();
    result.leftOut.assign(static_cast<std::size_t>(count), false);
    for (int i = 0; i < count; ++i) {
        std::set<diagram::CDDrawingPrimitive*> selection;
        diagram::CDSymbolPin* pin = nullptr;
        const SymbolPointer symbol(new diagram::CDSymbol(*history.GetSymbol(i), {}, selection, nullptr, pin));
        const diagram::Point shift = RecentringOffset(symbol->GetBorder());
        symbol->Offset(shift.x, shift.y);
        if (symbol->IsValid()) {
            symbol->Write(out);
        } else {
            result.leftOut[static_cast<std::size_t>(i)] = true;
            result.messages.push_back(InvalidSymbolText(symbol->GetName()));
        }
    }
    result.text = std::move(out).str();
    return result;
}

void RecentreShownSymbols(CLibraryHistory& history)
{
    for (int i = 0; i < history.GetSymbolCount(); ++i) {
        diagram::CDSymbol& symbol = *history.GetSymbol(i);
        const diagram::Point shift = RecentringOffset(symbol.GetBorder());
        symbol.Offset(shift.x, shift.y);
    }
}

}  // namespace vexdesk::library
