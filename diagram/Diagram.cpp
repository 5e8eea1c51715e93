/*
 * Keeps the objects of a sheet, their junction nodes and two indexes, one of nodes by position and
 * one of connectors by the points inside them, in step while objects are added, copied, moved,
 * searched and drawn. An object is stored first and its pins are linked after: each pin position
 * is clamped and looked up, and a node is made where none stands. Making a node cuts the
 * connectors that run through its point, and a cut adds a connector in turn. Ends take rising
 * numbers from one counter when first linked, so the order of linking is part of the result.
 */
#include "diagram/Diagram.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "platform/gdc/GDC.h"

namespace diagram {

namespace {

constexpr gdc::ColorRef MarkerPenColor = gdc::Rgb(255, 0, 0);
constexpr gdc::ColorRef MarkerFillColor = gdc::Rgb(255, 255, 0);
// The reach of a rectangle's outline for hit tests, in device units.
constexpr int BorderReach = 3;

// The comparisons are strict, so rectangles that only share an edge do not meet: with spans 0 to
// 10 and 10 to 20, the test 10 < 10 fails.
bool Intersects(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// ASCII upper case, the folding of the name comparisons.
std::string FoldCase(std::string text)
{
    // Works byte by byte and without the locale, so bytes outside a to z, those of multibyte
    // characters included, pass unchanged.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

// The nodes and their index are copied before the objects, because linking a pin needs the node to
// be there. The objects then follow list by list, and each copy is linked before the next list
// begins.
CDDiagram::CDDiagram(const CDDiagram& source, const Selection& selection, const TagSelection& tags,
                     const CDNode* current, Selection& selectionCopy, TagSelection& tagsCopy, CDNode*& currentCopy)
    : m_submodel(source.m_submodel), m_title(source.m_title)
{
    // Only the position goes over. A node's links name ends in the source, so LinkPin records the
    // copy's own ends afresh. The mirror turns a source node's address into that of its copy.
    const ObjectList<CDNode>::Mirror nodeCopy =
        m_nodes.CopyLayout(source.m_nodes, [](const CDNode& node) { return CDNode(node.GetPosition()); });
    m_nodeIndex.CopyEntries(source.m_nodeIndex);
    // Where every position holds one node, a pin's node in the source, when
    // it stands at the pin, is the node that the search by position finds.
    const bool nodesUnique = !source.m_nodeIndex.HasSharedPositions();
    // Tag sets hold addresses, so a chosen tag is translated to the tag at the same place in the
    // copied object.
    const auto carryTag = [&](const CDTag& from, CDTag& to) {
        if (Contains(&tags, &from))
            tagsCopy.insert(&to);
    };
    // Carries one object's selection and tags over, then links its pins. The object and its copy
    // are passed as a pair because the sets know objects by address only.
    const auto linkCopy = [&](const auto& object, auto& copy, auto&& carryTags) {
        if (Contains(&selection, &object))
            selectionCopy.insert(&copy);
        carryTags(object, copy);
        for (int i = 0; i < copy.GetPinCount(); ++i) {
            const Point p = ClampPoint(copy.GetPinPosition(i));
            // Read only: the source's pin holder is not changed.
            const CDNode* held = const_cast<std::decay_t<decltype(object)>&>(object).GetPinConnection(i);
            // The short way needs a node that still stands at the pin's clamped position. A pin
            // whose node was moved away, or that has none, falls through to the search, which may
            // make a node and so cut connectors.
            CDNode* node = nodesUnique && held && held->GetPosition() == p ? nodeCopy(held) : nullptr;
            LinkPin(copy, i, node ? node : GetOrCreateNode(p, true));
        }
    };
    const auto copyList = [&](const auto& from, auto& to, auto&& carryTags) {
        for (const auto& object : from)
            linkCopy(object, to.Append(object), carryTags);
    };
    const auto noTags = [](const auto&, auto&) {};
    copyList(source.m_parts, m_parts, [&](const CDPart& from, CDPart& to) {
        carryTag(from.GetNameTag(), to.GetNameTag());
        carryTag(from.GetValueTag(), to.GetValueTag());
    });
    // When every link ends on its nodes, linking finds no node to make and
    // so cuts nothing: the connectors may then stand at their source's
    // places with the trees of the index of links copied as they are, rather
    // than built again. They are linked after the parts either way, so the
    // ends are numbered alike.
    const bool linksOnNodes =
        nodesUnique && std::all_of(source.m_connectors.begin(), source.m_connectors.end(), [](const CDConnector& c) {
            for (int i = 0; i < 2; ++i)
                if (!c.GetNode(i) || c.GetNode(i)->GetPosition() != ClampPoint(c.GetPoint(i)))
                    return false;
            return true;
        });
    if (linksOnNodes) {
        const ObjectList<CDConnector>::Mirror connectorCopy = m_connectors.CopyLayout(
            source.m_connectors, [](const CDConnector& connector) { return CDConnector(connector); });
        m_linkIndex.CopyTrees(source.m_linkIndex, source.m_connectors, connectorCopy);
        // The trees are already in place here, so this pass only links the ends and carries the
        // selection over; the connectors must not be added to the index a second time.
        for (const CDConnector& object : source.m_connectors)
            linkCopy(object, *connectorCopy.Live(&object), noTags);
    } else {
        // The loop walks the source's list, so connectors that cuts append to the copy on the way
        // are not copied again. Each copy enters the index before the next is linked, so a node
        // made for a later pin can still cut it.
        for (const CDConnector& object : source.m_connectors) {
            CDConnector& copy = m_connectors.Append(object);
            m_linkIndex.Add(&copy, m_connectors.GetSequence(&copy));
            linkCopy(object, copy, noTags);
        }
    }
    copyList(source.m_busEntries, m_busEntries,
             [&](const CDBusEntry& from, CDBusEntry& to) { carryTag(from.GetNameTag(), to.GetNameTag()); });
    copyList(source.m_labels, m_labels,
             [&](const CDNodeLabel& from, CDNodeLabel& to) { carryTag(from.GetNameTag(), to.GetNameTag()); });
    copyList(source.m_textNotes, m_textNotes, noTags);
    copyList(source.m_rectangles, m_rectangles, noTags);
    currentCopy = current ? FindNodeExact(current->GetPosition()) : nullptr;
}

// The body runs while the connectors still exist; the members go afterwards, in reverse order of
// declaration, so the lists are destroyed before the indexes.
CDDiagram::~CDDiagram()
{
    // The whole index goes: connectors need not leave it one by one.
    for (CDConnector& connector : m_connectors)
        connector.m_index = nullptr;
}

// The kind an object reports picks the list and the cast confirms that its type agrees. A mismatch
// throws before anything is appended.
template <class T>
T& CDDiagram::Store(const CDSelectable& object, ObjectList<T>& list)
{
    const T* typed = dynamic_cast<const T*>(&object);
    if (!typed)
        throw std::runtime_error("Error in CDDiagram::Insert");
    return list.Append(*typed);
}

// The object given is only read. Its copy is stored first and connected last, because the nodes
// must record the address of the stored copy and not that of the argument.
CDSelectable* CDDiagram::Insert(const CDSelectable& object)
{
    CDSelectable* stored = nullptr;
    switch (object.GetKind()) {
    case KindPart:
        stored = &Store(object, m_parts);
        break;
    case KindConnector: {
        CDConnector& connector = Store(object, m_connectors);
        // The sequence is the connector's place in the list, by which CutConnectorsAt walks the
        // index in list order.
        m_linkIndex.Add(&connector, m_connectors.GetSequence(&connector));
        stored = &connector;
        break;
    }
    case KindBusEntry:
        stored = &Store(object, m_busEntries);
        break;
    case KindLabel:
        stored = &Store(object, m_labels);
        break;
    case KindTextNote:
        stored = &Store(object, m_textNotes);
        break;
    case KindRectangle:
        stored = &Store(object, m_rectangles);
        break;
    default:
        throw std::runtime_error("Error in CDDiagram::Insert");
    }
    ConnectPins(*stored);
    return stored;
}

// The kind is read through the pointer before a list is asked, so the object must still be alive,
// and the pointer must not be used once it is erased. An unknown kind is passed over, where Insert
// throws.
void CDDiagram::Remove(CDSelectable* object)
{
    switch (object->GetKind()) {
    case KindPart:
        m_parts.Erase(dynamic_cast<CDPart*>(object));
        break;
    case KindConnector:
        // The connector leaves the index of links as it is destroyed.
        m_connectors.Erase(dynamic_cast<CDConnector*>(object));
        break;
    case KindBusEntry:
        m_busEntries.Erase(dynamic_cast<CDBusEntry*>(object));
        break;
    case KindLabel:
        m_labels.Erase(dynamic_cast<CDNodeLabel*>(object));
        break;
    case KindTextNote:
        m_textNotes.Erase(dynamic_cast<CDTextNote*>(object));
        break;
    case KindRectangle:
        m_rectangles.Erase(dynamic_cast<CDRectangle*>(object));
        break;
    default:
        break;
    }
}

// Zero stands for not yet numbered, which is why the counter starts at 1. An end linked again
// keeps the number it has.
void CDDiagram::Number(IDConnectable* end)
{
    if (end->m_creationNumber == 0)
        end->m_creationNumber = m_nextEndNumber++;
}

void CDDiagram::ConnectPins(CDSelectable& object)
{
    // All searches of a batch come first: they are independent, so their
    // cache misses in a large index overlap. A node found stays the first at
    // its point (nodes are only appended); a point found empty is searched
    // again, as a node made meanwhile may stand there.
    constexpr int Batch = 8;
    const int count = object.GetPinCount();
    for (int first = 0; first < count; first += Batch) {
        // The last batch may be short: 20 pins are taken as 8, 8 and 4.
        const int n = std::min(Batch, count - first);
        Point points[Batch];
        CDNode* found[Batch];
        for (int i = 0; i < n; ++i) {
            points[i] = ClampPoint(object.GetPinPosition(first + i));
            found[i] = FindNodeExact(points[i]);
        }
        // When two pins share an empty point, the first makes the node and the repeated search
        // gives the same node to the second, so they are joined rather than left on two nodes.
        for (int i = 0; i < n; ++i)
            LinkPin(object, first + i, found[i] ? found[i] : GetOrCreateNode(points[i], true));
    }
}

// Records the link on both sides, the node in the pin and the end in the node. A node that the pin
// was on before is not told, so it must have been unlinked already.
void CDDiagram::LinkPin(CDSelectable& object, int pin, CDNode* node)
{
    object.GetPinConnection(pin) = node;
    IDConnectable* end = object.GetPin(pin);
    Number(end);
    node->AddLink(end);
}

// Makes and indexes the node but cuts nothing; GetOrCreateNode and AddBusEntry call
// CutConnectorsAt right after it.
CDNode* CDDiagram::AppendNode(Point p)
{
    CDNode& node = m_nodes.Append(p);
    m_nodeIndex.Add(&node);
    return &node;
}

// Each node must be given once, as a second mention would shift it twice. Nothing is cut or joined
// at the new places.
void CDDiagram::MoveNodes(const std::vector<CDNode*>& nodes, Point offset)
{
    // All leave the index first: a node moving onto one that moves on too
    // must not find its place taken.
    for (CDNode* node : nodes)
        m_nodeIndex.Remove(node);
    // The position changes only while the node is out of the index, which files nodes by it.
    for (CDNode* node : nodes) {
        node->m_position = {ShiftCoordinate(node->m_position.x, offset.x), ShiftCoordinate(node->m_position.y, offset.y)};
        m_nodeIndex.Add(node);
    }
}

CDNode* CDDiagram::FindNodeExact(Point p) const { return m_nodeIndex.First(p); }

// Without lookup a second node can be made at an occupied point, which AddConnector uses for a
// connector of no length. Clamping comes before the search so that the point sought is the one
// that would be stored.
CDNode* CDDiagram::GetOrCreateNode(Point p, bool lookup)
{
    p = ClampPoint(p);
    if (lookup)
        if (CDNode* node = FindNodeExact(p))
            return node;
    CDNode* node = AppendNode(p);
    CutConnectorsAt(node);
    return node;
}

// The node must be in the index of positions already: AddConnector then finds a node at the point
// instead of making another, which would start cutting again.
void CDDiagram::CutConnectorsAt(CDNode* node)
{
    const Point p = node->GetPosition();
    // The walk in list order, connectors appended on the way included.
    std::uint64_t from = 0;
    std::uint64_t sequence = 0;
    while (CDConnector* connector = m_linkIndex.FirstContainingFrom(p, from, &sequence)) {
        // The walk moves on before the test below, so a connector that is skipped is not found
        // again and again.
        from = sequence + 1;
        CDNode* end0 = connector->GetNode(0);
        CDNode* end1 = connector->GetNode(1);
        // A link moved off its nodes may have its end-1 node here: cutting it
        // would make a link from the point to itself and cut again, endlessly.
        if (!end0 || !end1 || end1->GetPosition() == p)
            continue;
        // The old connector keeps its address and its end 0, and the new one takes over the far
        // part. A link from (0,0) to (100,0) cut at (40,0) becomes (0,0) to (40,0), with a new
        // link from (40,0) to (100,0).
        AddConnector(p, end1->GetPosition());
        connector->SetEnds(end0, node);
    }
}

// Only the two end points are matched with nodes. A node that the new connector passes over on its
// way does not cut it here.
CDConnector* CDDiagram::AddConnector(Point from, Point to, Selection* selection)
{
    from = ClampPoint(from);
    to = ClampPoint(to);
    // Both searches first, so that their cache misses overlap (see ConnectPins).
    CDNode* foundFrom = FindNodeExact(from);
    CDNode* foundTo = to != from ? FindNodeExact(to) : nullptr;
    CDNode* a = foundFrom ? foundFrom : GetOrCreateNode(from, true);
    // For equal points the lookup is switched off, or the search would return the node of the
    // first end and both ends would sit on one node.
    CDNode* b = foundTo ? foundTo : GetOrCreateNode(to, to != from);
    // Appended only after both nodes exist, so connectors split off while making them come earlier
    // in the list.
    CDConnector& connector = m_connectors.Append();
    connector.m_nodes[0] = a;
    connector.m_nodes[1] = b;
    connector.m_points[0] = a->GetPosition();
    connector.m_points[1] = b->GetPosition();
    // Indexed once the points are set, as the index answers by the connector's geometry.
    m_linkIndex.Add(&connector, m_connectors.GetSequence(&connector));
    Number(&connector);
    a->AddLink(&connector);
    b->AddLink(&connector);
    if (selection) {
        selection->clear();
        selection->insert(&connector);
    }
    return &connector;
}

CDBusEntry* CDDiagram::AddBusEntry(Point from, Point to, Selection* selection)
{
    from = ClampPoint(from);
    to = ClampPoint(to);
    // Compared after clamping, so two different points beyond the range that clamp to one place
    // also give null. Nothing has been changed by then.
    if (from == to)
        return nullptr;
    CDBusEntry& entry = m_busEntries.Append();
    CDNode* nodes[2];
    const Point points[2] = {from, to};
    for (int i = 0; i < 2; ++i) {
        nodes[i] = FindNodeExact(points[i]);
        // The same steps as a lookup through GetOrCreateNode. The cut concerns connectors only:
        // bus entries are not in the index of links and are never split by a node.
        if (!nodes[i]) {
            nodes[i] = AppendNode(points[i]);
            CutConnectorsAt(nodes[i]);
        }
    }
    entry.m_nodes[0] = nodes[0];
    entry.m_nodes[1] = nodes[1];
    entry.m_points[0] = from;
    entry.m_points[1] = to;
    Number(&entry);
    nodes[0]->AddLink(&entry);
    nodes[1]->AddLink(&entry);
    if (selection) {
        selection->clear();
        selection->insert(&entry);
    }
    return &entry;
}

void CDDiagram::AddMarker(const Rect& rect, std::string message) { m_markers.push_back({rect, std::move(message)}); }

// Gives the first node in list order within reach, not the nearest. The squares are taken in
// double, where large coordinates cannot overflow an int. The limit itself is left out: with a
// tolerance of 5, an offset of (3,4) gives 25 and misses, while (3,3) gives 18 and hits.
CDNode* CDDiagram::FindNodeAt(Point p, int tolerance) const
{
    const double limit = static_cast<double>(tolerance) * tolerance;
    for (const CDNode& node : m_nodes) {
        const double dx = static_cast<double>(node.GetPosition().x) - p.x;
        const double dy = static_cast<double>(node.GetPosition().y) - p.y;
        if (dx * dx + dy * dy < limit)
            return const_cast<CDNode*>(&node);
    }
    return nullptr;
}

// The search runs on after a hit because Draw paints connectors in list order, so the last match
// is the one painted on top.
CDConnector* CDDiagram::FindConnectorAt(Point p, int tolerance) const
{
    const CDConnector* found = nullptr;
    for (const CDConnector& connector : m_connectors)
        if (PointToSegmentDistance(connector.GetPoint(0), connector.GetPoint(1), p, tolerance) < tolerance)
            found = &connector;
    return const_cast<CDConnector*>(found);
}

CDBusEntry* CDDiagram::FindBusEntryAt(Point p, int tolerance) const
{
    const CDBusEntry* found = nullptr;
    for (const CDBusEntry& entry : m_busEntries)
        if (PointToSegmentDistance(entry.GetPoint(0), entry.GetPoint(1), p, tolerance) < tolerance)
            found = &entry;
    return const_cast<CDBusEntry*>(found);
}

CDNodeLabel* CDDiagram::FindLabelAt(Point p, int tolerance) const
{
    const CDNodeLabel* found = nullptr;
    for (const CDNodeLabel& label : m_labels)
        if (PointToSegmentDistance(label.GetPosition(), label.GetEndPoint(), p, tolerance) < tolerance)
            found = &label;
    return const_cast<CDNodeLabel*>(found);
}

CDPart* CDDiagram::FindPartAt(Point p) const
{
    for (const CDPart& part : m_parts)
        if (PointInRect(part.GetBodyRect(), p))
            return const_cast<CDPart*>(&part);
    return nullptr;
}

// Widened pin rectangles may overlap. The first in part and pin order then wins, even when another
// pin is nearer.
CDPart* CDDiagram::FindPinAt(Point p, int tolerance, int& pin) const
{
    for (const CDPart& part : m_parts)
        for (int i = 0; i < part.GetSymbolPinCount(); ++i)
            if (PointInRect(part.GetPinRect(i).Inflated(tolerance), p)) {
                pin = i;
                return const_cast<CDPart*>(&part);
            }
    pin = -1;
    return nullptr;
}

CDTextNote* CDDiagram::FindTextNoteAt(Point p, gdc::CGDC& g, const CDContext& context) const
{
    // The note's rectangle is measured in device units and turned back into logical ones, the
    // units of the point.
    for (const CDTextNote& note : m_textNotes)
        if (PointInRect(context.ToLogicalRect(note.GetBoundingRect(g, context), 1), p))
            return const_cast<CDTextNote*>(&note);
    return nullptr;
}

CDRectangle* CDDiagram::FindRectangleBorderAt(Point p, const CDContext& context) const
{
    // The reach is converted so that the outline is equally easy to hit on screen at any scale.
    const int reach = context.ToLogicalLength(BorderReach, 1);
    for (const CDRectangle& rectangle : m_rectangles) {
        const Rect body = rectangle.GetBodyRect();
        // The hit area is a ring, inside the widened body but outside the narrowed one. For a body
        // from 0 to 100 and a reach of 3, halfway down, x hits from -3 to 2 and from 97 to 102.
        if (PointInRect(body.Inflated(reach), p) && !PointInRect(body.Inflated(-reach), p))
            return const_cast<CDRectangle*>(&rectangle);
    }
    return nullptr;
}

CDTag* CDDiagram::FindTagAt(Point p, const CDContext& context, gdc::CGDC& g) const
{
    // A tag's position is the top left corner of its text. Hidden tags are refused before the text
    // is measured.
    const auto hit = [&](const CDTag& tag) {
        if (!tag.IsVisible())
            return false;
        const Point at = tag.GetPosition();
        const Size size = context.ToLogicalSize(tag.GetTextSize(g), 0);
        return PointInRect({at.x, at.y, ShiftCoordinate(at.x, size.cx), ShiftCoordinate(at.y, size.cy)}, p);
    };
    for (const CDPart& part : m_parts) {
        if (hit(part.GetNameTag()))
            return const_cast<CDTag*>(&part.GetNameTag());
        if (hit(part.GetValueTag()))
            return const_cast<CDTag*>(&part.GetValueTag());
    }
    for (const CDNodeLabel& label : m_labels)
        if (hit(label.GetNameTag()))
            return const_cast<CDTag*>(&label.GetNameTag());
    for (const CDBusEntry& entry : m_busEntries)
        if (hit(entry.GetNameTag()))
            return const_cast<CDTag*>(&entry.GetNameTag());
    return nullptr;
}

// Steps through both lists together until the other's rectangle is met by address, so its third
// gives the third here. Null comes back when this list is shorter or the rectangle is not in the
// other diagram.
CDRectangle* CDDiagram::FindCorrespondingRectangle(const CDDiagram& other, const CDRectangle* rectangle) const
{
    auto mine = m_rectangles.begin();
    for (const CDRectangle& theirs : other.m_rectangles) {
        if (mine == m_rectangles.end())
            return nullptr;
        if (&theirs == rectangle)
            return const_cast<CDRectangle*>(&*mine);
        ++mine;
    }
    return nullptr;
}

Rect CDDiagram::GetBoundingRect(gdc::CGDC& g, const CDContext& context, const Selection* set, bool restrict,
                                const ReadProgress& progress) const
{
    bool any = false;
    Rect result;
    const std::size_t count = m_parts.size() + m_connectors.size() + m_busEntries.size() + m_labels.size() +
                              m_textNotes.size() + m_rectangles.size();
    // Progress is told after every 4096 objects, counted whether or not they are in the set: 10000
    // objects give 40 and then 81 percent, and a smaller sheet than 4096 gives no call. The
    // division is reached only from an object, so the count is not zero there.
    std::size_t done = 0;
    const auto take = [&](const CDSelectable& object) {
        // Each text is measured once: a large sheet takes a while.
        if (progress && (++done & 0xFFF) == 0 && !progress(static_cast<int>(done * 100 / count)))
            throw read_cancelled();
        if (restrict && !Contains(set, &object))
            return;
        const Rect r = object.GetBoundingRect(g, context);
        // The first rectangle is taken as it is, so the starting value of the result does not
        // widen the union.
        result = any ? UnionRect(result, r) : r;
        any = true;
    };
    for (const CDPart& part : m_parts)
        take(part);
    for (const CDConnector& connector : m_connectors)
        take(connector);
    for (const CDBusEntry& entry : m_busEntries)
        take(entry);
    for (const CDNodeLabel& label : m_labels)
        take(label);
    for (const CDTextNote& note : m_textNotes)
        take(note);
    for (const CDRectangle& rectangle : m_rectangles)
        take(rectangle);
    return any ? result : Rect{0, 0, 10, 10};
}

// The order of painting is the order of layers: markers lie beneath everything, nodes on top.
// Markers and nodes are not held back by onlySelected; the nodes are given the ends of the
// selected objects instead.
void CDDiagram::Draw(gdc::CGDC& g, const CDContext& context, const Selection* selection, const TagSelection* tags,
                     bool onlySelected, const Rect* clip) const
{
    if (!g.IsPrinting() && !m_markers.empty()) {
        const gdc::Pen old = g.SelectPen(gdc::Pen{gdc::PenStyle::Solid, 1, MarkerPenColor});
        for (const DiagramMarker& marker : m_markers) {
            // For the clip test the corners are put in order and one unit is added around, so the
            // outline counts as part of the marker.
            const Rect r = context.ToDeviceRect(marker.rect);
            if (clip && !Intersects(*clip, NormalizedRect(r).Inflated(1)))
                continue;
            g.FillRect(r, MarkerFillColor);
            g.DrawRectangle(r);
        }
        g.SelectPen(old);
    }
    ConnectableSet selectedEnds;
    const ConnectableSet* ends = nullptr;
    if (selection && onlySelected) {
        for (CDSelectable* object : *selection)
            object->CollectConnections(selectedEnds);
        ends = &selectedEnds;
    }
    // Whether to draw an object, and whether it is highlighted.
    const auto shown = [&](const CDSelectable& object, bool& highlight) {
        // The highlight is written on every call, so the variable shared by the loops below holds
        // the right value for each object drawn. The selection is asked first, which spares
        // measuring objects that will not be shown.
        highlight = Contains(selection, &object);
        if (onlySelected && !highlight)
            return false;
        return !clip || Intersects(*clip, object.GetBoundingRect(g, context));
    };
    bool highlight = false;
    for (const CDPart& part : m_parts)
        if (shown(part, highlight))
            part.Draw(g, context, highlight, tags);
    for (const CDNodeLabel& label : m_labels)
        if (shown(label, highlight))
            label.Draw(g, context, highlight, tags);
    // Connecting leaves links in line order, which does not follow memory:
    // the link some places ahead and its first node are fetched while this
    // one is drawn.
    auto ahead = m_connectors.begin();
    // A list shorter than eight leaves this at the end at once. Otherwise it moves one place with
    // each connector, and it affects only speed, not what is drawn.
    for (int i = 0; i < 8 && ahead != m_connectors.end(); ++i)
        ++ahead;
    for (const CDConnector& connector : m_connectors) {
        if (ahead != m_connectors.end()) {
            if (const CDNode* node = ahead->GetNode(0))
                __builtin_prefetch(node);
            ++ahead;
        }
        if (shown(connector, highlight))
            connector.Draw(g, context, highlight);
    }
    for (const CDBusEntry& entry : m_busEntries)
        if (shown(entry, highlight))
            entry.Draw(g, context, highlight, tags);
    for (const CDTextNote& note : m_textNotes)
        if (shown(note, highlight))
            note.Draw(g, context, highlight);
    for (const CDRectangle& rectangle : m_rectangles)
        if (shown(rectangle, highlight))
            rectangle.Draw(g, context, highlight);
    for (const CDNode& node : m_nodes)
        if (!clip || Intersects(*clip, node.GetDrawnRect(g, context)))
            node.Draw(g, context, ends);
}

void CDDiagram::NumberPlaceholderNames()
{
    struct Named {
        std::string key;
        CDSelectable* object;
    };
    std::vector<Named> objects;
    objects.reserve(m_parts.size() + m_labels.size());
    for (CDPart& part : m_parts)
        objects.push_back({FoldCase(part.GetName()), &part});
    for (CDNodeLabel& label : m_labels)
        objects.push_back({FoldCase(label.GetName()), &label});
    // Writes each object's list place, parts before labels, over its earlier order index. It
    // settles ties below, as std::sort does not keep equal keys in order.
    for (std::size_t i = 0; i < objects.size(); ++i)
        objects[i].object->SetOrderIndex(static_cast<int>(i));
    std::sort(objects.begin(), objects.end(), [](const Named& a, const Named& b) {
        if (a.key != b.key)
            return a.key < b.key;
        return a.object->GetOrderIndex() < b.object->GetOrderIndex();
    });
    // A name is taken when an object bore it, folded, or a placeholder was
    // given it. A placeholder's own name ends in "??" and a given one in a
    // digit, so the sorted keys answer for the first kind without a node
    // per name, and only the few names given need a set.
    std::unordered_set<std::string> given;
    const auto taken = [&objects, &given](const std::string& candidate) {
        // The keys stay as they were before any renaming, so the vector remains sorted for this
        // search; new names are found through the set.
        const auto at = std::lower_bound(objects.begin(), objects.end(), candidate,
                                         [](const Named& named, const std::string& key) { return named.key < key; });
        return (at != objects.end() && at->key == candidate) || given.count(candidate) != 0;
    };
    // Per base, the number to try next: the names that a candidate could
    // meet (ending in a digit) only ever grow, so a number found taken stays
    // taken.
    std::unordered_map<std::string, unsigned long long> next;
    for (const Named& named : objects) {
        const std::string name = named.object->GetName();
        if (name.size() < 2 || name.compare(name.size() - 2, 2, "??") != 0)
            continue;
        const std::string base = name.substr(0, name.size() - 2);
        const std::string foldedBase = FoldCase(base);
        // The reference points into the map, so counting up also saves the start for the next
        // object with this base. An entry already there keeps its number.
        unsigned long long& n = next.try_emplace(foldedBase, 1).first->second;
        std::string candidate;
        for (;; ++n) {
            candidate = foldedBase + std::to_string(n);
            if (!taken(candidate))
                break;
        }
        named.object->SetName(base + std::to_string(n));
        given.insert(std::move(candidate));
        ++n;
    }
}

}  // namespace diagram
