#pragma once

#include "diagram/DrawingContext.h"
#include "diagram/Symbol.h"
#include "platform/gdc/GdcTypes.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace gdc {
class CGDC;
}

namespace vexdesk::library {

class CLibraryHistory;

// ---- Overview -------------------------------------------------------------

inline constexpr double OverviewScale = 0.075;
// Below each symbol: its name and a separator.
inline constexpr int OverviewCellExtra = 21;

// The cells of the overview, one per symbol from the top, kept as prefix
// sums so that finding a cell or a boundary costs a binary search.
class COverviewLayout {
public:
    COverviewLayout() = default;
    explicit COverviewLayout(const std::vector<int>& cellHeights);
    // Each symbol's bounding rectangle in device units plus the extra rows,
    // and what nameHeight adds for its name (the lines of a long name).
    static COverviewLayout ForSymbols(const CLibraryHistory& history, double scale = OverviewScale,
                                      const std::function<int(const std::string&)>& nameHeight = {});

    int Count() const { return static_cast<int>(m_tops.size()) - 1; }
    // The top of cell i; Count() gives the end of the last cell.
    int Top(int i) const { return m_tops[static_cast<std::size_t>(i)]; }
    int Height(int i) const { return Top(i + 1) - Top(i); }
    // The scroll height: at least 1.
    int TotalHeight() const;
    // The first cell whose bottom lies below y; -1 below the last cell.
    int CellAt(int y) const;
    // The boundary (0 to Count()) nearest to y; the upper one on a tie.
    int DropPositionAt(int y) const;

private:
    std::vector<int> m_tops{0};
};

// The vertical scroll position that brings the cell (top t, height h) into a
// client area of height H scrolled to s: a cell below is scrolled up to the
// bottom edge, one above to the top edge, a visible one stays.
int ScrollToCell(int t, int h, int H, int s);

// The moves of a finished drag: with copy, a copy of the current symbol goes
// to the drop position; otherwise the symbol moves there (counted without
// itself). Returns the new current index; move or copy tell what to do.
struct DropOutcome {
    int current = 0;
    bool copy = false;
    bool move = false;
    int moveTo = 0;
};
DropOutcome ResolveDrop(int current, int dropPosition, bool copy);

struct OverviewPalette {
    gdc::ColorRef background = gdc::Rgb(255, 255, 255);
    gdc::ColorRef highlight = gdc::Rgb(0, 120, 215);
    gdc::ColorRef menu = gdc::Rgb(240, 240, 240);
    gdc::ColorRef highlightText = gdc::Rgb(255, 255, 255);
    gdc::ColorRef windowText = gdc::Rgb(0, 0, 0);
};

struct OverviewFrame {
    int width = 0;
    int height = 0;
    int scroll = 0;
    int current = 0;
    bool focused = false;
    bool readOnly = false;
    // The name font's size in points.
    double nameFontPoints = 9;
};

// A name in lines no wider than width, as textWidth measures them: a line
// breaks after the last blank, "_", "-", "." or "/" that fits, else between
// characters; each line holds at least one character.
std::vector<std::string> WrapOverviewName(const std::string& name, int width,
                                          const std::function<int(std::string_view)>& textWidth);
// What a name's lines below the first add to its cell in a picture of that
// width, measured in g's font.
int OverviewNameExtraHeight(gdc::CGDC& g, const std::string& name, int frameWidth);

// The overview picture of the client area: only the cells in view are drawn;
// a name wider than the picture goes on in further lines (the layout made
// with OverviewNameExtraHeight leaves room for them).
void RenderOverview(gdc::CGDC& g, const CLibraryHistory& history, const COverviewLayout& layout,
                    const OverviewFrame& frame, const OverviewPalette& palette);

// ---- Symbol editor --------------------------------------------------------

inline constexpr int MostZoomLevel = 5;
int ClampZoomLevel(int level);
// 1.414 raised to the level.
double ZoomScale(int level);

// Lines every `line` units (darker ones every 100 at the top level) and dots
// every `dot` units; no dots when they would fall on the lines.
struct GridSteps {
    int line = 100;
    int dot = 10;
    bool majorLines = false;
    bool dots = true;
};
GridSteps ComputeGridSteps(int level, double scale);

// The background, a sixteenth darker for a read-only library.
gdc::ColorRef BackgroundColor(gdc::ColorRef display, bool readOnly);

// Where a pin's name is written: from its outer end in device units (px, py),
// the name's extent, the width of "x", and the pin's inner and outer ends.
gdc::Point PinLabelPosition(gdc::Point outerDevice, gdc::Size extent, int xWidth, diagram::Point inner,
                            diagram::Point outer);

enum class HandleKind { PinEnd = 0, Point = 1, Radius = 2, Orientation = 3, Angle = 4 };

struct EditHandle {
    int x = 0;
    int y = 0;
    HandleKind kind = HandleKind::Point;
    const diagram::CDDrawingPrimitive* owner = nullptr;
};

// The handles of one selected primitive, else of the selected pin; the
// border's bottom-right corner while fewer than two; none while read-only.
std::vector<EditHandle> BuildHandles(const diagram::CDSymbol& symbol,
                                     const std::set<diagram::CDDrawingPrimitive*>& selection,
                                     const diagram::CDSymbolPin* selectedPin, const diagram::CDContext& context,
                                     bool readOnly);
gdc::ColorRef HandleColor(HandleKind kind);

// The context origin that puts the border's top-left corner 100 units from
// the scroll area's corner.
diagram::Point EditorOrigin(const diagram::CDSymbol& symbol);
// The scroll area in device units.
gdc::Size EditorScrollSize(const diagram::CDSymbol& symbol, const diagram::CDContext& context);

struct EditorFrame {
    // The part of the scroll area in view, in device units.
    gdc::Rect visible;
    int level = 0;
    int mode = 0;
    bool readOnly = false;
    gdc::ColorRef background = gdc::Rgb(255, 255, 255);
    gdc::ColorRef gridDots = gdc::Rgb(0, 0, 0);
};

// The editor's picture in scroll-area device units; symbol may be null.
void RenderSymbolEditor(gdc::CGDC& g, const diagram::CDSymbol* symbol,
                        const std::set<diagram::CDDrawingPrimitive*>& selection,
                        const diagram::CDSymbolPin* selectedPin, const diagram::CDContext& context,
                        const EditorFrame& frame);

// ---- Status and hints -----------------------------------------------------

// v / 1000 with two or three decimals, "-" before a negative value.
std::string FormatThousandths(int value, int decimals);
std::string CoordinateStatus(diagram::Point p);
std::string RadiusStatus(int radius);
std::string AngleStatus(int degrees);
// The tooltip of an editor mode; empty for a mode without one.
std::string ModeHint(int mode);

}  // namespace vexdesk::library
