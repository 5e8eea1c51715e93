#include "debugger/core/DebugPlot.h"

#include <algorithm>
#include <cmath>

namespace debugger {

void ToggleShownVariable(std::vector<int>& shown, int number)
{
    const auto found = std::find(shown.begin(), shown.end(), number);
    if (found != shown.end()) {
        shown.erase(found);
        return;
    }
    shown.insert(std::find_if(shown.begin(), shown.end(), [number](int n) { return n > number; }), number);
}

void DropUnknownVariables(std::vector<int>& shown, std::size_t variableCount)
{
    std::erase_if(shown, [variableCount](int n) { return n < 1 || static_cast<std::size_t>(n) >= variableCount; });
}

int CheckPlot(const PlotCheckInput& input)
{
    if (input.logarithmicX && input.lowerX < 1e-14)
        return IDS_INVALID_LOG_SCALE;
    if (input.shownCount == 0)
        return IDS_SELECT_VARIABLES;
    if (input.timeValues < 2)
        return IDS_NOTHING_TO_PLOT;
    if (!input.fits)
        return IDS_AREA_TOO_SMALL;
    return 0;
}

std::string PlotMessage(int stringId)
{
    switch (stringId) {
    case IDS_NOTHING_TO_PLOT:
        return "There is nothing to plot";
    case IDS_INVALID_LOG_SCALE:
        return "Invalid log scale";
    case IDS_SELECT_VARIABLES:
        return "Select variables to plot";
    case IDS_AREA_TOO_SMALL:
        return "Plot area too small";
    default:
        return {};
    }
}

bool PlotFits(int width, int height, std::size_t axes)
{
    const long long needed = static_cast<long long>(MinPlotWidth) * static_cast<long long>(std::max<std::size_t>(axes, 1));
    return width >= needed && height >= MinPlotHeight;
}

int ChooserHeight(std::size_t rows, int rowHeight)
{
    const long long height = static_cast<long long>(rows) * rowHeight + 2;
    return static_cast<int>(std::min<long long>(height, 100));
}

std::vector<PlotPoint> ReduceSeries(const std::vector<double>& xs, const std::vector<double>& ys, double xMin,
                                    double xMax, int columns)
{
    std::vector<PlotPoint> points;
    const std::size_t count = std::min(xs.size(), ys.size());
    if (count == 0 || columns < 1)
        return points;
    const double span = xMax > xMin ? xMax - xMin : 1.0;
    const auto columnOf = [&](double x) {
        const double c = std::floor((x - xMin) / span * columns);
        return static_cast<long long>(std::clamp(c, 0.0, static_cast<double>(columns - 1)));
    };
    std::size_t i = 0;
    while (i < count) {
        const long long column = columnOf(xs[i]);
        std::size_t low = i;
        std::size_t high = i;
        std::size_t j = i + 1;
        for (; j < count && columnOf(xs[j]) == column; ++j) {
            if (ys[j] < ys[low])
                low = j;
            if (ys[j] > ys[high])
                high = j;
        }
        const std::size_t last = j - 1;
        // In sample order, so the line runs through the column as the data does.
        std::size_t picks[4] = {i, std::min(low, high), std::max(low, high), last};
        std::size_t previous = count;
        for (const std::size_t k : picks)
            if (k != previous) {
                points.push_back({xs[k], ys[k]});
                previous = k;
            }
        i = j;
    }
    return points;
}

}  // namespace debugger
