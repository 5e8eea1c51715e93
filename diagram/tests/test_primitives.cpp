/*
 * Checks the geometry helpers and the shapes that drawings are made of: hit distances, containment
 * in a rectangle, handles, drawing under turns and mirroring, and reading from tokens. Shapes are
 * compared mostly through their written text, which Written produces, so one string covers the
 * kind and its numbers together. Drawing goes to a recording device whose trace is then inspected.
 * Texts depend on order, because their box is empty until they have been drawn once.
 */
#include "diagram/DrawingPrimitives.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sstream>

#include "platform/gdc/RecordingGDC.h"

namespace {

using namespace diagram;

std::string Written(const CDDrawingPrimitive& primitive)
{
    std::ostringstream out;
    primitive.Write(out);
    return out.str();
}

TEST(Geometry, AnglesAndSegmentDistances)
{
    // Angles run counterclockwise with y pointing down, so (1, -1) is 45 degrees. (1000, 1) lies
    // at about 359.94, which rounds to 360 and wraps to 0.
    const struct {
        Point v;
        int degrees;
    } angles[] = {{{1, -1}, 45}, {{0, 1}, 270}, {{-1, 0}, 180}, {{1000, 1}, 0}, {{1, 0}, 0}, {{0, -5}, 90}};
    for (const auto& c : angles)
        EXPECT_EQ(VectorAngleDegrees(c.v), c.degrees) << c.v.x << "," << c.v.y;

    // t receives the position of the nearest point along the segment, held between 0 and 1. A
    // segment of zero length leaves it untouched, which the starting value of -1 makes visible.
    double t = -1;
    EXPECT_DOUBLE_EQ(PointToSegmentDistance({0, 0}, {10, 0}, {5, 3}, 1000, &t), 3);
    EXPECT_DOUBLE_EQ(t, 0.5);
    t = -1;
    EXPECT_DOUBLE_EQ(PointToSegmentDistance({0, 0}, {0, 0}, {5, 3}, 1000, &t), std::sqrt(34.0));
    EXPECT_EQ(t, -1);
    EXPECT_DOUBLE_EQ(PointToSegmentDistance({0, 0}, {10, 0}, {-3, 4}, 1000, &t), 5);
    EXPECT_EQ(t, 0);
    EXPECT_DOUBLE_EQ(PointToSegmentDistance({0, 0}, {10, 0}, {13, 4}, 1000, &t), 5);
    EXPECT_EQ(t, 1);
    // The fourth argument caps the result: the true distance is 2000.
    EXPECT_DOUBLE_EQ(PointToSegmentDistance({0, 0}, {10, 0}, {5, 2000}, 1000), 1000);

    // One turn maps (x, y) to (-y, x). The mirrored case agrees with flipping x first: (3, 5)
    // becomes (-3, 5), and three turns make that (5, 3). A turn count of 4 is not wrapped but
    // gives a zero offset.
    EXPECT_EQ(OrientOffset({3, 5}, 1, false), (Point{-5, 3}));
    EXPECT_EQ(OrientOffset({3, 5}, 3, true), (Point{5, 3}));
    EXPECT_EQ(OrientOffset({3, 5}, 4, false), (Point{0, 0}));
    // Two turns swap the corners, and the result is put back in order so that left stays below
    // right.
    EXPECT_EQ(OrientRect({0, 0, 100, 50}, 2, false, true), (Rect{-100, -50, 0, 0}));
    // Written as left, top, width and height, not as two corners.
    EXPECT_EQ(RectToText({-10, 20, 90, 25}), "-10 20 100 5");
}

TEST(Primitives, DistancesAndRubberBands)
{
    const CDPRectangle open({0, 0, 100, 100}, false);
    const CDPRectangle filled({0, 0, 100, 100}, true);
    const CDPCircle circle({0, 0}, 100, false);
    const CDPCircle disc({0, 0}, 100, true);
    const CDPArc arc({0, 0}, 100, 0, 90);
    const CDPArc dot({0, 0}, 0, 0, 90);
    CDPPolyline triangle(false);
    triangle.GetPoints() = {{0, 0}, {100, 0}, {0, 100}};
    CDPPolyline lone;
    lone.GetPoints() = {{5, 5}};
    // An outline measures to its edge and a filled shape gives 0 inside. The rectangle at (1200,
    // 50) is 1100 away but capped at 1000. The arc's nearest point to (-100, 0) is its end (0,
    // -100), at 141.4. The triangle's 10 is the distance to its closing side, which has no point
    // pair of its own, and a single point has no side to measure.
    const struct {
        const CDDrawingPrimitive& primitive;
        Point p;
        int distance;
    } distances[] = {
        {open, {50, 50}, 50},  {filled, {50, 50}, 0},    {open, {1200, 50}, 1000}, {circle, {30, 40}, 50},
        {disc, {30, 40}, 0},   {circle, {0, 300}, 200},  {arc, {0, -100}, 0},      {arc, {-100, 0}, 141},
        {dot, {3, 4}, 5},      {triangle, {10, 50}, 10}, {lone, {5, 5}, INT_MAX},
    };
    for (const auto& c : distances)
        EXPECT_EQ(c.primitive.GetDistance(c.p), c.distance) << Written(c.primitive) << " at " << c.p.x << "," << c.p.y;

    // The circle's own test is inclusive on every side; the rest use the
    // platform's (right and bottom outside).
    EXPECT_TRUE(circle.IsInsideRect({-100, -100, 100, 100}));
    EXPECT_FALSE(open.IsInsideRect({0, 0, 100, 100}));
    EXPECT_TRUE(open.IsInsideRect({0, 0, 101, 101}));
    EXPECT_TRUE(arc.IsInsideRect({0, -100, 101, 1}));     // passes 0 and 90 degrees only
    EXPECT_FALSE(arc.IsInsideRect({0, -99, 101, 1}));
    // Without points nothing can lie outside, so even an empty rectangle passes.
    EXPECT_TRUE(CDPPolyline().IsInsideRect({0, 0, 0, 0}));
}

TEST(Primitives, ArcHandlesAndMirroring)
{
    CDPArc arc({0, 0}, 100, 0, 90);
    // Handle 0 is the middle of the arc, here at 45 degrees: 100 * 0.707 rounds to 71. Handles 1
    // and 2 are start and end.
    EXPECT_EQ(arc.GetHandle(0), (Point{71, -71}));
    EXPECT_EQ(arc.GetHandle(1), (Point{100, 0}));
    EXPECT_EQ(arc.GetHandle(2), (Point{0, -100}));
    EXPECT_EQ(arc.GetHandle(7), arc.GetHandle(1));
    arc.SetHandleValue(30, 1);  // the end stays at 90
    EXPECT_EQ(arc.GetStart(), 30);
    EXPECT_EQ(arc.GetSweep(), 60);
    // With the start at 30 and the end at 10, the sweep is 10 - 30 + 360 = 340.
    arc.SetHandleValue(10, 2);  // the end passes 0
    EXPECT_EQ(arc.GetSweep(), 340);
    arc.SetHandleValue(55, 0);
    EXPECT_EQ(arc.GetRadius(), 55);

    gdc::CRecordingGDC g;
    const CDContext context(1, 0, 0, nullptr);
    // Mirroring turns the span from 30 to 90 into 90 to 150, so the start is 90. One turn
    // subtracts 90 from the start, and the -60 is passed on without wrapping.
    CDPArc({0, 0}, 10, 30, 60).Draw(g, context, {0, 0}, 0, true);
    CDPArc({0, 0}, 10, 30, 60).Draw(g, context, {0, 0}, 1, false);
    EXPECT_EQ(g.DrawTrace(), (std::vector<std::string>{"DrawArc -10 -10 11 11 90 60 -1 -1",
                                                       "DrawArc -10 -10 11 11 -60 60 -1 -1"}));
}

TEST(Primitives, TextTurnsWithThePartUnlessFixedAndMeasuresOnlyWhenDrawn)
{
    CDPText loose({0, 0}, 1, "ab", false);
    CDPText fixed({0, 0}, 1, "ab", true);
    // Never drawn: an empty box at the anchor.
    EXPECT_EQ(loose.GetCachedSize(), (Size{0, 0}));
    EXPECT_EQ(loose.GetHandle(0), (Point{0, 0}));
    EXPECT_EQ(loose.GetDistance({3, 4}), 5);
    EXPECT_FALSE(loose.IsInsideRect({0, 0, 0, 0}));

    gdc::CRecordingGDC g;
    const CDContext context(1, 0, 0, nullptr);
    loose.Draw(g, context, {100, 100}, 3, false);
    fixed.Draw(g, context, {100, 100}, 3, false);
    const auto texts = g.OpsNamed("TextOutRotated");
    ASSERT_EQ(texts.size(), 2u);
    // The loose text adds the part's turns to its own, (1 + 3) modulo 4 = 0, while the fixed one
    // keeps 1.
    EXPECT_EQ(texts[0].args[2], 0);
    EXPECT_EQ(texts[1].args[2], 1);
    // "ab" measures 10 by 10 with the fixed metrics of the recording device.
    EXPECT_EQ(loose.GetCachedSize(), (Size{10, 10}));
    // The measured box is centred on the anchor, so its lower left corner is half the size away.
    EXPECT_EQ(loose.GetHandle(0), (Point{-5, 5}));
    EXPECT_EQ(loose.GetDistance({2, 2}), 0);
    EXPECT_TRUE(loose.IsInsideRect({-5, -5, 6, 6}));
    // A copy measures anew.
    EXPECT_EQ(static_cast<const CDPText&>(*loose.Clone()).GetCachedSize(), (Size{0, 0}));
}

TEST(Primitives, TextsCannotHoldDoubleQuotes)
{
    // The written form encloses the text in double quotes, so one inside would end it early. Both
    // the constructor and SetText replace them.
    CDPText text({0, 0}, 0, "say \"hi\"", false);
    EXPECT_EQ(text.GetText(), "say 'hi'");
    text.SetText("\"");
    EXPECT_EQ(Written(text), "text 0 0 0 0 \"'\"");
}

TEST(Primitives, ReadFromTokens)
{
    // A wrong number of values gives no primitive, and an empty token counts as one. A token that
    // is not a number reads as 0. A negative sweep is turned round: start 10 with sweep -30
    // becomes start 340 with sweep 30. In the clamped rectangle, left and right both end at 10^9,
    // leaving width 0.
    const struct {
        std::vector<std::string> tokens;
        const char* written;  // null: no primitive
    } cases[] = {
        {{"line", "1", "2", "3", "4"}, "polyline 1 2 3 4"},
        {{"polyline", "1", "2", "3", "4", "5", "6"}, "polyline 1 2 3 4 5 6"},
        {{"polygon", "1", "2", "3", "4", "5"}, nullptr},
        {{"fillpolygon", "1", "2", "3", "4", "5", "6"}, "fillpolygon 1 2 3 4 5 6"},
        {{"rect", "1", "2", "3", "4"}, "rect 1 2 3 4"},
        {{"rect", "1", "", "2", "3", "4"}, nullptr},
        {{"fillrect", "x", "2", "3", "4"}, "fillrect 0 2 3 4"},
        {{"circle", "1", "2", "3"}, "circle 1 2 3"},
        {{"fillcircle", "1", "2", "3"}, "fillcircle 1 2 3"},
        {{"arc", "0", "0", "5", "10", "-30"}, "arc 0 0 5 340 30"},
        {{"arc", "0", "0", "5", "350", "-20"}, "arc 0 0 5 330 20"},
        {{"arc", "0", "0", "5", "-400", "500"}, "arc 0 0 5 -400 500"},
        {{"quadrant", "0", "0", "5", "45"}, "arc 0 0 5 45 90"},
        {{"text", "1", "2", "3", "1", "a b"}, "text 1 2 3 1 \"a b\""},
        {{"text", "1", "2", "3", "yes", ""}, "text 1 2 3 0 \"\""},
        {{"Rect", "1", "2", "3", "4"}, nullptr},
        {{}, nullptr},
        // Coordinates from files stay within +-10^9, sums included.
        {{"rect", "2000000000", "-5000000000", "2000000000", "1"}, "rect 1000000000 -1000000000 0 1"},
        {{"circle", "999999999", "0", "99999999999"}, "circle 999999999 0 1000000000"},
    };
    for (const auto& c : cases) {
        const auto primitive = CreateDrawingPrimitive(c.tokens);
        const std::string first = c.tokens.empty() ? std::string() : c.tokens[0];
        if (!c.written) {
            EXPECT_EQ(primitive, nullptr) << first;
            continue;
        }
        ASSERT_NE(primitive, nullptr) << first;
        EXPECT_EQ(Written(*primitive), c.written);
        EXPECT_EQ(Written(*primitive->Clone()), c.written);
    }
}

TEST(Primitives, MovesStayWithinTheCoordinateBound)
{
    CDPPolyline line({999999990, 0}, {0, -999999990});
    line.Offset(100, -100);
    // Each coordinate is clamped by itself, so a move at the bound can change the line's shape.
    EXPECT_EQ(Written(line), "polyline 1000000000 -100 100 -1000000000");
    CDPRectangle rect({-1000000000, 0, 1000000000, 10}, false);
    EXPECT_EQ(rect.GetDistance({0, 5}), 5);
    EXPECT_EQ(Written(rect), "rect -1000000000 0 2000000000 10");
    const CDPCircle far({-1000000000, -1000000000}, 0, false);
    // The distance is about 2.83 * 10^9, more than an int holds, so it is cut to the largest int.
    EXPECT_EQ(far.GetDistance({1000000000, 1000000000}), INT_MAX);
}

}  // namespace
