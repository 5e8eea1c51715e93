#pragma once

// The debugger's plot document: one plot of the time and the primaries,
// made by the debugger rather than read from a listing. Its variables are
// the copy that the plot window draws; the samples the worker appends go
// into the pages' series, and each refresh brings this copy up to them
// under the debugger's lock.

#include "debugger/core/DebugPages.h"
#include "vexdesk/plot/PlotDocBase.h"

#include <string>
#include <vector>

namespace debugger {

class CDebugPlotDoc : public vexdesk::CPlotDocBase {
public:
    // Gives up the plot data held so far (a window still holding them keeps
    // them until it lets go) and takes one plot of the named variables,
    // number 0 the time.
    void MakePlot(const std::vector<std::string>& names);
    // The one plot; null before MakePlot.
    vexdesk::CPlot* Plot() const;
    // Every window takes the data up again at its next drawing.
    void UpdatePlotViews();
};

// Brings the plot's variables up to the series: only the end, where a
// sample may have been replaced or added since the last call, is copied
// again. Variables beyond the series (or series beyond the variables) are
// left alone.
void UpdatePlotVariables(const PlotData& data, vexdesk::CPlot& plot);

}  // namespace debugger
