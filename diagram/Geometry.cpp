/*
 * Supplies the integer geometry of the diagram, with bounded coordinates, angles, distances, turns
 * and grid alignment, and the text form of numbers, points and rectangles. Y grows downwards,
 * while angles are in degrees counterclockwise from the right. Sums that might leave the int range
 * are formed in 64 bits or in doubles and then clamped or rounded back. The parsers clamp what
 * they read in the same way and turn missing fields into zeros, so later arithmetic starts from
 * bounded values.
 */
#include "diagram/Geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <string_view>

#include "utils/Convert.h"

namespace diagram {

namespace {

constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;

}  // namespace

int ClampCoordinate(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, -CoordinateLimit, CoordinateLimit));
}

Point ClampPoint(Point p)
{
    return {ClampCoordinate(p.x), ClampCoordinate(p.y)};
}

// Adds in 64 bits before clamping, so a shift stops at the coordinate limit instead of wrapping
// round.
int ShiftCoordinate(int value, std::int64_t delta)
{
    return ClampCoordinate(static_cast<std::int64_t>(value) + delta);
}

int RoundHalfUp(double value)
{
    // Converting NaN or an out-of-range double to int is undefined, so NaN becomes 0 and the ends
    // of the range saturate.
    if (std::isnan(value))
        return 0;
    const double rounded = std::trunc(value + 0.5);
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

int NormalizeDegrees(std::int64_t degrees)
{
    // The remainder takes the sign of the dividend: -90 stays -90 and becomes 270. The result lies
    // in 0..359.
    const std::int64_t r = degrees % 360;
    return static_cast<int>(r < 0 ? r + 360 : r);
}

// Left and top belong to the rectangle, right and bottom do not. One with crossed or equal edges
// contains no point.
bool PointInRect(const Rect& r, Point p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

Rect NormalizedRect(const Rect& r)
{
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

double Square(double x) { return x * x; }

double VectorLength(double x, double y) { return std::sqrt(x * x + y * y); }

double VectorLength(Point v) { return VectorLength(v.x, v.y); }

int RoundedVectorLength(Point v) { return RoundHalfUp(VectorLength(v)); }

double Distance(Point a, Point b)
{
    return VectorLength(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

double VectorAngle(Point v)
{
    // Y is negated so that a vector pointing up the screen, (0, -1), gives 90 degrees. The result
    // of atan2 runs from -180 to 180 and is shifted below to start at 0.
    double angle = std::atan2(-static_cast<double>(v.y), static_cast<double>(v.x)) * DegreesPerRadian;
    if (angle < 0)
        angle += 360;
    else if (angle >= 360)
        angle -= 360;
    return angle;
}

// Rounding can reach 360, for instance from 359.7, so the result is normalised once more to 0.
int VectorAngleDegrees(Point v) { return NormalizeDegrees(RoundHalfUp(VectorAngle(v))); }

// Expresses p in a frame that starts at a and runs along the segment, then measures to a, to the
// line or to b. The optional t receives the position of the nearest point, 0 at a and 1 at b; it
// is left untouched when p is beyond the limit or when a equals b.
double PointToSegmentDistance(Point a, Point b, Point p, double limit, double* t)
{
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y, px = p.x, py = p.y;
    if (px < std::min(ax, bx) - limit || px > std::max(ax, bx) + limit || py < std::min(ay, by) - limit ||
        py > std::max(ay, by) + limit)
        return limit;
    // A segment of no length has no direction and would make the division for t fail.
    if (a == b)
        return VectorLength(px - ax, py - ay);
    const double vx = px - ax, vy = py - ay;
    const double length = VectorLength(bx - ax, by - ay);
    const double v = VectorLength(vx, vy);
    double along = 0;
    double across = 0;
    // For a = (0, 0), b = (10, 0) and p = (4, 3), along is 4 and across is 3, so the distance is 3
    // and t is 0.4. Points are integers, so the other branch is taken only when p equals a, where
    // the angle would mean nothing.
    if (v > 0.1) {
        const double theta = std::atan2(vy, vx) - std::atan2(by - ay, bx - ax);
        along = v * std::cos(theta);
        across = v * std::sin(theta);
    } else {
        along = vx;
        across = vy;
    }
    if (along < 0) {
        if (t)
            *t = 0;
        return v;
    }
    if (along <= length) {
        if (t)
            *t = along / length;
        return std::fabs(across);
    }
    if (t)
        *t = 1;
    return VectorLength(px - bx, py - by);
}

double PointToRectDistance(const Rect& r, bool filled, Point p, double limit)
{
    // Points on the right and bottom edges are not inside for PointInRect; the edge distances
    // below cover them.
    if (filled && PointInRect(r, p))
        return 0;
    double best = 1e100;
    best = std::min(best, PointToSegmentDistance({r.left, r.top}, {r.left, r.bottom}, p, limit));
    best = std::min(best, PointToSegmentDistance({r.right, r.top}, {r.right, r.bottom}, p, limit));
    best = std::min(best, PointToSegmentDistance({r.left, r.top}, {r.right, r.top}, p, limit));
    best = std::min(best, PointToSegmentDistance({r.left, r.bottom}, {r.right, r.bottom}, p, limit));
    return best;
}

// Mirrors x first and then turns clockwise; the other order would differ for odd turns. One turn
// takes (3, 1) to (-1, 3), or to (-1, -3) when mirrored. An orientation outside 0..3 gives (0, 0).
Point OrientOffset(Point offset, int orientation, bool mirrored)
{
    const int x = mirrored ? -offset.x : offset.x;
    const int y = offset.y;
    switch (orientation) {
    case 0:
        return {x, y};
    case 1:
        return {-y, x};
    case 2:
        return {-x, -y};
    case 3:
        return {y, -x};
    default:
        return {0, 0};
    }
}

Rect OrientRect(const Rect& r, int orientation, bool mirrored, bool normalise)
{
    const Point a = OrientOffset({r.left, r.top}, orientation, mirrored);
    const Point b = OrientOffset({r.right, r.bottom}, orientation, mirrored);
    const Rect result{a.x, a.y, b.x, b.y};
    // Without normalising, the first corner remains the image of the left top one, even if the
    // edges are crossed.
    return normalise ? NormalizedRect(result) : result;
}

Point MirrorPoint(Point p, const Rect& r, bool horizontal)
{
    // Reflects about the middle of r: between 10 and 30, x = 12 becomes 28.
    if (horizontal)
        return {ClampCoordinate(std::int64_t{r.left} + r.right - p.x), p.y};
    return {p.x, ClampCoordinate(std::int64_t{r.top} + r.bottom - p.y)};
}

Point RotatePoint(Point p, const Rect& r)
{
    const std::int64_t cx = (std::int64_t{r.left} + r.right) / 2;
    const std::int64_t cy = (std::int64_t{r.top} + r.bottom) / 2;
    // A quarter turn clockwise about the centre of r. With the centre at (5, 5), the point (5, 0)
    // above it moves to (10, 5) on its right.
    return {ClampCoordinate(cx + cy - p.y), ClampCoordinate(p.x + cy - cx)};
}

// Grows the rectangle outwards to whole grid steps. The grid must be positive, as it is used as a
// divisor.
Rect GridTransformRect(const Rect& bodies, int grid, bool rotation)
{
    const auto floorToGrid = [grid](std::int64_t v) {
        const std::int64_t q = v / grid;
        // Division truncates towards zero, so a negative value off the grid needs one step less:
        // -13 on grid 10 gives -20.
        return (q - (v % grid < 0 ? 1 : 0)) * grid;
    };
    const auto ceilToGrid = [&floorToGrid](std::int64_t v) { return -floorToGrid(-v); };
    const std::int64_t left = floorToGrid(bodies.left);
    const std::int64_t top = floorToGrid(bodies.top);
    std::int64_t right = ceilToGrid(bodies.right);
    std::int64_t bottom = ceilToGrid(bodies.bottom);
    // For a rotation, width and height in grid steps must be both even or both odd; with an even
    // grid, RotatePoint about the result then maps grid points to grid points. On grid 10, (3, 4,
    // 27, 18) becomes 30 by 20, and the shorter side grows to make it 30 by 30.
    if (rotation && ((right - left) / grid - (bottom - top) / grid) % 2 != 0) {
        if (right - left < bottom - top)
            right += grid;
        else
            bottom += grid;
    }
    return {ClampCoordinate(left), ClampCoordinate(top), ClampCoordinate(right), ClampCoordinate(bottom)};
}

bool PointOnSegment(Point p, Point a, Point b, bool ends)
{
    if (p == a || p == b)
        return ends;
    if (p.x < std::min(a.x, b.x) || p.x > std::max(a.x, b.x) || p.y < std::min(a.y, b.y) ||
        p.y > std::max(a.y, b.y))
        return false;
    // Sharing x or y with just one end puts the point off the line, since the ends themselves were
    // handled above.
    if ((p.x == a.x) != (p.x == b.x) || (p.y == a.y) != (p.y == b.y))
        return false;
    // Differences of bounded coordinates: each product fits 64 bits.
    return (std::int64_t{p.y} - b.y) * (std::int64_t{a.x} - p.x) ==
           (std::int64_t{a.y} - p.y) * (std::int64_t{p.x} - b.x);
}

Rect UnionRect(const Rect& a, const Rect& b)
{
    // A rectangle without width or height adds nothing, so a union can be built up from an empty
    // one. If both are empty, a is returned.
    if (b.Width() <= 0 || b.Height() <= 0)
        return a;
    if (a.Width() <= 0 || a.Height() <= 0)
        return b;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

void AppendInt(std::string& out, long long value)
{
    // A 64-bit value takes at most 20 characters with its sign, so the conversion cannot run out
    // of room and the error can be ignored.
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;
    out.append(buffer, end);
}

void AppendPoint(std::string& out, Point p)
{
    AppendInt(out, p.x);
    out += ' ';
    AppendInt(out, p.y);
}

void AppendRect(std::string& out, const Rect& r)
{
    AppendPoint(out, {r.left, r.top});
    out += ' ';
    AppendPoint(out, {r.right, r.bottom});
}

void AppendQuoted(std::string& out, const std::string& text)
{
    // Nothing is escaped, so the text must not contain a double quote itself.
    out += '"';
    out += text;
    out += '"';
}

void WriteInt(std::ostream& out, long long value)
{
    char buffer[24];
    // Unlike the stream's own integer output, to_chars ignores the locale and adds no digit
    // grouping.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;
    out << std::string_view(buffer, static_cast<std::size_t>(end - buffer));
}

void WritePoint(std::ostream& out, Point p)
{
    WriteInt(out, p.x);
    out << ' ';
    WriteInt(out, p.y);
}

void WriteRect(std::ostream& out, const Rect& r)
{
    WritePoint(out, {r.left, r.top});
    out << ' ';
    WritePoint(out, {r.right, r.bottom});
}

void WriteQuoted(std::ostream& out, const std::string& text)
{
    out << '"' << text << '"';
}

std::string RectToText(const Rect& r)
{
    std::string text;
    // Left, top, width and height: (10, 20, 40, 60) gives "10 20 30 40". The differences are taken
    // in 64 bits.
    for (const long long value : {static_cast<long long>(r.left), static_cast<long long>(r.top),
                                  static_cast<long long>(r.right) - r.left, static_cast<long long>(r.bottom) - r.top}) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(value);
    }
    return text;
}

int ParseCoordinate(const std::vector<std::string>& tokens, std::size_t i)
{
    return i < tokens.size() ? ClampCoordinate(utils::StringToInt(tokens[i])) : 0;
}

Point ParsePoint(const std::vector<std::string>& tokens, std::size_t i)
{
    // Half a pair counts as none: both coordinates must be there.
    if (tokens.size() < i + 2)
        return {0, 0};
    return {ParseCoordinate(tokens, i), ParseCoordinate(tokens, i + 1)};
}

Rect ParseRect(const std::vector<std::string>& tokens, std::size_t i)
{
    if (tokens.size() < i + 4)
        return {0, 0, 0, 0};
    const int x = ParseCoordinate(tokens, i);
    const int y = ParseCoordinate(tokens, i + 1);
    // Reads the form RectToText writes, turning width and height back into right and bottom,
    // clamped to the coordinate limit.
    return {x, y, ShiftCoordinate(x, ParseCoordinate(tokens, i + 2)),
            ShiftCoordinate(y, ParseCoordinate(tokens, i + 3))};
}

}  // namespace diagram
