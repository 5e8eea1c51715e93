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

std::uint32_t NodeIndex::Hash(int level, std::int32_t cx, std::int32_t cy)
{
    // Cells lie on a grid: mix every bit before the mask takes the low ones.
    std::uint64_t h = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) |
                      static_cast<std::uint32_t>(cy);
    h ^= static_cast<std::uint64_t>(level) * 0x9e3779b97f4a7c15ULL;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return static_cast<std::uint32_t>(h);
}

std::size_t NodeIndex::FindCell(int level, std::int32_t cx, std::int32_t cy) const
{
    const std::size_t mask = m_cells.size() - 1;
    for (std::size_t i = Hash(level, cx, cy) & mask;; i = (i + 1) & mask) {
        const Cell& cell = m_cells[i];
        if (cell.state == FreeCell || (cell.cx == cx && cell.cy == cy && cell.level == level))
            return i;
    }
}

CDNode* NodeIndex::First(Point p) const
{
    if (m_cells.empty())
        return nullptr;
    // A cell of level 0 holds one point and is never split.
    for (int level = TopLevel;; --level) {
        const Cell& cell = m_cells[FindCell(level, p.x >> level, p.y >> level)];
        if (cell.state == FreeCell)
            return nullptr;
        if (cell.state == SplitCell)
            continue;
        const Entry* run = m_points.data() + cell.begin;
        for (std::size_t i = 0; i < cell.count; ++i)
            if (run[i].x == p.x && run[i].y == p.y)
                return m_nodes.FromHandle(run[i].node - 1);
        return nullptr;
    }
}

void NodeIndex::Add(CDNode* node)
{
    const Point p = node->GetPosition();
    Insert({p.x, p.y, m_nodes.HandleOf(node) + 1}, TopLevel);
    CompactIfSparse();
}

void NodeIndex::Insert(Entry entry, int level)
{
    for (;; --level) {
        MakeRoomForCell();
        const std::int32_t cx = entry.x >> level;
        const std::int32_t cy = entry.y >> level;
        const std::size_t at = FindCell(level, cx, cy);
        Cell& cell = m_cells[at];
        if (cell.state == FreeCell) {
            const auto begin = static_cast<std::uint32_t>(m_points.size());
            m_points.resize(m_points.size() + FirstRun);
            m_points[begin] = entry;
            cell = {cx, cy, begin, 1, FirstRun, static_cast<std::uint8_t>(level), LeafCell};
            ++m_cellCount;
            return;
        }
        if (cell.state == SplitCell)
            continue;
        for (std::size_t i = 0; i < cell.count; ++i)
            if (m_points[cell.begin + i].x == entry.x && m_points[cell.begin + i].y == entry.y) {
                ++m_shared;
                return;
            }
        // Points in one cell differ, so a cell of level 0 never fills.
        if (cell.count < MostPoints) {
            if (cell.count == cell.capacity)
                MoveRun(cell, static_cast<std::uint8_t>(2 * cell.capacity));
            m_points[cell.begin + cell.count++] = entry;
            return;
        }
        // Full: its points go to the four cells of the level below, and so
        // does this one. Each of them goes down at most TopLevel levels.
        Entry moved[MostPoints];
        std::copy_n(m_points.begin() + cell.begin, cell.count, moved);
        const std::size_t count = cell.count;
        m_unused += cell.capacity;
        cell.state = SplitCell;
        cell.count = 0;
        cell.capacity = 0;
        for (std::size_t i = 0; i < count; ++i)
            Insert(moved[i], level - 1);
    }
}

void NodeIndex::MoveRun(Cell& cell, std::uint8_t capacity)
{
    const auto begin = static_cast<std::uint32_t>(m_points.size());
    m_points.resize(m_points.size() + capacity);
    std::copy_n(m_points.begin() + cell.begin, cell.count, m_points.begin() + begin);
    m_unused += cell.capacity;
    cell.begin = begin;
    cell.capacity = capacity;
}

void NodeIndex::MakeRoomForCell()
{
    if (2 * (m_cellCount + 1) <= m_cells.size())
        return;
    // The key alone places a cell: growing reads no point.
    const std::vector<Cell> previous =
        std::exchange(m_cells, std::vector<Cell>(std::max<std::size_t>(16, 2 * m_cells.size()), Cell{}));
    const std::size_t mask = m_cells.size() - 1;
    for (const Cell& cell : previous) {
        if (cell.state == FreeCell)
            continue;
        std::size_t i = Hash(cell.level, cell.cx, cell.cy) & mask;
        while (m_cells[i].state != FreeCell)
            i = (i + 1) & mask;
        m_cells[i] = cell;
    }
}

void NodeIndex::CompactIfSparse()
{
    if (m_unused < 1024 || 2 * m_unused < m_points.size())
        return;
    // In table order: each run stays whole, which is what a search reads.
    std::vector<Entry> packed;
    packed.reserve(m_points.size() - m_unused);
    for (Cell& cell : m_cells) {
        if (cell.state != LeafCell)
            continue;
        const auto begin = static_cast<std::uint32_t>(packed.size());
        packed.insert(packed.end(), m_points.begin() + cell.begin, m_points.begin() + cell.begin + cell.capacity);
        cell.begin = begin;
    }
    m_points = std::move(packed);
    m_unused = 0;
}

void NodeIndex::Remove(const CDNode* node)
{
    if (m_cells.empty())
        return;
    const Point p = node->GetPosition();
    for (int level = TopLevel;; --level) {
        const std::size_t at = FindCell(level, p.x >> level, p.y >> level);
        Cell& cell = m_cells[at];
        if (cell.state == FreeCell)
            return;
        if (cell.state == SplitCell)
            continue;
        Entry* run = m_points.data() + cell.begin;
        for (std::size_t i = 0; i < cell.count; ++i) {
            if (run[i].x != p.x || run[i].y != p.y)
                continue;
            if (m_nodes.FromHandle(run[i].node - 1) != node)
                return;
            // Order within a cell means nothing: the last takes the place.
            run[i] = run[cell.count - 1];
            if (--cell.count == 0) {
                m_unused += cell.capacity;
                EraseCell(at);
                CompactIfSparse();
            }
            return;
        }
        return;
    }
}

void NodeIndex::EraseCell(std::size_t hole)
{
    // Linear probing without tombstones: each later cell of the run moves
    // back into the hole when its home does not lie between the hole and it,
    // so every cell stays reachable from its home.
    const std::size_t mask = m_cells.size() - 1;
    for (std::size_t j = (hole + 1) & mask; m_cells[j].state != FreeCell; j = (j + 1) & mask) {
        const std::size_t home = Hash(m_cells[j].level, m_cells[j].cx, m_cells[j].cy) & mask;
        if (((j - home) & mask) >= ((j - hole) & mask)) {
            m_cells[hole] = m_cells[j];
            hole = j;
        }
    }
    m_cells[hole] = Cell{};
    --m_cellCount;
}

void NodeIndex::Clear()
{
    m_cells.clear();
    m_cellCount = 0;
    m_points.clear();
    m_unused = 0;
    m_shared = 0;
}

void NodeIndex::CopyEntries(const NodeIndex& source)
{
    m_cells = source.m_cells;
    m_cellCount = source.m_cellCount;
    m_points = source.m_points;
    m_unused = source.m_unused;
    m_shared = source.m_shared;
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

bool LinkIndex::Place(CDConnector* connector)
{
    LinkIndexEntry& entry = connector->m_indexEntry;
    const LineDirection d = connector->GetDirection();
    if (d.x == 0 && d.y == 0) {
        entry.line = nullptr;
        return false;
    }
    const std::int64_t offset = connector->GetLineOffset();
    // Along a line the coordinate is x or y of a point: it fits 32 bits.
    const auto a = static_cast<std::int32_t>(Along(d, connector->GetPoint(0)));
    const auto b = static_cast<std::int32_t>(Along(d, connector->GetPoint(1)));
    // Braces: clang 14 builds no aggregate from parentheses.
    const auto [at, made] = m_lines.try_emplace({d, offset}, LinkIndexLine{d, offset});
    entry.line = &at->second;
    entry.start = std::min(a, b);
    entry.end = std::max(a, b);
    entry.maxEnd = entry.end;
    entry.left = nullptr;
    entry.right = nullptr;
    entry.priority = TreePriority(entry.sequence);
    if (made)
        ++m_directions[{d.x, d.y}];
    return true;
}

void LinkIndex::Rebuild(ObjectList<CDConnector>& connectors)
{
    m_lines.clear();
    m_directions.clear();
    // Each line's connectors first chained through their right links (the
    // last in list order first), then ordered by start and built into a tree.
    for (CDConnector& connector : connectors) {
        connector.m_index = this;
        LinkIndexEntry& entry = connector.m_indexEntry;
        entry.sequence = connectors.GetSequence(&connector);
        entry.parent = nullptr;
        if (!Place(&connector))
            continue;
        entry.right = entry.line->root;
        entry.line->root = &connector;
    }
    std::vector<CDConnector*> order;
    std::vector<CDConnector*> stack;
    const auto byStart = [](CDConnector* a, CDConnector* b) { return TreeEntry(a).start < TreeEntry(b).start; };
    for (auto& [key, line] : m_lines) {
        order.clear();
        for (CDConnector* x = line.root; x; x = TreeEntry(x).right)
            order.push_back(x);
        // A sorted list holds each line's connectors with the greater start
        // first: the chain has them in order already.
        if (!std::is_sorted(order.begin(), order.end(), byStart))
            std::stable_sort(order.begin(), order.end(), byStart);
        line.root = BuildTree(order, stack);
    }
}

CDConnector* LinkIndex::BuildTree(const std::vector<CDConnector*>& order, std::vector<CDConnector*>& stack)
{
    // The right spine on a stack: a connector takes as its left subtree the
    // spine below the lower priorities it passes, whose subtrees are then
    // complete, and becomes the right child of the one it stops at.
    stack.clear();
    for (CDConnector* x : order) {
        LinkIndexEntry& e = TreeEntry(x);
        e.left = nullptr;
        e.right = nullptr;
        e.parent = nullptr;
        CDConnector* passed = nullptr;
        while (!stack.empty() && TreeEntry(stack.back()).priority < e.priority) {
            passed = stack.back();
            stack.pop_back();
            PullMaxEnd(passed);
        }
        e.left = passed;
        if (passed)
            TreeEntry(passed).parent = x;
        if (!stack.empty()) {
            TreeEntry(stack.back()).right = x;
            e.parent = stack.back();
        }
        stack.push_back(x);
    }
    CDConnector* root = stack.empty() ? nullptr : stack.front();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        PullMaxEnd(*it);
    return root;
}

void LinkIndex::Insert(CDConnector* connector)
{
    if (!Place(connector))
        return;
    LinkIndexEntry& entry = connector->m_indexEntry;
    LinkIndexLine& line = *entry.line;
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

// In order through the tree without a stack, by the parent links, leaving
// out subtrees that end at or before t and right subtrees that start at or
// after it.
struct LinkIndex::TreeWalk {
    enum class Came : std::uint8_t { Down, FromLeft, FromRight, Visited };
    enum class Move : std::uint8_t { Descended, Holds, Climbed, Done };

    CDConnector* x;
    std::int64_t t;
    Came came = Came::Down;

    // Descended: x is a node not read yet. Holds: x's span strictly holds t;
    // the next move goes on past it.
    Move Advance()
    {
        if (!x)
            return Move::Done;
        const LinkIndexEntry& e = x->m_indexEntry;
        if (came == Came::Down) {
            if (e.maxEnd > t && e.left) {
                x = e.left;
                return Move::Descended;
            }
            came = e.maxEnd > t ? Came::FromLeft : Came::FromRight;
        }
        if (came == Came::FromLeft && e.start < t) {
            came = Came::Visited;
            if (e.end > t)
                return Move::Holds;
        }
        if (came == Came::Visited && e.right) {
            x = e.right;
            came = Came::Down;
            return Move::Descended;
        }
        CDConnector* up = e.parent;
        came = up && up->m_indexEntry.left == x ? Came::FromLeft : Came::FromRight;
        x = up;
        return x ? Move::Climbed : Move::Done;
    }
};

template <class Visit>
void LinkIndex::ForEachContaining(Point p, Visit&& visit) const
{
    for (const auto& [direction, count] : m_directions) {
        const LineDirection d{direction.first, direction.second};
        const auto line = m_lines.find({d, LineOffsetOf(d, p)});
        if (line == m_lines.end())
            continue;
        TreeWalk walk{line->second.root, Along(d, p)};
        for (TreeWalk::Move move; (move = walk.Advance()) != TreeWalk::Move::Done;)
            if (move == TreeWalk::Move::Holds && walk.x->ContainsPoint(p, false))
                visit(walk.x, walk.x->m_indexEntry.sequence);
    }
}

void LinkIndex::AnyContaining(const Point* points, std::size_t count, bool* found) const
{
    // Walks of ForEachContaining that stop at the first connector found and
    // give up their turn whenever they go down to a node not read yet (going
    // up reaches nodes they read already).
    struct Walk {
        TreeWalk tree;
        std::size_t point;
    };
    constexpr std::size_t MostWalks = 16;
    Walk walks[MostWalks];
    std::size_t active = 0;
    std::size_t nextPoint = 0;
    auto direction = m_directions.begin();
    std::fill(found, found + count, false);
    // The next walk to start, over each point and each direction; false
    // when none is left.
    const auto start = [&](Walk& walk) {
        while (nextPoint < count) {
            if (direction == m_directions.end()) {
                direction = m_directions.begin();
                ++nextPoint;
                continue;
            }
            const LineDirection d{direction->first.first, direction->first.second};
            ++direction;
            if (found[nextPoint])
                continue;
            const Point p = points[nextPoint];
            const auto line = m_lines.find({d, LineOffsetOf(d, p)});
            if (line == m_lines.end() || !line->second.root)
                continue;
            walk = {TreeWalk{line->second.root, Along(d, p)}, nextPoint};
            __builtin_prefetch(&walk.tree.x->m_indexEntry);
            return true;
        }
        return false;
    };
    while (active < MostWalks && start(walks[active]))
        ++active;
    while (active > 0) {
        for (std::size_t i = 0; i < active;) {
            Walk& w = walks[i];
            bool turnOver = false;
            while (!found[w.point]) {
                const TreeWalk::Move move = w.tree.Advance();
                if (move == TreeWalk::Move::Done)
                    break;
                if (move == TreeWalk::Move::Holds && w.tree.x->ContainsPoint(points[w.point], false)) {
                    found[w.point] = true;
                    break;
                }
                if (move == TreeWalk::Move::Descended) {
                    __builtin_prefetch(&w.tree.x->m_indexEntry);
                    turnOver = true;
                    break;
                }
            }
            if (turnOver) {
                ++i;
                continue;
            }
            // Done: the next walk takes its place, or the last one does.
            if (!start(w)) {
                w = walks[--active];
                continue;
            }
            ++i;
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
