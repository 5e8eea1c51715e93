#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/gdc/GdcTypes.h"

// Geometry of diagrams and symbols. Logical coordinates are 32-bit integers,
// 100 units to a grid step, y pointing down; angles are whole degrees counted
// counterclockwise on the screen from the positive x axis. Rounding adds one
// half and truncates toward zero.

namespace diagram {

using Point = gdc::Point;
using Size = gdc::Size;
using Rect = gdc::Rect;

// Every coordinate read from a file and every moved coordinate stays within
// this bound, so a sum or difference of two of them fits an int.
inline constexpr int CoordinateLimit = 1000000000;
int ClampCoordinate(std::int64_t value);
Point ClampPoint(Point p);
// value + delta, kept within the coordinate bound.
int ShiftCoordinate(int value, std::int64_t delta);

// Adds one half and truncates toward zero; beyond the int range the nearest
// limit, NaN 0.
int RoundHalfUp(double value);

// The non-negative remainder modulo 360.
int NormalizeDegrees(std::int64_t degrees);

// Left and top inside, right and bottom outside.
bool PointInRect(const Rect& r, Point p);
Rect NormalizedRect(const Rect& r);

double Square(double x);
double VectorLength(double x, double y);
double VectorLength(Point v);
int RoundedVectorLength(Point v);
// The length of a - b without overflow.
double Distance(Point a, Point b);
// atan2(-y, x) in degrees in [0, 360).
double VectorAngle(Point v);
// VectorAngle rounded into 0..359.
int VectorAngleDegrees(Point v);

// The distance from p to the segment a-b; limit when p lies beyond the limit
// from the segment's bounding box. t (when given) receives the position of the
// nearest point along the segment, 0 at a and 1 at b, except when the answer
// is the limit or a equals b.
double PointToSegmentDistance(Point a, Point b, Point p, double limit, double* t = nullptr);
// 0 inside a filled rectangle; otherwise the distance to the nearest edge.
double PointToRectDistance(const Rect& r, bool filled, Point p, double limit);

// The offset turned by a quarter-turn orientation 0..3 after an optional
// mirror (x negated); any other orientation gives (0, 0).
Point OrientOffset(Point offset, int orientation, bool mirrored);
// Both corners through OrientOffset; normalise orders them.
Rect OrientRect(const Rect& r, int orientation, bool mirrored, bool normalise);

// The point mirrored across the rectangle's vertical centre line (horizontal)
// or its horizontal one; computed in 64 bits and kept within the bound.
Point MirrorPoint(Point p, const Rect& r, bool horizontal);
// A quarter turn clockwise on the screen about the rectangle's centre, the
// centre truncated toward zero; kept within the bound.
Point RotatePoint(Point p, const Rect& r);
// The rectangle about whose centre objects with these bodies turn (rotation)
// or mirror so that every grid point stays on the grid: the bodies' union
// widened outward to the grid; for a turn the smaller extent grows by one
// step when the extents differ in parity, so the centre is a point a quarter
// turn maps the grid onto. The result turns with the objects, so four turns
// (or two mirrors) come back to the same centre and the same places.
Rect GridTransformRect(const Rect& bodies, int grid, bool rotation);
// Whether p lies on the segment a-b: an end point counts only with ends,
// otherwise p must lie strictly inside.
bool PointOnSegment(Point p, Point a, Point b, bool ends);
// The smallest rectangle holding both; one without width or height adds
// nothing.
Rect UnionRect(const Rect& a, const Rect& b);

// Texts of the library files: decimal integers separated by blanks.
void WriteInt(std::ostream& out, long long value);
void WritePoint(std::ostream& out, Point p);
void WriteRect(std::ostream& out, const Rect& r);
// The text in double quotes (it holds none itself).
void WriteQuoted(std::ostream& out, const std::string& text);
// The same appended to a text: a line of many fields costs no stream call
// per field.
void AppendInt(std::string& out, long long value);
void AppendPoint(std::string& out, Point p);
void AppendRect(std::string& out, const Rect& r);
void AppendQuoted(std::string& out, const std::string& text);
// Left, top, width and height.
std::string RectToText(const Rect& r);

// Token i as an integer (0 when it holds none), clamped to the coordinate bound.
int ParseCoordinate(const std::vector<std::string>& tokens, std::size_t i);
// Tokens i and i + 1; (0, 0) when the list is shorter.
Point ParsePoint(const std::vector<std::string>& tokens, std::size_t i);
// x, y, width and height from tokens i..i + 3; the empty rectangle at the
// origin when the list is shorter.
Rect ParseRect(const std::vector<std::string>& tokens, std::size_t i);

}  // namespace diagram
