#pragma once

#include "vexdesk/shell/StylePageModel.h"

#include <array>

// What the options' Plot and Diagram pages exchange with the settings and the
// style sets in memory, and the sets loaded at start-up.

namespace vexdesk {

struct StylePrefs {
    int plotTab = 0;
    std::array<StyleRecord, gdc::OutputKindCount> plot;
    int diagramTab = 0;
    std::array<StyleRecord, gdc::OutputKindCount> diagram;
    friend bool operator==(const StylePrefs&, const StylePrefs&) = default;
};

// Records 9 and 23, the font keys of style sections 0..7 and copies of the
// sets in memory.
StylePrefs ReadStylePrefs();
// On OK: records 9 and 23, the font keys, the sets in memory and their
// stored "E0".. values, and the palette as "Settings\Colors" E0..E15.
void WriteStylePrefs(const StylePrefs& prefs);

// Start-up: the palette and the eight sets from the settings, bad fields
// repaired.
void LoadStoredStyleSets();

// The sets in memory as one JSON line (the test hook's "styles"):
// {"colours":[16 numbers],"plot":[4 arrays of 25],"diagram":[4 arrays of 12]}.
std::string StyleSetsJson();

}  // namespace vexdesk
