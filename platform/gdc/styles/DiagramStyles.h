#pragma once

#include "platform/gdc/styles/StyleEntry.h"

#include <array>
#include <string>

// The style sets of diagrams and symbol libraries: one per output kind, 12
// entries (StyleEntry.h: a colour index and a pen-width step, no mark), in
// the order of DiagramElement. The diagram views, their printing, clipboard
// copies and PostScript exports draw each element with the entry of their
// output kind, read at every drawing so that a change of the preferences
// shows at once.

namespace gdc {

enum DiagramElement {
    DiagramBackground,
    DiagramSelected,
    DiagramLink,
    DiagramMultilink,
    DiagramMultilinkEntry,
    DiagramJunction,
    DiagramSubmodel,
    DiagramPin,
    DiagramMultilinkPin,
    DiagramGrid,
    DiagramText,
    DiagramRectangle,
    DiagramElementCount,
};

using DiagramStyleEntries = std::array<int, DiagramElementCount>;

// Index = OutputKind.
extern DiagramStyleEntries DiagramPropertySets[OutputKindCount];
DiagramStyleEntries DefaultDiagramPropertySet(int kind);

// "Background", "Selected", ..., "Rectangle".
std::string DiagramElementText(int element);

}  // namespace gdc
