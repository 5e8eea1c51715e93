#include <gtest/gtest.h>

#include <cmath>

#include "PlotStateSupport.h"
#include "vexdesk/plot/core/PlotTracing.h"

namespace vexdesk {
namespace {

using test::MakePlot;

// One area of 100 × 100 pixels; X 0..100 maps to pixel x, Y 0..100 to
// 100 − pixel y.
class Tracing : public ::testing::Test {
protected:
    std::unique_ptr<CPlot> plot;
    PlotViewState state;

    void Use(std::unique_ptr<CPlot> p, std::vector<unsigned> dependents, int areas = 1)
    {
        plot = std::move(p);
        state = PlotViewState(plot.get());
        state.dependents = std::move(dependents);
        state.xAxis.min = 0;
        state.xAxis.max = 100;
        for (std::size_t k = 0; k < state.dependents.size(); ++k) {
            AxisScale y;
            y.min = 0;
            y.max = 100;
            y.ascending = false;
            state.yAxes.push_back(y);
        }
        for (int i = 0; i < areas; ++i)
            state.curveAreaRects.push_back({0, 0, 100, 100});
    }
};

TEST_F(Tracing, AdvanceAlongThePixelPolyline)
{
    // Segments of 10 pixels; the third rises out of the top edge and comes
    // back in the fourth.
    Use(MakePlot("A", {{"t", {0, 10, 20, 30, 40, 50}}, {"a", {50, 50, 50, 150, 50, 50}}}), {1});
    const CurvePolyline line(state, 0);
    ASSERT_EQ(line.PointCount(), 6u);
    const TraceLimits limits = ComputeTraceLimits(line, {0, 0.5});
    EXPECT_EQ(limits.low, (TracePosition{0, 0}));
    EXPECT_EQ(limits.high.segment, 2u);
    EXPECT_NEAR(limits.high.fraction, 0.5, 1e-12);
    const TraceLimits after = ComputeTraceLimits(line, {4, 0.5});
    EXPECT_EQ(after.low.segment, 3u);
    EXPECT_NEAR(after.low.fraction, 0.5, 1e-12);
    EXPECT_EQ(after.high, (TracePosition{4, 1}));

    const struct {
        TracePosition from;
        double d;
        const TraceLimits& limits;
        TracePosition to;
    } cases[] = {
        {{0, 0.5}, 0, limits, {0, 0.5}},
        {{0, 0.5}, 3, limits, {0, 0.8}},
        {{0, 0.5}, 0.3, limits, {0, 0.53}},  // a tenth of 3
        {{0, 0.5}, 15, limits, {2, 0}},
        {{0, 0.5}, 12, limits, {1, 0.7}},
        {{1, 0.7}, -12, limits, {0, 0.5}},
        {{0, 0.5}, 1000, limits, limits.high},  // stops where the curve leaves
        {{0, 0.5}, -1000, limits, {0, 0}},
        {{4, 0.5}, 1000, after, {4, 1}},  // the last segment's end
        {{4, 0.5}, -6, after, {3, 1 - 1 / std::sqrt(10100.0)}},  // 1 pixel up the steep one
        {{4, 0.5}, -1000, after, after.low},
    };
    for (const auto& c : cases) {
        const TracePosition to = AdvanceTrace(line, c.from, c.d, c.limits);
        EXPECT_EQ(to.segment, c.to.segment) << c.from.segment << " " << c.from.fraction << " by " << c.d;
        EXPECT_NEAR(to.fraction, c.to.fraction, 1e-9) << c.from.segment << " " << c.from.fraction << " by " << c.d;
    }
    EXPECT_EQ(TracePixel(line, {3, 0.9}), (gdc::Point{39, 40}));
    EXPECT_EQ(TracePixel(line, {5, 0}), (gdc::Point{50, 50}));  // the last point
    const gdc::PointD values = TraceValues(line, {3, 0.9});
    EXPECT_NEAR(values.x, 39, 1e-9);
    EXPECT_NEAR(values.y, 60, 1e-9);
}

TEST_F(Tracing, LimitsAtTheRightEdgeAndAtABreak)
{
    Use(MakePlot("A", {{"t", {60, 90, 120, 150}}, {"a", {50, 50, 50, 50}}, {"b", {50, NAN, 50, 50}}}), {1, 2});
    const CurvePolyline right(state, 0);
    const TraceLimits r = ComputeTraceLimits(right, {0, 0});
    EXPECT_EQ(r.high.segment, 1u);
    EXPECT_NEAR(r.high.fraction, 0.3, 1e-12);  // pixel 99, the last inside
    const CurvePolyline broken(state, 1);
    const TraceLimits b = ComputeTraceLimits(broken, {0, 0.5});
    EXPECT_EQ(b.high, (TracePosition{0, 0.5}));  // nothing to follow past the break
    EXPECT_EQ(AdvanceTrace(broken, {0, 0.5}, 5, b), b.high);
}

TEST_F(Tracing, CurveSearchPicksTheLastCurveWithinFivePixels)
{
    // On the screen a lies on y 50, b on y 47 and c on y 10.
    Use(MakePlot("A", {{"t", {0, 50, 100}}, {"a", {50, 50, 50}}, {"b", {53, 53, 53}}, {"c", {90, 90, 90}}}), {1, 2, 3});
    const struct {
        gdc::Point p;
        int curve;
        std::size_t segment;
        double fraction;
    } cases[] = {
        {{25, 50}, 1, 0, 0.5},  // a at 0, b at 3: the later b
        {{75, 52}, 0, 1, 0.5},  // b exactly 5 away does not count
        {{25, 53}, 0, 0, 0.5},
        {{25, 43}, 1, 0, 0.5},
        {{50, 10}, 2, 0, 1},  // the shared point: the first segment
        {{50, 30}, -1, 0, 0},
        {{101, 10}, 2, 1, 1},  // past the end, 1 pixel away
    };
    for (const auto& c : cases) {
        const CurveSearchResult found = FindCurve(state, c.p);
        EXPECT_EQ(found.curve, c.curve) << c.p.x << "," << c.p.y;
        if (c.curve >= 0) {
            EXPECT_EQ(found.position.segment, c.segment) << c.p.x << "," << c.p.y;
            EXPECT_NEAR(found.position.fraction, c.fraction, 1e-9) << c.p.x << "," << c.p.y;
        }
    }
}

TEST_F(Tracing, APressOffEveryCurveSnapsToTheCurvePointNearestInX)
{
    // a falls from y 90 to -10 in steps of 10 pixels, leaving the area after
    // x 90; b stays on y 20 (pixel 80); c shows nowhere.
    Use(MakePlot("A", {{"t", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
                       {"a", {90, 80, 70, 60, 50, 40, 30, 20, 10, 0, -10}},
                       {"b", {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20}},
                       {"c", {500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500}}}),
        {1, 2, 3});
    const struct {
        gdc::Point p;
        int k;  // the area's curve, -1 for the shared area
        int curve;
        TracePosition at;
    } cases[] = {
        {{33, 50}, 0, 0, {3, 0}},  // 17 pixels under a: a's point at x 30
        {{36, 50}, 0, 0, {4, 0}},
        {{33, 50}, -1, 0, {3, 0}},  // a at pixel 40 is nearer than b at 80
        {{33, 75}, -1, 1, {3, 0}},
        {{100, 60}, 0, 0, {9, 0}},  // a's last shown point, on the bottom edge
        {{99, 99}, 1, 1, {9, 1}},  // b's last point ends its last segment
        {{50, 50}, 2, -1, {}},
    };
    for (const auto& c : cases) {
        const CurveSearchResult found = SnapToCurve(state, c.p, c.k);
        EXPECT_EQ(found.curve, c.curve) << c.p.x << "," << c.p.y << " in " << c.k;
        if (c.curve < 0)
            continue;
        EXPECT_EQ(found.position, c.at) << c.p.x << "," << c.p.y << " in " << c.k;
        // The values shown are those of the curve's point under the cursor.
        const CurvePolyline line(state, c.curve);
        const gdc::PointD value = TraceValues(line, found.position);
        const gdc::Point pixel = TracePixel(line, found.position);
        EXPECT_EQ(pixel.x, static_cast<int>(value.x));
        EXPECT_EQ(pixel.y, 100 - static_cast<int>(value.y));
    }
}

TEST_F(Tracing, EmptyImportedEntriesCountAsPlotsWithoutVariables)
{
    Use(MakePlot("A", {{"t", {0, 100}}, {"a", {50, 50}}}), {1, 3});
    plot->imported.push_back(nullptr);
    plot->imported.push_back(std::make_unique<ImportedPlotRef>(false, "gone.o", 4, nullptr));
    auto other = MakePlot("B", {{"s", {0, 100}}, {"b", {20, 20}}});
    plot->imported.push_back(std::make_unique<ImportedPlotRef>(false, "", 1, other.get()));
    state.independents = {0, 0, 0, 0};
    EXPECT_EQ(state.VariableCount(), 4);
    EXPECT_EQ(FindCurve(state, {30, 80}).curve, 1);
    const CursorValues row = ComputeCursorValues(state, {30, 20}, {30, 80}, 1);
    EXPECT_EQ(row.xName, "s");
    EXPECT_EQ(row.yName, "b");
}

TEST_F(Tracing, CursorValuesRoundToAFifthOfAPixelFromTheReference)
{
    Use(MakePlot("A", {{"t", {0, 100}}, {"a", {0, 100}}, {"b", {0, 200}}}), {1, 2});
    state.yAxes[1].max = 200;
    const CursorValues plain = ComputeCursorValues(state, {12.3456, 40.04}, {12, 60}, 0);
    EXPECT_EQ(plain.xName, "t");
    EXPECT_EQ(plain.yName, "a");
    EXPECT_DOUBLE_EQ(plain.x.Value(), 12.4);
    EXPECT_DOUBLE_EQ(plain.y.Value(), 40);
    EXPECT_EQ(CursorValueText(plain.xName, plain.x), "t = 12.4");
    EXPECT_EQ(plain.colour, CurveColour(state, 1));
    EXPECT_EQ(CurveColour(state, 17), CurveColour(state, 1));

    // Curve b's mark at y 100 sits on pixel 50: a's values count from 50.
    state.referenceMarks[2] = {2, 100};
    const CursorValues shifted = ComputeCursorValues(state, {12.3456, 40.04}, {12, 60}, 0);
    EXPECT_DOUBLE_EQ(shifted.x.Value(), 10.4);
    EXPECT_DOUBLE_EQ(shifted.y.Value(), -10);
    // With Multiple Y a curve counts only from its own mark.
    state.multipleY = true;
    EXPECT_DOUBLE_EQ(ComputeCursorValues(state, {12.3456, 40.04}, {12, 60}, 0).x.Value(), 12.4);
    state.referenceMarks[1] = {10, 10};
    EXPECT_DOUBLE_EQ(ComputeCursorValues(state, {12.3456, 40.04}, {12, 60}, 0).y.Value(), 30);
    state.multipleY = false;
    state.referenceMarks.clear();

    // Log X: a ratio to the mark, the exponent of the rounded value.
    state.logX = true;
    state.xAxis.log = true;
    state.xAxis.min = 1;
    state.xAxis.max = 1e4;
    state.referenceMarks[1] = {2, 0};
    const CursorValues ratio = ComputeCursorValues(state, {6.3, 40}, {20, 60}, 0);
    EXPECT_DOUBLE_EQ(ratio.x.Value(), 3.2);
    EXPECT_EQ(ratio.x.exponentOverride, 0);
    state.referenceMarks[1] = {0.01, 0};
    const CursorValues large = ComputeCursorValues(state, {6.3, 40}, {20, 60}, 0);
    EXPECT_DOUBLE_EQ(large.x.Value(), 630);
    EXPECT_EQ(large.x.exponentOverride, 2);
    EXPECT_EQ(CursorValueText("t", large.x), "t = 6.300 x 10^2");
}

TEST_F(Tracing, ReferenceMarksOnePerSharedArea)
{
    Use(MakePlot("A", {{"t", {0, 100}}, {"a", {0, 100}}, {"b", {0, 100}}, {"c", {0, 100}}}), {1, 2, 3}, 3);
    state.multipleY = true;
    EXPECT_TRUE(SetReferenceMark(state, 2, {30, 40}));
    EXPECT_TRUE(SetReferenceMark(state, 1, {10, 90}));
    ASSERT_EQ(state.referenceMarks.size(), 2u);
    EXPECT_DOUBLE_EQ(state.referenceMarks[3].y, 60);
    KeepFirstReferenceMark(state);
    ASSERT_EQ(state.referenceMarks.size(), 1u);
    EXPECT_EQ(state.referenceMarks.begin()->first, 2);
    state.multipleY = false;
    EXPECT_TRUE(SetReferenceMark(state, 2, {30, 40}));
    ASSERT_EQ(state.referenceMarks.size(), 1u);
    EXPECT_EQ(state.referenceMarks.begin()->first, 3);
    EXPECT_FALSE(SetReferenceMark(state, 7, {30, 40}));
}

}  // namespace
}  // namespace vexdesk
