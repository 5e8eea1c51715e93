/*
 * Checks the conversion between device and logical coordinates and the lookup of pen colour and
 * width for each kind of diagram element. Going to logical units, a value is divided by the scale,
 * rounded by adding one half and truncating, and snapped to the step; a point then loses the
 * origin. The way back adds the origin before scaling. The mapper tests pack a colour index and a
 * width into one integer and read both back. The last test works on global style sets and a global
 * palette, so it resets them at its start and end.
 */
#include "diagram/DrawingContext.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using diagram::CDContext;
using diagram::Point;

TEST(DrawingContext, LengthsRoundHalfUpAndSnapHalvesAwayFromZero)
{
    struct Case {
        double scale;
        int device;
        int step;
        int logical;
    };
    // A step of 0 turns snapping off, so 149 stays 149. For {1, -151, 100} rounding gives -150,
    // exactly half a step, which snaps away from zero to -200. For {0.5, -7, 20} the values are
    // -14, then -13, then -20.
    const Case cases[] = {
        {1, 149, 100, 100}, {1, 150, 100, 200}, {1, 0, 100, 0}, {1, -150, 100, -100},  // -149.5 rounds to -149
        {1, -151, 100, -200}, {1, 149, 0, 149},  {2, 301, 0, 151}, {2, 301, 100, 200},
        {0.5, -7, 20, -20},
    };
    for (const Case& c : cases) {
        const CDContext context(c.scale, 0, 0, nullptr);
        EXPECT_EQ(context.ToLogicalLength(c.device, c.step), c.logical) << c.scale << " " << c.device << " " << c.step;
    }
    // The way to device units rounds alike: 1.5 + 0.5 gives 2, but -1.5 + 0.5 gives -1, so a
    // length and its negative can differ in size.
    const CDContext half(0.5, 0, 0, nullptr);
    EXPECT_EQ(half.ToDeviceLength(3), 2);
    EXPECT_EQ(half.ToDeviceLength(-3), -1);
}

TEST(DrawingContext, PointsTakeTheOriginAfterSnapping)
{
    const CDContext context(1, 30, 0, nullptr);
    // 160 snaps to 200 and then loses the origin 30. Snapping after the subtraction would turn 130
    // into 100 instead.
    EXPECT_EQ(context.ToLogicalPoint({160, 0}, 100), (Point{170, 0}));
    EXPECT_EQ(context.ToDevicePoint({170, 0}), (Point{200, 0}));
    const CDContext zoomed(2, -10, 5, nullptr);
    // Adding one half before truncating moves exact negative values up: -20
    // becomes -19.5 and then -19.
    EXPECT_EQ(zoomed.ToDeviceRect({0, 0, 100, 50}), (gdc::Rect{-19, 10, 180, 110}));
    // The left edge does not survive the round trip: -20 / 2 is -10, rounds up to -9, and less the
    // origin -10 leaves 1. The other three edges come back exactly.
    EXPECT_EQ(zoomed.ToLogicalRect({-20, 10, 180, 110}, 0), (gdc::Rect{1, 0, 100, 50}));
    EXPECT_EQ(zoomed.ToLogicalSize({201, 99}, 0), (gdc::Size{101, 50}));
    EXPECT_EQ(diagram::SnapToGrid({149, -250}, 100), (Point{100, -300}));
}

TEST(DrawingContext, FarCoordinatesStayInsideTheIntRange)
{
    // Adding INT_MAX to 1000000000 already exceeds an int before the scale of 8 applies, so the
    // limit has to act before the result becomes an int.
    const CDContext zoomed(8, INT_MAX, INT_MIN, nullptr);
    const Point device = zoomed.ToDevicePoint({1000000000, -1000000000});
    EXPECT_EQ(device, (Point{CDContext::DeviceLimit, -CDContext::DeviceLimit}));
    EXPECT_EQ(zoomed.ToDeviceLength(-1000000000), -CDContext::DeviceLimit);
    const CDContext context(1, 0, 0, nullptr);
    EXPECT_EQ(context.ToLogicalLength(INT_MAX, 100), diagram::CoordinateLimit);
    EXPECT_EQ(context.ToLogicalLength(INT_MIN, 100), -diagram::CoordinateLimit);
    EXPECT_EQ(diagram::SnapToStep(INT_MIN, 7), -diagram::CoordinateLimit);
}

TEST(DrawingContext, MappersAnswerColourAndWidthPerKind)
{
    gdc::ColorRef palette[CDContext::CDTableVisualMapper::PaletteSize];
    // The values are distinct and none is 0, so a wrong index shows, and the 0 answered for an
    // index out of range cannot pass for a palette entry.
    for (int i = 0; i < CDContext::CDTableVisualMapper::PaletteSize; ++i)
        palette[i] = 0x100u * static_cast<unsigned>(i + 1);
    // The low byte holds the colour index and the bits above it the width: kind 3 gets index 12
    // and width 3. The grid's entry is replaced below and checked on its own.
    int table[gdc::DiagramElementCount];
    for (int kind = 0; kind < gdc::DiagramElementCount; ++kind)
        table[kind] = (15 - kind) | (kind << 8);
    table[gdc::DiagramGrid] = 15 | (0 << 8);
    const CDContext::CDTableVisualMapper mapper(table, palette);
    for (int kind = 0; kind < gdc::DiagramElementCount; ++kind)
        if (kind != gdc::DiagramGrid) {
            EXPECT_EQ(mapper.MapColor(kind), palette[15 - kind]) << kind;
            EXPECT_EQ(mapper.MapPenWidth(kind), kind) << kind;
        }
    EXPECT_EQ(mapper.MapColor(gdc::DiagramGrid), palette[15]);
    EXPECT_EQ(mapper.MapPenWidth(gdc::DiagramGrid), 0);
    // The table is read at every lookup: an edit shows at once.
    table[gdc::DiagramLink] = 3 | (9 << 8);
    EXPECT_EQ(mapper.MapColor(gdc::DiagramLink), palette[3]);
    EXPECT_EQ(mapper.MapPenWidth(gdc::DiagramLink), 9);
    // A colour index beyond the palette reads no memory past it.
    table[gdc::DiagramText] = 200;
    EXPECT_EQ(mapper.MapColor(gdc::DiagramText), 0u);

    const CDContext::CDSingleColorVisualMapper single(0x123456);
    for (int kind = 0; kind < gdc::DiagramElementCount; ++kind) {
        EXPECT_EQ(single.MapColor(kind), 0x123456u);
        EXPECT_EQ(single.MapPenWidth(kind), 0);
    }
}

// The defaults of the four outputs (colour number / width step per kind) and
// the palette they index.
TEST(DrawingContext, TheFourMappersReadTheApplicationsStyleSets)
{
    gdc::ResetStyleSets();
    // Indexed by kind, then by output, then 0 for the colour number and 1 for the width, so rows
    // and columns must follow the numeric order of the two enumerations.
    const int defaults[gdc::DiagramElementCount][gdc::OutputKindCount][2] = {
        {{15, 0}, {15, 0}, {15, 0}, {0, 0}},    // Background
        {{13, 3}, {0, 2}, {0, 5}, {0, 5}},      // Selected
        {{3, 2}, {0, 2}, {0, 5}, {0, 5}},       // Link
        {{3, 3}, {0, 3}, {0, 7}, {0, 7}},       // Multilink
        {{4, 2}, {0, 2}, {0, 5}, {0, 5}},       // Multilink entry
        {{3, 6}, {0, 6}, {0, 10}, {0, 9}},      // Junction
        {{9, 2}, {0, 2}, {0, 5}, {0, 5}},       // Submodel
        {{12, 2}, {0, 2}, {0, 5}, {0, 5}},      // Pin
        {{12, 3}, {0, 3}, {0, 7}, {0, 7}},      // Multilink pin
        {{7, 2}, {0, 2}, {15, 0}, {0, 0}},      // Grid: white on paper
        {{1, 2}, {0, 2}, {0, 0}, {0, 0}},       // Text
        {{0, 0}, {0, 0}, {0, 0}, {0, 5}},       // Rectangle
    };
    const gdc::ColorRef palette[16] = {0x000000, 0xA00000, 0x00A000, 0x0000A0, 0xA0A000, 0xA000A0, 0x00A0A0, 0x808080,
                                       0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int output = 0; output < gdc::OutputKindCount; ++output) {
        const CDContext::CDVisualMapper& mapper = diagram::GetDiagramMapper(static_cast<gdc::OutputKind>(output));
        for (int kind = 0; kind < gdc::DiagramElementCount; ++kind) {
            EXPECT_EQ(mapper.MapColor(kind), palette[defaults[kind][output][0]]) << output << " " << kind;
            EXPECT_EQ(mapper.MapPenWidth(kind), defaults[kind][output][1]) << output << " " << kind;
        }
    }
    // An edit of the preferences shows at the next drawing.
    gdc::DiagramPropertySets[gdc::OutputPrint][gdc::DiagramGrid] = gdc::MakeStyleEntry(7, 1);
    // Changes the colour behind index 7 as well, so the lookup has to follow the new entry and
    // then the new palette value.
    gdc::ColourTable[7] = 0x123456;
    EXPECT_EQ(diagram::GetDiagramMapper(gdc::OutputPrint).MapColor(gdc::DiagramGrid), 0x123456u);
    EXPECT_EQ(diagram::GetDiagramMapper(gdc::OutputPrint).MapPenWidth(gdc::DiagramGrid), 1);
    gdc::ResetStyleSets();
}

}  // namespace
