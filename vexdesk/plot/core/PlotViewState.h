#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdc/GdcTypes.h"
#include "vexdesk/plot/core/PlotAxis.h"
#include "vexdesk/plot/core/PlotStyle.h"
#include "vexdesk/plot/core/Plots.h"

// What a plot window keeps of each plot: the variables drawn, the display
// switches, the zoom history, the notes and the geometry of the last drawing.

namespace vexdesk {

struct RangeEntry {
    double min = 1e100;
    double max = -1e100;
    bool custom = false;
    friend bool operator==(const RangeEntry&, const RangeEntry&) = default;
};

// One entry per global variable index.
using ZoomLevel = std::vector<RangeEntry>;

struct PlotNote {
    // Rich text (GDC.h's markup).
    std::string text;
    std::string face;
    int size = 0;
    // 0..8: column anchor mod 3 (left, centre, right), row anchor div 3 (top, middle, bottom).
    int anchor = 0;
    // Global variable index of its curve.
    int curve = 0;
    double x = 0;
    double y = 0;
};

enum PlotHitCode {
    HitNone = -1,
    HitTitle = 0,
    HitNote = 1,
    HitXLabels = 2,
    HitXTitle = 3,
    HitXExponent = 4,
    HitYLabels = 5,
    HitLegend = 6,
    HitYExponent = 7,
    HitCurveTag = 8,
    HitCurveArea = 9,
};

struct PlotHit {
    PlotHitCode code = HitNone;
    int index = -1;
    friend bool operator==(const PlotHit&, const PlotHit&) = default;
};

struct PlotViewState {
    explicit PlotViewState(const CPlot* plot = nullptr);

    const CPlot* plot = nullptr;
    // The table the state was last brought in line with (PlotTableKey);
    // empty until then.
    std::string table;
    std::vector<unsigned> independents{0};
    std::vector<unsigned> dependents{1};
    bool grid = true;
    bool discreteX = false;
    bool logX = false;
    bool showMarks = false;
    int markOccurrence = 1;
    bool zeroOffsetY = false;
    bool commonY = false;
    bool multipleY = false;
    int activeCurve = 0;
    gdc::Rect clientRect;
    PlotProperties properties = DisplayPlotProperties();
    std::vector<std::unique_ptr<PlotNote>> notes;
    int editedNote = -1;
    bool showTitle = true;
    bool showLegend = true;
    std::map<int, gdc::PointD> referenceMarks;

    gdc::Rect titleRect;
    gdc::Rect xLabelRect;
    gdc::Rect xTitleRect;
    gdc::Rect xExponentRect;
    std::vector<gdc::Rect> curveAreaRects;
    std::vector<gdc::Rect> yLabelRects;
    std::vector<gdc::Rect> tagRects;
    std::vector<gdc::Rect> yExponentRects;
    std::vector<gdc::Rect> legendRects;
    AxisScale xAxis;
    std::vector<AxisScale> yAxes;

    std::vector<ZoomLevel> zoomLevels{ZoomLevel{}};
    int zoomIndex = 0;

    // The global variable index's variable (null past the end), its group
    // (0 the plot, j+1 imported plot j) and the count of all of them.
    const PlotVariable* Variable(int index) const;
    int GroupOf(int index) const;
    int VariableCount() const;
    // The global index of group g's X variable; -1 when the group is empty.
    int XVariableOf(int group) const;
    int GroupCount() const { return static_cast<int>(independents.size()); }

    const ZoomLevel& CurrentLevel() const { return zoomLevels[static_cast<std::size_t>(zoomIndex)]; }
    ZoomLevel& CurrentLevel() { return zoomLevels[static_cast<std::size_t>(zoomIndex)]; }
    // The current level's entry; the empty entry past its end.
    RangeEntry RangeOf(int index) const;
    // The union of the X variables' entries.
    PlotRange XRange() const;
    // Position in dependents of a global index; -1 when it is not drawn.
    int DependentPosition(int index) const;
};

// What tells one table of a listing from another across reruns: the name
// of its independent variable (time, frequency, a swept parameter).
std::string PlotTableKey(const CPlot* plot);

// Brings the states in line with the plots: a state per plot (new ones with
// the defaults), X variables and curves that still exist, zoom levels
// following the variables' full ranges where they are not custom. A state
// stays with its table: where a table of another independent variable now
// stands, that table's state comes from its old place, or a new one.
void SynchronizeStates(std::vector<std::unique_ptr<PlotViewState>>& states, const CPlots& plots, int& activePlot);

// The zoom history: a drag or Full View pushes a copy of the current level
// (losing what redo would have reached); undo and redo only move the index.
void PushZoomLevel(PlotViewState& state);
void SetXRange(PlotViewState& state, const PlotRange& range);
void SetVariableRange(PlotViewState& state, int index, const PlotRange& range, bool custom);
void FullView(PlotViewState& state);
bool UndoZoom(PlotViewState& state);
bool RedoZoom(PlotViewState& state);

// Ends a zoom drag from anchor to p on the active curve's area; false when
// the drag did not move in both directions (nothing changed).
bool ApplyZoomDrag(PlotViewState& state, gdc::Point anchor, gdc::Point p);

// Left and top edges inside, right and bottom outside.
bool RectContains(const gdc::Rect& r, gdc::Point p);
// noteRect gives a note's rectangle on the screen; without one the notes
// are skipped.
using NoteRectFunction = std::function<gdc::Rect(const PlotNote&)>;
PlotHit HitTest(const PlotViewState& state, gdc::Point p, const NoteRectFunction& noteRect = {});

}  // namespace vexdesk
