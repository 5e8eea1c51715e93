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
class NodeIndex;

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
        // One word for both: every object of a diagram carries them.
        std::uint64_t sequence : 63;
        std::uint64_t live : 1;
        alignas(T) unsigned char storage[sizeof(T)];

        T* Get() { return std::launder(reinterpret_cast<T*>(storage)); }
        const T* Get() const { return std::launder(reinterpret_cast<const T*>(storage)); }
    };
    static Slot* SlotOf(Link* link) { return reinterpret_cast<Slot*>(link); }
    static const Slot* SlotOf(const Link* link) { return reinterpret_cast<const Slot*>(link); }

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

    // A number for each live object, below NumberSpace(), from its place in
    // the chunks: tables by these numbers are flat and numbering an object
    // reads nothing of it. A freed slot's number goes to the next object
    // appended there.
    std::size_t NumberSpace() const { return m_numberBase.back(); }
    std::size_t NumberOf(const T* object) const
    {
        const std::uint32_t handle = HandleOf(object);
        return m_numberBase[handle >> SlotBits] + (handle & SlotMask);
    }

    // Takes a source object to its copy in a list filled by CopyLayout, by
    // address arithmetic; null for anything that is not a live object of
    // the source.
    class Mirror {
    public:
        T* operator()(const T* object) const
        {
            Slot* slot = CopySlot(object);
            return slot ? slot->Get() : nullptr;
        }
        // The copy of an object known to be a live one of the source (or
        // null), found without reading the source object: copying links
        // between objects then costs no visit to each one they point to.
        T* Live(const T* object) const
        {
            if (!object)
                return nullptr;
            const auto address = reinterpret_cast<std::uintptr_t>(object);
            const std::size_t chunk = m_source->ChunkIndex(address);
            return m_copies[chunk][(address - m_source->m_chunks[chunk].begin) / sizeof(Slot)].Get();
        }

    private:
        friend class ObjectList;
        explicit Mirror(const ObjectList& source) : m_source(&source) {}
        Slot* CopySlot(const T* object) const
        {
            const auto address = reinterpret_cast<std::uintptr_t>(object);
            const std::size_t chunk = m_source->ChunkIndex(address);
            if (chunk == NoChunk)
                return nullptr;
            const Chunk& from = m_source->m_chunks[chunk];
            const std::size_t index = (address - from.begin) / sizeof(Slot);
            const Slot& slot = from.entries[index];
            if (m_source->NeverUsed(&slot) || reinterpret_cast<std::uintptr_t>(slot.storage) != address || !slot.live)
                return nullptr;
            return &m_copies[chunk][index];
        }

        const ObjectList* m_source;
        std::vector<Slot*> m_copies;  // per chunk of the source, in its order
    };

private:
    friend class CDDiagram;
    friend class ConnectivityPass;
    friend class NodeIndex;

    // A live object's number, which fits 32 bits (chunk number and place in
    // it), for indexes that would hold pointers twice as large.
    std::uint32_t HandleOf(const T* object) const
    {
        const auto address = reinterpret_cast<std::uintptr_t>(object);
        const Chunk& chunk = m_chunks[ChunkIndex(address)];
        return chunk.number << SlotBits | static_cast<std::uint32_t>((address - chunk.begin) / sizeof(Slot));
    }
    T* FromHandle(std::uint32_t handle) const { return m_numbered[handle >> SlotBits][handle & SlotMask].Get(); }

    static constexpr std::size_t NoChunk = static_cast<std::size_t>(-1);
    // A chunk holds at most 1024 slots, and a handle plus one fits 32 bits:
    // more objects than memory holds.
    static constexpr std::uint32_t SlotBits = 10;
    static constexpr std::uint32_t SlotMask = (1u << SlotBits) - 1;
    static constexpr std::size_t MaxChunkSlots = std::size_t{1} << SlotBits;
    static constexpr std::size_t MaxChunks = (std::size_t{1} << (32 - SlotBits)) - 1;

    // Fills this empty list with the source's objects, each made by make
    // from its source object, in the same list order with the same
    // sequences, each at its source's place in a chunk of the same size: the
    // returned mirror then maps source objects to copies without a search,
    // and handles of the source are the copies' handles.
    template <class Make>
    Mirror CopyLayout(const ObjectList& source, Make&& make)
    {
        Mirror mirror(source);
        mirror.m_copies.reserve(source.m_chunks.size());
        m_chunks.reserve(source.m_chunks.size());
        m_numbered.resize(source.m_numbered.size());
        m_numberBase = source.m_numberBase;
        for (const Chunk& chunk : source.m_chunks) {
            const std::size_t count = (chunk.end - chunk.begin) / sizeof(Slot);
            auto entries = std::make_unique_for_overwrite<Slot[]>(count);
            for (std::size_t i = 0; i < count; ++i)
                entries[i].live = 0;
            mirror.m_copies.push_back(entries.get());
            m_numbered[chunk.number] = entries.get();
            const auto begin = reinterpret_cast<std::uintptr_t>(entries.get());
            m_chunks.push_back({begin, begin + count * sizeof(Slot), std::move(entries), chunk.number});
        }
        std::sort(m_chunks.begin(), m_chunks.end(), [](const Chunk& a, const Chunk& b) { return a.begin < b.begin; });
        for (const Link* link = source.m_head.next; link != &source.m_head; link = link->next) {
            const Slot* from = SlotOf(link);
            Slot* slot = mirror.CopySlot(from->Get());
            ::new (static_cast<void*>(slot->storage)) T(make(*from->Get()));
            slot->live = 1;
            slot->sequence = from->sequence;
            LinkAtEnd(slot);
        }
        m_nextSequence = source.m_nextSequence;
        for (const Chunk& chunk : m_chunks) {
            const std::size_t count = (chunk.end - chunk.begin) / sizeof(Slot);
            for (std::size_t i = count; i-- > 0;)
                if (!chunk.entries[i].live) {
                    chunk.entries[i].link.next = m_free;
                    m_free = &chunk.entries[i].link;
                }
        }
        return mirror;
    }
    // The chunk that holds the address, else NoChunk.
    std::size_t ChunkIndex(std::uintptr_t address) const
    {
        const auto it = std::upper_bound(m_chunks.begin(), m_chunks.end(), address,
                                         [](std::uintptr_t a, const Chunk& c) { return a < c.begin; });
        if (it == m_chunks.begin() || address >= std::prev(it)->end)
            return NoChunk;
        return static_cast<std::size_t>(std::prev(it) - m_chunks.begin());
    }

    template <class... Args>
    T& Append(Args&&... args)
    {
        // A freed slot first, else the next never used one.
        if (!m_free && m_fresh == m_freshEnd)
            AddChunk();
        Slot* slot = m_free ? SlotOf(m_free) : m_fresh;
        // The slot is taken only once the object stands.
        T* object = ::new (static_cast<void*>(slot->storage)) T(std::forward<Args>(args)...);
        if (m_free)
            m_free = m_free->next;
        else
            ++m_fresh;
        slot->live = 1;
        slot->sequence = m_nextSequence++;
        LinkAtEnd(slot);
        return *object;
    }
    void LinkAtEnd(Slot* slot)
    {
        slot->link.prev = m_head.prev;
        slot->link.next = &m_head;
        m_head.prev->next = &slot->link;
        m_head.prev = &slot->link;
        ++m_size;
    }
    bool Erase(const T* object)
    {
        Slot* slot = Find(object);
        if (!slot)
            return false;
        slot->link.prev->next = slot->link.next;
        slot->link.next->prev = slot->link.prev;
        --m_size;
        slot->live = 0;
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
        if (m_numbered.size() >= MaxChunks)
            throw std::length_error("ObjectList: too many objects");
        const std::size_t count = std::min<std::size_t>(std::max<std::size_t>(m_size, 4), MaxChunkSlots);
        // Its slots are not written until taken: a new chunk costs no pass
        // over memory that the objects will fill anyway.
        auto chunk = std::make_unique_for_overwrite<Slot[]>(count);
        m_fresh = chunk.get();
        m_freshEnd = m_fresh + count;
        const auto begin = reinterpret_cast<std::uintptr_t>(chunk.get());
        m_numbered.push_back(chunk.get());
        m_numberBase.push_back(m_numberBase.back() + count);
        Chunk made{begin, begin + count * sizeof(Slot), std::move(chunk),
                   static_cast<std::uint32_t>(m_numbered.size() - 1)};
        const auto at = std::upper_bound(m_chunks.begin(), m_chunks.end(), made.begin,
                                         [](std::uintptr_t a, const Chunk& c) { return a < c.begin; });
        m_chunks.insert(at, std::move(made));
    }
    // The live slot that holds the object, else null (any address is safe).
    Slot* Find(const T* object) const
    {
        const auto address = reinterpret_cast<std::uintptr_t>(object);
        const std::size_t chunk = ChunkIndex(address);
        if (chunk == NoChunk)
            return nullptr;
        const Chunk& it = m_chunks[chunk];
        Slot* slot = &it.entries[(address - it.begin) / sizeof(Slot)];
        if (NeverUsed(slot) || reinterpret_cast<std::uintptr_t>(slot->storage) != address || !slot->live)
            return nullptr;
        return slot;
    }
    // The slots of the newest chunk not yet taken hold nothing written.
    bool NeverUsed(const Slot* slot) const
    {
        const auto at = reinterpret_cast<std::uintptr_t>(slot);
        return at >= reinterpret_cast<std::uintptr_t>(m_fresh) && at < reinterpret_cast<std::uintptr_t>(m_freshEnd);
    }

    struct Chunk {
        std::uintptr_t begin;
        std::uintptr_t end;
        std::unique_ptr<Slot[]> entries;
        std::uint32_t number;  // in order of making
    };
    Link m_head{&m_head, &m_head};
    Link* m_free = nullptr;
    Slot* m_fresh = nullptr;
    Slot* m_freshEnd = nullptr;
    std::vector<Chunk> m_chunks;  // by address
    std::vector<Slot*> m_numbered;  // the chunks' slots by number
    // Per chunk number, the object number of its first slot; then the end.
    std::vector<std::size_t> m_numberBase{0};
    std::size_t m_size = 0;
    std::uint64_t m_nextSequence = 0;
};

// The first node in list order at each position. Nodes are only appended
// and never move, so the first one stays first. The plane is cut into
// squares (cells); a flat open-addressing table finds a cell, and the
// points of one cell lie together in one run of a shared array, each with
// its node's handle: a search reads no node, and searches for nearby points,
// as a drawing's are, read the same few cache lines instead of a random line
// of a table as large as the diagram. A cell that fills up is split into
// four of half the side, so that dense drawings stay at a bounded scan per
// search; a cell of side 1 holds one point.
class NodeIndex {
public:
    explicit NodeIndex(const ObjectList<CDNode>& nodes) : m_nodes(nodes) {}
    NodeIndex(const NodeIndex&) = delete;
    NodeIndex& operator=(const NodeIndex&) = delete;

    void Add(CDNode* node);
    CDNode* First(Point p) const;
    // Forgets the node when it is the one indexed at its position; call it
    // before the node is erased.
    void Remove(const CDNode* node);
    void Clear();
    // Whether some node was added where another already stood.
    bool HasSharedPositions() const { return m_shared != 0; }
    // Once the nodes of each shared position have been joined into one.
    void ForgetSharedPositions() { m_shared = 0; }
    // The source's entries, for a node list laid out as the source's (its
    // handles are the same).
    void CopyEntries(const NodeIndex& source);

private:
    struct Entry {
        std::int32_t x;
        std::int32_t y;
        std::uint32_t node;  // the handle plus one
    };
    enum CellState : std::uint8_t { FreeCell, LeafCell, SplitCell };
    struct Cell {
        std::int32_t cx;  // the coordinates shifted right by the level
        std::int32_t cy;
        std::uint32_t begin;  // the run of points in m_points
        std::uint8_t count;
        std::uint8_t capacity;
        std::uint8_t level;
        CellState state;
    };
    // Cells of 2048 units hold a few parts of a drawing.
    static constexpr int TopLevel = 11;
    static constexpr std::uint8_t MostPoints = 32;
    static constexpr std::uint8_t FirstRun = 4;

    static std::uint32_t Hash(int level, std::int32_t cx, std::int32_t cy);
    // The table place of the cell, else the free place where it would go.
    std::size_t FindCell(int level, std::int32_t cx, std::int32_t cy) const;
    void Insert(Entry entry, int level);
    void MakeRoomForCell();
    void EraseCell(std::size_t at);
    // A new run of points for the cell; the old one is left unused.
    void MoveRun(Cell& cell, std::uint8_t capacity);
    // Packs the runs when more than half of m_points is unused.
    void CompactIfSparse();

    const ObjectList<CDNode>& m_nodes;
    std::vector<Cell> m_cells;  // a power of two long, at most half full
    std::size_t m_cellCount = 0;
    std::vector<Entry> m_points;
    std::size_t m_unused = 0;
    std::size_t m_shared = 0;
};

// The connectors on one line (direction and offset): a tree by their start
// along it (a treap, its nodes inside the connectors), each node knowing the
// greatest end below it, so that the links over a point are found without
// passing the many short ones before it that a long link would cover.
struct LinkIndexLine {
    LineDirection direction;
    std::int64_t offset = 0;
    CDConnector* root = nullptr;
};

// The connectors by line, then by their start along it. Each connector
// tells the index when its points change.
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
    // Fills this empty index with the source's trees, for connectors laid
    // out as the source's (CopyLayout): the same shapes, copied link by link
    // in list order instead of inserted again.
    void CopyTrees(const LinkIndex& source, const ObjectList<CDConnector>& connectors,
                   const ObjectList<CDConnector>::Mirror& copyOf);
    // Indexes every connector of the list anew, with its position in list
    // order (after the list was reordered): each line's tree is built from
    // its connectors sorted by start, not by inserting them one by one.
    void Rebuild(ObjectList<CDConnector>& connectors);
    // The connectors that strictly contain p, in list order.
    std::vector<CDConnector*> Containing(Point p) const;
    // For each of the points, whether some connector strictly contains it.
    // The searches of a batch take turns node by node, so that their cache
    // misses overlap rather than follow one another.
    void AnyContaining(const Point* points, std::size_t count, bool* found) const;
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
    static LinkIndexEntry& TreeEntry(CDConnector* connector) { return connector->m_indexEntry; }
    static void PullMaxEnd(CDConnector* connector);
    // Puts x in its parent's place, the parent becoming its child.
    static void RotateUp(LinkIndexLine& line, CDConnector* x);
    void Insert(CDConnector* connector);
    // Sets the connector's line, ends and priority; false for a point.
    bool Place(CDConnector* connector);
    // The tree of connectors in order of start, each heap-ordered by
    // priority under its parent; gives its root.
    static CDConnector* BuildTree(const std::vector<CDConnector*>& order, std::vector<CDConnector*>& stack);
    void Unlink(CDConnector* connector);
    // One walk through a line's tree for the connectors whose span holds a
    // position, a move at a time, so that several can take turns.
    struct TreeWalk;
    template <class Visit>
    void ForEachContaining(Point p, Visit&& visit) const;

    std::unordered_map<LineKey, LinkIndexLine, LineKeyHash> m_lines;
    // Lines per direction present, so that a query tries each line
    // through the point once.
    std::map<std::pair<std::int64_t, std::int64_t>, std::size_t> m_directions;
};

}  // namespace diagram
