/*
 * Computes where the debugger's panes and pages go, using plain rectangles and no widgets. A
 * resize first moves the frame's edges; the layout then splits that area by mode and places the
 * page of each pane's tab inside it.
 */
#include "debugger/core/PaneLayout.h"

namespace debugger {

int PageOfTab(int tab)
{
    switch (tab) {
    case TabVariables:
    case TabPrimaries:
    case TabStatistics:
    case TabUserVars:
        return tab;
    // Any other number, such as a bad stored tab, falls back to the plots page.
    default:
        return TabPlots;
    }
}

bool IsPaneVisible(int mode, int pane)
{
    if (pane == 0)
        return true;
    if (pane == 1)
        return mode != ModeOnePane;
    return mode == ModeFourPanes;
}

int ToggleVisualMode(int mode, int target)
{
    // Choosing the mode already active returns to one pane.
    return mode == target ? ModeOnePane : target;
}

PaneLayout LayoutPanes(int mode, const std::array<int, PaneCount>& tabs, PaneRect area)
{
    PaneLayout layout;
    const int l = area.left;
    const int t = area.top;
    const int r = area.right;
    const int b = area.bottom;
    // Neighbours share this edge, so no gap opens. An odd width leaves the extra pixel on the
    // right: 0 to 101 splits at 50.
    const int m = l + (r - l) / 2;
    const int n = t + (b - t) / 2;
    switch (mode) {
    case ModeStacked:
        layout.panes[0] = PaneRect{l, t, r, n};
        layout.panes[1] = PaneRect{l, n, r, b};
        break;
    case ModeSideBySide:
        layout.panes[0] = PaneRect{l, t, m, b};
        layout.panes[1] = PaneRect{m, t, r, b};
        break;
    // The panes run down the columns: pane 1 lies below pane 0, and pane 2 starts the right
    // column.
    case ModeFourPanes:
        layout.panes[0] = PaneRect{l, t, m, n};
        layout.panes[1] = PaneRect{l, n, m, b};
        layout.panes[2] = PaneRect{m, t, r, n};
        layout.panes[3] = PaneRect{m, n, r, b};
        break;
    default:
        layout.panes[0] = area;
        break;
    }
    for (std::size_t pane = 0; pane < layout.panes.size(); ++pane) {
        // Panes the mode does not show have no rectangle, so their tabs place no page.
        if (!layout.panes[pane])
            continue;
        const PaneRect& rect = *layout.panes[pane];
        // Inside the pane's frame, below its tabs.
        layout.pages[static_cast<std::size_t>(PageOfTab(tabs[pane]))] =
            PaneRect{rect.left + 6, rect.top + 6 + 20, rect.right - 6, rect.bottom - 6};
    }
    return layout;
}

void ResizeFrame(DialogFrame& frame, int width, int height)
{
    // The first call has no earlier size to compare with and only records the new one.
    if (frame.lastWidth != 0 || frame.lastHeight != 0) {
        const int dx = width - frame.lastWidth;
        const int dy = height - frame.lastHeight;
        // Only the right and bottom edges follow: growing from 640 to 660 wide moves a right edge
        // of 600 to 620.
        frame.area.right += dx;
        frame.area.bottom += dy;
        frame.timeLabel.x += dx;
        frame.timeLabel.y += dy;
        frame.runToolbar.y += dy;
        frame.plotToolbar.y += dy;
        frame.statusLabel.y += dy;
    }
    frame.lastWidth = width;
    frame.lastHeight = height;
}

}  // namespace debugger
