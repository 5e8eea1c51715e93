#include "vexdesk/plot/core/Plots.h"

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

}  // namespace vexdesk
