#pragma once

#include <functional>
#include <string>

namespace platform {
class CTestHook;
}

namespace vexdesk {

class CPlotViewBase;

// The plot window under the test hook: verb "plot" answers the active plot
// view as one JSON line (null without one): the titles of the document's
// plots, the active plot, its curves by name, the X range and zoom level
// (index and count of levels), the message drawn instead of a plot (empty
// when a plot was drawn) and the curve areas as [left,top,right,bottom].
std::string PlotStateJson(CPlotViewBase* view);
void RegisterPlotTestVerbs(platform::CTestHook& hook, std::function<CPlotViewBase*()> activeView);

}  // namespace vexdesk
