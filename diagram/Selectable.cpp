/*
 * Gives the objects of a sheet their shared behaviour: letting go of junction nodes, listing pins,
 * and storing, placing and drawing their text tags. Detach and CollectConnections work through the
 * virtual pin accessors, so a derived class supplies only its pins and node holders. A tag keeps
 * an offset and finds its place from its owner's anchor at each call, so it follows the owner
 * without being told.
 */
#include "diagram/Selectable.h"

#include <ostream>
#include <stdexcept>

#include "diagram/Diagram.h"
#include "diagram/DrawingPrimitives.h"
#include "platform/gdc/GDC.h"

namespace diagram {

bool Contains(const Selection* selection, const CDSelectable* object)
{
    // The set is keyed by non-const pointers; the cast serves the lookup only and nothing is
    // changed through it.
    return selection && selection->count(const_cast<CDSelectable*>(object)) != 0;
}

bool Contains(const TagSelection* selection, const CDTag* tag)
{
    return selection && selection->count(const_cast<CDTag*>(tag)) != 0;
}

void CDSelectable::Detach(CDDiagram& diagram, bool remove)
{
    for (int i = 0; i < GetPinCount(); ++i) {
        // A reference to the object's own holder, so the assignment of null below clears the link
        // itself and not a copy.
        CDNode*& node = GetPinConnection(i);
        if (node)
            node->RemoveLink(GetPin(i));
        node = nullptr;
    }
    // Has to come last: the removal destroys this object, so no member may be touched afterwards.
    if (remove)
        diagram.Remove(this);
}

CDNode*& CDSelectable::GetPinConnection(int)
{
    throw std::logic_error("CDSelectable::GetPinConnection on an object without pins");
}

void CDSelectable::CollectConnections(ConnectableSet& connections)
{
    for (int i = 0; i < GetPinCount(); ++i)
        connections.insert(GetPin(i));
}

CDTag::CDTag(std::string text) : m_text(WithoutDoubleQuotes(std::move(text))) {}

void CDTag::SetText(std::string text) { m_text = WithoutDoubleQuotes(std::move(text)); }

void CDTag::Write(std::string& out) const
{
    AppendQuoted(out, m_text);
    out += m_visible ? " 1 " : " 0 ";
    AppendPoint(out, m_offset);
}

void CDTag::Read(const std::vector<std::string>& fields, std::size_t first)
{
    // With first = 2 at least six fields are needed, the last being field 5.
    if (fields.size() < first + 4)
        return;
    SetText(fields[first]);
    m_visible = fields[first + 1] == "1";
    // Kept as written, on the grid or not: a drawing read and saved without
    // an edit is the same file, and its tags stay where they were drawn.
    m_offset = {ParseCoordinate(fields, first + 2), ParseCoordinate(fields, first + 3)};
}

Size CDTag::GetTextSize(gdc::CGDC& g) const { return g.GetTextExtent(m_text); }

Point CDTag::GetPosition() const
{
    // Without an owner the offset itself is the position.
    const Point anchor = m_owner ? m_owner->GetAnchor() : Point{0, 0};
    return {ShiftCoordinate(anchor.x, m_offset.x), ShiftCoordinate(anchor.y, m_offset.y)};
}

Rect CDTag::GetRect(gdc::CGDC& g, const CDContext& context) const
{
    const Point topLeft = context.ToDevicePoint(GetPosition());
    const Size size = GetTextSize(g);
    return {topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy};
}

void CDTag::Draw(gdc::CGDC& g, const CDContext& context, bool highlight) const
{
    if (!m_visible)
        return;
    const gdc::ColorRef old =
        g.SetTextColor(context.GetMapper().MapColor(highlight ? gdc::DiagramSelected : gdc::DiagramText));
    const Point topLeft = context.ToDevicePoint(GetPosition());
    g.TextOut(topLeft.x, topLeft.y, m_text);
    g.SetTextColor(old);
}

int ElementPenWidth(const gdc::CGDC& g, const CDContext& context, int kind)
{
    return g.GetPenWidth(context.GetMapper().MapPenWidth(kind));
}

gdc::Pen ElementPen(const gdc::CGDC& g, const CDContext& context, int kind, gdc::PenStyle style)
{
    return gdc::Pen{style, ElementPenWidth(g, context, kind), context.GetMapper().MapColor(kind)};
}

}  // namespace diagram
