/*
 * Tests the drawing layer through a device that records operations instead of painting them. A
 * test draws something and compares the recorded operations, either as text lines or as objects
 * that also carry the pen, font, brush, colours and clip in force at the time. The first tests
 * cover lines clipped to a large square, rich text, pen widths and shapes built from simpler
 * operations. The others check the recorder itself, since the rest relies on it, and then saved
 * states, edges and font heights.
 */
#include "platform/gdc/RecordingGDC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace gdc;
using Lines = std::vector<std::string>;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Draws a polyline through the clipped calls and returns the resulting trace. The list must not be
// empty, as the first point is read unconditionally. LineToClipped has to return true even for a
// segment that leaves nothing in the trace.
Lines DrawCurve(const std::vector<PointD>& points)
{
    CRecordingGDC dc;
    dc.MoveToClipped(points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_TRUE(dc.LineToClipped(points[i].x, points[i].y));
    return dc.DrawTrace();
}

// The square reaches from -100000 to 100000 on both axes. Points outside it are not recorded; a
// segment is cut where it crosses the border.
TEST(ClippedLine, DrawsWhatLiesInsideTheSquare)
{
    struct Case {
        const char* what;
        std::vector<PointD> points;
        Lines expected;
    };
    // A MoveTo appears where a visible piece does not continue the previous one. In the slanted
    // case the segment from (300000, 0) to (0, 50000) reaches x = 100000 after two thirds of its
    // length, hence y = 33333. In the corner case the first segment misses the square, and the
    // second crosses y = 100000 at about x = 6. After a NaN or infinite point, drawing resumes
    // with a MoveTo at the next finite point.
    const Case cases[] = {
        {"inside", {{0, 0}, {10, 10}, {20, 5}}, {"MoveTo 0 0", "LineTo 10 10", "LineTo 20 5"}},
        {"halves round away from zero", {{0.5, -0.5}, {2.5, -2.5}}, {"MoveTo 1 -1", "LineTo 3 -3"}},
        {"leaves, stays beyond one side, comes back",
         {{0, 0}, {200000, 0}, {300000, 0}, {300000, 50000}, {0, 50000}},
         {"MoveTo 0 0", "LineTo 100000 0", "MoveTo 100000 50000", "LineTo 0 50000"}},
        {"comes back at a slant", {{0, 0}, {200000, 0}, {300000, 0}, {0, 50000}},
         {"MoveTo 0 0", "LineTo 100000 0", "MoveTo 100000 33333", "LineTo 0 50000"}},
        {"crosses the whole square", {{-200000, 0}, {200000, 0}}, {"MoveTo -100000 0", "LineTo 100000 0"}},
        {"enters through the top", {{0, -300000}, {0, 0}}, {"MoveTo 0 -100000", "LineTo 0 0"}},
        {"passes a corner outside", {{-250000, 0}, {0, 250000}, {10, 10}},
         {"MoveTo 6 100000", "LineTo 10 10"}},
        {"starts far off", {{-1e300, 1e300}, {-1e300, -1e300}, {5, 5}}, {}},
        {"a NaN lifts the pen", {{0, 0}, {NaN, 5}, {10, 10}, {20, 20}},
         {"MoveTo 0 0", "MoveTo 10 10", "LineTo 20 20"}},
        {"an infinite point lifts the pen", {{0, 0}, {Inf, 0}, {-Inf, 3}, {10, 10}, {20, 20}},
         {"MoveTo 0 0", "MoveTo 10 10", "LineTo 20 20"}},
        {"starting at NaN", {{NaN, NaN}, {1, 1}, {2, 2}}, {"MoveTo 1 1", "LineTo 2 2"}},
    };
    // The description of the case is printed on a failure, because the point lists alone are hard
    // to tell apart.
    for (const Case& c : cases)
        EXPECT_EQ(DrawCurve(c.points), c.expected) << c.what;
}

TEST(ClippedLine, PlainLinesLeaveTheClippedStateAlone)
{
    CRecordingGDC dc;
    // The position is returned unrounded and nothing is recorded yet: the trace below begins with
    // the plain MoveTo.
    EXPECT_EQ(dc.MoveToClipped(1.5, 2.5), (PointD{1.5, 2.5}));
    dc.MoveTo(50, 50);
    dc.LineTo(60, 60);
    // The clipped line starts from its own remembered point (1.5, 2.5), not from (60, 60) where
    // the plain line ended. The device position has moved in between, so a MoveTo to the rounded
    // start, 2 3, has to come first.
    dc.LineToClipped(3, 4);
    EXPECT_EQ(dc.DrawTrace(), (Lines{"MoveTo 50 50", "LineTo 60 60", "MoveTo 2 3", "LineTo 3 4"}));
}

// The first argument is the end to be clipped, the second the other end of the segment.
TEST(ClippedEnd, NoneForMissesAndNonFinitePoints)
{
    // A value that no call would produce, to show that a failing call leaves the result untouched.
    Point end{7, 7};
    EXPECT_FALSE(ClippedEnd({-2e5, 0}, {-3e5, 5}, end));
    EXPECT_FALSE(ClippedEnd({0, 2e5}, {5, 3e5}, end));
    EXPECT_FALSE(ClippedEnd({NaN, 0}, {0, 0}, end));
    // An end outside the square needs a finite partner to find the crossing. An end inside needs
    // none, which is why the call with (0, 0) and a NaN partner succeeds further down.
    EXPECT_FALSE(ClippedEnd({2e5, 0}, {NaN, 0}, end));
    EXPECT_EQ(end, (Point{7, 7}));
    ASSERT_TRUE(ClippedEnd({0, 0}, {NaN, 0}, end));
    EXPECT_EQ(end, (Point{0, 0}));
}

// Fixed metrics: a character is half the height wide; font height -20 gives
// 10 per character, its small form (-15) 7.
class RichText : public ::testing::Test {
protected:
    // Both tests start with this font selected; the recorded SelectFont is removed by Clear, which
    // keeps the selection.
    RichText() { dc.SelectFont(font); }
    Font font{"Arial", -20, 400, false, false};
    CRecordingGDC dc;

    // Adds the font recorded with each text to its line. TextOut itself names only position and
    // string, so a wrong size or style would otherwise go unnoticed.
    Lines Texts()
    {
        Lines texts;
        for (const RecordedOp& op : dc.OpsNamed("TextOut"))
            texts.push_back(op.Describe() + " h" + std::to_string(op.font.height) + " w" +
                            std::to_string(op.font.weight) + (op.font.italic ? " i" : "") +
                            (op.font.underline ? " u" : ""));
        return texts;
    }
};

// Each markup is measured first and drawn afterwards, so that the extent and the positions of the
// runs can be compared.
TEST_F(RichText, ExtentsAndRuns)
{
    struct Case {
        const char* markup;
        Size extent;
        Lines texts;  // drawn at (100, 50)
    };
    // Each markup backslash is doubled in the C++ literals. In the first case H takes 10, the
    // small 2 takes 7 and O takes 10, together 27. A subscript directly followed by a superscript
    // shares its start at 110, and the wider one, 14, puts B at 124. The style codes toggle, an
    // unknown code such as \q and a lone backslash at the end draw nothing, and empty text still
    // has the height of a line.
    const Case cases[] = {
        {"H\\^2\\^O", {27, 20}, {"TextOut 100 50 \"H\" h-20 w400", "TextOut 110 48 \"2\" h-15 w400", "TextOut 117 50 \"O\" h-20 w400"}},
        {"a\\\\b", {30, 20}, {"TextOut 100 50 \"a\\b\" h-20 w400"}},
        {"A\\_1\\^22\\^B",
         {34, 20},
         {"TextOut 100 50 \"A\" h-20 w400", "TextOut 110 58 \"1\" h-15 w400", "TextOut 110 48 \"22\" h-15 w400",
          "TextOut 124 50 \"B\" h-20 w400"}},
        {"\\b\\iB\\b\\i\\un", {20, 20}, {"TextOut 100 50 \"B\" h-20 w700 i", "TextOut 110 50 \"n\" h-20 w400 u"}},
        {"x\\q\\\\", {20, 20}, {"TextOut 100 50 \"x\" h-20 w400", "TextOut 110 50 \"\\\" h-20 w400"}},
        {"end\\", {30, 20}, {"TextOut 100 50 \"end\" h-20 w400"}},
        {"\\", {0, 20}, {}},
        {"", {0, 20}, {}},
    };
    for (const Case& c : cases) {
        dc.Clear();
        EXPECT_EQ(dc.GetRichTextExtent(c.markup), c.extent) << c.markup;
        // Measuring may select fonts but must not draw.
        EXPECT_TRUE(dc.OpsNamed("TextOut").empty()) << c.markup;
        dc.Clear();
        dc.DrawRichText(100, 50, c.markup);
        EXPECT_EQ(Texts(), c.texts) << c.markup;
        // The font in force before the call must be selected again afterwards, whatever styles the
        // markup left switched on.
        EXPECT_EQ(dc.GetCurrentFont(), font) << c.markup;
    }
}

TEST_F(RichText, SelectsTheStartingFontAroundEveryChange)
{
    // Drops the SelectFont recorded by the fixture, so the trace holds only what DrawRichText
    // does.
    dc.Clear();
    dc.DrawRichText(0, 0, "a\\bb");
    // At the style change the starting font is selected first and the bold one after it. The order
    // and the repeated selections are part of the expectation.
    EXPECT_EQ(dc.Trace(), (Lines{"SelectFont -20 400 0 0 \"Arial\"", "TextOut 0 0 \"a\"", "SelectFont -20 400 0 0 \"Arial\"",
                                 "SelectFont -20 700 0 0 \"Arial\"", "TextOut 10 0 \"b\"", "SelectFont -20 400 0 0 \"Arial\""}));
}

TEST(PenWidth, StepsOnScreenAndPaper)
{
    struct Case {
        int step;
        bool printing;
        int pixelsPerInch;
        double zoom;
        int expected;
    };
    // On screen the pixel width is multiplied by the zoom: step 3 is 2 pixels, which gives 3 at
    // zoom 1.5, and step 13 is 12 pixels, which gives 24 at zoom 2. Steps outside the range act
    // like the nearest end, so -3 gives 1 and 99 gives 12.
    const Case cases[] = {
        {0, false, 96, 1, 1},   {1, false, 96, 1, 1},    {2, false, 96, 1, 1},   {3, false, 96, 1.5, 3},
        {13, false, 96, 2, 24}, {0, true, 600, 1, 1},    {5, true, 600, 1, 8},   {13, true, 72, 1, 13},
        {2, true, 144, 1, 1},   {-3, false, 96, 1, 1},   {99, false, 96, 1, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DevicePenWidth(c.step, c.printing, c.pixelsPerInch, c.zoom), c.expected) << c.step;
        // The device must reach the same width from its own printing flag, resolution and zoom as
        // the free function does from its arguments.
        CRecordingGDC dc({c.printing, c.pixelsPerInch, c.zoom});
        EXPECT_EQ(dc.GetPenWidth(c.step), c.expected) << c.step;
    }
}

TEST(SharedShapes, DrawThroughTheDeviceOperations)
{
    CRecordingGDC dc;
    dc.SelectPen({PenStyle::Solid, 1, Rgb(1, 2, 3)});
    dc.DrawRectangle({1, 2, 30, 40});
    dc.DrawCircle({10, 20}, 5, 1, Rgb(255, 0, 0));
    dc.DrawArcAround({10, 20}, 5, 90, 180);
    dc.FillCircle({10, 20}, 3, CurrentPenColor);
    dc.FillCircle({10, 20}, 3, Rgb(0, 0, 255));
    // The rectangle becomes five line operations that return to its first corner. A circle of
    // radius 5 around (10, 20) gets the box 5 15 15 25, while the arc's box ends one further right
    // and down. FillCircle records the pen's colour in place of CurrentPenColor: 1 + 2 * 256 + 3 *
    // 65536 = 197121. DrawArc keeps the placeholder, shown as -1.
    EXPECT_EQ(dc.DrawTrace(), (Lines{"MoveTo 1 2", "LineTo 1 40", "LineTo 30 40", "LineTo 30 2", "LineTo 1 2",
                                     "DrawEllipse 5 15 15 25 1 255", "DrawArc 5 15 16 26 90 180 -1 -1",
                                     "FillEllipse 7 17 13 23 197121", "FillEllipse 7 17 13 23 16711680"}));
}

TEST(Recording, KeepsTheStateOfEachOperation)
{
    CRecordingGDC dc;
    const Pen red{PenStyle::Dash, 2, Rgb(255, 0, 0)};
    dc.SelectPen(red);
    dc.SetTextColor(Rgb(0, 128, 0));
    EXPECT_EQ(dc.GetPenColor(), Rgb(255, 0, 0));
    const int saved = dc.SaveDC();
    // The result is 2 while the clip still has an area and 1 once nothing is left of it.
    EXPECT_EQ(dc.IntersectClipRect({0, 0, 100, 100}), 2);
    EXPECT_EQ(dc.IntersectClipRect({50, -10, 200, 60}), 2);
    EXPECT_EQ(dc.IntersectClipRect({500, 500, 600, 600}), 1);
    // Changes the pen after saving, so that the restore has something to bring back.
    dc.SelectPen({});
    dc.TextOut(5, 6, "t");
    ASSERT_TRUE(dc.RestoreDC(saved));
    // The first restore used up the saved level, so the same number is no longer valid.
    EXPECT_FALSE(dc.RestoreDC(saved));
    dc.LineTo(1, 1);

    const auto text = dc.OpsNamed("TextOut").at(0);
    EXPECT_TRUE(text.clip.clipped);
    // Left and top are the largest seen, right and bottom the smallest. The empty clip is kept in
    // this form, with left beyond right, and not normalised.
    EXPECT_EQ(text.clip.intersect, (Rect{500, 500, 100, 60}));
    EXPECT_EQ(text.textColor, Rgb(0, 128, 0));
    EXPECT_EQ(text.pen, Pen{});
    // The restore also removed the clip, since all three intersections came after the save.
    const auto line = dc.OpsNamed("LineTo").at(0);
    EXPECT_FALSE(line.clip.clipped);
    EXPECT_EQ(line.pen, red);
    EXPECT_EQ(dc.GetPenColor(), Rgb(255, 0, 0));
}

// Every setting reaches the operations drawn after it and no earlier one,
// arguments beyond 32 bits included, also when the operations are read
// between drawing them.
TEST(Recording, KeepsEverySettingAndArgumentOfEachOperation)
{
    CRecordingGDC dc;
    const Brush brush{BrushStyle::Null, Rgb(1, 2, 3)};
    const Font font{"Times New Roman Bold Italic", -14, 700, true, true};
    // Has the top bit set, so it would turn negative if it were kept as a signed 32-bit number;
    // the trace must show 4278190081.
    const ColorRef wide = 0xFF000001u;
    dc.FillRect({1, 2, 3, 4}, wide);
    dc.SelectBrush(brush);
    dc.SelectFont(font);
    dc.SetBkColor(Rgb(9, 8, 7));
    // Reads the operations in the middle of the recording; those added later must still appear,
    // with their own states.
    ASSERT_EQ(dc.Ops().size(), 4u);
    dc.ExcludeClipRect({10, 20, 30, 40});
    dc.TextOutRotated(-7, 8, 3, "rotated");
    dc.SelectPen({PenStyle::Solid, 3, wide, true});
    dc.DrawArc({-1, -2, 1, 2}, 90, 180, 2, CurrentPenColor);
    // Switching to the default pen and back checks that a pen selected a second time is restored
    // with all its fields.
    dc.SelectPen({});
    dc.SelectPen({PenStyle::Solid, 3, wide, true});
    dc.LineTo(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());

    EXPECT_EQ(dc.Trace(), (Lines{"FillRect 1 2 3 4 4278190081", "SelectBrush 1 197121",
                                 "SelectFont -14 700 1 1 \"Times New Roman Bold Italic\"", "SetBkColor 460809",
                                 "ExcludeClipRect 10 20 30 40", "TextOutRotated -7 8 3 \"rotated\"",
                                 "SelectPen 0 3 4278190081", "DrawArc -1 -2 1 2 90 180 2 -1", "SelectPen 0 0 0",
                                 "SelectPen 0 3 4278190081", "LineTo -2147483648 2147483647"}));
    const auto& ops = dc.Ops();
    // The fourth field of the pen does not appear in the trace text, so the objects have to be
    // compared as well.
    ASSERT_EQ(ops.size(), 11u);
    EXPECT_EQ(ops[0].brush, Brush{});
    EXPECT_EQ(ops[0].font, Font{});
    EXPECT_EQ(ops[1].brush, brush);
    EXPECT_EQ(ops[2].font, font);
    // SetBkColor and ExcludeClipRect are recorded with the state before them, so their effect
    // shows from the next operation on. The records of SelectBrush, SelectFont and SelectPen
    // already carry the new object.
    EXPECT_EQ(ops[3].bkColor, Rgb(255, 255, 255));
    EXPECT_EQ(ops[4].bkColor, Rgb(9, 8, 7));
    EXPECT_TRUE(ops[4].clip.excluded.empty());
    EXPECT_EQ(ops[5].clip.excluded, (std::vector<Rect>{{10, 20, 30, 40}}));
    EXPECT_EQ(ops[5].font, font);
    EXPECT_EQ(ops[5].text, "rotated");
    EXPECT_EQ(ops[7].pen, (Pen{PenStyle::Solid, 3, wide, true}));
    EXPECT_EQ(ops[8].pen, Pen{});
    EXPECT_EQ(ops[10].pen, (Pen{PenStyle::Solid, 3, wide, true}));
    EXPECT_EQ(ops[10].brush, brush);
    EXPECT_EQ(ops[10].bkColor, Rgb(9, 8, 7));
    const auto arcs = dc.OpsNamed("DrawArc");
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].pen, ops[7].pen);
    EXPECT_EQ(arcs[0].clip, ops[7].clip);

    // Clear empties the list but leaves the device state alone: the text drawn next still has the
    // selected font and the excluded rectangle.
    dc.Clear();
    EXPECT_TRUE(dc.Ops().empty());
    dc.TextOut(1, 2, "");
    ASSERT_EQ(dc.Ops().size(), 1u);
    EXPECT_EQ(dc.Ops()[0].font, font);
    EXPECT_EQ(dc.Ops()[0].clip.excluded.size(), 1u);
    EXPECT_EQ(dc.Trace(), (Lines{"TextOut 1 2 \"\""}));
}

// A long recording: numbers of every length, tens of thousands of states and
// texts, read back whole, in pieces and by name, each with the pen it was
// drawn with.
TEST(Recording, KeepsALongRecordingWhole)
{
    // Small numbers, the neighbours of 64 and 8192 on both sides of zero, and the limits of int.
    // There are 13 values against 6 kinds of operation; as these share no factor, each kind meets
    // each value.
    const long long values[] = {0,          -1,         1,           63,          -64,         64,
                                8191,       -8192,      8192,        -1000000,    1000000,     std::numeric_limits<int>::min(),
                                std::numeric_limits<int>::max()};
    const std::size_t count = std::size(values);
    CRecordingGDC dc;
    Lines expected;
    std::vector<Pen> pens;
    Pen pen;
    const auto arg = [&](std::size_t i) { return static_cast<int>(values[i % count]); };
    for (std::size_t i = 0; i < 120000; ++i) {
        const int a = arg(i);
        // The offset of 5 makes the two arguments differ, so swapped ones would show in the trace.
        const int b = arg(i + 5);
        const std::string n = std::to_string(i);
        switch (i % 6) {
        case 0:
            dc.LineTo(a, b);
            expected.push_back("LineTo " + std::to_string(a) + ' ' + std::to_string(b));
            break;
        case 1:
            // The colour is the loop index, so each selection creates a pen that has not occurred
            // before, 20000 in all.
            pen = {PenStyle::Dash, static_cast<int>(i % 7), static_cast<ColorRef>(i)};
            dc.SelectPen(pen);
            expected.push_back("SelectPen 1 " + std::to_string(i % 7) + ' ' + n);
            break;
        case 2:
            dc.TextOut(a, static_cast<int>(i), "t" + n);
            expected.push_back("TextOut " + std::to_string(a) + ' ' + n + " \"t" + n + '"');
            break;
        case 3:
            // Colours near the top of the unsigned range, for example 4294967291 at i = 3, which
            // must not be printed as negative.
            dc.DrawArc({a, b, a, b}, a, b, a, static_cast<ColorRef>(0xFFFFFFFEu - i));
            expected.push_back("DrawArc " + std::to_string(a) + ' ' + std::to_string(b) + ' ' + std::to_string(a) +
                               ' ' + std::to_string(b) + ' ' + std::to_string(a) + ' ' + std::to_string(b) + ' ' +
                               std::to_string(a) + ' ' + std::to_string(0xFFFFFFFEu - i));
            break;
        case 4:
            dc.FillRect({b, a, b, a}, CurrentPenColor);
            expected.push_back("FillRect " + std::to_string(b) + ' ' + std::to_string(a) + ' ' + std::to_string(b) +
                               ' ' + std::to_string(a) + " -1");
            break;
        default:
            // An empty text must still count as an operation and keep its quotes in the trace.
            dc.TextOut(0, 0, "");
            expected.push_back("TextOut 0 0 \"\"");
        }
        // Stored after the operation, because a SelectPen record already carries the pen it
        // selects.
        pens.push_back(pen);
        if (i == 25000) {
            // Reading here and then drawing on checks that an early read does not disturb what is
            // recorded later.
            ASSERT_EQ(dc.Ops().size(), i + 1);
        }
    }
    EXPECT_EQ(dc.OpCount(), expected.size());
    EXPECT_EQ(dc.Trace(), expected);
    const auto& ops = dc.Ops();
    ASSERT_EQ(ops.size(), pens.size());
    // ASSERT stops at the first difference; otherwise one early error could report up to 120000
    // failures.
    for (std::size_t i = 0; i < ops.size(); ++i)
        ASSERT_EQ(ops[i].pen, pens[i]) << i;
    const auto arcs = dc.OpsNamed("DrawArc");
    // One operation in six is an arc: 120000 / 6 = 20000, the last at index 119997.
    ASSERT_EQ(arcs.size(), 20000u);
    EXPECT_EQ(arcs.back().Describe(), expected[119997]);
    EXPECT_EQ(arcs.back().pen, pens[119997]);
}

TEST(SavedState, RestoreTakesALevelOrOneCountedFromTheTop)
{
    // With two saved states, a positive number is a level counted from 1, so 2 gives index 1. A
    // negative one counts back from the top, so -1 gives index 1 and -2 gives 0. Zero and numbers
    // beyond either end give -1.
    const std::pair<int, int> cases[] = {{1, 0}, {2, 1}, {3, -1}, {0, -1}, {-1, 1}, {-2, 0}, {-3, -1}};
    for (const auto& [saved, index] : cases)
        EXPECT_EQ(SavedStateIndex(saved, 2), index) << saved;
    EXPECT_EQ(SavedStateIndex(-1, 0), -1);
}

TEST(Recording, EdgeAdjustShrinksTheRectangle)
{
    CRecordingGDC dc;
    Rect r{0, 0, 20, 10};
    // The rectangle is passed by reference and comes back as the area inside the edge, two units
    // smaller on each side drawn. With only the top edge, only the top moves; without EdgeAdjust
    // nothing changes.
    dc.DrawEdge(r, EdgeSunken, EdgeRect | EdgeAdjust);
    EXPECT_EQ(r, (Rect{2, 2, 18, 8}));
    Rect top{0, 0, 20, 10};
    dc.DrawEdge(top, EdgeEtched, EdgeTop | EdgeAdjust);
    EXPECT_EQ(top, (Rect{0, 2, 20, 10}));
    Rect kept{0, 0, 20, 10};
    dc.DrawEdge(kept, EdgeRaised, EdgeRect);
    EXPECT_EQ(kept, (Rect{0, 0, 20, 10}));
}

TEST(Fonts, PointFontsAndLineHeights)
{
    CRecordingGDC dc({false, 96, 1});
    const Font font = dc.CreatePointFont(9, "Times New Roman", 700, true);
    // 9 points at 96 pixels per inch are 9 * 96 / 72 = 12 pixels, stored as a negative height.
    EXPECT_EQ(font.height, -12);
    EXPECT_EQ(font.face, "Times New Roman");
    dc.SelectFont(font);
    // |int(-12 * 1.1 + 0.5)| = |int(-12.7)|
    EXPECT_EQ(dc.GetTextLineHeight(), 12);
    dc.SelectFont({"Arial", 20});
    // For a positive height the same formula gives 20 * 1.1 + 0.5 = 22.5, cut to 22.
    EXPECT_EQ(dc.GetTextLineHeight(), 22);
    EXPECT_EQ(dc.GetFontScale(), 1);
}

}  // namespace
