/*
 * Draws and edits the wiring of a diagram: pins and connectors are ends that attach to nodes, and
 * a bus entry is a connector with a name tag and a wedge. Each attachment is held twice, as a node
 * pointer in the end and as an entry in the node's sorted list of ends, so ReplaceNode and SetEnds
 * change both sides together. A connector also has points of its own, and changes to them pass
 * through AssignPoints, which tells the index of links. Moving, mirroring or rotating a connector
 * alters these points alone and leaves its nodes where they were. Drawing maps logical points to
 * device points and puts the previous pen back afterwards.
 */
#include "diagram/Connector.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <utility>

#include "diagram/LinkIndex.h"
#include "platform/gdc/GDC.h"
#include "utils/StringUtils.h"

namespace diagram {

namespace {

constexpr gdc::ColorRef OpenEndColor = gdc::Rgb(85, 0, 0);
constexpr int OpenEndHalfSide = 4;
constexpr double WedgeLength = 75;
constexpr double WedgeDegrees = 20;

// The least diameter of a junction dot on the screen, in pixels, and its
// least size against the links it joins.
constexpr int JunctionLeastPixels = 7;
constexpr int JunctionLinkWidths = 4;

// The diameter of a junction dot: the device width of the Junction step; on
// PostScript (whose pens carry the step) the step's width in points, in the
// device's tenths of a point. Never less than four widths of a link, nor on
// the screen than a few pixels, so that a join is told from a crossing at
// every zoom and on paper.
int JunctionDiameter(const gdc::CGDC& g, const CDContext& context)
{
    const CDContext::CDVisualMapper& mapper = context.GetMapper();
    const int step = mapper.MapPenWidth(gdc::DiagramJunction);
    const int linkStep = mapper.MapPenWidth(gdc::DiagramLink);
    if (g.IsPostscript()) {
        const auto points = [](int s) {
            // The clamp keeps the step inside the table. A width of 0.5 points becomes 5 tenths.
            return static_cast<int>(utils::Round(gdc::PrintPenWidthTable[gdc::ClampPenWidthStep(s)] * 10));
        };
        // With a link of 5 tenths the dot is at least 20 across; the inner floor of 1 keeps it at
        // 4 or more even when the link's width rounds to zero.
        return std::max(points(step), JunctionLinkWidths * std::max(points(linkStep), 1));
    }
    // A junction pen of 3 pixels and a link of 1 give max(3, 4) = 4, which the screen minimum then
    // raises to 7.
    const int diameter = std::max(g.GetPenWidth(step), JunctionLinkWidths * g.GetPenWidth(linkStep));
    return g.IsPrinting() ? diameter : std::max(diameter, JunctionLeastPixels);
}

Rect SpannedDeviceRect(const CDContext& context, Point a, Point b, int widen)
{
    const Point da = context.ToDevicePoint(a);
    const Point db = context.ToDevicePoint(b);
    return NormalizedRect({da.x, da.y, db.x, db.y}).Inflated(widen);
}

}  // namespace

// Pins

void CDPin::ReplaceNode(CDNode* oldNode, CDNode* newNode)
{
    // Either node may be null: a null newNode only detaches the pin, a null oldNode only attaches
    // it.
    if (oldNode)
        oldNode->RemoveLink(this);
    if (newNode)
        newNode->AddLink(this);
    m_node = newNode;
}

void CDPin::Draw(gdc::CGDC& g, const CDContext& context, Point start, Point end, bool highlight) const
{
    // Highlighting wins over the multilink style, and an unlinked pin gets the plain one.
    const int kind = highlight                          ? gdc::DiagramSelected
                     : m_node && m_node->IsMultilink() ? gdc::DiagramMultilinkPin
                                                        : gdc::DiagramPin;
    const gdc::Pen old = g.SelectPen(ElementPen(g, context, kind));
    g.MoveToPoint(context.ToDevicePoint(start));
    g.LineToPoint(context.ToDevicePoint(end));
    g.SelectPen(old);
}

// Attached ends

std::size_t AttachedEnds::count(const IDConnectable* end) const
{
    // The binary search relies on EndOrder, so an end's creation number must not change while it
    // is attached.
    const auto at = std::lower_bound(begin(), this->end(), end, EndOrder());
    return at != this->end() && *at == end ? 1 : 0;
}

AttachedEnds::AttachedEnds(const AttachedEnds& other) : m_size(other.m_size), m_capacity(other.m_capacity)
{
    // The capacity is copied along with the size because it alone decides, through OnHeap, which
    // member of the union is in use.
    if (other.OnHeap())
        m_heap = new IDConnectable*[m_capacity];
    std::copy(other.begin(), other.end(), Data());
}

// The default member initializers have already made this an empty in-place list, so the assignment
// finds no heap block to free.
AttachedEnds::AttachedEnds(AttachedEnds&& other) noexcept { *this = std::move(other); }

AttachedEnds& AttachedEnds::operator=(const AttachedEnds& other)
{
    // The copy is completed in a temporary before it is moved in, so a failed allocation leaves
    // this list unchanged.
    if (this != &other)
        *this = AttachedEnds(other);
    return *this;
}

AttachedEnds& AttachedEnds::operator=(AttachedEnds&& other) noexcept
{
    if (this == &other)
        return *this;
    if (OnHeap())
        delete[] m_heap;
    // A heap block changes owner without copying, while ends kept in place have to be copied one
    // by one.
    if (other.OnHeap())
        m_heap = other.m_heap;
    else
        std::copy(other.begin(), other.end(), m_inPlace);
    m_size = other.m_size;
    m_capacity = other.m_capacity;
    // Back at the in-place capacity, the source no longer counts as owner of the block, so its
    // destructor will not delete it a second time.
    other.m_size = 0;
    other.m_capacity = InPlace;
    return *this;
}

AttachedEnds::~AttachedEnds()
{
    if (OnHeap())
        delete[] m_heap;
}

void AttachedEnds::insert(IDConnectable* end)
{
    IDConnectable** first = Data();
    // An end linked as it is numbered comes last: looking at the last end
    // alone spares reading the others, which lie all over memory.
    IDConnectable** at = m_size == 0 || EndOrder()(first[m_size - 1], end)
                             ? first + m_size
                             : std::lower_bound(first, first + m_size, end, EndOrder());
    // An end is held once, however often it is added; a connector with both ends on one node
    // therefore counts as one end there.
    if (at != first + m_size && *at == end)
        return;
    if (m_size == m_capacity) {
        const std::uint32_t capacity = 2 * m_capacity;
        auto* grown = new IDConnectable*[capacity];
        // The new end's slot is left open during the copy. With ends numbered 2, 4, 6, 8 and a new
        // 5, 2 and 4 go to slots 0 and 1, 6 and 8 to slots 3 and 4, and 5 then fills slot 2 of the
        // 8.
        IDConnectable** moved = std::copy(first, at, grown);
        std::copy(at, first + m_size, moved + 1);
        if (OnHeap())
            delete[] m_heap;
        // Writing the pointer overwrites the in-place ends, which share its memory, so it must
        // come after both copies.
        m_heap = grown;
        m_capacity = capacity;
        at = moved;
    } else {
        std::move_backward(at, first + m_size, first + m_size + 1);
    }
    *at = end;
    ++m_size;
}

void AttachedEnds::erase(const IDConnectable* end)
{
    IDConnectable** first = Data();
    IDConnectable** at = std::lower_bound(first, first + m_size, end, EndOrder());
    // Removing an end that is not attached does nothing, which lets callers detach without
    // checking first.
    if (at == first + m_size || *at != end)
        return;
    std::move(at + 1, first + m_size, at);
    // The capacity stays as it is, so a list that has grown onto the heap remains there even when
    // few ends are left.
    --m_size;
}

// Nodes

CDNode::CDNode(Point position) : m_position(ClampPoint(position)) {}

bool CDNode::IsMultiJunction(const ConnectableSet* set) const
{
    if (!set)
        return m_ends.size() > 2;
    int count = 0;
    for (const IDConnectable* end : m_ends)
        if (set->count(end) && ++count > 2)
            return true;
    return false;
}

void CDNode::Draw(gdc::CGDC& g, const CDContext& context, const ConnectableSet* set) const
{
    const Point d = context.ToDevicePoint(m_position);
    // In print a single end draws nothing: it skips this branch and then fails the junction test.
    if (m_ends.size() == 1 && !g.IsPrinting()) {
        const gdc::Pen old = g.SelectPen(gdc::Pen{gdc::PenStyle::Solid, 1, OpenEndColor});
        g.DrawRectangle({d.x - OpenEndHalfSide, d.y - OpenEndHalfSide, d.x + OpenEndHalfSide, d.y + OpenEndHalfSide});
        g.SelectPen(old);
        return;
    }
    if (!IsMultiJunction(set))
        return;
    const int side = JunctionDiameter(g, context);
    // The far edges are computed from left and top, so an odd diameter is kept whole: 7 spans from
    // x - 3 to x + 4.
    const int left = d.x - side / 2;
    const int top = d.y - side / 2;
    g.FillEllipse({left, top, left + side, top + side}, context.GetMapper().MapColor(gdc::DiagramJunction));
}

Rect CDNode::GetDrawnRect(const gdc::CGDC& g, const CDContext& context) const
{
    const Point d = context.ToDevicePoint(m_position);
    // Takes the larger of the two shapes whatever the number of ends now. A dot of 7 gives max(5,
    // 4) = 5, one of 12 gives max(5, 7) = 7.
    const int reach = std::max(OpenEndHalfSide + 1, JunctionDiameter(g, context) / 2 + 1);
    return {d.x - reach, d.y - reach, d.x + reach + 1, d.y + reach + 1};
}

// Connectors

CDConnector::CDConnector(const CDConnector& source)
    : IDConnectable(source), CDSelectable(source), m_points{source.m_points[0], source.m_points[1]}
{
}

CDConnector::~CDConnector()
{
    // The index's tree runs through entries stored inside the connectors, so this one must be
    // taken out before its memory goes.
    if (m_index)
        m_index->Remove(this);
}

void CDConnector::AssignPoints(Point p0, Point p1)
{
    if (m_points[0] == p0 && m_points[1] == p1)
        return;
    m_points[0] = p0;
    m_points[1] = p1;
    // The index is told after the points have changed; the place the connector was filed under is
    // still in its m_indexEntry.
    if (m_index)
        m_index->Update(this);
}

void CDConnector::SetPoints(Point p0, Point p1) { AssignPoints(ClampPoint(p0), ClampPoint(p1)); }

void CDConnector::ReplaceNode(CDNode* oldNode, CDNode* newNode)
{
    if (oldNode)
        oldNode->RemoveLink(this);
    if (newNode)
        newNode->AddLink(this);
    // Both ends are replaced if both were on oldNode, and a null oldNode matches each unlinked
    // end. The points are not touched.
    for (CDNode*& node : m_nodes)
        if (node == oldNode)
            node = newNode;
}

void CDConnector::SetEnds(CDNode* a, CDNode* b)
{
    // Detaching comes before attaching: if a or b is already an end node, the reverse order would
    // remove it again. Neither a nor b may be null.
    for (CDNode* node : m_nodes)
        if (node)
            node->RemoveLink(this);
    m_nodes[0] = a;
    m_nodes[1] = b;
    AssignPoints(a->GetPosition(), b->GetPosition());
    a->AddLink(this);
    b->AddLink(this);
}

CDNode* CDConnector::GetOtherEnd(const CDNode* node) const { return node == m_nodes[0] ? m_nodes[1] : m_nodes[0]; }

bool CDConnector::ContainsPoint(Point p, bool ends) const { return PointOnSegment(p, m_points[0], m_points[1], ends); }

LineDirection CDConnector::GetDirection() const
{
    // The differences are taken in 64 bits, as those of two far-apart coordinates may not fit an
    // int.
    std::int64_t dx = std::int64_t{m_points[0].x} - m_points[1].x;
    std::int64_t dy = std::int64_t{m_points[0].y} - m_points[1].y;
    if (dx == 0)
        return {0, dy != 0 ? 1 : 0};
    if (dy == 0)
        return {1, 0};
    // Turning the sign makes the result independent of the order of the ends: (10, 20) to (4, 8)
    // gives (6, 12), the reverse gives (-6, -12), and both reduce to (1, 2).
    if (dx < 0) {
        dx = -dx;
        dy = -dy;
    }
    const std::int64_t divisor = std::gcd(dx, dy);
    return {dx / divisor, dy / divisor};
}

std::int64_t CDConnector::GetLineOffset() const
{
    const LineDirection d = GetDirection();
    // The value is equal for every point of one line, so direction and offset together identify
    // the line. For direction (1, 2), points (10, 20) and (4, 8) both give 0, while (4, 11) on a
    // parallel line gives 3.
    return m_points[0].y * d.x - m_points[0].x * d.y;
}

void CDConnector::NormalizeDirection()
{
    const Point p0 = m_points[0];
    const Point p1 = m_points[1];
    if (p1.x < p0.x || (p1.x == p0.x && p1.y < p0.y)) {
        // Nodes and points are swapped together so that each point still belongs to the node of
        // the same end.
        std::swap(m_nodes[0], m_nodes[1]);
        AssignPoints(p1, p0);
    }
}

bool ConnectorOrder(const CDConnector& a, const CDConnector& b)
{
    const LineDirection da = a.GetDirection();
    const LineDirection db = b.GetDirection();
    // Direction and offset come first, so sorting puts connectors of one line next to each other.
    // Equal keys compare false both ways, as a sort requires.
    const std::int64_t fa[] = {da.x, da.y, a.GetLineOffset(), a.GetPoint(0).x, a.GetPoint(0).y};
    const std::int64_t fb[] = {db.x, db.y, b.GetLineOffset(), b.GetPoint(0).x, b.GetPoint(0).y};
    for (int i = 0; i < 5; ++i)
        if (fa[i] != fb[i])
            return fa[i] > fb[i];
    return false;
}

void CDConnector::Draw(gdc::CGDC& g, const CDContext& context, bool highlight) const
{
    const int kind = highlight                                   ? gdc::DiagramSelected
                     : m_nodes[0] && m_nodes[0]->IsMultilink() ? gdc::DiagramMultilink
                                                                 : gdc::DiagramLink;
    const gdc::Pen old = g.SelectPen(ElementPen(g, context, kind));
    g.MoveToPoint(context.ToDevicePoint(m_points[0]));
    g.LineToPoint(context.ToDevicePoint(m_points[1]));
    g.SelectPen(old);
}

void CDConnector::MoveBy(Point offset)
{
    AssignPoints({ShiftCoordinate(m_points[0].x, offset.x), ShiftCoordinate(m_points[0].y, offset.y)},
                 {ShiftCoordinate(m_points[1].x, offset.x), ShiftCoordinate(m_points[1].y, offset.y)});
}

void CDConnector::Mirror(const Rect& r, bool horizontal)
{
    AssignPoints(MirrorPoint(m_points[0], r, horizontal), MirrorPoint(m_points[1], r, horizontal));
}

void CDConnector::Rotate(const Rect& r) { AssignPoints(RotatePoint(m_points[0], r), RotatePoint(m_points[1], r)); }

Rect CDConnector::GetBoundingRect(gdc::CGDC& g, const CDContext& context) const
{
    return SpannedDeviceRect(context, m_points[0], m_points[1], ElementPenWidth(g, context, gdc::DiagramJunction));
}

Rect CDConnector::GetBodyRect() const
{
    // A horizontal or vertical link would have no height or width, so it gets one unit: (10, 5) to
    // (30, 5) becomes 10, 5, 30, 6.
    Rect r{m_points[0].x, m_points[0].y, m_points[1].x, m_points[1].y};
    if (r.right == r.left)
        ++r.right;
    if (r.bottom == r.top)
        ++r.bottom;
    return r;
}

std::unique_ptr<CDSelectable> CDConnector::Clone() const { return std::make_unique<CDConnector>(*this); }

// Bus entries

CDBusEntry::CDBusEntry() { m_nameTag.SetOwner(this); }

CDBusEntry::CDBusEntry(const CDBusEntry& source) : CDConnector(source), IDTaggable(source), m_nameTag(source.m_nameTag)
{
    // The tag has to name the copy as its owner, not the entry it was copied from.
    m_nameTag.SetOwner(this);
}

Rect CDBusEntry::GetBoundingRect(gdc::CGDC& g, const CDContext& context) const
{
    const Rect line = CDConnector::GetBoundingRect(g, context);
    const Rect tag = m_nameTag.GetRect(g, context);
    return UnionRect(line, tag);
}

std::unique_ptr<CDSelectable> CDBusEntry::Clone() const { return std::make_unique<CDBusEntry>(*this); }

void CDBusEntry::Draw(gdc::CGDC& g, const CDContext& context, bool highlight, const TagSelection* tags) const
{
    const gdc::Pen old =
        g.SelectPen(ElementPen(g, context, highlight ? gdc::DiagramSelected : gdc::DiagramMultilinkEntry));
    const Point p0 = GetPoint(0);
    const Point p1 = GetPoint(1);
    const Point d0 = context.ToDevicePoint(p0);
    g.MoveToPoint(context.ToDevicePoint(p1));
    g.LineToPoint(d0);
    // An entry of no length has no direction to point the wedge in, so only the line call and the
    // tag remain.
    if (p0 != p1) {
        constexpr double radiansPerDegree = std::numbers::pi / 180;
        const double a = std::atan2(static_cast<double>(p1.y) - p0.y, static_cast<double>(p1.x) - p0.x);
        const double w = WedgeDegrees * radiansPerDegree;
        // The wedge is a right triangle on one side of the line, with its tip at end 0 and a long
        // side of 75. For a line running along positive x, the corners lie at offsets (70, 0) and
        // (70, 26), from 75 cos 20° and 75 sin 20°. Being in logical units, it scales with the
        // zoom.
        const double l = WedgeLength * std::cos(w);
        const Point pa{ShiftCoordinate(p0.x, RoundHalfUp(l * std::cos(a))),
                       ShiftCoordinate(p0.y, RoundHalfUp(l * std::sin(a)))};
        const Point pb{ShiftCoordinate(p0.x, RoundHalfUp(WedgeLength * std::cos(a + w))),
                       ShiftCoordinate(p0.y, RoundHalfUp(WedgeLength * std::sin(a + w)))};
        g.BeginPath();
        g.MoveToPoint(d0);
        g.LineToPoint(context.ToDevicePoint(pa));
        g.LineToPoint(context.ToDevicePoint(pb));
        g.LineToPoint(d0);
        g.EndPath();
        g.StrokeAndFillPath();
    }
    g.SelectPen(old);
    // The tag can be highlighted by itself, when it is selected without its entry.
    m_nameTag.Draw(g, context, highlight || Contains(tags, &m_nameTag));
}

}  // namespace diagram
