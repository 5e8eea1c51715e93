/*
 * Holds what a plot's window shows, apart from the data: the chosen variables, the zoom history
 * and the screen rectangles used to find what lies under a point. SynchronizeStates fits the
 * states to the current list of plots and gives every zoom level one range per variable, which the
 * index lookups and zoom edits then rely on. A zoom edit first pushes a copy of the current level
 * and changes the copy, so undo and redo just move zoomIndex. Hit testing reads the stored
 * rectangles and changes nothing.
 */
#include "vexdesk/plot/core/PlotViewState.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>

namespace vexdesk {

namespace {

// An empty entry counts 0 variables, so it keeps its group number but takes up no indices.
int CountOf(const CPlot* plot) { return plot ? static_cast<int>(plot->variables.size()) : 0; }

// The plot of group g (null for an empty entry).
const CPlot* GroupPlot(const CPlot& plot, int group)
{
    if (group == 0)
        return &plot;
    const auto& entry = plot.imported[static_cast<std::size_t>(group - 1)];
    return entry ? entry->plot : nullptr;
}

RangeEntry FullRange(const PlotVariable* variable)
{
    return variable ? RangeEntry{variable->range.min, variable->range.max, false} : RangeEntry{};
}

}  // namespace

// The first variable's name identifies the table when SynchronizeStates matches states to plots;
// an empty key means that it cannot be told yet.
std::string PlotTableKey(const CPlot* plot)
{
    return plot && !plot->variables.empty() && plot->variables.front() ? plot->variables.front()->name
                                                                       : std::string();
}

PlotViewState::PlotViewState(const CPlot* plot) : plot(plot)
{
    if (plot)
        independents.assign(plot->imported.size() + 1, 0);
}

const PlotVariable* PlotViewState::Variable(int index) const
{
    return plot ? plot->VariableAt(index) : nullptr;
}

int PlotViewState::GroupOf(int index) const
{
    if (!plot || index < 0)
        return -1;
    const int groups = static_cast<int>(plot->imported.size()) + 1;
    for (int g = 0; g < groups; ++g) {
        const int count = CountOf(GroupPlot(*plot, g));
        if (index < count)
            return g;
        // What remains is the index counted from the next group's start. With groups of 4 and 3,
        // index 5 becomes 1 and falls in group 1.
        index -= count;
    }
    return -1;
}

int PlotViewState::VariableCount() const
{
    if (!plot)
        return 0;
    int total = 0;
    for (int g = 0; g <= static_cast<int>(plot->imported.size()); ++g)
        total += CountOf(GroupPlot(*plot, g));
    return total;
}

int PlotViewState::XVariableOf(int group) const
{
    if (!plot || group < 0 || group > static_cast<int>(plot->imported.size()) || group >= GroupCount())
        return -1;
    int offset = 0;
    for (int g = 0; g < group; ++g)
        offset += CountOf(GroupPlot(*plot, g));
    const int count = CountOf(GroupPlot(*plot, group));
    // The stored choice is local to the group and the result is global: with 4 own variables,
    // choice 2 in group 1 gives 6. An empty group or a choice past its end gives -1.
    const unsigned x = independents[static_cast<std::size_t>(group)];
    return count == 0 || x >= static_cast<unsigned>(count) ? -1 : offset + static_cast<int>(x);
}

RangeEntry PlotViewState::RangeOf(int index) const
{
    const ZoomLevel& level = CurrentLevel();
    return index >= 0 && static_cast<std::size_t>(index) < level.size() ? level[static_cast<std::size_t>(index)]
                                                                         : RangeEntry{};
}

PlotRange PlotViewState::XRange() const
{
    PlotRange range;
    for (int g = 0; g < GroupCount(); ++g) {
        const int x = XVariableOf(g);
        if (x < 0)
            continue;
        const RangeEntry entry = RangeOf(x);
        IncludeRange(range, {entry.min, entry.max});
    }
    return range;
}

int PlotViewState::DependentPosition(int index) const
{
    const auto it = std::find(dependents.begin(), dependents.end(), static_cast<unsigned>(index));
    // A negative index turns into a huge unsigned value in the search, so it is rejected here
    // whatever was found.
    return index < 0 || it == dependents.end() ? -1 : static_cast<int>(it - dependents.begin());
}

void SynchronizeStates(std::vector<std::unique_ptr<PlotViewState>>& states, const CPlots& plots, int& activePlot)
{
    const int n = static_cast<int>(plots.size());
    // Without plots the upper bound would be -1, below the lower one, which std::clamp does not
    // allow; activePlot is then 0.
    activePlot = std::clamp(activePlot, 0, std::max(n - 1, 0));
    // A state stays with its table. Where a rerun lists another table (a
    // transient added before an AC sweep), the switches and ranges of the
    // old one would not fit it: a log X over a time from 0 draws nothing.
    // The table there takes the state of its own from its old place, else
    // it starts afresh.
    std::vector<std::unique_ptr<PlotViewState>> kept = std::move(states);
    states.clear();
    states.resize(static_cast<std::size_t>(n));
    // A state or a table that tells no independent variable yet (a plot
    // still being filled) stays at its place.
    for (std::size_t i = 0; i < states.size() && i < kept.size(); ++i) {
        const std::string key = PlotTableKey(plots[i]);
        // Moving a state out leaves null in kept, so the passes below see just the states that
        // lost their place.
        if (kept[i] && (kept[i]->table.empty() || key.empty() || kept[i]->table == key))
            states[i] = std::move(kept[i]);
    }
    // States of equal key queue in their old order, and each is handed out once. When tables A, B
    // become X, A, B, no place matches: X gets a new state, and A and B take theirs from places 0
    // and 1.
    std::unordered_map<std::string, std::deque<std::size_t>> moved;
    for (std::size_t j = 0; j < kept.size(); ++j)
        if (kept[j])
            moved[kept[j]->table].push_back(j);
    for (int i = 0; i < n; ++i) {
        const CPlot* plot = plots[static_cast<std::size_t>(i)];
        std::unique_ptr<PlotViewState>& slot = states[static_cast<std::size_t>(i)];
        if (!slot) {
            const auto found = moved.find(PlotTableKey(plot));
            if (found != moved.end() && !found->second.empty()) {
                slot = std::move(kept[found->second.front()]);
                found->second.pop_front();
            } else {
                slot = std::make_unique<PlotViewState>(plot);
            }
        }
        PlotViewState& s = *slot;
        // A kept state may still point to an earlier plot object, and the counts and lookups below
        // read through this pointer.
        s.plot = plot;
        // An empty key leaves the old name, so the state can still be matched once the table is
        // filled.
        if (const std::string key = PlotTableKey(plot); !key.empty())
            s.table = key;
        const int total = s.VariableCount();

        s.independents.resize(plot->imported.size() + 1, 0);
        for (std::size_t g = 0; g < s.independents.size(); ++g) {
            const int count = CountOf(GroupPlot(*plot, static_cast<int>(g)));
            s.independents[g] = static_cast<unsigned>(std::min(static_cast<int>(s.independents[g]), count - 1));
        }

        std::erase_if(s.dependents, [total](unsigned v) { return v >= static_cast<unsigned>(total); });
        if (s.activeCurve >= static_cast<int>(s.dependents.size()))
            s.activeCurve = -1;

        for (ZoomLevel& level : s.zoomLevels) {
            if (static_cast<int>(level.size()) > total)
                level.resize(static_cast<std::size_t>(total));
            for (int k = 0; k < total; ++k) {
                const RangeEntry full = FullRange(s.Variable(k));
                if (k < static_cast<int>(level.size())) {
                    // A range set by a zoom survives new data, while a full range follows it.
                    if (!level[static_cast<std::size_t>(k)].custom)
                        level[static_cast<std::size_t>(k)] = full;
                } else {
                    level.push_back(full);
                }
            }
        }
        s.zoomIndex = std::clamp(s.zoomIndex, 0, static_cast<int>(s.zoomLevels.size()) - 1);
    }
}

void PushZoomLevel(PlotViewState& state)
{
    // Levels beyond the current one, kept for redo, are dropped. At index 1 of 4 levels, 2 remain,
    // the copy makes 3 and the index becomes 2.
    state.zoomLevels.resize(static_cast<std::size_t>(state.zoomIndex) + 1);
    state.zoomLevels.push_back(state.zoomLevels.back());
    ++state.zoomIndex;
}

void SetXRange(PlotViewState& state, const PlotRange& range)
{
    for (int g = 0; g < state.GroupCount(); ++g) {
        const int x = state.XVariableOf(g);
        if (x >= 0)
            SetVariableRange(state, x, range, true);
    }
}

// Overwrites the current level in place, so a caller that wants the change undoable pushes a level
// first.
void SetVariableRange(PlotViewState& state, int index, const PlotRange& range, bool custom)
{
    ZoomLevel& level = state.CurrentLevel();
    if (index < 0 || static_cast<std::size_t>(index) >= level.size())
        return;
    level[static_cast<std::size_t>(index)] = {range.min, range.max, custom};
}

void FullView(PlotViewState& state)
{
    PushZoomLevel(state);
    ZoomLevel& level = state.CurrentLevel();
    for (std::size_t k = 0; k < level.size(); ++k)
        level[k] = FullRange(state.Variable(static_cast<int>(k)));
}

bool UndoZoom(PlotViewState& state)
{
    if (state.zoomIndex <= 0)
        return false;
    --state.zoomIndex;
    return true;
}

bool RedoZoom(PlotViewState& state)
{
    if (state.zoomIndex >= static_cast<int>(state.zoomLevels.size()) - 1)
        return false;
    ++state.zoomIndex;
    return true;
}

bool ApplyZoomDrag(PlotViewState& state, gdc::Point anchor, gdc::Point p)
{
    // Refusals come before the push, so a rejected drag adds no undo step. A drag without width or
    // height is one.
    if (p.x == anchor.x || p.y == anchor.y || state.curveAreaRects.empty() || state.dependents.empty())
        return false;
    int c = state.activeCurve < 0 ? 0 : state.activeCurve;
    if (c >= static_cast<int>(state.curveAreaRects.size()) || c >= static_cast<int>(state.yAxes.size()))
        c = 0;
    if (state.yAxes.empty())
        return false;
    PushZoomLevel(state);
    const gdc::Rect r = state.curveAreaRects[static_cast<std::size_t>(c)];
    // The right edge is exclusive, hence right - 1. The max keeps the bounds ordered for
    // std::clamp when the area is empty.
    const auto clampX = [&r](int x) { return std::clamp(x, r.left, std::max(r.left, r.right - 1)); };
    const auto clampY = [&r](int y) { return std::clamp(y, r.top, std::max(r.top, r.bottom - 1)); };
    gdc::Point a{clampX(anchor.x), clampY(anchor.y)};
    gdc::Point b{clampX(p.x), clampY(p.y)};
    if (a.x > b.x)
        std::swap(a.x, b.x);
    if (a.y > b.y)
        std::swap(a.y, b.y);

    // The axes still describe the view that was dragged over, as pushing a level does not touch
    // them.
    SetXRange(state, {state.xAxis.ToValue(r.left, r.right, a.x), state.xAxis.ToValue(r.left, r.right, b.x)});
    const int curves = static_cast<int>(std::min(state.dependents.size(), state.yAxes.size()));
    for (int i = 0; i < curves; ++i) {
        // With multiple Y only the chosen curve's axis is zoomed; otherwise each curve converts
        // the same pixel rows through its own axis.
        if (state.multipleY && i != c)
            continue;
        const AxisScale& y = state.yAxes[static_cast<std::size_t>(i)];
        // Rows count downward, so the lower edge b.y gives the minimum: for rows 20 to 80, row 80
        // is the minimum and row 20 the maximum.
        SetVariableRange(state, static_cast<int>(state.dependents[static_cast<std::size_t>(i)]),
                         {y.ToValue(r.top, r.bottom, b.y), y.ToValue(r.top, r.bottom, a.y)}, true);
    }
    return true;
}

bool RectContains(const gdc::Rect& r, gdc::Point p)
{
    // Right and bottom are exclusive, so adjoining rectangles never both match and an empty one
    // matches nothing.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

PlotHit HitTest(const PlotViewState& s, gdc::Point p, const NoteRectFunction& noteRect)
{
    // The first match wins, so a note lying over a curve area is hit before it. Notes of curves
    // that are not drawn are passed over.
    if (noteRect)
        for (std::size_t i = 0; i < s.notes.size(); ++i)
            if (s.DependentPosition(s.notes[i]->curve) >= 0 && RectContains(noteRect(*s.notes[i]), p))
                return {HitNote, static_cast<int>(i)};
    if (RectContains(s.titleRect, p))
        return {HitTitle, -1};
    if (RectContains(s.xLabelRect, p))
        return {HitXLabels, -1};
    if (RectContains(s.xTitleRect, p))
        return {HitXTitle, -1};
    if (RectContains(s.xExponentRect, p))
        return {HitXExponent, -1};

    // A rectangle list may be shorter than the list of curves; a missing entry is no hit.
    const auto in = [&p](const std::vector<gdc::Rect>& rects, std::size_t i) {
        return i < rects.size() && RectContains(rects[i], p);
    };
    const std::size_t n = s.dependents.size();
    if (s.multipleY) {
        for (std::size_t i = 0; i < n; ++i) {
            const int index = static_cast<int>(i);
            if (in(s.curveAreaRects, i))
                return {HitCurveArea, index};
            if (in(s.yLabelRects, i))
                return {HitYLabels, index};
            if (in(s.yExponentRects, i))
                return {HitYExponent, index};
            if (in(s.legendRects, i))
                return {HitLegend, index};
        }
        return {};
    }
    // The shared area belongs to no single curve, hence -1.
    if (n > 0 && in(s.curveAreaRects, 0))
        return {HitCurveArea, -1};
    if (!s.commonY || n == 0) {
        for (std::size_t i = 0; i < n; ++i) {
            const int index = static_cast<int>(i);
            if (in(s.yLabelRects, i))
                return {HitYLabels, index};
            if (in(s.yExponentRects, i))
                return {HitYExponent, index};
            if (in(s.tagRects, i))
                return {HitCurveTag, index};
        }
    } else {
        // A common Y axis keeps its rectangles in slot 0 and, like the shared area, reports -1.
        if (in(s.yLabelRects, 0))
            return {HitYLabels, -1};
        if (in(s.yExponentRects, 0))
            return {HitYExponent, -1};
    }
    for (std::size_t i = 0; i < s.legendRects.size(); ++i)
        if (RectContains(s.legendRects[i], p))
            return {HitLegend, static_cast<int>(i)};
    return {};
}

}  // namespace vexdesk
