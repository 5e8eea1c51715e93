#include <gtest/gtest.h>

#include "PlotStateSupport.h"
#include "vexdesk/plot/core/PlotViewState.h"

namespace vexdesk {
namespace {

using test::MakePlot;

class PlotStates : public ::testing::Test {
protected:
    CPlots plots;  // owns its plots
    std::vector<std::unique_ptr<PlotViewState>> states;
    int active = 0;

    void Add(std::unique_ptr<CPlot> plot) { plots.push_back(plot.release()); }
    void Sync() { SynchronizeStates(states, plots, active); }
};

TEST_F(PlotStates, NewStatesTakeTheDefaultsAndTheFullRanges)
{
    Add(MakePlot("A", {{"t", {0, 1, 2}}, {"a", {-1, 4, 2}}, {"b", {5, 6, 7}}}));
    Add(MakePlot("B", {{"t", {0, 1}}, {"c", {1, 1}}}));
    active = -3;
    Sync();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(active, 0);
    const PlotViewState& s = *states[0];
    EXPECT_EQ(s.plot, plots[0]);
    EXPECT_EQ(s.independents, std::vector<unsigned>{0});
    EXPECT_EQ(s.dependents, std::vector<unsigned>{1});
    EXPECT_TRUE(s.grid);
    EXPECT_EQ(s.activeCurve, 0);
    ASSERT_EQ(s.zoomLevels.size(), 1u);
    EXPECT_EQ(s.CurrentLevel(), (ZoomLevel{{0, 2, false}, {-1, 4, false}, {5, 7, false}}));
    active = 7;
    Sync();
    EXPECT_EQ(active, 1);
}

TEST_F(PlotStates, AReloadKeepsSettingsAndCustomRangesOfWhatStillExists)
{
    Add(MakePlot("A", {{"t", {0, 1, 2}}, {"a", {0, 1, 2}}, {"b", {0, 5, 9}}, {"c", {3, 3, 3}}}));
    Add(MakePlot("B", {{"t", {0, 1}}}));
    Sync();
    PlotViewState& s = *states[0];
    s.dependents = {3, 1, 2};
    s.activeCurve = 2;
    s.logX = true;
    PushZoomLevel(s);
    SetVariableRange(s, 1, {0.5, 1.5}, true);

    // The listing now has fewer variables, other values and one plot.
    plots.clear();
    Add(MakePlot("A", {{"t", {0, 10}}, {"a", {-5, 5}}, {"b", {1, 2}}}));
    Sync();
    ASSERT_EQ(states.size(), 1u);
    PlotViewState& after = *states[0];
    EXPECT_EQ(after.dependents, (std::vector<unsigned>{1, 2}));
    EXPECT_EQ(after.activeCurve, -1);
    EXPECT_TRUE(after.logX);
    ASSERT_EQ(after.zoomLevels.size(), 2u);
    EXPECT_EQ(after.zoomIndex, 1);
    EXPECT_EQ(after.CurrentLevel(), (ZoomLevel{{0, 10, false}, {0.5, 1.5, true}, {1, 2, false}}));
    EXPECT_EQ(after.zoomLevels[0][1], (RangeEntry{-5, 5, false}));
}

// A rerun that lists a transient's table where the AC sweep's was: the
// sweep's log X and ranges do not carry over to the time axis (which a log
// axis cannot show from 0); the sweep's state goes with its table.
TEST_F(PlotStates, AStateStaysWithItsTableWhenAnotherTakesItsPlace)
{
    Add(MakePlot("P", {{"FREQ [Hz]", {10, 100, 1000}}, {"MOD.out", {1, 0.5, 0.1}}}));
    Sync();
    states[0]->logX = true;
    SetXRange(*states[0], {100, 1000});
    states[0]->notes.push_back(std::make_unique<PlotNote>());

    plots.clear();
    Add(MakePlot("P", {{"TIME [s]", {0, 1e-3}}, {"V.C1", {0, 1}}}));
    Add(MakePlot("P", {{"FREQ [Hz]", {10, 100, 1000}}, {"MOD.out", {1, 0.5, 0.1}}}));
    Sync();
    ASSERT_EQ(states.size(), 2u);
    const PlotViewState& time = *states[0];
    EXPECT_EQ(time.plot, plots[0]);
    EXPECT_FALSE(time.logX);
    EXPECT_TRUE(time.notes.empty());
    EXPECT_EQ(time.CurrentLevel()[0], (RangeEntry{0, 1e-3, false}));
    const PlotViewState& sweep = *states[1];
    EXPECT_EQ(sweep.plot, plots[1]);
    EXPECT_TRUE(sweep.logX);
    EXPECT_EQ(sweep.notes.size(), 1u);
    EXPECT_EQ(sweep.CurrentLevel()[0], (RangeEntry{100, 1000, true}));

    // The transient removed again: the sweep's state comes back to the
    // first place, and nothing is left of the transient's.
    plots.clear();
    Add(MakePlot("P", {{"FREQ [Hz]", {10, 100, 1000}}, {"MOD.out", {1, 0.5, 0.1}}}));
    Sync();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_TRUE(states[0]->logX);
    EXPECT_EQ(states[0]->notes.size(), 1u);

    // A table that tells no independent variable yet (one being filled)
    // keeps the state at its place, and is known by the state afterwards.
    plots.clear();
    Add(MakePlot("P", {}));
    Sync();
    EXPECT_TRUE(states[0]->logX);
    plots.clear();
    Add(MakePlot("P", {{"FREQ [Hz]", {10, 100}}, {"MOD.out", {1, 0.5}}}));
    Sync();
    EXPECT_TRUE(states[0]->logX);
}

TEST_F(PlotStates, ImportedPlotsContinueTheGlobalIndex)
{
    Add(MakePlot("A", {{"t", {0, 1}}, {"a", {0, 1}}}));
    Add(MakePlot("B", {{"s", {5, 9}}, {"b", {0, 1}}, {"c", {0, 1}}}));
    plots[0]->imported.push_back(std::make_unique<ImportedPlotRef>(false, "x.o", 1, plots[1]));
    plots[0]->imported.push_back(nullptr);
    Sync();
    PlotViewState& s = *states[0];
    EXPECT_EQ(s.VariableCount(), 5);
    EXPECT_EQ(s.independents.size(), 3u);
    EXPECT_EQ(s.GroupOf(3), 1);
    EXPECT_EQ(s.XVariableOf(1), 2);
    EXPECT_EQ(s.XVariableOf(2), -1);
    s.independents[1] = 7;  // clamped by the next synchronisation
    Sync();
    EXPECT_EQ(s.independents[1], 2u);
    // The X range spans the X variables of every group.
    EXPECT_EQ(s.XRange().min, 0);
    EXPECT_EQ(s.XRange().max, 1);
    s.independents[1] = 0;
    EXPECT_EQ(s.XRange().max, 9);
    SetXRange(s, {2, 3});
    EXPECT_TRUE(s.RangeOf(0).custom);
    EXPECT_TRUE(s.RangeOf(2).custom);
    EXPECT_FALSE(s.RangeOf(1).custom);
}

TEST_F(PlotStates, ZoomHistoryUndoRedoAndFullView)
{
    Add(MakePlot("A", {{"t", {0, 10}}, {"a", {0, 1}}}));
    Sync();
    PlotViewState& s = *states[0];
    EXPECT_FALSE(UndoZoom(s));
    EXPECT_FALSE(RedoZoom(s));
    PushZoomLevel(s);
    SetXRange(s, {2, 4});
    PushZoomLevel(s);
    SetXRange(s, {3, 4});
    EXPECT_EQ(s.zoomLevels.size(), 3u);
    EXPECT_TRUE(UndoZoom(s));
    EXPECT_TRUE(UndoZoom(s));
    EXPECT_FALSE(UndoZoom(s));
    EXPECT_EQ(s.RangeOf(0), (RangeEntry{0, 10, false}));
    EXPECT_TRUE(RedoZoom(s));
    EXPECT_EQ(s.RangeOf(0), (RangeEntry{2, 4, true}));
    // Zooming after an undo loses what redo would have reached.
    PushZoomLevel(s);
    SetXRange(s, {2, 3});
    EXPECT_EQ(s.zoomLevels.size(), 3u);
    EXPECT_FALSE(RedoZoom(s));
    FullView(s);
    EXPECT_EQ(s.zoomLevels.size(), 4u);
    EXPECT_EQ(s.zoomIndex, 3);
    EXPECT_EQ(s.CurrentLevel(), (ZoomLevel{{0, 10, false}, {0, 1, false}}));
}

// A state laid out by hand: two curves in one area 100..1100 × 0..500,
// X 0..10, Y 0..5 for both.
PlotViewState LaidOut(const CPlot* plot)
{
    PlotViewState s(plot);
    s.dependents = {1, 2};
    s.zoomLevels = {ZoomLevel{{0, 10, false}, {0, 5, false}, {0, 5, false}}};
    s.curveAreaRects = {{100, 0, 1100, 500}, {100, 0, 1100, 500}};
    s.xAxis.min = 0, s.xAxis.max = 10;
    AxisScale y;
    y.min = 0, y.max = 5, y.ascending = false;
    s.yAxes = {y, y};
    return s;
}

TEST_F(PlotStates, AZoomDragNarrowsXAndTheYRanges)
{
    Add(MakePlot("A", {{"t", {0, 10}}, {"a", {0, 5}}, {"b", {0, 5}}}));
    PlotViewState s = LaidOut(plots[0]);
    ASSERT_TRUE(ApplyZoomDrag(s, {600, 400}, {350, 100}));
    EXPECT_EQ(s.zoomIndex, 1);
    EXPECT_EQ(s.RangeOf(0), (RangeEntry{2.5, 5, true}));
    EXPECT_EQ(s.RangeOf(1), (RangeEntry{1, 4, true}));
    EXPECT_EQ(s.RangeOf(2), (RangeEntry{1, 4, true}));

    // Beyond the area the drag stops at its last pixel.
    s = LaidOut(plots[0]);
    ASSERT_TRUE(ApplyZoomDrag(s, {600, 400}, {5000, 100}));
    EXPECT_EQ(s.RangeOf(0).max, 9.99);

    // A drag in one direction only does not zoom.
    s = LaidOut(plots[0]);
    EXPECT_FALSE(ApplyZoomDrag(s, {600, 400}, {700, 400}));
    EXPECT_FALSE(ApplyZoomDrag(s, {600, 400}, {600, 100}));
    EXPECT_EQ(s.zoomLevels.size(), 1u);

    // With Multiple Y only the active curve's Y range changes.
    s = LaidOut(plots[0]);
    s.multipleY = true;
    s.activeCurve = 1;
    ASSERT_TRUE(ApplyZoomDrag(s, {600, 400}, {350, 100}));
    EXPECT_EQ(s.RangeOf(1), (RangeEntry{0, 5, false}));
    EXPECT_EQ(s.RangeOf(2), (RangeEntry{1, 4, true}));
}

TEST_F(PlotStates, HitTestOrder)
{
    Add(MakePlot("A", {{"t", {0, 10}}, {"a", {0, 5}}, {"b", {0, 5}}}));
    PlotViewState s = LaidOut(plots[0]);
    s.titleRect = {100, -20, 1100, 0};
    s.xLabelRect = {100, 510, 1100, 530};
    s.xTitleRect = {100, 530, 1100, 550};
    s.xExponentRect = {100, 500, 1100, 510};
    s.yLabelRects = {{0, 0, 50, 500}, {50, 0, 100, 500}};
    s.yExponentRects = {{0, -20, 50, 0}, {50, -20, 100, 0}};
    s.tagRects = {{0, 530, 50, 550}, {50, 530, 100, 550}};
    s.legendRects = {{0, 560, 100, 580}, {100, 560, 200, 580}};
    auto note = std::make_unique<PlotNote>();
    note->curve = 2;
    s.notes.push_back(std::move(note));
    const NoteRectFunction noteRect = [](const PlotNote&) { return gdc::Rect{400, 200, 500, 220}; };

    const struct {
        gdc::Point p;
        bool notes;
        PlotHit hit;
    } rows[] = {
        {{450, 210}, true, {HitNote, 0}},    {{450, 210}, false, {HitCurveArea, -1}},
        {{500, -10}, false, {HitTitle, -1}}, {{500, 520}, false, {HitXLabels, -1}},
        {{500, 540}, false, {HitXTitle, -1}}, {{500, 505}, false, {HitXExponent, -1}},
        {{60, 100}, false, {HitYLabels, 1}}, {{10, -10}, false, {HitYExponent, 0}},
        {{60, 540}, false, {HitCurveTag, 1}}, {{150, 570}, false, {HitLegend, 1}},
        {{1100, 100}, false, {HitNone, -1}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(HitTest(s, row.p, row.notes ? noteRect : NoteRectFunction{}), row.hit) << row.p.x << "," << row.p.y;

    // A note of a curve not drawn is not there.
    s.dependents = {1};
    EXPECT_EQ(HitTest(s, {450, 210}, noteRect), (PlotHit{HitCurveArea, -1}));

    // Common Y: only the common column, no tags.
    s.dependents = {1, 2};
    s.commonY = true;
    EXPECT_EQ(HitTest(s, {10, 100}), (PlotHit{HitYLabels, -1}));
    EXPECT_EQ(HitTest(s, {60, 100}), (PlotHit{HitNone, -1}));
    EXPECT_EQ(HitTest(s, {60, 540}), (PlotHit{HitNone, -1}));

    // Multiple Y: each band in turn.
    s.commonY = false;
    s.multipleY = true;
    s.curveAreaRects = {{100, 0, 1100, 250}, {100, 250, 1100, 500}};
    EXPECT_EQ(HitTest(s, {500, 300}), (PlotHit{HitCurveArea, 1}));
    EXPECT_EQ(HitTest(s, {60, 100}), (PlotHit{HitYLabels, 1}));
}

}  // namespace
}  // namespace vexdesk
