#pragma once

// The debugger's plot without a toolkit: the list of shown variables, the
// checks made before a plot is drawn, and the reduction of a long series to
// what a window of some pixels can show.

#include <cstddef>
#include <string>
#include <vector>

#include "debugger/core/DebugPages.h"

namespace debugger {

// String numbers of the checks' messages.
inline constexpr int IDS_NOTHING_TO_PLOT = 105;
inline constexpr int IDS_INVALID_LOG_SCALE = 106;
inline constexpr int IDS_SELECT_VARIABLES = 107;
inline constexpr int IDS_AREA_TOO_SMALL = 108;

// The chooser keeps the list ascending: a shown number is removed, another
// is inserted before the first larger one.
void ToggleShownVariable(std::vector<int>& shown, int number);
// Numbers not below the plot's variable count go whenever the data is taken up.
void DropUnknownVariables(std::vector<int>& shown, std::size_t variableCount);

struct PlotCheckInput {
    bool logarithmicX = false;
    double lowerX = 0.0;
    std::size_t shownCount = 0;
    std::size_t timeValues = 0;
    // Whether the plot's layout fits the window.
    bool fits = true;
};

// 0 when the plot may be drawn, else the string number of the first check
// that fails, in the order the window makes them.
int CheckPlot(const PlotCheckInput& input);
std::string PlotMessage(int stringId);

// The smallest plot area, per y axis drawn side by side.
inline constexpr int MinPlotWidth = 60;
inline constexpr int MinPlotHeight = 40;
bool PlotFits(int width, int height, std::size_t axes);

// The chooser's height for its rows: all of them, at most 100 pixels.
int ChooserHeight(std::size_t rows, int rowHeight);

// One series as a polyline of at most four points per pixel column: first,
// lowest, highest and last value of the samples falling into the column.
// The x values are expected ascending, as the solver's times are.
struct PlotPoint {
    double x = 0.0;
    double y = 0.0;
};
std::vector<PlotPoint> ReduceSeries(const std::vector<double>& xs, const std::vector<double>& ys, double xMin,
                                    double xMax, int columns);

}  // namespace debugger
