/*
 * Fits vexdesk's plot window to the debugger: own command numbers, own messages and a right click
 * that shows the full view. The dialog reads and changes the display through Shown, SetShown,
 * CommonY and MultipleY, which go through DisplaySettings and so first bring the settings in line
 * with the document's data.
 */
#include "debugger/ui/DebugPlotView.h"

#include "debugger/core/DebugPlot.h"
#include "utils/StringUtils.h"
#include "vexdesk/plot/core/Plots.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

#include <algorithm>

namespace debugger {

CDebugPlotView::CDebugPlotView(QWidget* parent) : vexdesk::CPlotView(0, parent)
{
    RegisterDebugPlotStrings();
    // The grids and the toolbars beside it take the focus; the cursor
    // follows the mouse all the same.
    SetFollowsMouseUnfocused(true);
    // The debugger's numbers for the plot window's commands.
    const std::pair<int, int> commands[] = {
        {ID_PLOT_COMMON_Y, vexdesk::plotcmd::CommonY},         {ID_PLOT_LOG_X, vexdesk::plotcmd::LogX},
        {ID_PLOT_GRID, vexdesk::plotcmd::Grid},                {ID_PLOT_DISCRETE_X, vexdesk::plotcmd::DiscreteX},
        {ID_PLOT_MULTIPLE_Y, vexdesk::plotcmd::MultipleY},     {ID_PLOT_ZERO_Y_OFFSET, vexdesk::plotcmd::ZeroYOffset},
        {ID_PLOT_FULL_VIEW, vexdesk::plotcmd::FullView},       {ID_PLOT_UNDO_ZOOM, vexdesk::plotcmd::UndoZoom},
        {ID_PLOT_REDO_ZOOM, vexdesk::plotcmd::RedoZoom},
    };
    // Each handler keeps its own copy of the plot command, since the table is gone once the
    // constructor returns.
    for (const auto& [own, plotCommand] : commands)
        OnCommand(own, [this, plotCommand] { ExecuteCommand(plotCommand); });
}

vexdesk::PlotViewState* CDebugPlotView::DisplaySettings()
{
    // Taking the data makes the settings, or brings them in line.
    vexdesk::CPlots* plots = AcquirePlots();
    // Without plot data there are no settings to give; callers test for null and report nothing
    // shown or an option switched off.
    if (!plots)
        return nullptr;
    ReleasePlots(plots);
    return ActiveState();
}

std::vector<int> CDebugPlotView::Shown()
{
    const vexdesk::PlotViewState* settings = DisplaySettings();
    if (!settings)
        return {};
    return std::vector<int>(settings->dependents.begin(), settings->dependents.end());
}

// Takes the numbers in the given order, the first of any repeats counting: {2, 1, 2} becomes {2,
// 1}. Without settings the call has no effect.
void CDebugPlotView::SetShown(const std::vector<int>& numbers)
{
    vexdesk::PlotViewState* settings = DisplaySettings();
    if (!settings)
        return;
    std::vector<int> kept;
    for (const int number : numbers)
        if (std::find(kept.begin(), kept.end(), number) == kept.end())
            kept.push_back(number);
    // The count is the limit for valid numbers; without a plot it is 0.
    DropUnknownVariables(kept, settings->plot ? settings->plot->variables.size() : 0);
    settings->dependents.assign(kept.begin(), kept.end());
    // The active curve is an index into the shown list. If it was 2 and two curves remain, it
    // moves to 0; with none left it becomes -1.
    if (settings->activeCurve >= static_cast<int>(kept.size()))
        settings->activeCurve = kept.empty() ? -1 : 0;
    InvalidatePlot();
}

bool CDebugPlotView::CommonY()
{
    const vexdesk::PlotViewState* settings = DisplaySettings();
    return settings && settings->commonY;
}

bool CDebugPlotView::MultipleY()
{
    const vexdesk::PlotViewState* settings = DisplaySettings();
    return settings && settings->multipleY;
}

std::string CDebugPlotView::Message()
{
    // The message is a by-product of drawing, so a missing bitmap or one of another size is
    // redrawn first; otherwise the answer could belong to an earlier size.
    if (PlotBitmap().isNull() || PlotBitmap().size() != size())
        RebuildPlotBitmap();
    const unsigned message = LastMessage();
    return message ? utils::LoadStringResource(message) : std::string();
}

const vexdesk::PlotMessageTexts& CDebugPlotView::MessageTexts() const
{
    // Static because a reference is returned; the order has to follow the fields of
    // PlotMessageTexts.
    static const vexdesk::PlotMessageTexts texts{IDS_INVALID_LOG_SCALE, IDS_SELECT_VARIABLES, IDS_NOTHING_TO_PLOT,
                                                 IDS_AREA_TOO_SMALL};
    return texts;
}

void CDebugPlotView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The debugger's number is used here, which the constructor's table turns into the plot
        // window's full view.
        ExecuteCommand(ID_PLOT_FULL_VIEW);
        event->accept();
        return;
    }
    vexdesk::CPlotView::mousePressEvent(event);
}

void CDebugPlotView::contextMenuEvent(QContextMenuEvent* event)
{
    // The right button is already taken by the full view; accepting the event keeps Qt from
    // passing it on to the parent widget.
    event->accept();
}

}  // namespace debugger
