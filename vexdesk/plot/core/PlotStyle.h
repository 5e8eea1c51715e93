#pragma once

#include <array>

#include "platform/gdc/GdcTypes.h"

namespace gdc {
class CGDC;
}

// What the plot drawing takes of the style sets: the entries of one output
// kind, each entry's colour, pen-width step and point-mark shape, and the
// point marks.

namespace vexdesk {

// Entry 0 background, 1 plot background, 2 frame, 3 axis, 4 grid, 5 point
// mark, 6 text, 7 title, 8 cursor, 9..24 curves 1..16.
inline constexpr int PlotStyleCount = 25;
using PlotProperties = std::array<int, PlotStyleCount>;
namespace plotstyle {
inline constexpr int Background = 0;
inline constexpr int PlotBackground = 1;
inline constexpr int Frame = 2;
inline constexpr int Axis = 3;
inline constexpr int Grid = 4;
inline constexpr int PointMark = 5;
inline constexpr int Text = 6;
inline constexpr int Title = 7;
inline constexpr int Cursor = 8;
inline constexpr int Curve1 = 9;
}  // namespace plotstyle

// The style of the curve of global variable index v.
constexpr int CurveStyle(int v) { return plotstyle::Curve1 + (v % 16 + 16) % 16; }

PlotProperties DisplayPlotProperties();
gdc::ColorRef PlotStyleColour(int entry);
constexpr int PlotStyleWidth(int entry) { return (entry >> 8) & 0xFF; }
constexpr int PlotStyleMark(int entry) { return (entry >> 16) & 0xFF; }
void DrawPlotPointMark(gdc::CGDC& dc, gdc::Point centre, int shape);

}  // namespace vexdesk
