/*
 * Finds the variable behind a global index across a plot and its imports, tells a table's analysis
 * from the unit ending its first variable's name, and deletes an imported plot only when its
 * reference owns it.
 */
#include "vexdesk/plot/core/Plots.h"

#include <string_view>

namespace vexdesk {

ImportedPlotRef::~ImportedPlotRef()
{
    if (owned)
        delete plot;
}

PlotVariable* CPlot::VariableAt(int index) const
{
    if (index < 0)
        return nullptr;
    auto at = static_cast<std::size_t>(index);
    if (at < variables.size())
        return variables[at].get();
    // From here the index counts past the plot's own variables: with 3 of them, index 5 becomes 2,
    // the third variable of the first usable import.
    at -= variables.size();
    for (const auto& entry : imported) {
        if (!entry || !entry->plot)
            continue;
        const auto& others = entry->plot->variables;
        if (at < others.size())
            return others[at].get();
        at -= others.size();
    }
    return nullptr;
}

std::string TableAnalysis(const CPlot& plot)
{
    if (plot.variables.empty())
        return {};
    const std::string_view independent = plot.variables.front()->name;
    if (independent.ends_with("[s]"))
        return "transient analysis";
    if (independent.ends_with("[Hz]"))
        return "AC analysis";
    return {};
}

std::string TableName(const CPlot& plot)
{
    const std::string analysis = TableAnalysis(plot);
    return analysis.empty() ? plot.title : plot.title + " (" + analysis + ")";
}

}  // namespace vexdesk
