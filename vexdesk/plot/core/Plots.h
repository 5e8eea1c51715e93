#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "utils/PointerArray.h"
#include "utils/SafeObject.h"

// The plot data of a result listing: its tables as plots of named variables.

namespace vexdesk {

class CPlot;

struct PlotRange {
    // An empty variable has min above max; any finite value sets both, even
    // one beyond 1e100 (an event column that never fired lists 1e300).
    double min = std::numeric_limits<double>::max();
    double max = std::numeric_limits<double>::lowest();
};

struct PlotVariable {
    std::string name;
    PlotRange range;
    std::vector<double> values;

    // Only finite values widen the range: an axis over an infinity would
    // have no ticks to show. A value that is not finite breaks its curve.
    void Append(double value)
    {
        values.push_back(value);
        if (std::isfinite(value)) {
            if (value < range.min)
                range.min = value;
            if (value > range.max)
                range.max = value;
        }
    }
};

// A plot shown together with another: of the same listing (not owned, it
// points into that listing's plots) or read from another listing (owned).
struct ImportedPlotRef {
    ImportedPlotRef() = default;
    ImportedPlotRef(bool owned, std::string path, std::int32_t index, CPlot* plot)
        : owned(owned), path(std::move(path)), index(index), plot(plot)
    {
    }
    ~ImportedPlotRef();
    ImportedPlotRef(const ImportedPlotRef&) = delete;
    ImportedPlotRef& operator=(const ImportedPlotRef&) = delete;

    bool owned = false;
    std::string path;
    // The plot's position in that listing's plots.
    std::int32_t index = 0;
    // Null when the plot could not be found.
    CPlot* plot = nullptr;
};

class CPlot {
public:
    // Curves and ranges number variables globally: this plot's own first,
    // then those of each imported plot in order (an empty entry counts none).
    // Null past the end.
    PlotVariable* VariableAt(int index) const;

    std::string title;
    // Variable 0 is the table's independent variable.
    std::vector<std::unique_ptr<PlotVariable>> variables;
    // An entry may be null.
    std::vector<std::unique_ptr<ImportedPlotRef>> imported;
};

// The analysis a table comes from, told by its independent variable, which
// the solver writes with the unit of time ("[s]") in a transient analysis and
// of frequency ("[Hz]") in an AC analysis: "transient analysis" or "AC
// analysis"; empty for any other table.
std::string TableAnalysis(const CPlot& plot);
// A table as the lists of result tables name it: its title, which is the
// problem's for every analysis, and the analysis in parentheses when known.
std::string TableName(const CPlot& plot);

// The plots of one listing in file order. Shared by counted references: the
// owner ends it with SafeDelete, holders pair AddRef with Release.
class CPlots : public qor_utils::CSafeObject, public qor_utils::pointer_array<CPlot> {};

struct PlotsDeleter {
    void operator()(CPlots* plots) const noexcept { plots->SafeDelete(); }
};
// An owner's hold on a CPlots.
using PlotsPtr = std::unique_ptr<CPlots, PlotsDeleter>;

}  // namespace vexdesk
