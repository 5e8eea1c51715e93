#pragma once

#include <cstdint>
#include <string>

// The text form in which window positions are kept in the settings, e.g.
// "1,[-1,-1],[10,20,800,600]": show command, minimized position, normal
// rectangle.

namespace utils {

struct WindowPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct WindowRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct WindowPlacement {
    std::uint32_t length = 0;  // set by whoever hands it to the window system
    std::uint32_t flags = 0;
    std::uint32_t showCommand = 0;
    WindowPoint minPosition;
    WindowPoint maxPosition;
    WindowRect normalPosition;
};

std::string FormatWindowPlacement(const WindowPlacement& placement);
// False, with the placement zeroed, unless all seven numbers are read; the
// maximized position becomes (-1, -1).
bool ParseWindowPlacement(const std::string& text, WindowPlacement& placement);

// A stored normal rectangle as the window system applies it: no larger than
// the screen area, and moved onto it when it lies wholly outside, so that a
// hand-edited or stale placement neither hides the window nor makes it huge.
// An empty rectangle (no width or height) is returned as it is.
WindowRect FitToArea(const WindowRect& rect, const WindowRect& area);

}  // namespace utils
