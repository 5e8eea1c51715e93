#include "diagram/LinkIndex.h"

#include <algorithm>
#include <utility>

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

std::size_t NodeIndex::Probe(Point p, std::uint32_t hash) const
{
    const std::size_t mask = m_entries.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Entry& entry = m_entries[i];
        if (entry.node == 0 || (entry.hash == hash && m_nodes.FromHandle(entry.node - 1)->GetPosition() == p))
            return i;
    }
}

void NodeIndex::Add(CDNode* node)
{
    if (2 * (m_count + 1) > m_entries.size())
        Grow(std::max<std::size_t>(16, 2 * m_entries.size()));
    const std::uint32_t hash = Hash(node->GetPosition());
    Entry& entry = m_entries[Probe(node->GetPosition(), hash)];
    if (entry.node != 0) {
        ++m_shared;
        return;
    }
    entry = {hash, m_nodes.HandleOf(node) + 1};
    ++m_count;
}

CDNode* NodeIndex::First(Point p) const
{
    if (m_entries.empty())
        return nullptr;
    const Entry& entry = m_entries[Probe(p, Hash(p))];
    return entry.node != 0 ? m_nodes.FromHandle(entry.node - 1) : nullptr;
}

void NodeIndex::Remove(const CDNode* node)
{
    if (m_entries.empty())
        return;
    const Point p = node->GetPosition();
    std::size_t hole = Probe(p, Hash(p));
    if (m_entries[hole].node == 0 || m_nodes.FromHandle(m_entries[hole].node - 1) != node)
        return;
    // Linear probing without tombstones: each later entry of the run moves
    // back into the hole when its home does not lie between the hole and it,
    // so every entry stays reachable from its home.
    const std::size_t mask = m_entries.size() - 1;
    for (std::size_t j = (hole + 1) & mask; m_entries[j].node != 0; j = (j + 1) & mask) {
        const std::size_t home = m_entries[j].hash & mask;
        if (((j - home) & mask) >= ((j - hole) & mask)) {
            m_entries[hole] = m_entries[j];
            hole = j;
        }
    }
    m_entries[hole] = Entry{0, 0};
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
    // The hash alone places an entry: growing reads no node.
    const std::vector<Entry> previous = std::exchange(m_entries, std::vector<Entry>(capacity, Entry{0, 0}));
    const std::size_t mask = capacity - 1;
    for (const Entry& entry : previous) {
        if (entry.node == 0)
            continue;
        std::size_t i = entry.hash & mask;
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

void LinkIndex::Remove(CDConnector* connector)
{
    if (connector->m_index != this)
        return;
    Unlink(connector->m_indexEntry);
    connector->m_index = nullptr;
}

void LinkIndex::Update(CDConnector* connector)
{
    if (connector->m_index != this)
        return;
    Unlink(connector->m_indexEntry);
    Insert(connector);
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
    const std::int64_t a = Along(d, connector->GetPoint(0));
    const std::int64_t b = Along(d, connector->GetPoint(1));
    // Braces: clang 14 builds no aggregate from parentheses.
    const auto [at, made] = m_lines.try_emplace(
        {d, offset}, LinkIndexLine{d, offset, LinkIndexEntry::Segments(&m_segmentPool),
                                   std::pmr::map<std::int64_t, std::uint32_t>(&m_segmentPool)});
    LinkIndexLine& line = at->second;
    entry.length = std::max(a, b) - std::min(a, b);
    ++line.lengths[entry.length];
    // Links are mostly added along a line in order: try the end first.
    entry.segment = line.segments.emplace_hint(line.segments.end(), std::min(a, b), connector);
    entry.line = &line;
    if (made)
        ++m_directions[{d.x, d.y}];
}

void LinkIndex::Unlink(LinkIndexEntry& entry)
{
    LinkIndexLine* line = entry.line;
    if (!line)
        return;
    entry.line = nullptr;
    line->segments.erase(entry.segment);
    const auto length = line->lengths.find(entry.length);
    if (--length->second == 0)
        line->lengths.erase(length);
    if (!line->segments.empty())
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
        // A segment holding t starts after t - longest and before t.
        const std::int64_t longest = line->second.Longest();
        auto it = line->second.segments.lower_bound(t);
        while (it != line->second.segments.begin()) {
            --it;
            if (it->first <= t - longest)
                break;
            if (it->second->ContainsPoint(p, false))
                visit(it->second, it->second->m_indexEntry.sequence);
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
