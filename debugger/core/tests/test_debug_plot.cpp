// The plot's shown list, the messages of its checks and the chooser's height.

#include "debugger/core/DebugPlot.h"
#include "utils/StringUtils.h"

#include <gtest/gtest.h>

namespace {

using namespace debugger;

TEST(DebugPlot, ChooserKeepsTheListAscending)
{
    std::vector<int> shown;
    // A number not yet shown goes to its sorted place: 3, then 1 3, then 1 2 3. Toggling it again
    // removes it.
    for (const int k : {3, 1, 2})
        ToggleShownVariable(shown, k);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
    ToggleShownVariable(shown, 2);
    EXPECT_EQ(shown, (std::vector<int>{1, 3}));
    for (const int k : {1, 3})
        ToggleShownVariable(shown, k);
    EXPECT_TRUE(shown.empty());
    // With 5 given, 0 and 9 are dropped; 4 and 2 keep their stored order, as nothing is sorted
    // here.
    std::vector<int> stored{4, 0, 2, 9};
    DropUnknownVariables(stored, 5);
    EXPECT_EQ(stored, (std::vector<int>{4, 2}));
}

// The messages come from the string table, as the plot window draws them.
TEST(DebugPlot, MessagesOfTheChecks)
{
    // Has to come first: it fills the string table that the lookups below read.
    RegisterDebugPlotStrings();
    const std::pair<int, const char*> cases[] = {
        {IDS_INVALID_LOG_SCALE, "Invalid log scale"},
        {IDS_SELECT_VARIABLES, "Select variables to plot"},
        {IDS_NOTHING_TO_PLOT, "There is nothing to plot"},
        {IDS_AREA_TOO_SMALL, "Plot area too small"},
    };
    for (const auto& [id, text] : cases) {
        EXPECT_EQ(PlotMessage(id), text);
        EXPECT_EQ(utils::LoadStringResource(static_cast<unsigned>(id)), text);
    }
    EXPECT_EQ(PlotMessage(0), "");
}

TEST(DebugPlot, ChooserHeight)
{
    // The height is rows times row height plus 2, at most 100: 3 * 16 + 2 = 50, while 20 * 16 + 2
    // = 322 is cut to 100.
    EXPECT_EQ(ChooserHeight(3, 16), 50);
    EXPECT_EQ(ChooserHeight(20, 16), 100);
    EXPECT_EQ(ChooserHeight(0, 16), 2);
}

}  // namespace
