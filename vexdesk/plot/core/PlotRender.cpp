/*
 * Draws a plot into a device context: it chooses the axes, lays out titles, labels, legend and
 * curve areas, and draws the curves thinned to pixel columns. RenderPlot runs one PlotRenderer,
 * whose Render checks the state and then lets one of two layouts measure, store and draw.
 * Rectangles and axes are stored in the PlotViewState, where the note functions read them, so
 * notes can be placed only after a layout. Within a layout the Y axes come first, since their
 * label widths set the left edge to which the X axis is fitted. Curve points pass through AxisMap
 * into a decimator, which issues the lines.
 */
#include "vexdesk/plot/core/PlotRender.h"

#include "platform/gdc/GDC.h"
#include "utils/StringUtils.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <mutex>
#include <optional>

namespace vexdesk {

namespace {

constexpr gdc::ColorRef White = gdc::Rgb(255, 255, 255);
// Fits of the X axis converge in a step or two; these only bound a loop.
constexpr int MaxFitRounds = 16;

// Rounds to the nearest pixel column, halves away from zero: 2.5 gives 3 and -2.5 gives -3. The
// value must be finite and fit the integer; both decimators test it against their bounds first.
long long ColumnOf(double v) { return static_cast<long long>(v > 0 ? v + 0.5 : v - 0.5); }

// A value → pixel map of one axis over the pixel bounds a..b, taken apart
// once for the curve loops: offset + factor × v, or × ln v on a log axis.
struct AxisMap {
    // Needs max above min, and min above zero on a log axis. A descending axis puts min at b: for
    // 2..12 over the pixels 0..100 the factor is -10 and the offset 120, so 2 maps to 100 and 12
    // to 0.
    AxisMap(const AxisScale& axis, double a, double b) : log(axis.log)
    {
        const double span = b - a;
        double scale = log ? span / std::log(axis.max / axis.min) : span / (axis.max - axis.min);
        double from = log ? -std::log(axis.min) * scale : -axis.min * scale;
        if (!axis.ascending) {
            scale = -scale;
            from = -from;
        }
        offset = (axis.ascending ? a : b) + from;
        factor = scale;
    }
    // On a log axis a value at or below zero gives a result that is not finite; the decimators
    // treat it as a gap or skip it.
    double operator()(double v) const { return offset + factor * (log ? std::log(v) : v); }
    bool log;
    double offset = 0;
    double factor = 0;
};

// Lives for one drawing and holds references to the device, the state and the texts. The text line
// height h is the unit of all spacing, so the layout grows and shrinks with the device's font.
class PlotRenderer {
public:
    PlotRenderer(gdc::CGDC& dc, PlotViewState& s, const PlotMessageTexts& texts)
        : dc(dc), s(s), texts(texts), h(dc.GetTextLineHeight())
    {
    }

    bool Render();
    // Stays 0 unless a message was drawn in place of the plot.
    unsigned message = 0;

private:
    void Message(unsigned id)
    {
        message = id;
        DrawPlotMessage(dc, s.clientRect, id);
    }
    int Entry(int style) const { return s.properties[static_cast<std::size_t>(style)]; }
    gdc::ColorRef Colour(int style) const { return PlotStyleColour(Entry(style)); }
    gdc::Pen PenOf(int style) const
    {
        return {gdc::PenStyle::Solid, dc.GetPenWidth(PlotStyleWidth(Entry(style))), Colour(style)};
    }
    int TextWidth(std::string_view text) { return dc.GetTextExtent(text).cx; }
    std::string NameOf(int index) const
    {
        const PlotVariable* variable = s.Variable(index);
        return variable ? variable->name : std::string();
    }
    int CurveCount() const { return static_cast<int>(s.dependents.size()); }
    // Two numberings are in use: k is a position in dependents and indexes yAxes and the rectangle
    // lists, while the result is the variable's index, which names, ranges and styles are looked
    // up by.
    int Dependent(int k) const { return static_cast<int>(s.dependents[static_cast<std::size_t>(k)]); }

    bool BuildYAxes(int maxTicks);
    bool FitXAxis();
    bool LayoutSingleArea();
    bool LayoutMultipleAreas();
    void FillOutside(const std::vector<gdc::Rect>& areas);
    void DrawCentred(const gdc::Rect& r, const std::string& text);
    // In the axis style, or in the colour given.
    void DrawAxisTicks(const gdc::Rect& r, const AxisScale& axis, bool horizontal,
                       std::optional<gdc::ColorRef> colour = std::nullopt);
    void DrawAxisExponent(const gdc::Rect& r, const TickValue& tick);
    void DrawPlotArea(const gdc::Rect& r, const AxisScale& x, const AxisScale& y);
    void DrawGrid(const gdc::Rect& r, const AxisScale& x, const AxisScale& y);
    void DrawCurve(const gdc::Rect& r, int k);
    void DrawLegend(const gdc::Rect& r, int entryWidth, int columns, int rows);
    void DrawLegendEntry(const gdc::Rect& r, int v);
    void DrawAxisTag(const gdc::Rect& r, int k, int v, unsigned edge);
    void DrawReferenceMarks();
    void DrawTitleAndXAxis();

    gdc::CGDC& dc;
    PlotViewState& s;
    const PlotMessageTexts& texts;
    int h;
    PlotRange xRange;
    // True when the X range spans at least about a decade, so that logarithmic ticks make sense;
    // the scale itself follows logX.
    bool effectiveLog = false;
};

bool PlotRenderer::Render()
{
    // This message counts as a success, unlike the ones below, and comes before the lists are
    // cleared, so the axes and rectangles of the previous drawing stay in the state.
    if (s.logX && s.RangeOf(s.XVariableOf(0)).min < 1e-14) {
        Message(texts.logScale);
        return true;
    }
    // The layouts append one entry per curve, so leftovers would shift every position k.
    s.curveAreaRects.clear();
    s.yLabelRects.clear();
    s.tagRects.clear();
    s.yExponentRects.clear();
    s.legendRects.clear();
    s.yAxes.clear();
    if (s.dependents.empty()) {
        Message(texts.noVariables);
        return false;
    }
    if (!s.plot || s.plot->variables.empty() || s.plot->variables[0]->values.size() < 2) {
        Message(texts.nothingToPlot);
        return false;
    }
    xRange = s.XRange();
    if (s.logX) {
        // A single value cannot span a log axis, so it is widened to one decade: 5 becomes 5..50.
        if (!(xRange.max > xRange.min))
            xRange.max = xRange.min * 10;
    } else {
        NormalizeRange(xRange);
    }
    // The factor just above 1 lets an exact decade pass despite rounding: 1..10 counts as
    // logarithmic. For 1..5 the result is false, and the log scale gets linear ticks.
    effectiveLog = s.logX && xRange.max / xRange.min * 1.00000000000001 > 10;
    // The layouts return false before their first drawing call, so the message never lands on a
    // half-drawn plot.
    if (!(s.multipleY ? LayoutMultipleAreas() : LayoutSingleArea())) {
        Message(texts.areaTooSmall);
        return false;
    }
    // Notes are made in points; the device turns points into its own units.
    const int scale = 10;
    // Notes come last to lie above the curves. The note being edited is left out, as are notes
    // whose curve is not shown.
    for (std::size_t i = 0; i < s.notes.size(); ++i)
        if (static_cast<int>(i) != s.editedNote && s.DependentPosition(s.notes[i]->curve) >= 0)
            DrawNote(*s.notes[i], dc, scale, s);
    return true;
}

// Fills yAxes with one entry per curve in every mode, which lets the other methods index it by k.
// False means that the ticks could not be aligned.
bool PlotRenderer::BuildYAxes(int maxTicks)
{
    const int n = CurveCount();
    std::vector<PlotRange> ranges;
    for (int k = 0; k < n; ++k) {
        const RangeEntry entry = s.RangeOf(Dependent(k));
        ranges.push_back({entry.min, entry.max});
    }
    const auto axisOf = [](const PlotRange& r) {
        AxisScale axis;
        axis.min = r.min;
        axis.max = r.max;
        // Pixel rows grow downwards, so the maximum belongs at the top of the area.
        axis.ascending = false;
        return axis;
    };
    if (s.commonY && !s.multipleY) {
        PlotRange all;
        for (const PlotRange& r : ranges)
            IncludeRange(all, r);
        if (s.zeroOffsetY)
            IncludeValue(all, 0);
        NormalizeRange(all);
        AxisScale axis = axisOf(all);
        ChooseAxisTicks(axis, false, maxTicks);
        // Every curve gets a copy of the shared axis; layout and labels then need only the first.
        s.yAxes.assign(static_cast<std::size_t>(n), axis);
        return true;
    }
    for (PlotRange& r : ranges) {
        // Stems start at zero, so a discrete plot needs zero within the range even without the
        // zero-offset switch.
        if (s.zeroOffsetY || s.discreteX)
            IncludeValue(r, 0);
        NormalizeRange(r);
        s.yAxes.push_back(axisOf(r));
    }
    const auto alone = [this, maxTicks] {
        for (AxisScale& axis : s.yAxes)
            ChooseAxisTicks(axis, false, maxTicks);
        return true;
    };
    if (s.multipleY)
        return alone();
    // Taken together, the branches from here on align the zero ticks when zero was included in the
    // ranges, else align the tick counts when there is a grid, else let each axis choose alone.
    // The single area draws its grid and its zero line from yAxes[0], so the other axes have to
    // agree with it there. Separate areas have their own grids and left above.
    if (!s.grid && !(s.discreteX && !s.zeroOffsetY)) {
        if (s.zeroOffsetY)
            return AlignZeroTicks(s.yAxes, maxTicks);
        return alone();
    }
    if (s.zeroOffsetY || s.discreteX)
        return AlignZeroTicks(s.yAxes, maxTicks);
    AlignTickCounts(s.yAxes, maxTicks);
    return true;
}

// Expects the left edges of xLabelRect and xExponentRect to be set. The outer loop widens the
// right margin until the exponent and half of the last label fit; the inner one widens the slot
// per label until the widest label fits. Each depends on the other, because a narrower axis may
// get other ticks. False when fewer than two labels have room.
bool PlotRenderer::FitXAxis()
{
    const gdc::Rect& c = s.clientRect;
    int margin = 0;
    for (int round = 0; round < MaxFitRounds; ++round) {
        s.xLabelRect.right = s.xExponentRect.right = c.right - margin;
        int f = TextWidth("1") + h / 2;
        for (int fit = 0; fit < MaxFitRounds; ++fit) {
            // With 400 pixels and a first slot of 15, g is 26 and up to 10 ticks are asked for. If
            // their labels need 48, the next round has g = 8 and asks for 8.
            const int g = f > 0 ? s.xLabelRect.Width() / f : 0;
            if (g < 2)
                return false;
            // Starts afresh, since the previous round may have moved min and the first tick.
            s.xAxis = AxisScale{};
            s.xAxis.min = xRange.min;
            s.xAxis.max = xRange.max;
            s.xAxis.log = s.logX;
            s.xAxis.ascending = true;
            ChooseAxisTicks(s.xAxis, effectiveLog, std::min(g, 10));
            // A linear tick at or below zero has no place on a log scale.
            while (s.xAxis.log && !(s.xAxis.firstTick.Value() > 0) && s.xAxis.firstTick.index < s.xAxis.lastTick.index)
                ++s.xAxis.firstTick.index;
            // Taking the larger value keeps a first tick at or below zero from becoming the lower
            // limit, which must have a logarithm.
            if (s.xAxis.log)
                s.xAxis.min = std::max(s.xAxis.firstTick.Value(), xRange.min);
            const int width = AxisLabelWidth(s.xAxis, dc, h) + h / 2;
            if (width <= f)
                break;
            f = width;
        }
        const TickValue& first = s.xAxis.firstTick;
        const int exponent = AxisExponent(first);
        const int exponentWidth = first.log ? 2 * h : exponent == 0 ? 0 : TickLabelExtent({true, 10.0, exponent}, dc).cx;
        // Labels are centred on their ticks, so half of the last one reaches past the axis end.
        const int wanted = std::max(exponentWidth + h / 4, h / 4 + TickLabelExtent(s.xAxis.lastTick, dc).cx / 2);
        if (margin >= wanted)
            break;
        margin = wanted;
    }
    // The margin is kept for the exponent: it stands right of the area, where
    // the area's background does not cover it.
    s.xExponentRect.right = c.right;
    return true;
}

// Works from the bottom edge upwards through legend, X title and X labels to find the height of
// the area, which limits the Y ticks. The Y label widths then give the left edge, and FitXAxis the
// right one. Drawing starts only when all of that has succeeded.
bool PlotRenderer::LayoutSingleArea()
{
    const gdc::Rect c = s.clientRect;
    const int n = CurveCount();
    s.titleRect = {c.left, c.top, c.right, c.top + h};

    int entryWidth = 0;
    int columns = 1;
    int rows = 0;
    int bottom = c.bottom - h / 2;
    if (s.showLegend) {
        int widest = 0;
        for (int k = 0; k < n; ++k)
            widest = std::max(widest, TextWidth(NameOf(Dependent(k))));
        // DrawLegendEntry starts the name 3h/2 from the left, which leaves h/2 between
        // neighbouring entries.
        entryWidth = 2 * h + widest;
        // For a client width of 600, h = 16 and entries 100 wide, (600 - 64) / 100 gives 5
        // columns, and 7 curves take 2 rows. At least one column is kept, however wide the names
        // are, because the row count divides by it.
        columns = std::max(1, entryWidth > 0 ? (c.right - 2 * h - (c.left + 2 * h)) / entryWidth : 1);
        rows = (n + columns - 1) / columns;
        bottom -= rows * h;
    }
    s.xTitleRect = {c.left, bottom - 3 * h / 2, c.right, bottom - h / 2};
    s.xLabelRect = {c.left, s.xTitleRect.top - (effectiveLog ? 2 * h : 3 * h / 2), c.right, s.xTitleRect.top};
    s.xExponentRect = {c.left, s.xLabelRect.top - 3 * h / 2, c.right, s.xLabelRect.top};

    gdc::Rect area{0, c.top + 2 * h, 0, s.xLabelRect.top - h / 2};
    // A tick needs one and a half text lines. An area 304 high with h = 16 would hold 12 and is
    // capped at 10.
    const int maxTicks = h > 0 ? std::min(static_cast<int>((area.bottom - area.top) / (1.5 * h)), 10) : 0;
    if (maxTicks < 2 || !BuildYAxes(maxTicks))
        return false;

    int w = 0;
    const int axesMeasured = s.commonY ? 1 : n;
    for (int k = 0; k < axesMeasured; ++k) {
        const AxisScale& axis = s.yAxes[static_cast<std::size_t>(k)];
        // The labels end h/2 left of the axis line to make room for the tick marks; the rest of
        // the 3h/4 is a gap on their left.
        w = std::max({w, AxisLabelWidth(axis, dc, h) + 3 * h / 4, AxisExponentWidth(axis.firstTick, dc, h)});
    }
    const int columnsY = s.commonY ? 1 : n;
    // Side by side, each column keeps its labels h/2 further from its left
    // neighbour's axis line, so that the labels of two axes never run into
    // one another.
    if (columnsY > 1)
        w += h / 2;
    // The columns start at c.left, so the last one ends h/2 before the area. With three columns of
    // 60 and h = 16 they end at 180 and the area begins at 188.
    area.left = c.left + h / 2 + columnsY * w;
    s.xLabelRect.left = s.xExponentRect.left = area.left;
    if (!FitXAxis())
        return false;
    area.right = s.xLabelRect.right;
    if (area.right <= area.left || area.bottom <= area.top)
        return false;
    s.titleRect.left = s.xTitleRect.left = area.left;
    s.titleRect.right = s.xTitleRect.right = area.right;

    for (int k = 0; k < n; ++k) {
        // Curves on a common axis share column 0 but still get their own entries, so the lists
        // stay indexed by k.
        const int column = s.commonY ? 0 : k;
        const int left = c.left + column * w;
        const int right = left + w;
        s.yExponentRects.push_back({left, c.top, right, c.top + 3 * h / 2});
        s.yLabelRects.push_back({left, area.top, right, area.bottom});
        s.tagRects.push_back({left, s.xTitleRect.top, right, s.xTitleRect.bottom});
        s.curveAreaRects.push_back(area);
    }

    FillOutside({area});
    // The order from here on matters: the outside is already filled, so the texts stand on it, and
    // DrawPlotArea fills the inside before marks and curves go over it.
    dc.SetBkColor(Colour(plotstyle::Background));
    dc.SetTextColor(Colour(plotstyle::Title));
    if (s.showTitle)
        DrawCentred(s.titleRect, s.plot->title);
    dc.SetTextColor(Colour(plotstyle::Text));
    if (!s.commonY) {
        for (int k = 0; k < n; ++k) {
            const auto at = static_cast<std::size_t>(k);
            // Several axes side by side: each in its curve's colour tells
            // whose it is.
            std::optional<gdc::ColorRef> colour;
            if (n > 1) {
                colour = PlotStyleColour(Entry(CurveStyle(Dependent(k))));
                // Tick labels and the exponent take the device's text colour, while the axis line
                // takes the colour passed along. The text colour is put back after the loop.
                dc.SetTextColor(*colour);
            }
            DrawAxisExponent(s.yExponentRects[at], s.yAxes[at].firstTick);
            DrawAxisTicks(s.yLabelRects[at], s.yAxes[at], false, colour);
            // On screen the tag is there even without a legend; on paper it is a number that
            // refers to the legend's order and appears only with it.
            if (s.showLegend || !dc.IsPrinting())
                DrawAxisTag(s.tagRects[at], k, Dependent(k),
                            k == s.activeCurve ? gdc::EdgeSunken : gdc::EdgeRaised);
        }
        dc.SetTextColor(Colour(plotstyle::Text));
    } else {
        DrawAxisExponent(s.yExponentRects[0], s.yAxes[0].firstTick);
        DrawAxisTicks(s.yLabelRects[0], s.yAxes[0], false);
    }
    if (s.showLegend)
        DrawLegend({c.left + 2 * h, bottom, c.right - 2 * h, bottom + rows * h}, entryWidth, columns, rows);
    else
        s.legendRects.assign(static_cast<std::size_t>(n), gdc::Rect{});
    DrawTitleAndXAxis();
    DrawPlotArea(area, s.xAxis, s.yAxes[0]);
    DrawReferenceMarks();
    for (int k = 0; k < n; ++k)
        DrawCurve(area, k);
    return true;
}

// Stacks one band per curve, all sharing the X axis at the bottom. Measuring goes in the same
// order as for the single area, but one label column of a common width serves all bands, so that
// the areas line up.
bool PlotRenderer::LayoutMultipleAreas()
{
    const gdc::Rect c = s.clientRect;
    const int n = CurveCount();
    s.titleRect = {c.left, c.top, c.right, c.top + (s.showTitle ? h : 0)};
    s.xTitleRect = {c.left, c.bottom - h / 2 - h, c.right, c.bottom - h / 2};
    s.xLabelRect = {c.left, s.xTitleRect.top - (effectiveLog ? 2 * h : 3 * h / 2), c.right, s.xTitleRect.top};
    s.xExponentRect = {c.left, s.xLabelRect.top - 3 * h / 2, c.right, s.xLabelRect.top};

    const int top = s.titleRect.bottom;
    const int space = s.xLabelRect.top - top;
    // The area loses 2h at the top of its band and h/2 at the bottom. With 340 pixels for two
    // curves and h = 16, 170 - 40 leaves 130, enough for 5 ticks. Render has already ruled out n =
    // 0.
    const int maxTicks = h > 0 ? std::min(static_cast<int>((space / n - 5 * h / 2) / (1.5 * h)), 10) : 0;
    if (maxTicks < 2 || !BuildYAxes(maxTicks))
        return false;
    int labels = 0;
    int exponents = 0;
    for (const AxisScale& axis : s.yAxes) {
        labels = std::max(labels, AxisLabelWidth(axis, dc, h));
        exponents = std::max(exponents, AxisExponentWidth(axis.firstTick, dc, h));
    }
    const int w = std::max(labels + 3 * h / 4, exponents);
    const int plotLeft = c.left + h / 2 + w + 1;
    s.xLabelRect.left = s.xExponentRect.left = plotLeft;
    if (!FitXAxis())
        return false;
    const int plotRight = s.xLabelRect.right;
    if (plotRight <= plotLeft)
        return false;
    s.xTitleRect.left = plotLeft;
    s.xTitleRect.right = plotRight;

    for (int k = 0; k < n; ++k) {
        // Multiplying before dividing spreads the remainder and leaves no gaps: 100 pixels for
        // three curves are cut at 33 and 66. The 64-bit product cannot overflow.
        const int bandTop = top + static_cast<int>(static_cast<long long>(k) * space / n);
        const int bandBottom = top + static_cast<int>(static_cast<long long>(k + 1) * space / n);
        const int columnRight = c.left + w + 1;
        s.yExponentRects.push_back({c.left, bandTop, columnRight, bandTop + 3 * h / 2});
        s.yLabelRects.push_back({c.left, bandTop + 2 * h, columnRight, bandBottom - h / 2});
        s.curveAreaRects.push_back({plotLeft, bandTop + 2 * h, plotRight, bandBottom - h / 2});
        s.tagRects.push_back({});
        s.legendRects.push_back(s.showLegend ? gdc::Rect{plotLeft, bandTop + h / 2, plotRight, bandTop + 3 * h / 2}
                                             : gdc::Rect{});
    }

    FillOutside(s.curveAreaRects);
    dc.SetBkColor(Colour(plotstyle::Background));
    dc.SetTextColor(Colour(plotstyle::Title));
    if (s.showTitle)
        DrawCentred(s.titleRect, s.plot->title);
    dc.SetTextColor(Colour(plotstyle::Text));
    DrawTitleAndXAxis();
    for (int k = 0; k < n; ++k) {
        const auto at = static_cast<std::size_t>(k);
        DrawAxisTicks(s.yLabelRects[at], s.yAxes[at], false);
        DrawAxisExponent(s.yExponentRects[at], s.yAxes[at].firstTick);
        if (s.showLegend)
            DrawLegendEntry(s.legendRects[at], Dependent(k));
        DrawPlotArea(s.curveAreaRects[at], s.xAxis, s.yAxes[at]);
        DrawCurve(s.curveAreaRects[at], k);
    }
    // Follows the loop because DrawPlotArea fills its area and would cover marks drawn earlier.
    DrawReferenceMarks();
    return true;
}

void PlotRenderer::DrawTitleAndXAxis()
{
    DrawAxisTicks(s.xLabelRect, s.xAxis, true);
    DrawAxisExponent(s.xExponentRect, s.xAxis.firstTick);
    DrawCentred(s.xTitleRect, NameOf(s.XVariableOf(0)));
}

void PlotRenderer::FillOutside(const std::vector<gdc::Rect>& areas)
{
    // The areas are cut out of the clip region, so the fill does not touch them. The saved state
    // must come back before anything is drawn inside them.
    dc.SaveDC();
    for (const gdc::Rect& area : areas)
        dc.ExcludeClipRect(area);
    dc.FillRect(s.clientRect, Colour(plotstyle::Background));
    dc.RestoreDC(-1);
}

void PlotRenderer::DrawCentred(const gdc::Rect& r, const std::string& text)
{
    if (!text.empty())
        dc.TextOut(r.left + (r.Width() - TextWidth(text)) / 2, r.top, text);
}

// The axis line runs along the top edge of r, or along its right edge for a Y axis. Marks reach
// h/2 into r and the labels follow beyond them. The caller's pen is selected again at the end.
void PlotRenderer::DrawAxisTicks(const gdc::Rect& r, const AxisScale& axis, bool horizontal,
                                 std::optional<gdc::ColorRef> colour)
{
    gdc::Pen pen = PenOf(plotstyle::Axis);
    if (colour)
        pen.color = *colour;
    const gdc::Pen old = dc.SelectPen(pen);
    const std::int64_t count = axis.TickCount();
    if (horizontal) {
        dc.MoveTo(r.left, r.top);
        dc.LineTo(r.right, r.top);
        for (std::int64_t k = 0; k < count; ++k) {
            const TickValue tick = axis.TickAt(k);
            const int p = RoundToPoint({axis.ToPixel(r.left, r.right, tick.Value()), 0}).x;
            DrawTickLabel(tick, dc, {p - TickLabelExtent(tick, dc).cx / 2, r.top + h / 2});
            dc.MoveTo(p, r.top);
            dc.LineTo(p, r.top + h / 2);
        }
    } else {
        dc.MoveTo(r.right, r.top);
        dc.LineTo(r.right, r.bottom);
        for (std::int64_t k = 0; k < count; ++k) {
            const TickValue tick = axis.TickAt(k);
            const int p = RoundToPoint({0, axis.ToPixel(r.top, r.bottom, tick.Value())}).y;
            DrawTickLabel(tick, dc, {r.right - h / 2 - TickLabelExtent(tick, dc).cx, p - h / 2});
            dc.MoveTo(r.right, p);
            dc.LineTo(r.right - h / 2, p);
        }
    }
    dc.SelectPen(old);
}

void PlotRenderer::DrawAxisExponent(const gdc::Rect& r, const TickValue& tick)
{
    const int exponent = AxisExponent(tick);
    if (exponent == 0)
        return;
    // The power of ten common to the labels is drawn as a logarithmic tick whose index is the
    // exponent.
    const TickValue power{true, 10.0, exponent};
    DrawTickLabel(power, dc, {r.right - TickLabelExtent(power, dc).cx, r.top});
}

void PlotRenderer::DrawPlotArea(const gdc::Rect& r, const AxisScale& x, const AxisScale& y)
{
    const gdc::Pen old = dc.SelectPen(PenOf(plotstyle::Frame));
    const gdc::ColorRef background = dc.SetBkColor(Colour(plotstyle::PlotBackground));
    dc.FillRect(r, Colour(plotstyle::PlotBackground));
    if (s.grid)
        DrawGrid(r, x, y);
    dc.DrawRectangle(r);
    if (s.discreteX) {
        const int zero = RoundToPoint({0, y.ToPixel(r.top, r.bottom, 0)}).y;
        dc.MoveTo(r.left, zero);
        dc.LineTo(r.right, zero);
    }
    dc.SetBkColor(background);
    dc.SelectPen(old);
}

// Uses the same pixel mapping and rounding as DrawAxisTicks, over rectangles with matching edges,
// so the grid lines meet the tick marks. The pen found on entry is restored because DrawPlotArea
// draws the frame with it next.
void PlotRenderer::DrawGrid(const gdc::Rect& r, const AxisScale& x, const AxisScale& y)
{
    const gdc::Pen frame = PenOf(plotstyle::Frame);
    const gdc::Pen grid = PenOf(plotstyle::Grid);
    const gdc::Pen old = dc.GetCurrentPen();
    for (std::int64_t k = 0; k < x.TickCount(); ++k) {
        const TickValue tick = x.TickAt(k);
        const int p = RoundToPoint({x.ToPixel(r.left, r.right, tick.Value()), 0}).x;
        dc.SelectPen(tick.index == 0 ? frame : grid);
        dc.MoveTo(p, r.top);
        dc.LineTo(p, r.bottom);
    }
    for (std::int64_t k = 0; k < y.TickCount(); ++k) {
        const TickValue tick = y.TickAt(k);
        const int p = RoundToPoint({0, y.ToPixel(r.top, r.bottom, tick.Value())}).y;
        dc.SelectPen(tick.index == 0 ? frame : grid);
        dc.MoveTo(r.left, p);
        dc.LineTo(r.right, p);
    }
    dc.SelectPen(old);
}

// Draws the part of the curve that both columns have values for. Stems are issued singly, while a
// line is gathered into one path and stroked once; point marks follow on top.
void PlotRenderer::DrawCurve(const gdc::Rect& r, int k)
{
    const int v = Dependent(k);
    const PlotVariable* yVariable = s.Variable(v);
    const PlotVariable* xVariable = s.Variable(s.XVariableOf(s.GroupOf(v)));
    if (!yVariable || !xVariable)
        return;
    const AxisScale& yAxis = s.yAxes[static_cast<std::size_t>(k)];
    const AxisMap mapX(s.xAxis, r.left, r.right);
    const AxisMap mapY(yAxis, r.top, r.bottom);
    const std::size_t count = std::min(xVariable->values.size(), yVariable->values.size());
    const double* xs = xVariable->values.data();
    const double* ys = yVariable->values.data();

    dc.SaveDC();
    // The decimators pass on points somewhat outside the area, so the clip has to cut them off.
    dc.IntersectClipRect(r);
    const int style = CurveStyle(v);
    const gdc::Pen pen = PenOf(style);
    dc.SelectPen(pen);
    // A line running just outside the edge still shows inside by part of its width.
    const int margin = pen.width + 2;
    if (s.discreteX) {
        StemDecimator stems(dc, r.left, r.right, margin, mapY(0));
        for (std::size_t i = 0; i < count; ++i)
            stems.Add({mapX(xs[i]), mapY(ys[i])});
    } else {
        dc.BeginPath();
        {
            // The enclosing block ends the decimator's life before EndPath, so that nothing it
            // does on destruction falls outside the path.
            CurveDecimator line(dc, r.left, r.right, margin);
            if (mapX.log) {
                for (std::size_t i = 0; i < count; ++i)
                    line.Add({mapX(xs[i]), mapY(ys[i])});
            } else {
                // The loop of every dense curve: two multiply-adds a point.
                const double x0 = mapX.offset, x1 = mapX.factor, y0 = mapY.offset, y1 = mapY.factor;
                // Leaves out the logarithm for Y as well, which holds because BuildYAxes makes no
                // logarithmic axes.
                for (std::size_t i = 0; i < count; ++i)
                    line.Add({x0 + x1 * xs[i], y0 + y1 * ys[i]});
            }
        }
        dc.EndPath();
        dc.StrokePath();
    }
    if (s.showMarks && count > 0) {
        // Width comes from the point-mark style, colour and shape from the curve's own.
        dc.SelectPen({gdc::PenStyle::Solid, dc.GetPenWidth(PlotStyleWidth(Entry(plotstyle::PointMark))),
                      PlotStyleColour(Entry(style))});
        const int shape = PlotStyleMark(Entry(style));
        // At least 1, as a step of 0 would never end the loop below.
        const std::size_t every = static_cast<std::size_t>(std::max(s.markOccurrence, 1));
        const gdc::Rect near = r.Inflated(h);
        for (std::size_t i = 0; i < count; i += every) {
            const gdc::PointD p{mapX(xs[i]), mapY(ys[i])};
            // Keeps marks whose centre lies up to h outside, since they may reach into the area,
            // and drops far values before they are rounded to integer pixels.
            if (std::isfinite(p.x) && std::isfinite(p.y) && p.x >= near.left && p.x <= near.right &&
                p.y >= near.top && p.y <= near.bottom)
                DrawPlotPointMark(dc, RoundToPoint(p), shape);
        }
    }
    dc.RestoreDC(-1);
}

// Fills row by row: with 5 columns the curve at position 6 stands in column 1 of row 1, both
// counted from 0. The columns must number at least one.
void PlotRenderer::DrawLegend(const gdc::Rect& r, int entryWidth, int columns, int rows)
{
    const int n = CurveCount();
    const int rowHeight = rows > 0 ? r.Height() / rows : 0;
    for (int j = 0; j < n; ++j) {
        const int left = r.left + (j % columns) * entryWidth;
        const int top = r.top + (j / columns) * rowHeight;
        const gdc::Rect entry{left, top, left + entryWidth, top + rowHeight};
        s.legendRects.push_back(entry);
        DrawLegendEntry(entry, Dependent(j));
    }
}

void PlotRenderer::DrawLegendEntry(const gdc::Rect& r, int v)
{
    const int style = CurveStyle(v);
    if (s.showMarks) {
        const gdc::Pen old = dc.SelectPen({gdc::PenStyle::Solid,
                                           dc.GetPenWidth(PlotStyleWidth(Entry(plotstyle::PointMark))),
                                           PlotStyleColour(Entry(style))});
        DrawPlotPointMark(dc, {r.left + h / 2, (r.top + r.bottom) / 2}, PlotStyleMark(Entry(style)));
        dc.SelectPen(old);
    } else {
        gdc::Rect square{r.left, r.top, r.left + h, r.top + h};
        dc.DrawEdge(square, gdc::EdgeEtched, gdc::EdgeRect);
        dc.FillRect(square.Inflated(-2), PlotStyleColour(Entry(style)));
    }
    dc.TextOut(r.left + 3 * h / 2, r.top, NameOf(v));
}

void PlotRenderer::DrawAxisTag(const gdc::Rect& r, int k, int v, unsigned edge)
{
    // Paper gets the curve's number counted from 1, such as "1)", instead of a coloured square.
    if (dc.IsPrinting()) {
        const std::string text = std::to_string(k + 1) + ")";
        dc.TextOut(r.right - TextWidth(text), r.top, text);
        return;
    }
    gdc::Rect square{r.right - r.Height(), r.top, r.right, r.bottom};
    dc.DrawEdge(square, edge, gdc::EdgeRect);
    dc.FillRect(square.Inflated(-2), PlotStyleColour(Entry(CurveStyle(v))));
}

void PlotRenderer::DrawReferenceMarks()
{
    const gdc::Pen old = dc.SelectPen(PenOf(plotstyle::Cursor));
    // Marks are kept by variable, so those of curves not shown now are passed over.
    for (const auto& [v, point] : s.referenceMarks) {
        const int k = s.DependentPosition(v);
        if (k < 0 || static_cast<std::size_t>(k) >= s.yAxes.size() || s.curveAreaRects.empty())
            continue;
        const gdc::Rect& area = s.curveAreaRects[std::min(static_cast<std::size_t>(k), s.curveAreaRects.size() - 1)];
        const gdc::Point q = RoundToPoint(MapToPixels(area, s.xAxis, s.yAxes[static_cast<std::size_t>(k)], point));
        dc.MoveTo(q.x, area.top);
        dc.LineTo(q.x, area.bottom);
        dc.MoveTo(area.left, q.y);
        dc.LineTo(area.right, q.y);
    }
    dc.SelectPen(old);
}

// The axes may be there without any area, because a layout can fail after BuildYAxes. Null then
// tells that the curve has no place on the display.
const gdc::Rect* NoteArea(const PlotViewState& s, int k)
{
    if (k < 0 || s.curveAreaRects.empty() || static_cast<std::size_t>(k) >= s.yAxes.size())
        return nullptr;
    return &s.curveAreaRects[std::min(static_cast<std::size_t>(k), s.curveAreaRects.size() - 1)];
}

}  // namespace

void RegisterPlotRenderStrings()
{
    static const utils::StringTableEntry kStrings[] = {
        {LogScaleText, "Cannot display the independent axis in log scale"},
        {NoVariablesText, "Please specify variables to be plotted"},
        {NothingToPlotText, "There is nothing to plot"},
        {AreaTooSmallText, "Display area is too small to render the plot"},
        {PlotLoadingText, "Loading..."},
    };
    // Both public drawing functions ask for the registration, which takes place once even when
    // threads call together.
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kStrings); });
}

// The result alone does not tell whether a plot was drawn: the log-scale message also returns
// true. The message is 0 when curves were drawn.
bool RenderPlot(gdc::CGDC& dc, PlotViewState& state, unsigned* message, const PlotMessageTexts& texts)
{
    RegisterPlotRenderStrings();
    PlotRenderer renderer(dc, state, texts);
    const bool drawn = renderer.Render();
    if (message)
        *message = renderer.message;
    return drawn;
}

void DrawPlotMessage(gdc::CGDC& dc, const gdc::Rect& r, unsigned stringId)
{
    RegisterPlotRenderStrings();
    dc.FillRect(r, White);
    const std::string text = utils::LoadStringResource(stringId);
    const gdc::Size size = dc.GetTextExtent(text);
    const gdc::ColorRef oldText = dc.SetTextColor(0);
    const gdc::ColorRef oldBackground = dc.SetBkColor(White);
    dc.TextOut(r.left + (r.Width() - size.cx) / 2, r.top + (r.Height() - dc.GetTextLineHeight()) / 2, text);
    dc.SetBkColor(oldBackground);
    dc.SetTextColor(oldText);
}

// Reduces a dense line to at most four points per run of neighbours in one pixel column. What lies
// beyond the widened bounds on either side counts as one column of its own.
CurveDecimator::CurveDecimator(gdc::CGDC& dc, int left, int right, int margin)
    : m_dc(dc), m_left(left - margin), m_right(right + margin)
{
}

// The first point after a gap moves the pen; later ones draw to it.
void CurveDecimator::Emit(gdc::PointD p)
{
    if (m_moved) {
        m_dc.LineToClipped(p.x, p.y);
    } else {
        m_dc.MoveToClipped(p.x, p.y);
        m_moved = true;
    }
}

// The open interval m_inLow..m_inHigh holds the x values certain to belong to the column, so that
// a following point can be placed by two comparisons without rounding. The columns outside the
// bounds use the integer limits as marks and reach to infinity.
void CurveDecimator::Start(gdc::PointD p, long long column)
{
    m_run = true;
    m_column = column;
    m_count = 1;
    m_first = m_last = m_low = m_high = p;
    m_lowAt = m_highAt = 0;
    if (column == LLONG_MIN) {
        m_inLow = -HUGE_VAL;
        m_inHigh = m_left;
    } else if (column == LLONG_MAX) {
        m_inLow = m_right;
        m_inHigh = HUGE_VAL;
    } else {
        m_inLow = static_cast<double>(column) - 0.5;
        m_inHigh = static_cast<double>(column) + 0.5;
    }
}

void CurveDecimator::AddSlow(gdc::PointD p)
{
    // A value that is not finite ends the line; the next finite point starts a new one, which
    // leaves a gap.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        Flush();
        m_moved = false;
        return;
    }
    if (!m_run || !(p.x > m_inLow && p.x < m_inHigh)) {
        const long long column = p.x < m_left ? LLONG_MIN : p.x > m_right ? LLONG_MAX : ColumnOf(p.x);
        // A point on the border of the interval may still belong to the column: 2.5 rounds to 3,
        // though the interval 2.5..3.5 excludes it.
        if (!m_run || column != m_column) {
            Flush();
            Start(p, column);
            return;
        }
    }
    Extend(p);
}

// Issues the first point, the two extremes in the order they came, and the last. The column keeps
// its full height, and the joins to its neighbours stay exact. Heights 5, 1, 9, 4 all go out; in
// 1, 9, 5 the low is the first point and is not repeated. Outside the bounds the extremes cannot
// be seen, so the ends suffice.
void CurveDecimator::Flush()
{
    if (!m_run)
        return;
    m_run = false;
    Emit(m_first);
    if (m_count == 1)
        return;
    const long long lastAt = m_count - 1;
    if (m_column != LLONG_MIN && m_column != LLONG_MAX) {
        const bool lowFirst = m_lowAt < m_highAt;
        const std::array<std::pair<long long, gdc::PointD>, 2> extremes{
            std::pair{lowFirst ? m_lowAt : m_highAt, lowFirst ? m_low : m_high},
            std::pair{lowFirst ? m_highAt : m_lowAt, lowFirst ? m_high : m_low}};
        for (const auto& [at, point] : extremes)
            if (at != 0 && at != lastAt)
                Emit(point);
    }
    Emit(m_last);
}

StemDecimator::StemDecimator(gdc::CGDC& dc, int left, int right, int margin, double y0)
    : m_dc(dc), m_left(left - margin), m_right(right + margin), m_y0(y0)
{
}

void StemDecimator::Add(gdc::PointD p)
{
    // Stems are not joined to one another, so points outside can simply be dropped.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < m_left || p.x > m_right)
        return;
    const long long column = ColumnOf(p.x);
    if (m_run && column == m_column) {
        if (p.y < m_low.y)
            m_low = p;
        else if (p.y > m_high.y)
            m_high = p;
        return;
    }
    Flush();
    m_run = true;
    m_column = column;
    m_low = m_high = p;
}

// Two strokes from the base line cover all stems of the column: with the base at 100 and ends from
// 20 to 150, one goes to 20 and the other to 150, and any end between lies on them.
void StemDecimator::Flush()
{
    if (!m_run)
        return;
    m_run = false;
    m_dc.MoveToClipped(m_low.x, m_y0);
    m_dc.LineToClipped(m_low.x, m_low.y);
    if (m_high.y != m_low.y) {
        m_dc.MoveToClipped(m_high.x, m_y0);
        m_dc.LineToClipped(m_high.x, m_high.y);
    }
}

// Returns the font selected before, which the caller must select again. A scale of 10 takes the
// size as points; 20 would double it.
gdc::Font SelectNoteFont(const PlotNote& note, gdc::CGDC& dc, int scale)
{
    return dc.SelectFont(dc.CreatePointFont(std::abs(static_cast<double>(note.size) * scale) / 10.0,
                                            note.face.empty() ? std::string("Arial") : note.face));
}

gdc::Rect GetNoteRect(const PlotNote& note, gdc::CGDC& dc, int scale, const PlotViewState& state)
{
    const gdc::Font old = SelectNoteFont(note, dc, scale);
    const gdc::Size size = dc.GetRichTextExtent(note.text);
    dc.SelectFont(old);
    const int k = state.DependentPosition(note.curve);
    const gdc::Rect* area = NoteArea(state, k);
    if (!area)
        return {};
    const gdc::Point anchor =
        RoundToPoint(MapToPixels(*area, state.xAxis, state.yAxes[static_cast<std::size_t>(k)], {note.x, note.y}));
    // Anchors 0 to 8 number a grid of three by three, row by row, and say which spot of the text
    // lies on the note's point. Anchor 5 is column 2, row 1: the text ends at the point and is
    // centred on it vertically.
    const int column = note.anchor % 3;
    const int row = note.anchor / 3;
    const int left = anchor.x - (column == 1 ? size.cx / 2 : column == 2 ? size.cx : 0);
    const int top = anchor.y - (row == 1 ? size.cy / 2 : row == 2 ? size.cy : 0);
    return {left, top, left + size.cx, top + size.cy};
}

// The reverse of the placing in GetNoteRect, with the same numbering: finds the pixel of the
// rectangle that stands for the note's point.
gdc::Point GetNoteAnchorPoint(const PlotNote& note, const gdc::Rect& r)
{
    const int column = note.anchor % 3;
    const int row = note.anchor / 3;
    const int x = column == 0 ? r.left : column == 1 ? (r.left + r.right) / 2 : column == 2 ? r.right : 0;
    const int y = row == 0 ? r.top : row == 1 ? (r.top + r.bottom) / 2 : row == 2 ? r.bottom : 0;
    return {x, y};
}

// The note's curve must be drawn, as Render checks, because the empty rectangle of a note without
// an area is not told apart here. The font is selected anew since GetNoteRect puts the old one
// back after measuring.
void DrawNote(const PlotNote& note, gdc::CGDC& dc, int scale, const PlotViewState& state)
{
    const gdc::Rect r = GetNoteRect(note, dc, scale, state);
    const gdc::Font old = SelectNoteFont(note, dc, scale);
    dc.DrawRichText(r.left, r.top, note.text);
    dc.SelectFont(old);
}

}  // namespace vexdesk
