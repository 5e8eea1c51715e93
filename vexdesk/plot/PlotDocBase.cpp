/*
 * Keeps a plot document's current plots; replacing them notifies no view, so callers do that
 * separately.
 */
#include "vexdesk/plot/PlotDocBase.h"

namespace vexdesk {

CPlotDocBase::CPlotDocBase() = default;

CPlotDocBase::~CPlotDocBase() = default;

void CPlotDocBase::ResetViews()
{
    UpdateAllViews(nullptr, plothint::PlotsReset);
}

void CPlotDocBase::SetPlots(PlotsPtr plots)
{
    m_plots = std::move(plots);
}

}  // namespace vexdesk
