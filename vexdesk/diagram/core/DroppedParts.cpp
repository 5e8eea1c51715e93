#include "vexdesk/diagram/core/DroppedParts.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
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

// A box lists this many parts at most.
constexpr std::size_t MostToldParts = 12;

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

    // Every part near the rectangle for which meets() holds, each once, in
    // the order given.
    template <class Meets>
    std::vector<const diagram::CDPart*> FindAll(const diagram::Rect& near, Meets meets)
    {
        ++m_round;
        std::vector<std::size_t> found;
        ForEachSquare(near, [&](std::uint64_t key) {
            const auto at = m_bySquare.find(key);
            if (at == m_bySquare.end())
                return;
            for (const std::size_t index : at->second) {
                if (m_seen[index] == m_round)
                    continue;
                m_seen[index] = m_round;
                if (meets(*m_dropped[index]))
                    found.push_back(index);
            }
        });
        std::sort(found.begin(), found.end());
        std::vector<const diagram::CDPart*> parts;
        for (const std::size_t index : found)
            parts.push_back(m_dropped[index]);
        return parts;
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
                                const std::string& undone, const std::vector<const diagram::CDConnector*>& droppedLinks,
                                const std::vector<const diagram::CDSelectable*>& joined)
{
    if (dropped.empty() && droppedLinks.empty() && joined.empty())
        return {};
    const std::unordered_set<const diagram::CDPart*> droppedSet(dropped.begin(), dropped.end());
    const std::unordered_set<const diagram::CDConnector*> droppedLinkSet(droppedLinks.begin(), droppedLinks.end());
    // One sentence a part, each part named once: the parts a drop shorts
    // lie anywhere in it, and a box that named only the first would leave
    // the rest to be found by their nets.
    std::vector<std::string> told;
    std::unordered_set<const diagram::CDSelectable*> named;
    std::size_t untold = 0;
    const auto tell = [&](std::string sentence, std::initializer_list<const diagram::CDSelectable*> parts) {
        bool fresh = false;
        for (const diagram::CDSelectable* part : parts)
            fresh = named.insert(part).second || fresh;
        if (!fresh)
            return;
        if (told.size() < MostToldParts)
            told.push_back(std::move(sentence));
        else
            ++untold;
    };
    DroppedSquares squares(dropped);
    for (const diagram::CDPart& other : diagram.GetParts()) {
        if (droppedSet.count(&other))
            continue;
        const diagram::Rect r = other.GetBodyRect();
        for (const diagram::CDPart* part :
             squares.FindAll(r, [&r](const diagram::CDPart& each) { return DroppedOverlap(each.GetBodyRect(), r); }))
            tell(DroppedName(*part) + " was dropped onto the place of " + DroppedName(other) +
                     ": the two overlap, and their pins that meet are joined",
                 {part, &other});
    }
    // The parts that were there before, for the links that came with the
    // drop.
    std::vector<const diagram::CDPart*> stayed;
    if (!droppedLinks.empty())
        for (const diagram::CDPart& part : diagram.GetParts())
            if (!droppedSet.count(&part))
                stayed.push_back(&part);
    DroppedSquares stayedSquares(stayed);
    std::vector<const diagram::CDPart*> crossedByDropped;
    for (const diagram::CDConnector& link : diagram.GetConnectors()) {
        const diagram::Point a = link.GetPoint(0);
        const diagram::Point b = link.GetPoint(1);
        const diagram::Rect span{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        const auto crosses = [a, b](const diagram::CDPart& each) { return DroppedCrosses(a, b, each.GetBodyRect()); };
        for (const diagram::CDPart* part : squares.FindAll(span, crosses))
            tell(DroppedName(*part) + " was dropped across a link: the link runs through its body, and its pins on "
                                      "the link are joined to it",
                 {part});
        if (droppedLinkSet.count(&link))
            for (const diagram::CDPart* part : stayedSquares.FindAll(span, crosses))
                crossedByDropped.push_back(part);
    }
    for (const diagram::CDPart* part : crossedByDropped)
        tell("a link of the " + undone + " runs through the body of " + DroppedName(*part) +
                 ", and the pins of " + DroppedName(*part) + " on the link are joined to it",
             {part});
    for (const diagram::CDSelectable* object : joined) {
        const std::string what = object->GetKind() == diagram::KindPart
                                     ? "the pins of " + DroppedName(*static_cast<const diagram::CDPart*>(object)) +
                                           " are"
                                     : "label " + object->GetName() + " is";
        tell(what + " joined to another net by what was dropped", {object});
    }
    if (told.empty())
        return {};
    std::string text;
    for (std::string& sentence : told) {
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        text += sentence + ". ";
    }
    if (untold)
        text += "So are " + std::to_string(untold) + " more parts. ";
    return text + (named.size() > 2 || told.size() > 1 ? "Move them off" : "Move it off") + ", or undo the " + undone +
           ".";
}

}  // namespace vexdesk
