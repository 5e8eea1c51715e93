#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <unordered_map>
#include <vector>

#include "diagram/Connector.h"

// The indexes that keep a diagram's searches near-linear: its object lists
// with removal by address, the nodes by position, and the connectors by line.

namespace diagram {

struct PointHash {
    std::size_t operator()(Point p) const noexcept
    {
        return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32) |
                                          static_cast<std::uint32_t>(p.y));
    }
};

// Objects held by value in insertion order. Pointers stay valid until the
// object is erased; erasing finds the object by address without walking.
template <class T>
class ObjectList {
public:
    using iterator = typename std::list<T>::iterator;
    using const_iterator = typename std::list<T>::const_iterator;

    iterator begin() { return m_list.begin(); }
    iterator end() { return m_list.end(); }
    const_iterator begin() const { return m_list.begin(); }
    const_iterator end() const { return m_list.end(); }
    std::size_t size() const { return m_list.size(); }
    bool empty() const { return m_list.empty(); }
    T& front() { return m_list.front(); }
    const T& front() const { return m_list.front(); }
    T& back() { return m_list.back(); }
    const T& back() const { return m_list.back(); }
    bool Contains(const T* object) const { return m_places.count(object) != 0; }
    // The position in list order, comparable between objects of one list.
    std::uint64_t GetSequence(const T* object) const { return m_places.at(object).sequence; }

private:
    friend class CDDiagram;

    template <class... Args>
    T& Append(Args&&... args)
    {
        T& object = m_list.emplace_back(std::forward<Args>(args)...);
        m_places.emplace(&object, Place{std::prev(m_list.end()), m_nextSequence++});
        return object;
    }
    bool Erase(const T* object)
    {
        const auto place = m_places.find(object);
        if (place == m_places.end())
            return false;
        const iterator it = place->second.it;
        m_places.erase(place);
        m_list.erase(it);
        return true;
    }

    struct Place {
        iterator it;
        std::uint64_t sequence;
    };
    std::list<T> m_list;
    std::unordered_map<const T*, Place> m_places;
    std::uint64_t m_nextSequence = 0;
};

// The nodes at each position, in list order.
class NodeIndex {
public:
    void Add(CDNode* node) { m_nodes[node->GetPosition()].push_back(node); }
    void Remove(const CDNode* node);
    CDNode* First(Point p) const;

private:
    std::unordered_map<Point, std::vector<CDNode*>, PointHash> m_nodes;
};

// The connectors by line (direction and offset), then by their start along
// it. Each connector tells the index when its points change.
class LinkIndex {
public:
    LinkIndex() = default;
    LinkIndex(const LinkIndex&) = delete;
    LinkIndex& operator=(const LinkIndex&) = delete;

    // Indexes a connector of the list with its position in list order.
    void Add(CDConnector* connector, std::uint64_t sequence);
    void Remove(CDConnector* connector);
    // Moves the connector to the entry of its current points.
    void Update(CDConnector* connector);
    // The connectors that strictly contain p, in list order.
    std::vector<CDConnector*> Containing(Point p) const;
    // The first in list order that strictly contains p, from the given
    // position in list order on; null when none.
    CDConnector* FirstContainingFrom(Point p, std::uint64_t from, std::uint64_t* sequence) const;

private:
    struct LineKey {
        LineDirection direction;
        std::int64_t offset = 0;
        friend bool operator==(const LineKey&, const LineKey&) = default;
    };
    struct LineKeyHash {
        std::size_t operator()(const LineKey& k) const noexcept;
    };
    struct Line {
        // Start along the line to connector and its sequence.
        std::multimap<std::int64_t, std::pair<CDConnector*, std::uint64_t>> segments;
        // No segment of the line is longer (never lowered).
        std::int64_t longest = 0;
    };
    struct Entry {
        std::uint64_t sequence = 0;
        bool indexed = false;
        LineKey key;
        decltype(Line::segments)::iterator segment;
    };

    void Insert(CDConnector* connector, Entry& entry);
    void Unlink(Entry& entry);
    template <class Visit>
    void ForEachContaining(Point p, Visit&& visit) const;

    std::unordered_map<LineKey, Line, LineKeyHash> m_lines;
    // Connectors per direction present, so that a query tries each line
    // through the point once.
    std::map<std::pair<std::int64_t, std::int64_t>, std::size_t> m_directions;
    std::unordered_map<const CDConnector*, Entry> m_entries;
};

}  // namespace diagram
