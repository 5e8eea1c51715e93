#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "diagram/Connector.h"

// The indexes that keep a diagram's searches near-linear: its object lists
// with removal by address, the nodes by position, and the connectors by line.

namespace diagram {

class ConnectivityPass;

struct PointHash {
    std::size_t operator()(Point p) const noexcept
    {
        return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32) |
                                          static_cast<std::uint32_t>(p.y));
    }
};

// Objects held by value in insertion order. Pointers stay valid until the
// object is erased; erasing finds the object by address without walking.
// Objects live in slots of a few large chunks (a freed slot is reused), each
// slot carrying its list links and position in list order, so that an object
// costs no allocation of its own.
template <class T>
class ObjectList {
    struct Link {
        Link* prev;
        Link* next;
    };
    struct Slot {
        Link link;  // first, so that a link converts to its slot
        std::uint64_t sequence;
        bool live;
        alignas(T) unsigned char storage[sizeof(T)];

        T* Get() { return std::launder(reinterpret_cast<T*>(storage)); }
    };
    static Slot* SlotOf(Link* link) { return reinterpret_cast<Slot*>(link); }

    template <class Value, class LinkPointer>
    class Iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        explicit Iterator(LinkPointer link) : m_link(link) {}
        // The mutable iterator converts to the constant one.
        template <class OtherValue, class OtherLink>
            requires(std::is_const_v<Value> && !std::is_const_v<OtherValue>)
        Iterator(const Iterator<OtherValue, OtherLink>& other) : m_link(other.m_link)
        {
        }

        reference operator*() const { return *SlotOf(const_cast<Link*>(m_link))->Get(); }
        pointer operator->() const { return &**this; }
        Iterator& operator++()
        {
            m_link = m_link->next;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            ++*this;
            return old;
        }
        Iterator& operator--()
        {
            m_link = m_link->prev;
            return *this;
        }
        Iterator operator--(int)
        {
            Iterator old = *this;
            --*this;
            return old;
        }
        friend bool operator==(const Iterator&, const Iterator&) = default;

    private:
        template <class, class>
        friend class Iterator;
        LinkPointer m_link = nullptr;
    };

public:
    using iterator = Iterator<T, Link*>;
    using const_iterator = Iterator<const T, const Link*>;

    ObjectList() = default;
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;
    ~ObjectList()
    {
        for (Link* link = m_head.next; link != &m_head;) {
            Link* next = link->next;
            SlotOf(link)->Get()->~T();
            link = next;
        }
    }

    iterator begin() { return iterator(m_head.next); }
    iterator end() { return iterator(&m_head); }
    const_iterator begin() const { return const_iterator(m_head.next); }
    const_iterator end() const { return const_iterator(&m_head); }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& front() { return *begin(); }
    const T& front() const { return *begin(); }
    T& back() { return *std::prev(end()); }
    const T& back() const { return *std::prev(end()); }
    bool Contains(const T* object) const { return Find(object) != nullptr; }
    // The position in list order, comparable between objects of one list.
    std::uint64_t GetSequence(const T* object) const
    {
        const Slot* slot = Find(object);
        if (!slot)
            throw std::out_of_range("ObjectList::GetSequence");
        return slot->sequence;
    }

private:
    friend class CDDiagram;
    friend class ConnectivityPass;

    template <class... Args>
    T& Append(Args&&... args)
    {
        if (!m_free)
            AddChunk();
        Slot* slot = SlotOf(m_free);
        // The slot leaves the free list only once the object stands.
        T* object = ::new (static_cast<void*>(slot->storage)) T(std::forward<Args>(args)...);
        m_free = m_free->next;
        slot->live = true;
        slot->sequence = m_nextSequence++;
        slot->link.prev = m_head.prev;
        slot->link.next = &m_head;
        m_head.prev->next = &slot->link;
        m_head.prev = &slot->link;
        ++m_size;
        return *object;
    }
    bool Erase(const T* object)
    {
        Slot* slot = Find(object);
        if (!slot)
            return false;
        slot->link.prev->next = slot->link.next;
        slot->link.next->prev = slot->link.prev;
        --m_size;
        slot->live = false;
        slot->Get()->~T();
        slot->link.next = m_free;
        m_free = &slot->link;
        return true;
    }

    // Relinks the objects in the given order, which names each object of
    // the list once, and numbers them anew in that order.
    void Reorder(const std::vector<T*>& order)
    {
        Link* previous = &m_head;
        for (T* object : order) {
            Slot* slot = Find(object);
            slot->sequence = m_nextSequence++;
            slot->link.prev = previous;
            previous->next = &slot->link;
            previous = &slot->link;
        }
        previous->next = &m_head;
        m_head.prev = previous;
    }

    void AddChunk()
    {
        // Chunks grow with the list, so that a small list stays small and a
        // large one needs few chunks.
        const std::size_t count = std::min<std::size_t>(std::max<std::size_t>(m_size, 4), 1024);
        auto chunk = std::make_unique_for_overwrite<Slot[]>(count);
        for (std::size_t i = count; i-- > 0;) {
            chunk[i].live = false;
            chunk[i].link.next = m_free;
            m_free = &chunk[i].link;
        }
        const auto begin = reinterpret_cast<std::uintptr_t>(chunk.get());
        Chunk made{begin, begin + count * sizeof(Slot), std::move(chunk)};
        const auto at = std::upper_bound(m_chunks.begin(), m_chunks.end(), made.begin,
                                         [](std::uintptr_t a, const Chunk& c) { return a < c.begin; });
        m_chunks.insert(at, std::move(made));
    }
    // The live slot that holds the object, else null (any address is safe).
    Slot* Find(const T* object) const
    {
        const auto address = reinterpret_cast<std::uintptr_t>(object);
        auto it = std::upper_bound(m_chunks.begin(), m_chunks.end(), address,
                                   [](std::uintptr_t a, const Chunk& c) { return a < c.begin; });
        if (it == m_chunks.begin())
            return nullptr;
        --it;
        if (address >= it->end)
            return nullptr;
        const std::size_t index = (address - it->begin) / sizeof(Slot);
        Slot* slot = &it->entries[index];
        if (reinterpret_cast<std::uintptr_t>(slot->storage) != address || !slot->live)
            return nullptr;
        return slot;
    }

    struct Chunk {
        std::uintptr_t begin;
        std::uintptr_t end;
        std::unique_ptr<Slot[]> entries;
    };
    Link m_head{&m_head, &m_head};
    Link* m_free = nullptr;
    std::vector<Chunk> m_chunks;  // by address
    std::size_t m_size = 0;
    std::uint64_t m_nextSequence = 0;
};

// The first node in list order at each position. Nodes are only appended
// and never move, so the first one stays first.
class NodeIndex {
public:
    void Add(CDNode* node) { m_nodes.try_emplace(node->GetPosition(), node); }
    CDNode* First(Point p) const;
    // Forgets the node when it is the one indexed at its position.
    void Remove(const CDNode* node)
    {
        const auto it = m_nodes.find(node->GetPosition());
        if (it != m_nodes.end() && it->second == node)
            m_nodes.erase(it);
    }
    void Clear() { m_nodes.clear(); }

private:
    std::unordered_map<Point, CDNode*, PointHash> m_nodes;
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
        LinkIndexEntry::Segments segments;
        // No segment of the line is longer (never lowered).
        std::int64_t longest = 0;
    };
    void Insert(CDConnector* connector);
    void Unlink(LinkIndexEntry& entry);
    template <class Visit>
    void ForEachContaining(Point p, Visit&& visit) const;

    std::unordered_map<LineKey, Line, LineKeyHash> m_lines;
    // Connectors per direction present, so that a query tries each line
    // through the point once.
    std::map<std::pair<std::int64_t, std::int64_t>, std::size_t> m_directions;
};

}  // namespace diagram
