/*
 * Turns mouse positions into logical points, radii and angles, and places pins on a symbol's
 * border. Pin positions lie on a grid of 100 counted from the border's left and top edges, and
 * candidates are compared by exact squared distance. NearestPinPosition works out one column and
 * one row directly, while NearestPinPositionByScan tries them all; both must settle ties alike.
 * AttachPinsToBorder changes the symbol it is given, and the other functions only return results.
 */
#include "vexdesk/library/core/SymbolEditing.h"

#include <algorithm>
#include <cstdint>

namespace vexdesk::library {

namespace {

// Squared distances of coordinates up to the bound overflow 64 bits.
__extension__ using EditWide = __int128;

EditWide EditSquaredDistance(diagram::Point a, diagram::Point b)
{
    // Widened before subtracting, so the difference itself cannot overflow either.
    const EditWide dx = static_cast<EditWide>(a.x) - b.x;
    const EditWide dy = static_cast<EditWide>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Floor division for a positive divisor.
std::int64_t EditFloorDiv(std::int64_t a, std::int64_t b)
{
    // C++ division truncates toward zero: -150 / 100 gives -1 with remainder -50, and the
    // correction makes it -2.
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Of the positions base + 100 i (i = 0..last) the one nearest to t, the
// smaller index on a tie.
std::int64_t EditNearestStep(std::int64_t base, std::int64_t last, std::int64_t t)
{
    // last must not be negative, or the clamp has no valid range. With base 0 and last 3, t = 170
    // compares steps 1 and 2 with gaps 70 and 30 and takes 2; t = 150 ties and stays at 1; t = -40
    // is clamped to 0.
    const std::int64_t below = std::clamp<std::int64_t>(EditFloorDiv(t - base, 100), 0, last);
    const std::int64_t above = std::min<std::int64_t>(below + 1, last);
    const auto gap = [&](std::int64_t i) {
        const std::int64_t v = t - (base + 100 * i);
        return v < 0 ? -v : v;
    };
    return gap(above) < gap(below) ? above : below;
}

// order is the place the position has in the scan's visiting sequence, and it decides between
// equal distances.
struct EditCandidate {
    PinPosition position;
    EditWide distance = 0;
    std::int64_t order = 0;
};

}  // namespace

diagram::Point SnapEditorPoint(const diagram::CDContext& context, gdc::Point device, bool fine)
{
    return context.ToLogicalPoint(device, fine ? 1 : 10);
}

int SnapRadius(const diagram::CDContext& context, diagram::Point centre, gdc::Point device, bool fine)
{
    const gdc::Point c = context.ToDevicePoint(centre);
    // The length is measured in device units and converted once at the end, so the step of 10
    // applies to the logical radius.
    const int length = diagram::RoundedVectorLength({device.x - c.x, device.y - c.y});
    return context.ToLogicalLength(length, fine ? 1 : 10);
}

int RoundAngleTo15(int degrees)
{
    // 7 gives 0 and 8 gives 15; 353 gives 360, which becomes 0. The truncating division rounds to
    // the nearest step only for angles that are not negative.
    const int rounded = (degrees + 7) / 15 * 15;
    return rounded == 360 ? 0 : rounded;
}

int SnapAngle(const diagram::CDContext& context, diagram::Point centre, gdc::Point device, bool fine)
{
    const gdc::Point c = context.ToDevicePoint(centre);
    const int angle = diagram::VectorAngleDegrees({device.x - c.x, device.y - c.y});
    return fine ? angle : RoundAngleTo15(angle);
}

int QuarterTurnToward(const diagram::CDContext& context, diagram::Point centre, gdc::Point device)
{
    const gdc::Point c = context.ToDevicePoint(centre);
    // Angles 0 to 89 give 3, 90 to 179 give 2, 180 to 269 give 1 and 270 to 359 give 0.
    return 3 - diagram::VectorAngleDegrees({device.x - c.x, device.y - c.y}) / 90;
}

std::optional<PinPosition> NearestPinPosition(const diagram::Rect& border, int n, diagram::Point p)
{
    const std::int64_t l = border.left;
    const std::int64_t t = border.top;
    const std::int64_t r = border.right;
    const std::int64_t b = border.bottom;
    const std::int64_t d = 100LL * n;
    // A width of 250 gives 2, meaning inner ends at 0, 100 and 200 from the left; the right corner
    // is then not a position on the top edge.
    const std::int64_t columns = (r - l) / 100;
    const std::int64_t rows = (b - t) / 100;
    std::optional<EditCandidate> best;
    const auto offer = [&best, p](PinPosition position, std::int64_t order) {
        const EditWide distance = EditSquaredDistance(position.outer, p);
        if (!best || distance < best->distance || (distance == best->distance && order < best->order))
            best = EditCandidate{position, distance, order};
    };
    if (columns >= 0) {
        // Outer ends along the top share one y, as do those along the bottom, so the column
        // nearest in x is the best for both edges and no other needs a look.
        const std::int64_t i = EditNearestStep(l, columns, p.x);
        const int x = static_cast<int>(l + 100 * i);
        offer({{x, border.top}, {x, diagram::ShiftCoordinate(border.top, -d)}}, 2 * i);
        offer({{x, border.bottom}, {x, diagram::ShiftCoordinate(border.bottom, d)}}, 2 * i + 1);
    }
    if (rows >= 0) {
        // Rows rank after all columns, two positions per column: with columns = 2 the top and
        // bottom take 0 to 5 and the rows start at 6. Without any column they start at 0.
        const std::int64_t first = 2 * std::max<std::int64_t>(columns + 1, 0);
        const std::int64_t k = EditNearestStep(t, rows, p.y);
        const int y = static_cast<int>(t + 100 * k);
        offer({{border.left, y}, {diagram::ShiftCoordinate(border.left, -d), y}}, first + 2 * k);
        offer({{border.right, y}, {diagram::ShiftCoordinate(border.right, d), y}}, first + 2 * k + 1);
    }
    if (!best)
        return std::nullopt;
    return best->position;
}

std::optional<PinPosition> NearestPinPositionByScan(const diagram::Rect& border, int n, diagram::Point p)
{
    const std::int64_t d = 100LL * n;
    std::optional<PinPosition> best;
    EditWide bestDistance = 0;
    const auto offer = [&](PinPosition position) {
        const EditWide distance = EditSquaredDistance(position.outer, p);
        // The strict comparison keeps the first position visited on a tie, so the loop order below
        // is what the order numbers in NearestPinPosition must reproduce.
        if (!best || distance < bestDistance) {
            best = position;
            bestDistance = distance;
        }
    };
    const std::int64_t columns = (static_cast<std::int64_t>(border.right) - border.left) / 100;
    for (std::int64_t i = 0; i <= columns; ++i) {
        const int x = static_cast<int>(border.left + 100 * i);
        offer({{x, border.top}, {x, diagram::ShiftCoordinate(border.top, -d)}});
        offer({{x, border.bottom}, {x, diagram::ShiftCoordinate(border.bottom, d)}});
    }
    const std::int64_t rows = (static_cast<std::int64_t>(border.bottom) - border.top) / 100;
    for (std::int64_t k = 0; k <= rows; ++k) {
        const int y = static_cast<int>(border.top + 100 * k);
        offer({{border.left, y}, {diagram::ShiftCoordinate(border.left, -d), y}});
        offer({{border.right, y}, {diagram::ShiftCoordinate(border.right, d), y}});
    }
    return best;
}

diagram::Point NearestPinEnd(const diagram::Rect& border, diagram::Point inner, diagram::Point rounded)
{
    // The inner end is always a candidate, and each axis adds at most one more, so three slots are
    // enough. An inner end on no edge leaves only itself.
    diagram::Point candidates[3] = {inner, inner, inner};
    int count = 1;
    if (inner.x == border.left)
        candidates[count++] = {diagram::ShiftCoordinate(inner.x, -100), inner.y};
    else if (inner.x == border.right)
        candidates[count++] = {diagram::ShiftCoordinate(inner.x, 100), inner.y};
    if (inner.y == border.top)
        candidates[count++] = {inner.x, diagram::ShiftCoordinate(inner.y, -100)};
    else if (inner.y == border.bottom)
        candidates[count++] = {inner.x, diagram::ShiftCoordinate(inner.y, 100)};
    int best = 0;
    // On a tie the earlier candidate stays: for an inner end at x = 0 on the left edge, a point at
    // x = -50 on the same y is equally far from both ends, and the pin end falls back onto the
    // inner end.
    for (int i = 1; i < count; ++i)
        if (EditSquaredDistance(candidates[i], rounded) < EditSquaredDistance(candidates[best], rounded))
            best = i;
    return candidates[best];
}

void AttachPinsToBorder(diagram::CDSymbol& symbol)
{
    const diagram::Rect& border = symbol.GetBorder();
    const std::int64_t l = border.left;
    const std::int64_t t = border.top;
    const std::int64_t r = border.right;
    const std::int64_t b = border.bottom;
    for (diagram::CDSymbolPin& pin : symbol.GetPins()) {
        const diagram::Point inner = pin.start;
        const diagram::Point outer = pin.connection;
        if ((inner.x == l || inner.x == r) && (inner.y == t || inner.y == b))
            continue;
        // The horizontal direction is tested first, so a slanted pin follows the left or right
        // edge. A pin whose ends coincide points nowhere and is moved only by the limits below.
        std::int64_t dx = 0;
        std::int64_t dy = 0;
        if (outer.x < inner.x)
            dx = l - inner.x;
        else if (outer.x > inner.x)
            dx = r - inner.x;
        else if (outer.y < inner.y)
            dy = t - inner.y;
        else if (outer.y > inner.y)
            dy = b - inner.y;
        // Into the border, whichever way the pin points.
        dx = std::max(l - inner.x, std::min(r - inner.x, dx));
        // An inner end at y = 100 pointing right, with the bottom now at 50, gets dy = -50
        // although its direction asked for no vertical shift.
        dy = std::max(t - inner.y, std::min(b - inner.y, dy));
        // Both ends take the same shift, so the pin moves as a whole instead of stretching.
        pin.start = {diagram::ShiftCoordinate(inner.x, dx), diagram::ShiftCoordinate(inner.y, dy)};
        pin.connection = {diagram::ShiftCoordinate(outer.x, dx), diagram::ShiftCoordinate(outer.y, dy)};
    }
}

}  // namespace vexdesk::library
