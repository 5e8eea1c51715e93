// The panes' rectangles and the pages they show, per mode and tab choice,
// and what a resize moves.

#include "debugger/core/PaneLayout.h"

#include <gtest/gtest.h>

namespace {

using namespace debugger;

// Left, top, right and bottom. Width 301 and height 201 are both odd, so a layout that gave the
// spare pixel to the wrong half would be caught.
const PaneRect Area{10, 10, 311, 211};

// The splits lie at x = 10 + 301 / 2 = 160 and y = 10 + 201 / 2 = 110, and neighbours share that
// coordinate. Four panes are numbered down the columns: pane 1 is the lower left and pane 2 the
// upper right, whereas side by side pane 1 is the right half.
TEST(PaneLayout, PanesPerMode)
{
    struct Case {
        int mode;
        std::array<std::optional<PaneRect>, PaneCount> panes;
    };
    // Halves by integer division: 301 wide gives 150 and 151.
    const Case cases[] = {
        {ModeOnePane, {Area, std::nullopt, std::nullopt, std::nullopt}},
        {ModeStacked, {PaneRect{10, 10, 311, 110}, PaneRect{10, 110, 311, 211}, std::nullopt, std::nullopt}},
        {ModeSideBySide, {PaneRect{10, 10, 160, 211}, PaneRect{160, 10, 311, 211}, std::nullopt, std::nullopt}},
        {ModeFourPanes,
         {PaneRect{10, 10, 160, 110}, PaneRect{10, 110, 160, 211}, PaneRect{160, 10, 311, 110},
          PaneRect{160, 110, 311, 211}}},
    };
    for (const Case& c : cases) {
        const PaneLayout layout = LayoutPanes(c.mode, {0, 1, 2, 4}, Area);
        EXPECT_EQ(layout.panes, c.panes) << "mode " << c.mode;
        // A rectangle and IsPaneVisible have to agree for each pane, as both answer the same
        // question separately.
        for (int pane = 0; pane < PaneCount; ++pane)
            EXPECT_EQ(layout.panes[static_cast<std::size_t>(pane)].has_value(), IsPaneVisible(c.mode, pane));
    }
}

TEST(PaneLayout, ShownPagesFollowVisiblePanes)
{
    struct Case {
        int mode;
        std::array<int, PaneCount> tabs;
        std::array<bool, TabCount> shown;  // Variables, Primaries, Statistics, Plots, User Vars
    };
    // tabs holds one page number per pane. Stacked uses the first two, so {0, 3, 2, 4} shows pages
    // 0 and 3 only. An invalid 9 gives page 3 here, whereas ClampIndex would make it 4, so
    // clamping beforehand changes the page shown.
    const Case cases[] = {
        // A page chosen only in a hidden pane stays hidden.
        {ModeOnePane, {0, 3, 2, 4}, {true, false, false, false, false}},
        {ModeStacked, {0, 3, 2, 4}, {true, false, false, true, false}},
        {ModeSideBySide, {4, 1, 2, 3}, {false, true, false, false, true}},
        {ModeFourPanes, {0, 1, 2, 4}, {true, true, true, false, true}},
        // Out-of-range tabs show the plot.
        {ModeOnePane, {9, 0, 0, 0}, {false, false, false, true, false}},
        {ModeFourPanes, {1, 1, 1, 1}, {false, true, false, false, false}},
    };
    for (const Case& c : cases) {
        const PaneLayout layout = LayoutPanes(c.mode, c.tabs, Area);
        for (int page = 0; page < TabCount; ++page)
            EXPECT_EQ(layout.IsPageShown(page), c.shown[static_cast<std::size_t>(page)])
                << "mode " << c.mode << " page " << page;
    }
}

TEST(PaneLayout, SamePageInTwoPanesGoesToTheLaterOne)
{
    const PaneLayout layout = LayoutPanes(ModeStacked, {2, 2, 0, 0}, Area);
    // Pane 1's rectangle, shrunk by 6 and lowered below the tabs.
    EXPECT_EQ(layout.pages[TabStatistics], (PaneRect{16, 136, 305, 205}));
    // Page 3 is chosen in panes 0 and 2, page 0 in panes 1 and 3. A page has a single rectangle,
    // so both end up in the right column and the left panes show none. Plots get the top 10 + 6 +
    // 20 = 36, the 20 being the height left for the tabs.
    const PaneLayout four = LayoutPanes(ModeFourPanes, {3, 0, 3, 0}, Area);
    EXPECT_EQ(four.pages[TabPlots], (PaneRect{166, 36, 305, 104}));
    EXPECT_EQ(four.pages[TabVariables], (PaneRect{166, 136, 305, 205}));
}

TEST(PaneLayout, TileButtonsToggleBackToOnePane)
{
    struct Case {
        int mode;
        int target;
        int result;
    };
    // Choosing the current mode again leads back to one pane; choosing another tiled mode switches
    // to it directly.
    const Case cases[] = {
        {ModeOnePane, ModeSideBySide, ModeSideBySide}, {ModeSideBySide, ModeSideBySide, ModeOnePane},
        {ModeSideBySide, ModeStacked, ModeStacked},    {ModeStacked, ModeStacked, ModeOnePane},
        {ModeStacked, ModeFourPanes, ModeFourPanes},   {ModeFourPanes, ModeFourPanes, ModeOnePane},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToggleVisualMode(c.mode, c.target), c.result) << c.mode << " " << c.target;
}

TEST(PaneLayout, ResizeGrowsTheAreaAndMovesLabelAndToolbars)
{
    // The positions are set before the first measure, which makes them the ones belonging to 640
    // by 400.
    DialogFrame frame;
    frame.area = Area;
    frame.timeLabel = {300, 260};
    frame.runToolbar = {8, 260};
    frame.plotToolbar = {180, 260};
    frame.statusLabel = {8, 280};
    // The first measure only records the size.
    ResizeFrame(frame, 640, 400);
    // Without an earlier size there is no difference to apply; taking it as growth from zero would
    // push everything off by the whole window.
    EXPECT_EQ(frame.area, Area);
    // The window grows by 60 and 30. The area keeps its upper left corner and takes both on its
    // right and bottom edges; the time label moves by both, the toolbars and the status label only
    // down.
    ResizeFrame(frame, 700, 430);
    EXPECT_EQ(frame.area, (PaneRect{10, 10, 371, 241}));
    EXPECT_EQ(frame.timeLabel, (PanePoint{360, 290}));
    EXPECT_EQ(frame.runToolbar, (PanePoint{8, 290}));
    EXPECT_EQ(frame.plotToolbar, (PanePoint{180, 290}));
    EXPECT_EQ(frame.statusLabel, (PanePoint{8, 310}));
    // Smaller again: everything returns.
    ResizeFrame(frame, 640, 400);
    // Going back to the first size restores the first coordinates exactly, so repeated resizing
    // doesn't let the controls drift.
    EXPECT_EQ(frame.area, Area);
    EXPECT_EQ(frame.timeLabel, (PanePoint{300, 260}));
    EXPECT_EQ(frame.runToolbar, (PanePoint{8, 260}));
    EXPECT_EQ(frame.statusLabel, (PanePoint{8, 280}));
}

}  // namespace
