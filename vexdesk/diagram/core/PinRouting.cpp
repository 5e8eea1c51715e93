#include "vexdesk/diagram/core/PinRouting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <unordered_map>
#include <utility>

#include "diagram/Diagram.h"

namespace vexdesk {

namespace {

constexpr int RouteGrid = 100;
// Room around the pin and its net for a path that goes round what lies
// between them.
constexpr int RouteMargin = 2000;
// A bend costs as much as this many grid steps: few bends before short.
constexpr int RouteBendCost = 3;
// Crossing a link of another net costs as much as this many steps: a way
// round a part or two is taken before a crossing, which looks like a join.
constexpr int RouteCrossCost = 12;
// Larger areas are not searched: the turn then leaves the pin alone.
constexpr std::int64_t RouteMaxCells = 250'000;

enum RouteCell : std::uint8_t {
    Free = 0,
    Blocked = 1,
    // Inside a link of another net running that way: crossed straight only.
    AcrossHorizontal = 2,
    AcrossVertical = 4,
    Goal = 8,
};

bool IsHorizontal(const diagram::CDConnector& link) { return link.GetPoint(0).y == link.GetPoint(1).y; }
bool IsVertical(const diagram::CDConnector& link) { return link.GetPoint(0).x == link.GetPoint(1).x; }

class RouteArea {
public:
    RouteArea(diagram::Rect bounds) : m_bounds(bounds)
    {
        m_width = (bounds.right - bounds.left) / RouteGrid + 1;
        m_height = (bounds.bottom - bounds.top) / RouteGrid + 1;
    }
    bool TooLarge() const { return static_cast<std::int64_t>(m_width) * m_height > RouteMaxCells; }
    void Allocate() { m_cells.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), Free); }

    // The cell of a grid point, -1 outside.
    int CellOf(diagram::Point p) const
    {
        if ((p.x - m_bounds.left) % RouteGrid != 0 || (p.y - m_bounds.top) % RouteGrid != 0)
            return -1;
        const int x = (p.x - m_bounds.left) / RouteGrid;
        const int y = (p.y - m_bounds.top) / RouteGrid;
        return x < 0 || y < 0 || x >= m_width || y >= m_height ? -1 : y * m_width + x;
    }
    diagram::Point PointOf(int cell) const
    {
        return {m_bounds.left + (cell % m_width) * RouteGrid, m_bounds.top + (cell / m_width) * RouteGrid};
    }
    int Neighbour(int cell, int direction) const
    {
        const int x = cell % m_width;
        const int y = cell / m_width;
        switch (direction) {
        case 0: return x + 1 < m_width ? cell + 1 : -1;
        case 1: return y + 1 < m_height ? cell + m_width : -1;
        case 2: return x > 0 ? cell - 1 : -1;
        default: return y > 0 ? cell - m_width : -1;
        }
    }
    void Mark(diagram::Point p, std::uint8_t flags)
    {
        if (const int cell = CellOf(p); cell >= 0)
            m_cells[static_cast<std::size_t>(cell)] |= flags;
    }
    // Every grid point of the closed segment; its ends and a slanted one's
    // points as whole, the inside of a straight one as crossable.
    void MarkSegment(diagram::Point a, diagram::Point b, bool straightInside, std::uint8_t across)
    {
        Mark(a, Blocked);
        Mark(b, Blocked);
        const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / RouteGrid;
        for (int i = 1; i < steps; ++i) {
            const std::int64_t x = a.x + static_cast<std::int64_t>(b.x - a.x) * i / steps;
            const std::int64_t y = a.y + static_cast<std::int64_t>(b.y - a.y) * i / steps;
            Mark({static_cast<int>(x), static_cast<int>(y)}, straightInside ? across : std::uint8_t{Blocked});
        }
    }
    void MarkRect(const diagram::Rect& r, std::uint8_t flags)
    {
        const auto up = [](int v) { return static_cast<int>(std::ceil(v / double(RouteGrid))) * RouteGrid; };
        for (int y = up(r.top); y <= r.bottom; y += RouteGrid)
            for (int x = up(r.left); x <= r.right; x += RouteGrid)
                Mark({x, y}, flags);
    }
    std::uint8_t At(int cell) const { return m_cells[static_cast<std::size_t>(cell)]; }
    void Set(int cell, std::uint8_t flags) { m_cells[static_cast<std::size_t>(cell)] = flags; }
    int CellCount() const { return m_width * m_height; }

private:
    diagram::Rect m_bounds;
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_cells;
};

// The links of the net through the point: joined where an end meets an end
// or lies on another link.
std::vector<const diagram::CDConnector*> NetThrough(const std::vector<const diagram::CDConnector*>& links,
                                                    diagram::Point target)
{
    std::vector<const diagram::CDConnector*> net;
    std::vector<bool> taken(links.size(), false);
    std::vector<diagram::Point> reached{target};
    for (std::size_t next = 0; next < reached.size(); ++next) {
        const diagram::Point p = reached[next];
        for (std::size_t i = 0; i < links.size(); ++i) {
            if (taken[i] || !links[i]->ContainsPoint(p, true))
                continue;
            taken[i] = true;
            net.push_back(links[i]);
            reached.push_back(links[i]->GetPoint(0));
            reached.push_back(links[i]->GetPoint(1));
        }
        // Ends of other links on this one join too.
        if (next + 1 == reached.size()) {
            for (std::size_t i = 0; i < links.size(); ++i) {
                if (taken[i])
                    continue;
                for (const diagram::CDConnector* member : net)
                    if (member->ContainsPoint(links[i]->GetPoint(0), true) ||
                        member->ContainsPoint(links[i]->GetPoint(1), true)) {
                        reached.push_back(links[i]->GetPoint(0));
                        break;
                    }
            }
        }
    }
    return net;
}

// Whether the segment passes through the open inside of the rectangle: the
// piece of it within the closed rectangle, when there is one, has its middle
// inside exactly then (the rectangle is convex).
bool SegmentCrossesInside(diagram::Point a, diagram::Point b, const diagram::Rect& r)
{
    if (r.right - r.left < 2 || r.bottom - r.top < 2)
        return false;
    double t0 = 0;
    double t1 = 1;
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const auto clip = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        return t0 <= t1;
    };
    if (!clip(-dx, static_cast<double>(a.x) - r.left) || !clip(dx, static_cast<double>(r.right) - a.x) ||
        !clip(-dy, static_cast<double>(a.y) - r.top) || !clip(dy, static_cast<double>(r.bottom) - a.y))
        return false;
    const double t = (t0 + t1) / 2;
    const double x = a.x + dx * t;
    const double y = a.y + dy * t;
    return r.left < x && x < r.right && r.top < y && y < r.bottom;
}

}  // namespace

std::vector<bool> BodiesCrossedByLinks(const diagram::CDDiagram& diagram)
{
    // The bodies by squares of a fixed size, so that each link meets only the
    // bodies near it: linear in parts and links for links of common length.
    constexpr int Square = 1000;
    const auto square = [](int v) { return static_cast<int>(std::floor(v / double(Square))); };
    const auto key = [](int x, int y) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
    };
    std::vector<diagram::Rect> bodies;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> bySquare;
    for (const diagram::CDPart& part : diagram.GetParts()) {
        const diagram::Rect body = part.GetBodyRect();
        const auto index = static_cast<std::uint32_t>(bodies.size());
        bodies.push_back(body);
        for (int y = square(body.top); y <= square(body.bottom); ++y)
            for (int x = square(body.left); x <= square(body.right); ++x)
                bySquare[key(x, y)].push_back(index);
    }
    std::vector<bool> crossed(bodies.size(), false);
    // The link last tested against each body: a body in several squares is
    // tested once a link.
    std::vector<std::size_t> testedWith(bodies.size(), 0);
    std::size_t linkNumber = 0;
    for (const diagram::CDConnector& link : diagram.GetConnectors()) {
        ++linkNumber;
        const diagram::Point a = link.GetPoint(0);
        const diagram::Point b = link.GetPoint(1);
        const int left = std::min(a.x, b.x);
        const int right = std::max(a.x, b.x);
        // Column by column, the squares the link passes through: as many as
        // its length is long, however slanted.
        for (int x = square(left); x <= square(right); ++x) {
            int top = std::min(a.y, b.y);
            int bottom = std::max(a.y, b.y);
            if (a.x != b.x) {
                const double from = std::max(left, x * Square);
                const double to = std::min(right, (x + 1) * Square);
                const auto yAt = [&](double at) {
                    return a.y + (b.y - static_cast<double>(a.y)) * (at - a.x) / (b.x - a.x);
                };
                top = static_cast<int>(std::floor(std::min(yAt(from), yAt(to))));
                bottom = static_cast<int>(std::ceil(std::max(yAt(from), yAt(to))));
            }
            for (int y = square(top); y <= square(bottom); ++y) {
                const auto found = bySquare.find(key(x, y));
                if (found == bySquare.end())
                    continue;
                for (const std::uint32_t index : found->second) {
                    if (crossed[index] || testedWith[index] == linkNumber)
                        continue;
                    testedWith[index] = linkNumber;
                    crossed[index] = SegmentCrossesInside(a, b, bodies[index]);
                }
            }
        }
    }
    return crossed;
}

std::vector<diagram::Point> PinPlacesOfEveryTurn(const diagram::CDPart& part)
{
    std::vector<diagram::Point> places;
    const diagram::Point origin = part.GetPosition();
    for (int pin = 0; pin < part.GetPinCount(); ++pin) {
        const diagram::Point at = part.GetPinPosition(pin);
        const int dx = at.x - origin.x;
        const int dy = at.y - origin.y;
        for (const auto& [x, y] : {std::pair{dx, dy}, std::pair{-dx, dy}, std::pair{dx, -dy}, std::pair{-dx, -dy},
                                   std::pair{dy, dx}, std::pair{-dy, dx}, std::pair{dy, -dx}, std::pair{-dy, -dx}})
            places.push_back({origin.x + x, origin.y + y});
    }
    return places;
}

std::vector<diagram::Point> RouteToNet(const diagram::CDDiagram& diagram, diagram::Point from,
                                       diagram::Point target,
                                       const std::unordered_set<const diagram::CDConnector*>& ignored,
                                       const std::vector<diagram::Point>& keepOff)
{
    std::vector<const diagram::CDConnector*> links;
    for (const diagram::CDConnector& link : diagram.GetConnectors())
        if (!ignored.count(&link))
            links.push_back(&link);
    const std::vector<const diagram::CDConnector*> net = NetThrough(links, target);
    const std::unordered_set<const diagram::CDConnector*> own(net.begin(), net.end());

    // The search stays near the two points: what lies farther off takes no
    // part, and a large drawing costs no more than a small one.
    const auto down = [](int v) { return static_cast<int>(std::floor(v / double(RouteGrid))) * RouteGrid; };
    const diagram::Rect bounds{down(std::min(from.x, target.x)) - RouteMargin,
                               down(std::min(from.y, target.y)) - RouteMargin,
                               down(std::max(from.x, target.x)) + RouteMargin,
                               down(std::max(from.y, target.y)) + RouteMargin};
    RouteArea area(bounds);
    if (area.TooLarge())
        return {};
    area.Allocate();
    const auto near = [&bounds](const diagram::Rect& r) {
        return r.left <= bounds.right && bounds.left <= r.right && r.top <= bounds.bottom && bounds.top <= r.bottom;
    };
    const auto nearLink = [&near](const diagram::CDConnector& link) {
        const diagram::Point a = link.GetPoint(0);
        const diagram::Point b = link.GetPoint(1);
        return near({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    };

    for (const diagram::CDPart& part : diagram.GetParts()) {
        if (!near(part.GetBodyRect().Inflated(RouteMargin)))
            continue;
        area.MarkRect(part.GetBodyRect(), Blocked);
        // The pin's line as well as its end: a path along it would hide it.
        for (int pin = 0; pin < part.GetPinCount(); ++pin) {
            area.MarkRect(part.GetPinRect(pin), Blocked);
            area.Mark(part.GetPinPosition(pin), Blocked);
        }
    }
    for (const diagram::CDNodeLabel& label : diagram.GetLabels())
        area.MarkSegment(label.GetPosition(), label.GetEndPoint(), false, Blocked);
    for (const diagram::CDBusEntry& entry : diagram.GetBusEntries())
        if (nearLink(entry))
            area.MarkSegment(entry.GetPoint(0), entry.GetPoint(1), false, Blocked);
    for (const diagram::CDConnector* link : links)
        if (!own.count(link) && nearLink(*link)) {
            const bool horizontal = IsHorizontal(*link);
            area.MarkSegment(link->GetPoint(0), link->GetPoint(1), horizontal || IsVertical(*link),
                             horizontal ? AcrossHorizontal : AcrossVertical);
        }
    for (const diagram::Point p : keepOff)
        area.Mark(p, Blocked);
    // The net reached ends the path wherever it lies, pins and labels on it
    // included.
    area.Mark(target, Goal);
    for (const diagram::CDConnector* link : net) {
        if (!nearLink(*link))
            continue;
        const diagram::Point a = link->GetPoint(0);
        const diagram::Point b = link->GetPoint(1);
        const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / RouteGrid;
        for (int i = 0; i <= steps; ++i)
            area.Mark({a.x + (steps ? (b.x - a.x) / steps * i : 0), a.y + (steps ? (b.y - a.y) / steps * i : 0)},
                      Goal);
    }
    const int start = area.CellOf(from);
    if (start < 0)
        return {};
    area.Set(start, Free);
    // Where the net crosses a link of another net the path may not end: its
    // node would cut that link and join the two.
    const auto isGoal = [](std::uint8_t flags) {
        return (flags & Goal) && !(flags & (AcrossHorizontal | AcrossVertical));
    };

    // Dijkstra over (cell, direction of the last step).
    const int states = area.CellCount() * 4;
    std::vector<int> cost(static_cast<std::size_t>(states), std::numeric_limits<int>::max());
    std::vector<int> previous(static_cast<std::size_t>(states), -1);
    using Entry = std::pair<int, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    for (int direction = 0; direction < 4; ++direction) {
        cost[static_cast<std::size_t>(start * 4 + direction)] = 0;
        queue.push({0, start * 4 + direction});
    }
    int reached = -1;
    while (!queue.empty()) {
        const auto [here, state] = queue.top();
        queue.pop();
        if (here != cost[static_cast<std::size_t>(state)])
            continue;
        const int cell = state / 4;
        const int direction = state % 4;
        const std::uint8_t flags = area.At(cell);
        if (cell != start && isGoal(flags)) {
            reached = state;
            break;
        }
        const bool onLink = (flags & (AcrossHorizontal | AcrossVertical)) != 0;
        for (int turn = 0; turn < 4; ++turn) {
            // No turning back, and no bend on another net's link.
            if (turn == (direction + 2) % 4 || (turn != direction && onLink))
                continue;
            const int next = area.Neighbour(cell, turn);
            if (next < 0)
                continue;
            const std::uint8_t into = area.At(next);
            if (!isGoal(into)) {
                if (into & Blocked)
                    continue;
                const bool vertical = turn % 2 == 1;
                if ((into & AcrossHorizontal) && (!vertical || (into & AcrossVertical)))
                    continue;
                if ((into & AcrossVertical) && vertical)
                    continue;
            }
            const bool crossing = !isGoal(into) && (into & (AcrossHorizontal | AcrossVertical));
            const int step = 1 + (turn != direction && cell != start ? RouteBendCost : 0) +
                             (crossing ? RouteCrossCost : 0);
            const int nextState = next * 4 + turn;
            if (here + step < cost[static_cast<std::size_t>(nextState)]) {
                cost[static_cast<std::size_t>(nextState)] = here + step;
                previous[static_cast<std::size_t>(nextState)] = state;
                queue.push({here + step, nextState});
            }
        }
    }
    if (reached < 0)
        return {};
    std::vector<int> path;
    for (int state = reached; state >= 0; state = previous[static_cast<std::size_t>(state)])
        path.push_back(state);
    std::reverse(path.begin(), path.end());
    std::vector<diagram::Point> corners{from};
    for (std::size_t i = 1; i + 1 < path.size(); ++i)
        if (path[i] % 4 != path[i + 1] % 4)
            corners.push_back(area.PointOf(path[i] / 4));
    corners.push_back(area.PointOf(path.back() / 4));
    return corners;
}

}  // namespace vexdesk
