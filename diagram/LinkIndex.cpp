#include "diagram/LinkIndex.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace diagram {

namespace {

// The coordinate that runs along a line of the direction.
std::int64_t Along(const LineDirection& d, Point p) { return d.x != 0 ? p.x : p.y; }

std::int64_t LineOffsetOf(const LineDirection& d, Point p) { return p.y * d.x - p.x * d.y; }

}  // namespace

std::uint32_t NodeIndex::Hash(Point p)
{
    // The coordinates of a drawing sit on a grid: mix every bit before the
    // mask takes the low ones.
    std::uint64_t h = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32) |
                      static_cast<std::uint32_t>(p.y);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return static_cast<std::uint32_t>(h);
}

std::size_t NodeIndex::Probe(Point p) const
{
    const std::size_t mask = m_entries.size() - 1;
    for (std::size_t i = Hash(p) & mask;; i = (i + 1) & mask) {
        const Entry& entry = m_entries[i];
        if (entry.node == 0 || (entry.x == p.x && entry.y == p.y))
            return i;
    }
}

void NodeIndex::Add(CDNode* node)
{
    if (2 * (m_count + 1) > m_entries.size())
        Grow(std::max<std::size_t>(16, 2 * m_entries.size()));
    const Point p = node->GetPosition();
    Entry& entry = m_entries[Probe(p)];
    if (entry.node != 0) {
        ++m_shared;
        return;
    }
    entry = {p.x, p.y, m_nodes.HandleOf(node) + 1};
    ++m_count;
}

CDNode* NodeIndex::First(Point p) const
{
    if (m_entries.empty())
        return nullptr;
    const Entry& entry = m_entries[Probe(p)];
    return entry.node != 0 ? m_nodes.FromHandle(entry.node - 1) : nullptr;
}

void NodeIndex::Remove(const CDNode* node)
{
    if (m_entries.empty())
        return;
    const Point p = node->GetPosition();
    std::size_t hole = Probe(p);
    if (m_entries[hole].node == 0 || m_nodes.FromHandle(m_entries[hole].node - 1) != node)
        return;
    // Linear probing without tombstones: each later entry of the run moves
    // back into the hole when its home does not lie between the hole and it,
    // so every entry stays reachable from its home.
    const std::size_t mask = m_entries.size() - 1;
    for (std::size_t j = (hole + 1) & mask; m_entries[j].node != 0; j = (j + 1) & mask) {
        const std::size_t home = Hash({m_entries[j].x, m_entries[j].y}) & mask;
        if (((j - home) & mask) >= ((j - hole) & mask)) {
            m_entries[hole] = m_entries[j];
            hole = j;
        }
    }
    m_entries[hole] = Entry{0, 0, 0};
    --m_count;
}

void NodeIndex::Clear()
{
    m_entries.clear();
    m_count = 0;
    m_shared = 0;
}

void NodeIndex::CopyEntries(const NodeIndex& source)
{
    m_entries = source.m_entries;
    m_count = source.m_count;
    m_shared = source.m_shared;
}

void NodeIndex::Grow(std::size_t capacity)
{
    // The position alone places an entry: growing reads no node.
    const std::vector<Entry> previous = std::exchange(m_entries, std::vector<Entry>(capacity, Entry{0, 0, 0}));
    const std::size_t mask = capacity - 1;
    for (const Entry& entry : previous) {
        if (entry.node == 0)
            continue;
        std::size_t i = Hash({entry.x, entry.y}) & mask;
        while (m_entries[i].node != 0)
            i = (i + 1) & mask;
        m_entries[i] = entry;
    }
}

std::size_t LinkIndex::LineKeyHash::operator()(const LineKey& k) const noexcept
{
    std::size_t h = std::hash<std::int64_t>()(k.direction.x);
    h = h * 1000003u ^ std::hash<std::int64_t>()(k.direction.y);
    return h * 1000003u ^ std::hash<std::int64_t>()(k.offset);
}

void LinkIndex::Add(CDConnector* connector, std::uint64_t sequence)
{
    connector->m_indexEntry.sequence = sequence;
    connector->m_index = this;
    Insert(connector);
}

void LinkIndex::CopyTrees(const LinkIndex& source, const ObjectList<CDConnector>& connectors,
                          const ObjectList<CDConnector>::Mirror& copyOf)
{
    m_directions = source.m_directions;
    m_lines.reserve(source.m_lines.size());
    std::unordered_map<const LinkIndexLine*, LinkIndexLine*> lineCopy;
    lineCopy.reserve(source.m_lines.size());
    for (const auto& [key, line] : source.m_lines) {
        LinkIndexLine& made = m_lines.try_emplace(key, LinkIndexLine{line.direction, line.offset}).first->second;
        made.root = copyOf.Live(line.root);
        lineCopy.emplace(&line, &made);
    }
    std::vector<std::pair<CDConnector*, std::uint64_t>> unindexed;
    const LinkIndexLine* lastFrom = nullptr;
    LinkIndexLine* lastTo = nullptr;
    for (const CDConnector& from : connectors) {
        CDConnector* to = copyOf.Live(&from);
        if (from.m_index != &source) {
            unindexed.emplace_back(to, connectors.GetSequence(&from));
            continue;
        }
        const LinkIndexEntry& e = from.m_indexEntry;
        LinkIndexEntry& made = to->m_indexEntry;
        made = e;
        // Links of one line mostly follow each other in the list.
        if (e.line && e.line != lastFrom) {
            lastFrom = e.line;
            lastTo = lineCopy.at(e.line);
        }
        made.line = e.line ? lastTo : nullptr;
        made.parent = copyOf.Live(e.parent);
        made.left = copyOf.Live(e.left);
        made.right = copyOf.Live(e.right);
        to->m_index = this;
    }
    for (const auto& [connector, sequence] : unindexed)
        Add(connector, sequence);
}

void LinkIndex::Remove(CDConnector* connector)
{
    if (connector->m_index != this)
        return;
    Unlink(connector);
    connector->m_index = nullptr;
}

void LinkIndex::Update(CDConnector* connector)
{
    if (connector->m_index != this)
        return;
    Unlink(connector);
    Insert(connector);
}

namespace {

// A treap priority from the position in list order: the same tree on every
// run, and balanced whatever order the links come in.
std::uint32_t TreePriority(std::uint64_t sequence)
{
    std::uint64_t z = sequence + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

}  // namespace

void LinkIndex::PullMaxEnd(CDConnector* connector)
{
    LinkIndexEntry& e = TreeEntry(connector);
    std::int32_t most = e.end;
    if (e.left)
        most = std::max(most, TreeEntry(e.left).maxEnd);
    if (e.right)
        most = std::max(most, TreeEntry(e.right).maxEnd);
    e.maxEnd = most;
}

void LinkIndex::RotateUp(LinkIndexLine& line, CDConnector* x)
{
    LinkIndexEntry& e = TreeEntry(x);
    CDConnector* parent = e.parent;
    LinkIndexEntry& p = TreeEntry(parent);
    CDConnector* grand = p.parent;
    if (p.left == x) {
        p.left = e.right;
        if (e.right)
            TreeEntry(e.right).parent = parent;
        e.right = parent;
    } else {
        p.right = e.left;
        if (e.left)
            TreeEntry(e.left).parent = parent;
        e.left = parent;
    }
    p.parent = x;
    e.parent = grand;
    if (!grand)
        line.root = x;
    else if (TreeEntry(grand).left == parent)
        TreeEntry(grand).left = x;
    else
        TreeEntry(grand).right = x;
    PullMaxEnd(parent);
    PullMaxEnd(x);
}

void LinkIndex::Insert(CDConnector* connector)
{
    LinkIndexEntry& entry = connector->m_indexEntry;
    const LineDirection d = connector->GetDirection();
    if (d.x == 0 && d.y == 0) {
        entry.line = nullptr;
        return;
    }
    const std::int64_t offset = connector->GetLineOffset();
    // Along a line the coordinate is x or y of a point: it fits 32 bits.
    const auto a = static_cast<std::int32_t>(Along(d, connector->GetPoint(0)));
    const auto b = static_cast<std::int32_t>(Along(d, connector->GetPoint(1)));
    // Braces: clang 14 builds no aggregate from parentheses.
    const auto [at, made] = m_lines.try_emplace({d, offset}, LinkIndexLine{d, offset});
    LinkIndexLine& line = at->second;
    entry.line = &line;
    entry.start = std::min(a, b);
    entry.end = std::max(a, b);
    entry.maxEnd = entry.end;
    entry.left = nullptr;
    entry.right = nullptr;
    entry.priority = TreePriority(entry.sequence);
    if (made)
        ++m_directions[{d.x, d.y}];
    // Down to a leaf by start (equal starts to the right), widening the
    // subtrees passed, then up while the priority is higher.
    CDConnector* parent = nullptr;
    for (CDConnector* x = line.root; x;) {
        LinkIndexEntry& e = TreeEntry(x);
        e.maxEnd = std::max(e.maxEnd, entry.end);
        parent = x;
        x = entry.start < e.start ? e.left : e.right;
    }
    entry.parent = parent;
    if (!parent)
        line.root = connector;
    else if (entry.start < TreeEntry(parent).start)
        TreeEntry(parent).left = connector;
    else
        TreeEntry(parent).right = connector;
    while (entry.parent && TreeEntry(entry.parent).priority < entry.priority)
        RotateUp(line, connector);
}

void LinkIndex::Unlink(CDConnector* connector)
{
    LinkIndexEntry& entry = connector->m_indexEntry;
    LinkIndexLine* line = entry.line;
    if (!line)
        return;
    entry.line = nullptr;
    // Down to a leaf under the child of higher priority, then cut off; the
    // ends above narrow only as far as they change.
    while (entry.left || entry.right) {
        CDConnector* child = !entry.right || (entry.left && TreeEntry(entry.left).priority > TreeEntry(entry.right).priority)
                                 ? entry.left
                                 : entry.right;
        RotateUp(*line, child);
    }
    CDConnector* parent = entry.parent;
    entry.parent = nullptr;
    if (!parent) {
        line->root = nullptr;
    } else {
        LinkIndexEntry& p = TreeEntry(parent);
        (p.left == connector ? p.left : p.right) = nullptr;
        for (CDConnector* x = parent; x; x = TreeEntry(x).parent) {
            const std::int32_t before = TreeEntry(x).maxEnd;
            PullMaxEnd(x);
            if (TreeEntry(x).maxEnd == before)
                break;
        }
    }
    if (line->root)
        return;
    const auto direction = m_directions.find({line->direction.x, line->direction.y});
    if (--direction->second == 0)
        m_directions.erase(direction);
    m_lines.erase({line->direction, line->offset});
}

template <class Visit>
void LinkIndex::ForEachContaining(Point p, Visit&& visit) const
{
    for (const auto& [direction, count] : m_directions) {
        const LineDirection d{direction.first, direction.second};
        const auto line = m_lines.find({d, LineOffsetOf(d, p)});
        if (line == m_lines.end())
            continue;
        const std::int64_t t = Along(d, p);
        // In order through the tree without a stack, by the parent links,
        // leaving out subtrees that end at or before t and right subtrees
        // that start at or after it.
        enum class Came { Down, FromLeft, FromRight };
        Came came = Came::Down;
        for (CDConnector* x = line->second.root; x;) {
            const LinkIndexEntry& e = x->m_indexEntry;
            if (came == Came::Down) {
                if (e.maxEnd > t && e.left) {
                    x = e.left;
                    continue;
                }
                came = e.maxEnd > t ? Came::FromLeft : Came::FromRight;
            }
            if (came == Came::FromLeft && e.start < t) {
                if (e.end > t && x->ContainsPoint(p, false))
                    visit(x, e.sequence);
                if (e.right) {
                    x = e.right;
                    came = Came::Down;
                    continue;
                }
            }
            CDConnector* up = e.parent;
            came = up && up->m_indexEntry.left == x ? Came::FromLeft : Came::FromRight;
            x = up;
        }
    }
}

std::vector<CDConnector*> LinkIndex::Containing(Point p) const
{
    std::vector<std::pair<std::uint64_t, CDConnector*>> found;
    ForEachContaining(p, [&](CDConnector* connector, std::uint64_t sequence) { found.emplace_back(sequence, connector); });
    std::sort(found.begin(), found.end());
    std::vector<CDConnector*> result;
    result.reserve(found.size());
    for (const auto& item : found)
        result.push_back(item.second);
    return result;
}

CDConnector* LinkIndex::FirstContainingFrom(Point p, std::uint64_t from, std::uint64_t* sequence) const
{
    CDConnector* best = nullptr;
    std::uint64_t bestSequence = 0;
    ForEachContaining(p, [&](CDConnector* connector, std::uint64_t s) {
        if (s >= from && (!best || s < bestSequence)) {
            best = connector;
            bestSequence = s;
        }
    });
    if (best && sequence)
        *sequence = bestSequence;
    return best;
}

}  // namespace diagram
