/*
 * Finds the curve under a pixel, walks a cursor along it and works out the numbers shown for the
 * cursor. CurvePolyline joins a curve's values with its area and axes, and a TracePosition names a
 * place on it as a segment and a fraction of that segment. A search or a snap yields such a
 * position, ComputeTraceLimits bounds the stretch around it, AdvanceTrace moves it by a pixel
 * distance, and TracePixel and TraceValues turn it back into a place or values. The rectangles and
 * axes come from the state, so a layout must have filled them first.
 */
#include "vexdesk/plot/core/PlotTracing.h"

#include "diagram/Geometry.h"
#include "vexdesk/plot/core/PlotStyle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexdesk {

namespace {

// An axis as one multiply-add (after the logarithm on a log axis): the
// search maps millions of points.
struct AxisLine {
    // Maps axis.min to a and axis.max to b, or the reverse when the axis is not ascending. For 0
    // to 10 over pixels 100 to 300, ascending gives factor 20 and offset 100, so 5 lands on 200;
    // descending gives factor -20 and offset 300, so 0 lands on 300.
    AxisLine(const AxisScale& axis, double a, double b) : log(axis.log)
    {
        const double span = b - a;
        const double width = log ? std::log(axis.max / axis.min) : axis.max - axis.min;
        const double from = log ? std::log(axis.min) : axis.min;
        factor = (axis.ascending ? span : -span) / width;
        offset = (axis.ascending ? a : b) - factor * from;
    }
    // On a log axis zero gives an infinity and a negative value gives NaN; callers rely on that to
    // drop such points.
    double operator()(double v) const { return offset + factor * (log ? std::log(v) : v); }
    bool log;
    double factor = 0;
    double offset = 0;
};

// Both coordinates must be finite, so one unmappable coordinate is enough to break the line at
// that point.
bool FinitePoint(gdc::PointD p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Pixels as the search measures them: rounded, and kept within the range
// where differences of two of them still fit an int.
gdc::Point SearchPixel(gdc::PointD p)
{
    constexpr double bound = diagram::CoordinateLimit;
    return RoundToPoint({std::clamp(p.x, -bound, bound), std::clamp(p.y, -bound, bound)});
}

// The parameters where a segment is inside the rectangle (Liang-Barsky);
// false when it never is.
bool ClipSegment(gdc::PointD a, gdc::PointD b, double left, double top, double right, double bottom, double& enter,
                 double& exit)
{
    enter = 0;
    exit = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // One entry per edge: left, right, top, bottom. A negative p means the segment runs inward
    // across that edge, a positive one outward, and q is the start's distance inside it.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - left, right - a.x, a.y - top, bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            // Parallel to this edge: the segment is either wholly outside it, or the edge puts no
            // bound on the parameters.
            if (q[i] < 0)
                return false;
            continue;
        }
        // For x running from 0 to 10 with left at 4 and right at 8, the left edge gives -4 / -10 =
        // 0.4 for enter and the right edge 8 / 10 = 0.8 for exit.
        const double t = q[i] / p[i];
        if (p[i] < 0)
            enter = std::max(enter, t);
        else
            exit = std::min(exit, t);
    }
    // Equality counts as inside, so a segment that touches the rectangle in a single point is
    // kept.
    return enter <= exit;
}

double SegmentLength(gdc::PointD a, gdc::PointD b) { return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)); }

}  // namespace

bool operator<(const TracePosition& a, const TracePosition& b)
{
    // The end of segment s and the start of s + 1 are the same point of the curve, yet {s, 1}
    // sorts before {s + 1, 0}.
    return a.segment < b.segment || (a.segment == b.segment && a.fraction < b.fraction);
}

// The rectangle curve k is drawn in, or null when k is negative or has no y axis or no layout
// exists. The pointer refers into the state and must not outlive a change to its rectangles.
const gdc::Rect* CurveArea(const PlotViewState& state, int k)
{
    if (k < 0 || state.curveAreaRects.empty() || static_cast<std::size_t>(k) >= state.yAxes.size())
        return nullptr;
    // With one shared area the minimum sends every k to rectangle 0; with a band per curve it
    // picks the curve's own.
    return &state.curveAreaRects[std::min(static_cast<std::size_t>(k), state.curveAreaRects.size() - 1)];
}

// Keeps pointers to the state's values and axes rather than copies, so the state must outlive this
// object and stay unchanged meanwhile. An early return leaves the members as they were
// initialised.
CurvePolyline::CurvePolyline(const PlotViewState& state, int k)
{
    const gdc::Rect* area = CurveArea(state, k);
    if (!area || static_cast<std::size_t>(k) >= state.dependents.size())
        return;
    const int v = static_cast<int>(state.dependents[static_cast<std::size_t>(k)]);
    const PlotVariable* y = state.Variable(v);
    const PlotVariable* x = state.Variable(state.XVariableOf(state.GroupOf(v)));
    if (!x || !y)
        return;
    m_xs = x->values.data();
    m_ys = y->values.data();
    // The shorter column decides, so an index below the count is good for both x and y.
    m_count = std::min(x->values.size(), y->values.size());
    m_area = *area;
    m_xAxis = &state.xAxis;
    m_yAxis = &state.yAxes[static_cast<std::size_t>(k)];
}

bool CurvePolyline::Finite(std::size_t i) const
{
    // Judged on the mapped point, so a value the axis cannot map to a finite pixel also counts as
    // a break.
    return FinitePoint(Pixel(i));
}

gdc::PointD CurvePolyline::Pixel(std::size_t i) const
{
    return MapToPixels(m_area, *m_xAxis, *m_yAxis, {m_xs[i], m_ys[i]});
}

namespace {

// One curve's nearest segment to p within the limit. The loop of millions of
// points: a multiply-add per coordinate and four comparisons; only segments
// whose boxes come near p are rounded and measured.
template <bool LogX, bool LogY>
void SearchCurve(const double* xs, const double* ys, std::size_t n, const AxisLine& mapX, const AxisLine& mapY,
                 gdc::Point p, double& best, TracePosition& nearest)
{
    // Rounding moves an end by half a pixel at most.
    const double reach = CurveSearchLimit + 1;
    // A box around p; a segment with both ends beyond the same side of it cannot come within the
    // limit.
    const double left = p.x - reach, right = p.x + reach, top = p.y - reach, bottom = p.y + reach;
    const double x0 = mapX.offset, x1 = mapX.factor, y0 = mapY.offset, y1 = mapY.factor;
    // NaN stands for the missing point before the first one, and later for any point that could
    // not be mapped.
    double ax = std::nan(""), ay = std::nan("");
    for (std::size_t i = 0; i < n; ++i) {
        const double bx = x0 + x1 * (LogX ? std::log(xs[i]) : xs[i]);
        const double by = y0 + y1 * (LogY ? std::log(ys[i]) : ys[i]);
        // Comparisons with NaN are false, so a broken segment is not ruled out here and has to
        // fail the finite test below. A segment passing a corner of the box also gets through and
        // is measured.
        const bool away = (ax < left && bx < left) || (ax > right && bx > right) || (ay < top && by < top) ||
                          (ay > bottom && by > bottom);
        if (!away && i > 0 && FinitePoint({ax, ay}) && FinitePoint({bx, by})) {
            double t = 0;
            const double d =
                diagram::PointToSegmentDistance(SearchPixel({ax, ay}), SearchPixel({bx, by}), p, CurveSearchLimit, &t);
            // The strict comparison keeps the earlier segment on a tie, as when p is nearest to a
            // point two segments share.
            if (d < best) {
                best = d;
                nearest = {i - 1, std::clamp(t, 0.0, 1.0)};
            }
        }
        ax = bx;
        ay = by;
    }
}

}  // namespace

CurveSearchResult FindCurve(const PlotViewState& state, gdc::Point p)
{
    CurveSearchResult result;
    const int curves = static_cast<int>(std::min(state.dependents.size(), state.yAxes.size()));
    for (int k = 0; k < curves; ++k) {
        const CurvePolyline line(state, k);
        if (line.PointCount() < 2)
            continue;
        const gdc::Rect& area = line.Area();
        const AxisScale& yAxis = state.yAxes[static_cast<std::size_t>(k)];
        const AxisLine mapX(state.xAxis, area.left, area.right);
        const AxisLine mapY(yAxis, area.top, area.bottom);
        // The limit is set afresh for each curve, so curves do not compete by distance: of several
        // within reach, the last one in the order of dependents is the result.
        double best = CurveSearchLimit;
        TracePosition nearest;
        const std::size_t n = line.PointCount();
        const double* xv = line.XValues();
        const double* yv = line.YValues();
        // The log choices are made once per curve here, so that the loop over the points has no
        // branch for them.
        if (state.xAxis.log)
            yAxis.log ? SearchCurve<true, true>(xv, yv, n, mapX, mapY, p, best, nearest)
                      : SearchCurve<true, false>(xv, yv, n, mapX, mapY, p, best, nearest);
        else
            yAxis.log ? SearchCurve<false, true>(xv, yv, n, mapX, mapY, p, best, nearest)
                      : SearchCurve<false, false>(xv, yv, n, mapX, mapY, p, best, nearest);
        if (best < CurveSearchLimit)
            result = {k, nearest};
    }
    return result;
}

// Finds the data point of curve k whose pixel column is closest to x, among points inside the
// area. The curve of the result stays at its default when no point qualifies, which SnapToCurve
// tests as a negative number.
CurveSearchResult NearestPointInX(const PlotViewState& state, int k, int x)
{
    CurveSearchResult result;
    const CurvePolyline line(state, k);
    if (!line.Valid())
        return result;
    const gdc::Rect& area = line.Area();
    const AxisLine mapX(state.xAxis, area.left, area.right);
    const AxisLine mapY(state.yAxes[static_cast<std::size_t>(k)], area.top, area.bottom);
    const double* xs = line.XValues();
    const double* ys = line.YValues();
    const std::size_t n = line.PointCount();
    double best = std::numeric_limits<double>::infinity();
    std::size_t nearest = n;
    for (std::size_t i = 0; i < n; ++i) {
        const double px = mapX(xs[i]);
        const double py = mapY(ys[i]);
        // The edges count (the ends of the range lie on them); NaN fails every
        // comparison, so points that are not finite drop out.
        if (!(px >= area.left - 0.5 && px <= area.right + 0.5 && py >= area.top - 0.5 && py <= area.bottom + 0.5))
            continue;
        const double d = std::fabs(px - x);
        // Of points equally far from x the first is kept.
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    if (nearest == n)
        return result;
    result.curve = k;
    // A point is normally the start of its segment, but the last one starts none and becomes the
    // end of the one before: with five points, point 2 gives {2, 0} and point 4 gives {3, 1}.
    result.position = n < 2 ? TracePosition{0, 0} : nearest + 1 < n ? TracePosition{nearest, 0} : TracePosition{n - 2, 1};
    return result;
}

CurveSearchResult SnapToCurve(const PlotViewState& state, gdc::Point p, int k)
{
    // A given curve is kept however far p.y is from it; a negative k lets the curves compete.
    if (k >= 0)
        return NearestPointInX(state, k, p.x);
    CurveSearchResult result;
    double best = std::numeric_limits<double>::infinity();
    const int curves = static_cast<int>(std::min(state.dependents.size(), state.yAxes.size()));
    for (int i = 0; i < curves; ++i) {
        const CurveSearchResult found = NearestPointInX(state, i, p.x);
        if (found.curve < 0)
            continue;
        // Each curve offers its point nearest in x, and the one vertically closest to p.y wins;
        // the first curve is kept on a tie.
        const double d = std::fabs(TracePixel(CurvePolyline(state, i), found.position).y - p.y);
        if (d < best) {
            best = d;
            result = found;
        }
    }
    return result;
}

// Finds how far a trace may go either way from start before the curve breaks or leaves the area.
// start.segment must not exceed the last segment, because the backward walk reads the point after
// it.
TraceLimits ComputeTraceLimits(const CurvePolyline& line, TracePosition start)
{
    // The whole curve, which stands in a direction where the walk meets no break and no edge.
    TraceLimits limits{{0, 0}, {line.LastSegment(), line.PointCount() > 1 ? 1.0 : 0.0}};
    if (line.PointCount() < 2)
        return limits;
    const gdc::Rect& r = line.Area();
    // A rectangle's right and bottom lie one past its last pixel, so the trace stops on the last
    // pixel inside.
    const double left = r.left, top = r.top, right = r.right - 1, bottom = r.bottom - 1;
    for (std::size_t s = start.segment; s <= line.LastSegment(); ++s) {
        const gdc::PointD a = line.Pixel(s), b = line.Pixel(s + 1);
        if (!FinitePoint(a)) {
            limits.high = {s, 0};
            break;
        }
        if (!FinitePoint(b)) {
            limits.high = {s, 0};
            break;
        }
        double enter = 0, exit = 1;
        const double from = s == start.segment ? start.fraction : 0;
        if (!ClipSegment(a, b, left, top, right, bottom, enter, exit)) {
            // A start segment wholly outside is passed over, so a start just off the area can
            // still reach the next segment; any later one outside ends the stretch.
            if (s != start.segment) {
                limits.high = {s, 0};
                break;
            }
            continue;
        }
        // An exit behind the start does not count. With the start at 0.3, an exit at 0.7 ends the
        // stretch there, while one at 0.1 lets the walk go on.
        if (exit < 1 && exit >= from) {
            limits.high = {s, exit};
            break;
        }
    }
    // The same walk backwards. Decrementing inside the test visits start.segment down to 0 without
    // the unsigned index wrapping round.
    for (std::size_t s = start.segment + 1; s-- > 0;) {
        const gdc::PointD a = line.Pixel(s), b = line.Pixel(s + 1);
        if (!FinitePoint(b) || !FinitePoint(a)) {
            limits.low = {s, 1};
            break;
        }
        double enter = 0, exit = 1;
        const double to = s == start.segment ? start.fraction : 1;
        if (!ClipSegment(a, b, left, top, right, bottom, enter, exit)) {
            if (s != start.segment) {
                limits.low = {s, 1};
                break;
            }
            continue;
        }
        // Here the place of entry is the bound, and it counts when it is not past the start.
        if (enter > 0 && enter <= to) {
            limits.low = {s, enter};
            break;
        }
    }
    // A start outside the stretch (just off the area) stays where it is.
    if (limits.high < start)
        limits.high = start;
    if (start < limits.low)
        limits.low = start;
    return limits;
}

// Moves a position by d pixels along the polyline, forwards for a positive d and backwards for a
// negative one, and stops at the limits. From {0, 0.5} with segments 10 and 20 pixels long, d = 10
// uses 5 to finish the first and 5 of the next, which gives {1, 0.25}.
TracePosition AdvanceTrace(const CurvePolyline& line, TracePosition at, double d, const TraceLimits& limits)
{
    if (line.PointCount() < 2 || !std::isfinite(d))
        return at;
    std::size_t s = std::min(at.segment, line.LastSegment());
    double f = std::clamp(at.fraction, 0.0, 1.0);
    if (d > 0) {
        while (true) {
            // Tested before anything is measured, so a trace already at or past its limit lands
            // exactly on it.
            if (limits.high < TracePosition{s, f} || (s == limits.high.segment && f >= limits.high.fraction))
                return limits.high;
            const double length = SegmentLength(line.Pixel(s), line.Pixel(s + 1));
            // A segment of length zero fails this test and is stepped over, so the division never
            // meets a zero length.
            if (d < (1 - f) * length) {
                f += d / length;
                break;
            }
            d -= (1 - f) * length;
            if (s >= line.LastSegment() || s >= limits.high.segment) {
                f = 1;
                break;
            }
            ++s;
            f = 0;
        }
    } else if (d < 0) {
        // From here d is the distance left to go, and f * length is what remains back to the
        // segment's start.
        d = -d;
        while (true) {
            if (TracePosition{s, f} < limits.low || (s == limits.low.segment && f <= limits.low.fraction))
                return limits.low;
            const double length = SegmentLength(line.Pixel(s), line.Pixel(s + 1));
            if (d < f * length) {
                f -= d / length;
                break;
            }
            d -= f * length;
            if (s == 0 || s <= limits.low.segment) {
                f = 0;
                break;
            }
            --s;
            f = 1;
        }
    }
    // The last step may have overshot a limit within its segment, and a zero d skips both loops,
    // so the result is held to the limits here too.
    const TracePosition result{s, f};
    if (limits.high < result)
        return limits.high;
    if (result < limits.low)
        return limits.low;
    return result;
}

gdc::Point TracePixel(const CurvePolyline& line, TracePosition at)
{
    if (!line.Valid())
        return {};
    // Limits the index to the last point, so a position on a curve of one point yields that point.
    const std::size_t s = std::min(at.segment, line.PointCount() - 1);
    const gdc::PointD a = line.Pixel(s);
    if (s + 1 >= line.PointCount())
        return SearchPixel(a);
    const gdc::PointD b = line.Pixel(s + 1);
    const double f = at.fraction;
    return SearchPixel({(1 - f) * a.x + f * b.x, (1 - f) * a.y + f * b.y});
}

gdc::PointD TraceValues(const CurvePolyline& line, TracePosition at)
{
    if (!line.Valid())
        return {};
    const std::size_t s = std::min(at.segment, line.PointCount() - 1);
    const gdc::PointD a = line.Value(s);
    if (s + 1 >= line.PointCount())
        return a;
    const gdc::PointD b = line.Value(s + 1);
    const double f = at.fraction;
    // Interpolates the values themselves, not their logarithms: halfway between 1 and 100 gives
    // 50.5 on a log axis as well.
    return {(1 - f) * a.x + f * b.x, (1 - f) * a.y + f * b.y};
}

gdc::ColorRef CurveColour(const PlotViewState& state, int v)
{
    // v is the variable's index in the state, not the curve's position k, so a curve's colour does
    // not depend on which others are shown.
    return PlotStyleColour(state.properties[static_cast<std::size_t>(CurveStyle(v))]);
}

namespace {

// The value to about a fifth of the step of one pixel.
TickValue RoundToPixel(double value, double perPixel)
{
    double step = NiceStep(std::fabs(perPixel) * 0.2);
    // Without a usable pixel step a millionth of the value serves, so 2500 asks for a step near
    // 0.0025; zero and non-finite values fall back to 1.
    if (step == 0)
        step = value != 0 && std::isfinite(value) ? NiceStep(std::fabs(value) * 1e-6) : 1;
    if (step == 0)
        step = 1;
    return NearestTick(value, step, false);
}

}  // namespace

CursorValues ComputeCursorValues(const PlotViewState& state, gdc::PointD value, gdc::Point pixel, int k)
{
    CursorValues row;
    const gdc::Rect* area = CurveArea(state, k);
    if (!area || static_cast<std::size_t>(k) >= state.dependents.size())
        return row;
    const AxisScale& yAxis = state.yAxes[static_cast<std::size_t>(k)];
    // The values one pixel apart give the resolution at this very spot, which on a log axis
    // changes along the axis.
    const gdc::PointD here = MapToValues(*area, state.xAxis, yAxis, {double(pixel.x), double(pixel.y)});
    const gdc::PointD next = MapToValues(*area, state.xAxis, yAxis, {double(pixel.x) + 1, double(pixel.y) + 1});
    const double dx = next.x - here.x;
    const double dy = -(next.y - here.y);

    const int v = static_cast<int>(state.dependents[static_cast<std::size_t>(k)]);
    bool hasReference = false;
    gdc::PointD reference;
    // The curve's own mark comes first. With a shared y axis mode, another curve's mark serves
    // instead.
    if (const auto own = state.referenceMarks.find(v); own != state.referenceMarks.end()) {
        reference = own->second;
        hasReference = true;
    } else if (!state.multipleY) {
        for (const auto& [w, mark] : state.referenceMarks) {
            const int j = state.DependentPosition(w);
            const gdc::Rect* markArea = CurveArea(state, j);
            if (!markArea)
                continue;
            // Going through the pixel converts the mark to this curve's y scale: the reference is
            // what this axis reads at the place where the mark stands.
            const gdc::PointD p = MapToPixels(*markArea, state.xAxis, state.yAxes[static_cast<std::size_t>(j)], mark);
            reference = MapToValues(*area, state.xAxis, yAxis, p);
            hasReference = true;
            break;
        }
    }
    // A reference of exactly (0, 0) changes nothing. Otherwise y becomes a difference, and x a
    // difference or, with logX, a ratio: 2000 against 1000 reads 2.
    if (hasReference && (reference.x != 0 || reference.y != 0)) {
        value.x = state.logX ? value.x / reference.x : value.x - reference.x;
        value.y -= reference.y;
    }
    row.x = RoundToPixel(value.x, dx);
    row.y = RoundToPixel(value.y, dy);
    // Takes the exponent of the axis's first tick, so the reading keeps one power of ten along the
    // axis.
    row.y.exponentOverride = AxisExponent(yAxis.firstTick);
    if (state.xAxis.log) {
        const double rounded = row.x.Value();
        // The decade comes from the rounded value, so 999.9 rounded to 1000 gets exponent 3 and
        // not 2. A value without a logarithm gets 0.
        row.x.exponentOverride = rounded > 0 && std::isfinite(rounded)
                                     ? static_cast<int>(std::clamp(std::floor(std::log10(rounded)), -400.0, 400.0))
                                     : 0;
    } else {
        row.x.exponentOverride = AxisExponent(state.xAxis.firstTick);
    }
    if (const PlotVariable* y = state.Variable(v))
        row.yName = y->name;
    if (const PlotVariable* x = state.Variable(state.XVariableOf(state.GroupOf(v))))
        row.xName = x->name;
    row.colour = CurveColour(state, v);
    return row;
}

int CursorExponent(const TickValue& value)
{
    // AutomaticExponent marks a value that has no exponent imposed on it, and the value's own is
    // then used.
    return value.exponentOverride == AutomaticExponent ? AxisExponent(value) : value.exponentOverride;
}

std::string CursorMantissaText(const TickValue& value)
{
    return TickLabelText(value, CursorExponent(value));
}

std::string CursorValueText(const std::string& name, const TickValue& value)
{
    std::string text = name + " = " + CursorMantissaText(value);
    // A zero exponent adds no suffix; a mantissa text of 2.5 with exponent 3 reads "2.5 x 10^3"
    // after the name.
    if (const int e = CursorExponent(value); e != 0)
        text += " x 10^" + std::to_string(e);
    return text;
}

bool SetReferenceMark(PlotViewState& state, int k, gdc::Point p)
{
    const gdc::Rect* area = CurveArea(state, k);
    if (!area || static_cast<std::size_t>(k) >= state.dependents.size())
        return false;
    // Without multipleY a single mark serves the curves, so the old ones go first; this happens
    // after the checks, so a failed call leaves the marks alone.
    if (!state.multipleY)
        state.referenceMarks.clear();
    // Stored in axis values under the variable's index, so the mark keeps its meaning when the
    // area or the scale changes.
    state.referenceMarks[static_cast<int>(state.dependents[static_cast<std::size_t>(k)])] =
        MapToValues(*area, state.xAxis, state.yAxes[static_cast<std::size_t>(k)], {double(p.x), double(p.y)});
    return true;
}

void KeepFirstReferenceMark(PlotViewState& state)
{
    // Erases from the second mark in the map's order; the size test keeps std::next from stepping
    // past the end of an empty map.
    if (state.referenceMarks.size() > 1)
        state.referenceMarks.erase(std::next(state.referenceMarks.begin()), state.referenceMarks.end());
}

}  // namespace vexdesk
