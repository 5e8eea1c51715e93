/*
 * Draws a view state's plot to an Encapsulated PostScript file by lending the state another client
 * rectangle and style set for the duration, and works out the rectangles for exported and printed
 * plots.
 */
#include "vexdesk/plot/core/PlotExport.h"

#include "platform/gdc/PostscriptGDC.h"
#include "utils/StringUtils.h"
#include "vexdesk/plot/core/PlotRender.h"

#include <utility>

namespace vexdesk {

gdc::Rect PostScriptRect(double widthMm, double heightMm)
{
    return {0, 0, static_cast<int>(utils::Round(widthMm * PostScriptUnitsPerMm)),
            static_cast<int>(utils::Round(heightMm * PostScriptUnitsPerMm))};
}

void ExportPlotPostScript(const std::string& path, double widthMm, double heightMm, PlotViewState& state,
                          const std::string& face, int pointSize, gdc::CMeasureDC& measure, double pixelsPerInch)
{
    const gdc::Rect area = PostScriptRect(widthMm, heightMm);
    // Given back however the drawing ends.
    struct Restore {
        PlotViewState& state;
        gdc::Rect clientRect;
        PlotProperties properties;
        ~Restore()
        {
            state.clientRect = clientRect;
            state.properties = properties;
        }
    } restore{state, state.clientRect, state.properties};
    gdc::CPostscriptGDC dc(measure, path, area, 0);
    // At 96 pixels per inch the unit is 720 / 96 = 7.5, so an area 2835 wide is laid out as 378
    // pixels. Zero or a negative resolution gives one unit per pixel.
    const double unit = pixelsPerInch > 0 ? PostScriptUnitsPerInch / pixelsPerInch : 1.0;
    dc.SetUnitSize(unit);
    dc.SelectFont(dc.CreatePointFont(pointSize > 0 ? pointSize : 10, face.empty() ? std::string("Arial") : face));
    state.clientRect = {0, 0, static_cast<int>(utils::Round(area.right / unit)),
                        static_cast<int>(utils::Round(area.bottom / unit))};
    state.properties = gdc::PlotPropertySet[gdc::OutputExport];
    RenderPlot(dc, state);
    dc.Finish();
}

gdc::Rect PrintRect(const gdc::Rect& page, int left, int top, int right, int bottom)
{
    // Widened so that per cent times width cannot overflow int. Left 10 on a page from 100 to 2100
    // gives 100 + 10 * 2000 / 100 = 300.
    const long long width = static_cast<long long>(page.right) - page.left;
    const long long height = static_cast<long long>(page.bottom) - page.top;
    return {static_cast<int>(page.left + left * width / 100), static_cast<int>(page.top + top * height / 100),
            static_cast<int>(page.left + right * width / 100), static_cast<int>(page.top + bottom * height / 100)};
}

}  // namespace vexdesk
