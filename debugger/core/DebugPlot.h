#pragma once

// The debugger's plot without a toolkit: the list of shown variables, the
// chooser's height and the messages its plot window draws instead of a plot.

#include <cstddef>
#include <string>
#include <vector>

namespace debugger {

// String numbers of the messages, drawn in place of the plot when a check
// before its layout fails.
inline constexpr int IDS_NOTHING_TO_PLOT = 105;
inline constexpr int IDS_INVALID_LOG_SCALE = 106;
inline constexpr int IDS_SELECT_VARIABLES = 107;
inline constexpr int IDS_AREA_TOO_SMALL = 108;

// The chooser keeps the list ascending: a shown number is removed, another
// is inserted before the first larger one.
void ToggleShownVariable(std::vector<int>& shown, int number);
// Numbers below 1 (the time) or not below the plot's variable count go.
void DropUnknownVariables(std::vector<int>& shown, std::size_t variableCount);

std::string PlotMessage(int stringId);
// The messages into the string table (once).
void RegisterDebugPlotStrings();

// The chooser's height for its rows: all of them, at most 100 pixels.
int ChooserHeight(std::size_t rows, int rowHeight);

}  // namespace debugger
