// Geometry helpers, labels and ports, text notes, rectangles, links,
// multilink entries, nodes and placed parts, each on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DiagramTestSupport.h"
#include "platform/gdc/GDC.h"

namespace {

using namespace diagram;
using namespace diagram_test;

// Mirroring uses the sum of two opposite edges, so x = 10 in a rectangle from 0 to 100 becomes 0 +
// 100 - 10 = 90. Rotating is a quarter turn about the centre (cx, cy): x' = cx - (y - cy) and y' =
// cy + (x - cx), which takes (10, 20) about (50, 50) to (80, 10).
TEST(DiagramGeometry, MirrorAndRotatePoints)
{
    const struct {
        Point p;
        Rect r;
        bool horizontal;
        // The flag decides this result alone: true reflects x and keeps y, false reflects y and
        // keeps x. Rotation takes no flag, so the first two rows share one rotated point.
        Point mirrored;
        Point rotated;
    } cases[] = {
        {{10, 20}, {0, 0, 100, 100}, true, {90, 20}, {80, 10}},
        {{10, 20}, {0, 0, 100, 100}, false, {10, 80}, {80, 10}},
        // The centre of an odd rectangle is truncated toward zero: (50, 50).
        {{100, 0}, {0, 0, 101, 101}, true, {1, 0}, {100, 100}},
        {{-30, -10}, {-101, -101, 0, 0}, false, {-30, -91}, {-90, -30}},
        // Near the coordinate bound the sums need 64 bits and are clamped.
        {{-CoordinateLimit, CoordinateLimit}, {900000000, 900000000, CoordinateLimit, CoordinateLimit}, true,
         {CoordinateLimit, CoordinateLimit}, {900000000, -CoordinateLimit}},
        {{CoordinateLimit, -CoordinateLimit}, {-CoordinateLimit, -CoordinateLimit, -CoordinateLimit, -CoordinateLimit},
         false, {CoordinateLimit, -CoordinateLimit}, {-CoordinateLimit, CoordinateLimit}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MirrorPoint(c.p, c.r, c.horizontal), c.mirrored) << c.p.x << "," << c.p.y;
        EXPECT_EQ(RotatePoint(c.p, c.r), c.rotated) << c.p.x << "," << c.p.y;
    }
}

// A point counts when it is exactly collinear with a and b and lies between them; the ends
// themselves count only if the flag asks for them. (150, 100) is on the line to (300, 200), while
// (150, 101) misses by one unit and is refused, so there is no tolerance. A segment of no length
// has no inner point. The last row has coordinate differences near twice the limit, whose products
// must not overflow.
TEST(DiagramGeometry, PointOnSegment)
{
    const Point a{0, 0};
    const Point b{300, 200};
    const struct {
        Point p, a, b;
        bool ends, expected;
    } cases[] = {
        {{150, 100}, a, b, false, true},
        {{0, 0}, a, b, false, false},
        {{0, 0}, a, b, true, true},
        {{300, 200}, a, b, true, true},
        {{450, 300}, a, b, true, false},  // on the extension beyond b
        {{-300, -200}, a, b, true, false},
        {{150, 101}, a, b, false, false},
        {{100, 0}, {0, 0}, {300, 0}, false, true},
        {{300, 0}, {0, 0}, {300, 0}, false, false},
        {{400, 0}, {0, 0}, {300, 0}, true, false},
        {{0, 100}, {0, 0}, {0, 300}, false, true},
        {{0, 0}, {0, 0}, {0, 0}, false, false},
        {{CoordinateLimit - 1, CoordinateLimit - 1}, {-CoordinateLimit, -CoordinateLimit},
         {CoordinateLimit, CoordinateLimit}, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointOnSegment(c.p, c.a, c.b, c.ends), c.expected) << c.p.x << "," << c.p.y;
}

// A turn moves the position about the centre of the given rectangle and steps the orientation by
// one modulo 4. The centre here is (50, 50), so (300, 200) goes first to (-100, 300) and is back
// after four turns.
TEST(DiagramLabels, RotatingFourTimesRestoresAndTheTagFollowsTheOrientation)
{
    CDNodeLabel label(false, {300, 200}, 0);
    const Rect about{0, 0, 101, 101};
    // Offsets expected after each turn, hence for orientations 1, 2, 3 and then 0. They depend on
    // the new orientation and are not the old offset turned by 90 degrees.
    const Point tagOffsets[] = {{50, -150}, {50, 50}, {-150, -150}, {50, -150}};
    for (int turn = 0; turn < 4; ++turn) {
        label.Rotate(about);
        EXPECT_EQ(label.GetOrientation(), (turn + 1) % 4);
        EXPECT_EQ(label.GetNameTag().GetOffset(), tagOffsets[turn]) << turn;
    }
    EXPECT_EQ(label.GetPosition(), (Point{300, 200}));
    EXPECT_EQ(label.GetOrientation(), 0);
}

// Orientations 1 and 3 lie along x, 0 and 2 along y. A mirror swaps the two directions of an axis
// only when it reflects that axis: horizontally 1 becomes 3, but 0 stays 0. The position is
// reflected in either case, and the tag offset follows the resulting orientation.
TEST(DiagramLabels, MirrorFlipsOnlyAcrossTheStub)
{
    const struct {
        int orientation;
        bool horizontal;
        int expected;
        Point tag;
    } cases[] = {
        {1, true, 3, {-150, -150}},
        {1, false, 1, {50, -150}},
        {0, true, 0, {50, -150}},
        {0, false, 2, {50, 50}},
        {3, true, 1, {50, -150}},
    };
    for (const auto& c : cases) {
        CDNodeLabel label(true, {100, 0}, c.orientation);
        label.Mirror({0, 0, 1000, 1000}, c.horizontal);
        EXPECT_EQ(label.GetOrientation(), c.expected) << c.orientation << c.horizontal;
        EXPECT_EQ(label.GetNameTag().GetOffset(), c.tag) << c.orientation << c.horizontal;
        EXPECT_EQ(label.GetPosition(), (c.horizontal ? Point{900, 0} : Point{100, 1000}));
    }
}

// The body reaches 100 units to both sides of the position, along y for even orientations and
// along x for odd ones. It is one unit thick rather than zero, so the rectangle is not empty.
// Opposite orientations therefore share the same body.
TEST(DiagramLabels, BodyIsTheStubThroughThePositionAndNamesDefault)
{
    const Rect bodies[] = {{500, 400, 501, 600}, {400, 500, 600, 501}, {500, 400, 501, 600}, {400, 500, 600, 501}};
    for (int o = 0; o < 4; ++o) {
        const CDNodeLabel label(false, {500, 500}, o);
        EXPECT_EQ(label.GetBodyRect(), bodies[o]) << o;
        EXPECT_EQ(label.GetName(), "??");
    }
    // An empty name given to the constructor is replaced by the same placeholder that an unnamed
    // label shows, for labels and text notes alike.
    EXPECT_EQ(CDNodeLabel("", true).GetName(), "??");
    EXPECT_EQ(CDNodeLabel("in", true).GetName(), "in");
    EXPECT_EQ(CDTextNote("").GetName(), "??");
}

// Port and label share their geometry and differ in the closing shape. With orientation 1 the stub
// runs 100 units right from x = 1000, and the 50 unit square starts at its end, centred on y =
// 1000: 1100 to 1150 across, 975 to 1025 down.
TEST(DiagramLabels, PortIsFilledAndLabelIsACircle)
{
    const CDContext context = UnitContext();
    for (const bool port : {false, true}) {
        // Positive coordinates: device values round halves up.
        const CDNodeLabel label(port, {1000, 1000}, 1);
        // The selection holds pointers to mutable tags while the label is const, hence the cast.
        // Tags are matched by address, so this must be the tag of the very label that is drawn.
        TagSelection tags{const_cast<CDTag*>(&label.GetNameTag())};
        gdc::CRecordingGDC g;
        label.Draw(g, context, false, &tags);
        const std::string square = "1100 975 1150 1025";
        EXPECT_EQ(TraceStarting(g, "FillRect " + square).size(), port ? 1u : 0u);
        EXPECT_EQ(TraceStarting(g, "DrawEllipse " + square).size(), port ? 0u : 1u);
        // The stub from the position to the stub end, then the tag in the
        // Selected colour because it is in the tag selection.
        EXPECT_EQ(TraceStarting(g, "MoveTo 1000 1000").size(), 1u);
        EXPECT_EQ(TraceStarting(g, "LineTo 1100 1000").size(), 1u);
        const auto texts = g.OpsNamed("TextOut");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].textColor, KindColor(gdc::DiagramSelected));
        // The tag offset for orientation 1 is (50, -150), which puts the text at (1000 + 50, 1000
        // - 150).
        EXPECT_EQ(texts[0].args, (std::vector<long long>{1050, 850}));
    }
}

// Neither the solid flag nor the highlight changes the line style; the highlight changes the pen
// colour alone. The four combinations are run so that neither flag can influence the other's
// result unnoticed.
TEST(DiagramRectangles, DrawnDashedWhateverTheFlag)
{
    const CDContext context = UnitContext();
    for (const bool solid : {false, true})
        for (const bool highlight : {false, true}) {
            const CDRectangle rectangle({0, 0, 300, 200}, solid);
            gdc::CRecordingGDC g;
            rectangle.Draw(g, context, highlight);
            const auto lines = g.OpsNamed("LineTo");
            ASSERT_EQ(lines.size(), 4u);
            EXPECT_EQ(lines[0].pen.style, gdc::PenStyle::Dash);
            EXPECT_EQ(lines[0].pen.color, KindColor(highlight ? gdc::DiagramSelected : gdc::DiagramRectangle));
        }
}

// The body is a fixed 100 by 100 box in diagram units at the note's position, whereas the bounding
// rectangle is in device units and comes from measuring the text. Only the second one needs a
// device and a context.
TEST(DiagramTextNotes, BoundingRectangleIsTheMeasuredText)
{
    CDTextNote note("abcd");
    note.MoveBy({100, 200});
    EXPECT_EQ(note.GetBodyRect(), (Rect{100, 200, 200, 300}));
    const KindMapper& mapper = TheKindMapper();
    gdc::CRecordingGDC g;
    // The fixed metrics measure half the font height a character.
    EXPECT_EQ(note.GetBoundingRect(g, CDContext(1, 0, 0, &mapper)), (Rect{100, 200, 120, 210}));
    g.SelectFont(gdc::Font{"Arial", -20});
    // At scale 2 the position (100, 200) doubles to (200, 400). Four characters of a font 20 high
    // are 4 * 10 = 40 wide, so the rectangle ends at (240, 420).
    EXPECT_EQ(note.GetBoundingRect(g, CDContext(2, 0, 0, &mapper)), (Rect{200, 400, 240, 420}));
}

// Builds a link from its two points alone. No nodes are attached, which is enough for tests of
// direction, offset and order.
CDConnector MakeLink(Point a, Point b)
{
    CDConnector link;
    link.SetPoints(a, b);
    return link;
}

// The direction is the difference of the points divided by its greatest common divisor, with the
// sign chosen so that x is positive, or y when x is zero. The offset is direction.x * y -
// direction.y * x, the same for any point of the line: with (3, -2), both (300, 0) and (0, 200)
// give 600. Equal direction and offset thus mean the same line, whichever way the link was drawn.
// A link of no length gives zeros.
TEST(DiagramLinks, DirectionAndLineOffset)
{
    const struct {
        Point a, b;
        LineDirection direction;
        long long offset;
    } cases[] = {
        {{0, 0}, {300, 200}, {3, 2}, 0},
        {{300, 200}, {0, 0}, {3, 2}, 0},
        {{300, 0}, {0, 200}, {3, -2}, 600},
        {{0, 200}, {300, 0}, {3, -2}, 600},
        {{0, 100}, {500, 100}, {1, 0}, 100},
        {{700, 100}, {700, -100}, {0, 1}, -700},
        {{5, 5}, {5, 5}, {0, 0}, 0},
    };
    for (const auto& c : cases) {
        const CDConnector link = MakeLink(c.a, c.b);
        EXPECT_EQ(link.GetDirection(), c.direction) << c.a.x << "," << c.a.y;
        EXPECT_EQ(link.GetLineOffset(), c.offset) << c.a.x << "," << c.a.y;
    }
}

// The order puts the horizontal link before the vertical one, and of two parallel links the one
// with the larger line offset first: 100 for lower against 0 for horizontal. A link must not
// precede itself, because sorting needs a strict order.
TEST(DiagramLinks, OrderAndNormalisedDirection)
{
    const CDConnector horizontal = MakeLink({0, 0}, {100, 0});
    const CDConnector vertical = MakeLink({0, 0}, {0, 100});
    const CDConnector lower = MakeLink({0, 100}, {100, 100});
    EXPECT_TRUE(ConnectorOrder(horizontal, vertical));
    EXPECT_FALSE(ConnectorOrder(vertical, horizontal));
    EXPECT_TRUE(ConnectorOrder(lower, horizontal));
    EXPECT_FALSE(ConnectorOrder(horizontal, horizontal));

    // The link is drawn from right to left, with n0 at its first point. Normalising has to swap
    // the points and the attached nodes together; swapping the points alone would leave each end
    // tied to the node at the opposite end.
    CDNode n0({300, 0});
    CDNode n1({0, 0});
    CDConnector link;
    link.GetPinConnection(0) = &n0;
    link.GetPinConnection(1) = &n1;
    link.SetPoints({300, 0}, {0, 0});
    link.NormalizeDirection();
    EXPECT_EQ(link.GetPoint(0), (Point{0, 0}));
    EXPECT_EQ(link.GetNode(0), &n1);
    EXPECT_EQ(link.GetNode(1), &n0);
    // A level link has no height, so its body is given one unit, which keeps the rectangle from
    // being empty.
    EXPECT_EQ(link.GetBodyRect(), (Rect{0, 0, 300, 1}));
}

// A link takes the multilink colour when the node at its end 0 carries more than one link record.
// Two records at end 1 leave the plain link colour, so the direction of the link matters here.
TEST(DiagramLinks, MultilinkColourFollowsEndZero)
{
    CDDiagram diagram;
    CDConnector* link = diagram.AddConnector({0, 0}, {100, 0});
    const CDContext context = UnitContext();
    const struct {
        int multilinkEnd;
        int kind;
    } cases[] = {{-1, gdc::DiagramLink}, {0, gdc::DiagramMultilink}, {1, gdc::DiagramLink}};
    for (const auto& c : cases) {
        // Both ends are refilled for each case, because the same link and nodes serve all three
        // and records left from the case before would change the colour.
        for (int end = 0; end < 2; ++end)
            link->GetNode(end)->GetLinkRecords().assign(end == c.multilinkEnd ? 2 : 1, PinAttribute());
        gdc::CRecordingGDC g;
        link->Draw(g, context, false);
        EXPECT_EQ(g.OpsNamed("LineTo").at(0).pen.color, KindColor(c.kind)) << c.multilinkEnd;
    }
}

// The line is drawn from end 1 to end 0, and then a filled triangle at end 0: 70 units along the
// line and 26 to one side. If both points are equal there is no direction to lay the wedge along,
// so it is left out and the tag is still drawn.
TEST(DiagramBusEntries, WedgeMarksEndZeroUnlessThePointsMeet)
{
    const CDContext context = UnitContext();
    CDBusEntry entry;
    entry.SetPoints({0, 0}, {200, 0});
    gdc::CRecordingGDC g;
    entry.Draw(g, context, false, nullptr);
    EXPECT_EQ(g.DrawTrace(), (std::vector<std::string>{"MoveTo 200 0", "LineTo 0 0", "BeginPath", "MoveTo 0 0",
                                                       "LineTo 70 0", "LineTo 70 26", "LineTo 0 0", "EndPath",
                                                       "StrokeAndFillPath", "TextOut 0 0 \"0\""}));
    EXPECT_EQ(g.OpsNamed("StrokeAndFillPath").at(0).pen.color, KindColor(gdc::DiagramMultilinkEntry));

    CDBusEntry point;
    point.SetPoints({50, 50}, {50, 50});
    gdc::CRecordingGDC g2;
    // The highlight colours the tag as well, even though no tag selection is passed.
    point.Draw(g2, context, true, nullptr);
    EXPECT_TRUE(g2.OpsNamed("BeginPath").empty());
    EXPECT_EQ(g2.OpsNamed("TextOut").at(0).textColor, KindColor(gdc::DiagramSelected));
    // The tag counts for the bounding rectangle even when hidden.
    point.GetNameTag().SetVisible(false);
    point.GetNameTag().SetOffset({100, 0});
    // The right edge is the point at 50, plus the tag offset of 100, plus 5 for the one character
    // of the tag's text.
    EXPECT_EQ(point.GetBoundingRect(g2, context).right, 155);
}

// The mark depends on how many links meet. One link is an open end and gets a square on the screen
// but not on paper, two links get no mark, and three get a dot on both. When a selection is
// passed, only the selected links count: three links with two of them selected are drawn like a
// plain bend.
TEST(DiagramNodes, OpenEndsAndJunctionDots)
{
    // Links from the centre to 1, 2 or 3 outer points.
    const struct {
        int links;
        bool printing;
        bool onlyTwoSelected;
        const char* expected;  // operation drawn at the centre, or "" for none
    } cases[] = {
        {1, false, false, "DrawRectangle"},
        {1, true, false, ""},
        {2, false, false, ""},
        {3, false, false, "FillEllipse"},
        {3, true, false, "FillEllipse"},
        {3, false, true, ""},
    };
    const Point outer[] = {{100, 0}, {-100, 0}, {0, 100}};
    for (const auto& c : cases) {
        CDDiagram diagram;
        ConnectableSet selected;
        for (int i = 0; i < c.links; ++i) {
            // The links start at the same point and so share one node there, which gathers their
            // ends. The first two go into the selection, which is passed to Draw only in the last
            // case.
            CDConnector* link = diagram.AddConnector({0, 0}, outer[i]);
            if (i < 2)
                selected.insert(link);
        }
        CDNode* centre = diagram.FindNodeExact({0, 0});
        gdc::CRecordingGDC g(gdc::RecordingOptions{c.printing, 96, 1.0});
        centre->Draw(g, UnitContext(), c.onlyTwoSelected ? &selected : nullptr);
        const std::string expected = c.expected;
        if (expected.empty()) {
            EXPECT_TRUE(g.DrawTrace().empty()) << c.links << c.printing;
        } else if (expected == "DrawRectangle") {
            EXPECT_EQ(g.DrawTrace(), (std::vector<std::string>{"MoveTo -4 -4", "LineTo -4 4", "LineTo 4 4",
                                                               "LineTo 4 -4", "LineTo -4 -4"}));
            EXPECT_EQ(g.OpsNamed("LineTo").at(0).pen, (gdc::Pen{gdc::PenStyle::Solid, 1, gdc::Rgb(85, 0, 0)}));
        } else {
            // The Junction step, but four link widths at least, and on the
            // screen seven pixels at least.
            const int side = std::max({gdc::DevicePenWidth(3, c.printing, 96, 1.0),
                                       4 * gdc::DevicePenWidth(1, c.printing, 96, 1.0), c.printing ? 0 : 7});
            const auto dots = g.OpsNamed("FillEllipse");
            ASSERT_EQ(dots.size(), 1u);
            // Integer division truncates toward zero, so an odd side is not split evenly: 7 gives
            // -3 to 4. Adding the side to the left edge keeps the full width, where side / 2 on
            // both sides would lose a pixel.
            EXPECT_EQ(dots[0].args, (std::vector<long long>{-side / 2, -side / 2, -side / 2 + side, -side / 2 + side,
                                                            KindColor(gdc::DiagramJunction)}));
        }
    }
}

// A join is told from a crossing by its dot: with the shipped styles, at
// every zoom of the window and on paper, the dot is several times as wide as
// the links it joins, and never a speck on the screen.
TEST(DiagramNodes, JunctionDotsArePlainAtEveryZoomAndOnPaper)
{
    CDDiagram diagram;
    for (const Point outer : {Point{100, 0}, Point{-100, 0}, Point{0, 100}})
        diagram.AddConnector({0, 0}, outer);
    const CDNode* centre = diagram.FindNodeExact({0, 0});
    // The node is used in every round below, so a failed lookup has to end the test here.
    ASSERT_NE(centre, nullptr);
    const struct {
        gdc::OutputKind kind;
        bool printing;
        int dpi;
    } outputs[] = {{gdc::OutputDisplay, false, 96}, {gdc::OutputPrint, true, 600}, {gdc::OutputPrint, true, 300}};
    for (const auto& output : outputs) {
        const CDContext::CDVisualMapper& mapper = GetDiagramMapper(output.kind);
        // The levels run from about 0.016 to about 3.8 in scale. The dot and the link pen are
        // rounded to whole device units separately, so the ratio has to be checked at each step
        // and not just at the extremes.
        for (int level = -10; level <= 20; ++level) {
            const double scale = 0.1 * std::pow(1.2, level);
            gdc::CRecordingGDC g(gdc::RecordingOptions{output.printing, output.dpi, output.printing ? 1.0 : scale});
            centre->Draw(g, CDContext(scale, 0, 0, &mapper), nullptr);
            const auto dots = g.OpsNamed("FillEllipse");
            ASSERT_EQ(dots.size(), 1u) << level;
            const long long side = dots[0].args[2] - dots[0].args[0];
            // The link width is read through the same mapper and device as the dot, so both are
            // compared in the same device units.
            const int link = g.GetPenWidth(mapper.MapPenWidth(gdc::DiagramLink));
            EXPECT_GE(side, 4 * link) << "zoom level " << level << " printing " << output.printing;
            if (!output.printing) {
                EXPECT_GE(side, 7) << "zoom level " << level;
            }
        }
    }
}

// The counts cover an empty set, one below the in-place limit, the limit itself and one well
// beyond it. With four ends, inserting one more also forces the change from in-place storage to
// the heap, and erasing it must bring back the same list.
TEST(DiagramNodes, EndsCopyAndMoveInPlaceAndOnTheHeap)
{
    // Up to four ends stay in the node, more go to the heap: copies and
    // moves of both kinds keep the ends and leave the other side whole.
    CDPin pins[9];
    std::vector<const IDConnectable*> sorted;
    for (const CDPin& pin : pins)
        sorted.push_back(&pin);
    // The container lists its ends in EndOrder, so the expected lists are prefixes of a vector
    // sorted in the same way.
    std::sort(sorted.begin(), sorted.end(), EndOrder());
    const auto listed = [](const AttachedEnds& ends) {
        return std::vector<const IDConnectable*>(ends.begin(), ends.end());
    };
    for (const std::size_t count : {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{9}}) {
        const std::vector<const IDConnectable*> expected(sorted.begin(), sorted.begin() + count);
        AttachedEnds ends;
        // Inserting from the last to the first makes the container do the ordering itself;
        // insertion in sorted order would pass even if it only appended.
        for (std::size_t i = count; i-- > 0;)
            ends.insert(const_cast<IDConnectable*>(expected[i]));
        ASSERT_EQ(listed(ends), expected) << count;

        AttachedEnds copy(ends);
        CDPin extra;
        // Changing the source after the copy shows whether the two share storage, which matters
        // most for the nine ends on the heap.
        ends.insert(&extra);
        EXPECT_EQ(listed(copy), expected) << count;
        ends.erase(&extra);
        EXPECT_EQ(listed(ends), expected) << count;

        AttachedEnds assigned;
        // The target first holds all nine pins, so the assignment has to replace heap storage, for
        // the smaller counts with ends kept in place.
        for (CDPin& pin : pins)
            assigned.insert(&pin);
        assigned = copy;
        EXPECT_EQ(listed(assigned), expected) << count;
        const AttachedEnds& self = assigned;
        // Assigning a set to itself must not release the storage before reading from it.
        assigned = self;
        EXPECT_EQ(listed(assigned), expected) << count;

        AttachedEnds moved(std::move(copy));
        EXPECT_EQ(listed(moved), expected) << count;
        EXPECT_TRUE(copy.empty()) << count;
        // A set that has been moved from is empty but still usable, so inserting into it has to
        // work like inserting into a new one.
        copy.insert(&pins[1]);
        EXPECT_EQ(copy.size(), 1u) << count;
        moved = std::move(assigned);
        EXPECT_EQ(listed(moved), expected) << count;
        EXPECT_TRUE(assigned.empty()) << count;
    }
}

// Google Test makes a new fixture object for each test, so every test loads its own library and
// reference counts do not carry over from one test to the next.
class DiagramParts : public ::testing::Test {
protected:
    CDSymbol* Symbol(const char* name) const
    {
        CDSymbol* symbol = library.FindSymbol(name);
        // ASSERT_NE can't be used in a function that returns a value, so a missing symbol is
        // recorded as a failure and the null pointer is still returned.
        EXPECT_NE(symbol, nullptr) << name;
        return symbol;
    }

    CDLibrary library{"Electric", FixturePath("Electric.lbr")};
};

// A part holds one reference to its symbol and a clone takes one of its own. The counts are
// compared with the count at the start, so the test does not depend on what else refers to the
// symbol. Leaving the block destroys the clone and the part, and both references must be given
// back.
TEST_F(DiagramParts, PlacementNamesTagsAndSymbolReferences)
{
    CDSymbol* resistor = Symbol("Resistor");
    const int references = resistor->GetRefCount();
    {
        CDPart part(resistor);
        EXPECT_EQ(part.GetName(), "R??");
        EXPECT_TRUE(part.GetNameTag().IsVisible());
        EXPECT_TRUE(part.GetValueTag().IsVisible());
        EXPECT_EQ(part.GetPinCount(), 2);
        EXPECT_EQ(resistor->GetRefCount(), references + 1);
        const std::unique_ptr<CDSelectable> copy = part.Clone();
        EXPECT_EQ(resistor->GetRefCount(), references + 2);
    }
    EXPECT_EQ(resistor->GetRefCount(), references);

    // The symbol's type decides which tags a new part shows. Type "0" is the reference and shows
    // neither, SU and ACR_MET show the name alone, and the others show both. HasValue follows the
    // same rule as the value tag.
    const struct {
        const char* type;
        bool name, value;
    } cases[] = {{"0", false, false}, {"SU", true, false}, {"ACR_MET", true, false}, {"R", true, true},
                 {"@Sub", true, true}, {"C", true, true}};
    for (const auto& c : cases) {
        // Declared before the part so that it is destroyed after it; the part refers to this
        // symbol for its whole life.
        const OwnedSymbol symbol(c.type, {0, 0, 100, 100}, {});
        const CDPart part(symbol.get());
        EXPECT_EQ(part.GetNameTag().IsVisible(), c.name) << c.type;
        EXPECT_EQ(part.GetValueTag().IsVisible(), c.value) << c.type;
        EXPECT_EQ(part.HasValue(), c.value) << c.type;
        EXPECT_EQ(part.IsReference(), std::string(c.type) == "0") << c.type;
    }
}

TEST_F(DiagramParts, MirrorRotateAndTagPlacement)
{
    CDPart part(Symbol("Resistor"));
    part.MoveBy({1000, 2000});
    EXPECT_EQ(part.GetBodyRect(), (Rect{900, 1950, 1100, 2050}));
    EXPECT_EQ(part.GetPinPosition(0), (Point{800, 2000}));
    part.ResetTagPositions();
    // Pins left and right: name above the top-left corner, value below.
    EXPECT_EQ(part.GetNameTag().GetOffset(), (Point{-100, -175}));
    EXPECT_EQ(part.GetValueTag().GetOffset(), (Point{-100, 75}));
    EXPECT_EQ(part.GetNameTag().GetPosition(), (Point{900, 1825}));

    // The centre of this rectangle is (1000, 2000), the part's own position, so mirroring and
    // rotating change its orientation and leave it in place.
    const Rect about{0, 0, 2000, 4000};
    part.Mirror(about, true);
    EXPECT_TRUE(part.IsMirrored());
    part.Mirror(about, true);
    EXPECT_FALSE(part.IsMirrored());
    EXPECT_EQ(part.GetOrientation(), 0);
    EXPECT_EQ(part.GetPosition(), (Point{1000, 2000}));

    part.Rotate(about);
    EXPECT_EQ(part.GetOrientation(), 1);
    EXPECT_EQ(part.GetPinSides(), 4 | 8);
    // The pin was 200 to the left of the part. A quarter turn takes (-200, 0) to (0, -200), so it
    // is now above.
    EXPECT_EQ(part.GetPinPosition(0), (Point{part.GetPosition().x, part.GetPosition().y - 200}));
    // Pins above and below and none to the right: both tags right of the body.
    EXPECT_EQ(part.GetNameTag().GetOffset(), (Point{75, -100}));
    EXPECT_EQ(part.GetValueTag().GetOffset(), (Point{75, 0}));

    // With a pin on the right as well, the tags cannot stand beside the body. They move above and
    // below it but stay at x = 50 + 25, clear of the vertical pins: the name at -100 - 125 = -225,
    // the value at 100 + 25 = 125.
    const OwnedSymbol vertical("C", {-50, -100, 50, 100}, {{{0, -200}, {0, -100}}, {{0, 200}, {0, 100}}, {{200, 0}, {50, 0}}});
    CDPart withRight(vertical.get());
    withRight.ResetTagPositions();
    EXPECT_EQ(withRight.GetPinSides(), 2 | 4 | 8);
    EXPECT_EQ(withRight.GetNameTag().GetOffset(), (Point{75, -225}));
    EXPECT_EQ(withRight.GetValueTag().GetOffset(), (Point{75, 125}));
}

// The left and top edges may coincide with those of the rectangle, but the right and bottom edges
// must be less than its own. A body ending at x = 100 thus needs a rectangle that ends at 101 or
// more.
TEST_F(DiagramParts, InsideRectLeavesTheRightAndBottomEdgesOut)
{
    const CDPart part(Symbol("Resistor"));  // body (-100, -50, 100, 50)
    const struct {
        Rect r;
        bool inside;
    } cases[] = {
        {{-100, -50, 101, 51}, true},
        {{-100, -50, 100, 51}, false},
        {{-100, -50, 101, 50}, false},
        {{-99, -50, 101, 51}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(part.IsInsideRect(c.r), c.inside) << c.r.left << " " << c.r.right << " " << c.r.bottom;
}

TEST_F(DiagramParts, BoundingRectangleAndDrawingWithTagSelection)
{
    CDPart part(Symbol("Resistor"));
    part.SetPosition({1000, 1000});
    part.ResetTagPositions();
    part.GetValueTag().SetText("1k");
    const CDContext context = UnitContext();
    gdc::CRecordingGDC g;
    // Pins reach 200 either side; the name tag "R??" starts 175 above.
    EXPECT_EQ(part.GetBoundingRect(g, context), (Rect{800, 825, 1200, 1085}));
    // Only the value tag is selected and the part itself is not highlighted, so the two texts must
    // come out in different colours.
    TagSelection tags{&part.GetValueTag()};
    part.Draw(g, context, false, &tags);
    const auto texts = g.OpsNamed("TextOut");
    ASSERT_EQ(texts.size(), 2u);  // the name, the value (the symbol's text is turned)
    EXPECT_EQ(texts[0].text, "R??");
    EXPECT_EQ(texts[0].textColor, KindColor(gdc::DiagramText));
    EXPECT_EQ(texts[1].text, "1k");
    EXPECT_EQ(texts[1].textColor, KindColor(gdc::DiagramSelected));
}

// A part looks up the nodes of its pins by name in the map. A neighbour is found when such a node
// lists exactly two parts, of which the other is an element of the same type with the requested
// name. Names match without regard to case, as R1 and r1 do here.
TEST_F(DiagramParts, SeriesNeighbourNeedsTwoSameNamedElementsOnANode)
{
    const OwnedSymbol capacitor("C", {-100, -50, 100, 50}, {{{-200, 0}, {-100, 0}}, {{200, 0}, {100, 0}}}, "C");
    CDSymbol* resistor = Symbol("Resistor");
    CDPart a(resistor), b(resistor), c(capacitor.get()), gain(Symbol("Gain Block"));
    a.SetName("R1");
    b.SetName("r1");
    c.SetName("R1");
    gain.SetName("R1");
    CDNode left({0, 0}), middle({100, 0}), right({200, 0});
    left.SetName("n1");
    middle.SetName("n2");
    right.SetName("n3");
    a.GetPinConnection(0) = &left;
    a.GetPinConnection(1) = &middle;
    b.GetPinConnection(0) = &middle;
    b.GetPinConnection(1) = &right;
    c.GetPinConnection(0) = &middle;
    c.GetPinConnection(1) = &right;
    NodePartMap nodes{{"n1", {&a}}, {"n2", {&a, &b}}, {"n3", {&b}}};
    EXPECT_EQ(a.FindSeriesNeighbour("R1", &nodes), &b);
    EXPECT_EQ(b.FindSeriesNeighbour("r1", &nodes), &a);
    EXPECT_EQ(a.FindSeriesNeighbour("R2", &nodes), nullptr);
    // An empty name and a null map are accepted and simply give no neighbour.
    EXPECT_EQ(a.FindSeriesNeighbour("", &nodes), nullptr);
    EXPECT_EQ(a.FindSeriesNeighbour("R1", nullptr), nullptr);
    // The names agree but the types differ, so neither side finds the other. This map also has no
    // entry for n1 and n3, and a node absent from the map has to count as no match.
    NodePartMap withCapacitor{{"n2", {&c, &a}}};
    EXPECT_EQ(c.FindSeriesNeighbour("R1", &withCapacitor), nullptr);
    EXPECT_EQ(a.FindSeriesNeighbour("R1", &withCapacitor), nullptr);
    // A third part on n2 breaks the series connection, even though a and b still share the node
    // and the name.
    NodePartMap crowded{{"n2", {&a, &b, &c}}};
    EXPECT_EQ(a.FindSeriesNeighbour("R1", &crowded), nullptr);
    EXPECT_EQ(gain.FindSeriesNeighbour("R1", &nodes), nullptr);
}

}  // namespace
