/*
 * Turns the coded text of notes into runs of one format and back, and places notes on the curves
 * of a plot. Decoding and encoding both carry a current format that the codes toggle, so non-empty
 * merged runs survive being encoded and decoded. A note's place is kept in axis values, not
 * pixels. Clamping and dragging get the axis and area of the note's curve from NoteYAxis, and
 * leave the place alone when there is no area.
 */
#include "vexdesk/plot/core/PlotNotes.h"

#include "vexdesk/plot/core/PlotTracing.h"

#include <algorithm>

namespace vexdesk {

// A code only changes the format; a run begins when a character arrives whose format differs from
// the last run's. Codes that cancel out leave no trace: "a\b\bb" gives the single run "ab".
std::vector<NoteRun> DecodeNoteText(std::string_view text)
{
    std::vector<NoteRun> runs;
    NoteFormat format;
    const auto add = [&runs, &format](char c) {
        if (runs.empty() || runs.back().format != format)
            runs.push_back({{}, format});
        runs.back().text += c;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            add(text[i]);
            continue;
        }
        // Steps onto the code character, so that the loop's own increment then passes it.
        if (++i >= text.size())
            break;
        switch (text[i]) {
        case '\\': add('\\'); break;
        case 'b': format.bold = !format.bold; break;
        case 'i': format.italic = !format.italic; break;
        case 'u': format.underline = !format.underline; break;
        case '^': format.shift = format.shift == NoteShift::Super ? NoteShift::None : NoteShift::Super; break;
        case '_': format.shift = format.shift == NoteShift::Sub ? NoteShift::None : NoteShift::Sub; break;
        default: break;
        }
    }
    return runs;
}

std::string EncodeNoteText(const std::vector<NoteRun>& runs)
{
    std::string out;
    // The format a decoder has after reading out so far; a run writes just the toggles that lead
    // from it to its own format.
    NoteFormat state;
    for (const NoteRun& run : runs) {
        if (run.text.empty())
            continue;
        const NoteFormat& f = run.format;
        if (f.bold != state.bold)
            out += "\\b";
        if (f.italic != state.italic)
            out += "\\i";
        if (f.underline != state.underline)
            out += "\\u";
        // From superscript to subscript this writes "\^\_".
        if (f.shift != state.shift) {
            // End the old shift first, then start the new one.
            if (state.shift == NoteShift::Super)
                out += "\\^";
            else if (state.shift == NoteShift::Sub)
                out += "\\_";
            if (f.shift == NoteShift::Super)
                out += "\\^";
            else if (f.shift == NoteShift::Sub)
                out += "\\_";
        }
        state = f;
        for (const char c : run.text)
            out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return out;
}

std::string NotePlainText(std::string_view text)
{
    std::string plain;
    for (const NoteRun& run : DecodeNoteText(text))
        plain += run.text;
    return plain;
}

bool NoteTextIsBlank(std::string_view text)
{
    const std::string plain = NotePlainText(text);
    return plain.find_first_not_of(" \t\r\n") == std::string::npos;
}

namespace {

double Middle(const RangeEntry& r) { return (r.min + r.max) / 2; }

// The position k indexes yAxes only once CurveArea has given an area, so a curve that is not drawn
// yields null.
const AxisScale* NoteYAxis(const PlotViewState& state, const PlotNote& note, const gdc::Rect** area)
{
    const int k = state.DependentPosition(note.curve);
    *area = CurveArea(state, k);
    return *area ? &state.yAxes[static_cast<std::size_t>(k)] : nullptr;
}

}  // namespace

std::unique_ptr<PlotNote> MakeNote(const PlotViewState& state, const NoteDefaults& defaults)
{
    if (state.dependents.empty())
        return nullptr;
    // activeCurve is a position in dependents, while the note stores the variable's index found
    // there. A position out of range falls back to the first curve.
    const std::size_t k =
        state.activeCurve >= 0 && static_cast<std::size_t>(state.activeCurve) < state.dependents.size()
            ? static_cast<std::size_t>(state.activeCurve)
            : 0;
    auto note = std::make_unique<PlotNote>();
    note->curve = static_cast<int>(state.dependents[k]);
    note->face = defaults.face;
    note->size = defaults.size;
    note->anchor = std::clamp(defaults.anchor, 0, 8);
    const PlotRange x = state.XRange();
    note->x = (x.min + x.max) / 2;
    note->y = Middle(state.RangeOf(note->curve));
    return note;
}

bool ApplyNoteProperties(const PlotViewState& state, PlotNote& note, const std::string& text, const std::string& face,
                         int size, int anchor, int curvePosition)
{
    note.text = text;
    note.face = face;
    note.size = size;
    note.anchor = std::clamp(anchor, 0, 8);
    // The curve changes before the clamping below, which must use the new curve's Y axis.
    if (curvePosition >= 0 && static_cast<std::size_t>(curvePosition) < state.dependents.size())
        note.curve = static_cast<int>(state.dependents[static_cast<std::size_t>(curvePosition)]);
    bool clamped = false;
    const auto clamp = [&clamped](double& v, double a, double b) {
        const double low = std::min(a, b), high = std::max(a, b);
        // std::clamp needs ordered limits; when a is NaN the comparison is false and v stays as it
        // is.
        if (!(low <= high))
            return;
        const double c = std::clamp(v, low, high);
        clamped = clamped || c != v;
        v = c;
    };
    const gdc::Rect* area = nullptr;
    if (const AxisScale* y = NoteYAxis(state, note, &area)) {
        clamp(note.x, state.xAxis.min, state.xAxis.max);
        clamp(note.y, y->min, y->max);
    }
    return clamped;
}

void MoveNote(const PlotViewState& state, PlotNote& note, gdc::Point from, gdc::Point to)
{
    const gdc::Rect* area = nullptr;
    const AxisScale* y = NoteYAxis(state, note, &area);
    if (!y)
        return;
    // Adding the difference of two mapped pixels, not the target itself, keeps the note's distance
    // from the point where it was grabbed.
    const gdc::PointD a = MapToValues(*area, state.xAxis, *y, {double(from.x), double(from.y)});
    const gdc::PointD b = MapToValues(*area, state.xAxis, *y, {double(to.x), double(to.y)});
    note.x += b.x - a.x;
    note.y += b.y - a.y;
}

}  // namespace vexdesk
