/*
 * Computes what the diagram window and the printer show and draws it through the device interface.
 * For the window, the zoom level gives a scale, the context built on a scale gives the grid, and
 * RenderDiagramPicture paints from back to front; the extent determines the scroll area. For
 * printing, ComputePageCounts and PlacePage cut the drawing into overlapping windows and must
 * agree on the window size, while PlaceHeader lays out the texts that DrawPrintHeader measures and
 * draws. The functions keep no state between calls.
 */
#include "vexdesk/diagram/core/DiagramViewDrawing.h"

#include "diagram/Diagram.h"
#include "platform/gdc/GDC.h"
#include "platform/gdc/styles/DiagramStyles.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

#include <algorithm>
#include <cmath>

namespace vexdesk::diagramview {

int ClampZoomLevel(int level)
{
    return std::clamp(level, MinZoomLevel, MaxZoomLevel);
}

double ZoomScale(int level)
{
    // Level 0 gives 0.1, level 5 about 0.249 and level -5 about 0.040; levels beyond that range
    // are clamped.
    return 0.1 * std::pow(1.2, ClampZoomLevel(level));
}

int DiagramFontTenths(int pointSize, double scale)
{
    // At scale 0.1 a size of 10 gives 100 tenths, which is 10 points; at zoom 5 it gives 249.
    return static_cast<int>(utils::Round(pointSize * 100 * scale));
}

int GridStep(const diagram::CDContext& context)
{
    constexpr int leastPixels = 6;
    // At the lowest zoom, 100 units are about 4 pixels and 200 about 8, so the step is 200. The
    // factor 5 only acts at scales below about 0.03.
    int step = context.ToDeviceLength(100) >= leastPixels ? 100 : 200;
    if (context.ToDeviceLength(step) < leastPixels)
        step *= 5;
    return step;
}

std::vector<gdc::Point> GridDots(const diagram::CDContext& context, const gdc::Rect& visible)
{
    const int step = GridStep(context);
    const gdc::Rect logical = context.ToLogicalRect(visible, 100);
    // These are grid indices, not coordinates. With step 100, a logical span from 150 to 420 gives
    // columns 1 to 5, so dots at 100 to 500.
    const int left = logical.left / step;
    const int right = logical.right / step + 1;
    const int top = logical.top / step;
    const int bottom = logical.bottom / step + 1;
    std::vector<gdc::Point> dots;
    // Must come before the reserve, where a negative count would turn into a huge unsigned size.
    if (right < left || bottom < top)
        return dots;
    dots.reserve(static_cast<std::size_t>(right - left + 1) * static_cast<std::size_t>(bottom - top + 1));
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            dots.push_back(context.ToDevicePoint({column * step, row * step}));
    return dots;
}

gdc::ColorRef ViewBackground(gdc::ColorRef background, bool readOnly)
{
    if (!readOnly)
        return background;
    // Multiplying before the shift keeps the precision: 255 becomes 3825 >> 4 = 239.
    return gdc::Rgb((gdc::RedOf(background) * 15) >> 4, (gdc::GreenOf(background) * 15) >> 4,
                    (gdc::BlueOf(background) * 15) >> 4);
}

void RenderDiagramPicture(gdc::CGDC& g, const diagram::CDDiagram& diagram, const diagram::Selection* selection,
                          const diagram::TagSelection* tags, const diagram::CDNode* currentNode,
                          const diagram::CDContext& context, const DiagramPicture& picture,
                          const PixelSetter& setPixels)
{
    const diagram::CDContext::CDVisualMapper& mapper = context.GetMapper();
    // The order is the stacking: background, dots, objects, and last the node's square, so that
    // nothing here covers it.
    g.FillRect(picture.visible, ViewBackground(mapper.MapColor(gdc::DiagramBackground), picture.readOnly));
    const std::vector<gdc::Point> dots = GridDots(context, picture.visible);
    const gdc::ColorRef gridColor = mapper.MapColor(gdc::DiagramGrid);
    if (setPixels)
        setPixels(dots, gridColor);
    else
        for (const gdc::Point& dot : dots)
            g.FillRect({dot.x, dot.y, dot.x + 1, dot.y + 1}, gridColor);
    const gdc::Font previous = g.SelectFont(picture.font);
    diagram.Draw(g, context, selection, tags, false, &picture.visible);
    if (currentNode) {
        const gdc::Point p = context.ToDevicePoint(currentNode->GetPosition());
        // A square of 7 by 7 device units centred on the node, independent of the zoom.
        g.FillRect({p.x - 3, p.y - 3, p.x + 4, p.y + 4}, mapper.MapColor(gdc::DiagramSelected));
    }
    g.SelectFont(previous);
}

gdc::Rect DiagramExtent(gdc::CGDC& g, const diagram::CDDiagram& diagram, const diagram::CDContext& context,
                        const diagram::ReadProgress& progress)
{
    return diagram.GetBoundingRect(g, context, nullptr, false, progress).Inflated(6);
}

gdc::Size ScrollTotal(const gdc::Rect& extent)
{
    // An extent ending at 250 gives 350; one ending at -150 gives 0.
    return {std::max(0, extent.right + 100), std::max(0, extent.bottom + 100)};
}

gdc::Rect ScrollArea(const gdc::Rect& extent)
{
    // The extent's own border of 6 does not count as lying beyond the origin.
    const gdc::Size total = ScrollTotal(extent);
    // An extent starting at -6 leaves the area at the origin, while one starting at -40 moves it
    // to -140.
    return {extent.left < -6 ? extent.left - 100 : 0, extent.top < -6 ? extent.top - 100 : 0, total.cx, total.cy};
}

int PrintMargin(int dpi)
{
    // A scale of dpi/1000 maps 100 logical units to a tenth of an inch: 60 at 600 dpi.
    return diagram::CDContext(dpi * 0.001, 0, 0, nullptr).ToDeviceLength(100);
}

int PrintHeaderBand(int dpi)
{
    return static_cast<int>(utils::Round(dpi / 3.0));
}

PageCounts ComputePageCounts(int pageWidth, int pageHeight, int dpi, const gdc::Rect& bounds)
{
    // The 64-bit margin makes the sums below 64-bit too, so large bounds do not overflow.
    const long long m = PrintMargin(dpi);
    // Two margins border the clip and the third is the strip shared with the next page. At 600 dpi
    // a page 4800 wide has a window of 4620, so a right edge of 4000 needs one page and 5000 needs
    // two.
    const long long windowWidth = pageWidth - 3 * m;
    const long long windowHeight = pageHeight - PrintHeaderBand(dpi) - 3 * m;
    PageCounts counts;
    // A page too small for a window would divide by zero or less.
    if (windowWidth <= 0 || windowHeight <= 0)
        return counts;
    counts.across = static_cast<int>(std::max(0LL, (bounds.right + windowWidth - m + 1) / windowWidth));
    counts.down = static_cast<int>(std::max(0LL, (bounds.bottom + windowHeight - m + 1) / windowHeight));
    return counts;
}

PagePlacement PlacePage(const gdc::Rect& page, int dpi, int across, int n)
{
    const int m = PrintMargin(dpi);
    const int band = static_cast<int>(utils::Round(24 * (dpi / 72.0)));
    // Pages count from 1: with 3 across, page 5 is row 1, column 1. An across of 0 gives row and
    // column 0 instead of a division by zero.
    const int row = across > 0 ? (n - 1) / across : 0;
    const int column = across > 0 ? (n - 1) % across : 0;
    PagePlacement placement;
    placement.clip = {page.left + m, page.top + m + band, page.right - m, page.bottom - m};
    // One margin less than the clip, so neighbouring pages repeat a strip of that width. This must
    // remain the window size that ComputePageCounts divides by, or the last pages would miss the
    // edge.
    const int windowWidth = placement.clip.Width() - m;
    const int windowHeight = placement.clip.Height() - m;
    placement.origin = {m - column * windowWidth, band + m - row * windowHeight};
    return placement;
}

std::string PrintTitle(const std::string& path, const std::string& diagramTitle)
{
    return utils::GetBaseName(path, true) + ": " + diagramTitle;
}

std::string PageText(int n, int total)
{
    return "Page " + std::to_string(n) + "/" + std::to_string(total);
}

HeaderPlacement PlaceHeader(const gdc::Rect& page, int dpi, int wWidth, int dateWidth, int titleWidth,
                            int pageWidth)
{
    const double pt = dpi / 72.0;
    // With a width of 1000, W 10, date 100, title 300 and page text 80, the gap is 250: the date
    // starts at 10, the title at 360 and the page text at 910, ending at 990.
    const int gap = (page.Width() - 2 * wWidth - dateWidth - titleWidth - pageWidth) / 2;
    HeaderPlacement placement;
    placement.dateX = page.left + wWidth;
    placement.titleX = page.left + wWidth + dateWidth + gap;
    placement.pageX = page.left + wWidth + dateWidth + titleWidth + 2 * gap;
    placement.textY = static_cast<int>(utils::Round(6 * pt));
    placement.ruleY = page.top + static_cast<int>(utils::Round(24 * pt));
    return placement;
}

void DrawPrintHeader(gdc::CGDC& g, const gdc::Rect& page, int dpi, const HeaderTexts& texts)
{
    const double pt = dpi / 72.0;
    // The font has to be selected before the texts are measured below, since the placement depends
    // on their widths in it.
    const gdc::Font oldFont = g.SelectFont(g.CreatePointFont(12, "Arial"));
    const gdc::Pen oldPen =
        g.SelectPen(gdc::Pen{gdc::PenStyle::Solid, static_cast<int>(utils::Round(pt)), gdc::Rgb(0, 0, 0)});
    const gdc::ColorRef oldText = g.SetTextColor(gdc::Rgb(0, 0, 0));
    g.DrawRectangle(page);
    const HeaderPlacement at = PlaceHeader(page, dpi, g.GetTextExtent("W").cx, g.GetTextExtent(texts.date).cx,
                                           g.GetTextExtent(texts.title).cx, g.GetTextExtent(texts.page).cx);
    g.MoveTo(page.left, at.ruleY);
    g.LineTo(page.right, at.ruleY);
    g.TextOut(at.dateX, at.textY, texts.date);
    g.TextOut(at.titleX, at.textY, texts.title);
    g.TextOut(at.pageX, at.textY, texts.page);
    g.SetTextColor(oldText);
    g.SelectPen(oldPen);
    g.SelectFont(oldFont);
}

}  // namespace vexdesk::diagramview
