#include "utils/WindowPlacement.h"

#include <cstdio>

namespace utils {

std::string FormatWindowPlacement(const WindowPlacement& placement)
{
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
    if (std::sscanf(text.c_str(), "%i,[%i,%i],[%i,%i,%i,%i]", &show, &minX, &minY, &left, &top, &right, &bottom) != 7)
        return false;
    placement.showCommand = static_cast<std::uint32_t>(show);
    placement.minPosition = {minX, minY};
    placement.maxPosition = {-1, -1};
    placement.normalPosition = {left, top, right, bottom};
    return true;
}

}  // namespace utils
