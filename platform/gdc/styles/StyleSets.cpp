/*
 * Builds the built-in palette and the plot and diagram style sets, replaces them with what a
 * reader delivers, and turns entries and element numbers into colours and names. Two constant
 * tables give a colour and a width per element and output kind; the default functions pack these
 * into entries, and the global sets start from them, so they hold the defaults before anything is
 * loaded. Loading lets the reader overwrite a copy of the defaults and repairs each field before
 * it reaches a global set. The output kind indexes tables, sets and section names alike, so their
 * order must agree.
 */
#include "platform/gdc/GDC.h"
#include "platform/gdc/styles/DiagramStyles.h"
#include "platform/gdc/styles/PlotStyles.h"

namespace gdc {

const ColourPalette DefaultColourTable = {
    Rgb(0, 0, 0),       Rgb(0, 0, 160),     Rgb(0, 160, 0),     Rgb(160, 0, 0),
    Rgb(0, 160, 160),   Rgb(160, 0, 160),   Rgb(160, 160, 0),   Rgb(128, 128, 128),
    Rgb(192, 192, 192), Rgb(0, 0, 255),     Rgb(0, 255, 0),     Rgb(0, 255, 255),
    Rgb(255, 0, 0),     Rgb(255, 0, 255),   Rgb(255, 255, 0),   Rgb(255, 255, 255),
};

// Must stay below the default palette: objects in one source file are initialised in the order of
// their definition, and this one copies it.
ColourPalette ColourTable = DefaultColourTable;

// The default functions read constexpr tables further down; these are constant-initialised and
// therefore ready before the calls run.
PlotStyleEntries PlotPropertySet[OutputKindCount] = {
    DefaultPlotPropertySet(OutputDisplay),
    DefaultPlotPropertySet(OutputClip),
    DefaultPlotPropertySet(OutputPrint),
    DefaultPlotPropertySet(OutputExport),
};

DiagramStyleEntries DiagramPropertySets[OutputKindCount] = {
    DefaultDiagramPropertySet(OutputDisplay),
    DefaultDiagramPropertySet(OutputClip),
    DefaultDiagramPropertySet(OutputPrint),
    DefaultDiagramPropertySet(OutputExport),
};

namespace {

// In the order of OutputKind. The names become part of the section path, so settings stored under
// an old name are no longer found once it changes.
const char* const kKindNames[OutputKindCount] = {"Display", "Clip", "Print", "Export"};

// A kind outside 0..3 counts as Display, which keeps the table and name lookups within bounds: -1
// and 4 both give 0.
int KindIndex(int kind)
{
    return kind < 0 || kind >= OutputKindCount ? OutputDisplay : kind;
}

// colour/width/mark of the plot elements before the curves, per kind.
struct PlotDefault {
    int colour;
    int width;
};
// Rows follow PlotElement, columns OutputKind. The cursor, for example, is palette entry 3 at step
// 2 on the display and entry 0 at step 3 on print.
constexpr PlotDefault kPlotDefaults[PlotCurve1][OutputKindCount] = {
    {{8, 2}, {15, 2}, {15, 0}, {15, 0}},  // Background
    {{15, 2}, {15, 2}, {15, 0}, {15, 0}}, // Plot Back
    {{0, 2}, {0, 2}, {0, 3}, {0, 3}},     // Frame
    {{0, 2}, {0, 1}, {0, 2}, {0, 2}},     // Axis
    {{8, 2}, {0, 0}, {0, 1}, {0, 1}},     // Grid
    {{0, 2}, {0, 1}, {0, 2}, {0, 2}},     // Point Mark
    {{0, 2}, {0, 0}, {0, 0}, {0, 0}},     // Text
    {{0, 2}, {0, 0}, {0, 0}, {0, 0}},     // Title
    {{3, 2}, {3, 1}, {0, 3}, {0, 3}},     // Cursor
};

// Rows follow DiagramElement. Print and export need separate columns: a junction has step 10 on
// print but 9 on export.
constexpr PlotDefault kDiagramDefaults[DiagramElementCount][OutputKindCount] = {
    {{15, 0}, {15, 0}, {15, 0}, {0, 0}},   // Background
    {{13, 3}, {0, 2}, {0, 5}, {0, 5}},     // Selected
    {{3, 2}, {0, 2}, {0, 5}, {0, 5}},      // Link
    {{3, 3}, {0, 3}, {0, 7}, {0, 7}},      // Multilink
    {{4, 2}, {0, 2}, {0, 5}, {0, 5}},      // Multilink entry
    {{3, 6}, {0, 6}, {0, 10}, {0, 9}},     // Junction
    {{9, 2}, {0, 2}, {0, 5}, {0, 5}},      // Submodel
    {{12, 2}, {0, 2}, {0, 5}, {0, 5}},     // Pin
    {{12, 3}, {0, 3}, {0, 7}, {0, 7}},     // Multilink pin
    {{7, 2}, {0, 2}, {15, 0}, {0, 0}},     // Grid
    {{1, 2}, {0, 2}, {0, 0}, {0, 0}},      // Text
    {{0, 0}, {0, 0}, {0, 0}, {0, 5}},      // Rectangle
};

const char* const kPlotElementTexts[PlotCurve1] = {"Background", "Plot Back", "Frame", "Axis",  "Grid",
                                                   "Point Mark", "Text",      "Title", "Cursor"};
const char* const kDiagramElementTexts[DiagramElementCount] = {
    "Background", "Selected", "Link", "Multilink", "Multilink entry", "Junction",
    "Submodel",   "Pin",      "Multilink pin", "Grid", "Text",       "Rectangle"};

template <std::size_t N>
void LoadSet(const IntArrayReader& read, const std::string& section, std::array<int, N>& set,
             const std::array<int, N>& defaults, bool hasMark)
{
    // The reader leaves elements that are not stored untouched, so the copy has to start from the
    // defaults. Reading into a copy also keeps unrepaired values out of the global set.
    std::array<int, N> stored = defaults;
    read(section, stored.data(), static_cast<int>(N));
    for (std::size_t i = 0; i < N; ++i)
        set[i] = RepairStyleEntry(stored[i], defaults[i], hasMark);
}

}  // namespace

ColorRef StyleColour(int entry)
{
    const int index = EntryColour(entry);
    // The masked index cannot be negative but may reach 255; from 16 on, palette entry 0 is used.
    return ColourTable[index < ColourCount ? index : 0];
}

// Each field is judged alone, so a bad one does not discard the others: with the default 3/2/1
// (colour/width/mark), the entry 16/5/2 becomes 3/5/2. The default's own fields are taken
// unchecked.
int RepairStyleEntry(int entry, int defaultEntry, bool hasMark)
{
    const int colour = EntryColour(entry) < ColourCount ? EntryColour(entry) : EntryColour(defaultEntry);
    const int width = EntryWidth(entry) < PenWidthSteps ? EntryWidth(entry) : EntryWidth(defaultEntry);
    const int mark = !hasMark                               ? 0
                     : EntryMark(entry) < PointMarkShapes ? EntryMark(entry)
                                                            : EntryMark(defaultEntry);
    return MakeStyleEntry(colour, width, mark);
}

ColorRef RepairColour(int stored)
{
    // The top byte is cleared, so a stored -1 becomes 0x00FFFFFF, which is white.
    return static_cast<ColorRef>(stored) & 0x00FFFFFFu;
}

std::string PlotPropertiesSection(int kind)
{
    return std::string("Settings\\Plot\\") + kKindNames[KindIndex(kind)] + "\\Properties";
}

std::string DiagramPropertiesSection(int kind)
{
    return std::string("Settings\\Diagram\\") + kKindNames[KindIndex(kind)] + "\\Properties";
}

PlotStyleEntries DefaultPlotPropertySet(int kind)
{
    kind = KindIndex(kind);
    PlotStyleEntries set{};
    for (int i = 0; i < PlotCurve1; ++i)
        set[i] = MakeStyleEntry(kPlotDefaults[i][kind].colour, kPlotDefaults[i][kind].width);
    for (int j = 0; j < PlotCurveCount; ++j) {
        // Curve 16 takes grey: white would not show on the plot's back.
        const int colour = j < 15 ? j : 7;
        // The shapes repeat after five curves. On print, where the curves share one colour and
        // width, curves 1, 6, 11 and 16 therefore look alike.
        const int mark = j % PointMarkShapes;
        const bool paper = kind == OutputPrint || kind == OutputExport;
        set[PlotCurve1 + j] = MakeStyleEntry(kind == OutputPrint ? 0 : colour, paper ? 4 : 2, mark);
    }
    return set;
}

std::string PlotElementText(int element)
{
    if (element >= 0 && element < PlotCurve1)
        return kPlotElementTexts[element];
    // Curves are numbered from 1 in the text: element PlotCurve1 + 15 gives "Curve #16".
    if (element >= PlotCurve1 && element < PlotElementCount)
        return "Curve #" + std::to_string(element - PlotCurve1 + 1);
    return {};
}

bool PlotElementHasColour(int element)
{
    return element >= 0 && element < PlotElementCount && element != PlotPointMark;
}

bool PlotElementHasWidth(int element)
{
    return element >= 0 && element < PlotElementCount && element != PlotBackground && element != PlotBack &&
           element != PlotText && element != PlotTitle;
}

bool PlotElementHasMark(int element)
{
    return element >= PlotCurve1 && element < PlotElementCount;
}

DiagramStyleEntries DefaultDiagramPropertySet(int kind)
{
    kind = KindIndex(kind);
    DiagramStyleEntries set{};
    for (int i = 0; i < DiagramElementCount; ++i)
        set[i] = MakeStyleEntry(kDiagramDefaults[i][kind].colour, kDiagramDefaults[i][kind].width);
    return set;
}

std::string DiagramElementText(int element)
{
    return element >= 0 && element < DiagramElementCount ? kDiagramElementTexts[element] : std::string();
}

void ResetStyleSets()
{
    ColourTable = DefaultColourTable;
    for (int k = 0; k < OutputKindCount; ++k) {
        PlotPropertySet[k] = DefaultPlotPropertySet(k);
        DiagramPropertySets[k] = DefaultDiagramPropertySet(k);
    }
}

void LoadStyleSets(const IntArrayReader& read)
{
    int colours[ColourCount];
    for (int i = 0; i < ColourCount; ++i)
        colours[i] = static_cast<int>(DefaultColourTable[i]);
    // An empty reader throws std::bad_function_call here, before any global has been changed.
    read(ColourSection, colours, ColourCount);
    for (int i = 0; i < ColourCount; ++i)
        ColourTable[i] = RepairColour(colours[i]);
    for (int k = 0; k < OutputKindCount; ++k) {
        // The mark flag holds for a whole set, so here a mark of 0..4 stored for an element other
        // than a curve is kept too.
        LoadSet(read, PlotPropertiesSection(k), PlotPropertySet[k], DefaultPlotPropertySet(k), true);
        LoadSet(read, DiagramPropertiesSection(k), DiagramPropertySets[k], DefaultDiagramPropertySet(k), false);
    }
}

}  // namespace gdc
