/*
 * Implements the three simple kinds of sheet object: labels and ports, text notes, and dashed
 * rectangles. A label derives its stub, symbol and hit area from a position and an orientation,
 * while a note has no position of its own and lives entirely in its tag's offset. Each tag points
 * back to the object that carries it, so the constructors, copying ones included, must set the
 * owner. Editing steps change logical coordinates; the context turns them into device units only
 * for drawing and bounding rectangles.
 */
#include "diagram/SimpleObjects.h"

#include "platform/gdc/GDC.h"

namespace diagram {

namespace {

// Logical units. The symbol's near edge lies at 125 - 25 = 100, exactly where the stub ends, so
// changing one of the three values opens a gap or an overlap.
constexpr int StubLength = 100;
constexpr int SymbolDistance = 125;
constexpr int SymbolHalfSide = 25;

// The point moved by distance in the orientation (0 up, 1 right, 2 down, 3 left).
Point Toward(Point p, int orientation, int distance)
{
    switch (orientation) {
    case 0:
        return {p.x, ShiftCoordinate(p.y, -distance)};
    case 1:
        return {ShiftCoordinate(p.x, distance), p.y};
    case 2:
        return {p.x, ShiftCoordinate(p.y, distance)};
    case 3:
        return {ShiftCoordinate(p.x, -distance), p.y};
    // Any other orientation leaves the point where it is, which makes the stub zero units long.
    default:
        return p;
    }
}

Point Shifted(Point p, Point offset) { return {ShiftCoordinate(p.x, offset.x), ShiftCoordinate(p.y, offset.y)}; }

}  // namespace

// Labels and ports

CDNodeLabel::CDNodeLabel(const std::string& name, bool port)
    : m_nameTag(name.empty() ? NamePlaceholder : name), m_port(port)
{
    m_nameTag.SetOwner(this);
}

CDNodeLabel::CDNodeLabel(bool port, Point position, int orientation)
    : m_position{ClampCoordinate(position.x), ClampCoordinate(position.y)}, m_orientation(orientation),
      m_nameTag(NamePlaceholder), m_port(port)
{
    m_nameTag.SetOwner(this);
    ResetTagPosition();
}

CDNodeLabel::CDNodeLabel(const CDNodeLabel& source)
    : CDSelectable(source), IDTaggable(source), m_position(source.m_position), m_orientation(source.m_orientation),
      m_pin(source.m_pin), m_nameTag(source.m_nameTag), m_port(source.m_port)
{
    // The copied tag still names the source as its owner; without this line it would be placed by
    // the source's anchor.
    m_nameTag.SetOwner(this);
}

Point CDNodeLabel::GetEndPoint() const { return Toward(m_position, m_orientation, StubLength); }

Rect CDNodeLabel::GetSymbolRect() const
{
    const Point c = Toward(m_position, m_orientation, SymbolDistance);
    return {c.x - SymbolHalfSide, c.y - SymbolHalfSide, c.x + SymbolHalfSide, c.y + SymbolHalfSide};
}

void CDNodeLabel::ResetTagPosition()
{
    // Offsets run from the position, not from the symbol. Whatever offset the tag had before is
    // overwritten.
    switch (m_orientation) {
    case 2:
        m_nameTag.SetOffset({50, 50});
        break;
    case 3:
        m_nameTag.SetOffset({-150, -150});
        break;
    default:
        m_nameTag.SetOffset({50, -150});
        break;
    }
}

void CDNodeLabel::Draw(gdc::CGDC& g, const CDContext& context, bool highlight, const TagSelection* tags) const
{
    const int kind = highlight ? gdc::DiagramSelected : gdc::DiagramSubmodel;
    const gdc::Pen old = g.SelectPen(ElementPen(g, context, kind));
    const Rect square = context.ToDeviceRect(GetSymbolRect());
    // A port is filled and a label is an outlined ellipse. The fill takes the colour of the
    // selected pen, so it has to happen before the old pen is put back.
    if (m_port)
        g.FillRect(square, g.GetPenColor());
    else
        g.DrawEllipse(square);
    g.SelectPen(old);
    m_pin.Draw(g, context, m_position, GetEndPoint(), highlight);
    m_nameTag.Draw(g, context, highlight || Contains(tags, &m_nameTag));
}

void CDNodeLabel::MoveBy(Point offset) { m_position = Shifted(m_position, offset); }

void CDNodeLabel::Mirror(const Rect& r, bool horizontal)
{
    m_position = MirrorPoint(m_position, r, horizontal);
    // A mirror reverses only the orientations along its own axis. A horizontal one turns 1 into 3
    // (1 + 2) and 3 into 1 (5 % 4) but leaves 0 and 2; a vertical one does the opposite.
    if (horizontal == (m_orientation % 2 == 1))
        m_orientation = (m_orientation + 2) % 4;
    ResetTagPosition();
}

void CDNodeLabel::Rotate(const Rect& r)
{
    m_position = RotatePoint(m_position, r);
    m_orientation = (m_orientation + 1) % 4;
    ResetTagPosition();
}

Rect CDNodeLabel::GetBoundingRect(gdc::CGDC& g, const CDContext& context) const
{
    Rect r = context.ToDeviceRect(GetSymbolRect());
    if (m_nameTag.IsVisible())
        r = UnionRect(r, m_nameTag.GetRect(g, context));
    return r;
}

Rect CDNodeLabel::GetBodyRect() const
{
    const Point end = GetEndPoint();
    // The end point reflected through the position, so the body reaches 100 units both ways.
    // Position (300, 200) with orientation 1 has its end at (400, 200) and back at (200, 200). The
    // doubling is done in 64 bits so that it cannot overflow before the clamp.
    const Point back{ClampCoordinate(2 * std::int64_t{m_position.x} - end.x),
                     ClampCoordinate(2 * std::int64_t{m_position.y} - end.y)};
    Rect r = NormalizedRect({back.x, back.y, end.x, end.y});
    // The stub is a straight line, so one extent is zero; one unit is added to keep the rectangle
    // from being empty. The example above becomes 200 wide and 1 high.
    if (r.Width() == 0)
        ++r.right;
    if (r.Height() == 0)
        ++r.bottom;
    return r;
}

std::unique_ptr<CDSelectable> CDNodeLabel::Clone() const { return std::make_unique<CDNodeLabel>(*this); }

// Text notes

CDTextNote::CDTextNote(const std::string& text) : m_textTag(text.empty() ? NamePlaceholder : text)
{
    m_textTag.SetOwner(this);
}

CDTextNote::CDTextNote(const CDTextNote& source) : CDSelectable(source), IDTaggable(source), m_textTag(source.m_textTag)
{
    // As for labels, the copied tag would otherwise keep pointing to the source note.
    m_textTag.SetOwner(this);
}

void CDTextNote::Draw(gdc::CGDC& g, const CDContext& context, bool highlight) const
{
    m_textTag.Draw(g, context, highlight);
}

// The anchor is fixed at the origin, so moving the note means moving its tag's offset.
void CDTextNote::MoveBy(Point offset) { m_textTag.SetOffset(Shifted(m_textTag.GetOffset(), offset)); }

void CDTextNote::Mirror(const Rect& r, bool horizontal)
{
    m_textTag.SetOffset(MirrorPoint(m_textTag.GetOffset(), r, horizontal));
}

void CDTextNote::Rotate(const Rect& r) { m_textTag.SetOffset(RotatePoint(m_textTag.GetOffset(), r)); }

Rect CDTextNote::GetBoundingRect(gdc::CGDC& g, const CDContext& context) const
{
    return m_textTag.GetRect(g, context);
}

Rect CDTextNote::GetBodyRect() const
{
    const Point p = GetPosition();
    // A nominal 100 by 100 square from the position, whatever the text: its real extent is known
    // only with a device, which this method does not get.
    return {p.x, p.y, ShiftCoordinate(p.x, 100), ShiftCoordinate(p.y, 100)};
}

std::unique_ptr<CDSelectable> CDTextNote::Clone() const { return std::make_unique<CDTextNote>(*this); }

// Rectangles

void CDRectangle::Draw(gdc::CGDC& g, const CDContext& context, bool highlight) const
{
    const gdc::Pen old = g.SelectPen(
        ElementPen(g, context, highlight ? gdc::DiagramSelected : gdc::DiagramRectangle, gdc::PenStyle::Dash));
    g.DrawRectangle(context.ToDeviceRect(m_rect));
    g.SelectPen(old);
}

void CDRectangle::MoveBy(Point offset)
{
    m_rect = {ShiftCoordinate(m_rect.left, offset.x), ShiftCoordinate(m_rect.top, offset.y),
              ShiftCoordinate(m_rect.right, offset.x), ShiftCoordinate(m_rect.bottom, offset.y)};
}

Rect CDRectangle::GetBoundingRect(gdc::CGDC& g, const CDContext& context) const
{
    return NormalizedRect(context.ToDeviceRect(m_rect)).Inflated(ElementPenWidth(g, context, gdc::DiagramJunction));
}

std::unique_ptr<CDSelectable> CDRectangle::Clone() const { return std::make_unique<CDRectangle>(*this); }

}  // namespace diagram
