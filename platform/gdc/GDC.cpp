/*
 * Holds the parts of the drawing context that need no device: pen widths, clipping of long lines,
 * shapes built from simpler calls, rich text and small layout sums. The CGDC methods here work out
 * coordinates and pass them to other drawing calls of the class. MoveToClipped and LineToClipped
 * share m_last, the last unclipped point, and m_penUp, which says that the device still needs a
 * move before the next line. DrawRichText and GetRichTextExtent run the same layout code, so
 * measured and drawn widths agree.
 */
#include "platform/gdc/GDC.h"

#include "utils/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gdc {

// Widths in points by step, and below in pixels at zoom 1. The label tables follow the same order,
// so a change to one table needs the same change in its partner.
const double PrintPenWidthTable[PenWidthSteps] = {0, 0.1, 0.25, 0.5, 0.75, 1, 1.5, 2.25, 3, 4.5, 6, 8, 10, 12.5};
const double ScreenPenWidthTable[PenWidthSteps] = {0.3, 0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

const PenWidthLabel PrintPenWidthLabels[PenWidthSteps] = {
    {"0 pt", -9},  {"0.1 pt", -8}, {"0.25 pt", -7}, {"0.5 pt", -5}, {"0.75 pt", -2}, {"1 pt", 1},  {"1.5 pt", 1},
    {"2.25 pt", 2}, {"3 pt", 3},   {"4.5 pt", 4},   {"6 pt", 6},    {"8 pt", 8},     {"10 pt", 10}, {"12.5 pt", 12},
};
const PenWidthLabel ScreenPenWidthLabels[PenWidthSteps] = {
    {"0.3 px", -8}, {"0.5 px", -5}, {"1 px", 1}, {"2 px", 2},   {"3 px", 3},   {"4 px", 4},   {"5 px", 5},
    {"6 px", 6},    {"7 px", 7},    {"8 px", 8}, {"9 px", 9},   {"10 px", 10}, {"11 px", 11}, {"12 px", 12},
};

int ClampPenWidthStep(int step)
{
    return std::clamp(step, 0, PenWidthSteps - 1);
}

// Printing uses only the resolution, the screen only the zoom: 1 pt at 600 pixels per inch is
// 8.33, so 8. A width that rounds to 0 becomes 1, so the thinnest steps still give a line.
int DevicePenWidth(int step, bool printing, int pixelsPerInch, double zoom)
{
    step = ClampPenWidthStep(step);
    const double width =
        printing ? PrintPenWidthTable[step] * pixelsPerInch / 72.0 : ScreenPenWidthTable[step] * zoom;
    const auto rounded = utils::Round(width);
    return rounded == 0 ? 1 : static_cast<int>(rounded);
}

namespace {

bool Inside(double v) { return -ClipBound < v && v < ClipBound; }
// Includes the bound itself, so that a crossing exactly at a corner counts.
bool Within(double v) { return -ClipBound <= v && v <= ClipBound; }

// Halves away from zero, as utils::Round, inline for the curve loops; the
// values lie within the clip bound.
int RoundCoordinate(double v)
{
    return static_cast<int>(v > 0 ? v + 0.5 : v - 0.5);
}

Point Rounded(double x, double y)
{
    return {RoundCoordinate(x), RoundCoordinate(y)};
}

}  // namespace

// Finds where the segment from p to q begins inside the bound, seen from p. A p inside is taken as
// it is, whatever q is. False means there is nothing to draw from this end, and end is left unset.
bool ClippedEnd(PointD p, PointD q, Point& end)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return false;
    if (Inside(p.x) && Inside(p.y)) {
        end = Rounded(p.x, p.y);
        return true;
    }
    if (!std::isfinite(q.x) || !std::isfinite(q.y))
        return false;
    // Apart from saving work, this keeps the divisions below from dividing by zero: if p lies
    // beyond a side, q does not, so their coordinates differ.
    if ((p.x < -ClipBound && q.x < -ClipBound) || (p.y < -ClipBound && q.y < -ClipBound) ||
        (p.x > ClipBound && q.x > ClipBound) || (p.y > ClipBound && q.y > ClipBound))
        return false;
    // Sides in the order left, top, right, bottom, each only when p lies beyond it.
    for (const double side : {-ClipBound, ClipBound}) {
        if ((side < 0 ? p.x < side : p.x > side)) {
            // With bound B, p = (-2B, -3B) and q = (0, 0), the left side is met at y = -1.5B,
            // which is rejected; the top is met at x = -2B/3, which is the end.
            const double y = p.y + (q.y - p.y) * (side - p.x) / (q.x - p.x);
            if (Within(y)) {
                end = Rounded(side, y);
                return true;
            }
        }
        if ((side < 0 ? p.y < side : p.y > side)) {
            const double x = p.x + (q.x - p.x) * (side - p.y) / (q.y - p.y);
            if (Within(x)) {
                end = Rounded(x, side);
                return true;
            }
        }
    }
    return false;
}

// Sends nothing to the device. The move is made by LineToClipped once a segment has a start within
// the bound.
PointD CGDC::MoveToClipped(double x, double y)
{
    m_last = {x, y};
    m_penUp = true;
    return m_last;
}

// Clips the segment from both ends. A point that is not finite leaves a gap: for a, NaN, c, d only
// c to d is drawn, as the pen stays up until a segment starts at a finite point. The result is
// true whatever was drawn.
bool CGDC::LineToClipped(double x, double y)
{
    const PointD next{x, y};
    Point end;
    if (m_penUp && ClippedEnd(m_last, next, end)) {
        MoveToPoint(end);
        m_penUp = false;
    }
    if (!ClippedEnd(next, m_last, end))
        m_penUp = true;
    else if (!m_penUp)
        LineToPoint(end);
    // Keeps the unclipped point, since the next segment needs its true slope to find where it
    // crosses the bound.
    m_last = next;
    return true;
}

void CGDC::DrawRectangle(const Rect& r)
{
    MoveTo(r.left, r.top);
    LineTo(r.left, r.bottom);
    LineTo(r.right, r.bottom);
    LineTo(r.right, r.top);
    LineTo(r.left, r.top);
}

void CGDC::DrawCircle(Point centre, int radius, int penFlag, ColorRef color)
{
    DrawEllipse(Rect{centre.x, centre.y, centre.x, centre.y}.Inflated(radius), penFlag, color);
}

// Right and bottom lie one further out, so radius 5 around (10, 10) gives 5 to 16, an odd width of
// 11 with the centre in its middle.
void CGDC::DrawArcAround(Point centre, int radius, int startDegrees, int sweepDegrees, int penFlag, ColorRef color)
{
    DrawArc({centre.x - radius, centre.y - radius, centre.x + radius + 1, centre.y + radius + 1}, startDegrees,
            sweepDegrees, penFlag, color);
}

void CGDC::FillCircle(Point centre, int radius, ColorRef color)
{
    // CurrentPenColor is a marker and not a colour, so it is resolved before the fill.
    if (color == CurrentPenColor)
        color = GetPenColor();
    FillEllipse(Rect{centre.x, centre.y, centre.x, centre.y}.Inflated(radius), color);
}

Font CGDC::CreatePointFont(double points, std::string face, int weight, bool italic, bool underline) const
{
    Font font;
    font.face = std::move(face);
    // The height is negative, which in GDI fonts means the height of the characters without the
    // leading: 10 points at 1.6 units per point give -16.
    font.height = -static_cast<int>(utils::Round(points * GetFontUnitsPerPoint()));
    font.weight = weight;
    font.italic = italic;
    font.underline = underline;
    return font;
}

void CGDC::DrawRichText(int x, int y, std::string_view markup)
{
    RichText(x, y, markup, true);
}

Size CGDC::GetRichTextExtent(std::string_view markup)
{
    return RichText(0, 0, markup, false);
}

Size CGDC::RichText(int x, int y, std::string_view markup, bool draw)
{
    const Font start = GetCurrentFont();
    const int h = start.height;
    const int smallHeight = static_cast<int>(h * 0.75);
    const int subOffset = static_cast<int>(std::fabs(h * 0.4));
    const int superOffset = -static_cast<int>(std::fabs(h * 0.1));
    int shift = 0;
    Font font = start;
    SelectFont(font);

    // Subscript and superscript after the same text start at the same x. With widths x = 10, sub =
    // 4 and super = 6, both start at 10 and end at 14 and 16, and the next normal text starts at
    // 16, after the wider one.
    int right = x;
    int subEnd = x;
    int superEnd = x;
    std::string run;
    std::size_t i = 0;
    const std::size_t n = markup.size();
    while (true) {
        run.clear();
        while (i < n) {
            if (markup[i] != '\\') {
                run += markup[i++];
            } else if (i + 1 < n && markup[i + 1] == '\\') {
                run += '\\';
                i += 2;
            } else {
                break;
            }
        }
        if (!run.empty()) {
            const int width = GetTextExtent(run).cx;
            int at;
            if (shift == subOffset) {
                at = subEnd;
                subEnd += width;
                right = std::max(right, subEnd);
            } else if (shift == superOffset) {
                at = superEnd;
                superEnd += width;
                right = std::max(right, superEnd);
            } else {
                at = right;
                right += width;
                subEnd = superEnd = right;
            }
            if (draw)
                TextOut(at, y + shift, run);
        }
        if (i >= n)
            break;
        // A run of commands; a lone backslash at the end is dropped.
        while (i < n && markup[i] == '\\' && !(i + 1 < n && markup[i + 1] == '\\')) {
            if (i + 1 >= n) {
                i = n;
                break;
            }
            switch (markup[i + 1]) {
            case 'b':
                font.weight = font.weight >= 500 ? 400 : 700;
                break;
            case 'i':
                font.italic = !font.italic;
                break;
            case 'u':
                font.underline = !font.underline;
                break;
            case '^':
            case '_': {
                const int offset = markup[i + 1] == '^' ? superOffset : subOffset;
                // The same command again returns to the baseline, while the other one switches
                // straight over, so the two shifts never add up.
                if (shift == offset) {
                    shift = 0;
                    font.height = h;
                } else {
                    shift = offset;
                    font.height = smallHeight;
                }
                break;
            }
            default:
                break;
            }
            i += 2;
        }
        if (i >= n)
            break;
        SelectFont(start);
        SelectFont(font);
    }
    // The caller's font is back before the height is taken, so the height is that of a normal
    // line, whatever shifts the markup used.
    SelectFont(start);
    return {right - x, GetTextExtent("x").cy};
}

// Positive numbers count saved states from 1, negative ones back from the latest: at depth 3, both
// 3 and -1 give index 2. 0 and numbers out of range give -1.
int SavedStateIndex(int saved, std::size_t depth)
{
    const long long index = saved < 0 ? static_cast<long long>(depth) + saved : saved - 1LL;
    return index >= 0 && index < static_cast<long long>(depth) ? static_cast<int>(index) : -1;
}

int ScreenLineHeight(const Font& font)
{
    return std::abs(static_cast<int>(font.height * 1.1 + 0.5));
}

// Moves the flagged sides inward by one for an outer edge and one for an inner edge: both, with
// EdgeLeft and EdgeTop, turn {0, 0, 10, 10} into {2, 2, 10, 10}.
void AdjustForEdge(Rect& rect, unsigned edge, unsigned flags)
{
    const int width = ((edge & (EdgeRaisedOuter | EdgeSunkenOuter)) ? 1 : 0) +
                      ((edge & (EdgeRaisedInner | EdgeSunkenInner)) ? 1 : 0);
    if (flags & EdgeLeft)
        rect.left += width;
    if (flags & EdgeTop)
        rect.top += width;
    if (flags & EdgeRight)
        rect.right -= width;
    if (flags & EdgeBottom)
        rect.bottom -= width;
}

void DrawPointMark(CGDC& dc, Point centre, int shape)
{
    if (shape < 0 || shape >= PointMarkShapes)
        return;
    // The mark scales with the current font: a text height of 16 gives s = 4, so the mark spans 8
    // units, half the text height.
    const int s = static_cast<int>(dc.GetTextExtent("x").cy / 4.0 + 0.5);
    const int x = centre.x;
    const int y = centre.y;
    const auto line = [&dc](int x0, int y0, int x1, int y1) {
        dc.MoveTo(x0, y0);
        dc.LineTo(x1, y1);
    };
    // The star is the plus and the cross drawn over each other, so it passes both this test and
    // the next.
    if (shape == MarkPlus || shape == MarkStar) {
        line(x - s, y, x + s, y);
        line(x, y - s, x, y + s);
    }
    if (shape == MarkCross || shape == MarkStar) {
        line(x - s, y - s, x + s, y + s);
        line(x - s, y + s, x + s, y - s);
    }
    if (shape == MarkTriangle) {
        dc.MoveTo(x, y - s);
        dc.LineTo(x + s, y + s);
        dc.LineTo(x - s, y + s);
        dc.LineTo(x, y - s);
    }
    if (shape == MarkSquare)
        dc.DrawRectangle({x - s, y - s, x + s, y + s});
}

}  // namespace gdc
