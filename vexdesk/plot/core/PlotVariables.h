#pragma once

#include <memory>
#include <vector>

#include "vexdesk/plot/core/PlotViewState.h"

// The edits of the variable choice of one plot: its curves (global variable
// indices) and the X variable of each group, and the plots imported into it.

namespace vexdesk {

// A checked row joins the curves in index order; an unchecked one leaves.
void CheckDependent(std::vector<unsigned>& dependents, unsigned index, bool checked);
// Leaves when it is drawn, else joins at the end.
void ToggleDependent(std::vector<unsigned>& dependents, unsigned index);

// Removes imported plot j: its X entry, its curves, and the indices after its
// variables move down by their count. Nothing for a j out of range. The
// plot's window state (may be null) is renumbered the same way at once, as
// the plot itself has changed whether the choice is confirmed or not: its
// curves, X variables, zoom levels, notes and reference marks keep naming
// the same variables, and those of the removed plot go.
void RemoveImportedPlot(CPlot& plot, int j, std::vector<unsigned>& independents, std::vector<unsigned>& dependents,
                        PlotViewState* state = nullptr);

// Appends an imported plot with its X variable; every zoom level of the
// state (may be null) takes its variables' full ranges.
void AddImportedPlot(CPlot& plot, std::unique_ptr<ImportedPlotRef> entry, unsigned independent,
                     std::vector<unsigned>& independents, PlotViewState* state);

// The variable count of each group of the plot: its own, then each imported
// plot's (0 for an entry without a plot).
std::vector<unsigned> GroupSizes(const CPlot& plot);

// The plot's groups changed size (a reload brought other tables): the
// state's curves, zoom levels, notes and reference marks keep naming the same
// group and position within it, and those past a group's new end go.
void RenumberGroups(PlotViewState& state, const std::vector<unsigned>& before, const std::vector<unsigned>& after);

}  // namespace vexdesk
