// The plot's shown list, its checks in their order, the chooser's height and
// the reduction of long series.

#include "debugger/core/DebugPlot.h"

#include <gtest/gtest.h>

namespace {

using namespace debugger;

TEST(DebugPlot, ChooserKeepsTheListAscending)
{
    std::vector<int> shown;
    for (const int k : {3, 1, 2})
        ToggleShownVariable(shown, k);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
    ToggleShownVariable(shown, 2);
    EXPECT_EQ(shown, (std::vector<int>{1, 3}));
    for (const int k : {1, 3})
        ToggleShownVariable(shown, k);
    EXPECT_TRUE(shown.empty());
    std::vector<int> stored{4, 0, 2, 9};
    DropUnknownVariables(stored, 5);
    EXPECT_EQ(stored, (std::vector<int>{4, 2}));
}

TEST(DebugPlot, ChecksInTheirOrder)
{
    struct Case {
        PlotCheckInput input;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {{true, 0.0, 0, 0, false}, IDS_INVALID_LOG_SCALE, "Invalid log scale"},
        {{true, 1e-3, 0, 0, false}, IDS_SELECT_VARIABLES, "Select variables to plot"},
        {{false, 0.0, 1, 1, false}, IDS_NOTHING_TO_PLOT, "There is nothing to plot"},
        {{false, 0.0, 2, 5, false}, IDS_AREA_TOO_SMALL, "Plot area too small"},
        {{false, 0.0, 2, 5, true}, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckPlot(c.input), c.result);
        EXPECT_EQ(PlotMessage(c.result), c.text);
    }
    EXPECT_TRUE(PlotFits(120, 40, 2));
    EXPECT_FALSE(PlotFits(119, 40, 2));
    EXPECT_FALSE(PlotFits(400, 39, 1));
}

TEST(DebugPlot, ChooserHeight)
{
    EXPECT_EQ(ChooserHeight(3, 16), 50);
    EXPECT_EQ(ChooserHeight(20, 16), 100);
    EXPECT_EQ(ChooserHeight(0, 16), 2);
}

TEST(DebugPlot, ReductionKeepsExtremesOfEachColumn)
{
    std::vector<double> xs;
    std::vector<double> ys;
    for (int i = 0; i < 1000; ++i) {
        xs.push_back(i);
        ys.push_back(i == 517 ? 50.0 : i == 518 ? -50.0 : 0.0);
    }
    const std::vector<PlotPoint> points = ReduceSeries(xs, ys, 0, 999, 10);
    EXPECT_LE(points.size(), 40u);
    double low = 0;
    double high = 0;
    for (const PlotPoint& p : points) {
        low = std::min(low, p.y);
        high = std::max(high, p.y);
    }
    EXPECT_EQ(high, 50.0);
    EXPECT_EQ(low, -50.0);
    EXPECT_EQ(points.front().x, 0.0);
    EXPECT_EQ(points.back().x, 999.0);
    // Fewer samples than columns: every sample once.
    EXPECT_EQ(ReduceSeries({0, 1, 2}, {5, 6, 7}, 0, 2, 100).size(), 3u);
    EXPECT_TRUE(ReduceSeries({}, {}, 0, 1, 10).empty());
}

}  // namespace
