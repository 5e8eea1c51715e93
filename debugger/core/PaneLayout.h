#pragma once

// Where the debugger's panes and pages go: a pure function of the visual
// mode, each pane's selected tab and the pane area, so that the window only
// moves its widgets to the answer.

#include <array>
#include <optional>

namespace debugger {

inline constexpr int PaneCount = 4;
// Tab indices, the same in every pane.
inline constexpr int TabVariables = 0;
inline constexpr int TabPrimaries = 1;
inline constexpr int TabStatistics = 2;
inline constexpr int TabPlots = 3;
inline constexpr int TabUserVars = 4;
inline constexpr int TabCount = 5;

// Visual modes.
inline constexpr int ModeOnePane = 0;
inline constexpr int ModeStacked = 1;
inline constexpr int ModeSideBySide = 2;
inline constexpr int ModeFourPanes = 3;

// Right and bottom exclusive, in dialog client coordinates.
struct PaneRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PaneRect&) const = default;
};

// The page a tab shows: any index other than the four grids' is the plot.
int PageOfTab(int tab);
bool IsPaneVisible(int mode, int pane);
// A tile button pressed in the mode: its own mode, or back to one pane when
// that mode is on already.
int ToggleVisualMode(int mode, int target);

struct PaneLayout {
    // Empty for a hidden pane.
    std::array<std::optional<PaneRect>, PaneCount> panes;
    // Each page's rectangle; empty when no visible pane selects it.
    std::array<std::optional<PaneRect>, TabCount> pages;

    bool IsPageShown(int page) const { return pages[static_cast<std::size_t>(page)].has_value(); }
};

// When two visible panes select one page, the later pane holds it.
PaneLayout LayoutPanes(int mode, const std::array<int, PaneCount>& tabs, PaneRect area);

// What a resize moves: the pane area grows by the change of the dialog's
// outer size, the time label moves with both, the toolbars and the status
// line below them only down.
struct PanePoint {
    int x = 0;
    int y = 0;
    bool operator==(const PanePoint&) const = default;
};

struct DialogFrame {
    PaneRect area;
    PanePoint timeLabel;
    PanePoint runToolbar;
    PanePoint plotToolbar;
    PanePoint statusLabel;
    // The outer size at the last layout; 0 until first measured.
    int lastWidth = 0;
    int lastHeight = 0;
};

// Nothing moves until the first size is known.
void ResizeFrame(DialogFrame& frame, int width, int height);

}  // namespace debugger
