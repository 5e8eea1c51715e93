#include "vexdesk/library/core/LibrarySaving.h"

#include "vexdesk/library/core/LibraryHistory.h"

#include <sstream>

namespace vexdesk::library {

namespace {

// The whole grid steps of the centre, the remainder in (-50, 50]: a centre
// on a grid line lands on 0 and one halfway between on 50, as a shift of
// whole steps, so pins on the grid stay on it. The centre a shift leaves
// is its own remainder, so a second save moves nothing.
int RecentredCentre(int low, int high)
{
    const long long centre = (static_cast<long long>(low) + high) / 2;
    long long steps = (centre + 49) / 100;
    if (centre + 49 < 0 && (centre + 49) % 100 != 0)
        --steps;
    return static_cast<int>(steps * 100);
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
