#pragma once

#include <functional>
#include <string>

namespace platform {
class CTestHook;
}

namespace vexdesk {

class CPlotViewBase;

// The plot window under the test hook (the "cursor" state field below): verb "plot" answers the active plot
// view as one JSON line (null without one): the titles of the document's
// plots, the active plot, its curves by name, the X range and zoom level
// (index and count of levels), the tick counts of the X axis and of each Y
// axis drawn, the message drawn instead of a plot (empty when a plot was
// drawn) and the curve areas as [left,top,right,bottom].
std::string PlotStateJson(CPlotViewBase* view);
// State field "cursor": the cursor window's rows (empty strings without
// values) and whether it shows, the active view's tracking mode and
// reference mode, whether the text-properties window shows, and the plot
// tool bar's curve list with its selection and its mark field.
std::string PlotToolsJson(CPlotViewBase* view);
void RegisterPlotTestVerbs(platform::CTestHook& hook, std::function<CPlotViewBase*()> activeView);

}  // namespace vexdesk
