/*
 * Carries a plot view's saved layout from its stored section to the plots it belongs to.
 * RestoreState keeps the section in m_savedLayout, and LoadPlotLayout applies it at once if the
 * document already has its plots, otherwise when OnUpdate receives the PlotsLoaded hint. Until
 * then SavePlotLayout copies the waiting section instead of writing the view's own states, so an
 * early save keeps the stored layout.
 */
#include "platform/Document.h"
#include "utils/StringUtils.h"
#include "vexdesk/plot/PlotDoc.h"
#include "vexdesk/plot/PlotDocBase.h"
#include "vexdesk/plot/PlotServices.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/plot/core/PlotTableReader.h"

namespace vexdesk {

void CPlotView::RestoreState(std::unique_ptr<IPlotLayoutStore> section)
{
    m_savedLayout = std::move(section);
    // A further window onto a document whose plots are there already.
    const CPlotDocBase* document = GetPlotDoc();
    // While the document is still loading, the layout stays in m_savedLayout and the PlotsLoaded
    // update applies it.
    if (document && document->GetPlots() && !document->IsLoading())
        LoadPlotLayout();
}

void CPlotView::SavePlotLayout(IPlotLayoutStore& section)
{
    // A layout still waiting for its plots is written again as it was read.
    if (const auto* waiting = dynamic_cast<const CPlotLayoutSection*>(m_savedLayout.get())) {
        for (const auto& [key, value] : waiting->Values())
            if (!utils::EqualsNoCase(key, "Path") && !utils::EqualsNoCase(key, "Doc") &&
                !utils::EqualsNoCase(key, "WindowPlacement"))
                section.WriteString(key, value);
        return;
    }
    CPlots* plots = AcquirePlots();
    if (!plots) {
        WritePlotLayout(section, {}, 0);
        return;
    }
    WritePlotLayout(section, States(), GetActivePlot());
    ReleasePlots(plots);
}

void CPlotView::LoadPlotLayout()
{
    if (!m_savedLayout)
        return;
    // Moved out of the member before anything is read, so a later or nested PlotsLoaded update
    // finds it empty and does not apply the layout twice.
    std::unique_ptr<IPlotLayoutStore> section = std::move(m_savedLayout);
    CPlots* plots = AcquirePlots();
    if (!plots)
        return;
    CPlotDocBase* document = GetPlotDoc();
    const auto load = [](const std::string& path) {
        IPlotServices& services = GetPlotServices();
        const int key = services.BeginProgress(utils::LoadStringResource(LoadingPlotText) + " " + path, nullptr);
        PlotsPtr read = LoadPlotsFromFile(path, nullptr, [&services, key](int percent) {
            services.SetProgressPos(key, percent);
        });
        services.EndProgress(key);
        return read;
    };
    int active = GetActivePlot();
    ReadPlotLayout(*section, States(), active, *plots, document->GetPathName(), load);
    // ReadPlotLayout is handed the present active plot and may replace it, so it is set only after
    // the states have been read.
    SetActivePlot(active);
    OnPlotsChanged();
    ReleasePlots(plots);
    // The states take up the imported plots at the next drawing.
    document->ResetViews();
}

void CPlotView::OnUpdate(platform::CViewBase* sender, long hint, void* hintObject)
{
    CPlotViewBase::OnUpdate(sender, hint, hintObject);
    if (hint == plothint::PlotsLoaded && m_savedLayout)
        LoadPlotLayout();
}

}  // namespace vexdesk
