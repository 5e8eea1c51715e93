#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdc/GdcTypes.h"
#include "vexdesk/plot/core/Plots.h"

namespace gdc {
class CGDC;
}

// Axes of a plot: the mapping between values and pixels, and the choice of
// ticks with their labels.

namespace vexdesk {

inline constexpr int AutomaticExponent = 2147483647;
// Tick indices stay within this bound, so an absurd range cannot ask for
// more ticks than a loop may walk.
inline constexpr std::int64_t TickIndexLimit = 1000000000000000LL;
// No axis draws more ticks than this, whatever its first and last index say.
inline constexpr std::int64_t MaxDrawnTicks = 1000;

struct TickValue {
    bool log = false;
    double step = 0;
    std::int64_t index = 0;
    int exponentOverride = AutomaticExponent;

    // Linear: index × step; log with step 2: the 1-2-5 sequence; other log
    // steps: step to the power index.
    double Value() const;
};

struct AxisScale {
    double min = 1e100;
    double max = -1e100;
    TickValue firstTick;
    TickValue lastTick;
    bool log = false;
    bool ascending = true;

    // Pixel bounds a (left or top) and b (right or bottom).
    double ToPixel(double a, double b, double value) const;
    double ToValue(double a, double b, double pixel) const;
    // lastTick − firstTick + 1, at most MaxDrawnTicks; 0 when reversed.
    std::int64_t TickCount() const;
    // The tick of index firstTick.index + k.
    TickValue TickAt(std::int64_t k) const;
};

gdc::PointD MapToPixels(const gdc::Rect& r, const AxisScale& x, const AxisScale& y, gdc::PointD value);
gdc::PointD MapToValues(const gdc::Rect& r, const AxisScale& x, const AxisScale& y, gdc::PointD pixel);
// Each coordinate rounded half away from zero.
gdc::Point RoundToPoint(gdc::PointD point);

// A non-finite value widens nothing.
void IncludeValue(PlotRange& range, double value);
void IncludeRange(PlotRange& range, const PlotRange& other);
// min above max becomes max; a range within 1e-13 of its magnitude opens to
// 0..2·max (2·min..0 below zero, ±1e-30 at zero); ends beyond ±1e300 (or
// not finite) are pulled in first.
void NormalizeRange(PlotRange& range);

double NiceStep(double x);
// Clamped into ±TickIndexLimit; 0 for a value without an index.
std::int64_t TickIndex(double value, double step, bool log, bool roundUp);
TickValue NearestTick(double value, double step, bool log);
double LinearTickStep(const PlotRange& range, int n);
double LogTickStep(const PlotRange& range, int n);
// Ticks for at most maxTicks intervals (at least 2); the axis then ends on ticks.
void ChooseAxisTicks(AxisScale& axis, bool log, int maxTicks);
// Linear axes sharing one count of intervals.
void AlignTickCounts(std::vector<AxisScale>& axes, int maxTicks);
inline constexpr double NoZeroAlignedStep = 1.123456789e-100;
double ZeroAlignedStep(const AxisScale& axis, int c, int j);
// Zero on a tick of every axis with the same count below and above; false
// when no count and split suit them all.
bool AlignZeroTicks(std::vector<AxisScale>& axes, int maxTicks);

// Labels are shown in units of 10^0, 10^3, 10^−3 ...
int AxisExponent(const TickValue& tick);
// Locale-independent: a full stop always.
std::string TickLabelText(const TickValue& tick, int exponent = AutomaticExponent);
std::string TickExponentText(const TickValue& tick);
gdc::Size TickLabelExtent(const TickValue& tick, gdc::CGDC& dc);
void DrawTickLabel(const TickValue& tick, gdc::CGDC& dc, gdc::Point p);
int AxisExponentWidth(const TickValue& tick, gdc::CGDC& dc, int lineHeight);
int AxisLabelWidth(const AxisScale& axis, gdc::CGDC& dc, int lineHeight);

}  // namespace vexdesk
