/*
 * Edits which variables of a plot are drawn, and keeps stored variable indices right when the
 * plot's groups change. A global index counts the plot's own variables first, then those of the
 * imported plots in order, so removing or resizing a group shifts what follows. Both cases express
 * the change as a function from old to new index, which one shared routine applies to a state's
 * curves, zoom levels, notes and reference marks.
 */
#include "vexdesk/plot/core/PlotVariables.h"

#include <algorithm>
#include <functional>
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
    // A sorted list stays sorted. After ToggleDependent has appended out of order, the new index
    // goes before the first larger one: 3 added to {5, 2} gives {3, 5, 2}.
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
    // Slot 0 is the plot's own X choice, hence j + 1.
    if (static_cast<std::size_t>(j) + 1 < independents.size())
        independents.erase(independents.begin() + j + 1);
    // Erasing comes before shifting, or a shifted index could land in the removed range. With
    // first 4 and count 3, {1, 5, 8} loses 5, and then 8 becomes 5.
    std::erase_if(dependents, [first, count](unsigned d) { return d >= first && d < first + count; });
    for (unsigned& d : dependents)
        if (d >= first + count)
            d -= count;
}

// Gives every variable index the state keeps its new index (-1: gone).
void RemapVariables(PlotViewState& state, const std::function<int(int)>& newIndex)
{
    // activeCurve is a position in dependents, so its variable is looked up before the list is
    // rebuilt and turned back into a position afterwards; a gone variable ends as -1.
    const int active = state.activeCurve >= 0 && static_cast<std::size_t>(state.activeCurve) < state.dependents.size()
                           ? newIndex(static_cast<int>(state.dependents[static_cast<std::size_t>(state.activeCurve)]))
                           : -1;
    std::vector<unsigned> dependents;
    for (const unsigned d : state.dependents)
        if (const int n = newIndex(static_cast<int>(d)); n >= 0)
            dependents.push_back(static_cast<unsigned>(n));
    state.dependents = std::move(dependents);
    state.activeCurve = state.DependentPosition(active);
    // Entries no variable takes are left empty for the states' alignment
    // with the plots to fill.
    for (ZoomLevel& level : state.zoomLevels) {
        ZoomLevel moved;
        for (std::size_t k = 0; k < level.size(); ++k)
            if (const int n = newIndex(static_cast<int>(k)); n >= 0) {
                if (static_cast<std::size_t>(n) >= moved.size())
                    moved.resize(static_cast<std::size_t>(n) + 1);
                moved[static_cast<std::size_t>(n)] = level[k];
            }
        level = std::move(moved);
    }
    std::erase_if(state.notes,
                  [&newIndex](const std::unique_ptr<PlotNote>& note) { return !note || newIndex(note->curve) < 0; });
    for (const auto& note : state.notes)
        note->curve = newIndex(note->curve);
    state.editedNote = -1;
    std::map<int, gdc::PointD> marks;
    for (const auto& [curve, point] : state.referenceMarks)
        if (const int n = newIndex(curve); n >= 0)
            marks.emplace(n, point);
    state.referenceMarks = std::move(marks);
}

void RenumberState(PlotViewState& state, int j, unsigned first, unsigned count)
{
    if (static_cast<std::size_t>(j) + 1 < state.independents.size())
        state.independents.erase(state.independents.begin() + j + 1);
    RemapVariables(state, [first, count](int index) {
        if (index < static_cast<int>(first))
            return index;
        return index < static_cast<int>(first + count) ? -1 : index - static_cast<int>(count);
    });
}

}  // namespace

void RemoveImportedPlot(CPlot& plot, int j, std::vector<unsigned>& independents, std::vector<unsigned>& dependents,
                        PlotViewState* state)
{
    if (j < 0 || static_cast<std::size_t>(j) >= plot.imported.size())
        return;
    // first and count must be measured before the erase below. With 4 own variables and imports of
    // 3 and 2, j = 1 gives first 7 and count 2.
    unsigned first = static_cast<unsigned>(plot.variables.size());
    for (int g = 0; g < j; ++g) {
        const auto& entry = plot.imported[static_cast<std::size_t>(g)];
        first += entry && entry->plot ? static_cast<unsigned>(entry->plot->variables.size()) : 0;
    }
    const auto& removed = plot.imported[static_cast<std::size_t>(j)];
    const unsigned count = removed && removed->plot ? static_cast<unsigned>(removed->plot->variables.size()) : 0;
    plot.imported.erase(plot.imported.begin() + j);
    RenumberChoice(j, first, count, independents, dependents);
    // The state has its own lists besides the two passed in; handing over those same lists would
    // apply the removal twice.
    if (state)
        RenumberState(*state, j, first, count);
}

void AddImportedPlot(CPlot& plot, std::unique_ptr<ImportedPlotRef> entry, unsigned independent,
                     std::vector<unsigned>& independents, PlotViewState* state)
{
    // This precedes the move that empties entry. The new ranges land at the right indices only if
    // each level already has one entry per existing variable.
    if (state && entry && entry->plot)
        for (ZoomLevel& level : state->zoomLevels)
            for (const auto& variable : entry->plot->variables)
                level.push_back({variable->range.min, variable->range.max, false});
    plot.imported.push_back(std::move(entry));
    // The list must end with one slot per group. After a second import is appended, it is sized to
    // 2 and the push makes it 3.
    independents.resize(plot.imported.size(), 0);
    independents.push_back(independent);
}

void RenumberGroups(PlotViewState& state, const std::vector<unsigned>& before, const std::vector<unsigned>& after)
{
    if (before == after)
        return;
    RemapVariables(state, [&before, &after](int index) {
        if (index < 0)
            return -1;
        unsigned oldFirst = 0;
        unsigned newFirst = 0;
        for (std::size_t g = 0; g < before.size(); ++g) {
            // Groups are matched by position. For sizes {4, 3} becoming {5, 2}, index 4 is local 0
            // of group 1 and becomes 5, while index 6 is local 2, past the new end, and goes.
            if (static_cast<unsigned>(index) < oldFirst + before[g]) {
                const unsigned local = static_cast<unsigned>(index) - oldFirst;
                return g < after.size() && local < after[g] ? static_cast<int>(newFirst + local) : -1;
            }
            oldFirst += before[g];
            newFirst += g < after.size() ? after[g] : 0;
        }
        return -1;
    });
}

std::vector<unsigned> GroupSizes(const CPlot& plot)
{
    std::vector<unsigned> sizes{static_cast<unsigned>(plot.variables.size())};
    for (const auto& entry : plot.imported)
        sizes.push_back(entry && entry->plot ? static_cast<unsigned>(entry->plot->variables.size()) : 0);
    return sizes;
}

}  // namespace vexdesk
