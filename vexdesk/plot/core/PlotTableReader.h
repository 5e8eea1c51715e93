#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "vexdesk/plot/core/Plots.h"

// Reads the response tables of a result listing into plots. A table is a
// "# " title line, one line passed over, variable lines ("... name"; the
// first is the independent variable) and a block of rows of numbers; a row
// may wrap onto several lines. The data ends at an empty line, a line with
// "..." or one starting with '#' (a "# " line starts the next table) or '!'
// (an error of the solver, after which no rows follow), or the end of the
// file. A table is kept when its last row is complete and it has
// at least two rows.

namespace vexdesk {

inline constexpr std::size_t PlotReadChunk = 65536;
// Bytes of a line past this are dropped.
inline constexpr std::size_t PlotMaxLineLength = 1 << 20;

// Called on the reading thread with the whole-number percentage read,
// whenever it changes.
using PlotProgress = std::function<void(int percent)>;

// The plots of the listing, or null when it is not a regular file that can be
// read, holds no table that qualifies, or the cancel flag (may be null) was
// set during the read. Never throws for a file's sake.
PlotsPtr LoadPlotsFromFile(const std::string& path, const std::atomic<bool>* cancel = nullptr,
                           const PlotProgress& progress = {});

}  // namespace vexdesk
