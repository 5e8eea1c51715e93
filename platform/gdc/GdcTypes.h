#pragma once

#include <cstdint>
#include <string>

// The values that cross the drawing interface. No toolkit type appears here:
// plot rendering and the diagram library draw without linking one.

namespace gdc {

// 0x00BBGGRR: red in the low byte.
using ColorRef = std::uint32_t;
// Wherever an operation takes a fill or pen colour: the current pen's colour.
inline constexpr ColorRef CurrentPenColor = 0xFFFFFFFFu;

constexpr ColorRef Rgb(int red, int green, int blue)
{
    return static_cast<ColorRef>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int RedOf(ColorRef color) { return static_cast<int>(color & 0xFF); }
constexpr int GreenOf(ColorRef color) { return static_cast<int>((color >> 8) & 0xFF); }
constexpr int BlueOf(ColorRef color) { return static_cast<int>((color >> 16) & 0xFF); }

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A point of the double-precision line drawing.
struct PointD {
    double x = 0;
    double y = 0;
    friend bool operator==(const PointD&, const PointD&) = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Right and bottom lie just outside the area, as for every rectangle the
// devices take.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    Rect Inflated(int by) const { return {left - by, top - by, right + by, bottom + by}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Null };

// width: device units on the screen, the width step on the PostScript device;
// always what the device's GetPenWidth answered.
struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 0;
    ColorRef color = 0;
    // Lines end square at their end points instead of round past them.
    bool flatEnds = false;
    friend bool operator==(const Pen&, const Pen&) = default;
};

enum class BrushStyle { Solid, Null };

struct Brush {
    BrushStyle style = BrushStyle::Solid;
    ColorRef color = Rgb(255, 255, 255);
    friend bool operator==(const Brush&, const Brush&) = default;
};

// height in device units: negative gives the character height, positive the
// cell height. weight 400 is normal, 700 bold.
struct Font {
    std::string face = "Arial";
    int height = -10;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const Font&, const Font&) = default;
};

// 3-D edges (DrawEdge): the kind of the two borders ...
enum EdgeKind : unsigned {
    EdgeRaisedOuter = 0x1,
    EdgeSunkenOuter = 0x2,
    EdgeRaisedInner = 0x4,
    EdgeSunkenInner = 0x8,
    EdgeRaised = EdgeRaisedOuter | EdgeRaisedInner,
    EdgeSunken = EdgeSunkenOuter | EdgeSunkenInner,
    EdgeEtched = EdgeSunkenOuter | EdgeRaisedInner,
    EdgeBump = EdgeRaisedOuter | EdgeSunkenInner,
};

// ... and the sides drawn; EdgeMiddle fills the inside with the face colour,
// EdgeAdjust shrinks the rectangle by the width drawn.
enum EdgeFlags : unsigned {
    EdgeLeft = 0x1,
    EdgeTop = 0x2,
    EdgeRight = 0x4,
    EdgeBottom = 0x8,
    EdgeRect = EdgeLeft | EdgeTop | EdgeRight | EdgeBottom,
    EdgeMiddle = 0x800,
    EdgeAdjust = 0x2000,
};

}  // namespace gdc
