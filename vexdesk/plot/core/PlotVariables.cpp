#include "vexdesk/plot/core/PlotVariables.h"

#include <algorithm>

namespace vexdesk {

void CheckDependent(std::vector<unsigned>& dependents, unsigned index, bool checked)
{
    if (!checked) {
        std::erase(dependents, index);
        return;
    }
    if (std::find(dependents.begin(), dependents.end(), index) != dependents.end())
        return;
    dependents.insert(std::find_if(dependents.begin(), dependents.end(), [index](unsigned d) { return d >= index; }),
                      index);
}

void ToggleDependent(std::vector<unsigned>& dependents, unsigned index)
{
    if (std::find(dependents.begin(), dependents.end(), index) != dependents.end())
        std::erase(dependents, index);
    else
        dependents.push_back(index);
}

void RemoveImportedPlot(CPlot& plot, int j, std::vector<unsigned>& independents, std::vector<unsigned>& dependents)
{
    if (j < 0 || static_cast<std::size_t>(j) >= plot.imported.size())
        return;
    unsigned first = static_cast<unsigned>(plot.variables.size());
    for (int g = 0; g < j; ++g) {
        const auto& entry = plot.imported[static_cast<std::size_t>(g)];
        first += entry && entry->plot ? static_cast<unsigned>(entry->plot->variables.size()) : 0;
    }
    const auto& removed = plot.imported[static_cast<std::size_t>(j)];
    const unsigned count = removed && removed->plot ? static_cast<unsigned>(removed->plot->variables.size()) : 0;
    plot.imported.erase(plot.imported.begin() + j);
    if (static_cast<std::size_t>(j) + 1 < independents.size())
        independents.erase(independents.begin() + j + 1);
    std::erase_if(dependents, [first, count](unsigned d) { return d >= first && d < first + count; });
    for (unsigned& d : dependents)
        if (d >= first + count)
            d -= count;
}

void AddImportedPlot(CPlot& plot, std::unique_ptr<ImportedPlotRef> entry, unsigned independent,
                     std::vector<unsigned>& independents, PlotViewState* state)
{
    if (state && entry && entry->plot)
        for (ZoomLevel& level : state->zoomLevels)
            for (const auto& variable : entry->plot->variables)
                level.push_back({variable->range.min, variable->range.max, false});
    plot.imported.push_back(std::move(entry));
    independents.resize(plot.imported.size(), 0);
    independents.push_back(independent);
}

}  // namespace vexdesk
