#include "vexdesk/plot/core/PlotVariables.h"

#include <algorithm>
#include <map>
#include <memory>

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

namespace {

// The variables first..first+count-1 are gone: the X entry of group j+1
// leaves, curves of the gone variables leave and later ones move down.
void RenumberChoice(int j, unsigned first, unsigned count, std::vector<unsigned>& independents,
                    std::vector<unsigned>& dependents)
{
    if (static_cast<std::size_t>(j) + 1 < independents.size())
        independents.erase(independents.begin() + j + 1);
    std::erase_if(dependents, [first, count](unsigned d) { return d >= first && d < first + count; });
    for (unsigned& d : dependents)
        if (d >= first + count)
            d -= count;
}

void RenumberState(PlotViewState& state, int j, unsigned first, unsigned count)
{
    const int active = state.activeCurve >= 0 && static_cast<std::size_t>(state.activeCurve) < state.dependents.size()
                           ? static_cast<int>(state.dependents[static_cast<std::size_t>(state.activeCurve)])
                           : -1;
    RenumberChoice(j, first, count, state.independents, state.dependents);
    const auto gone = [first, count](int index) {
        return index >= static_cast<int>(first) && index < static_cast<int>(first + count);
    };
    const auto moved = [first, count](int index) {
        return index >= static_cast<int>(first + count) ? index - static_cast<int>(count) : index;
    };
    state.activeCurve = active < 0 || gone(active) ? -1 : state.DependentPosition(moved(active));
    for (ZoomLevel& level : state.zoomLevels)
        if (level.size() > first)
            level.erase(level.begin() + first, level.begin() + std::min<std::size_t>(level.size(), first + count));
    std::erase_if(state.notes, [&gone](const std::unique_ptr<PlotNote>& note) { return !note || gone(note->curve); });
    for (const auto& note : state.notes)
        note->curve = moved(note->curve);
    state.editedNote = -1;
    std::map<int, gdc::PointD> marks;
    for (const auto& [curve, point] : state.referenceMarks)
        if (!gone(curve))
            marks.emplace(moved(curve), point);
    state.referenceMarks = std::move(marks);
}

}  // namespace

void RemoveImportedPlot(CPlot& plot, int j, std::vector<unsigned>& independents, std::vector<unsigned>& dependents,
                        PlotViewState* state)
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
    RenumberChoice(j, first, count, independents, dependents);
    if (state)
        RenumberState(*state, j, first, count);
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
