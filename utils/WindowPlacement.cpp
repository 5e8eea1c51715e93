/*
 * Turns a window placement into one line of settings text and back, and corrects a rectangle
 * against a screen area. The two text functions share one layout of seven numbers, so a change to
 * one format string needs the same change in the other. FitToArea works on rectangles alone and
 * does not depend on the parsing.
 */
#include "utils/WindowPlacement.h"

#include <algorithm>
#include <cstdio>

namespace utils {

std::string FormatWindowPlacement(const WindowPlacement& placement)
{
    // The longest text has 10 digits, six numbers of 11 characters and 10 separators, 86 in all,
    // so it fits with its end mark.
    char text[128];
    std::snprintf(text, sizeof text, "%u,[%d,%d],[%d,%d,%d,%d]", static_cast<unsigned>(placement.showCommand),
                  static_cast<int>(placement.minPosition.x), static_cast<int>(placement.minPosition.y),
                  static_cast<int>(placement.normalPosition.left), static_cast<int>(placement.normalPosition.top),
                  static_cast<int>(placement.normalPosition.right), static_cast<int>(placement.normalPosition.bottom));
    return text;
}

bool ParseWindowPlacement(const std::string& text, WindowPlacement& placement)
{
    placement = WindowPlacement();
    int show = 0;
    int minX = 0;
    int minY = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // %i also takes prefixed numbers: 0x10 reads as 16 and 010 as 8.
    if (std::sscanf(text.c_str(), "%i,[%i,%i],[%i,%i,%i,%i]", &show, &minX, &minY, &left, &top, &right, &bottom) != 7)
        return false;
    placement.showCommand = static_cast<std::uint32_t>(show);
    placement.minPosition = {minX, minY};
    placement.maxPosition = {-1, -1};
    placement.normalPosition = {left, top, right, bottom};
    return true;
}

WindowRect FitToArea(const WindowRect& rect, const WindowRect& area)
{
    // In 64 bits: the stored numbers may be anything a 32-bit integer holds.
    const std::int64_t width = std::int64_t{rect.right} - rect.left;
    const std::int64_t height = std::int64_t{rect.bottom} - rect.top;
    const std::int64_t areaWidth = std::int64_t{area.right} - area.left;
    const std::int64_t areaHeight = std::int64_t{area.bottom} - area.top;
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return rect;
    // Neither size exceeds the area's, which keeps the lower bound of each clamp below from
    // passing the upper one.
    const std::int64_t w = std::min(width, areaWidth);
    const std::int64_t h = std::min(height, areaHeight);
    std::int64_t left = rect.left;
    std::int64_t top = rect.top;
    // A rectangle that overlaps the area even partly keeps its corner; one that merely touches an
    // edge counts as outside.
    const bool outside =
        left >= area.right || top >= area.bottom || left + w <= area.left || top + h <= area.top;
    if (outside) {
        // With an area from 0 to 1920, a rectangle from 2000 to 2800 has w = 800, so left becomes
        // 1120 and the right edge 1920.
        left = std::clamp<std::int64_t>(left, area.left, area.right - w);
        top = std::clamp<std::int64_t>(top, area.top, area.bottom - h);
    }
    // The casts lose nothing: an unmoved right edge is at most rect.right, a moved one at most
    // area.right.
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(left + w),
            static_cast<std::int32_t>(top + h)};
}

}  // namespace utils
