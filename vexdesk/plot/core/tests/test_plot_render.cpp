/*
 * Renders small plots into a recording device context, then checks both the recorded drawing calls
 * and the rectangles and axes that RenderPlot leaves in the view state. Most tests take their
 * state from the fixture, adjust it and render; one that replaces the plot has to attach it again
 * first. Recorded calls pile up, so a test that renders repeatedly into one context clears it in
 * between. The log-axis test works without the fixture and fills in its own state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "PlotStateSupport.h"
#include "platform/gdc/RecordingGDC.h"
#include "vexdesk/plot/core/PlotRender.h"

namespace vexdesk {
namespace {

using test::MakePlot;
using test::RampPlot;

// Returns an empty string when no text was drawn, so a comparison with an expected message fails
// cleanly instead of reading from an empty list.
std::string LastText(const gdc::CRecordingGDC& dc)
{
    const auto texts = dc.OpsNamed("TextOut");
    return texts.empty() ? std::string() : texts.back().text;
}

// The index of the first op named so at or after from; -1 when none.
int Find(const gdc::CRecordingGDC& dc, const std::string& name, int from = 0)
{
    for (int i = from; i < static_cast<int>(dc.Ops().size()); ++i)
        if (dc.Ops()[static_cast<std::size_t>(i)].name == name)
            return i;
    return -1;
}

class PlotRender : public ::testing::Test {
protected:
    std::unique_ptr<CPlot> plot = RampPlot(18);
    PlotViewState state{nullptr};
    gdc::CRecordingGDC dc;

    void SetUp() override { Attach(); }
    // Rebuilds the state from the current plot and discards whatever a test had changed in it.
    // Call it after replacing the plot and before adjusting the state.
    void Attach()
    {
        CPlots plots;
        plots.push_back(plot.get());
        std::vector<std::unique_ptr<PlotViewState>> states;
        int active = 0;
        SynchronizeStates(states, plots, active);
        plots[0] = nullptr;  // not ours to delete
        state = std::move(*states[0]);
        // Has to follow the move, which replaces the whole state including its client rectangle.
        state.clientRect = {0, 0, 800, 600};
    }
};

TEST_F(PlotRender, MessagesSayWhyNothingIsDrawn)
{
    const struct {
        const char* what;
        std::function<void()> setup;
        // The log message comes with true although no curve is drawn, so the return value alone
        // does not say whether a curve appeared.
        bool result;
        const char* text;
    } rows[] = {
        {"log X from zero", [this] { state.logX = true; }, true, "Cannot display the independent axis in log scale"},
        {"no curves", [this] { state.dependents.clear(); }, false, "Please specify variables to be plotted"},
        {"one value",
         [this] {
             plot = MakePlot("A", {{"t", {1}}, {"a", {2}}});
             Attach();
         },
         false, "There is nothing to plot"},
        {"tiny window", [this] { state.clientRect = {0, 0, 60, 40}; }, false,
         "Display area is too small to render the plot"},
        {"narrow window", [this] { state.clientRect = {0, 0, 40, 600}; }, false,
         "Display area is too small to render the plot"},
    };
    for (const auto& row : rows) {
        // A row may have replaced the plot or emptied the dependents, so each one starts from a
        // new plot and state.
        plot = RampPlot(18);
        Attach();
        row.setup();
        dc.Clear();
        EXPECT_EQ(RenderPlot(dc, state), row.result) << row.what;
        EXPECT_EQ(LastText(dc), row.text) << row.what;
        // The fifth argument of a fill is its colour, after the four edges of the rectangle. The
        // message stands on white, and the missing path shows that no curve was begun.
        EXPECT_EQ(dc.OpsNamed("FillRect").back().args[4], 0xFFFFFF) << row.what;
        EXPECT_EQ(Find(dc, "BeginPath"), -1) << row.what;
    }
}

TEST_F(PlotRender, SingleAreaLayoutDrawsInOrderAndClipsEachCurve)
{
    state.dependents = {1, 17};  // 17 reuses the style of 1
    state.showMarks = false;
    ASSERT_TRUE(RenderPlot(dc, state));
    const int h = dc.GetTextLineHeight();
    ASSERT_EQ(state.curveAreaRects.size(), 2u);
    const gdc::Rect area = state.curveAreaRects[0];
    // Curves that share an area still have one entry each, so code can index the rectangles by
    // curve position in either layout.
    EXPECT_EQ(state.curveAreaRects[1], area);
    // The title takes the first line height and the area begins after the second, which leaves one
    // line free between them.
    EXPECT_EQ(area.top, 2 * h);
    EXPECT_EQ(area.bottom, state.xLabelRect.top - h / 2);
    EXPECT_EQ(state.xLabelRect.left, area.left);
    EXPECT_EQ(state.xLabelRect.right, area.right);
    EXPECT_LT(area.right, 800);
    EXPECT_EQ(state.titleRect, (gdc::Rect{area.left, 0, area.right, h}));
    // One Y column per curve, side by side left of the area.
    EXPECT_EQ(state.yLabelRects[0].left, 0);
    EXPECT_EQ(state.yLabelRects[1].left, state.yLabelRects[0].right);
    EXPECT_EQ(state.yLabelRects[1].right + h / 2, area.left);
    EXPECT_EQ(state.tagRects[1].top, state.xTitleRect.top);
    EXPECT_EQ(state.legendRects.size(), 2u);
    EXPECT_GT(state.legendRects[0].top, state.xTitleRect.bottom);

    // Background first, the curves last, each clipped to the area.
    const auto& ops = dc.Ops();
    EXPECT_EQ(ops[static_cast<std::size_t>(Find(dc, "FillRect"))].args,
              (std::vector<long long>{0, 0, 800, 600, PlotStyleColour(state.properties[0])}));
    // The first path marks where curve drawing starts; the checks below take everything from here
    // on as the curves' part and expect no text in it.
    const int firstCurve = Find(dc, "BeginPath");
    ASSERT_GE(firstCurve, 0);
    EXPECT_EQ(Find(dc, "TextOut", firstCurve), -1);
    EXPECT_EQ(dc.OpsNamed("StrokePath").size(), 2u);
    std::vector<gdc::Pen> curvePens;
    for (std::size_t i = static_cast<std::size_t>(firstCurve); i < ops.size(); ++i) {
        if (ops[i].name == "LineTo") {
            EXPECT_TRUE(ops[i].clip.clipped);
            EXPECT_EQ(ops[i].clip.intersect, area);
        }
        if (ops[i].name == "StrokePath")
            curvePens.push_back(ops[i].pen);
    }
    ASSERT_EQ(curvePens.size(), 2u);
    // Variables 1 and 17 share a style, so two separate strokes must carry the same pen.
    EXPECT_EQ(curvePens[0], curvePens[1]);
    EXPECT_EQ(curvePens[0].color, PlotStyleColour(state.properties[static_cast<std::size_t>(CurveStyle(1))]));

    // Tags on screen: squares, sunken for the active curve.
    std::vector<long long> edges;
    for (const auto& op : dc.OpsNamed("DrawEdge"))
        edges.push_back(op.args[4]);
    // The two curve tags come first, with the first curve active and therefore sunken; the two
    // etched edges are the legend's squares.
    EXPECT_EQ(edges, (std::vector<long long>{gdc::EdgeSunken, gdc::EdgeRaised, gdc::EdgeEtched, gdc::EdgeEtched}));
}

TEST_F(PlotRender, SideBySideAxesStandApartInTheirCurvesColours)
{
    // Labels as wide as "-0.8" beside "0.9": they read as one ("0.9-0.8")
    // when the columns touch.
    plot = MakePlot("Two", {{"t", {0, 1, 2}}, {"a", {0, 0.5, 1}}, {"b", {-1e-3, 0, 1e-3}}, {"c", {-1, 0, 1}}});
    // One, two and three curves are tried in turn, because both the label colours and the gaps
    // between columns depend on how many there are.
    for (const std::vector<unsigned>& curves : {std::vector<unsigned>{1}, {1, 2}, {1, 2, 3}}) {
        Attach();
        state.dependents = curves;
        dc.Clear();
        ASSERT_TRUE(RenderPlot(dc, state));
        const int h = dc.GetTextLineHeight();
        const std::size_t n = curves.size();
        ASSERT_EQ(state.yLabelRects.size(), n);
        // The tick labels of each column: left and right ends, colours.
        std::vector<int> firstStart(n, INT_MAX), lastEnd(n, INT_MIN);
        for (const auto& op : dc.OpsNamed("TextOut")) {
            for (std::size_t k = 0; k < n; ++k) {
                const gdc::Rect& column = state.yLabelRects[k];
                const int x = static_cast<int>(op.args[0]);
                const int y = static_cast<int>(op.args[1]);
                // A label is assigned to the column in which it starts. The upper limit is
                // loosened by one line height, so that a label beginning slightly above the column
                // still counts.
                if (x < column.left || x >= column.right || y < column.top - h || y > column.bottom)
                    continue;
                firstStart[k] = std::min(firstStart[k], x);
                lastEnd[k] = std::max(lastEnd[k], x + dc.GetTextExtent(op.text).cx);
                // A lone curve's labels use the plain text style. From two curves on, each column
                // takes its curve's style, so that colour ties the labels to the curve.
                const int style = n > 1 ? CurveStyle(static_cast<int>(curves[k])) : plotstyle::Text;
                EXPECT_EQ(op.textColor, PlotStyleColour(state.properties[static_cast<std::size_t>(style)]))
                    << n << " curves, column " << k << ": " << op.text;
            }
        }
        for (std::size_t k = 0; k < n; ++k) {
            // A column without labels keeps INT_MAX and INT_MIN, so this also fails when no label
            // was found and the gap checks below would mean nothing.
            ASSERT_LT(firstStart[k], lastEnd[k]) << n << " curves, column " << k;
            EXPECT_LE(lastEnd[k], state.yLabelRects[k].right - h / 2) << n << " curves, column " << k;
            if (k > 0) {
                // Neighbouring labels need a whole line height between them, so the half line kept
                // free at a column's right edge is not enough by itself.
                EXPECT_GE(firstStart[k] - lastEnd[k - 1], h) << n << " curves, column " << k;
            }
        }
        // The key of colours below the X axis names every curve.
        ASSERT_EQ(state.legendRects.size(), n);
        EXPECT_GT(state.legendRects[0].top, state.xTitleRect.bottom);
    }
}

TEST_F(PlotRender, CurveTagsOnPaperAreNumbers)
{
    gdc::CRecordingGDC paper({.printing = true});
    state.dependents = {1, 2};
    ASSERT_TRUE(RenderPlot(paper, state));
    std::vector<std::string> tags;
    // Picks out the tags by their closing bracket, which works as long as no title, name or tick
    // label of the ramp plot ends in one.
    for (const auto& op : paper.OpsNamed("TextOut"))
        if (op.text.ends_with(")"))
            tags.push_back(op.text);
    EXPECT_EQ(tags, (std::vector<std::string>{"1)", "2)"}));
    for (const auto& op : paper.OpsNamed("DrawEdge"))
        EXPECT_EQ(op.args[4], gdc::EdgeEtched);  // the legend's squares only
}

TEST_F(PlotRender, MultipleAreasGiveEachCurveItsBand)
{
    state.multipleY = true;
    state.dependents = {1, 2, 3};
    ASSERT_TRUE(RenderPlot(dc, state));
    ASSERT_EQ(state.curveAreaRects.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const gdc::Rect& area = state.curveAreaRects[k];
        // Here each curve's legend entry sits above its own band, whereas the single area puts the
        // entries below the X title.
        EXPECT_LE(state.legendRects[k].bottom, area.top) << k;
        EXPECT_EQ(state.yLabelRects[k].top, area.top) << k;
        EXPECT_EQ(state.tagRects[k], gdc::Rect{}) << k;
        if (k > 0) {
            EXPECT_GT(area.top, state.curveAreaRects[k - 1].bottom) << k;
        }
    }
    EXPECT_LT(state.curveAreaRects[2].bottom, state.xLabelRect.top);
    // Each curve clipped to its own band.
    std::vector<gdc::Rect> clips;
    for (const auto& op : dc.Ops())
        if (op.name == "StrokePath")
            clips.push_back(op.clip.intersect);
    // Comparing the whole list checks three things at once: one stroke per curve, in the order of
    // the curves, each clipped to its own band.
    EXPECT_EQ(clips, state.curveAreaRects);
    // No curve tags in this layout: the legend's squares only.
    for (const auto& op : dc.OpsNamed("DrawEdge"))
        EXPECT_EQ(op.args[4], gdc::EdgeEtched);
}

TEST_F(PlotRender, ANonFinitePointBreaksTheCurveAndStaysOffTheAxis)
{
    constexpr double Inf = std::numeric_limits<double>::infinity();
    plot = MakePlot("A", {{"t", {0, 1, 2, 3, 4}}, {"a", {0, 1, Inf, 1, 0}}});
    Attach();
    ASSERT_TRUE(RenderPlot(dc, state));
    // The infinity at t = 2 must not count towards the axis, whose end stays at the largest finite
    // value.
    EXPECT_DOUBLE_EQ(state.yAxes[0].max, 1);
    const int path = Find(dc, "BeginPath");
    int moves = 0;
    int lines = 0;
    for (std::size_t i = static_cast<std::size_t>(path); i < dc.Ops().size(); ++i) {
        moves += dc.Ops()[i].name == "MoveTo";
        lines += dc.Ops()[i].name == "LineTo";
    }
    // Points 0 and 1 form one piece, points 3 and 4 another, each with one move and one line.
    // Joining them across the gap would give one move and three lines.
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(lines, 2);
}

TEST_F(PlotRender, DenseCurvesReachTheDeviceAFewPointsPerColumn)
{
    constexpr int Points = 100000;
    std::vector<double> t(Points);
    std::vector<double> a(Points);
    for (int i = 0; i < Points; ++i) {
        t[static_cast<std::size_t>(i)] = i;
        // The i % 3 term makes neighbouring points jump by up to about 2, so every pixel column
        // holds a real vertical spread and not a nearly straight line.
        a[static_cast<std::size_t>(i)] = std::sin(i * 0.01) + (i % 3);
    }
    plot = std::make_unique<CPlot>();
    // The order matters: t becomes variable 0, which goes on X, and a becomes variable 1.
    for (auto* values : {&t, &a}) {
        auto variable = std::make_unique<PlotVariable>();
        for (const double v : *values)
            variable->Append(v);
        plot->variables.push_back(std::move(variable));
    }
    Attach();
    ASSERT_TRUE(RenderPlot(dc, state));
    const int width = state.curveAreaRects[0].Width();
    const auto lines = static_cast<int>(dc.OpsNamed("LineTo").size());
    // Allows four lines per pixel column, two spare columns and 200 further lines, since the count
    // covers the whole recording. An area 700 pixels wide may have fewer than 3008, against 99,999
    // if each point made its own line.
    EXPECT_LT(lines, 4 * (width + 2) + 200);

    // Zoomed to 1 %, the points off the area collapse too.
    PushZoomLevel(state);
    // About 1,000 of the 100,000 points stay in view; the other 99,000 would break the limit if
    // each still reached the device.
    SetXRange(state, {50000, 51000});
    dc.Clear();
    ASSERT_TRUE(RenderPlot(dc, state));
    EXPECT_LT(static_cast<int>(dc.OpsNamed("LineTo").size()), 4 * (width + 2) + 200);
}

TEST_F(PlotRender, DiscreteXAndZeroOffsetPutZeroOnATick)
{
    plot = MakePlot("A", {{"t", {0, 1, 2}}, {"a", {1, 3, 2}}});
    Attach();
    state.discreteX = true;
    ASSERT_TRUE(RenderPlot(dc, state));
    // The data runs from 1 to 3, so the axis starts at 0 only because the stems stand on zero;
    // tick index 0 is that same zero.
    EXPECT_DOUBLE_EQ(state.yAxes[0].min, 0);
    EXPECT_EQ(state.yAxes[0].firstTick.index, 0);
    // One stem per point from zero.
    const int path = Find(dc, "SaveDC", Find(dc, "IntersectClipRect") - 1);
    int stems = 0;
    for (std::size_t i = static_cast<std::size_t>(path); i < dc.Ops().size(); ++i)
        stems += dc.Ops()[i].name == "LineTo";
    // Lines before the clipped part are left out of the count, so three points must give exactly
    // three lines.
    EXPECT_EQ(stems, 3);
}

}  // namespace
}  // namespace vexdesk

namespace vexdesk {
namespace {

TEST(PlotRenderLogX, DecadesGetLogTicksLessThanADecadeLinearOnes)
{
    const struct {
        std::vector<double> x;
        bool logTicks;
    } rows[] = {{{1, 10, 100, 1000}, true}, {{2, 3, 5, 8}, false}};
    for (const auto& row : rows) {
        auto plot = test::MakePlot("A", {{"f", row.x}, {"a", {1, 2, 3, 4}}});
        PlotViewState state(plot.get());
        // The state is built directly here, so the ranges of X and the curve have to be supplied
        // before rendering. X's limits are the first and last value of the row, both above zero as
        // a log axis requires.
        state.zoomLevels = {ZoomLevel{{row.x.front(), row.x.back(), false}, {1, 4, false}}};
        state.logX = true;
        state.clientRect = {0, 0, 800, 600};
        gdc::CRecordingGDC dc;
        ASSERT_TRUE(RenderPlot(dc, state)) << row.x.front();
        EXPECT_TRUE(state.xAxis.log);
        // From 1 to 1000 there are three decades. From 2 to 8 is only a factor of 4, so the axis
        // itself stays logarithmic but its ticks are placed linearly.
        EXPECT_EQ(state.xAxis.firstTick.log, row.logTicks) << row.x.front();
        EXPECT_GT(state.xAxis.min, 0);
        // The label rows grow for the raised exponents of log ticks.
        EXPECT_EQ(state.xLabelRect.Height(), row.logTicks ? 2 * dc.GetTextLineHeight() : 3 * dc.GetTextLineHeight() / 2);
    }
}

}  // namespace
}  // namespace vexdesk
