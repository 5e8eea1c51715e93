/*
 * Checks the arithmetic of a plot axis, from rounding a step to drawing a tick label. A tick is a
 * step and an index, and the axis ends are derived from its first and last tick, so the tests
 * start with single steps and indices and go on to whole axes, several aligned axes, and the
 * mapping between values and pixels. Most cases are tables of input and expected result. Log axes
 * use either a power of ten as the step or the value 2.0, which selects the sequence 1, 2, 5, 10.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/gdc/RecordingGDC.h"
#include "vexdesk/plot/core/PlotAxis.h"

namespace vexdesk {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The step is rounded up to the next 2, 5 or 10 times a power of ten: 2.1 gives 5 and 0.03 gives
// 0.05. An exact 1 gives 2, since 1 is not among the choices. Zero, negative and infinite input
// gives 0.
TEST(PlotAxis, NiceStepIsTwoFiveOrTenTimesAPowerOfTen)
{
    const struct {
        double x, step;
    } rows[] = {{0, 0}, {-3, 0}, {Inf, 0}, {1, 2}, {2, 2}, {2.1, 5}, {3, 5}, {5, 5}, {5.1, 10}, {6, 10}, {0.03, 0.05}, {7000, 10000}};
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(NiceStep(row.x), row.step) << row.x;
}

// A linear tick is step times index: 0.5 * 3 = 1.5. With log step 2.0 the index counts along 1, 2,
// 5, 10, 20, so index 4 is 20 and index -1 is 0.5. Other log steps are raised to the index: 100 to
// the power 2 is 1e4.
TEST(PlotAxis, TickValuesLinearLogAndOneTwoFive)
{
    const struct {
        TickValue tick;
        double value;
    } rows[] = {
        {{false, 0.5, 3}, 1.5}, {{false, 2000, -2}, -4000}, {{true, 2.0, 0}, 1},   {{true, 2.0, 4}, 20},
        {{true, 2.0, 2}, 5},    {{true, 2.0, -1}, 0.5},     {{true, 2.0, -2}, 0.2}, {{true, 2.0, -3}, 0.1},
        {{true, 2.0, -4}, 0.05}, {{true, 10.0, -2}, 0.01},  {{true, 100.0, 2}, 1e4},
    };
    for (const auto& row : rows)
        EXPECT_NEAR(row.tick.Value(), row.value, 1e-12 * std::fabs(row.value)) << row.tick.step << " " << row.tick.index;
}

TEST(PlotAxis, TickIndicesRoundAndStayBounded)
{
    const struct {
        double value, step;
        bool log, up;
        std::int64_t index;
    } rows[] = {
        {2.5, 1, false, false, 2},   {2.5, 1, false, true, 3},      {-2.5, 1, false, false, -3},
        {3, 2.0, true, true, 2},     {3, 2.0, true, false, 1},      {1, 2.0, true, true, 0},
        {1, 2.0, true, false, 0},    {5.5, 2.0, true, true, 3},     {0.03, 2.0, true, false, -5},
        {1000, 10, true, true, 3},   {999, 10, true, false, 2},
        // An absurd range must not ask a loop for 10^300 ticks.
        {1e300, 1e-300, false, true, TickIndexLimit}, {-1e300, 1e-300, false, false, -TickIndexLimit},
        {NaN, 1, false, true, 0},    {-1, 2.0, true, true, 0},      {Inf, 10, true, true, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TickIndex(row.value, row.step, row.log, row.up), row.index) << row.value << " " << row.step;
    EXPECT_EQ(NearestTick(2.4, 1, false).index, 2);
    EXPECT_EQ(NearestTick(2.5, 1, false).index, 2);  // a tie takes the lower
    EXPECT_EQ(NearestTick(4, 2.0, true).index, 2);   // 5 is nearer than 2
}

// The step must cover the range, with its ends moved out to ticks, in at most n intervals. For
// 0..10 in 4 intervals 2.5 is needed, which becomes 5.
TEST(PlotAxis, TickStepsForACountOfIntervals)
{
    const struct {
        PlotRange range;
        int n;
        double step;
    } linear[] = {
        {{0, 10}, 5, 2}, {{0, 10}, 4, 5}, {{0.5, 9.7}, 5, 2}, {{-1, 9.5}, 5, 5}, {{1, 5}, 4, 1},
        // 1 would need three intervals: raised once to 2.
        {{0.1, 2.1}, 2, 2},
    };
    for (const auto& row : linear)
        EXPECT_DOUBLE_EQ(LinearTickStep(row.range, row.n), row.step) << row.range.min << ".." << row.range.max;
    // On a log axis 1..1000 is three decades, so two intervals need step 100. 1..3 fits the
    // sequence 1, 2, 5 in two intervals, so a limit of three allows step 2.0 while a limit of one
    // forces 10.
    const struct {
        PlotRange range;
        int n;
        double step;
    } log[] = {{{1, 1000}, 3, 10}, {{1, 1000}, 2, 100}, {{1, 8}, 3, 10}, {{1, 3}, 3, 2.0}, {{1, 3}, 1, 10}};
    for (const auto& row : log)
        EXPECT_DOUBLE_EQ(LogTickStep(row.range, row.n), row.step) << row.range.min << ".." << row.range.max;
}

// The limit counts intervals, not ticks: 0.3..9.7 with limit 10 gives step 1 and indices 0 to 10,
// which are eleven ticks. The axis is then widened to those ticks and becomes 0..10.
TEST(PlotAxis, ChosenTicksFillTheRangeAndTheAxisEndsOnThem)
{
    const struct {
        double min, max;
        bool log;
        int maxTicks;
        double step;
        std::int64_t first, last;
    } rows[] = {
        {0.3, 9.7, false, 10, 1, 0, 10},
        {0.3, 9.7, false, 4, 5, 0, 2},
        {-1, 3, false, 4, 1, -1, 3},
        // Over three decades the 1-2-5 sequence: 1, 2, 5, 10 ... 1000.
        {1, 1000, true, 10, 2.0, 0, 9},
    };
    for (const auto& row : rows) {
        AxisScale axis;
        axis.min = row.min;
        axis.max = row.max;
        ChooseAxisTicks(axis, row.log, row.maxTicks);
        EXPECT_DOUBLE_EQ(axis.firstTick.step, row.step) << row.min << ".." << row.max;
        EXPECT_EQ(axis.firstTick.index, row.first) << row.min << ".." << row.max;
        EXPECT_EQ(axis.lastTick.index, row.last) << row.min << ".." << row.max;
        EXPECT_DOUBLE_EQ(axis.min, axis.firstTick.Value());
        EXPECT_DOUBLE_EQ(axis.max, axis.lastTick.Value());
    }
    // Extreme ranges end in a bounded number of ticks.
    AxisScale wide;
    wide.min = -1e300;
    wide.max = 1e300;
    ChooseAxisTicks(wide, false, 10);
    EXPECT_GT(wide.TickCount(), 1);
    // Ten intervals have eleven ticks.
    EXPECT_LE(wide.TickCount(), 11);
}

TEST(PlotAxis, AlignedAxesShareTheirCountOrZero)
{
    std::vector<AxisScale> axes(2);
    axes[0].min = 0, axes[0].max = 10;
    axes[1].min = 0, axes[1].max = 1;
    AlignTickCounts(axes, 5);
    EXPECT_EQ(axes[0].lastTick.index - axes[0].firstTick.index, 5);
    EXPECT_EQ(axes[1].lastTick.index - axes[1].firstTick.index, 5);
    EXPECT_DOUBLE_EQ(axes[0].max, 10);
    EXPECT_DOUBLE_EQ(axes[1].max, 1);

    std::vector<AxisScale> zero(1);
    zero[0].min = -1, zero[0].max = 3;
    ASSERT_TRUE(AlignZeroTicks(zero, 4));
    // Step 2 puts the ticks at -2, 0, 2 and 4, indices -1 to 2. That covers -1..3 with zero on a
    // tick.
    EXPECT_DOUBLE_EQ(zero[0].firstTick.step, 2);
    EXPECT_EQ(zero[0].firstTick.index, -1);
    EXPECT_EQ(zero[0].lastTick.index, 2);

    // All positive (zero included by the caller): zero is the lowest tick.
    zero[0].min = 0, zero[0].max = 3;
    ASSERT_TRUE(AlignZeroTicks(zero, 4));
    EXPECT_EQ(zero[0].firstTick.index, 0);
    EXPECT_DOUBLE_EQ(zero[0].min, 0);

    // Zero needs a tick of its own on every axis: an empty side has no room.
    AxisScale below;
    below.min = -1, below.max = 0;
    AxisScale above;
    above.min = 0, above.max = 1;
    // The third argument is the number of ticks below zero. With none, -1..0 has no place for its
    // negative values; with all three, 0..1 has none for its positive ones. Zero as the lowest
    // tick does suit 0..1, with step 0.5.
    EXPECT_EQ(ZeroAlignedStep(below, 3, 0), NoZeroAlignedStep);
    EXPECT_EQ(ZeroAlignedStep(above, 3, 3), NoZeroAlignedStep);
    EXPECT_DOUBLE_EQ(ZeroAlignedStep(above, 3, 0), 0.5);
    EXPECT_DOUBLE_EQ(ZeroAlignedStep(zero[0], 4, 1), 2);  // 0..4 now
    // Without a count to try the alignment fails and so does the layout.
    std::vector<AxisScale> none{below};
    EXPECT_FALSE(AlignZeroTicks(none, 1));
}

// Equal ends are moved apart by their own size: 5 becomes 0..10 and -2 becomes -4..0, while zero
// gets a tiny range around it. Reversed ends collapse onto the maximum first, so 3..1 is treated
// as 1..1 and becomes 0..2. A NaN end becomes 0 and infinities are cut to 1e300.
TEST(PlotAxis, RangesNormalise)
{
    const struct {
        PlotRange in, out;
    } rows[] = {
        {{5, 5}, {0, 10}},         {{-2, -2}, {-4, 0}},           {{0, 0}, {-1e-30, 1e-30}},
        {{3, 1}, {0, 2}},          {{1, 1 + 1e-14}, {0, 2 + 2e-14}}, {{-1, 2}, {-1, 2}},
        {{-Inf, Inf}, {-1e300, 1e300}}, {{NaN, 1}, {0, 1}},       {{1e100, -1e100}, {-2e100, 0}},
    };
    for (const auto& row : rows) {
        PlotRange range = row.in;
        NormalizeRange(range);
        EXPECT_DOUBLE_EQ(range.min, row.out.min) << row.in.min << ".." << row.in.max;
        EXPECT_DOUBLE_EQ(range.max, row.out.max) << row.in.min << ".." << row.in.max;
    }
    // A new range is empty, and values that are not finite leave it as it was. Of the pair -1,
    // -Inf only -1 is taken.
    PlotRange range;
    IncludeValue(range, Inf);
    IncludeValue(range, NaN);
    IncludeValue(range, 2);
    IncludeRange(range, {-1, -Inf});
    EXPECT_EQ(range.min, -1);
    EXPECT_EQ(range.max, 2);
}

// Linear labels are divided by a power of ten in steps of three: 25 * 4 = 100 with exponent 3 is
// "0.10". A fourth member sets the exponent itself, so 0 there gives "4000". Log labels show the
// mantissa and the base, with the power as separate text: 20 is "2.10" and "1", meaning 2 times 10
// to the power 1.
TEST(PlotAxis, LabelsExponentsAndWidths)
{
    const struct {
        TickValue tick;
        int exponent;
        const char* label;
        const char* exponentText;
    } rows[] = {
        // Step about 2000: 0, 2, 4 ... in units of 10^3.
        {{false, 2000, 2}, 3, "4", "3"},
        {{false, 2000, 0}, 3, "0", "3"},
        {{false, 0.5, 3}, 0, "1.5", "0"},
        {{false, 0.02, -3}, 0, "-0.06", "0"},
        {{false, 0.0002, 5}, -3, "1.0", "-3"},
        {{false, 25, 4}, 3, "0.10", "3"},
        {{false, 2000, 2, 0}, 0, "4000", "0"},
        {{true, 10, 3}, 0, "10", "3"},
        {{true, 100, -2}, 0, "10", "-4"},
        {{true, 2.0, 4}, 0, "2.10", "1"},
        {{true, 2.0, -1}, 0, "5.10", "-1"},
        {{true, 2.0, -2}, 0, "2.10", "-1"},
        {{true, 2.0, -3}, 0, "1.10", "-1"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(AxisExponent(row.tick), row.exponent) << row.label;
        EXPECT_EQ(TickLabelText(row.tick), row.label);
        EXPECT_EQ(TickExponentText(row.tick), row.exponentText) << row.label;
    }

    // Fixed metrics: a character is 5 wide and 10 high in the default font.
    gdc::CRecordingGDC dc;
    const int h = dc.GetTextLineHeight();
    EXPECT_EQ(TickLabelExtent({false, 0.5, 3}, dc), (gdc::Size{15, 10}));
    // Five characters in all, "2.10" and "1", at 5 each.
    EXPECT_EQ(TickLabelExtent({true, 2.0, 4}, dc), (gdc::Size{25, 20}));
    EXPECT_EQ(AxisExponentWidth({false, 0.5, 3}, dc, h), 0);
    EXPECT_EQ(AxisExponentWidth({false, 2000, 3}, dc, h), 15);  // "10" and "3"
    EXPECT_EQ(AxisExponentWidth({true, 10, 3}, dc, h), 2 * h);
    AxisScale axis;
    axis.firstTick = {false, 0.5, -2};
    axis.lastTick = {false, 0.5, 3};
    // The widest label counts, not the last one: "-1.0" has four characters, "1.5" three.
    EXPECT_EQ(AxisLabelWidth(axis, dc, h), 20);  // "-1.0"

    dc.Clear();
    DrawTickLabel({true, 2.0, 4}, dc, {100, 50});
    // The power starts where the four characters of the label end, 100 + 4 * 5 = 120, and sits 5
    // higher.
    EXPECT_EQ(dc.DrawTrace(), (std::vector<std::string>{"TextOut 100 55 \"2.10\"", "TextOut 120 50 \"1\""}));
}

TEST(PlotAxis, ValuesAndPixelsMapBothWays)
{
    AxisScale x;
    x.min = 0, x.max = 10;
    AxisScale y;
    // A descending axis has its maximum at the top, because pixel rows grow downwards: 1 maps to
    // row 0 and -1 to row 50.
    y.min = -1, y.max = 1, y.ascending = false;
    const gdc::Rect r{100, 0, 200, 50};
    EXPECT_EQ(MapToPixels(r, x, y, {5, 1}), (gdc::PointD{150, 0}));
    EXPECT_EQ(MapToValues(r, x, y, {150, 50}), (gdc::PointD{5, -1}));
    AxisScale log;
    log.min = 1, log.max = 1000, log.log = true;
    // 10 is one of three decades up the axis, so it lies at a third of the 300 pixels.
    EXPECT_NEAR(log.ToPixel(0, 300, 10), 100, 1e-9);
    EXPECT_NEAR(log.ToValue(0, 300, 200), 100, 1e-9);
    // Halves round away from zero on both sides.
    EXPECT_EQ(RoundToPoint({2.5, -2.5}), (gdc::Point{3, -3}));
}

}  // namespace
}  // namespace vexdesk
