#pragma once

#include "diagram/DrawingContext.h"
#include "diagram/Symbol.h"

#include <optional>

// The geometry of editing a symbol: snapping, angles, pin positions on the
// border and the pins that follow a changed border. Pure functions.

namespace vexdesk::library {

// A device point (client plus scroll) in logical units, rounded to a step of
// 10, or of 1 when fine.
diagram::Point SnapEditorPoint(const diagram::CDContext& context, gdc::Point device, bool fine);
// The device distance from the logical centre to the device point, in
// logical units rounded to 10 (1 when fine).
int SnapRadius(const diagram::CDContext& context, diagram::Point centre, gdc::Point device, bool fine);
// The direction from the logical centre to the device point in whole
// degrees 0..359 (y down); rounded to 15 degrees unless fine, 360 giving 0.
int SnapAngle(const diagram::CDContext& context, diagram::Point centre, gdc::Point device, bool fine);
// The angle rounded to 15 degrees, 360 giving 0.
int RoundAngleTo15(int degrees);
// The quarter turn 0..3 of a text whose handle lies in that direction.
int QuarterTurnToward(const diagram::CDContext& context, diagram::Point centre, gdc::Point device);

// A pin's place: inner end on the border, outer end where links attach.
struct PinPosition {
    diagram::Point inner;
    diagram::Point outer;
    friend bool operator==(const PinPosition&, const PinPosition&) = default;
};

// The border position for a pin of n grid steps whose outer end lies nearest
// to p: inner ends every 100 along the top and bottom edges from the left,
// along the left and right edges from the top; the first in the order top,
// bottom (per column), then left, right (per row) wins a tie. Computed per
// edge, so its cost does not grow with the border. Empty for a border too
// small to hold any position.
std::optional<PinPosition> NearestPinPosition(const diagram::Rect& border, int n, diagram::Point p);
// The same by visiting every position; the reference for tests.
std::optional<PinPosition> NearestPinPositionByScan(const diagram::Rect& border, int n, diagram::Point p);

// Where a pin's outer end may be dragged: onto the inner end, or one grid
// step outward from the edge (or both edges at a corner) the inner end lies
// on; the candidate nearest to the rounded point, the first on a tie.
diagram::Point NearestPinEnd(const diagram::Rect& border, diagram::Point inner, diagram::Point rounded);

// Pins follow the border edge they point away from; inner ends end up inside
// the border; a pin whose inner end sits on a corner stays.
void AttachPinsToBorder(diagram::CDSymbol& symbol);

}  // namespace vexdesk::library
