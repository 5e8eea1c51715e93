/*
 * Builds the debugger's single plot from a list of names and copies the growing series into it.
 * MakePlot comes first and leaves the variables without samples; UpdatePlotVariables then fills
 * them by position, so names and series must be in the same order.
 */
#include "debugger/ui/DebugPlotDoc.h"

#include <algorithm>
#include <memory>

namespace debugger {

void CDebugPlotDoc::MakePlot(const std::vector<std::string>& names)
{
    auto plot = std::make_unique<vexdesk::CPlot>();
    for (const std::string& name : names) {
        auto variable = std::make_unique<vexdesk::PlotVariable>();
        variable->name = name;
        plot->variables.push_back(std::move(variable));
    }
    vexdesk::PlotsPtr plots(new vexdesk::CPlots);
    // The list holds plain pointers, so the plot is released into it just before the document
    // takes the list.
    plots->push_back(plot.release());
    SetPlots(std::move(plots));
}

vexdesk::CPlot* CDebugPlotDoc::Plot() const
{
    const vexdesk::CPlots* plots = GetPlots();
    return plots && !plots->empty() ? (*plots)[0] : nullptr;
}

void CDebugPlotDoc::UpdatePlotViews()
{
    UpdateAllViews(nullptr);
}

void UpdatePlotVariables(const PlotData& data, vexdesk::CPlot& plot)
{
    const std::size_t count = std::min(data.series.size(), plot.variables.size());
    for (std::size_t i = 0; i < count; ++i) {
        const PlotSeries& from = data.series[i];
        vexdesk::PlotVariable& to = *plot.variables[i];
        // Only the last value can have been replaced since the last copy.
        std::size_t keep = std::min(to.values.size(), from.values.size());
        // With 5 values copied and 7 in the series, keep becomes 4: the copy is cut to 4 and
        // values 4 to 6 are appended.
        if (keep > 0)
            --keep;
        to.values.resize(keep);
        to.values.insert(to.values.end(), from.values.begin() + static_cast<std::ptrdiff_t>(keep), from.values.end());
        // A replaced sample leaves the range as wide as it was.
        to.range = from.values.empty() ? vexdesk::PlotRange{} : vexdesk::PlotRange{from.minimum, from.maximum};
    }
}

}  // namespace debugger
