// Random sequences of inserts, removals, moves and link cuts: the indexed
// answers (first node at a point, links strictly containing a point) stay
// those of a walk over the lists.
#include <gtest/gtest.h>

#include <random>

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

TEST(DiagramRandom, IndexedAnswersEqualTheLinearSearch)
{
    const CDLibrary library("Electric", FixturePath("Electric.lbr"));
    CDSymbol* resistor = library.FindSymbol("Resistor");
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        // A 7 by 7 grid of points 100 apart: links cross, overlap and meet.
        const auto gridPoint = [&] {
            return Point{static_cast<int>(random() % 7) * 100, static_cast<int>(random() % 7) * 100};
        };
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

}  // namespace
