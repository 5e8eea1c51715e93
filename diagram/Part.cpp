/*
 * Places a library symbol in a diagram and works out where its body, pins and tags lie. Symbol
 * geometry is first oriented by quarter turns and the mirror flag, then shifted by the position;
 * GetPinSides and ResetTagPositions stop before the shift, because tag offsets count from the
 * position. Mirror and Rotate change position and orientation first and place the tags last. The
 * symbol is held by reference count: the constructors take a reference and the destructor gives it
 * back.
 */
#include "diagram/Part.h"

#include "utils/StringUtils.h"

namespace diagram {

namespace {

// Element types that never form a series chain.
const char* const UnchainedTypes[] = {"C", "G", "J", "FJ", nullptr};

bool IsUnchained(const CDPart& part) { return utils::FindInList(part.GetSymbol().GetType(), UnchainedTypes) >= 0; }

Rect Shifted(const Rect& r, Point by)
{
    return {ShiftCoordinate(r.left, by.x), ShiftCoordinate(r.top, by.y), ShiftCoordinate(r.right, by.x),
            ShiftCoordinate(r.bottom, by.y)};
}

}  // namespace

CDPart::CDPart(CDSymbol* symbol, const std::string& diagramPath)
    : m_nameTag(symbol->GetShortcut() + NamePlaceholder), m_symbol(symbol)
{
    BindSubmodelPoles(diagramPath);
    // Pin i belongs to symbol pin i, so both lists must keep the same length.
    m_pins = std::vector<CDPin>(symbol->GetPins().size());
    // Taken after the binding and the allocation, since an exception there skips the destructor
    // and with it the Release.
    m_symbol->AddRef();
    m_nameTag.SetOwner(this);
    m_valueTag.SetOwner(this);
    m_nameTag.SetVisible(symbol->HasType());
    m_valueTag.SetVisible(symbol->HasValue());
}

CDPart::CDPart(const CDPart& source)
    : CDSelectable(source), IDTaggable(source), m_nameTag(source.m_nameTag), m_valueTag(source.m_valueTag),
      m_symbol(source.m_symbol), m_pins(source.m_pins), m_poleOrder(source.m_poleOrder),
      m_position(source.m_position), m_mirrored(source.m_mirrored), m_orientation(source.m_orientation),
      m_error(source.m_error), m_bindingMessage(source.m_bindingMessage)
{
    m_symbol->AddRef();
    // The copied tags must name this part as their owner, not the source, which may be destroyed
    // first.
    m_nameTag.SetOwner(this);
    m_valueTag.SetOwner(this);
}

CDPart::~CDPart() { m_symbol->Release(); }

void CDPart::ReplaceSymbol(CDSymbol* symbol, CDDiagram& diagram)
{
    if (!symbol)
        return;
    if (symbol->GetPins().size() != m_pins.size()) {
        // The nodes must let go of the old pins before the vector is replaced, because the
        // addresses given out by GetPin end there.
        Detach(diagram, false);
        m_pins = std::vector<CDPin>(symbol->GetPins().size());
    }
    m_symbol->Release();
    m_symbol = symbol;
}

void CDPart::SetPosition(Point position) { m_position = {ClampCoordinate(position.x), ClampCoordinate(position.y)}; }

Point CDPart::Placed(Point p) const
{
    const Point o = Oriented(p);
    return {ShiftCoordinate(m_position.x, o.x), ShiftCoordinate(m_position.y, o.y)};
}

Rect CDPart::PlacedPinRect(int pin) const
{
    // An index out of range, a negative one included, throws std::out_of_range.
    const CDSymbolPin& symbolPin = m_symbol->GetPins().at(static_cast<std::size_t>(pin));
    const Point a = Oriented(symbolPin.start);
    const Point b = Oriented(symbolPin.connection);
    // A turn or a mirroring can swap the ends of the line, so the corners are put in order before
    // the shift.
    return Shifted(NormalizedRect({a.x, a.y, b.x, b.y}), m_position);
}

Rect CDPart::GetPinRect(int pin) const { return PlacedPinRect(pin); }

Point CDPart::GetPinPosition(int pin) const
{
    return Placed(m_symbol->GetPins().at(static_cast<std::size_t>(pin)).connection);
}

int CDPart::GetPinSides() const
{
    const Rect body = OrientRect(m_symbol->GetBorder(), m_orientation, m_mirrored, true);
    int sides = 0;
    for (const CDSymbolPin& pin : m_symbol->GetPins()) {
        const Point p = Oriented(pin.connection);
        // The comparisons are strict: a connection point on the border counts for no side, and one
        // beyond a corner sets two bits.
        if (p.x < body.left)
            sides |= 1;
        if (p.x > body.right)
            sides |= 2;
        if (p.y < body.top)
            sides |= 4;
        if (p.y > body.bottom)
            sides |= 8;
    }
    return sides;
}

void CDPart::ResetTagPositions()
{
    const Rect b = OrientRect(m_symbol->GetBorder(), m_orientation, m_mirrored, true);
    const int sides = GetPinSides();
    if (!(sides & (4 | 8))) {
        m_nameTag.SetOffset({b.left, b.top - 125});
        m_valueTag.SetOffset({b.left, b.bottom + 25});
    } else if (sides & 2) {
        // Pins on the right too: the tags keep right of the body but move above its top and below
        // its bottom.
        m_nameTag.SetOffset({b.right + 25, b.top - 125});
        m_valueTag.SetOffset({b.right + 25, b.bottom + 25});
    } else {
        // The right side is free, so both tags stack there. For a body from (-50, -100) to (50,
        // 100) the name goes to (75, -100) and the value to (75, 0).
        m_nameTag.SetOffset({b.right + 25, b.top});
        m_valueTag.SetOffset({b.right + 25, b.top + 100});
    }
}

bool CDPart::IsInsideRect(const Rect& r) const
{
    const Rect body = GetBodyRect();
    return PointInRect(r, {body.left, body.top}) && PointInRect(r, {body.right, body.bottom});
}

const CDPart* CDPart::FindSeriesNeighbour(const std::string& name, const NodePartMap* nodes) const
{
    if (name.empty() || !nodes || IsUnchained(*this) || m_pins.size() != 2)
        return nullptr;
    const CDPart* result = nullptr;
    for (const CDPin& pin : m_pins) {
        if (!pin.GetNode())
            continue;
        const auto entry = nodes->find(pin.GetNode()->GetName());
        if (entry == nodes->end() || entry->second.size() != 2)
            continue;
        const std::vector<const CDPart*>& parts = entry->second;
        // Parts are compared by address, so the map must list this very object and not a copy.
        if (parts[0] != this && parts[1] != this)
            continue;
        const CDPart* other = parts[0] == this ? parts[1] : parts[0];
        // A part with both pins on one node can be listed there twice, which makes other this part
        // itself. When both pins lead to a match, the second pin's wins.
        if (other != this && utils::EqualsNoCase(other->GetName(), name) && !IsUnchained(*other))
            result = other;
    }
    return result;
}

void CDPart::Draw(gdc::CGDC& g, const CDContext& context, bool highlight, const TagSelection* tags) const
{
    m_symbol->Draw(g, context, m_position, m_orientation, m_mirrored, highlight);
    m_nameTag.Draw(g, context, highlight || Contains(tags, &m_nameTag));
    m_valueTag.Draw(g, context, highlight || Contains(tags, &m_valueTag));
}

void CDPart::MoveBy(Point offset)
{
    m_position = {ShiftCoordinate(m_position.x, offset.x), ShiftCoordinate(m_position.y, offset.y)};
}

void CDPart::Mirror(const Rect& r, bool horizontal)
{
    m_position = MirrorPoint(m_position, r, horizontal);
    // The flag alone mirrors across one axis; the other axis needs a half turn as well. From
    // orientation 0 a horizontal mirroring keeps 0, and a vertical one gives 2.
    if (horizontal == (m_orientation % 2 == 1))
        m_orientation = (m_orientation + 2) % 4;
    m_mirrored = !m_mirrored;
    // Runs last because it reads the new orientation and flag; earlier tag offsets are replaced.
    ResetTagPositions();
}

void CDPart::Rotate(const Rect& r)
{
    m_position = RotatePoint(m_position, r);
    m_orientation = (m_orientation + 1) % 4;
    ResetTagPositions();
}

Rect CDPart::GetBoundingRect(gdc::CGDC& g, const CDContext& context) const
{
    Rect r = GetBodyRect();
    for (int i = 0; i < GetSymbolPinCount(); ++i) {
        Rect pin = PlacedPinRect(i);
        // A straight pin line has no width or no height, so it is widened by one unit to give the
        // union a rectangle with some area.
        if (pin.Width() == 0)
            ++pin.right;
        if (pin.Height() == 0)
            ++pin.bottom;
        r = UnionRect(r, pin);
    }
    // Body and pins are united in diagram coordinates; the tag rectangles join only after the
    // conversion, in device coordinates.
    r = context.ToDeviceRect(r);
    if (m_nameTag.IsVisible())
        r = UnionRect(r, m_nameTag.GetRect(g, context));
    if (m_valueTag.IsVisible())
        r = UnionRect(r, m_valueTag.GetRect(g, context));
    return r;
}

Rect CDPart::GetBodyRect() const
{
    return Shifted(OrientRect(m_symbol->GetBorder(), m_orientation, m_mirrored, true), m_position);
}

std::unique_ptr<CDSelectable> CDPart::Clone() const { return std::make_unique<CDPart>(*this); }

}  // namespace diagram
