#pragma once

#include "diagram/DrawingContext.h"
#include "diagram/Selectable.h"
#include "platform/gdc/GdcTypes.h"

#include <functional>
#include <string>
#include <vector>

namespace diagram {
class CDDiagram;
class CDNode;
}  // namespace diagram

// What the diagram window shows and prints, without a toolkit: zoom, the dot
// grid, the picture of the visible area and the page layout of printing.
// Device units here are those of the whole scroll area (a client point plus
// the scroll position); the window translates its painter.

namespace vexdesk::diagramview {

inline constexpr int MinZoomLevel = -5;
inline constexpr int MaxZoomLevel = 5;
int ClampZoomLevel(int level);
// 0.1 times 1.2 to the power of the level.
double ZoomScale(int level);

// The size in tenths of a point of the diagram font for a style size in
// points: exactly the size at zoom 0.
int DiagramFontTenths(int pointSize, double scale);

// The logical step of the dots: 100, or 200 when 100 is under 6 pixels, times
// 5 while that is still under 6 pixels.
int GridStep(const diagram::CDContext& context);
// Every grid point of the visible device rectangle, with one more column and
// row beyond its right and bottom edges, in device units.
std::vector<gdc::Point> GridDots(const diagram::CDContext& context, const gdc::Rect& visible);

// A read-only diagram shows its background at 15/16 of each channel.
gdc::ColorRef ViewBackground(gdc::ColorRef background, bool readOnly);

// Sets one pixel at each point in the colour; the window does it in one
// painter call. Without one the points go to the device as 1-pixel fills.
using PixelSetter = std::function<void(const std::vector<gdc::Point>&, gdc::ColorRef)>;

struct DiagramPicture {
    // The client area offset by the scroll position.
    gdc::Rect visible;
    bool readOnly = false;
    // The diagram font in the device's units.
    gdc::Font font;
};

// The background, the dots, the objects that meet the visible area (the
// selected ones highlighted) and the square of the current junction node.
void RenderDiagramPicture(gdc::CGDC& g, const diagram::CDDiagram& diagram, const diagram::Selection* selection,
                          const diagram::TagSelection* tags, const diagram::CDNode* currentNode,
                          const diagram::CDContext& context, const DiagramPicture& picture,
                          const PixelSetter& setPixels = {});

// The diagram's bounding rectangle on the device, 6 units wider on each side.
// The progress (may be empty) follows the measuring and can stop it
// (diagram::read_cancelled).
gdc::Rect DiagramExtent(gdc::CGDC& g, const diagram::CDDiagram& diagram, const diagram::CDContext& context,
                        const diagram::ReadProgress& progress = {});
// The scroll size: the extent's right and bottom plus 100, never negative.
gdc::Size ScrollTotal(const gdc::Rect& extent);
// The scroll area: from the origin, or from 100 beyond the extent where the
// diagram reaches left of or above the origin, so that those objects can be
// reached too; to the scroll size.
gdc::Rect ScrollArea(const gdc::Rect& extent);

// ---- Printing -------------------------------------------------------------

// The margin m (a tenth of an inch) and the header band b (24 points) of a
// printer of the resolution, in its device units.
int PrintMargin(int dpi);
int PrintHeaderBand(int dpi);

struct PageCounts {
    int across = 0;
    int down = 0;
    int Total() const { return across * down; }
};
// The fewest pages whose windows, overlapping by the margin, reach the
// diagram's right and bottom edges from its origin. 0 across or down when the
// diagram ends before the first margin or a page has no room for a window:
// such a diagram has nothing to print.
PageCounts ComputePageCounts(int pageWidth, int pageHeight, int dpi, const gdc::Rect& bounds);

struct PagePlacement {
    // The diagram is drawn clipped to this, below the header band ...
    gdc::Rect clip;
    // ... with the device's origin moved here.
    gdc::Point origin;
};
// Page n (from 1, row by row) on the drawing rectangle of the page.
PagePlacement PlacePage(const gdc::Rect& page, int dpi, int across, int n);

struct HeaderTexts {
    std::string date;
    std::string title;
    std::string page;
};
// "<file name>: <diagram title>" and "Page <n>/<total>".
std::string PrintTitle(const std::string& path, const std::string& diagramTitle);
std::string PageText(int n, int total);

struct HeaderPlacement {
    int dateX = 0;
    int titleX = 0;
    int pageX = 0;
    int textY = 0;
    int ruleY = 0;
};
// The date one "W" from the left, the page text ending one "W" from the
// right and the title between them at equal gaps (which a long title makes
// negative: the texts overlap, nothing is cut).
HeaderPlacement PlaceHeader(const gdc::Rect& page, int dpi, int wWidth, int dateWidth, int titleWidth,
                            int pageWidth);
// The frame round the page, the rule under the band and the three texts in
// 12-point Arial with a one-point black pen; the device's selections are
// restored.
void DrawPrintHeader(gdc::CGDC& g, const gdc::Rect& page, int dpi, const HeaderTexts& texts);

}  // namespace vexdesk::diagramview
