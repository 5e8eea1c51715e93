/*
 * Keeps the list of plotted variable numbers in order and supplies the plot's message texts and
 * the chooser's height. One table serves both the direct lookup by number and the registration
 * with the shared string table.
 */
#include "debugger/core/DebugPlot.h"

#include "utils/StringUtils.h"

#include <algorithm>
#include <mutex>

namespace debugger {

void ToggleShownVariable(std::vector<int>& shown, int number)
{
    const auto found = std::find(shown.begin(), shown.end(), number);
    if (found != shown.end()) {
        shown.erase(found);
        return;
    }
    // With 1 and 3 shown, toggling 2 puts it before 3. If no number is larger, find_if returns the
    // end and the number is appended.
    shown.insert(std::find_if(shown.begin(), shown.end(), [number](int n) { return n > number; }), number);
}

void DropUnknownVariables(std::vector<int>& shown, std::size_t variableCount)
{
    // For a count of 4 the numbers 1 to 3 stay.
    std::erase_if(shown, [variableCount](int n) { return n < 1 || static_cast<std::size_t>(n) >= variableCount; });
}

namespace {

const utils::StringTableEntry kDebugPlotStrings[] = {
    {IDS_NOTHING_TO_PLOT, "There is nothing to plot"},
    {IDS_INVALID_LOG_SCALE, "Invalid log scale"},
    {IDS_SELECT_VARIABLES, "Select variables to plot"},
    {IDS_AREA_TOO_SMALL, "Plot area too small"},
};

}  // namespace

std::string PlotMessage(int stringId)
{
    for (const utils::StringTableEntry& entry : kDebugPlotStrings)
        if (static_cast<int>(entry.id) == stringId)
            return entry.text;
    // An unknown number gives an empty text.
    return {};
}

void RegisterDebugPlotStrings()
{
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kDebugPlotStrings); });
}

int ChooserHeight(std::size_t rows, int rowHeight)
{
    // Computed in 64 bits so that a long list cannot overflow before the cap. Four rows of 20 give
    // 82; five give 102, cut to 100.
    const long long height = static_cast<long long>(rows) * rowHeight + 2;
    return static_cast<int>(std::min<long long>(height, 100));
}

}  // namespace debugger
