#pragma once

#include "platform/gdc/GdcTypes.h"

#include <array>
#include <functional>
#include <string>

// What the plot and diagram style sets share: the application's palette of
// 16 colours, the four output kinds and the packed style entry.
//
// A style entry is a 32-bit integer: bits 0-7 a colour index into
// ColourTable, bits 8-15 a pen-width step 0..13 (GetPenWidth), bits 16-23 a
// point-mark shape 0..4 (curves of plots only, DrawPointMark), the rest zero.

namespace gdc {

inline constexpr int ColourCount = 16;
// The palette. The preferences' colour chooser edits it in place.
using ColourPalette = std::array<ColorRef, ColourCount>;
extern ColourPalette ColourTable;
extern const ColourPalette DefaultColourTable;

// Where a drawing goes; the index of a style set.
enum OutputKind { OutputDisplay, OutputClip, OutputPrint, OutputExport, OutputKindCount };

constexpr int EntryColour(int entry) { return entry & 0xFF; }
constexpr int EntryWidth(int entry) { return (entry >> 8) & 0xFF; }
constexpr int EntryMark(int entry) { return (entry >> 16) & 0xFF; }
constexpr int MakeStyleEntry(int colour, int width, int mark = 0)
{
    return (colour & 0xFF) | ((width & 0xFF) << 8) | ((mark & 0xFF) << 16);
}
constexpr int WithEntryColour(int entry, int colour) { return (entry & ~0xFF) | (colour & 0xFF); }
constexpr int WithEntryWidth(int entry, int width) { return (entry & ~0xFF00) | ((width & 0xFF) << 8); }
constexpr int WithEntryMark(int entry, int mark) { return (entry & ~0xFF0000) | ((mark & 0xFF) << 16); }

// The palette colour of the entry.
ColorRef StyleColour(int entry);

// Entries come from a file the user may edit: a colour index above 15, a
// width step above 13 or a mark above 4 would index past the palette, the pen
// table or the marks. Such a field reads as the default entry's; the mark is
// kept only where the set has marks, and bits 24-31 are dropped.
int RepairStyleEntry(int entry, int defaultEntry, bool hasMark);
// A stored colour keeps its red, green and blue.
ColorRef RepairColour(int stored);

// The stored sets: values "E0".."E<n-1>" of a section.
inline constexpr const char* ColourSection = "Settings\\Colors";
// "Settings\Plot\Display\Properties", ... Clip, Print, Export.
std::string PlotPropertiesSection(int kind);
// "Settings\Diagram\Display\Properties", ...
std::string DiagramPropertiesSection(int kind);

// Reads E0..E<n-1> of a section into values; elements never stored keep theirs.
using IntArrayReader = std::function<void(const std::string& section, int* values, int n)>;

// The palette and the eight sets at start-up: the built-in defaults, then what
// the reader has stored, repaired field by field.
void LoadStyleSets(const IntArrayReader& read);
// The built-in defaults of the palette and the eight sets.
void ResetStyleSets();

}  // namespace gdc
