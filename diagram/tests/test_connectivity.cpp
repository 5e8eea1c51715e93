// The connectivity pass: ends attached, nodes joined, collinear links merged
// and cut, names checked, and the naming of nodes and multilink records.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "DiagramTestSupport.h"
#include "diagram/Connectivity.h"
#include "diagram/DiagramFile.h"

namespace {

using namespace diagram;
using namespace diagram_test;

using LinkAttributes = std::vector<PinAttribute>;

// Checks how loosely drawn links, labels, parts and bus entries become nets. A test draws on the
// fixture's empty diagram, often moves links so that they leave their nodes behind, runs
// BuildConnectivity and compares segments, node names, link records and markers with answers
// worked out by hand. Random drawings are checked instead by what must hold for any drawing, or by
// comparing two ways of naming. Tests that run a table of cases start each case on a new diagram,
// so no node, name or marker passes from one case to the next.
LinkAttributes SingleLink(const std::string& kind) { return {PinAttribute(std::string(), kind)}; }

// A symbol whose pins connect at x = 0, 200, 400 ... from the part's position.
std::unique_ptr<OwnedSymbol> SymbolWithPins(const std::string& type, const std::vector<LinkAttributes>& pins)
{
    std::vector<std::pair<Point, Point>> places;
    for (std::size_t i = 0; i < pins.size(); ++i)
        places.push_back({{static_cast<int>(200 * i), 0}, {static_cast<int>(200 * i), 50}});
    auto symbol = std::make_unique<OwnedSymbol>(type, Rect{0, 50, 200, 150}, places);
    // OwnedSymbol sets only names and points, so the links are filled in here. A pin given several
    // attributes is a multilink pin, and one given a single attribute with an empty key carries a
    // plain link.
    for (std::size_t i = 0; i < pins.size(); ++i)
        symbol->get()->GetPins()[i].attributes = pins[i];
    return symbol;
}

// A link reduced to its two points. The defaulted comparison lets whole vectors of them be
// compared in one expectation.
struct SegmentText {
    Point a;
    Point b;
    friend bool operator==(const SegmentText&, const SegmentText&) = default;
};

// GoogleTest finds this by its name and argument type and uses it to print segments when an
// expectation fails.
void PrintTo(const SegmentText& s, std::ostream* out)
{
    *out << "(" << s.a.x << "," << s.a.y << ")-(" << s.b.x << "," << s.b.y << ")";
}

// Holds the diagram under test, with helpers that draw on it and read back the result. The helpers
// return the diagram's own objects, so such a pointer is valid only until the pass erases the
// object or Fresh replaces the diagram.
class Connectivity : public ::testing::Test {
protected:
    // The local part is only a pattern: the pointer returned is the one Insert gives for the part
    // in the diagram, which tests keep for later checks.
    CDPart* Place(const OwnedSymbol& symbol, Point at, const std::string& name)
    {
        CDPart part(symbol.get());
        part.SetPosition(at);
        part.SetName(name);
        return static_cast<CDPart*>(diagram->Insert(part));
    }
    CDNodeLabel* Label(const std::string& name, Point at, bool port = false)
    {
        CDNodeLabel label(port, at, 0);
        label.SetName(name);
        return static_cast<CDNodeLabel*>(diagram->Insert(label));
    }
    // The text set here picks a link of the multilink by its key: an entry "3" leads to the link
    // whose key is 3.
    CDBusEntry* Entry(Point multilinkSide, Point singleSide, const std::string& name)
    {
        CDBusEntry* entry = diagram->AddBusEntry(multilinkSide, singleSide);
        entry->GetNameTag().SetText(name);
        return entry;
    }
    std::string NameAt(Point p) const
    {
        const CDNode* node = diagram->FindNodeExact(p);
        // A missing node gets a text of its own, so that it cannot pass for a node with an empty
        // name.
        return node ? node->GetName() : "<no node>";
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const DiagramMarker& marker : diagram->GetMarkers())
            texts.push_back(marker.message);
        return texts;
    }
    // Every connector with its ends in ascending order, sorted.
    std::vector<SegmentText> Segments() const
    {
        std::vector<SegmentText> segments;
        for (const CDConnector& link : diagram->GetConnectors()) {
            Point a = link.GetPoint(0);
            Point b = link.GetPoint(1);
            if (b.x < a.x || (b.x == a.x && b.y < a.y))
                std::swap(a, b);
            segments.push_back({a, b});
        }
        // All four coordinates take part, so the order does not depend on the diagram's list.
        // Links are not made unique: two links left on the same stretch show up as two equal
        // segments and fail the comparison.
        std::sort(segments.begin(), segments.end(), [](const SegmentText& s, const SegmentText& t) {
            return std::tie(s.a.x, s.a.y, s.b.x, s.b.y) < std::tie(t.a.x, t.a.y, t.b.x, t.b.y);
        });
        return segments;
    }
    // Every connector's points lie on its nodes, and each node lists it.
    void ExpectLinksOnTheirNodes() const
    {
        for (const CDConnector& link : diagram->GetConnectors())
            for (int end = 0; end < 2; ++end) {
                const CDNode* node = link.GetNode(end);
                // Guards the dereferences below. A failed ASSERT leaves only this helper, and the
                // calling test goes on.
                ASSERT_NE(node, nullptr);
                EXPECT_EQ(node->GetPosition(), link.GetPoint(end));
                EXPECT_EQ(node->GetEnds().count(&link), 1u);
            }
    }

    // Destroys the former diagram with everything in it. Pointers to its links, nodes or parts
    // dangle from here on, so a selection has to be made anew as well.
    void Fresh()
    {
        diagramOwner = std::make_unique<CDDiagram>();
        diagram = diagramOwner.get();
    }

    // Has to be declared before the plain pointer below, whose initial value is taken from it.
    std::unique_ptr<CDDiagram> diagramOwner = std::make_unique<CDDiagram>();
    CDDiagram* diagram = diagramOwner.get();
};

TEST_F(Connectivity, LinkEndingInsideAnotherSplitsItAndOneEndingOnAnEndSharesTheNode)
{
    // Drawn apart, then moved into place: the pass makes the junctions.
    CDConnector* run = diagram->AddConnector({0, 0}, {400, 0});
    CDConnector* branch = diagram->AddConnector({200, 500}, {200, 800});
    CDConnector* onEnd = diagram->AddConnector({400, 500}, {400, 800});
    // The branch now starts at (200, 0), inside the run, and the other link at (400, 0), on the
    // run's end. Their nodes are still at y = 500 until the pass attaches the ends anew.
    branch->MoveBy({0, -500});
    onEnd->MoveBy({0, -500});
    diagram->BuildConnectivity();

    const std::vector<SegmentText> expected{
        {{0, 0}, {200, 0}}, {{200, 0}, {200, 300}}, {{200, 0}, {400, 0}}, {{400, 0}, {400, 300}}};
    EXPECT_EQ(Segments(), expected);
    ExpectLinksOnTheirNodes();
    // The object drawn first keeps the piece at its start; the piece from 200 to 400 is another
    // connector.
    EXPECT_EQ(run->GetPoint(1), (Point{200, 0}));
    EXPECT_EQ(diagram->FindNodeExact({200, 0})->GetEnds().size(), 3u);
    EXPECT_EQ(diagram->FindNodeExact({400, 0})->GetEnds().size(), 2u);
    // The nodes the moved links left are gone; one net, one name.
    EXPECT_EQ(diagram->GetNodes().size(), 5u);
    // The five nodes are (0, 0), (200, 0), (400, 0) and the two lower ends at y = 300. No label
    // names the net, so all of them get the first free number.
    for (const CDNode& node : diagram->GetNodes())
        EXPECT_EQ(node.GetName(), "1");
    EXPECT_TRUE(diagram->GetMarkers().empty());
}

TEST_F(Connectivity, LinkDrawnThroughANodeIsCutThereAndStaysSelected)
{
    // The label goes in first, so its node already stands at (200, 500) when the link is drawn
    // across it.
    Label("x", {200, 500});
    Selection selection;
    diagram->AddConnector({0, 500}, {400, 500}, &selection);
    diagram->AddConnector({600, 500}, {600, 700});  // not selected, not touched
    diagram->BuildConnectivity(&selection);
    const std::vector<SegmentText> expected{{{0, 500}, {200, 500}}, {{200, 500}, {400, 500}}, {{600, 500}, {600, 700}}};
    EXPECT_EQ(Segments(), expected);
    ExpectLinksOnTheirNodes();
    // One selected link has become two, and both pieces have to be in the selection.
    EXPECT_EQ(selection.size(), 2u);
    for (CDSelectable* object : selection)
        EXPECT_EQ(static_cast<CDConnector*>(object)->GetPoint(0).y, 500);
    EXPECT_EQ(NameAt({0, 500}), "x");
    EXPECT_EQ(NameAt({400, 500}), "x");
}

TEST_F(Connectivity, LinkDrawnOverAWireOfManyPiecesLeavesOneLinkBetweenEachPairOfPins)
{
    // A thousand pieces joined end to end, a part pin on every hundredth
    // joint, and one link over the whole wire.
    const auto pin = SymbolWithPins("R", {SingleLink("generic")});
    constexpr int pieces = 1000;
    for (int i = 0; i < pieces; ++i)
        diagram->AddConnector({100 * i, 0}, {100 * (i + 1), 0});
    for (int i = 100; i < pieces; i += 100)
        Place(*pin, {100 * i, 0}, "P" + std::to_string(i));
    diagram->AddConnector({0, 0}, {100 * pieces, 0});
    diagram->BuildConnectivity();

    // The nine pins at 10000, 20000 and so on to 90000 cut the wire of length 100000 into ten
    // links with eleven nodes. The other 990 joints disappear, and the link drawn over the wire
    // leaves no second layer.
    std::vector<SegmentText> expected;
    for (int i = 0; i < pieces; i += 100)
        expected.push_back({{100 * i, 0}, {100 * (i + 100), 0}});
    EXPECT_EQ(Segments(), expected);
    ExpectLinksOnTheirNodes();
    EXPECT_EQ(diagram->GetNodes().size(), expected.size() + 1);
    EXPECT_TRUE(diagram->GetMarkers().empty());
}

TEST_F(Connectivity, MovedLinkIsCutWhereItLiesNotWhereItsNodesWere)
{
    // The branch comes first in list order and creates the junction while
    // the run still has its nodes at its old place.
    CDConnector* branch = diagram->AddConnector({200, 300}, {200, 500});
    CDConnector* run = diagram->AddConnector({0, 0}, {400, 0});
    // After both moves the branch starts at (200, 100) and the run lies at y = 100, but the run's
    // nodes are still at y = 0. A search that took the run's place from its nodes would find
    // nothing to cut at (200, 100).
    branch->MoveBy({0, -200});
    run->MoveBy({0, 100});
    diagram->BuildConnectivity();

    const std::vector<SegmentText> expected{
        {{0, 100}, {200, 100}}, {{200, 100}, {200, 300}}, {{200, 100}, {400, 100}}};
    EXPECT_EQ(Segments(), expected);
    ExpectLinksOnTheirNodes();
}

TEST_F(Connectivity, OverlappingLinksBecomeOneRunCutWhereAThirdEndMeetsIt)
{
    // A run from 0 to 400 with a branch down at 400, and a link from 200 to
    // 600 drawn over it or moved onto it.
    enum class Made { Drawn, Moved };
    // The field selected lists the pieces that must be in the selection after the pass, with their
    // points in the direction the connectors have them.
    struct Case {
        const char* name;
        Made made;
        bool selectRun;
        bool selectOver;
        std::vector<SegmentText> selected;
    };
    // The selected link from 200 to 600 is absorbed in part by the run from 0 to 400. The merged
    // run counts as selected because a selected link went into it, so the selection then reaches
    // back to 0.
    const std::vector<SegmentText> both{{{0, 0}, {400, 0}}, {{400, 0}, {600, 0}}};
    const std::vector<Case> cases{
        {"drawn over, the new link selected", Made::Drawn, false, true, both},
        {"drawn over, nothing selected", Made::Drawn, false, false, {}},
        {"moved over and selected", Made::Moved, false, true, both},
        {"moved onto the selected run", Made::Moved, true, false, {{{0, 0}, {400, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Selection selection;
        CDConnector* run = diagram->AddConnector({0, 0}, {400, 0});
        diagram->AddConnector({400, 0}, {400, 200});
        CDConnector* over = nullptr;
        if (c.made == Made::Drawn) {
            over = diagram->AddConnector({200, 0}, {600, 0});
        } else {
            // Drawn 1000 lower, where it touches nothing, so that the overlap first appears
            // through the move and is left for the pass to find.
            over = diagram->AddConnector({200, 1000}, {600, 1000});
            over->MoveBy({0, -1000});
        }
        if (c.selectRun)
            selection.insert(run);
        if (c.selectOver)
            selection.insert(over);
        diagram->BuildConnectivity(&selection);

        // The overlap makes one wire from 0 to 600, cut again at 400 because the branch ends
        // there. The old end at 200 leaves no node, which gives four nodes in all.
        const std::vector<SegmentText> expected{{{0, 0}, {400, 0}}, {{400, 0}, {400, 200}}, {{400, 0}, {600, 0}}};
        EXPECT_EQ(Segments(), expected);
        ExpectLinksOnTheirNodes();
        EXPECT_EQ(diagram->GetNodes().size(), 4u);
        std::vector<SegmentText> selected;
        for (CDConnector& link : diagram->GetConnectors())
            if (Contains(&selection, &link))
                selected.push_back({link.GetPoint(0), link.GetPoint(1)});
        // The first x is enough to sort by, since the pieces expected in the selection start at 0
        // and at 400.
        std::sort(selected.begin(), selected.end(),
                  [](const SegmentText& a, const SegmentText& b) { return a.a.x < b.a.x; });
        EXPECT_EQ(selected, c.selected);
        // The list above holds only links that are still in the diagram. Equal sizes show that the
        // selection has nothing besides them, such as a pointer to a link the pass erased.
        EXPECT_EQ(selection.size(), c.selected.size());
    }
}

TEST_F(Connectivity, CollinearLinksMeetingAtANodeOfNothingElseBecomeOne)
{
    const auto symbol = SymbolWithPins("R", {SingleLink("generic")});
    struct Case {
        const char* name;
        Point secondEnd;
        bool labelAtJoint;
        bool pinAtJoint;
        std::size_t links;
    };
    // Only the first case may merge, as its joint holds two link ends in one line and nothing
    // else. A label or a pin needs the node at (200, 0), and at a corner one straight link could
    // not replace the two.
    const Case cases[] = {
        {"collinear", {400, 0}, false, false, 1},
        {"label at the joint", {400, 0}, true, false, 2},
        {"pin at the joint", {400, 0}, false, true, 2},
        {"corner", {200, 200}, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Selection selection;
        diagram->AddConnector({0, 0}, {200, 0});
        CDConnector* second = diagram->AddConnector({200, 0}, c.secondEnd, &selection);
        if (c.labelAtJoint)
            Label("j", {200, 0});
        if (c.pinAtJoint)
            Place(*symbol, {200, 0}, "R1");
        diagram->BuildConnectivity(&selection);
        EXPECT_EQ(diagram->GetConnectors().size(), c.links);
        ExpectLinksOnTheirNodes();
        if (c.links == 1) {
            EXPECT_EQ(Segments(), (std::vector<SegmentText>{{{0, 0}, {400, 0}}}));
            EXPECT_EQ(diagram->FindNodeExact({200, 0}), nullptr);
            // The selected link went; the one that took its place is selected.
            EXPECT_EQ(selection.size(), 1u);
            EXPECT_TRUE(Contains(&selection, &diagram->GetConnectors().front()));
        } else {
            // Without a merge the selected link is still the same object.
            EXPECT_TRUE(Contains(&selection, second));
        }
    }
}

TEST_F(Connectivity, LinkFromAPointToItselfIsErasedAndLeavesTheSelection)
{
    Selection selection;
    diagram->AddConnector({0, 0}, {200, 0});
    diagram->AddConnector({200, 0}, {200, 0}, &selection);
    // Makes sure that a link without length was really drawn and selected; otherwise the checks
    // after the pass would hold without testing anything.
    ASSERT_EQ(selection.size(), 1u);
    diagram->BuildConnectivity(&selection);
    EXPECT_EQ(Segments(), (std::vector<SegmentText>{{{0, 0}, {200, 0}}}));
    // The erased link has to leave the selection too, or the selection would keep a pointer to an
    // object that is gone.
    EXPECT_TRUE(selection.empty());
    EXPECT_EQ(diagram->GetNodes().size(), 2u);
    ExpectLinksOnTheirNodes();
}

TEST_F(Connectivity, CheckLinkKinds)
{
    const std::string outputs = "Forbiden interconnection of block outputs";
    struct Case {
        const char* first;
        const char* second;
        std::string message;
    };
    // An output meets every kind here except another output, and generic meets every kind here.
    // Two other kinds have to be the same word with the same capitals, so "Voltage" does not match
    // "voltage". The message quotes the kinds in the order of the arguments.
    const Case cases[] = {
        {"output", "output", outputs},
        {"output", "generic", ""},
        {"generic", "output", ""},
        {"output", "voltage", ""},
        {"flow", "output", ""},
        {"generic", "flow", ""},
        {"voltage", "voltage", ""},
        {"voltage", "current", "Interconnection of incompatible links - 'voltage' vs. 'current'"},
        {"Voltage", "voltage", "Interconnection of incompatible links - 'Voltage' vs. 'voltage'"},
        // A placeholder inside a kind word is not filled by the other word.
        {"{}", "x", "Interconnection of incompatible links - '{}' vs. 'x'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckLinkKinds(c.first, c.second), c.message) << c.first << " / " << c.second;
}

TEST_F(Connectivity, TwoOutputsOnANodeAreForbiddenAndOtherKindsMeetGeneric)
{
    struct Case {
        const char* first;
        const char* second;
        std::vector<std::string> messages;
    };
    // The kind that arrives is quoted first: the net starts at the first block's "voltage" pin,
    // and the "current" pin of the second block comes to it.
    const std::string incompatible = "Interconnection of incompatible links - 'current' vs. 'voltage'";
    const std::vector<Case> cases{
        {"output", "output", {"Forbiden interconnection of block outputs"}},
        {"output", "generic", {}},
        {"voltage", "output", {}},
        {"generic", "current", {}},
        // Specific kinds are compared as they arrive and again with every pin.
        {"voltage", "current", {incompatible, incompatible}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        Fresh();
        const auto first = SymbolWithPins("BS", {SingleLink(c.first)});
        const auto second = SymbolWithPins("BS", {SingleLink(c.second)});
        Place(*first, {0, 0}, "B1");
        Place(*second, {600, 0}, "B2");
        diagram->AddConnector({0, 0}, {600, 0});
        diagram->BuildConnectivity();
        EXPECT_EQ(Messages(), c.messages);
        // The conflict is marked where it is met, on a square that reaches 50 to each side of the
        // second block's pin at (600, 0).
        for (const DiagramMarker& marker : diagram->GetMarkers())
            EXPECT_EQ(marker.rect, (Rect{550, -50, 650, 50}));
        // Both nodes carry the first pin's link under the net's name.
        EXPECT_EQ(NameAt({0, 0}), "1");
        ASSERT_EQ(diagram->FindNodeExact({600, 0})->GetLinkRecords().size(), 1u);
        EXPECT_EQ(diagram->FindNodeExact({600, 0})->GetLinkRecords()[0].name, "1");
    }
    // One output on a loop of links meets only itself.
    Fresh();
    const auto block = SymbolWithPins("BS", {SingleLink("output")});
    Place(*block, {0, 0}, "B1");
    diagram->AddConnector({0, 0}, {400, 0});
    diagram->AddConnector({400, 0}, {400, 400});
    diagram->AddConnector({400, 400}, {0, 0});
    diagram->BuildConnectivity();
    EXPECT_TRUE(diagram->GetMarkers().empty()) << testing::PrintToString(Messages());
}

TEST_F(Connectivity, BusEntryNamesTheSingleLinkBehindItAfterTheBus)
{
    struct Case {
        const char* bus;
        const char* single;
        std::vector<std::string> records;
    };
    // A link behind an entry is named by the bus name followed by the key, so key 3 on bus B gives
    // B3. A bus named 0 is the exception: its links are all plain 0, without the key.
    const Case cases[] = {{"B", "B3", {"B1", "B2", "B3"}}, {"0", "0", {"0", "0", "0"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bus);
        Fresh();
        const auto source = SymbolWithPins(
            "BS", {{PinAttribute("1", "generic"), PinAttribute("2", "generic"), PinAttribute("3", "generic")}});
        const auto load = SymbolWithPins("R", {SingleLink("generic"), SingleLink("generic")});
        Place(*source, {0, 0}, "S1");
        diagram->AddConnector({0, 0}, {1000, 0});
        Label(c.bus, {1000, 0});
        // The entry's multilink side lies inside the wire from 0 to 1000, so the pass has to give
        // it a node at (500, 0) before the bus can lead to the load.
        Entry({500, 0}, {500, 400}, "3");
        Place(*load, {500, 400}, "R1");
        diagram->BuildConnectivity();

        EXPECT_TRUE(diagram->GetMarkers().empty()) << testing::PrintToString(Messages());
        EXPECT_EQ(NameAt({0, 0}), c.bus);
        EXPECT_EQ(NameAt({500, 0}), c.bus);
        EXPECT_EQ(NameAt({500, 400}), c.single);
        // The other pin of the load is on a node of its own, numbered.
        EXPECT_EQ(NameAt({700, 400}), "1");
        std::vector<std::string> names;
        for (const PinAttribute& record : diagram->FindNodeExact({0, 0})->GetLinkRecords())
            names.push_back(record.name);
        EXPECT_EQ(names, c.records);
        EXPECT_EQ(diagram->FindNodeExact({500, 400})->GetLinkRecords().at(0).name, c.single);
    }
}

TEST_F(Connectivity, EntriesTakeTheirSingleLinksIntoABusAndTheBusIsNumberedFirst)
{
    // A plain net made before the bus, then a bus drawn only with entries:
    // the single links behind them go into it under the entries' names.
    const auto load = SymbolWithPins("R", {SingleLink("generic"), SingleLink("voltage")});
    Place(*load, {400, 1000}, "R2");
    diagram->AddConnector({0, 0}, {1000, 0});
    Entry({200, 0}, {200, 400}, "a");
    Place(*load, {200, 400}, "R1");
    Entry({800, 0}, {800, 400}, "c");
    Place(*load, {800, 400}, "R3");
    Entry({600, 0}, {600, 400}, "b");  // nothing behind it
    diagram->BuildConnectivity();

    EXPECT_TRUE(diagram->GetMarkers().empty()) << testing::PrintToString(Messages());
    std::vector<std::string> records;
    for (const PinAttribute& record : diagram->FindNodeExact({0, 0})->GetLinkRecords())
        records.push_back(record.key + "=" + record.name);
    // Only a and c are here, because their entries have a pin behind them. Entry b leads to
    // nothing and adds no record, yet the node at its single side is still named 1b below.
    EXPECT_EQ(records, (std::vector<std::string>{"a=1a", "c=1c"}));
    // The bus gets number 1 although the nodes of R2 were made before it. The plain nodes follow
    // in the order they were made: the pins of R2 get 2 and 3, then the free pins of R1 and R3 get
    // 4 and 5.
    const std::pair<Point, const char*> names[] = {
        {{1000, 0}, "1"},    {{200, 400}, "1a"}, {{800, 400}, "1c"}, {{600, 400}, "1b"},
        {{400, 1000}, "2"},  {{600, 1000}, "3"}, {{400, 400}, "4"},  {{1000, 400}, "5"},
    };
    for (const auto& [at, name] : names)
        EXPECT_EQ(NameAt(at), name) << at.x << "," << at.y;
}

TEST_F(Connectivity, IncompatibleMultilinksAreReported)
{
    const std::string prefix = "Interconnection of incompatible multilinks: ";
    struct Case {
        const char* name;
        LinkAttributes first;
        LinkAttributes second;
        std::vector<std::string> messages;
    };
    // Links are paired by key and not by position. In the last case key 2 pairs "output" with
    // "voltage" and key 1 pairs "generic" with "generic", which is allowed, so the changed order
    // gives no message.
    const std::vector<Case> cases{
        {"counts",
         {PinAttribute("1", "generic"), PinAttribute("2", "generic")},
         {PinAttribute("1", "generic")},
         {prefix + "Different number of links in the multilinks - 1 vs. 2"}},
        {"keys",
         {PinAttribute("1", "generic"), PinAttribute("2", "generic")},
         {PinAttribute("1", "generic"), PinAttribute("3", "generic")},
         {prefix + "Link '2' has not been found in the second multilink"}},
        {"kinds",
         {PinAttribute("1", "voltage"), PinAttribute("2", "generic")},
         {PinAttribute("1", "current"), PinAttribute("2", "generic")},
         {prefix + "Component 1: Interconnection of incompatible links - 'current' vs. 'voltage'"}},
        {"same links in another order",
         {PinAttribute("1", "generic"), PinAttribute("2", "output")},
         {PinAttribute("2", "voltage"), PinAttribute("1", "generic")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const auto first = SymbolWithPins("BS", {c.first});
        const auto second = SymbolWithPins("BS", {c.second});
        // Both parts stand on the same point, so their pins meet on one node without a link
        // between them.
        Place(*first, {0, 0}, "B1");
        Place(*second, {0, 0}, "B2");
        diagram->BuildConnectivity();
        EXPECT_EQ(Messages(), c.messages);
    }
}

TEST_F(Connectivity, EntryNamingNoLinkOfTheMultilinkIsInvalid)
{
    const auto source =
        SymbolWithPins("BS", {{PinAttribute("1", "generic"), PinAttribute("2", "generic")}});
    Place(*source, {0, 0}, "S1");
    // The multilink has only the keys 1 and 2, so key 9 leads nowhere. The marker goes to the node
    // on the multilink side, at (0, 0).
    Entry({0, 0}, {0, 400}, "9");
    diagram->BuildConnectivity();
    ASSERT_EQ(Messages(), (std::vector<std::string>{"Invalid link in the multilink"}));
    EXPECT_EQ(diagram->GetMarkers()[0].rect, (Rect{-50, -50, 50, 50}));
}

TEST_F(Connectivity, NodeNamedTwiceKeepsItsFirstName)
{
    struct Case {
        const char* second;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"y", {"The node has been already named as 'x'"}},
        // Equal ignoring case: no naming conflict, but one name used twice.
        {"X", {"Reference 'x' is used more than once", "Reference 'X' is used more than once"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        Fresh();
        diagram->AddConnector({0, 0}, {400, 0});
        Label("x", {0, 0});
        // This label sits at the other end of the same link, so its name reaches a net that the
        // first label has already named.
        Label(c.second, {400, 0});
        diagram->BuildConnectivity();
        EXPECT_EQ(NameAt({0, 0}), "x");
        EXPECT_EQ(NameAt({400, 0}), "x");
        EXPECT_EQ(Messages(), c.messages);
    }
}

TEST_F(Connectivity, NamesUsedTwiceIgnoringCaseAreMarked)
{
    const auto element = SymbolWithPins("R", {SingleLink("generic")});
    const auto reference = SymbolWithPins("0", {SingleLink("generic")});
    struct Case {
        const char* name;
        std::vector<const char*> parts;
        std::vector<const char*> labels;
        std::vector<const char*> references;
        std::vector<std::string> marked;
    };
    const std::vector<Case> cases{
        {"labels a and A", {}, {"a", "A"}, {}, {"a", "A"}},
        {"a part and a port", {"R1"}, {"r1"}, {}, {"R1", "r1"}},
        {"placeholders", {"R??", "R??"}, {"??"}, {}, {}},
        {"references", {}, {"GND"}, {"GND", "gnd"}, {}},
        {"sorted by name", {"b", "a"}, {"B", "A"}, {}, {"a", "A", "b", "B"}},
        {"three bearers among many names",
         {"p1", "p2", "x", "p3", "p4", "p5", "p6", "X", "p7", "p8", "p9"},
         {"q1", "q2", "x", "q3"},
         {},
         {"x", "X", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Moves on by 1000 for each object, so that none of them touch. A marker can then come
        // only from comparing names, not from two names meeting on a net.
        int x = 0;
        for (const char* name : c.parts)
            Place(*element, {x += 1000, 0}, name);
        for (const char* name : c.references)
            Place(*reference, {x += 1000, 0}, name);
        for (const char* name : c.labels)
            Label(name, {x += 1000, 0});
        diagram->BuildConnectivity();
        std::vector<std::string> expected;
        for (const std::string& name : c.marked)
            expected.push_back("Reference '" + name + "' is used more than once");
        EXPECT_EQ(Messages(), expected);
        for (const CDPart& part : diagram->GetParts()) {
            // The error flag has to agree with the markers in both directions: set on a part whose
            // name is listed, and clear on the others.
            const bool marked = std::find(c.marked.begin(), c.marked.end(), part.GetName()) != c.marked.end();
            EXPECT_EQ(part.HasError(), marked) << part.GetName();
        }
    }
    // The marker covers the body and 100 more on every side.
    Fresh();
    CDNodeLabel* label = Label("n", {0, 0});
    Label("N", {5000, 0});
    diagram->BuildConnectivity();
    ASSERT_EQ(diagram->GetMarkers().size(), 2u);
    EXPECT_EQ(diagram->GetMarkers()[0].rect, label->GetBodyRect().Inflated(100));
}

TEST_F(Connectivity, FreeNumbersSkipLabelNamesAndMultilinksComeFirst)
{
    const auto bus = SymbolWithPins("BS", {{PinAttribute("1", "generic"), PinAttribute("2", "generic")}});
    // Four separate nets, made in this order: plain, labelled "1", plain,
    // then a multilink; a label "3" hangs on nothing else.
    diagram->AddConnector({0, 0}, {0, 200});
    diagram->AddConnector({1000, 0}, {1000, 200});
    Label("1", {1000, 0});
    diagram->AddConnector({2000, 0}, {2000, 200});
    Label("3", {3000, 0});
    diagram->AddConnector({4000, 0}, {4000, 200});
    // This pin turns the net drawn last into a multilink, which lets it take its number before the
    // plain nets.
    Place(*bus, {4000, 0}, "S1");
    diagram->BuildConnectivity();

    // The labels take 1 and 3. The multilink gets 2, the lowest number left, and the plain nets
    // get 4 and 5 in the order they were drawn.
    EXPECT_EQ(NameAt({4000, 0}), "2");
    EXPECT_EQ(NameAt({4000, 200}), "2");
    EXPECT_EQ(NameAt({0, 0}), "4");
    EXPECT_EQ(NameAt({1000, 0}), "1");
    EXPECT_EQ(NameAt({2000, 200}), "5");
    EXPECT_EQ(NameAt({3000, 0}), "3");
    std::vector<std::string> records;
    for (const PinAttribute& record : diagram->FindNodeExact({4000, 200})->GetLinkRecords())
        records.push_back(record.name);
    // Net number followed by key: net 2 with the keys 1 and 2 gives 21 and 22.
    EXPECT_EQ(records, (std::vector<std::string>{"21", "22"}));
}

TEST_F(Connectivity, ReferencePartsNameTheirNodesZero)
{
    const auto ground = SymbolWithPins("0", {SingleLink("generic")});
    const auto element = SymbolWithPins("R", {SingleLink("generic"), SingleLink("generic")});
    Place(*element, {0, 0}, "R1");
    // Stands on the second pin of R1 at (200, 0), so that node becomes 0 while the pin at (0, 0)
    // is a net of its own and gets number 1.
    Place(*ground, {200, 0}, "GND");
    Place(*ground, {1000, 0}, "GND");  // never checked for its name
    diagram->BuildConnectivity();
    EXPECT_EQ(NameAt({200, 0}), "0");
    EXPECT_EQ(NameAt({0, 0}), "1");
    EXPECT_EQ(diagram->FindNodeExact({200, 0})->GetLinkRecords().at(0).name, "0");
    EXPECT_TRUE(diagram->GetMarkers().empty());
}

TEST_F(Connectivity, PartMessagesBecomeMarkersOnTheirBodies)
{
    const auto element = SymbolWithPins("R", {SingleLink("generic")});
    const auto block = SymbolWithPins("SU", {SingleLink("generic"), SingleLink("output")});
    // Leaves a validation message on the shared symbol, so both parts placed with it have one. The
    // check below makes sure of that before the test relies on it.
    block->get()->Validate();
    ASSERT_FALSE(block->get()->GetValidationMessage().empty());
    CDPart* bound = Place(*element, {0, 0}, "R1");
    bound->SetBindingMessage("cannot bind");
    CDPart* invalid = Place(*block, {1000, 0}, "S1");
    // This part now has a binding message and its symbol's validation message. It gets a single
    // marker, and the binding message is the one shown.
    invalid->SetBindingMessage("binding first");
    CDPart* onlyInvalid = Place(*block, {2000, 0}, "S2");
    CDPart* fine = Place(*element, {3000, 0}, "R2");
    // Set by hand, as if left from an earlier pass. Nothing is wrong with this part, so the pass
    // has to clear the flag.
    fine->SetError(true);
    diagram->BuildConnectivity();

    ASSERT_EQ(diagram->GetMarkers().size(), 3u);
    EXPECT_EQ(diagram->GetMarkers()[0].message, "cannot bind");
    EXPECT_EQ(diagram->GetMarkers()[0].rect, bound->GetBodyRect());
    EXPECT_EQ(diagram->GetMarkers()[1].message, "binding first");
    EXPECT_EQ(diagram->GetMarkers()[2].message, block->get()->GetValidationMessage());
    EXPECT_EQ(diagram->GetMarkers()[2].rect, onlyInvalid->GetBodyRect());
    EXPECT_FALSE(fine->HasError());
}

TEST_F(Connectivity, RemoveRedundantNode)
{
    struct Case {
        const char* name;
        Point first;   // the other end of the link from the node at (200, 0)
        Point second;  // likewise; none when equal to the node
        bool label;
        bool removed;
        std::vector<SegmentText> segments;
    };
    // A node may go when nothing ends on it, or when exactly two links run on through it in a
    // straight line; these then become one link from 0 to 400. At a corner, with a label on the
    // node, or with both links on the same side it has to stay.
    const std::vector<Case> cases{
        {"no end", {200, 0}, {200, 0}, false, true, {}},
        {"continuing links", {0, 0}, {400, 0}, false, true, {{{0, 0}, {400, 0}}}},
        {"corner", {0, 0}, {200, 200}, false, false, {{{0, 0}, {200, 0}}, {{200, 0}, {200, 200}}}},
        {"link and label", {0, 0}, {200, 0}, true, false, {{{0, 0}, {200, 0}}}},
        // Two links on one side would lose the wire between their far ends.
        {"same side", {100, 0}, {0, 0}, false, false, {{{0, 0}, {200, 0}}, {{100, 0}, {200, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Made before the links, so that it exists in the first case too, where no link is drawn
        // and nothing ends on it.
        CDNode* node = diagram->GetOrCreateNode({200, 0}, true);
        if (c.first != Point{200, 0})
            diagram->AddConnector(c.first, {200, 0});
        if (c.second != Point{200, 0})
            diagram->AddConnector({200, 0}, c.second);
        if (c.label)
            Label("j", {200, 0});
        // Called without a pass before it, so no other rule changes the drawing. In the last case
        // the two overlapping links are therefore still as they were drawn.
        EXPECT_EQ(diagram->RemoveRedundantNode(node, nullptr), c.removed);
        EXPECT_EQ(diagram->FindNodeExact({200, 0}) == nullptr, c.removed);
        EXPECT_EQ(Segments(), c.segments);
        if (!c.removed)
            ExpectLinksOnTheirNodes();
    }
}

TEST_F(Connectivity, RemovedNodeLeavesItsEndsWithoutANodeUntilTheNextPass)
{
    CDConnector* link = diagram->AddConnector({0, 0}, {200, 0});
    CDNodeLabel* label = Label("x", {200, 0});
    diagram->RemoveNode(diagram->FindNodeExact({200, 0}));
    // Removing a node clears the pointers of the ends attached to it, so that neither the link nor
    // the label refers to a node that is gone.
    EXPECT_EQ(link->GetNode(1), nullptr);
    EXPECT_EQ(label->GetLabelPin().GetNode(), nullptr);
    EXPECT_EQ(diagram->FindNodeExact({200, 0}), nullptr);
    diagram->BuildConnectivity();
    ExpectLinksOnTheirNodes();
    // The pass makes a new node at (200, 0), and both ends share it again, which lets the label's
    // name reach the far end of the link.
    EXPECT_EQ(label->GetLabelPin().GetNode(), link->GetNode(1));
    EXPECT_EQ(NameAt({0, 0}), "x");
}

TEST_F(Connectivity, EmptyNamesNameNothingAndEndOnLoops)
{
    diagram->AddConnector({0, 0}, {200, 0});
    diagram->AddConnector({200, 0}, {200, 200});
    diagram->AddConnector({200, 200}, {0, 0});
    CDNode* node = diagram->FindNodeExact({0, 0});
    node->GetLinkRecords().push_back(PinAttribute("k", "generic"));
    // No pass has run, so the nodes have no names yet. A walk that knew a visited node only by the
    // name just set there would circle the three links without end on an empty name. Both calls
    // have to return and leave the names empty.
    diagram->SetNodeName(node, "");
    diagram->SetLinkName(node, "k", "");
    EXPECT_EQ(node->GetName(), "");
    EXPECT_EQ(node->GetLinkRecords()[0].name, "");
    // A real name does go round the loop, reaching each of the three nodes and stopping.
    diagram->SetNodeName(node, "loop");
    for (const CDNode& each : diagram->GetNodes())
        EXPECT_EQ(each.GetName(), "loop");
}

// The unit steps of the 100 grid that axis-parallel links cover.
std::set<std::array<int, 4>> CoveredGridSteps(const CDDiagram& diagram)
{
    // As a set it holds each step once, however many links lie on it. A link from 0 to 300 gives
    // the same three steps as one from 0 to 100 and one from 100 to 300, so cutting and merging
    // leave the result unchanged.
    std::set<std::array<int, 4>> steps;
    const auto less = [](Point a, Point b) { return std::tie(a.x, a.y) < std::tie(b.x, b.y); };
    for (const CDConnector& link : diagram.GetConnectors()) {
        Point a = link.GetPoint(0);
        Point b = link.GetPoint(1);
        if (less(b, a))
            std::swap(a, b);
        if (a.x != b.x && a.y != b.y) {
            ADD_FAILURE() << "slanted link " << testing::PrintToString(SegmentText{a, b});
            // The loop below moves along one axis only and would never arrive at the end of a
            // slanted link.
            continue;
        }
        const Point step{a.x == b.x ? 0 : 100, a.x == b.x ? 100 : 0};
        // Needs both ends on the 100 grid, or p would step past b. A link without length starts at
        // its end and adds nothing.
        for (Point p = a; p != b; p = {p.x + step.x, p.y + step.y})
            steps.insert({p.x, p.y, p.x + step.x, p.y + step.y});
    }
    return steps;
}

TEST_F(Connectivity, RandomLinksKeepTheirWireAndEndBetweenNeighbouringNodes)
{
    // The fixed seed repeats the same drawings on every run with one standard library. The
    // distributions may give other values with another library, so the checks rest on rules and
    // not on particular drawings.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> coordinate(0, 7);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        Fresh();
        Selection selection;
        std::vector<CDConnector*> moved;
        for (int i = 0; i < 40; ++i) {
            const Point a{100 * coordinate(random), 100 * coordinate(random)};
            const int along = 100 * coordinate(random);
            // Half the links keep the x of their start and are vertical, the others are
            // horizontal. When the drawn coordinate equals the start's, the link has no length,
            // and the pass has to erase it.
            const Point b = percent(random) < 50 ? Point{a.x, along} : Point{along, a.y};
            CDConnector* link = diagram->AddConnector(a, b);
            if (percent(random) < 20)
                moved.push_back(link);
            if (percent(random) < 30)
                selection.insert(link);
        }
        for (int i = 0; i < 5; ++i)
            Label("L" + std::to_string(i), {100 * coordinate(random), 100 * coordinate(random)});
        // Moved as a drag moves them: after everything is in, before the pass.
        for (CDConnector* link : moved)
            link->MoveBy({100 * (coordinate(random) - 3), 100 * (coordinate(random) - 3)});
        // Taken after the moves and before the pass: the wire as it lies now is what the pass has
        // to keep.
        const auto wire = CoveredGridSteps(*diagram);
        // The second round runs the pass on its own result, which must satisfy the same rules.
        for (int pass = 0; pass < 2; ++pass) {
            diagram->BuildConnectivity(&selection);
            EXPECT_EQ(CoveredGridSteps(*diagram), wire);
            ExpectLinksOnTheirNodes();
            std::set<std::pair<int, int>> positions;
            for (const CDNode& node : diagram->GetNodes()) {
                // The insertion fails when a second node has the same position, so this also
                // proves that no two nodes share a point.
                EXPECT_TRUE(positions.insert({node.GetPosition().x, node.GetPosition().y}).second);
                EXPECT_FALSE(node.GetEnds().empty());
                // No link may run through a node without being cut there. Links that merely end at
                // the node are not meant, as nearly every node has some.
                EXPECT_TRUE(diagram->FindConnectorsContaining(node.GetPosition()).empty());
                EXPECT_FALSE(node.GetName().empty());
            }
            for (const CDConnector& link : diagram->GetConnectors())
                EXPECT_NE(link.GetPoint(0), link.GetPoint(1));
            // The selection was filled with connectors only, so the cast holds. Each of them must
            // still belong to the diagram, since merges and cuts erase links that were selected.
            for (CDSelectable* object : selection)
                EXPECT_TRUE(diagram->GetConnectors().Contains(static_cast<CDConnector*>(object)));
        }
    }
}

// Labels, a bus, junctions, a conflict and a moved link: a bit of everything.
void BuildMixedConnectivityFixture(CDDiagram& diagram, const OwnedSymbol& element, const OwnedSymbol& bus)
{
    const auto place = [&](const OwnedSymbol& symbol, Point at, const char* name) {
        CDPart part(symbol.get());
        part.SetPosition(at);
        part.SetName(name);
        diagram.Insert(part);
    };
    place(bus, {0, 0}, "S1");
    diagram.AddConnector({0, 0}, {2000, 0});
    CDBusEntry* entry = diagram.AddBusEntry({1000, 0}, {1000, 500});
    entry->GetNameTag().SetText("2");
    place(element, {1000, 500}, "R1");
    place(element, {1200, 500}, "R2");
    // Starts at the second pin of R2 and ends inside the link drawn next, at (1400, 1500), so the
    // pass has to make a junction there.
    diagram.AddConnector({1400, 500}, {1400, 1500});
    diagram.AddConnector({1000, 1500}, {2000, 1500});
    CDConnector* moved = diagram.AddConnector({500, 3000}, {1200, 3000});
    // Now lies from 500 to 1200 at y = 1500, partly over the link that runs from 1000 to 2000.
    moved->MoveBy({0, -1500});
    CDNodeLabel label(false, {2000, 1500}, 0);
    label.SetName("out");
    diagram.Insert(label);
    CDNodeLabel clash(false, {1000, 1500}, 0);
    // Both labels are on the same wire at y = 1500. "out" was inserted first and names it, so "in"
    // causes the conflict message.
    clash.SetName("in");
    diagram.Insert(clash);
    // Touches nothing, but its name equals R1 without regard to case, which adds the markers for a
    // name used twice.
    place(element, {3000, 3000}, "r1");
}

std::vector<std::string> NamesAndMarkers(const CDDiagram& diagram)
{
    std::vector<std::string> texts;
    for (const CDNode& node : diagram.GetNodes()) {
        std::string line = std::to_string(node.GetPosition().x) + "," + std::to_string(node.GetPosition().y) +
                           " " + node.GetName();
        for (const PinAttribute& record : node.GetLinkRecords())
            line += " " + record.key + ":" + record.name;
        // Lines follow the order of the node list, so a pass that leaves the same nodes in another
        // order is noticed as well.
        texts.push_back(line);
    }
    for (const DiagramMarker& marker : diagram.GetMarkers())
        texts.push_back(marker.message);
    return texts;
}

TEST_F(Connectivity, SameNamesAndMarkersOnEveryRunAndEveryPass)
{
    const auto element = SymbolWithPins("R", {SingleLink("generic"), SingleLink("generic")});
    const auto bus = SymbolWithPins("BS", {{PinAttribute("1", "generic"), PinAttribute("2", "generic")}});
    CDDiagram other;
    BuildMixedConnectivityFixture(*diagram, *element, *bus);
    BuildMixedConnectivityFixture(other, *element, *bus);
    diagram->BuildConnectivity();
    other.BuildConnectivity();
    const std::vector<std::string> first = NamesAndMarkers(*diagram);
    // The two diagrams are drawn alike but their objects lie at other addresses. A result that
    // hung on the order of pointers could differ between them.
    EXPECT_EQ(NamesAndMarkers(other), first);
    EXPECT_NE(std::find(first.begin(), first.end(), "The node has been already named as 'out'"), first.end());
    // Nothing names the bus, so it takes number 1, and its link with key 2 behind the entry
    // becomes 12.
    EXPECT_EQ(NameAt({1000, 500}), "12");

    // A second pass and a naming of its own leave everything as it was:
    // no node left over for the next pass to number, no marker twice.
    diagram->BuildConnectivity();
    EXPECT_EQ(NamesAndMarkers(*diagram), first);
    diagram->NameNodes();
    diagram->NameNodes();
    EXPECT_EQ(NamesAndMarkers(*diagram), first);
}

TEST_F(Connectivity, WireOfAHundredThousandSegmentsIsNamedWithoutStackGrowth)
{
    // A staircase, so that no two neighbouring segments merge, from a
    // multilink pin to an entry whose single link a label names.
    constexpr int segments = 100000;
    const auto bus = SymbolWithPins("BS", {{PinAttribute("1", "generic"), PinAttribute("2", "generic")}});
    Place(*bus, {0, 0}, "S1");
    Point at{0, 0};
    for (int i = 0; i < segments; ++i) {
        // Steps right and down in turn, by 100 each, so every joint is a corner.
        const Point next = i % 2 == 0 ? Point{at.x + 100, at.y} : Point{at.x, at.y + 100};
        diagram->AddConnector(at, next);
        at = next;
    }
    Entry(at, {at.x + 100, at.y}, "2");
    Label("s", {at.x + 100, at.y});
    // A walk that called itself for each segment would go a hundred thousand calls deep here.
    diagram->BuildConnectivity();

    EXPECT_TRUE(diagram->GetMarkers().empty());
    ASSERT_EQ(diagram->GetConnectors().size(), static_cast<std::size_t>(segments));
    for (const CDNode& node : diagram->GetNodes()) {
        // The node behind the entry carries the single link and not the multilink, so the checks
        // below do not apply to it.
        if (node.GetPosition() == Point{at.x + 100, at.y})
            continue;
        ASSERT_EQ(node.GetName(), "1");
        ASSERT_EQ(node.GetLinkRecords().size(), 2u);
        // The link with key 1 has no name of its own and gets bus name and key, 1 and 1. The link
        // with key 2 takes the name s, which comes back through the entry from the label behind
        // it.
        ASSERT_EQ(node.GetLinkRecords()[0].name, "11");
        ASSERT_EQ(node.GetLinkRecords()[1].name, "s");
    }
}

// What the naming gives: each node's name and records in list order, then
// the markers.
std::vector<std::string> NamingOf(const CDDiagram& diagram)
{
    std::vector<std::string> lines;
    for (const CDNode& node : diagram.GetNodes()) {
        std::string line = node.GetName() + ":";
        for (const PinAttribute& record : node.GetLinkRecords())
            line += " " + record.key + "/" + record.kind + "/" + record.name;
        lines.push_back(line);
    }
    for (const DiagramMarker& marker : diagram.GetMarkers())
        lines.push_back("marker " + marker.message);
    return lines;
}

// Random sheets of buses, entries, labels, outputs and loops: the naming
// from a table of steps equals the plain walks that ask every end.
TEST(ConnectivityNaming, TheTableOfStepsNamesAsThePlainWalks)
{
    const auto generic = SymbolWithPins("R", {SingleLink("generic"), SingleLink("generic")});
    const auto output = SymbolWithPins("E", {SingleLink("output"), SingleLink("input")});
    const auto bus = SymbolWithPins("BS", {{PinAttribute("1", "generic"), PinAttribute("2", "output")}, SingleLink("generic")});
    const OwnedSymbol* symbols[] = {generic.get(), output.get(), bus.get()};
    const char* names[] = {"a", "A", "b", "0", "1"};
    const char* keys[] = {"1", "2", "3"};
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const auto build = [&](CDDiagram& diagram) {
            // Seeded inside the function, so each call starts the same sequence and both diagrams
            // get the same objects in the same order. Without that the two namings could not be
            // compared.
            std::mt19937 random(seed);
            const auto point = [&] {
                return Point{static_cast<int>(random() % 6) * 200, static_cast<int>(random() % 6) * 200};
            };
            for (int step = 0; step < 25; ++step) {
                const unsigned op = random() % 8;
                // Of the eight values 0 to 2 draw a link, 3 and 4 place a part, 5 adds a label,
                // and 6 and 7 try a bus entry.
                if (op < 3) {
                    diagram.AddConnector(point(), point());
                } else if (op < 5) {
                    CDPart part(symbols[random() % 3]->get());
                    part.SetPosition(point());
                    part.SetName("P" + std::to_string(step));
                    diagram.Insert(part);
                } else if (op == 5) {
                    CDNodeLabel label(false, point(), 0);
                    label.SetName(names[random() % 5]);
                    diagram.Insert(label);
                } else {
                    const Point from = point();
                    // An entry may not come about, and then there is no tag to set. The key 3 is
                    // in none of the symbols' multilinks, so entries that name no link occur too.
                    if (CDBusEntry* entry = diagram.AddBusEntry(from, {from.x + 200, from.y + 200}))
                        entry->GetNameTag().SetText(keys[random() % 3]);
                }
            }
            diagram.BuildConnectivity();
        };
        CDDiagram table;
        CDDiagram plain;
        build(table);
        build(plain);
        // The pass has already named both diagrams. Each is named once more, one by each method,
        // and names, records and markers have to agree line by line.
        table.NameNodes();
        plain.NameNodesEndByEnd();
        ASSERT_EQ(NamingOf(table), NamingOf(plain)) << seed;

        // Edited and connected again: nodes freed and made anew, and names
        // of the naming before for the next naming to replace.
        const auto edit = [&](CDDiagram& diagram) {
            // Another seed than the one that built the sheet, but again the same for both
            // diagrams, so the edits match as long as the link lists do.
            std::mt19937 random(seed + 1000);
            for (int step = 0; step < 6; ++step) {
                if (random() % 2 && !diagram.GetConnectors().empty()) {
                    auto it = diagram.GetConnectors().begin();
                    std::advance(it, static_cast<long>(random() % diagram.GetConnectors().size()));
                    // The iterator is not used after this call, which takes the link out of the
                    // diagram.
                    it->Detach(diagram, true);
                } else {
                    diagram.AddConnector({static_cast<int>(random() % 6) * 200, 0},
                                         {static_cast<int>(random() % 6) * 200, 1000});
                }
            }
            diagram.BuildConnectivity();
        };
        edit(table);
        edit(plain);
        table.NameNodes();
        plain.NameNodesEndByEnd();
        ASSERT_EQ(NamingOf(table), NamingOf(plain)) << seed << " edited";
    }
}

}  // namespace

namespace {

// No part in these texts, so no library is asked.
class NoLibrarySymbols : public ILibrarySymbols {
public:
    CDSymbol* FindLibrarySymbol(const std::string&, const std::string&, const std::string&) override
    {
        return nullptr;
    }
    int GetModelDirCount() const override { return 0; }
    std::string GetModelDir(int) const override { return {}; }
};

std::string ConnectedLines(const std::string& text)
{
    NoLibrarySymbols symbols;
    CDDiagram diagram;
    diagram.Read(text, "pass.dia", symbols, nullptr);
    diagram.BuildConnectivity();
    return diagram.WriteText();
}

}  // namespace

// Pieces made by merges, cuts and joins come out in line order and direction:
// a connected diagram, saved and read again, connects to the same lines.
TEST(ConnectivityFixedPoint, AConnectedDiagramReadsBackToTheSameLines)
{
    const char* const texts[] = {
        // Overlapping runs, one drawn twice, cut by a label's pin.
        "label 0 200 0 \"0\" 1 0 -200\nconnector 0 0 0 1000\nconnector 0 10000 0 0\n"
        "connector 0 0 0 1000\nconnector 0 1000 3000 0\n",
        // A run joined through a node of nothing else, drawn upwards.
        "connector 100 500 500 0\nconnector 0 0 1000 0\nconnector 0 17000 0 0\nconnector 0 0 0 500\n"
        "connector 0 500 0 1000\nconnector 0 1000 0 17000\nlabel 100 0 0 \"??\" 1 0 0\n",
    };
    for (const char* text : texts) {
        // The first round may change the lines, since it merges and cuts what was drawn. Only its
        // result has to come back unchanged from the second round.
        const std::string once = ConnectedLines(text);
        EXPECT_EQ(ConnectedLines(once), once) << text;
    }
}

TEST_F(Connectivity, PassTellsAGrowingShareAndStopsWhenTold)
{
    // Ten thousand separate wires of two pieces each.
    const auto draw = [](CDDiagram& target) {
        // The wires are 300 apart and only 200 long, so no two of them touch and each has one
        // joint, at x = 100.
        for (int i = 0; i < 10000; ++i) {
            target.AddConnector({0, 300 * i}, {100, 300 * i});
            target.AddConnector({100, 300 * i}, {200, 300 * i});
        }
    };
    draw(*diagram);
    std::vector<int> told;
    // Returning true lets the pass go on; returning false makes it end with read_cancelled, as the
    // second half of the test checks.
    diagram->BuildConnectivity(nullptr, [&told](int percent) {
        told.push_back(percent);
        return true;
    });
    // Every step tells, and the longer ones more than once on the way.
    ASSERT_GE(told.size(), 14u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.front(), 0);
    EXPECT_EQ(told.back(), 100);
    EXPECT_GT(std::count_if(told.begin(), told.end(), [](int p) { return p % 10 != 0; }), 0);
    // The naming of the nodes, the last step, tells on its way too.
    EXPECT_GT(std::count_if(told.begin(), told.end(), [](int p) { return p > 90 && p < 100; }), 0);
    // The pass told is the pass untold: the pieces of a wire are one link.
    EXPECT_EQ(diagram->GetConnectors().size(), 10000u);
    // Each wire loses its joint and keeps its two ends, which makes 20000 nodes for 10000 wires.
    EXPECT_EQ(diagram->GetNodes().size(), 20000u);

    // Stopped at the third word: the pass ends there, before the naming.
    CDDiagram stopped;
    draw(stopped);
    int calls = 0;
    // The first two calls return true and the third returns false. The count of 3 afterwards shows
    // that nothing more was told once the pass was stopped.
    EXPECT_THROW(stopped.BuildConnectivity(nullptr, [&calls](int) { return ++calls < 3; }), read_cancelled);
    EXPECT_EQ(calls, 3);
}

// Which pins share a net, on small drawings whose nets are known by hand:
// R1 at the origin and R2 1000 to its right, pins 200 apart, a label or two
// and ground parts after them. A check that numbered every pin apart, or
// every pin alike, fails here.
TEST_F(Connectivity, PinNetsTellWhichPinsShareANet)
{
    const auto element = SymbolWithPins("R", {SingleLink("generic"), SingleLink("generic")});
    const auto ground = SymbolWithPins("0", {SingleLink("generic")});
    struct Case {
        const char* name;
        // Run only after Fresh and after R1 and R2 are placed. It captures the fixture and not the
        // diagram pointer's value, so it draws on the diagram of its own case.
        std::function<void()> draw;
        // For R1.a, R1.b, R2.a, R2.b, then the parts and labels drawn.
        std::vector<std::size_t> nets;
    };
    // A pin's number is the position in this list of the first pin on its net. With a link from
    // R1.b to R2.a both get 1, and R2.b gets 3, its own position, and not 2. Added parts and
    // labels come after the four pins, from position 4.
    const std::vector<Case> cases{
        {"apart", [] {}, {0, 1, 2, 3}},
        {"a link", [&] { diagram->AddConnector({200, 0}, {1000, 0}); }, {0, 1, 1, 3}},
        {"a wire of two links round a corner",
         [&] {
             diagram->AddConnector({200, 0}, {200, 500});
             diagram->AddConnector({200, 500}, {1200, 500});
             diagram->AddConnector({1200, 500}, {1200, 0});
         },
         {0, 1, 2, 1}},
        {"a link ending on another's middle",
         [&] {
             diagram->AddConnector({200, 0}, {200, 600});
             // Ends at (200, 300), inside the link above, so the pass makes a junction there and
             // R1.b is joined to R2.a.
             diagram->AddConnector({1000, 300}, {200, 300});
             diagram->AddConnector({1000, 300}, {1000, 0});
         },
         {0, 1, 1, 3}},
        {"links that cross without a junction",
         [&] {
             diagram->AddConnector({200, 0}, {200, 600});
             // Crosses the link above at (200, 300), where neither of them ends. It therefore
             // joins R1.a to R2.a by way of its own ends and leaves R1.b alone.
             diagram->AddConnector({0, 300}, {1000, 300});
             diagram->AddConnector({1000, 300}, {1000, 0});
             diagram->AddConnector({0, 300}, {0, 0});
         },
         {0, 1, 0, 3}},
        {"labels of one name ignoring case",
         [&] {
             Label("out", {200, 0});
             Label("OUT", {1000, 0});
         },
         {0, 1, 1, 3, 1, 1}},
        {"labels of two names", [&] {
             Label("a", {200, 0});
             Label("b", {1000, 0});
         },
         {0, 1, 2, 3, 1, 2}},
        {"a label on nothing", [&] { Label("x", {5000, 0}); }, {0, 1, 2, 3, 4}},
        {"ground parts apart are one net",
         [&] {
             Place(*ground, {200, 0}, "GND");
             Place(*ground, {1200, 0}, "GND");
         },
         {0, 1, 2, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Place(*element, {0, 0}, "R1");
        Place(*element, {1000, 0}, "R2");
        c.draw();
        diagram->BuildConnectivity();
        EXPECT_EQ(PinNets(*diagram), c.nets);
    }
}
