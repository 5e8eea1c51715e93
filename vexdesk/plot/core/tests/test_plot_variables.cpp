/*
 * Checks how a plot's chosen curves and window state follow its variables when groups are added,
 * removed or resized. Variables share one global numbering: the plot's own come first, then those
 * of its imported plots in list order. Curves, zoom entries, notes and reference marks go by that
 * number, so a change to one group shifts or drops what lies in or after it. The X choices hold
 * one entry per group instead, counted within the group.
 */
#include "vexdesk/plot/core/PlotVariables.h"

#include <gtest/gtest.h>

#include "PlotStateSupport.h"

namespace vexdesk {
namespace {

TEST(PlotVariables, CheckingKeepsTheCurvesInOrderTogglingAppends)
{
    // Checking keeps the list sorted: 3 goes between 1 and 5, 9 to the end, 0 to the front. 5 is
    // already there and must not be entered twice.
    std::vector<unsigned> d{1, 5};
    CheckDependent(d, 3, true);
    CheckDependent(d, 9, true);
    CheckDependent(d, 0, true);
    CheckDependent(d, 5, true);
    EXPECT_EQ(d, (std::vector<unsigned>{0, 1, 3, 5, 9}));
    CheckDependent(d, 1, false);
    EXPECT_EQ(d, (std::vector<unsigned>{0, 3, 5, 9}));
    ToggleDependent(d, 2);
    ToggleDependent(d, 5);
    EXPECT_EQ(d, (std::vector<unsigned>{0, 3, 9, 2}));
}

TEST(PlotVariables, RemovingAnImportedPlotRenumbersTheCurvesAfterIt)
{
    CPlot plot;
    for (int k = 0; k < 4; ++k)
        plot.variables.push_back(std::make_unique<PlotVariable>());
    CPlot* first = test::RampPlot(3).release();
    CPlot* second = test::RampPlot(2).release();
    plot.imported.push_back(std::make_unique<ImportedPlotRef>(true, "/a.o", 0, first));
    plot.imported.push_back(std::make_unique<ImportedPlotRef>(true, "/b.o", 0, second));
    // The own plot has 0..3, first has 4..6 and second 7..8. Removing first drops curves 5 and 6
    // and moves 8 down by 3 to 5. Its entry 2 leaves the X choices, while second's 1 stays as it
    // is.
    std::vector<unsigned> independents{0, 2, 1};
    std::vector<unsigned> dependents{1, 5, 6, 8};
    RemoveImportedPlot(plot, 0, independents, dependents);
    EXPECT_EQ(dependents, (std::vector<unsigned>{1, 5}));
    EXPECT_EQ(independents, (std::vector<unsigned>{0, 1}));
    ASSERT_EQ(plot.imported.size(), 1u);
    EXPECT_EQ(plot.imported[0]->plot, second);
    // One import is left, so index 3 is out of range and must change nothing.
    RemoveImportedPlot(plot, 3, independents, dependents);
    EXPECT_EQ(plot.imported.size(), 1u);
}

TEST(PlotVariables, RemovingAnImportedPlotRenumbersTheWindowStateAtOnce)
{
    // Own variables 0..3, then plot A at 4..6 and plot B at 7..8.
    CPlot plot;
    for (int k = 0; k < 4; ++k)
        plot.variables.push_back(std::make_unique<PlotVariable>());
    plot.imported.push_back(std::make_unique<ImportedPlotRef>(true, "/a.o", 0, test::RampPlot(3).release()));
    plot.imported.push_back(std::make_unique<ImportedPlotRef>(true, "/b.o", 0, test::RampPlot(2).release()));
    PlotViewState state(&plot);
    state.independents = {0, 2, 1};
    state.dependents = {1, 5, 8};
    // A position in dependents, not a variable number: here it means variable 8, which moves to
    // position 1 when curve 5 is dropped.
    state.activeCurve = 2;
    ZoomLevel level;
    for (int k = 0; k < 9; ++k)
        level.push_back({static_cast<double>(k), k + 1.0, k == 5 || k == 8});
    state.zoomLevels = {level, level};
    for (const int curve : {5, 8, 1}) {
        auto note = std::make_unique<PlotNote>();
        note->curve = curve;
        note->text = "on " + std::to_string(curve);
        state.notes.push_back(std::move(note));
    }
    // The note on 8. It survives the removal, yet the edit ends, as the note's position shifts
    // from 1 to 0.
    state.editedNote = 1;
    // Mark 5 goes and mark 8 takes over key 5, so the x of 8.5 below shows that the right one was
    // kept.
    state.referenceMarks = {{1, {0.5, 1.5}}, {5, {5.5, 6.5}}, {8, {8.5, 9.5}}};
    std::vector<unsigned> independents = state.independents;
    std::vector<unsigned> dependents = state.dependents;

    RemoveImportedPlot(plot, 0, independents, dependents, &state);

    // The dialog's copy and the state agree; B's variables are now 4..5.
    EXPECT_EQ(dependents, (std::vector<unsigned>{1, 5}));
    EXPECT_EQ(state.dependents, dependents);
    EXPECT_EQ(state.independents, (std::vector<unsigned>{0, 1}));
    EXPECT_EQ(state.activeCurve, 1);
    for (const ZoomLevel& kept : state.zoomLevels) {
        ASSERT_EQ(kept.size(), 6u);
        EXPECT_EQ(kept[3], level[3]);
        EXPECT_EQ(kept[4], level[7]);
        EXPECT_EQ(kept[5], level[8]);
    }
    ASSERT_EQ(state.notes.size(), 2u);
    EXPECT_EQ(state.notes[0]->text, "on 8");
    EXPECT_EQ(state.notes[0]->curve, 5);
    EXPECT_EQ(state.notes[1]->curve, 1);
    EXPECT_EQ(state.editedNote, -1);
    EXPECT_EQ(state.referenceMarks.size(), 2u);
    EXPECT_EQ(state.referenceMarks.at(5).x, 8.5);
    EXPECT_EQ(state.referenceMarks.at(1).x, 0.5);

    // The active curve's own plot going leaves no curve active.
    RemoveImportedPlot(plot, 0, independents, dependents, &state);
    // B was at 4..5, so curve 5 goes, and with it the active one. The zoom levels are left with
    // the four own entries.
    EXPECT_EQ(state.dependents, (std::vector<unsigned>{1}));
    EXPECT_EQ(state.activeCurve, -1);
    EXPECT_EQ(state.zoomLevels[1].size(), 4u);
}

TEST(PlotVariables, GroupsThatChangeSizeKeepTheChoicesOnTheirVariables)
{
    // Before: own 0..2, group 1 at 3..4, group 2 at 5..8. After: the own
    // plot has a fourth variable and group 1 lost its plot.
    PlotViewState state;
    state.dependents = {1, 4, 8};
    state.activeCurve = 2;
    ZoomLevel level;
    for (int k = 0; k < 9; ++k)
        level.push_back({static_cast<double>(k), k + 1.0, k == 4 || k == 8});
    state.zoomLevels = {level};
    for (const int curve : {4, 6}) {
        auto note = std::make_unique<PlotNote>();
        note->curve = curve;
        state.notes.push_back(std::move(note));
    }
    state.referenceMarks = {{4, {4, 4}}, {8, {8, 8}}};

    // Old sizes, then new ones. Group 2 started at 5 and now starts at 4, so variable 8, the
    // fourth of the group, becomes 4 + 3 = 7 and the note on 6 becomes 5. Curve 4, its note and
    // its mark go with group 1.
    RenumberGroups(state, {3, 2, 4}, {4, 0, 4});

    EXPECT_EQ(state.dependents, (std::vector<unsigned>{1, 7}));
    EXPECT_EQ(state.activeCurve, 1);
    const ZoomLevel& moved = state.zoomLevels[0];
    ASSERT_EQ(moved.size(), 8u);
    EXPECT_EQ(moved[2], level[2]);
    EXPECT_FALSE(moved[3].custom);  // the new own variable: left to the alignment
    EXPECT_EQ(moved[4], level[5]);
    EXPECT_EQ(moved[7], level[8]);
    ASSERT_EQ(state.notes.size(), 1u);
    EXPECT_EQ(state.notes[0]->curve, 5);
    ASSERT_EQ(state.referenceMarks.size(), 1u);
    EXPECT_EQ(state.referenceMarks.begin()->first, 7);

    // Unchanged sizes change nothing.
    RenumberGroups(state, {4, 0, 4}, {4, 0, 4});
    EXPECT_EQ(state.dependents, (std::vector<unsigned>{1, 7}));
}

TEST(PlotVariables, AnImportedPlotAddsItsRangesToEveryZoomLevel)
{
    PlotsPtr plots(new CPlots);
    plots->push_back(test::RampPlot(2).release());
    std::vector<std::unique_ptr<PlotViewState>> states;
    int active = 0;
    SynchronizeStates(states, *plots, active);
    // A second level, so that the import has to extend the older level too.
    PushZoomLevel(*states[0]);
    std::vector<unsigned> independents{0};
    // The 1 is the new plot's X variable and is appended to independents. Its three variables get
    // 2..4, so entry 4 is the last of them.
    AddImportedPlot(*(*plots)[0], std::make_unique<ImportedPlotRef>(true, "/o.o", 0, test::RampPlot(3, 5).release()), 1,
                    independents, states[0].get());
    EXPECT_EQ(independents, (std::vector<unsigned>{0, 1}));
    for (const ZoomLevel& level : states[0]->zoomLevels) {
        ASSERT_EQ(level.size(), 5u);
        EXPECT_EQ(level[4], (RangeEntry{0, 8, false}));
    }
}

}  // namespace
}  // namespace vexdesk
