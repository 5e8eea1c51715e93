/*
 * Supplies a plot's default style entries, turns an entry into one of sixteen fixed colours by its
 * low four bits, and draws the cross that marks a curve's points.
 */
#include "vexdesk/plot/core/PlotStyle.h"

#include "platform/gdc/GDC.h"

namespace vexdesk {

namespace {

constexpr gdc::ColorRef Palette[16] = {
    gdc::Rgb(0, 0, 0),     gdc::Rgb(0, 0, 160),   gdc::Rgb(0, 160, 0),     gdc::Rgb(160, 0, 0),
    gdc::Rgb(0, 160, 160), gdc::Rgb(160, 0, 160), gdc::Rgb(160, 160, 0),   gdc::Rgb(128, 128, 128),
    gdc::Rgb(192, 192, 192), gdc::Rgb(0, 0, 255), gdc::Rgb(0, 255, 0),     gdc::Rgb(0, 255, 255),
    gdc::Rgb(255, 0, 0),   gdc::Rgb(255, 0, 255), gdc::Rgb(255, 255, 0),   gdc::Rgb(255, 255, 255),
};

}  // namespace

PlotProperties DisplayPlotProperties()
{
    PlotProperties set{8 | 2 << 8, 15 | 2 << 8, 2 << 8, 2 << 8, 8 | 2 << 8, 2 << 8, 2 << 8, 2 << 8, 3 | 2 << 8};
    // The remainder keeps curves off colour 0, black: k = 0 to 14 take colours 1 to 15, and k = 15
    // takes 1 again.
    for (int k = 0; k < 16; ++k)
        set[static_cast<std::size_t>(plotstyle::Curve1 + k)] = (k % 15 + 1) | 2 << 8;
    return set;
}

gdc::ColorRef PlotStyleColour(int entry)
{
    return Palette[entry & 0x0F];
}

void DrawPlotPointMark(gdc::CGDC& dc, gdc::Point centre, int shape)
{
    if (shape < 0 || shape > 4)
        return;
    // Arm length follows the selected font: a text height of 12 gives 3 pixels.
    const int s = static_cast<int>(dc.GetTextExtent("x").cy * 0.25 + 0.5);
    dc.MoveTo(centre.x - s, centre.y);
    dc.LineTo(centre.x + s, centre.y);
    dc.MoveTo(centre.x, centre.y - s);
    dc.LineTo(centre.x, centre.y + s);
}

}  // namespace vexdesk
