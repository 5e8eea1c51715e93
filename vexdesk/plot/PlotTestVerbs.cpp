/*
 * Reports the state of the plot windows to the test hook as JSON built by hand.
 * RegisterPlotTestVerbs binds one verb and one state field, and both ask activeView again at each
 * call, so the view may change or be absent between calls. PlotStateJson may rebuild the plot's
 * bitmap before it reads anything, while PlotToolsJson only queries the windows and fills in
 * defaults for those that are absent.
 */
#include "vexdesk/plot/PlotTestVerbs.h"

#include "platform/TestHook.h"
#include "utils/StringUtils.h"
#include "vexdesk/plot/PlotDocBase.h"
#include "vexdesk/plot/PlotCursorDlg.h"
#include "vexdesk/plot/PlotTextPropertiesDlg.h"
#include "vexdesk/plot/PlotToolbar.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/plot/PlotWindows.h"

#include <QComboBox>
#include <QLineEdit>

#include <charconv>

namespace vexdesk {

namespace {

std::string Number(double value)
{
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string RectJson(const gdc::Rect& r)
{
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "]";
}

}  // namespace

std::string PlotStateJson(CPlotViewBase* view)
{
    if (!view)
        return "null";
    // The picture first: it attaches the states.
    if (view->PlotBitmap().isNull())
        view->RebuildPlotBitmap();
    // The lists here put a comma before each entry but the first, so an empty list stays "[]".
    std::string titles = "[";
    const CPlotDocBase* document = view->GetPlotDoc();
    if (const CPlots* plots = document ? document->GetPlots() : nullptr)
        for (std::size_t i = 0; i < plots->size(); ++i)
            titles += (i ? "," : "") + platform::JsonQuote((*plots)[i]->title);
    titles += "]";
    std::string json = "{\"plots\":" + titles + ",\"active\":" + std::to_string(view->GetActivePlot());
    // Without a state, "curves" and "areas" stay empty lists, and the keys "x", "zoom", "levels"
    // and "ticks" are left out altogether.
    const PlotViewState* state = view->ActiveState();
    std::string curves = "[";
    std::string areas = "[";
    if (state) {
        for (std::size_t i = 0; i < state->dependents.size(); ++i) {
            // A dependent whose variable is not found still adds an empty name, so positions in
            // "curves" keep matching those in the state's dependents.
            const PlotVariable* variable = state->Variable(static_cast<int>(state->dependents[i]));
            curves += (i ? "," : "") + platform::JsonQuote(variable ? variable->name : std::string());
        }
        for (std::size_t i = 0; i < state->curveAreaRects.size(); ++i)
            areas += (i ? "," : "") + RectJson(state->curveAreaRects[i]);
    }
    curves += "]";
    areas += "]";
    json += ",\"curves\":" + curves;
    if (state) {
        const PlotRange x = state->XRange();
        json += ",\"x\":[" + Number(x.min) + "," + Number(x.max) + "],\"zoom\":" + std::to_string(state->zoomIndex) +
                ",\"levels\":" + std::to_string(state->zoomLevels.size());
        // The ticks of the last drawing: the X axis's, then each Y axis's.
        std::string ticks = "[" + std::to_string(view->LastDrawOk() ? state->xAxis.TickCount() : 0);
        // After a failed drawing the counts are 0 but the entries remain: with two Y axes the list
        // is [0,0,0].
        for (const AxisScale& axis : state->yAxes)
            ticks += "," + std::to_string(view->LastDrawOk() ? axis.TickCount() : 0);
        json += ",\"ticks\":" + ticks + "]";
    }
    // 0 means that there is no message, so no string resource is loaded for it.
    const unsigned message = view->LastMessage();
    json += ",\"message\":" + platform::JsonQuote(message ? utils::LoadStringResource(message) : std::string());
    json += ",\"areas\":" + areas + "}";
    return json;
}

void RegisterPlotTestVerbs(platform::CTestHook& hook, std::function<CPlotViewBase*()> activeView)
{
    hook.AddVerb("plot", [activeView](const std::string&) { return PlotStateJson(activeView ? activeView() : nullptr); });
    hook.AddStateField("cursor", [activeView] { return PlotToolsJson(activeView ? activeView() : nullptr); });
}

std::string PlotToolsJson(CPlotViewBase* view)
{
    const CPlotCursorDlg* cursor = PlotCursorWindowIfMade();
    std::string json = "{\"shown\":" + std::string(cursor && cursor->isVisible() ? "true" : "false") + ",\"rows\":[" +
                       platform::JsonQuote(cursor ? cursor->RowText(1) : std::string()) + "," +
                       platform::JsonQuote(cursor ? cursor->RowText(2) : std::string()) + "]";
    // Null, or a view that is not a CPlotView, reports tracking 0 and reference false.
    const auto* plotView = dynamic_cast<CPlotView*>(view);
    json += ",\"tracking\":" + std::to_string(plotView ? plotView->TrackingMode() : 0);
    json += ",\"reference\":" + std::string(plotView && plotView->ReferenceMode() ? "true" : "false");
    const CPlotTextPropertiesDlg* text = PlotTextPropertiesWindowIfMade();
    json += ",\"textProperties\":" + std::string(text && text->isVisible() ? "true" : "false");
    std::string curves = "[";
    // These defaults stand when there is no tool bar or it has no curve list; -1 is also what a
    // combo box gives when nothing is selected.
    int selected = -1;
    std::string mark;
    if (const CPlotToolbar* toolbar = PlotToolbarOf(); toolbar && toolbar->CurveList()) {
        for (int i = 0; i < toolbar->CurveList()->count(); ++i)
            curves += (i ? "," : "") + platform::JsonQuote(toolbar->CurveList()->itemText(i).toStdString());
        selected = toolbar->CurveList()->currentIndex();
        mark = toolbar->MarkEdit()->text().toStdString();
    }
    json += ",\"curveList\":" + curves + "],\"curve\":" + std::to_string(selected) +
            ",\"mark\":" + platform::JsonQuote(mark) +
            ",\"notOnCurve\":" + std::string(cursor && cursor->NotOnCurve() ? "true" : "false") + "}";
    return json;
}

}  // namespace vexdesk
