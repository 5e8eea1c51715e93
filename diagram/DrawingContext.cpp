/*
 * Scales and shifts coordinates between a diagram's logical space and a device, and looks up
 * element colours and pen widths in packed tables. Logical to device adds the origin and then
 * scales; the way back divides by the scale, snaps and then subtracts the origin. Points, sizes
 * and rectangles all go through the same length and point conversions, so they round and clamp
 * alike.
 */
#include "diagram/DrawingContext.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace diagram {

static_assert(CDContext::CDTableVisualMapper::PaletteSize == gdc::ColourCount);

namespace {

// RoundHalfUp has already saturated to the int range, so the clamp works on a valid int.
int ToDevice(double value)
{
    return std::clamp(RoundHalfUp(value), -CDContext::DeviceLimit, CDContext::DeviceLimit);
}

}  // namespace

gdc::ColorRef CDContext::CDTableVisualMapper::MapColor(int kind) const
{
    if (kind < 0 || kind >= gdc::DiagramElementCount)
        return 0;
    // An entry 0x0203 means palette colour 3 and pen-width step 2.
    const int colour = m_table[kind] & 0xFF;
    return colour < PaletteSize ? m_palette[colour] : 0;
}

int CDContext::CDTableVisualMapper::MapPenWidth(int kind) const
{
    if (kind < 0 || kind >= gdc::DiagramElementCount)
        return 0;
    return (m_table[kind] >> 8) & 0xFF;
}

const CDContext::CDVisualMapper& GetDiagramMapper(gdc::OutputKind kind)
{
    // Indexed by output kind, so the rows must stay in the order of the enum values.
    static const CDContext::CDTableVisualMapper mappers[gdc::OutputKindCount] = {
        {gdc::DiagramPropertySets[gdc::OutputDisplay].data(), gdc::ColourTable.data()},
        {gdc::DiagramPropertySets[gdc::OutputClip].data(), gdc::ColourTable.data()},
        {gdc::DiagramPropertySets[gdc::OutputPrint].data(), gdc::ColourTable.data()},
        {gdc::DiagramPropertySets[gdc::OutputExport].data(), gdc::ColourTable.data()},
    };
    return mappers[kind >= 0 && kind < gdc::OutputKindCount ? kind : gdc::OutputDisplay];
}

int SnapToStep(int value, int step)
{
    if (step <= 0 || value == 0)
        return value;
    const std::int64_t half = step / 2;
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(value));
    // With step 10, 14 gives 19 - 9 = 10 and -15 gives 20 - 0 = 20, then -20. The sums are 64-bit
    // so that the magnitude of the smallest int fits.
    const std::int64_t snapped = half + magnitude - (half + magnitude) % step;
    return ClampCoordinate(value < 0 ? -snapped : snapped);
}

Point SnapToGrid(Point p, int step) { return {SnapToStep(p.x, step), SnapToStep(p.y, step)}; }

int CDContext::ToDeviceLength(int length) const { return ToDevice(length * m_scale); }

int CDContext::ToLogicalLength(int deviceLength, int gridStep) const
{
    return SnapToStep(RoundHalfUp(deviceLength / m_scale), gridStep);
}

Point CDContext::ToDevicePoint(Point p) const
{
    // Widened to double before the origin is added, so the sum cannot overflow an int.
    return {ToDevice((static_cast<double>(p.x) + m_originX) * m_scale),
            ToDevice((static_cast<double>(p.y) + m_originY) * m_scale)};
}

Point CDContext::ToLogicalPoint(Point devicePoint, int gridStep) const
{
    // At scale 2, grid 10 and origin 3, device 100 becomes 50, stays 50 and ends as 47.
    return {ShiftCoordinate(ToLogicalLength(devicePoint.x, gridStep), -static_cast<std::int64_t>(m_originX)),
            ShiftCoordinate(ToLogicalLength(devicePoint.y, gridStep), -static_cast<std::int64_t>(m_originY))};
}

Size CDContext::ToLogicalSize(Size deviceSize, int gridStep) const
{
    return {ToLogicalLength(deviceSize.cx, gridStep), ToLogicalLength(deviceSize.cy, gridStep)};
}

Rect CDContext::ToDeviceRect(const Rect& r) const
{
    const Point a = ToDevicePoint({r.left, r.top});
    const Point b = ToDevicePoint({r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

Rect CDContext::ToLogicalRect(const Rect& deviceRect, int gridStep) const
{
    const Point a = ToLogicalPoint({deviceRect.left, deviceRect.top}, gridStep);
    const Point b = ToLogicalPoint({deviceRect.right, deviceRect.bottom}, gridStep);
    return {a.x, a.y, b.x, b.y};
}

}  // namespace diagram
