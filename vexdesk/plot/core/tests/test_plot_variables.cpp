#include "vexdesk/plot/core/PlotVariables.h"

#include <gtest/gtest.h>

#include "PlotStateSupport.h"

namespace vexdesk {
namespace {

TEST(PlotVariables, CheckingKeepsTheCurvesInOrderTogglingAppends)
{
    std::vector<unsigned> d{1, 5};
    CheckDependent(d, 3, true);
    CheckDependent(d, 9, true);
    CheckDependent(d, 0, true);
    CheckDependent(d, 5, true);
    EXPECT_EQ(d, (std::vector<unsigned>{0, 1, 3, 5, 9}));
    CheckDependent(d, 1, false);
    EXPECT_EQ(d, (std::vector<unsigned>{0, 3, 5, 9}));
    ToggleDependent(d, 2);
    ToggleDependent(d, 5);
    EXPECT_EQ(d, (std::vector<unsigned>{0, 3, 9, 2}));
}

TEST(PlotVariables, RemovingAnImportedPlotRenumbersTheCurvesAfterIt)
{
    CPlot plot;
    for (int k = 0; k < 4; ++k)
        plot.variables.push_back(std::make_unique<PlotVariable>());
    CPlot* first = test::RampPlot(3).release();
    CPlot* second = test::RampPlot(2).release();
    plot.imported.push_back(std::make_unique<ImportedPlotRef>(true, "/a.o", 0, first));
    plot.imported.push_back(std::make_unique<ImportedPlotRef>(true, "/b.o", 0, second));
    std::vector<unsigned> independents{0, 2, 1};
    std::vector<unsigned> dependents{1, 5, 6, 8};
    RemoveImportedPlot(plot, 0, independents, dependents);
    EXPECT_EQ(dependents, (std::vector<unsigned>{1, 5}));
    EXPECT_EQ(independents, (std::vector<unsigned>{0, 1}));
    ASSERT_EQ(plot.imported.size(), 1u);
    EXPECT_EQ(plot.imported[0]->plot, second);
    RemoveImportedPlot(plot, 3, independents, dependents);
    EXPECT_EQ(plot.imported.size(), 1u);
}

TEST(PlotVariables, AnImportedPlotAddsItsRangesToEveryZoomLevel)
{
    PlotsPtr plots(new CPlots);
    plots->push_back(test::RampPlot(2).release());
    std::vector<std::unique_ptr<PlotViewState>> states;
    int active = 0;
    SynchronizeStates(states, *plots, active);
    PushZoomLevel(*states[0]);
    std::vector<unsigned> independents{0};
    AddImportedPlot(*(*plots)[0], std::make_unique<ImportedPlotRef>(true, "/o.o", 0, test::RampPlot(3, 5).release()), 1,
                    independents, states[0].get());
    EXPECT_EQ(independents, (std::vector<unsigned>{0, 1}));
    for (const ZoomLevel& level : states[0]->zoomLevels) {
        ASSERT_EQ(level.size(), 5u);
        EXPECT_EQ(level[4], (RangeEntry{0, 8, false}));
    }
}

}  // namespace
}  // namespace vexdesk
