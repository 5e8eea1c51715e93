#pragma once

#include "platform/gdc/GdcTypes.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace gdc {

// Widths of the pen width steps 0..13: in points for paper, in pixels at zoom 1
// for the screen.
inline constexpr int PenWidthSteps = 14;
extern const double PrintPenWidthTable[PenWidthSteps];
extern const double ScreenPenWidthTable[PenWidthSteps];

// How the preferences show a step: its label and the width of its preview
// line in pixels; a negative preview width draws a one-pixel line of a tone
// (width + 10) / 10 of the way from the background to the text colour.
struct PenWidthLabel {
    char label[12];
    int previewWidth;
};
extern const PenWidthLabel PrintPenWidthLabels[PenWidthSteps];
extern const PenWidthLabel ScreenPenWidthLabels[PenWidthSteps];

// A step outside 0..13 is taken as the nearest one.
int ClampPenWidthStep(int step);
// The width of a pen of the step on a device: points times pixelsPerInch / 72
// when printing, else the screen value times zoom; rounded, never 0.
int DevicePenWidth(int step, bool printing, int pixelsPerInch, double zoom);

// The bound of the clipped line drawing: no coordinate beyond it reaches a device.
inline constexpr double ClipBound = 100000.0;
// The clipped end of the segment (p, q): p itself when it lies inside the
// square, else where the segment enters it; false when it misses the square or
// either point is not finite.
bool ClippedEnd(PointD p, PointD q, Point& end);

// The one drawing interface of plots, diagrams and symbol libraries. A caller
// draws the same operations on any device: the screen (a painter on a widget,
// image or printer), an Encapsulated PostScript file, or a recording for tests.
// Coordinates are the device's units; texts are UTF-8.
//
// Pens, brushes and fonts are values: selecting one answers the previous one,
// which the caller selects again when done.
class CGDC {
public:
    virtual ~CGDC() = default;
    CGDC(const CGDC&) = delete;
    CGDC& operator=(const CGDC&) = delete;

    virtual bool IsPostscript() const = 0;

    Point MoveToPoint(Point p) { return MoveTo(p.x, p.y); }
    // Answers the previous position on the screen, the new one on PostScript.
    virtual Point MoveTo(int x, int y) = 0;
    bool LineToPoint(Point p) { return LineTo(p.x, p.y); }
    // A line from the current position to (x, y), the end point included.
    virtual bool LineTo(int x, int y) = 0;

    // Lines over points that may lie far off the drawing: MoveToClipped to the
    // first point, LineToClipped to each further one. Parts beyond the
    // +-100000 square are left out; a non-finite point lifts the pen.
    PointD MoveToClipped(double x, double y);
    bool LineToClipped(double x, double y);

    // The top-left corner of the text's cell at (x, y), in the current font and
    // text colour.
    virtual bool TextOut(int x, int y, std::string_view text) = 0;
    // Turned clockwise by quarterTurns times 90 degrees about (x, y).
    virtual bool TextOutRotated(int x, int y, int quarterTurns, std::string_view text) = 0;

    // Between BeginPath and EndPath, MoveTo and LineTo collect a path.
    virtual void BeginPath() = 0;
    virtual void EndPath() = 0;
    virtual void StrokePath() = 0;
    // Fills the path in the current pen's colour.
    virtual void StrokeAndFillPath() = 0;

    virtual Font SelectFont(const Font& font) = 0;
    virtual Brush SelectBrush(const Brush& brush) = 0;
    virtual Pen SelectPen(const Pen& pen) = 0;
    virtual const Font& GetCurrentFont() const = 0;
    virtual const Pen& GetCurrentPen() const = 0;
    virtual ColorRef GetPenColor() const = 0;

    // Width and height of the text in the current font, in device units.
    virtual Size GetTextExtent(std::string_view text) = 0;
    virtual ColorRef GetBkColor() const = 0;
    virtual ColorRef SetBkColor(ColorRef color) = 0;
    // A 3-D edge (EdgeKind, EdgeFlags); EdgeAdjust shrinks rect.
    virtual bool DrawEdge(Rect& rect, unsigned edge, unsigned flags) = 0;

    // Four lines: left-top, left-bottom, right-bottom, right-top, left-top.
    void DrawRectangle(const Rect& r);
    // The outline of the ellipse inscribed in r, in the current pen, or in a
    // 1-unit pen of color when neither penFlag nor color is -1.
    virtual void DrawEllipse(const Rect& r, int penFlag = -1, ColorRef color = CurrentPenColor) = 0;
    void DrawCircle(Point centre, int radius, int penFlag = -1, ColorRef color = CurrentPenColor);
    void DrawArcAround(Point centre, int radius, int startDegrees, int sweepDegrees, int penFlag = -1,
                       ColorRef color = CurrentPenColor);
    // The arc of the circle of r, counter-clockwise from startDegrees.
    virtual void DrawArc(const Rect& r, int startDegrees, int sweepDegrees, int penFlag = -1,
                         ColorRef color = CurrentPenColor) = 0;
    virtual void FillRect(const Rect& r, ColorRef color) = 0;
    virtual void FillEllipse(const Rect& r, ColorRef color) = 0;
    void FillCircle(Point centre, int radius, ColorRef color);

    // True when drawing for paper.
    virtual bool IsPrinting() const = 0;
    // Saves the graphics state; RestoreDC takes the answer (or -1: the last).
    virtual int SaveDC() = 0;
    virtual bool RestoreDC(int saved) = 0;
    // Answer the kind of the clip left: 0 error, 1 empty, 2 one rectangle, 3 more.
    virtual int ExcludeClipRect(const Rect& r) = 0;
    virtual int IntersectClipRect(const Rect& r) = 0;

    // The width to give a pen of width step 0..13 made for this device.
    virtual int GetPenWidth(int step) const = 0;
    virtual ColorRef SetTextColor(ColorRef color) = 0;

    // Marked-up text: "\\" a backslash, "\^" superscript and "\_" subscript on
    // or off, "\b" bold, "\i" italic, "\u" underline; other commands do nothing.
    void DrawRichText(int x, int y, std::string_view markup);
    Size GetRichTextExtent(std::string_view markup);

    // Callers multiply the point sizes of their fonts by it; CreatePointFont
    // does so itself.
    virtual int GetFontScale() const = 0;
    // Device units per point of a font's size.
    virtual double GetFontUnitsPerPoint() const = 0;
    // A font of the point size in this device's units.
    Font CreatePointFont(double points, std::string face = "Arial", int weight = 400, bool italic = false,
                         bool underline = false) const;
    // The distance between two text lines of the current font.
    virtual int GetTextLineHeight() const = 0;

protected:
    CGDC() = default;

private:
    Size RichText(int x, int y, std::string_view markup, bool draw);

    PointD m_last;
    bool m_penUp = false;
};

// Point marks of plot curves, drawn with the device's current pen.
enum PointMarkShape { MarkPlus, MarkCross, MarkTriangle, MarkSquare, MarkStar, PointMarkShapes };
// The mark centred on the point; its half size is a quarter of the height of
// "x" in the current font, rounded. Other shapes draw nothing.
void DrawPointMark(CGDC& dc, Point centre, int shape);

// What a device keeps of the current selections, saved by SaveDC.
struct DeviceState {
    Point position;
    Pen pen;
    Brush brush;
    Font font;
    ColorRef textColor = 0;
    ColorRef bkColor = Rgb(255, 255, 255);
};

// The index in a stack of depth saved states that RestoreDC(saved) goes back
// to (saved counts from 1, a negative one back from the top); -1 when none.
int SavedStateIndex(int saved, std::size_t depth);

// The line distance of a font on the screen: |int(height * 1.1 + 0.5)|.
int ScreenLineHeight(const Font& font);

// Moves the sides of flags inwards by the width of the edge's borders
// (DrawEdge with EdgeAdjust).
void AdjustForEdge(Rect& rect, unsigned edge, unsigned flags);

}  // namespace gdc
