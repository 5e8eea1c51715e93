// Paths for pins a turn moved: horizontal and vertical legs on the grid to
// the pin's own net, across other nets' links only straight and only when
// the way round is long, never through their ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagram/Diagram.h"
#include "vexdesk/diagram/core/PinRouting.h"

namespace {

using diagram::Point;

// Whether p lies on the leg from a to b (ends included).
bool OnLeg(Point a, Point b, Point p)
{
    return (a.x == b.x && p.x == a.x && std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y)) ||
           (a.y == b.y && p.y == a.y && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x));
}

TEST(PinRouting, PathsCrossOtherNetsStraightAndKeepOffTheirEnds)
{
    struct Case {
        const char* name;
        std::vector<std::pair<Point, Point>> links;  // the first holds the target
        std::vector<Point> keepOff;
        bool found;
        std::vector<Point> avoided;
        int bends;
    };
    const Case cases[] = {
        // Another net's link across the way is crossed without a bend.
        {"crossing", {{{1000, -500}, {1000, 500}}, {{500, -1000}, {500, 1000}}}, {}, true, {}, 0},
        // Its end lies in the way: the path turns once to pass it and meets
        // the target's link beside it.
        {"end in the way", {{{1000, -500}, {1000, 500}}, {{500, 0}, {500, 1000}}}, {}, true, {{500, 0}}, 1},
        // A short link of another net in the way: the path goes round it
        // rather than cross it, which would look like a join.
        {"short way round",
         {{{1000, -500}, {1000, 500}}, {{500, -200}, {500, 200}}},
         {},
         true,
         {{500, -200}, {500, -100}, {500, 0}, {500, 100}, {500, 200}},
         1},
        // Points kept off all round the pin: no path.
        {"boxed in", {{{1000, -500}, {1000, 500}}}, {{100, 0}, {-100, 0}, {0, 100}, {0, -100}}, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        diagram::CDDiagram drawing;
        for (const auto& [a, b] : c.links)
            drawing.AddConnector(a, b, nullptr);
        const std::vector<Point> path = vexdesk::RouteToNet(drawing, {0, 0}, {1000, 0}, {}, c.keepOff);
        if (!c.found) {
            EXPECT_TRUE(path.empty());
            continue;
        }
        ASSERT_GE(path.size(), 2u);
        EXPECT_EQ(path.front(), (Point{0, 0}));
        EXPECT_EQ(path.back().x, 1000) << "ends on the target's link";
        EXPECT_EQ(static_cast<int>(path.size()) - 2, c.bends);
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            EXPECT_TRUE(path[i].x == path[i + 1].x || path[i].y == path[i + 1].y);
            for (const Point p : c.avoided)
                EXPECT_FALSE(OnLeg(path[i], path[i + 1], p));
        }
    }
}

}  // namespace
