// Random sequences of inserts, removals, moves and link cuts: the indexed
// answers (first node at a point, links strictly containing a point) stay
// those of a walk over the lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <type_traits>

#include "DiagramTestSupport.h"

namespace {

using namespace diagram;
using namespace diagram_test;

CDNode* LinearFirstNode(const CDDiagram& diagram, Point p)
{
    for (const CDNode& node : diagram.GetNodes())
        if (node.GetPosition() == p)
            return const_cast<CDNode*>(&node);
    return nullptr;
}

std::vector<CDConnector*> LinearContaining(const CDDiagram& diagram, Point p)
{
    std::vector<CDConnector*> found;
    for (const CDConnector& link : diagram.GetConnectors())
        if (link.ContainsPoint(p, false))
            found.push_back(const_cast<CDConnector*>(&link));
    return found;
}

// A point of a 7 by 7 grid 100 apart: links cross, overlap and meet.
Point RandomGridPoint(std::mt19937& random)
{
    return Point{static_cast<int>(random() % 7) * 100, static_cast<int>(random() % 7) * 100};
}

TEST(DiagramRandom, IndexedAnswersEqualTheLinearSearch)
{
    const CDLibrary library("Electric", FixturePath("Electric.lbr"));
    CDSymbol* resistor = library.FindSymbol("Resistor");
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        const auto gridPoint = [&] { return RandomGridPoint(random); };
        CDDiagram diagram;
        for (int step = 0; step < 150; ++step) {
            const unsigned op = random() % 10;
            if (op < 4) {
                diagram.AddConnector(gridPoint(), gridPoint());
            } else if (op == 4) {
                CDPart part(resistor);
                part.SetPosition(gridPoint());
                if (random() % 2)
                    part.Rotate({0, 0, 600, 600});
                diagram.Insert(part);
            } else if (op == 5) {
                CDConnector link;
                link.SetPoints(gridPoint(), gridPoint());
                diagram.Insert(link);
            } else if (op == 6) {
                diagram.AddBusEntry(gridPoint(), gridPoint());
            } else if (op == 7) {
                diagram.GetOrCreateNode(gridPoint(), random() % 2 == 0);
            } else if (op == 8 && !diagram.GetConnectors().empty()) {
                // Remove or move a link in the middle of the list.
                auto it = diagram.GetConnectors().begin();
                std::advance(it, static_cast<long>(random() % diagram.GetConnectors().size()));
                if (random() % 2)
                    it->Detach(diagram, true);
                else if (random() % 2)
                    it->MoveBy({100, 0});
                else
                    it->Rotate({0, 0, 600, 600});
            } else if (op == 9 && !diagram.GetParts().empty()) {
                diagram.GetParts().front().Detach(diagram, true);
            }
            for (int x = -100; x <= 800; x += 50)
                for (int y = -100; y <= 800; y += 50) {
                    const Point p{x, y};
                    ASSERT_EQ(diagram.FindNodeExact(p), LinearFirstNode(diagram, p)) << seed << " " << step;
                    ASSERT_EQ(diagram.FindConnectorsContaining(p), LinearContaining(diagram, p))
                        << seed << " " << step << " at " << x << "," << y;
                }
        }
        // Every linked end sits on its node, and the node lists it.
        for (CDConnector& link : diagram.GetConnectors())
            for (int end = 0; end < 2; ++end) {
                if (CDNode* node = link.GetNode(end)) {
                    EXPECT_EQ(node->GetEnds().count(&link), 1u);
                }
            }

        // The undo copy's indexes agree with its lists too (moved links may have
        // left their nodes, so the copy can differ from the source).
        Selection selection;
        TagSelection tags;
        CDNode* current = nullptr;
        const CDDiagram copy(diagram, {}, {}, nullptr, selection, tags, current);
        for (int x = -100; x <= 800; x += 50)
            for (int y = -100; y <= 800; y += 50)
                ASSERT_EQ(copy.FindConnectorsContaining({x, y}).size(), LinearContaining(copy, {x, y}).size());
    }
}

// What the undo copy must come to whatever the source's state: its nodes at
// the source's node points in the same order, and every end of an object
// linked to the first node at its point (a link moved off its nodes, a
// detached part or two nodes at one point included), in creation order.
void ExpectLinkedByPosition(const CDDiagram& source, const CDDiagram& copy, unsigned seed)
{
    auto node = copy.GetNodes().begin();
    for (const CDNode& from : source.GetNodes()) {
        ASSERT_NE(node, copy.GetNodes().end()) << seed;
        EXPECT_EQ(node->GetPosition(), from.GetPosition()) << seed;
        ++node;
    }
    // A link from a point to itself has both ends on one node, listed once.
    std::set<std::pair<const CDNode*, const IDConnectable*>> ends;
    const auto check = [&](const auto& list) {
        for (const auto& object : list) {
            auto& linked = const_cast<std::decay_t<decltype(object)>&>(object);
            for (int i = 0; i < linked.GetPinCount(); ++i) {
                CDNode* at = LinearFirstNode(copy, ClampPoint(linked.GetPinPosition(i)));
                ASSERT_EQ(linked.GetPinConnection(i), at) << seed;
                EXPECT_EQ(at->GetEnds().count(linked.GetPin(i)), 1u) << seed;
                ends.emplace(at, linked.GetPin(i));
            }
        }
    };
    check(copy.GetParts());
    check(copy.GetConnectors());
    check(copy.GetBusEntries());
    check(copy.GetLabels());
    std::size_t held = 0;
    for (const CDNode& at : copy.GetNodes()) {
        held += at.GetEnds().size();
        EXPECT_TRUE(std::is_sorted(at.GetEnds().begin(), at.GetEnds().end(), EndOrder())) << seed;
    }
    EXPECT_EQ(held, ends.size()) << seed;
    for (int x = -100; x <= 800; x += 50)
        for (int y = -100; y <= 800; y += 50)
            ASSERT_EQ(copy.FindNodeExact({x, y}), LinearFirstNode(copy, {x, y})) << seed;
}

TEST(DiagramRandom, UndoCopyLinksEveryEndByPosition)
{
    const CDLibrary library("Electric", FixturePath("Electric.lbr"));
    CDSymbol* resistor = library.FindSymbol("Resistor");
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        const auto gridPoint = [&] { return RandomGridPoint(random); };
        // Odd seeds never put a second node on a point.
        const bool shared = seed % 2 == 0;
        CDDiagram diagram;
        for (int step = 0; step < 120; ++step) {
            const unsigned op = random() % 8;
            if (op < 3) {
                diagram.AddConnector(gridPoint(), gridPoint());
            } else if (op == 3) {
                CDPart part(resistor);
                part.SetPosition(gridPoint());
                diagram.Insert(part);
            } else if (op == 4) {
                diagram.Insert(CDNodeLabel(false, gridPoint(), static_cast<int>(random() % 4)));
            } else if (op == 5) {
                diagram.AddBusEntry(gridPoint(), gridPoint());
            } else if (op == 6) {
                diagram.GetOrCreateNode(gridPoint(), !shared || random() % 2 == 0);
            } else if (!diagram.GetConnectors().empty() && !diagram.GetParts().empty()) {
                // A link moved off its nodes, a part detached or moved with its pins linked.
                auto it = diagram.GetConnectors().begin();
                std::advance(it, static_cast<long>(random() % diagram.GetConnectors().size()));
                it->MoveBy({100, 0});
                if (random() % 2)
                    diagram.GetParts().back().Detach(diagram, false);
                else
                    diagram.GetParts().back().MoveBy({0, 100});
            }
        }
        Selection selection;
        TagSelection tags;
        CDNode* current = nullptr;
        CDDiagram copy(diagram, {}, {}, nullptr, selection, tags, current);
        ExpectLinkedByPosition(diagram, copy, seed);
        // A copy of the copy, which then grows on its own.
        CDDiagram second(copy, {}, {}, nullptr, selection, tags, current);
        ExpectLinkedByPosition(copy, second, seed);
        const std::size_t before = second.GetNodes().size();
        second.AddConnector({-100, 750}, {800, 750});
        ASSERT_EQ(second.GetNodes().size(), before + 2);
        EXPECT_EQ(second.GetNodes().back().GetPosition(), (Point{800, 750}));
        EXPECT_EQ(second.FindNodeExact({-100, 750}), &*std::prev(second.GetNodes().end(), 2));
        EXPECT_EQ(copy.FindNodeExact({800, 750}), nullptr);
    }
}

}  // namespace

namespace {

// Long links over many short ones on a few lines, cut at random points and in
// order along them, removed and moved: the links over every point of the
// lines stay those of the walk over the list, however deep the line's trees.
TEST(DiagramRandom, LinksOverManyPiecesAreFoundAsByTheWalk)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        const auto along = [&] { return static_cast<int>(random() % 401) * 10; };
        const auto row = [&] { return static_cast<int>(random() % 3) * 500; };
        CDDiagram diagram;
        int cut = 0;
        for (int step = 0; step < 1500; ++step) {
            const unsigned op = random() % 12;
            if (op < 3) {
                const int y = row();
                diagram.AddConnector({along(), y}, {along(), y});
            } else if (op == 3) {
                // A slanted link across the rows.
                diagram.AddConnector({along(), 0}, {along(), 1000});
            } else if (op < 6) {
                diagram.GetOrCreateNode({along(), row()}, random() % 4 != 0);
            } else if (op < 9) {
                // The next point in order along the first row.
                cut = (cut + 10) % 4010;
                diagram.GetOrCreateNode({cut, 0}, true);
            } else if (op == 9 && !diagram.GetConnectors().empty()) {
                auto it = diagram.GetConnectors().begin();
                std::advance(it, static_cast<long>(random() % diagram.GetConnectors().size()));
                if (random() % 2)
                    it->Detach(diagram, true);
                else
                    it->MoveBy({static_cast<int>(random() % 5) * 10 - 20, 0});
            }
            if (step % 100 != 99)
                continue;
            for (int y : {0, 500, 1000})
                for (int x = -10; x <= 4010; x += 5) {
                    const Point p{x, y};
                    ASSERT_EQ(diagram.FindConnectorsContaining(p), LinearContaining(diagram, p))
                        << seed << " " << step << " at " << x << "," << y;
                }
        }
    }
}

// Nodes at distinct points, made and removed in random order: the index's
// answer stays the walk's at every point, whatever runs of its table the
// removals shorten.
TEST(DiagramRandom, RemovedNodesLeaveTheOthersFound)
{
    std::mt19937 random(7);
    CDDiagram diagram;
    std::vector<CDNode*> alive;
    for (int round = 0; round < 6000; ++round) {
        if (alive.empty() || random() % 3 != 0) {
            const Point p{static_cast<int>(random() % 64) * 10, static_cast<int>(random() % 64) * 10};
            CDNode* node = diagram.GetOrCreateNode(p, true);
            if (std::find(alive.begin(), alive.end(), node) == alive.end())
                alive.push_back(node);
        } else {
            const std::size_t at = random() % alive.size();
            diagram.RemoveNode(alive[at]);
            alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(at));
        }
        if (round % 500 == 499)
            for (int x = 0; x < 64; ++x)
                for (int y = 0; y < 64; ++y) {
                    const Point p{x * 10, y * 10};
                    ASSERT_EQ(diagram.FindNodeExact(p), LinearFirstNode(diagram, p)) << round;
                }
    }
}

}  // namespace

namespace {

// Nodes crowded on both sides of the axes, where the squares of the index
// split down to single points, and a few far out; moved in groups (each to
// a band of its own), removed, and copied for undo: the first node at every
// point stays the walk's, in the source and in the copy as it changes.
TEST(DiagramRandom, CrowdedNodesAcrossTheAxesAreFoundAsByTheWalk)
{
    std::mt19937 random(11);
    const auto crowded = [&] {
        return Point{static_cast<int>(random() % 48) * 10 - 240, static_cast<int>(random() % 48) * 5 - 120};
    };
    std::vector<Point> probes;
    for (int x = -250; x <= 250; x += 10)
        for (int y = -125; y <= 125; y += 5)
            probes.push_back({x, y});
    const std::vector<Point> far{{1000000, -3000}, {-2048, 2047}, {-2049, 2048}, {CoordinateLimit, 0}};
    probes.insert(probes.end(), far.begin(), far.end());
    const auto check = [&](const CDDiagram& diagram, int round) {
        std::vector<Point> points = probes;
        for (const CDNode& node : diagram.GetNodes())
            points.push_back(node.GetPosition());
        for (Point p : points)
            ASSERT_EQ(diagram.FindNodeExact(p), LinearFirstNode(diagram, p)) << round << " at " << p.x << "," << p.y;
    };
    CDDiagram diagram;
    int moves = 0;
    for (int round = 0; round < 4000; ++round) {
        const unsigned op = random() % 10;
        if (op < 6) {
            diagram.GetOrCreateNode(crowded(), true);
        } else if (op == 6) {
            diagram.GetOrCreateNode(far[random() % far.size()], true);
        } else if (op == 7 && !diagram.GetNodes().empty()) {
            std::vector<CDNode*> group;
            for (CDNode& node : diagram.GetNodes())
                if (random() % 16 == 0 && node.GetPosition().y > -1000 && node.GetPosition().y < 1000)
                    group.push_back(&node);
            ++moves;
            diagram.MoveNodes(group, {random() % 2 ? 1 : -1, moves * 4000});
        } else if (!diagram.GetNodes().empty()) {
            auto it = diagram.GetNodes().begin();
            std::advance(it, static_cast<long>(random() % diagram.GetNodes().size()));
            diagram.RemoveNode(&*it);
        }
        if (round % 400 == 399)
            check(diagram, round);
    }
    Selection selection;
    TagSelection tags;
    CDNode* current = nullptr;
    CDDiagram copy(diagram, {}, {}, nullptr, selection, tags, current);
    check(copy, -1);
    for (int round = 0; round < 600; ++round) {
        if (random() % 2)
            copy.GetOrCreateNode(crowded(), true);
        else if (!copy.GetNodes().empty())
            copy.RemoveNode(&copy.GetNodes().front());
    }
    check(copy, -2);
    check(diagram, -3);
}

// A diagram whose links all end on their nodes is copied with the trees of
// its index of links as they stand: the copy then answers as the walk over
// its own list while it is cut, grown, shrunk and moved, and the source is
// left as it was.
TEST(DiagramRandom, CopiedLinkTreesAnswerAsTheWalkAsTheCopyChanges)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        const auto gridPoint = [&] { return RandomGridPoint(random); };
        CDDiagram diagram;
        for (int step = 0; step < 60; ++step) {
            if (random() % 4 != 0)
                diagram.AddConnector(gridPoint(), gridPoint());
            else
                diagram.GetOrCreateNode(gridPoint(), true);
        }
        // Some removed, so that the list has holes the copy keeps.
        for (auto it = diagram.GetConnectors().begin(); it != diagram.GetConnectors().end();) {
            CDConnector& link = *it++;
            if (random() % 5 == 0)
                link.Detach(diagram, true);
        }
        const auto answers = [](const CDDiagram& d) {
            std::vector<std::size_t> sizes;
            for (int x = -100; x <= 800; x += 50)
                for (int y = -100; y <= 800; y += 50)
                    sizes.push_back(d.FindConnectorsContaining({x, y}).size());
            return sizes;
        };
        const std::vector<std::size_t> before = answers(diagram);
        Selection selection;
        TagSelection tags;
        CDNode* current = nullptr;
        CDDiagram copy(diagram, {}, {}, nullptr, selection, tags, current);
        for (int step = 0; step < 80; ++step) {
            for (int x = -100; x <= 800; x += 50)
                for (int y = -100; y <= 800; y += 50) {
                    const Point p{x, y};
                    ASSERT_EQ(copy.FindConnectorsContaining(p), LinearContaining(copy, p))
                        << seed << " " << step << " at " << x << "," << y;
                }
            const unsigned op = random() % 4;
            if (op == 0) {
                copy.AddConnector(gridPoint(), gridPoint());
            } else if (op == 1) {
                copy.GetOrCreateNode(gridPoint(), true);
            } else if (!copy.GetConnectors().empty()) {
                auto it = copy.GetConnectors().begin();
                std::advance(it, static_cast<long>(random() % copy.GetConnectors().size()));
                if (op == 2)
                    it->Detach(copy, true);
                else
                    it->MoveBy({0, 100});
            }
        }
        EXPECT_EQ(answers(diagram), before) << seed;
    }
}

}  // namespace

namespace {

// The connectivity pass reorders the links and builds the index of links
// again from that order: its answers stay the walk's, after the pass and as
// the diagram is edited on.
TEST(DiagramRandom, LinksReorderedByTheConnectivityAnswerAsTheWalk)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        const auto gridPoint = [&] { return RandomGridPoint(random); };
        CDDiagram diagram;
        for (int step = 0; step < 50; ++step) {
            CDConnector link;
            link.SetPoints(gridPoint(), gridPoint());
            if (random() % 2)
                diagram.Insert(link);
            else
                diagram.AddConnector(gridPoint(), gridPoint());
        }
        const auto expectWalk = [&](int step) {
            for (int x = -100; x <= 800; x += 50)
                for (int y = -100; y <= 800; y += 50) {
                    const Point p{x, y};
                    ASSERT_EQ(diagram.FindConnectorsContaining(p), LinearContaining(diagram, p))
                        << seed << " " << step << " at " << x << "," << y;
                }
        };
        diagram.BuildConnectivity();
        expectWalk(-1);
        for (int step = 0; step < 30; ++step) {
            if (random() % 2)
                diagram.AddConnector(gridPoint(), gridPoint());
            else
                diagram.GetOrCreateNode(gridPoint(), true);
            expectWalk(step);
        }
        diagram.BuildConnectivity();
        expectWalk(100);
    }
}

}  // namespace

namespace {

// The batched question whether any link holds a point: the same answer as
// the single search, for batches longer than the walks it runs at a time,
// over links of many directions that overlap, nest and meet.
TEST(DiagramRandom, BatchedSearchesAnswerAsTheSingleOnes)
{
    std::mt19937 random(5);
    const auto point = [&] { return Point{static_cast<int>(random() % 9) * 50, static_cast<int>(random() % 9) * 50}; };
    // The index outlives the links, which leave it as they go.
    LinkIndex index;
    std::vector<std::unique_ptr<CDConnector>> links;
    for (std::uint64_t sequence = 0; sequence < 300; ++sequence) {
        links.push_back(std::make_unique<CDConnector>());
        links.back()->SetPoints(point(), point());
        index.Add(links.back().get(), sequence);
    }
    std::vector<Point> points;
    for (int x = -25; x <= 425; x += 25)
        for (int y = -25; y <= 425; y += 25)
            points.push_back({x, y});
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{17}, points.size()}) {
        // One more than the batch, left true: the search writes only false
        // past a point found in nothing.
        const std::unique_ptr<bool[]> found(new bool[count + 1]);
        std::fill(found.get(), found.get() + count + 1, true);
        index.AnyContaining(points.data(), count, found.get());
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(found[i], !index.Containing(points[i]).empty()) << points[i].x << "," << points[i].y;
        EXPECT_TRUE(found[count]) << "wrote past the batch";
    }
}

}  // namespace
