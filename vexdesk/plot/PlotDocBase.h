#pragma once

#include "platform/Document.h"
#include "vexdesk/plot/core/Plots.h"

namespace vexdesk {

// Hints of UpdateAllViews from plot documents.
namespace plothint {
// The document holds other plots (or none): views drop what they drew of the
// old ones and draw again.
inline constexpr long PlotsReset = 0x504C5401;
// New plots arrived: views also take their plot layout again.
inline constexpr long PlotsLoaded = 0x504C5402;
}  // namespace plothint

// A document of plot data; the plot views work with it.
class CPlotDocBase : public platform::CDocument {
public:
    CPlotDocBase();
    // The plots are given up: freed now, or by the last view that holds them.
    ~CPlotDocBase() override;

    // Null when there are none. Views that keep a pointer past the next
    // change take a reference (AddRef, then Release).
    CPlots* GetPlots() const noexcept { return m_plots.get(); }
    virtual bool IsLoading() const { return false; }
    void ResetViews();

protected:
    // Takes the new plots over and gives the old ones up; returns nothing of
    // them (the holders of a reference keep theirs alive).
    void SetPlots(PlotsPtr plots);
    // The old plots without giving them up.
    PlotsPtr TakePlots() noexcept { return std::move(m_plots); }

private:
    PlotsPtr m_plots;
};

}  // namespace vexdesk
