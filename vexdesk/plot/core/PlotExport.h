#pragma once

#include <string>

#include "platform/gdc/GdcTypes.h"
#include "vexdesk/plot/core/PlotViewState.h"

namespace gdc {
class CMeasureDC;
}

// The plot on other media than the window: an Encapsulated PostScript file
// and the area of a printed page.

namespace vexdesk {

// Tenths of a point per millimetre.
inline constexpr double PostScriptUnitsPerMm = 28.34645669291;

// The drawing area of a PostScript export of that size.
gdc::Rect PostScriptRect(double widthMm, double heightMm);

// Tenths of a point per inch: the finest layout grid of an export.
inline constexpr double PostScriptUnitsPerInch = 720;

// Draws the state's plot into an EPS file of that size in the export style
// set, with the font of that face and point size measured through measure;
// the state's area and style set are restored afterwards. The plot is laid
// out on a grid of pixelsPerInch, in whole units of it as on a screen of that
// resolution, and measure measures in them. A file that cannot be written
// throws std::runtime_error naming the path and leaves no file.
void ExportPlotPostScript(const std::string& path, double widthMm, double heightMm, PlotViewState& state,
                          const std::string& face, int pointSize, gdc::CMeasureDC& measure,
                          double pixelsPerInch = PostScriptUnitsPerInch);

// The part of a page's drawing rectangle between the margins, each in per
// cent of the width (left, right) or height (top, bottom).
gdc::Rect PrintRect(const gdc::Rect& page, int left, int top, int right, int bottom);

}  // namespace vexdesk
