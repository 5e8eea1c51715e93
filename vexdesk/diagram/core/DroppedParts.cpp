#include "vexdesk/diagram/core/DroppedParts.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "diagram/Diagram.h"

namespace vexdesk {

namespace {

std::string DroppedName(const diagram::CDPart& part)
{
    return part.GetName().empty() ? "a " + part.GetSymbol().GetName() : part.GetName();
}

bool DroppedOverlap(const diagram::Rect& a, const diagram::Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether the segment enters the inside of the rectangle: touching its
// border is not crossing it. Coordinates are whole units, so the inside
// shrunk by half a unit is the inside (the segment clipped to it).
bool DroppedCrosses(diagram::Point a, diagram::Point b, const diagram::Rect& r)
{
    const double x0 = a.x;
    const double y0 = a.y;
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - (r.left + 0.5), (r.right - 0.5) - x0, y0 - (r.top + 0.5), (r.bottom - 0.5) - y0};
    double from = 0;
    double to = 1;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            from = std::max(from, t);
        else
            to = std::min(to, t);
        if (from > to)
            return false;
    }
    return true;
}

// The dropped parts' bodies by squares of a fixed size: each part or link of
// the drawing meets only the dropped bodies near it, so a copy of many parts
// costs one pass over the drawing (and over the squares each object covers).
class DroppedSquares {
public:
    explicit DroppedSquares(const std::vector<const diagram::CDPart*>& dropped) : m_dropped(dropped)
    {
        for (std::size_t index = 0; index < dropped.size(); ++index)
            ForEachSquare(dropped[index]->GetBodyRect(), [&](std::uint64_t key) { m_bySquare[key].push_back(index); });
        m_seen.assign(dropped.size(), 0);
    }

    // The first dropped part, in the order given, near the rectangle for
    // which meets() holds; null when none.
    template <class Meets>
    const diagram::CDPart* Find(const diagram::Rect& near, Meets meets)
    {
        ++m_round;
        std::size_t best = m_dropped.size();
        ForEachSquare(near, [&](std::uint64_t key) {
            const auto found = m_bySquare.find(key);
            if (found == m_bySquare.end())
                return;
            for (const std::size_t index : found->second) {
                if (index >= best || m_seen[index] == m_round)
                    continue;
                m_seen[index] = m_round;
                if (meets(*m_dropped[index]))
                    best = index;
            }
        });
        return best < m_dropped.size() ? m_dropped[best] : nullptr;
    }

private:
    static constexpr long long Square = 1000;
    static long long SquareOf(long long v) { return v >= 0 ? v / Square : -((-v + Square - 1) / Square); }
    template <class Visit>
    static void ForEachSquare(const diagram::Rect& r, Visit visit)
    {
        for (long long y = SquareOf(r.top); y <= SquareOf(r.bottom); ++y)
            for (long long x = SquareOf(r.left); x <= SquareOf(r.right); ++x)
                visit((static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
                      static_cast<std::uint32_t>(y));
    }

    const std::vector<const diagram::CDPart*>& m_dropped;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> m_bySquare;
    std::vector<std::size_t> m_seen;
    std::size_t m_round = 0;
};

}  // namespace

std::string DroppedPartsWarning(const diagram::CDDiagram& diagram, const std::vector<const diagram::CDPart*>& dropped,
                                const std::string& undone)
{
    if (dropped.empty())
        return {};
    const std::unordered_set<const diagram::CDPart*> droppedSet(dropped.begin(), dropped.end());
    DroppedSquares squares(dropped);
    for (const diagram::CDPart& other : diagram.GetParts()) {
        if (droppedSet.count(&other))
            continue;
        const diagram::Rect r = other.GetBodyRect();
        if (const diagram::CDPart* part =
                squares.Find(r, [&r](const diagram::CDPart& each) { return DroppedOverlap(each.GetBodyRect(), r); }))
            return DroppedName(*part) + " was dropped onto the place of " + DroppedName(other) +
                   ": the two overlap, and their pins that meet are joined. Move it off, or undo the " + undone + ".";
    }
    for (const diagram::CDConnector& link : diagram.GetConnectors()) {
        const diagram::Point a = link.GetPoint(0);
        const diagram::Point b = link.GetPoint(1);
        const diagram::Rect span{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        if (const diagram::CDPart* part = squares.Find(
                span, [a, b](const diagram::CDPart& each) { return DroppedCrosses(a, b, each.GetBodyRect()); }))
            return DroppedName(*part) + " was dropped across a link: the link runs through its body, and its pins on "
                                        "the link are joined to it. Move it off, or undo the " +
                   undone + ".";
    }
    return {};
}

}  // namespace vexdesk
