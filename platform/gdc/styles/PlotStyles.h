#pragma once

#include "platform/gdc/styles/StyleEntry.h"

#include <array>
#include <string>

// The style sets of plots: one per output kind, 25 entries (StyleEntry.h),
// in the order of PlotElement. The plot renderer draws each element with the
// entry of its output kind.

namespace gdc {

enum PlotElement {
    PlotBackground,
    PlotBack,
    PlotFrame,
    PlotAxis,
    PlotGrid,
    PlotPointMark,
    PlotText,
    PlotTitle,
    PlotCursor,
    PlotCurve1,  // curves 1..16 follow
};
inline constexpr int PlotCurveCount = 16;
inline constexpr int PlotElementCount = PlotCurve1 + PlotCurveCount;

using PlotStyleEntries = std::array<int, PlotElementCount>;

// Index = OutputKind.
extern PlotStyleEntries PlotPropertySet[OutputKindCount];
PlotStyleEntries DefaultPlotPropertySet(int kind);

// "Background", ..., "Cursor", "Curve #1" .. "Curve #16".
std::string PlotElementText(int element);
// The fields an element uses: every one but the point marks has a colour;
// the frame, axis, grid, point marks, cursor and curves have a width; curves
// have a mark.
bool PlotElementHasColour(int element);
bool PlotElementHasWidth(int element);
bool PlotElementHasMark(int element);

}  // namespace gdc
