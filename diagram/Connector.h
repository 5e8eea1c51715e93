#pragma once

#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "diagram/Selectable.h"
#include "diagram/Symbol.h"

namespace diagram {

class CDNode;
class LinkIndex;

// A pin of a part or label: the end that links it to a node.
class CDPin : public IDConnectable {
public:
    CDPin() = default;
    // A copied pin is linked to no node.
    CDPin(const CDPin&) : IDConnectable() {}
    CDPin& operator=(const CDPin&) = delete;

    void ReplaceNode(CDNode* oldNode, CDNode* newNode) override;
    int GetKind() const override { return 0; }

    CDNode* GetNode() const { return m_node; }
    CDNode*& NodeHolder() { return m_node; }

    // A line from start to end in the Pin style, Multilink pin when the node is
    // a multilink node, Selected when highlighted.
    void Draw(gdc::CGDC& g, const CDContext& context, Point start, Point end, bool highlight) const;

private:
    CDNode* m_node = nullptr;
};

// Attached ends in the order of their creation numbers.
struct EndOrder {
    bool operator()(const IDConnectable* a, const IDConnectable* b) const
    {
        if (a->GetCreationNumber() != b->GetCreationNumber())
            return a->GetCreationNumber() < b->GetCreationNumber();
        return a < b;
    }
};

// A node's ends, sorted by EndOrder. Most nodes hold a few ends, kept in
// place without an allocation; more go to the heap.
class AttachedEnds {
public:
    using const_iterator = IDConnectable* const*;

    AttachedEnds() = default;
    AttachedEnds(const AttachedEnds& other);
    AttachedEnds(AttachedEnds&& other) noexcept;
    AttachedEnds& operator=(const AttachedEnds& other);
    AttachedEnds& operator=(AttachedEnds&& other) noexcept;
    ~AttachedEnds();

    const_iterator begin() const { return Data(); }
    const_iterator end() const { return Data() + m_size; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t count(const IDConnectable* end) const;
    void insert(IDConnectable* end);
    void erase(const IDConnectable* end);

private:
    static constexpr std::uint32_t InPlace = 4;
    bool OnHeap() const { return m_capacity > InPlace; }
    IDConnectable* const* Data() const { return OnHeap() ? m_heap : m_inPlace; }
    IDConnectable** Data() { return OnHeap() ? m_heap : m_inPlace; }

    // A node sits in every diagram's largest list: the ends share their room
    // with the heap pointer.
    union {
        IDConnectable* m_inPlace[InPlace] = {};
        IDConnectable** m_heap;
    };
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = InPlace;
};

// A junction node: the ends attached at one point. Does not own its ends.
class CDNode {
public:
    // The position is kept within the coordinate bound.
    explicit CDNode(Point position);

    Point GetPosition() const { return m_position; }
    const AttachedEnds& GetEnds() const { return m_ends; }
    void AddLink(IDConnectable* end) { m_ends.insert(end); }
    void RemoveLink(IDConnectable* end) { m_ends.erase(end); }

    std::vector<PinAttribute>& GetLinkRecords() { return m_links; }
    const std::vector<PinAttribute>& GetLinkRecords() const { return m_links; }
    bool IsMultilink() const { return m_links.size() > 1; }
    bool AreLinksAssigned() const { return m_linksAssigned; }
    void SetLinksAssigned(bool assigned) { m_linksAssigned = assigned; }
    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // More than two attached ends (only those in the set, when given).
    bool IsMultiJunction(const ConnectableSet* set) const;
    // The open-end square on the screen for a single end, else a junction dot
    // where more than two ends meet.
    void Draw(gdc::CGDC& g, const CDContext& context, const ConnectableSet* set) const;
    // The device square that Draw may cover.
    Rect GetDrawnRect(const gdc::CGDC& g, const CDContext& context) const;

private:
    // Only the diagram moves a node: its index of positions must follow.
    friend class CDDiagram;

    // The position first, beside the ends: a search by position reads it and
    // linking an end then finds the ends in the same cache line.
    Point m_position;
    AttachedEnds m_ends;
    std::vector<PinAttribute> m_links;
    bool m_linksAssigned = false;
    std::string m_name;
};

// The direction of a line, reduced, with a non-negative x; (0, 1) vertical,
// (1, 0) horizontal, (0, 0) for a point.
struct LineDirection {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const LineDirection&, const LineDirection&) = default;
};

class CDConnector;

struct LinkIndexLine;

// A connector's place in the index of links of its diagram, kept in the
// connector so that the index needs no map from connector to place and no
// allocation: a node of its line's tree of intervals.
struct LinkIndexEntry {
    std::uint64_t sequence = 0;
    // The line it is filed under; null while not indexed.
    LinkIndexLine* line = nullptr;
    CDConnector* parent = nullptr;
    CDConnector* left = nullptr;
    CDConnector* right = nullptr;
    // Start and end along the line, and the greatest end in its subtree.
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t maxEnd = 0;
    std::uint32_t priority = 0;
};

// A link: a straight segment between two nodes. The points are the geometry,
// the nodes the connectivity; a linked connector's points are its nodes'
// positions.
class CDConnector : public IDConnectable, public CDSelectable {
public:
    CDConnector() = default;
    // Copies both points; the copy is linked to no node.
    CDConnector(const CDConnector& source);
    CDConnector& operator=(const CDConnector&) = delete;
    ~CDConnector() override;

    void ReplaceNode(CDNode* oldNode, CDNode* newNode) override;
    int GetKind() const override { return KindConnector; }
    // Both current end nodes drop the connector; the ends become a and b, the
    // points their positions, and both nodes add it.
    void SetEnds(CDNode* a, CDNode* b);
    // The end-1 node for the end-0 node, else the end-0 node.
    CDNode* GetOtherEnd(const CDNode* node) const;
    bool ContainsPoint(Point p, bool ends) const;
    LineDirection GetDirection() const;
    std::int64_t GetLineOffset() const;
    // Swaps the ends (points and nodes) so that end 0 comes first by x, then y.
    void NormalizeDirection();
    void Draw(gdc::CGDC& g, const CDContext& context, bool highlight) const;

    CDNode* GetNode(int end) const { return m_nodes[end & 1]; }
    Point GetPoint(int end) const { return m_points[end & 1]; }
    // Sets the geometry (file readers, a drag stretching a linked connector,
    // whose nodes stay until the connectivity is built); kept within the
    // coordinate bound.
    void SetPoints(Point p0, Point p1);

    void MoveBy(Point offset) override;
    void Mirror(const Rect& r, bool horizontal) override;
    void Rotate(const Rect& r) override;
    Rect GetBoundingRect(gdc::CGDC& g, const CDContext& context) const override;
    Rect GetBodyRect() const override;
    int GetPinCount() const override { return 2; }
    CDNode*& GetPinConnection(int pin) override { return m_nodes[pin & 1]; }
    Point GetPinPosition(int pin) const override { return m_points[pin & 1]; }
    IDConnectable* GetPin(int) override { return this; }
    std::unique_ptr<CDSelectable> Clone() const override;

private:
    friend class CDDiagram;
    friend class LinkIndex;
    // Changes the points and keeps the diagram's index of links in step.
    void AssignPoints(Point p0, Point p1);

    CDNode* m_nodes[2] = {nullptr, nullptr};
    Point m_points[2];
    // The index of the diagram that holds this connector, else null.
    LinkIndex* m_index = nullptr;
    LinkIndexEntry m_indexEntry;
};

// Whether a comes before b: by direction x, direction y, line offset, x0, y0,
// the greater value first.
bool ConnectorOrder(const CDConnector& a, const CDConnector& b);

// A multilink entry: a connector from a multilink node (end 0) to a single
// link (end 1), carrying the name of the link it takes out.
class CDBusEntry : public CDConnector, public IDTaggable {
public:
    CDBusEntry();
    CDBusEntry(const CDBusEntry& source);
    CDBusEntry& operator=(const CDBusEntry&) = delete;

    int GetKind() const override { return KindBusEntry; }
    Rect GetBoundingRect(gdc::CGDC& g, const CDContext& context) const override;
    std::unique_ptr<CDSelectable> Clone() const override;

    Point GetAnchor() const override { return GetPoint(0); }
    CDSelectable* GetOwner() override { return this; }
    const CDSelectable* GetOwner() const override { return this; }
    CDTag* GetFirstTag() override { return &m_nameTag; }
    const CDTag* GetFirstTag() const override { return &m_nameTag; }
    CDTag& GetNameTag() { return m_nameTag; }
    const CDTag& GetNameTag() const { return m_nameTag; }

    // The line with a filled wedge at end 0, then the entry-name tag.
    void Draw(gdc::CGDC& g, const CDContext& context, bool highlight, const TagSelection* tags) const;

private:
    CDTag m_nameTag{"0"};
};

}  // namespace diagram
