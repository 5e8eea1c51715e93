/*
 * Computes the geometry of the library overview and of the symbol editor and paints both through a
 * device context. For the overview, cell heights become a table of boundaries, which then answers
 * which cells are in view, what a position hits and where a drop lands. Painting relies on a
 * layout made for the same symbols and the same name wrapping. The editor is painted in layers,
 * from background and grid through border, primitives and pins to the handles. Calculations are
 * kept in functions apart from the painting, and the painting code puts back the pens and fonts it
 * selects.
 */
#include "vexdesk/library/core/LibraryDisplay.h"

#include "diagram/Geometry.h"
#include "platform/gdc/GDC.h"
#include "vexdesk/library/core/LibraryHistory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vexdesk::library {

namespace {

constexpr gdc::ColorRef kSeparatorColor = gdc::Rgb(192, 192, 192);
constexpr gdc::ColorRef kGridLineColor = gdc::Rgb(240, 240, 240);
constexpr gdc::ColorRef kGridMajorColor = gdc::Rgb(200, 200, 200);
constexpr gdc::ColorRef kBorderColor = gdc::Rgb(255, 0, 0);
constexpr gdc::ColorRef kSelectedColor = gdc::Rgb(255, 0, 255);
constexpr gdc::ColorRef kPinColor = gdc::Rgb(0, 192, 0);

gdc::Pen SolidPen(int width, gdc::ColorRef color)
{
    gdc::Pen pen;
    pen.width = width;
    pen.color = color;
    return pen;
}

// Point sizes given in tenths of a point, truncated as the device takes them.
gdc::Font TenthsFont(const gdc::CGDC& g, double tenths)
{
    // At scale 1.414 a size of 800 tenths becomes 1131.2, is cut to 1131 and gives 113.1 points.
    return g.CreatePointFont(std::trunc(tenths) / 10.0);
}

// The multiples of step from below low to beyond high.
template <class Each>
void ForEachMultiple(int low, int high, int step, Each each)
{
    // Division truncates toward zero, so the extra step back is what puts the start below a
    // negative low: -250 with step 100 gives -2, then -3, and starts at -300. For 250 it starts at
    // 100. The step must be positive, and the wide type keeps the loop variable from overflowing
    // near the int limits.
    const long long first = (static_cast<long long>(low) / step - 1) * step;
    for (long long v = first; v <= static_cast<long long>(high) + step; v += step)
        each(static_cast<int>(v));
}

}  // namespace

// ---- Overview -------------------------------------------------------------

COverviewLayout::COverviewLayout(const std::vector<int>& cellHeights)
{
    // The table already holds the leading 0, so n heights give n + 1 boundaries: heights 30 and 50
    // give 0, 30, 80.
    m_tops.reserve(cellHeights.size() + 1);
    long long top = 0;
    for (const int height : cellHeights) {
        // A negative height counts as 0, which keeps the boundaries in ascending order as the
        // binary searches require. The sum is wide and each stored boundary is capped, so a huge
        // library cannot overflow an int.
        top += std::max(0, height);
        m_tops.push_back(static_cast<int>(std::min<long long>(top, diagram::CDContext::DeviceLimit)));
    }
}

COverviewLayout COverviewLayout::ForSymbols(const CLibraryHistory& history, double scale,
                                            const std::function<int(const std::string&)>& nameHeight)
{
    // This context only converts lengths and draws nothing, so it gets no colour mapper.
    const diagram::CDContext context(scale, 0, 0, nullptr);
    std::vector<int> heights;
    heights.reserve(static_cast<std::size_t>(history.GetSymbolCount()));
    for (int i = 0; i < history.GetSymbolCount(); ++i) {
        const diagram::CDSymbol& symbol = *history.GetSymbol(i);
        // Without a nameHeight function the cell has room for a single name line; a caller that
        // wraps names has to pass one, or the lines will run into the next cell.
        heights.push_back(context.ToDeviceLength(symbol.GetBoundingRect(false).Height()) + OverviewCellExtra +
                          (nameHeight ? nameHeight(symbol.GetName()) : 0));
    }
    return COverviewLayout(heights);
}

int COverviewLayout::TotalHeight() const
{
    return Count() == 0 ? 1 : m_tops.back();
}

int COverviewLayout::CellAt(int y) const
{
    // The first boundary below y ends the cell that holds it.
    const auto it = std::upper_bound(m_tops.begin() + 1, m_tops.end(), y);
    return it == m_tops.end() ? -1 : static_cast<int>(it - m_tops.begin()) - 1;
}

int COverviewLayout::DropPositionAt(int y) const
{
    // Finds the first boundary at or below y on the screen, then compares it with the one before.
    // With boundaries 0, 30, 80, y = 55 is 25 from both and gives 1, and y = 56 gives 2; past 80
    // the result is Count().
    const auto it = std::lower_bound(m_tops.begin(), m_tops.end(), y);
    if (it == m_tops.end())
        return Count();
    const int below = static_cast<int>(it - m_tops.begin());
    if (below == 0)
        return 0;
    const long long up = static_cast<long long>(y) - m_tops[static_cast<std::size_t>(below - 1)];
    const long long down = static_cast<long long>(m_tops[static_cast<std::size_t>(below)]) - y;
    return down < up ? below : below - 1;
}

int ScrollToCell(int t, int h, int H, int s)
{
    // This is the scroll position that puts the cell's bottom on the client area's bottom edge.
    // With t = 150, h = 40 and H = 100 it is 90: s = 0 moves to 90, s = 120 stays, and s = 200
    // goes back to 150.
    int target = t + h - H;
    if (s >= target)
        target = std::min(t, s);
    return target;
}

DropOutcome ResolveDrop(int current, int dropPosition, bool copy)
{
    DropOutcome outcome;
    if (copy) {
        outcome.copy = true;
        outcome.current = dropPosition;
        return outcome;
    }
    int to = dropPosition;
    // Taking the symbol out shifts the later boundaries down by one. Symbol 2 dropped at boundary
    // 5 ends at index 4; dropped at 2 or 3 it comes out at 2 again, which is no move.
    if (current < to)
        --to;
    outcome.move = to != current;
    outcome.moveTo = to;
    outcome.current = to;
    return outcome;
}

namespace {

// The room a name's line leaves at each side of the picture.
constexpr int kOverviewNameMargin = 2;

// The length of the UTF-8 character that starts at i.
std::size_t OverviewCharLength(const std::string& text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    // A byte below 0xC0, be it ASCII or a stray continuation byte, counts as a character of its
    // own.
    std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text must not reach past it; i has to lie inside the
    // text.
    length = std::min(length, text.size() - i);
    // A broken sequence ends before the first byte that does not continue it. The result is at
    // least 1, so callers move forward even through malformed text.
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return k;
    return length;
}

std::vector<std::string> OverviewNameLines(gdc::CGDC& g, const std::string& name, int frameWidth)
{
    // The width is measured in the font selected in g at the time, so measuring for the layout and
    // painting must use the same font to get the same lines.
    return WrapOverviewName(name, frameWidth - 2 * kOverviewNameMargin,
                            [&g](std::string_view piece) { return g.GetTextExtent(piece).cx; });
}

}  // namespace

std::vector<std::string> WrapOverviewName(const std::string& name, int width,
                                          const std::function<int(std::string_view)>& textWidth)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < name.size()) {
        // The longest run of whole characters that fits, at least one.
        std::size_t end = start + OverviewCharLength(name, start);
        std::size_t lastBreak = std::string::npos;
        // Looking at the last byte alone is enough, because the break characters are ASCII and no
        // byte of a longer UTF-8 character equals one of them.
        if (std::string(" _-./").find(name[end - 1]) != std::string::npos)
            lastBreak = end;
        while (end < name.size()) {
            const std::size_t next = end + OverviewCharLength(name, end);
            if (textWidth(std::string_view(name).substr(start, next - start)) > width)
                break;
            end = next;
            if (std::string(" _-./").find(name[end - 1]) != std::string::npos)
                lastBreak = end;
        }
        // Going back to a break is needed only when text remains. With room for five characters,
        // "AB_CDE" first reaches "AB_CD", returns to the break after "_" and gives "AB_" and
        // "CDE". The break character stays at the end of its line.
        if (end < name.size() && lastBreak != std::string::npos && lastBreak > start)
            end = lastBreak;
        lines.push_back(name.substr(start, end - start));
        start = end;
    }
    // An empty name still yields one empty line, and OverviewNameExtraHeight relies on that when
    // it subtracts 1 from an unsigned count.
    if (lines.empty())
        lines.emplace_back();
    return lines;
}

int OverviewNameExtraHeight(gdc::CGDC& g, const std::string& name, int frameWidth)
{
    const std::size_t lines = OverviewNameLines(g, name, frameWidth).size();
    // The first line is already covered by OverviewCellExtra, so three lines of height 12 add 24.
    return static_cast<int>(lines - 1) * g.GetTextExtent("x").cy;
}

void RenderOverview(gdc::CGDC& g, const CLibraryHistory& history, const COverviewLayout& layout,
                    const OverviewFrame& frame, const OverviewPalette& palette)
{
    g.FillRect({0, 0, frame.width, frame.height}, BackgroundColor(palette.background, frame.readOnly));
    const gdc::Font oldFont = g.SelectFont(g.CreatePointFont(frame.nameFontPoints));
    const gdc::Pen oldPen = g.GetCurrentPen();
    const gdc::ColorRef oldText = g.GetPenColor();
    const gdc::ColorRef highlight = frame.focused ? palette.highlight : palette.menu;
    // Layout and history may differ in count; the smaller one keeps both indexes in range.
    const int count = std::min(layout.Count(), history.GetSymbolCount());
    // Starts at the first cell that reaches into the view, and the break below ends the loop at
    // the first cell under it. CellAt gives -1 for an empty layout, which becomes 0 and ends at
    // once.
    for (int i = std::max(0, layout.CellAt(frame.scroll)); i < count; ++i) {
        const int y = layout.Top(i) - frame.scroll;
        if (y >= frame.height)
            break;
        const diagram::CDSymbol& symbol = *history.GetSymbol(i);
        // Only a focused current cell takes the highlight text colour; without focus the current
        // cell has the menu colour behind normal text.
        const gdc::ColorRef color =
            frame.focused && i == frame.current ? palette.highlightText : palette.windowText;
        // The contexts below hold a pointer to this mapper, so it has to outlive them within the
        // cell.
        const diagram::CDContext::CDSingleColorVisualMapper mapper(color);
        g.SelectPen(SolidPen(1, color));
        g.SetTextColor(color);
        const diagram::Rect bounds = symbol.GetBoundingRect(false);
        const diagram::CDContext sizing(OverviewScale, 0, 0, &mapper);
        const int dw = sizing.ToDeviceLength(bounds.Width());
        const int dh = sizing.ToDeviceLength(bounds.Height());
        // The cell's bottom, below the lines of its name.
        const int bottom = layout.Top(i + 1) - frame.scroll;
        // The fill has to come before the symbol and its name, or it would cover them.
        if (i == frame.current)
            g.FillRect({0, y, frame.width, bottom}, highlight);
        // The bounding box's corner lands at the cell's drawing origin.
        const int left = (frame.width - dw) / 2;
        const int top = y + 3;
        // The device position is turned back into library units and the bounds' corner is
        // subtracted. With left = 30 and bounds.left = -100, 30 / 0.075 is 400 and the origin
        // becomes 500, so the corner at -100 falls on 400 units, or 30 pixels.
        const diagram::CDContext context(OverviewScale, diagram::RoundHalfUp(left / OverviewScale) - bounds.left,
                                         diagram::RoundHalfUp(top / OverviewScale) - bounds.top, &mapper);
        symbol.Draw(g, context, {0, 0}, 0, false, false);
        const int lineHeight = g.GetTextExtent("x").cy;
        // Three pixels above the picture and three below it make the 6. Of the 21 in
        // OverviewCellExtra this leaves 15 for the first name line and the separator.
        int lineTop = y + dh + 6;
        for (const std::string& line : OverviewNameLines(g, symbol.GetName(), frame.width)) {
            const gdc::Size extent = g.GetTextExtent(line);
            // A line too wide to centre, such as one character in a very narrow picture, starts at
            // the margin instead of left of it.
            g.TextOut(std::max(kOverviewNameMargin, (frame.width - extent.cx) / 2), lineTop, line);
            lineTop += lineHeight;
        }
        g.SelectPen(SolidPen(1, kSeparatorColor));
        g.MoveTo(0, bottom);
        g.LineTo(frame.width, bottom);
    }
    g.SelectPen(oldPen);
    g.SetTextColor(oldText);
    g.SelectFont(oldFont);
}

// ---- Symbol editor --------------------------------------------------------

int ClampZoomLevel(int level)
{
    return std::clamp(level, -MostZoomLevel, MostZoomLevel);
}

double ZoomScale(int level)
{
    // Two levels nearly double the scale, as 1.414 squared is 1.999; the clamped range runs from
    // about 0.18 to 5.65.
    return std::pow(1.414, ClampZoomLevel(level));
}

GridSteps ComputeGridSteps(int level, double scale)
{
    GridSteps steps;
    const bool finest = level >= MostZoomLevel;
    steps.line = finest ? 10 : 100;
    steps.majorLines = finest;
    const int base = finest ? 1 : 10;
    // Lengths in pixels are rounded, as the device takes them.
    const auto pixels = [scale](int units) { return diagram::RoundHalfUp(units * scale); };
    // Dots closer than 6 pixels are thinned out, first by 2 and then by 5 more. At level 0 the
    // step is 10; at level -2, 10 units are 5 pixels, so it is 20; at level -4 even 20 units are 5
    // pixels, so it becomes 100, which equals the line step and turns the dots off.
    steps.dot = pixels(base) > 5 ? base : 2 * base;
    if (pixels(steps.dot) < 6)
        steps.dot *= 5;
    steps.dots = steps.dot != steps.line;
    return steps;
}

gdc::ColorRef BackgroundColor(gdc::ColorRef display, bool readOnly)
{
    if (!readOnly)
        return display;
    // Multiplying before dividing keeps the precision: 255 becomes 239.
    return gdc::Rgb(gdc::RedOf(display) * 15 / 16, gdc::GreenOf(display) * 15 / 16, gdc::BlueOf(display) * 15 / 16);
}

gdc::Point PinLabelPosition(gdc::Point outerDevice, gdc::Size extent, int xWidth, diagram::Point inner,
                            diagram::Point outer)
{
    gdc::Point at;
    // A horizontal pin has its name above the line; any other has it half an "x" to the side, with
    // the text reaching from the outer end toward the inner one.
    if (inner.y == outer.y) {
        at = {outerDevice.x, outerDevice.y - extent.cy};
    } else {
        at = {outerDevice.x + xWidth / 2, inner.y < outer.y ? outerDevice.y - extent.cy : outerDevice.y};
    }
    // With the inner end on the left, the name is shifted to end at the outer end. For an outer
    // end at (100, 50) and an extent of 30 by 12, a horizontal pin's name goes to (70, 38).
    if (inner.x < outer.x)
        at.x -= extent.cx;
    return at;
}

std::vector<EditHandle> BuildHandles(const diagram::CDSymbol& symbol,
                                     const std::set<diagram::CDDrawingPrimitive*>& selection,
                                     const diagram::CDSymbolPin* selectedPin, const diagram::CDContext& context,
                                     bool readOnly)
{
    std::vector<EditHandle> handles;
    if (readOnly)
        return handles;
    // A single selected primitive takes precedence over a selected pin; with several primitives
    // and no pin, only the border handle is left.
    if (selection.size() == 1) {
        const diagram::CDDrawingPrimitive* primitive = *selection.begin();
        for (int i = 0; i < primitive->GetHandleCount(); ++i) {
            const gdc::Point p = context.ToDevicePoint(primitive->GetHandle(i));
            // The cast needs the primitive's kind numbers to agree with the values of HandleKind.
            handles.push_back({p.x, p.y, static_cast<HandleKind>(primitive->GetHandleKind(i)), primitive});
        }
    } else if (selectedPin) {
        const gdc::Point p = context.ToDevicePoint(selectedPin->connection);
        handles.push_back({p.x, p.y, HandleKind::PinEnd, nullptr});
    }
    if (handles.size() < 2) {
        const diagram::Rect& border = symbol.GetBorder();
        const gdc::Point p = context.ToDevicePoint({border.right, border.bottom});
        // The null owner marks a handle that belongs to no primitive; the kind tells the border's
        // corner from a pin's end.
        handles.push_back({p.x, p.y, HandleKind::Point, nullptr});
    }
    return handles;
}

gdc::ColorRef HandleColor(HandleKind kind)
{
    switch (kind) {
    case HandleKind::PinEnd:
        return gdc::Rgb(255, 128, 128);
    case HandleKind::Point:
        return gdc::Rgb(0, 255, 0);
    case HandleKind::Radius:
        return gdc::Rgb(255, 255, 0);
    // Orientation and Angle handles share this colour.
    default:
        return gdc::Rgb(0, 255, 255);
    }
}

diagram::Point EditorOrigin(const diagram::CDSymbol& symbol)
{
    const diagram::Rect& border = symbol.GetBorder();
    // A border that starts at -200 gets an origin of 300, which brings its edge to 100.
    return {100 - border.left, 100 - border.top};
}

gdc::Size EditorScrollSize(const diagram::CDSymbol& symbol, const diagram::CDContext& context)
{
    const diagram::Rect& border = symbol.GetBorder();
    const gdc::Point corner = context.ToDevicePoint(
        {diagram::ShiftCoordinate(border.Width(), 300), diagram::ShiftCoordinate(border.Height(), 300)});
    // Both sides stay at least 1, however small the scaled corner comes out.
    return {std::max(1, corner.x), std::max(1, corner.y)};
}

namespace {

void DrawEditorGrid(gdc::CGDC& g, const diagram::CDContext& context, const EditorFrame& frame)
{
    const GridSteps steps = ComputeGridSteps(frame.level, context.GetScale());
    // The visible corners in library units limit the loops, so the work depends on the view and
    // not on the symbol's size.
    const diagram::Point low = context.ToLogicalPoint({frame.visible.left, frame.visible.top}, 0);
    const diagram::Point high = context.ToLogicalPoint({frame.visible.right, frame.visible.bottom}, 0);
    const auto lines = [&](int step, gdc::ColorRef color) {
        const gdc::Pen old = g.SelectPen(SolidPen(1, color));
        ForEachMultiple(low.x, high.x, step, [&](int x) {
            const int dx = context.ToDevicePoint({x, 0}).x;
            g.MoveTo(dx, frame.visible.top);
            g.LineTo(dx, frame.visible.bottom);
        });
        ForEachMultiple(low.y, high.y, step, [&](int y) {
            const int dy = context.ToDevicePoint({0, y}).y;
            g.MoveTo(frame.visible.left, dy);
            g.LineTo(frame.visible.right, dy);
        });
        g.SelectPen(old);
    };
    lines(steps.line, kGridLineColor);
    // Drawn after the fine lines, so that the darker colour covers every tenth of them.
    if (steps.majorLines)
        lines(100, kGridMajorColor);
    if (!steps.dots)
        return;
    ForEachMultiple(low.y, high.y, steps.dot, [&](int y) {
        ForEachMultiple(low.x, high.x, steps.dot, [&](int x) {
            const gdc::Point p = context.ToDevicePoint({x, y});
            g.FillRect({p.x, p.y, p.x + 1, p.y + 1}, frame.gridDots);
        });
    });
}

void DrawEditorPins(gdc::CGDC& g, const diagram::CDSymbol& symbol, const diagram::CDSymbolPin* selectedPin,
                    const diagram::CDContext& context)
{
    for (const diagram::CDSymbolPin& pin : symbol.GetPins()) {
        // Selection is decided by address, so selectedPin must point into this symbol's own pins;
        // an equal copy would not match.
        const bool selected = &pin == selectedPin;
        const gdc::Pen old = g.SelectPen(SolidPen(selected ? 2 : 1, selected ? kSelectedColor : kPinColor));
        g.MoveToPoint(context.ToDevicePoint(pin.connection));
        g.LineToPoint(context.ToDevicePoint(pin.start));
        g.SelectPen(old);
    }
    // The names come in a second pass, so no pin's line is drawn over them. The font is 20 points
    // at scale 1 and must be selected before "x" is measured.
    const gdc::Font oldFont = g.SelectFont(TenthsFont(g, 200 * context.GetScale()));
    const int xWidth = g.GetTextExtent("x").cx;
    for (const diagram::CDSymbolPin& pin : symbol.GetPins()) {
        const gdc::ColorRef old = g.SetTextColor(&pin == selectedPin ? kSelectedColor : kPinColor);
        const gdc::Point at = PinLabelPosition(context.ToDevicePoint(pin.connection), g.GetTextExtent(pin.name),
                                               xWidth, pin.start, pin.connection);
        g.TextOut(at.x, at.y, pin.name);
        g.SetTextColor(old);
    }
    g.SelectFont(oldFont);
}

}  // namespace

void RenderSymbolEditor(gdc::CGDC& g, const diagram::CDSymbol* symbol,
                        const std::set<diagram::CDDrawingPrimitive*>& selection,
                        const diagram::CDSymbolPin* selectedPin, const diagram::CDContext& context,
                        const EditorFrame& frame)
{
    g.FillRect(frame.visible, BackgroundColor(frame.background, frame.readOnly));
    DrawEditorGrid(g, context, frame);
    // Without a symbol the picture still gets its background and grid.
    if (!symbol)
        return;
    {
        const gdc::Pen old = g.SelectPen(SolidPen(1, kBorderColor));
        g.DrawRectangle(context.ToDeviceRect(symbol->GetBorder()));
        g.SelectPen(old);
    }
    const gdc::Font oldFont = g.SelectFont(TenthsFont(g, 800 * context.GetScale()));
    {
        const gdc::Pen old = g.SelectPen(SolidPen(2, kSelectedColor));
        const gdc::ColorRef oldText = g.SetTextColor(kSelectedColor);
        // Selected primitives are drawn first, so where they overlap the others, the unselected
        // ones end up on top.
        for (const auto& primitive : symbol->GetPrimitives())
            if (selection.count(primitive.get()))
                primitive->Draw(g, context, {0, 0}, 0, false);
        g.SelectPen(SolidPen(1, gdc::Rgb(0, 0, 0)));
        g.SetTextColor(gdc::Rgb(0, 0, 0));
        for (const auto& primitive : symbol->GetPrimitives())
            if (!selection.count(primitive.get()))
                primitive->Draw(g, context, {0, 0}, 0, false);
        g.SetTextColor(oldText);
        g.SelectPen(old);
    }
    g.SelectFont(oldFont);
    DrawEditorPins(g, *symbol, selectedPin, context);
    // Handles appear only in the modes for selecting and for dragging a manipulation point, not
    // while something is being drawn.
    if (frame.mode != 0 && frame.mode != 2)
        return;
    const gdc::Pen old = g.SelectPen(SolidPen(1, gdc::Rgb(0, 0, 0)));
    for (const EditHandle& handle : BuildHandles(*symbol, selection, selectedPin, context, frame.readOnly)) {
        // The square fills seven pixels each way, from 3 before the handle to 3 after it, as
        // FillRect leaves out the right and bottom edges; the outline below therefore takes
        // corners one less.
        const gdc::Rect square{handle.x - 3, handle.y - 3, handle.x + 4, handle.y + 4};
        g.FillRect(square, HandleColor(handle.kind));
        g.DrawRectangle({square.left, square.top, square.right - 1, square.bottom - 1});
    }
    g.SelectPen(old);
}

// ---- Status and hints -----------------------------------------------------

std::string FormatThousandths(int value, int decimals)
{
    // Widening first lets the lowest int have a magnitude, which would not fit in an int.
    const long long magnitude = std::llabs(static_cast<long long>(value));
    // The sign is written apart because the whole part loses it for small values: -250 has a whole
    // part of 0 and must read "-0.25".
    std::string text = value < 0 ? "-" : "";
    text += std::to_string(magnitude / 1000) + ".";
    // Two decimals are cut, not rounded: 1239 gives "1.23". Any count below 3 is treated as two.
    const long long fraction = decimals >= 3 ? magnitude % 1000 : magnitude % 1000 / 10;
    std::string digits = std::to_string(fraction);
    const std::size_t width = decimals >= 3 ? 3 : 2;
    // Leading zeros are lost in the number, so 1005 with three decimals has the digit "5" padded
    // to "005" and gives "1.005".
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return text + digits;
}

std::string CoordinateStatus(diagram::Point p)
{
    return "x=" + FormatThousandths(p.x, 2) + ", y=" + FormatThousandths(p.y, 2);
}

std::string RadiusStatus(int radius)
{
    return "r=" + FormatThousandths(radius, 3);
}

std::string AngleStatus(int degrees)
{
    return "a=" + std::to_string(degrees);
}

std::string ModeHint(int mode)
{
    static constexpr const char* kFinish = "; press right mouse button to finish the drawing";
    static constexpr const char* kCancel = "; press right mouse button to cancel drawing";
    struct Row {
        int mode;
        const char* first;
        const char* middle;
    };
    static constexpr Row kRows[] = {
        {0,
         "Use mouse to select or move objects; press CTRL and drag objects to copy them; you may select multiple "
         "objects by mouse dragging",
         ""},
        {2, "Drag mouse to move the manipulation point", ""},
        {5, "Click mouse to define the polyline starting point", ""},
        {6, "Click mouse to define the polyline next point", kFinish},
        {7, "Click mouse to define a rectangle corner", kCancel},
        {8, "Click mouse to define a rectangle corner", kCancel},
        {9, "Click mouse to define the polygon starting point", ""},
        {10, "Click mouse to define next point of a polygon", kFinish},
        {11, "Click mouse to define center of the circle", kCancel},
        {12, "Move mouse to define radius of the circle, then click mouse", kCancel},
        {13, "Click mouse to define center of an arc", ""},
        {14,
         "Move mouse to define radius and first angle of an arc; arc will then extend in clockwise direction",
         kCancel},
        {15, "Move mouse to define second angle of an arc, then click mouse", kCancel},
        {17, "Move mouse to define position of the pin, then click mouse", ""},
    };
    for (const Row& row : kRows)
        if (row.mode == mode)
            return std::string(row.first) + row.middle + (mode == 0 ? "" : "; press CTRL for fine adjustment");
    return {};
}

}  // namespace vexdesk::library
