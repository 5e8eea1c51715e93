#pragma once

#include <cstddef>
#include <string>

#include "platform/gdc/GdcTypes.h"
#include "vexdesk/plot/core/PlotAxis.h"
#include "vexdesk/plot/core/PlotViewState.h"

// Curves followed on the screen: the curve near a point, the traced point
// moving along a curve's pixel polyline, and the values shown at the cursor.
// Everything follows the data, not the thinned picture of a dense curve.

namespace vexdesk {

// The area curve k is drawn in (the shared one of a single-area plot); null
// when there is none.
const gdc::Rect* CurveArea(const PlotViewState& state, int k);

// Curve k of a state as pixels over its area: segment s joins point s and
// s + 1. A point with a value that is not finite ends the line.
class CurvePolyline {
public:
    CurvePolyline(const PlotViewState& state, int k);
    bool Valid() const { return m_count > 0; }
    std::size_t PointCount() const { return m_count; }
    // The last segment; 0 for a single point.
    std::size_t LastSegment() const { return m_count > 1 ? m_count - 2 : 0; }
    bool Finite(std::size_t i) const;
    gdc::PointD Pixel(std::size_t i) const;
    gdc::PointD Value(std::size_t i) const { return {m_xs[i], m_ys[i]}; }
    const double* XValues() const { return m_xs; }
    const double* YValues() const { return m_ys; }
    const gdc::Rect& Area() const { return m_area; }

private:
    const double* m_xs = nullptr;
    const double* m_ys = nullptr;
    std::size_t m_count = 0;
    gdc::Rect m_area;
    const AxisScale* m_xAxis = nullptr;
    const AxisScale* m_yAxis = nullptr;
};

struct TracePosition {
    std::size_t segment = 0;
    // 0 at the segment's first point, 1 at its second.
    double fraction = 0;
    friend bool operator==(const TracePosition&, const TracePosition&) = default;
};
bool operator<(const TracePosition& a, const TracePosition& b);

struct CurveSearchResult {
    // Position in dependents; -1 when no curve passes near.
    int curve = -1;
    TracePosition position;
};

inline constexpr double CurveSearchLimit = 5;

// The last curve in drawing order that passes within 5 pixels of p, with
// its nearest segment (the first of equal ones) and the projection on it.
CurveSearchResult FindCurve(const PlotViewState& state, gdc::Point p);

// The point of curve k nearest in x to pixel column x among those drawn
// inside the curve's area, as a trace position (the last point is the end of
// the last segment); curve -1 when none shows.
CurveSearchResult NearestPointInX(const PlotViewState& state, int k, int x);
// The curve a press at p off every curve snaps to: curve k when the press is
// in its own area (k >= 0), else the curve of the shared area whose point
// nearest in x lies nearest to p vertically; curve -1 when none shows.
CurveSearchResult SnapToCurve(const PlotViewState& state, gdc::Point p, int k);

// The visible stretch that holds the start: forward to where the polyline
// leaves the area, backward to where it enters it; the ends of the line
// (or the break of a value that is not finite) without a crossing.
struct TraceLimits {
    TracePosition low;
    TracePosition high;
};
TraceLimits ComputeTraceLimits(const CurvePolyline& line, TracePosition start);

// Moves by d pixels along the polyline (backward for a negative d), never
// beyond the limits.
TracePosition AdvanceTrace(const CurvePolyline& line, TracePosition at, double d, const TraceLimits& limits);
// The pixel of a position, each coordinate rounded.
gdc::Point TracePixel(const CurvePolyline& line, TracePosition at);
// The values at a position, interpolated on its segment.
gdc::PointD TraceValues(const CurvePolyline& line, TracePosition at);

// A row of the cursor window: the X variable and its value, the curve and
// its value, each value rounded to about a fifth of a pixel and carrying
// the axis's exponent; the curve's colour.
struct CursorValues {
    std::string xName;
    TickValue x;
    std::string yName;
    TickValue y;
    gdc::ColorRef colour = 0;
};
// Curve k's values at the value point (pixel the point's pixel), measured
// from the curve's reference mark or, with a single Y axis, from the first
// mark of a shown curve.
CursorValues ComputeCursorValues(const PlotViewState& state, gdc::PointD value, gdc::Point pixel, int k);
// "name = mantissa" with " x 10^e" for an exponent other than 0.
std::string CursorValueText(const std::string& name, const TickValue& value);
// The value shown without its exponent, and the exponent (0 for none).
std::string CursorMantissaText(const TickValue& value);
int CursorExponent(const TickValue& value);

// The colour of the curve of global variable index v (v mod 16 for the
// 17th and later, as its drawn style).
gdc::ColorRef CurveColour(const PlotViewState& state, int v);

// Reference marks. A press at p in curve k's area: with a single Y axis the
// other marks go first (one mark per shared area). Returns false when k has
// no area.
bool SetReferenceMark(PlotViewState& state, int k, gdc::Point p);
// Multiple Y going off: only the mark of the smallest curve index stays.
void KeepFirstReferenceMark(PlotViewState& state);

}  // namespace vexdesk
