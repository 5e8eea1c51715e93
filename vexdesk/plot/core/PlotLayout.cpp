/*
 * Saves plot view states as numbered text entries in a layout store, reads them back, and turns
 * ranges and curve data into text. Each key ends in the state's position, and settings at their
 * default are mostly not written, so the defaults used in reading have to match the conditions
 * used in writing. Reading goes in a fixed order: the zoom history shrinks to one level, imported
 * plots append their variables to it, and only then are the settings read that refer to variables
 * by index.
 */
#include "vexdesk/plot/core/PlotLayout.h"

#include "utils/Convert.h"
#include "utils/StringUtils.h"
#include "vexdesk/plot/core/PlotAxis.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <strings.h>
#include <utility>

namespace vexdesk {

namespace {

// As a default output stream writes a double (6 significant digits), without
// its cost per value.
void AppendNumber(std::string& out, double value)
{
    // Six significant digits need 13 characters at the most, as in -1.23457e-300, so the
    // conversion cannot run out of room. 1234567 becomes 1.23457e+06.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    out.append(buffer, result.ptr);
}

std::string Number(double value)
{
    std::string text;
    AppendNumber(text, value);
    return text;
}

// As a stream reads an unsigned: a negative number wraps around.
unsigned ReadUnsigned(const std::string& text)
{
    // "-1" becomes 4294967295, so the callers need only an upper bound check to catch negative
    // input as well.
    return static_cast<unsigned>(utils::StringToInt(text));
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> fields;
    utils::SplitString(fields, text, ',');
    return fields;
}

// Empty text gives an empty list, not a list with one zero, which lets callers tell a missing
// entry from a value.
std::vector<unsigned> ReadList(const std::string& text)
{
    std::vector<unsigned> list;
    if (text.empty())
        return list;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // For the last field comma is npos, and the huge count that results is cut by substr to
        // the rest of the text.
        list.push_back(ReadUnsigned(text.substr(start, comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return list;
}

std::string WriteList(const std::vector<unsigned>& list)
{
    std::vector<std::string> texts;
    texts.reserve(list.size());
    for (const unsigned value : list)
        texts.push_back(std::to_string(value));
    return JoinStringsWithChar(texts, ',');
}

// Group 0 is the plot itself and group g is imported entry g - 1; an entry without a plot counts
// as having no variables.
int GroupSize(const CPlot& plot, int group)
{
    if (group == 0)
        return static_cast<int>(plot.variables.size());
    const auto& entry = plot.imported[static_cast<std::size_t>(group - 1)];
    return entry && entry->plot ? static_cast<int>(entry->plot->variables.size()) : 0;
}

bool HoldsPlot(const std::unique_ptr<ImportedPlotRef>& entry)
{
    return entry && entry->plot;
}

// Counts are written after their entries and only when above zero, since Count reads a missing one
// as zero.
void WriteState(IPlotLayoutStore& store, const PlotViewState& state, const std::string& i)
{
    const CPlot& plot = *state.plot;
    // Entries without a plot are left out, and so are their X variables.
    int written = 0;
    // Slot 0 belongs to the plot itself and slot j + 1 to imported entry j. The list is rebuilt
    // here so that its positions follow the entries really written: if the first of two imports
    // holds no plot, the second becomes ImportedPlot number 0 and its X variable moves to slot 1.
    std::vector<unsigned> independents{state.independents.empty() ? 0u : state.independents[0]};
    for (std::size_t j = 0; j < plot.imported.size(); ++j) {
        const auto& entry = plot.imported[j];
        if (!HoldsPlot(entry))
            continue;
        store.WriteString("ImportedPlot" + i + "_" + std::to_string(written),
                          "\"" + entry->path + "\"," + std::to_string(entry->index));
        ++written;
        independents.push_back(j + 1 < state.independents.size() ? state.independents[j + 1] : 0);
    }
    if (written > 0)
        store.WriteInt("ImportedPlots" + i, written);

    int customs = 0;
    const ZoomLevel& level = state.CurrentLevel();
    // k is the variable's position in the zoom level, which ReadState uses to find the same
    // variable again; customs merely numbers the entries.
    for (std::size_t k = 0; k < level.size(); ++k) {
        if (!level[k].custom)
            continue;
        store.WriteString("CustomRange" + i + "_" + std::to_string(customs),
                          std::to_string(k) + "," + Number(level[k].min) + "," + Number(level[k].max));
        ++customs;
    }
    if (customs > 0)
        store.WriteInt("CustomRanges" + i, customs);

    if (std::any_of(independents.begin(), independents.end(), [](unsigned x) { return x != 0; }))
        store.WriteString("Independents" + i, WriteList(independents));
    if (state.dependents != std::vector<unsigned>{1})
        store.WriteString("Dependents" + i, WriteList(state.dependents));
    if (!state.grid)
        store.WriteInt("Grid" + i, 0);
    // These are all off by default, so only those switched on are stored; the grid above is the
    // opposite case.
    const struct {
        const char* key;
        bool on;
    } switches[] = {{"DiscreteX", state.discreteX},     {"LogX", state.logX},         {"ShowMarks", state.showMarks},
                    {"ZeroOffsetY", state.zeroOffsetY}, {"CommonY", state.commonY}, {"MultipleY", state.multipleY}};
    for (const auto& flag : switches)
        if (flag.on)
            store.WriteInt(flag.key + i, 1);
    if (state.markOccurrence != 1)
        store.WriteInt("MarkOccurrence" + i, state.markOccurrence);

    if (!state.notes.empty())
        store.WriteInt("Notes" + i, static_cast<int>(state.notes.size()));
    // The text goes last because it may contain commas; the reader takes six fields and leaves the
    // rest whole.
    for (std::size_t n = 0; n < state.notes.size(); ++n) {
        const PlotNote& note = *state.notes[n];
        store.WriteString("Note" + i + "_" + std::to_string(n),
                          note.face + "," + std::to_string(note.size) + "," + std::to_string(note.curve) + "," +
                              std::to_string(note.anchor) + "," + Number(note.x) + "," + Number(note.y) + "," +
                              note.text);
    }
}

// The bound keeps a damaged count from driving the reading loops for long, and a negative one
// reads as none.
int Count(IPlotLayoutStore& store, const std::string& key)
{
    return std::clamp(store.GetInt(key, 0), 0, MostLayoutEntries);
}

// The imported entries of state i, appended to its plot with their variables'
// full ranges in the (single) zoom level.
void ReadImported(IPlotLayoutStore& store, PlotViewState& state, CPlot& plot, const std::string& i, CPlots& plots,
                  const std::string& documentPath, const PlotListingLoader& load)
{
    const int count = Count(store, "ImportedPlots" + i);
    for (int j = 0; j < count; ++j) {
        const std::vector<std::string> fields = Split(store.GetString("ImportedPlot" + i + "_" + std::to_string(j)));
        if (fields.size() != 2)
            break;
        const std::string& path = fields[0];
        const int index = utils::StringToInt(fields[1]);
        std::unique_ptr<ImportedPlotRef> entry;
        // An entry naming the document itself, in whatever case, points at the plot already loaded
        // instead of loading the listing a second time.
        if (strcasecmp(path.c_str(), documentPath.c_str()) == 0) {
            const int own = std::clamp(index, 0, static_cast<int>(plots.size()) - 1);
            entry = std::make_unique<ImportedPlotRef>(false, documentPath, own, plots[static_cast<std::size_t>(own)]);
        } else {
            PlotsPtr other = load ? load(path) : nullptr;
            if (!other || other->empty())
                continue;
            // The upper bound would be -1 for an empty listing, which std::clamp does not allow,
            // hence the check for empty before it. An index past the end takes the last plot.
            const int taken = std::clamp(index, 0, static_cast<int>(other->size()) - 1);
            // Taken out of the listing's plots; the rest go with them.
            CPlot* imported = std::exchange((*other)[static_cast<std::size_t>(taken)], nullptr);
            entry = std::make_unique<ImportedPlotRef>(true, path, taken, imported);
        }
        // The ranges are appended in the same order as the entries, so positions in the level keep
        // matching variable indices. This has to come before the move, which leaves entry empty.
        for (const auto& variable : entry->plot->variables)
            state.CurrentLevel().push_back({variable->range.min, variable->range.max, false});
        plot.imported.push_back(std::move(entry));
    }
}

// Relies on ReadImported having run: the variable count and the group sizes below include the
// imported plots.
void ReadState(IPlotLayoutStore& store, PlotViewState& state, const std::string& i)
{
    const CPlot& plot = *state.plot;
    const int total = state.VariableCount();
    ZoomLevel& level = state.CurrentLevel();
    // Gives the level one entry per variable, so that an index below total is valid in it.
    level.resize(static_cast<std::size_t>(total));

    const int customs = Count(store, "CustomRanges" + i);
    for (int n = 0; n < customs; ++n) {
        const std::vector<std::string> fields = Split(store.GetString("CustomRange" + i + "_" + std::to_string(n)));
        if (fields.size() != 3)
            continue;
        const unsigned index = ReadUnsigned(fields[0]);
        PlotRange range{utils::FromString<double>(fields[1]), utils::FromString<double>(fields[2])};
        NormalizeRange(range);
        // A range that is still empty or not comparable after normalising is dropped, and the
        // variable keeps the range it had.
        if (range.min < range.max && index < static_cast<unsigned>(total))
            level[index] = {range.min, range.max, true};
    }

    state.independents = ReadList(store.GetString("Independents" + i));
    // One X variable per group: missing ones become 0 and surplus ones are cut off.
    state.independents.resize(plot.imported.size() + 1, 0);
    for (std::size_t g = 0; g < state.independents.size(); ++g) {
        const int size = GroupSize(plot, static_cast<int>(g));
        // The inner max keeps an empty group at 0; its size - 1 would otherwise turn into
        // 4294967295 as unsigned and limit nothing.
        state.independents[g] = std::min(state.independents[g], static_cast<unsigned>(std::max(size - 1, 0)));
    }

    const std::string dependents = store.GetString("Dependents" + i);
    state.dependents = dependents.empty() ? std::vector<unsigned>{1} : ReadList(dependents);
    // Indices that no longer exist are removed, for instance when an imported listing could not be
    // loaded; the list may end up empty.
    std::erase_if(state.dependents, [total](unsigned index) { return index >= static_cast<unsigned>(total); });
    state.activeCurve = -1;

    // A switch counts as on only for exactly 1. The second argument is the default for a missing
    // entry, 1 for the grid and 0 for the others.
    state.grid = store.GetInt("Grid" + i, 1) == 1;
    state.discreteX = store.GetInt("DiscreteX" + i, 0) == 1;
    state.logX = store.GetInt("LogX" + i, 0) == 1;
    state.showMarks = store.GetInt("ShowMarks" + i, 0) == 1;
    state.markOccurrence = store.GetInt("MarkOccurrence" + i, 1);
    state.zeroOffsetY = store.GetInt("ZeroOffsetY" + i, 0) == 1;
    state.commonY = store.GetInt("CommonY" + i, 0) == 1;
    state.multipleY = store.GetInt("MultipleY" + i, 0) == 1;

    const int notes = Count(store, "Notes" + i);
    for (int n = 0; n < notes; ++n) {
        const std::string value = store.GetString("Note" + i + "_" + std::to_string(n));
        // Six fields before the text, which keeps its commas.
        std::vector<std::string> fields;
        std::size_t start = 0;
        // From "Arial,10,2,0,1.5,3,a,b" the loop takes the fields up to 3 and leaves start at the
        // a, so the text becomes "a,b".
        while (fields.size() < 6) {
            const std::size_t comma = value.find(',', start);
            if (comma == std::string::npos)
                break;
            fields.push_back(value.substr(start, comma - start));
            start = comma + 1;
        }
        if (fields.size() < 6)
            continue;
        auto note = std::make_unique<PlotNote>();
        note->face = fields[0];
        note->size = utils::StringToInt(fields[1]);
        note->curve = utils::StringToInt(fields[2]);
        const unsigned anchor = ReadUnsigned(fields[3]);
        // Keeps the anchor within 0 to 8; a negative one has wrapped to a large number and becomes
        // 8.
        note->anchor = static_cast<int>(std::min(anchor, 8u));
        note->x = utils::FromString<double>(fields[4]);
        note->y = utils::FromString<double>(fields[5]);
        note->text = value.substr(start);
        // A note needs an existing curve; without one it is dropped here, before it reaches the
        // state.
        if (note->curve < 0 || note->curve >= total)
            continue;
        state.notes.push_back(std::move(note));
    }
}

}  // namespace

// The first of several equal keys wins. The check is needed because WriteString would let the last
// one win.
CPlotLayoutSection::CPlotLayoutSection(const std::vector<std::pair<std::string, std::string>>& values)
{
    for (const auto& [key, value] : values)
        if (!m_index.count(utils::ToLower(key)))
            WriteString(key, value);
}

// Keys match regardless of case. Writing an existing key replaces its value but keeps its place
// and first spelling, so m_index positions stay valid.
void CPlotLayoutSection::WriteString(const std::string& key, const std::string& value)
{
    const auto [it, added] = m_index.emplace(utils::ToLower(key), m_values.size());
    if (added)
        m_values.emplace_back(key, value);
    else
        m_values[it->second].second = value;
}

std::string CPlotLayoutSection::GetString(const std::string& key)
{
    const auto it = m_index.find(utils::ToLower(key));
    return it == m_index.end() ? std::string() : m_values[it->second].second;
}

// The default stands in only for a missing key; a key that is present has its text converted,
// whatever it holds.
int CPlotLayoutSection::GetInt(const std::string& key, int defaultValue)
{
    const auto it = m_index.find(utils::ToLower(key));
    return it == m_index.end() ? defaultValue : utils::StringToInt(m_values[it->second].second);
}

void WritePlotLayout(IPlotLayoutStore& store, const std::vector<std::unique_ptr<PlotViewState>>& states,
                     int activePlot)
{
    if (states.empty()) {
        store.WriteInt("Plots", 0);
        return;
    }
    if (activePlot != 0)
        store.WriteInt("ActivePlot", activePlot);
    // Keys use the position in states, so a state that is skipped leaves a gap in the numbers
    // instead of shifting the later ones.
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i] && states[i]->plot)
            WriteState(store, *states[i], std::to_string(i));
}

// Expects states fresh from loading: imported entries and notes are appended, so a second call on
// the same states would add them again.
void ReadPlotLayout(IPlotLayoutStore& store, std::vector<std::unique_ptr<PlotViewState>>& states, int& activePlot,
                    CPlots& plots, const std::string& documentPath, const PlotListingLoader& load)
{
    if (plots.empty() || states.empty())
        return;
    activePlot = std::clamp(store.GetInt("ActivePlot", 0), 0, static_cast<int>(plots.size()) - 1);
    for (std::size_t i = 0; i < states.size(); ++i) {
        PlotViewState& state = *states[i];
        // The state must show the very plot at its position, because imports are appended through
        // plots[i] and then read through state.plot.
        if (i >= plots.size() || state.plot != plots[i])
            continue;
        // Moved out first, since assign replaces the vector that holds the current level.
        ZoomLevel current = std::move(state.CurrentLevel());
        state.zoomLevels.assign(1, std::move(current));
        state.zoomIndex = 0;
        const std::string key = std::to_string(i);
        ReadImported(store, state, *plots[i], key, plots, documentPath, load);
        ReadState(store, state, key);
    }
}

std::string JoinStringsWithChar(const std::vector<std::string>& strings, char separator)
{
    std::string text;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (i)
            text += separator;
        text += strings[i];
    }
    return text;
}

// Zero and magnitudes from 0.01 to 1000 come out in fixed notation with up to four decimals,
// others with an exponent: 0.5 gives 0.5, 1500 gives 1.5E+03.
std::string RangeValueText(double value)
{
    const double magnitude = std::fabs(value);
    char buffer[64];
    if (magnitude == 0 || (magnitude >= 0.01 && magnitude <= 1000)) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4).ptr;
        std::string text(buffer, end);
        // Stops at the decimal point at the latest, so 1000.0000 becomes 1000 and keeps the zeros
        // of its whole part.
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
        // Negative zero is formatted with its sign, which is dropped here.
        return text == "-0" ? "0" : text;
    }
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6).ptr;
    std::string text(buffer, end);
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    while (mantissa.back() == '0')
        mantissa.pop_back();
    if (mantissa.back() == '.')
        mantissa.pop_back();
    return mantissa + "E" + text.substr(e + 1);
}

void ApplyRangeTexts(RangeEntry& entry, const std::string& minText, const std::string& maxText)
{
    entry.min = utils::FromString<double>(minText);
    const double max = utils::FromString<double>(maxText);
    // A maximum below the minimum is raised to it, so 5 and 2 give the range 5 to 5.
    entry.max = max < entry.min ? entry.min : max;
    entry.custom = true;
}

std::string PlotDataText(const PlotViewState& state)
{
    std::vector<const PlotVariable*> columns;
    int previousGroup = -1;
    for (const unsigned dependent : state.dependents) {
        const int index = static_cast<int>(dependent);
        const PlotVariable* variable = state.Variable(index);
        if (!variable)
            continue;
        const int group = state.GroupOf(index);
        // The X column is put in whenever the group changes from the previous curve, so each run
        // of curves stands beside its own X values. Curves of groups 0, 0, 1 give X, curve, curve,
        // X, curve; returning to group 0 would repeat its X column.
        if (columns.empty() || group != previousGroup)
            if (const PlotVariable* x = state.Variable(state.XVariableOf(group)))
                columns.push_back(x);
        previousGroup = group;
        columns.push_back(variable);
    }
    std::string text;
    std::size_t rows = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c)
            text += '\t';
        text += columns[c]->name;
        rows = std::max(rows, columns[c]->values.size());
    }
    text += '\n';
    // An estimate of 13 characters per cell, such as -1.23457e+06 and its separator, to avoid
    // repeated growth; longer text still fits by growing.
    text.reserve(text.size() + rows * columns.size() * 13);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                text += '\t';
            // A column shorter than the longest leaves its cell empty but keeps the tab, so later
            // columns stay aligned.
            if (r < columns[c]->values.size())
                AppendNumber(text, columns[c]->values[r]);
        }
        text += '\n';
    }
    return text;
}

}  // namespace vexdesk
