#pragma once

#include <functional>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "vexdesk/plot/core/PlotViewState.h"

// A plot window's layout in a screen layout: the plot shown, the plots
// imported into each plot, custom ranges, the variables chosen, the display
// switches and the notes, as keys of the window's section.

namespace vexdesk {

// The window's section of a screen layout.
class IPlotLayoutStore {
public:
    virtual ~IPlotLayoutStore() = default;
    virtual void WriteString(const std::string& key, const std::string& value) = 0;
    virtual void WriteInt(const std::string& key, int value) = 0;
    // Empty when the key is absent.
    virtual std::string GetString(const std::string& key) = 0;
    virtual int GetInt(const std::string& key, int defaultValue) = 0;
};

// A section held in memory, in the order its keys were first written; keys
// match ignoring case. A restored window keeps its section this way until its
// plots arrive, whatever happens to the store it was read from meanwhile.
class CPlotLayoutSection : public IPlotLayoutStore {
public:
    CPlotLayoutSection() = default;
    explicit CPlotLayoutSection(const std::vector<std::pair<std::string, std::string>>& values);
    void WriteString(const std::string& key, const std::string& value) override;
    void WriteInt(const std::string& key, int value) override { WriteString(key, std::to_string(value)); }
    std::string GetString(const std::string& key) override;
    // The decimal number at the start of the value; the default when absent.
    int GetInt(const std::string& key, int defaultValue) override;
    const std::vector<std::pair<std::string, std::string>>& Values() const noexcept { return m_values; }

private:
    std::vector<std::pair<std::string, std::string>> m_values;
    // Lower-case key to its position.
    std::map<std::string, std::size_t> m_index;
};

// Counts of imported plots, custom ranges and notes read from a section are
// capped here: a section written by hand may hold any number.
inline constexpr int MostLayoutEntries = 10000;

// Writes the states' layout; with no states (no plots loaded) only
// "Plots" = 0. Imported entries without a plot are left out.
void WritePlotLayout(IPlotLayoutStore& store, const std::vector<std::unique_ptr<PlotViewState>>& states,
                     int activePlot);

// Reads another listing's plots for an imported entry; null when it has none.
using PlotListingLoader = std::function<PlotsPtr(const std::string& path)>;

// Applies a layout to states synchronised with plots (the plots of the
// document at documentPath). Imported plots are appended to the plots'
// imported lists: of the listing itself by reference, of other listings read
// through load and owned. Afterwards every state holds one zoom level and no
// active curve. Never throws for the section's sake.
void ReadPlotLayout(IPlotLayoutStore& store, std::vector<std::unique_ptr<PlotViewState>>& states, int& activePlot,
                    CPlots& plots, const std::string& documentPath, const PlotListingLoader& load);

// The strings with the separator between neighbours.
std::string JoinStringsWithChar(const std::vector<std::string>& strings, char separator);

// A limit of the custom-range list: magnitudes 0 and 0.01..1000 in fixed
// notation with 4 decimals, trailing zeros dropped; others in the stream's
// scientific notation with the mantissa's trailing zeros dropped and "E".
std::string RangeValueText(double value);
// A row of the custom-range list edited: min and max from their texts (a
// text that is not a number reads 0), max raised to min when below it, and
// the entry marked custom.
void ApplyRangeTexts(RangeEntry& entry, const std::string& minText, const std::string& maxText);

// Copy as Text: for each curve in order, its group's X variable when the
// group differs from the previous curve's, then the curve; names joined by
// tabs on the first line, then a line per row with the values (empty past a
// shorter column). Lines end with "\n".
std::string PlotDataText(const PlotViewState& state);

}  // namespace vexdesk
