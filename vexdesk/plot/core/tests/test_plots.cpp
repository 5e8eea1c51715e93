// The plot data: global variable numbering over imported plots and who
// frees an imported plot.

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "vexdesk/plot/core/Plots.h"

namespace vexdesk {
namespace {

std::unique_ptr<CPlot> MakePlot(std::initializer_list<const char*> names)
{
    auto plot = std::make_unique<CPlot>();
    for (const char* name : names) {
        plot->variables.push_back(std::make_unique<PlotVariable>());
        plot->variables.back()->name = name;
    }
    return plot;
}

TEST(Plots, VariablesNumberedOverImportedPlots)
{
    std::unique_ptr<CPlot> plot = MakePlot({"t", "a"});
    std::unique_ptr<CPlot> same = MakePlot({"t", "b", "c"});
    plot->imported.push_back(nullptr);
    plot->imported.push_back(std::make_unique<ImportedPlotRef>(false, "x.o", 1, nullptr));
    plot->imported.push_back(std::make_unique<ImportedPlotRef>(false, "x.o", 2, same.get()));
    plot->imported.push_back(std::make_unique<ImportedPlotRef>(true, "y.o", 0, MakePlot({"u", "d"}).release()));
    const struct {
        int index;
        const char* name;
    } cases[] = {{0, "t"}, {1, "a"}, {2, "t"}, {3, "b"}, {4, "c"}, {5, "u"}, {6, "d"}, {7, nullptr}, {-1, nullptr}};
    for (const auto& c : cases) {
        const PlotVariable* variable = plot->VariableAt(c.index);
        EXPECT_EQ(variable ? variable->name : "none", c.name ? c.name : "none") << c.index;
    }
    // Only the owned reference frees its plot; `same` stays usable.
    plot.reset();
    EXPECT_EQ(same->variables.size(), 3u);
}

// Every analysis of a problem lists its table under the problem's title:
// the lists of tables add the analysis that the independent variable tells.
TEST(Plots, TablesAreNamedByTheirAnalysis)
{
    const struct {
        const char* independent;
        const char* name;
    } cases[] = {
        {"time [s]", "CE amplifier (transient analysis)"},
        {"freq [Hz]", "CE amplifier (AC analysis)"},
        {"P parameter", "CE amplifier"},
        {"Order", "CE amplifier"},
        {"s", "CE amplifier"},
        {"", "CE amplifier"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CPlot> plot = MakePlot({c.independent, "out"});
        plot->title = "CE amplifier";
        EXPECT_EQ(TableName(*plot), c.name) << c.independent;
    }
    CPlot empty;
    empty.title = "no variables";
    EXPECT_EQ(TableName(empty), "no variables");
}

TEST(Plots, EmptyVariableHasMinAboveMax)
{
    PlotVariable variable;
    EXPECT_GT(variable.range.min, variable.range.max);
    variable.Append(std::numeric_limits<double>::quiet_NaN());
    EXPECT_GT(variable.range.min, variable.range.max);
    variable.Append(2.0);
    EXPECT_EQ(variable.range.min, 2.0);
    EXPECT_EQ(variable.range.max, 2.0);
}

}  // namespace
}  // namespace vexdesk
