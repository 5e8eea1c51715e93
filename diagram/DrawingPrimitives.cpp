/*
 * Implements the shapes that make up a symbol's picture: drawing, hit testing, dragging by
 * handles, and writing and reading their library lines. Shapes keep coordinates relative to the
 * part; drawing turns and mirrors them, adds the part's position and only then converts to device
 * units. Hit tests, containment and handles work on the unturned, part-relative coordinates. The
 * reader at the end accepts the keywords and the field order that the Write methods produce, so
 * the two must change together. A text depends on call order, because its box comes from the size
 * that the last Draw stored.
 */
#include "diagram/DrawingPrimitives.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <ostream>

#include "platform/gdc/GDC.h"
#include "utils/Convert.h"

namespace diagram {

namespace {

// Given to the segment distance helpers, which return this value without further work for a point
// more than 1000 units outside a segment's bounding box.
constexpr double HitLimit = 1000;

// Turns and mirrors a part-relative point about the part's origin, then moves it to the part's
// position.
Point Place(Point position, Point q, int orientation, bool mirrored)
{
    const Point offset = OrientOffset(q, orientation, mirrored);
    return {position.x + offset.x, position.y + offset.y};
}

Point Moved(Point p, int dx, int dy) { return {ShiftCoordinate(p.x, dx), ShiftCoordinate(p.y, dy)}; }

// The remainder of a negative number is negative in C++, so 4 is added before the second modulo:
// -1 gives 3.
int Quarter(long long turns) { return static_cast<int>(((turns % 4) + 4) % 4); }

}  // namespace

std::string WithoutDoubleQuotes(std::string text)
{
    std::replace(text.begin(), text.end(), '"', '\'');
    return text;
}

// Rectangle

void CDPRectangle::Draw(gdc::CGDC& g, const CDContext& context, Point position, int orientation, bool mirrored) const
{
    // A turn can swap the corners, so the result is normalised: (0, 0, 10, 20) turned once becomes
    // (0, 0, -20, 10) and then (-20, 0, 0, 10).
    Rect r = OrientRect(m_rect, orientation, mirrored, true);
    r = {position.x + r.left, position.y + r.top, position.x + r.right, position.y + r.bottom};
    const Rect device = context.ToDeviceRect(r);
    if (m_filled)
        g.FillRect(device, g.GetPenColor());
    else
        g.DrawRectangle(device);
}

void CDPRectangle::Write(std::ostream& out) const
{
    // The rectangle is stored as left, top, width and height, which is what ParseRect expects;
    // WriteRect would write two corners instead.
    out << (m_filled ? "fillrect " : "rect ") << RectToText(m_rect);
}

void CDPRectangle::Offset(int dx, int dy)
{
    m_rect = {ShiftCoordinate(m_rect.left, dx), ShiftCoordinate(m_rect.top, dy), ShiftCoordinate(m_rect.right, dx),
              ShiftCoordinate(m_rect.bottom, dy)};
}

// Inside a filled rectangle the distance is 0; for an outline it is the distance to the nearest
// edge.
int CDPRectangle::GetDistance(Point p) const { return RoundHalfUp(PointToRectDistance(m_rect, m_filled, p, HitLimit)); }

bool CDPRectangle::IsInsideRect(const Rect& r) const
{
    // PointInRect leaves out the right and bottom edges, so a rectangle that reaches r.right or
    // r.bottom does not count as inside.
    return PointInRect(r, {m_rect.left, m_rect.top}) && PointInRect(r, {m_rect.right, m_rect.bottom});
}

Point CDPRectangle::GetHandle(int index) const
{
    switch (index) {
    case 0:
        return {m_rect.left, m_rect.top};
    case 1:
        return {m_rect.left, m_rect.bottom};
    case 2:
        return {m_rect.right, m_rect.top};
    case 3:
        return {m_rect.right, m_rect.bottom};
    default:
        return {0, 0};
    }
}

void CDPRectangle::SetHandle(Point p, int index)
{
    // The edges are not reordered when a corner is dragged past the opposite one, so the dragged
    // handle keeps its index.
    switch (index) {
    case 0:
        m_rect.left = p.x, m_rect.top = p.y;
        break;
    case 1:
        m_rect.left = p.x, m_rect.bottom = p.y;
        break;
    case 2:
        m_rect.right = p.x, m_rect.top = p.y;
        break;
    case 3:
        m_rect.right = p.x, m_rect.bottom = p.y;
        break;
    default:
        break;
    }
}

// Circle

void CDPCircle::Draw(gdc::CGDC& g, const CDContext& context, Point position, int orientation, bool mirrored) const
{
    const Point centre = context.ToDevicePoint(Place(position, m_centre, orientation, mirrored));
    // A turn or mirroring leaves the radius alone, so only the centre goes through Place.
    const int radius = context.ToDeviceLength(m_radius);
    if (m_filled)
        g.FillCircle(centre, radius, g.GetPenColor());
    else
        g.DrawCircle(centre, radius, -1, gdc::CurrentPenColor);
}

void CDPCircle::Write(std::ostream& out) const
{
    out << (m_filled ? "fillcircle" : "circle") << ' ';
    WritePoint(out, m_centre);
    out.put(' ');
    WriteInt(out, m_radius);
}

void CDPCircle::Offset(int dx, int dy) { m_centre = Moved(m_centre, dx, dy); }

// Measures to the rim, except inside a filled circle. With radius 10, a point 4 from the centre is
// 6 away from an outline and 0 from a filled circle.
int CDPCircle::GetDistance(Point p) const
{
    const int d = RoundHalfUp(Distance(p, m_centre));
    if (m_filled && d < m_radius)
        return 0;
    return RoundHalfUp(std::fabs(static_cast<double>(d) - m_radius));
}

bool CDPCircle::IsInsideRect(const Rect& r) const
{
    // Computed in 64 bits so that adding the radius to the centre cannot overflow.
    const long long x = m_centre.x, y = m_centre.y, radius = m_radius;
    return x - radius >= r.left && x + radius <= r.right && y - radius >= r.top && y + radius <= r.bottom;
}

// The handle sits on the rim straight to the right of the centre, whatever the index.
Point CDPCircle::GetHandle(int) const { return {ShiftCoordinate(m_centre.x, m_radius), m_centre.y}; }

// Arc

void CDPArc::Draw(gdc::CGDC& g, const CDContext& context, Point position, int orientation, bool mirrored) const
{
    long long start = m_start;
    // Mirroring turns an angle a into 180 - a and reverses the direction of travel, so the
    // mirrored end becomes the new start and the sweep stays as it is. An arc from 0 over 90
    // degrees becomes one from 90 over 90.
    if (mirrored)
        start = NormalizeDegrees(180LL - m_sweep - m_start);
    const Point centre = context.ToDevicePoint(Place(position, m_centre, orientation, mirrored));
    // Angles grow counterclockwise while the orientation turns clockwise, hence 90 degrees are
    // taken off per quarter turn. The start handed over can be negative.
    g.DrawArcAround(centre, context.ToDeviceLength(m_radius), static_cast<int>(start - 90LL * orientation), m_sweep, -1,
                    gdc::CurrentPenColor);
}

void CDPArc::Write(std::ostream& out) const
{
    out << "arc ";
    WritePoint(out, m_centre);
    // Radius, start and sweep follow the centre in the order in which the reader takes them.
    for (const int value : {m_radius, m_start, m_sweep}) {
        out.put(' ');
        WriteInt(out, value);
    }
}

void CDPArc::Offset(int dx, int dy) { m_centre = Moved(m_centre, dx, dy); }

Point CDPArc::PointAt(double degrees) const
{
    const double radians = degrees * std::numbers::pi / 180.0;
    // Y grows downwards but angles run counterclockwise, so the sine is subtracted: radius 10 at
    // 90 degrees gives a point 10 above the centre.
    return {ClampCoordinate(static_cast<long long>(m_centre.x) + RoundHalfUp(m_radius * std::cos(radians))),
            ClampCoordinate(static_cast<long long>(m_centre.y) - RoundHalfUp(m_radius * std::sin(radians)))};
}

Point CDPArc::GetHandle(int index) const
{
    // Held as doubles so that half of an odd sweep keeps its fraction: 45 gives 22.5.
    const double start = m_start;
    const double sweep = m_sweep;
    if (index == 0)
        return PointAt(start + sweep / 2);
    if (index == 2)
        return PointAt(start + sweep);
    // Index 1 and any index other than 0 and 2 give the start.
    return PointAt(start);
}

// Where the point's direction from the centre lies within the sweep, the nearest spot is on the
// rim at that angle; elsewhere it is one of the two ends.
int CDPArc::GetDistance(Point p) const
{
    const int d = RoundHalfUp(Distance(p, m_centre));
    // With no radius both ends fall on the centre, so the distance to it is the answer.
    if (m_radius == 0)
        return d;
    const Point v{ClampCoordinate(static_cast<long long>(p.x) - m_centre.x),
                  ClampCoordinate(static_cast<long long>(p.y) - m_centre.y)};
    const int angle = VectorAngleDegrees(v);
    // The difference is how far counterclockwise the point lies from the start. With start 270 and
    // sweep 180, a point at 10 degrees gives -260, normalised to 100, and so lies on the arc.
    if (m_sweep >= NormalizeDegrees(static_cast<long long>(angle) - m_start))
        return RoundHalfUp(std::fabs(static_cast<double>(d) - m_radius));
    return std::min(RoundHalfUp(Distance(p, GetHandle(1))), RoundHalfUp(Distance(p, GetHandle(2))));
}

// An arc reaches furthest left, right, up or down either at an end or where it crosses an axis
// through its centre, so checking those points covers the whole curve.
bool CDPArc::IsInsideRect(const Rect& r) const
{
    if (!PointInRect(r, GetHandle(1)) || !PointInRect(r, GetHandle(2)))
        return false;
    // In the order of their angles 0, 90, 180 and 270, which the loop computes as 90 * i.
    const Point extremes[4] = {{ShiftCoordinate(m_centre.x, m_radius), m_centre.y},
                               {m_centre.x, ShiftCoordinate(m_centre.y, -static_cast<long long>(m_radius))},
                               {ShiftCoordinate(m_centre.x, -static_cast<long long>(m_radius)), m_centre.y},
                               {m_centre.x, ShiftCoordinate(m_centre.y, m_radius)}};
    for (int i = 0; i < 4; ++i)
        if (NormalizeDegrees(90LL * i - m_start) <= m_sweep && !PointInRect(r, extremes[i]))
            return false;
    return true;
}

void CDPArc::SetHandleValue(int value, int index)
{
    switch (index) {
    case 0:
        m_radius = ClampCoordinate(value);
        break;
    case 1:
        // The end is the old start plus the old sweep, so this must run before m_start is
        // overwritten. Start 30 and sweep 60 with a new start of 50 leave a sweep of 40. A start
        // dragged onto the end gives 0, not 360.
        m_sweep = NormalizeDegrees(static_cast<long long>(m_sweep) + m_start - value);
        m_start = value;
        break;
    case 2:
        m_sweep = NormalizeDegrees(static_cast<long long>(value) - m_start);
        break;
    default:
        break;
    }
}

// Text

CDPText::CDPText(Point anchor, int orientation, std::string text, bool fixed)
    : m_anchor(anchor), m_orientation(orientation), m_text(WithoutDoubleQuotes(std::move(text))), m_fixed(fixed)
{
}

void CDPText::SetText(std::string text) { m_text = WithoutDoubleQuotes(std::move(text)); }

std::unique_ptr<CDDrawingPrimitive> CDPText::Clone() const
{
    // Goes through the constructor rather than copying the object, which leaves the stored size
    // out.
    return std::make_unique<CDPText>(m_anchor, m_orientation, m_text, m_fixed);
}

// Centres the text on its placed anchor and stores its size for Box. Mirroring moves the anchor
// but does not flip the lettering.
void CDPText::Draw(gdc::CGDC& g, const CDContext& context, Point position, int orientation, bool mirrored) const
{
    const Point anchor = context.ToDevicePoint(Place(position, m_anchor, orientation, mirrored));
    gdc::Size size = g.GetTextExtent(m_text);
    // Summed in 64 bits because the stored orientation can be any int; Quarter brings it to 0..3.
    const int d = Quarter(m_fixed ? m_orientation : static_cast<long long>(m_orientation) + orientation);
    // The extent is measured for unturned text, so an odd quarter turn exchanges width and height.
    if (d % 2 == 1)
        std::swap(size.cx, size.cy);
    // Hit tests, containment and the handle read this size. Step 1 keeps it in whole logical units
    // without coarser snapping.
    m_size = context.ToLogicalSize(size, 1);
    // The start corner of the text moves round the box with the turn: left top, right top, right
    // bottom, left bottom for 0 to 3. With the anchor at (100, 100) and a 40 by 10 text turned
    // once, the box is 10 by 40 and the text starts at (105, 80).
    const int x = (d == 0 || d == 3) ? anchor.x - size.cx / 2 : anchor.x + size.cx / 2;
    const int y = (d == 0 || d == 1) ? anchor.y - size.cy / 2 : anchor.y + size.cy / 2;
    g.TextOutRotated(x, y, d, m_text);
}

void CDPText::Write(std::ostream& out) const
{
    out << "text ";
    WritePoint(out, m_anchor);
    out.put(' ');
    WriteInt(out, m_orientation);
    out << (m_fixed ? " 1 " : " 0 ");
    // The reader wants exactly six tokens, so the quoted text has to come back as a single one.
    WriteQuoted(out, m_text);
}

void CDPText::Offset(int dx, int dy) { m_anchor = Moved(m_anchor, dx, dy); }

Rect CDPText::Box() const
{
    // Integer halves: a width of 41 gives a box 40 wide.
    const int halfWidth = m_size.cx / 2;
    const int halfHeight = m_size.cy / 2;
    return {ShiftCoordinate(m_anchor.x, -static_cast<long long>(halfWidth)),
            ShiftCoordinate(m_anchor.y, -static_cast<long long>(halfHeight)), ShiftCoordinate(m_anchor.x, halfWidth),
            ShiftCoordinate(m_anchor.y, halfHeight)};
}

// Treated as filled, so a point anywhere within the box is at distance 0. Before the first Draw
// the box is just the anchor.
int CDPText::GetDistance(Point p) const { return RoundHalfUp(PointToRectDistance(Box(), true, p, HitLimit)); }

bool CDPText::IsInsideRect(const Rect& r) const
{
    const Rect box = Box();
    return PointInRect(r, {box.left, box.top}) && PointInRect(r, {box.right, box.bottom});
}

Point CDPText::GetHandle(int) const
{
    const Rect box = Box();
    switch (Quarter(m_orientation)) {
    case 1:
        return {box.left, box.bottom};
    case 2:
        return {box.left, box.top};
    case 3:
        return {box.right, box.top};
    default:
        return {box.right, box.bottom};
    }
}

// Polyline

void CDPPolyline::Draw(gdc::CGDC& g, const CDContext& context, Point position, int orientation, bool mirrored) const
{
    if (m_points.empty())
        return;
    auto device = [&](Point p) { return context.ToDevicePoint(Place(position, p, orientation, mirrored)); };
    // A closed figure needs three points; with fewer it is drawn as an open line, without a path
    // or filling.
    const bool path = m_closed && m_points.size() >= 3;
    if (path)
        g.BeginPath();
    g.MoveToPoint(device(m_points.front()));
    for (std::size_t i = 1; i < m_points.size(); ++i)
        g.LineToPoint(device(m_points[i]));
    if (!path)
        return;
    // Adds the closing edge explicitly before the path ends, since the points do not repeat the
    // first one.
    g.LineToPoint(device(m_points.front()));
    g.EndPath();
    if (m_filled)
        g.StrokeAndFillPath();
    else
        g.StrokePath();
}

void CDPPolyline::Write(std::ostream& out) const
{
    // The filled flag matters only for closed figures. A primitive read from a "line" is written
    // as a "polyline" of two points.
    out << (!m_closed ? "polyline" : m_filled ? "fillpolygon" : "polygon");
    for (const Point& p : m_points) {
        out.put(' ');
        WritePoint(out, p);
    }
}

void CDPPolyline::Offset(int dx, int dy)
{
    for (Point& p : m_points)
        p = Moved(p, dx, dy);
}

int CDPPolyline::GetDistance(Point p) const
{
    // Without a segment there is nothing to hit, so the largest int keeps it behind every
    // measurable primitive.
    if (m_points.size() < 2)
        return INT_MAX;
    int best = INT_MAX;
    // Measures to the edges only, also when the polygon is filled. Written as i + 1 < size to
    // avoid subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < m_points.size(); ++i)
        best = std::min(best, RoundHalfUp(PointToSegmentDistance(m_points[i], m_points[i + 1], p, HitLimit)));
    // The closing edge counts under the same condition under which Draw draws it.
    if (m_closed && m_points.size() >= 3)
        best = std::min(best, RoundHalfUp(PointToSegmentDistance(m_points.front(), m_points.back(), p, HitLimit)));
    return best;
}

bool CDPPolyline::IsInsideRect(const Rect& r) const
{
    // A rectangle is convex, so with every point inside the edges are inside too. With no points
    // the answer is true.
    return std::all_of(m_points.begin(), m_points.end(), [&](Point p) { return PointInRect(r, p); });
}

Point CDPPolyline::GetHandle(int index) const
{
    if (index < 0 || index >= GetHandleCount())
        return {0, 0};
    return m_points[static_cast<std::size_t>(index)];
}

void CDPPolyline::SetHandle(Point p, int index)
{
    if (index >= 0 && index < GetHandleCount())
        m_points[static_cast<std::size_t>(index)] = p;
}

// Reading

std::unique_ptr<CDDrawingPrimitive> CreateDrawingPrimitive(const std::vector<std::string>& tokens)
{
    if (tokens.empty())
        return nullptr;
    const std::string& keyword = tokens[0];
    // The counts checked below include the keyword itself.
    const std::size_t count = tokens.size();
    if (keyword == "line") {
        if (count != 5)
            return nullptr;
        return std::make_unique<CDPPolyline>(ParsePoint(tokens, 1), ParsePoint(tokens, 3));
    }
    if (keyword == "polyline" || keyword == "polygon" || keyword == "fillpolygon") {
        // Keyword plus coordinate pairs makes an odd count, and two points are the least: 5 and 7
        // tokens pass, 6 is refused.
        if (count < 5 || count % 2 == 0)
            return nullptr;
        // The constructor that takes a bool makes a closed figure, the default one an open line.
        auto polyline = keyword == "polyline" ? std::make_unique<CDPPolyline>()
                                              : std::make_unique<CDPPolyline>(keyword == "fillpolygon");
        polyline->GetPoints().reserve((count - 1) / 2);
        for (std::size_t i = 1; i + 1 < count; i += 2)
            polyline->GetPoints().push_back(ParsePoint(tokens, i));
        return polyline;
    }
    if (keyword == "rect" || keyword == "fillrect") {
        if (count != 5)
            return nullptr;
        return std::make_unique<CDPRectangle>(ParseRect(tokens, 1), keyword == "fillrect");
    }
    if (keyword == "circle" || keyword == "fillcircle") {
        if (count != 4)
            return nullptr;
        return std::make_unique<CDPCircle>(ParsePoint(tokens, 1), ParseCoordinate(tokens, 3), keyword == "fillcircle");
    }
    if (keyword == "arc") {
        if (count != 6)
            return nullptr;
        int start = ParseCoordinate(tokens, 4);
        int sweep = ParseCoordinate(tokens, 5);
        // A negative sweep runs clockwise; it is turned into the same arc taken from its other
        // end. Start 90 with sweep -30 becomes start 60 with sweep 30. The start has to be moved
        // before the sweep changes sign.
        if (sweep < 0) {
            start = NormalizeDegrees(static_cast<long long>(start) + sweep);
            sweep = NormalizeDegrees(-static_cast<long long>(sweep));
        }
        return std::make_unique<CDPArc>(ParsePoint(tokens, 1), ParseCoordinate(tokens, 3), start, sweep);
    }
    if (keyword == "quadrant") {
        if (count != 5)
            return nullptr;
        // An arc with its sweep set to 90 degrees, so it is written back under the keyword "arc".
        return std::make_unique<CDPArc>(ParsePoint(tokens, 1), ParseCoordinate(tokens, 3), ParseCoordinate(tokens, 4),
                                        90);
    }
    if (keyword == "text") {
        if (count != 6)
            return nullptr;
        // The orientation is kept as read, since Quarter reduces it where it is used. Any flag
        // other than "1" means not fixed.
        return std::make_unique<CDPText>(ParsePoint(tokens, 1), utils::StringToInt(tokens[3]), tokens[5],
                                         tokens[4] == "1");
    }
    return nullptr;
}

}  // namespace diagram
