#pragma once

#include "platform/gdc/GDC.h"
#include "platform/gdc/styles/PlotStyles.h"

// What the plot drawing takes of the style sets: the entries of one output
// kind, each entry's colour, pen-width step and point-mark shape.

namespace vexdesk {

using PlotProperties = gdc::PlotStyleEntries;
namespace plotstyle {
inline constexpr int Background = gdc::PlotBackground;
inline constexpr int PlotBackground = gdc::PlotBack;
inline constexpr int Frame = gdc::PlotFrame;
inline constexpr int Axis = gdc::PlotAxis;
inline constexpr int Grid = gdc::PlotGrid;
inline constexpr int PointMark = gdc::PlotPointMark;
inline constexpr int Text = gdc::PlotText;
inline constexpr int Title = gdc::PlotTitle;
inline constexpr int Cursor = gdc::PlotCursor;
inline constexpr int Curve1 = gdc::PlotCurve1;
}  // namespace plotstyle

// The style of the curve of global variable index v: curves 17 and on take
// the styles of 1 to 16 again.
constexpr int CurveStyle(int v) { return plotstyle::Curve1 + (v % gdc::PlotCurveCount + gdc::PlotCurveCount) % gdc::PlotCurveCount; }

// The set of the screen, as the preferences left it.
inline PlotProperties DisplayPlotProperties() { return gdc::PlotPropertySet[gdc::OutputDisplay]; }
inline gdc::ColorRef PlotStyleColour(int entry) { return gdc::StyleColour(entry); }
constexpr int PlotStyleWidth(int entry) { return gdc::EntryWidth(entry); }
constexpr int PlotStyleMark(int entry) { return gdc::EntryMark(entry); }
inline void DrawPlotPointMark(gdc::CGDC& dc, gdc::Point centre, int shape) { gdc::DrawPointMark(dc, centre, shape); }

}  // namespace vexdesk
