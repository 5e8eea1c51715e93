/*
 * Chooses axis ticks for plots, converts between values and pixels, and formats and measures the
 * tick labels. A tick is stored as an integer index with a step, so neighbouring ticks come from
 * counting and not from adding up rounded numbers. On a log axis a step of exactly 2.0 is a marker
 * for ticks at 1, 2 and 5 in each decade, three indices per decade; other log steps are powers of
 * ten. The choosing functions widen an axis to its outer ticks, so pixel mapping should follow
 * them.
 */
#include "vexdesk/plot/core/PlotAxis.h"

#include "platform/gdc/GDC.h"
#include "utils/StringUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vexdesk {

namespace {

// One part in 10^14 up or down, enough to absorb rounding errors, so a value lying on a tick is
// not pushed to the next one and nearly equal scores count as ties.
constexpr double Up14 = 1.00000000000001;
constexpr double Down14 = 0.99999999999999;
// Fewer decimals than this in a label say nothing more.
constexpr int MaxLabelDecimals = 30;

double Pow10(double e) { return std::pow(10.0, e); }

std::int64_t ClampIndex(double index)
{
    // Converting NaN or an out-of-range double to an integer is undefined, so both are dealt with
    // before the cast.
    if (std::isnan(index))
        return 0;
    return static_cast<std::int64_t>(
        std::clamp(index, -static_cast<double>(TickIndexLimit), static_cast<double>(TickIndexLimit)));
}

// floor(log10 x) and the mantissa x / 10^e.
int Decade(double x, double& mantissa)
{
    // Needs a finite x above 0. For example, 0.03 gives the exponent -2 and the mantissa 3.
    const double e = std::floor(std::log10(x));
    mantissa = x / Pow10(e);
    return static_cast<int>(std::clamp(e, -400.0, 400.0));
}

std::string Fixed(double value, int decimals)
{
    // A double has at most 309 digits before the point; with 30 decimals, sign and point that
    // makes 341 characters, which fit.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return "?";
    // to_chars writes no terminating zero, so the end comes from result.ptr.
    return std::string(buffer, result.ptr);
}

}  // namespace

double TickValue::Value() const
{
    if (!log)
        return static_cast<double>(index) * step;
    if (step == 2.0) {
        // Division truncates toward zero, so the remainder runs from -2 to 2 and is shifted by 2
        // to index the table. Index 4 gives 10 * 2 = 20, and index -1 gives 1 * 0.5.
        const std::int64_t e = index / 3;
        static constexpr double Factors[] = {0.2, 0.5, 1, 2, 5};
        return Pow10(static_cast<double>(e)) * Factors[index % 3 + 2];
    }
    return std::pow(step, static_cast<double>(index));
}

double AxisScale::ToPixel(double a, double b, double value) const
{
    // min and max must differ, and a log axis needs positive values. With 0 to 10 on pixels 0 to
    // 100, the value 3 maps to 30 ascending and to 70 descending.
    const double span = b - a;
    const double offset = log ? std::log(value / min) * span / std::log(max / min) : (value - min) * span / (max - min);
    return ascending ? a + offset : b - offset;
}

double AxisScale::ToValue(double a, double b, double pixel) const
{
    // The inverse of ToPixel, so a change to one formula needs the matching change here. a and b
    // must differ.
    const double span = b - a;
    const double d = ascending ? pixel - a : b - pixel;
    return log ? min * std::exp(d * std::log(max / min) / span) : min + d * (max - min) / span;
}

std::int64_t AxisScale::TickCount() const
{
    if (lastTick.index < firstTick.index)
        return 0;
    // Both end ticks count, hence the + 1; the cap bounds the loops that walk over the ticks.
    return std::min<std::int64_t>(lastTick.index - firstTick.index + 1, MaxDrawnTicks);
}

TickValue AxisScale::TickAt(std::int64_t k) const
{
    TickValue tick = firstTick;
    tick.index += k;
    return tick;
}

gdc::PointD MapToPixels(const gdc::Rect& r, const AxisScale& x, const AxisScale& y, gdc::PointD value)
{
    return {x.ToPixel(r.left, r.right, value.x), y.ToPixel(r.top, r.bottom, value.y)};
}

gdc::PointD MapToValues(const gdc::Rect& r, const AxisScale& x, const AxisScale& y, gdc::PointD pixel)
{
    return {x.ToValue(r.left, r.right, pixel.x), y.ToValue(r.top, r.bottom, pixel.y)};
}

gdc::Point RoundToPoint(gdc::PointD point)
{
    const auto round = [](double v) {
        // Points far outside the window can exceed int when zoomed in, so they are clamped before
        // the cast.
        return static_cast<int>(std::clamp<std::int64_t>(utils::Round(v), INT32_MIN, INT32_MAX));
    };
    return {round(point.x), round(point.y)};
}

void IncludeValue(PlotRange& range, double value)
{
    // Skipping NaN and infinities keeps one bad sample from spoiling the range.
    if (!std::isfinite(value))
        return;
    range.min = std::min(range.min, value);
    range.max = std::max(range.max, value);
}

void IncludeRange(PlotRange& range, const PlotRange& other)
{
    IncludeValue(range, other.min);
    IncludeValue(range, other.max);
}

void NormalizeRange(PlotRange& range)
{
    // Keeps the width, and the doubling further down, within what a double can hold.
    static constexpr double Bound = 1e300;
    const auto pull = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -Bound, Bound); };
    range.min = pull(range.min);
    range.max = pull(range.max);
    if (range.min > range.max)
        range.min = range.max;
    // A range with practically no width would give no usable step, so it is widened to take in
    // zero: 5 to 5 becomes 0 to 10, -5 to -5 becomes -10 to 0.
    if (range.max - range.min <= 1e-13 * std::max(std::fabs(range.min), std::fabs(range.max))) {
        if (range.min == 0)
            range = {-1e-30, 1e-30};
        else if (range.min < 0)
            range = {2 * range.min, 0};
        else
            range = {0, 2 * range.max};
    }
}

double NiceStep(double x)
{
    // Written as a negation so that NaN is caught as well; 0 tells the caller there is no step.
    if (!(x > 0) || !std::isfinite(x))
        return 0;
    double t = 0;
    const int e = Decade(x, t);
    // Rounds up to 2, 5 or 10 times a power of ten: 1 gives 2, 3 gives 5 and 7 gives 10. The
    // limits lie slightly above 5 and 2 so that a rounding error does not skip a step.
    if (t > 5.00000000000005)
        return Pow10(e + 1);
    if (t > 2.00000000000002)
        return 5 * Pow10(e);
    return 2 * Pow10(e);
}

std::int64_t TickIndex(double value, double step, bool log, bool roundUp)
{
    if (!log) {
        const double q = value / step;
        return ClampIndex(roundUp ? std::ceil(q) : std::floor(q));
    }
    if (!(value > 0) || !std::isfinite(value))
        return 0;
    if (step == 2.0) {
        double m = 0;
        const std::int64_t e = Decade(value, m);
        // Rounding up shrinks the mantissa a little and rounding down enlarges it, so a value on a
        // tick stays there. The value 30 has e = 1 and m = 3: up gives index 5, which is 50, and
        // down gives index 4, which is 20.
        if (roundUp) {
            const double m1 = m * Down14;
            return ClampIndex(static_cast<double>(3 * e + (m1 > 5 ? 3 : m1 > 2 ? 2 : m1 > 1 ? 1 : 0)));
        }
        const double m1 = m * Up14;
        return ClampIndex(static_cast<double>(3 * e + (m1 > 5 ? 2 : m1 > 2 ? 1 : 0)));
    }
    const double q = std::log(value) / std::log(step);
    return ClampIndex(roundUp ? std::ceil(q) : std::floor(q));
}

TickValue NearestTick(double value, double step, bool log)
{
    TickValue down{log, step, TickIndex(value, step, log, false)};
    TickValue up{log, step, TickIndex(value, step, log, true)};
    // Distance is measured in values on log axes too, and a tie goes to the lower tick: 3.5
    // between 2 and 5 gives 2.
    return std::fabs(up.Value() - value) < std::fabs(value - down.Value()) ? up : down;
}

double LinearTickStep(const PlotRange& range, int n)
{
    // The smallest width an interval may have if n of them are to cover the range.
    const double g = (range.max - range.min) / n;
    if (!(g > 0) || !std::isfinite(g))
        return 1;
    double m = 0;
    int e = Decade(g, m);
    int d = 1;
    if (m > 5.00000000000005)
        ++e;
    else if (m > 2.00000000000002)
        d = 5;
    else if (m > 1.00000000000001)
        d = 2;
    const double step = d * Pow10(e);
    // Ticks start at or below the minimum and end at or above the maximum, which can take one
    // interval too many. From 0.5 to 10.5 with n = 10 the step 1 needs 11 intervals, so the next
    // step, 2, is returned.
    if (std::ceil(range.max / step) - std::floor(range.min / step) <= n)
        return step;
    return d == 1 ? 2 * Pow10(e) : d == 2 ? 5 * Pow10(e) : Pow10(e + 1);
}

double LogTickStep(const PlotRange& range, int n)
{
    // The ratio each of n intervals must span. From 1 to 1000 with n = 10 it is about 1.995, so
    // 1-2-5 ticks are used, needing 9 intervals; with n = 5 it is about 3.98 and the step becomes
    // 10.
    const double t = std::pow(range.max / range.min, 1.0 / n);
    double step = 2.0;
    double v = 0;
    // Here t is at least 2, so v is at least 1 and the step at least 10, which cannot be confused
    // with the marker 2.0.
    if (!(t < 2)) {
        v = std::ceil(std::log10(t));
        step = Pow10(v);
    }
    std::int64_t low = 0;
    if (step == 2.0) {
        double m = 0;
        const std::int64_t e = Decade(range.min, m);
        const double m1 = m * Up14;
        low = 3 * e + (m1 > 5 ? 2 : m1 > 2 ? 1 : 0);
    } else {
        low = ClampIndex(std::floor(std::log(range.min) / std::log(step)));
    }
    const std::int64_t high = TickIndex(range.max, step, true, true);
    if (high - low <= n)
        return step;
    return step == 2.0 ? 10.0 : Pow10(v + 1);
}

void ChooseAxisTicks(AxisScale& axis, bool log, int maxTicks)
{
    // A logarithm needs positive values, so other ranges fall back to linear ticks.
    log = log && axis.min > 0 && axis.max / axis.min >= 1;
    const PlotRange range{axis.min, axis.max};
    double bestFill = -1;
    double bestStep = 1;
    for (int i = 2; i <= std::max(maxTicks, 2); ++i) {
        const double step = log ? LogTickStep(range, i) : LinearTickStep(range, i);
        const double fill = (range.max - range.min) / (step * i);
        // Ties go to the larger count. A linear axis from 0 to 10 with maxTicks 5 is filled
        // completely by 2 intervals of 5 and by 5 intervals of 2, and the latter is taken.
        if (bestFill < 0 || fill * Up14 >= bestFill) {
            bestFill = fill;
            bestStep = step;
        }
    }
    axis.firstTick = {log, bestStep, TickIndex(range.min, bestStep, log, false)};
    axis.lastTick = {log, bestStep, TickIndex(range.max, bestStep, log, true)};
    axis.min = axis.firstTick.Value();
    axis.max = axis.lastTick.Value();
}

void AlignTickCounts(std::vector<AxisScale>& axes, int maxTicks)
{
    int bestCount = 2;
    double bestSum = -1;
    for (int c = 2; c <= std::max(maxTicks, 2); ++c) {
        double sum = 0;
        for (const AxisScale& axis : axes)
            sum += (axis.max - axis.min) / (LinearTickStep({axis.min, axis.max}, c) * c);
        if (bestSum < 0 || sum * Up14 >= bestSum) {
            bestSum = sum;
            bestCount = c;
        }
    }
    const int c = bestCount;
    for (AxisScale& axis : axes) {
        const double s = LinearTickStep({axis.min, axis.max}, c);
        const std::int64_t first = ClampIndex(std::floor(axis.min / s));
        const std::int64_t last = ClampIndex(std::ceil(axis.max / s));
        // Spare intervals are split between both ends, an odd one going above. Data from 1 to 3
        // with c = 5 gives step 0.5 and ticks 2 to 6, and the spare interval extends the axis to
        // 3.5.
        const std::int64_t u = first - (c - (last - first)) / 2;
        axis.firstTick = {false, s, u};
        axis.lastTick = {false, s, u + c};
        axis.log = false;
        axis.min = axis.firstTick.Value();
        axis.max = axis.lastTick.Value();
    }
}

double ZeroAlignedStep(const AxisScale& axis, int c, int j)
{
    // Finds a step for c intervals of which j lie below zero. With -3 to 10, c = 3 and j = 1, both
    // sides ask for 5 and the axis runs from -5 to 10. The larger side wins because both share one
    // step.
    double below = 0;
    double above = 0;
    if (j > 0)
        below = NiceStep(-axis.min / j);
    else if (axis.min != 0)
        return NoZeroAlignedStep;
    if (j < c)
        above = NiceStep(axis.max / (c - j));
    else if (axis.max != 0)
        return NoZeroAlignedStep;
    return std::max(below, above);
}

bool AlignZeroTicks(std::vector<AxisScale>& axes, int maxTicks)
{
    double best = 0;
    int bestC = 0;
    int bestJ = 0;
    for (int c = 2; c <= maxTicks; ++c) {
        for (int j = 0; j <= c; ++j) {
            double sum = 0;
            bool every = true;
            for (const AxisScale& axis : axes) {
                const double step = ZeroAlignedStep(axis, c, j);
                // One axis that cannot follow this split rules it out for the whole group.
                if (step == NoZeroAlignedStep || !(step > 0)) {
                    every = false;
                    break;
                }
                sum += (axis.max - axis.min) / (c * step);
            }
            if (every && best <= sum * Up14) {
                best = sum;
                bestC = c;
                bestJ = j;
            }
        }
    }
    // Also reached when there are no axes or maxTicks is below 2; the axes are then unchanged.
    if (best == 0)
        return false;
    for (AxisScale& axis : axes) {
        const double s = ZeroAlignedStep(axis, bestC, bestJ);
        axis.firstTick = {false, s, -bestJ};
        axis.lastTick = {false, s, bestC - bestJ};
        axis.log = false;
        axis.min = -bestJ * s;
        axis.max = (bestC - bestJ) * s;
    }
    return true;
}

int AxisExponent(const TickValue& tick)
{
    if (tick.log)
        return 0;
    if (tick.exponentOverride != AutomaticExponent)
        return tick.exponentOverride;
    if (!(tick.step > 0) || !std::isfinite(tick.step))
        return 0;
    const int a = static_cast<int>(std::clamp(std::ceil(std::log10(tick.step)), -400.0, 400.0));
    // Picks a multiple of three near the step's magnitude: 200 gives a = 3 and exponent 3, 0.005
    // gives a = -2 and exponent -3. The large summand keeps the operand of % positive for negative
    // a.
    return a - ((a + 300001) % 3) + 1;
}

std::string TickLabelText(const TickValue& tick, int exponent)
{
    if (tick.log) {
        if (tick.step != 2.0)
            return "10";
        // Negative indices leave negative remainders: -1 is 0.5 and so reads 5.10, with the
        // exponent -1 supplied by TickExponentText.
        const std::int64_t r = tick.index % 3;
        return r == 0 ? "1.10" : (r == 2 || r == -1) ? "5.10" : "2.10";
    }
    const int a = exponent == AutomaticExponent ? AxisExponent(tick) : exponent;
    const double scale = Pow10(-a);
    // Just enough decimals to show one step. A step of 200 with exponent 3 scales to 0.2 and gets
    // one decimal, so 600 reads 0.6. The factor 1.11 keeps a step slightly below a power of ten
    // from gaining a decimal.
    const double digits = -std::floor(std::log10(scale * tick.step * 1.11));
    const int n = std::isfinite(digits) && digits > 0 ? static_cast<int>(std::min<double>(digits, MaxLabelDecimals)) : 0;
    double value = tick.Value() * scale;
    if (value == 0)
        value = 0;  // no "-0"
    return Fixed(value, n);
}

std::string TickExponentText(const TickValue& tick)
{
    if (!tick.log)
        return std::to_string(AxisExponent(tick));
    // The factor 1.1 guards the truncation against a step rounded just below its power of ten.
    // Step 100 with index 2 gives 4.
    if (tick.step != 2.0)
        return std::to_string(static_cast<std::int64_t>(std::trunc(std::log10(tick.step * 1.1))) * tick.index);
    const std::int64_t q = tick.index / 3;
    // Turns truncation into rounding down, so index -1 belongs to decade -1 and not to 0.
    return std::to_string(tick.index % 3 < 0 ? q - 1 : q);
}

gdc::Size TickLabelExtent(const TickValue& tick, gdc::CGDC& dc)
{
    gdc::Size size = dc.GetTextExtent(TickLabelText(tick));
    if (tick.log) {
        const gdc::Size exponent = dc.GetTextExtent(TickExponentText(tick));
        size.cx += exponent.cx;
        size.cy += exponent.cy;
    }
    return size;
}

void DrawTickLabel(const TickValue& tick, gdc::CGDC& dc, gdc::Point p)
{
    const std::string label = TickLabelText(tick);
    if (!tick.log) {
        dc.TextOut(p.x, p.y, label);
        return;
    }
    const gdc::Size size = dc.GetTextExtent(label);
    // The base sits half a line lower, which leaves the exponent raised at its right.
    dc.TextOut(p.x, p.y + size.cy / 2, label);
    dc.TextOut(p.x + size.cx, p.y, TickExponentText(tick));
}

int AxisExponentWidth(const TickValue& tick, gdc::CGDC& dc, int lineHeight)
{
    if (tick.log)
        return 2 * lineHeight;
    const int exponent = AxisExponent(tick);
    if (exponent == 0)
        return 0;
    // Measured as a log tick of step 10, whose text is 10 with this exponent.
    return TickLabelExtent({true, 10.0, exponent}, dc).cx;
}

int AxisLabelWidth(const AxisScale& axis, gdc::CGDC& dc, int lineHeight)
{
    // The labels may widen this starting value but not reduce it, so the room for the exponent is
    // kept.
    int width = AxisExponentWidth(axis.firstTick, dc, lineHeight) - lineHeight / 2;
    const std::int64_t count = axis.TickCount();
    for (std::int64_t k = 0; k < count; ++k)
        width = std::max(width, TickLabelExtent(axis.TickAt(k), dc).cx);
    return width;
}

}  // namespace vexdesk
