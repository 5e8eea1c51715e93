#pragma once

// New names for copies of parts and node labels that a diagram received
// (pasted, or dragged off with Ctrl), so that no copy bears a name taken.

#include "diagram/Selectable.h"

namespace diagram {
class CDDiagram;
}  // namespace diagram

namespace vexdesk {

// Every part (not a reference) or node label of `copies` whose name another
// one of the diagram bears too, compared ignoring case, gets the next free
// name of its kind, as a placed part does: its name without the trailing
// number, or the symbol's shortcut when nothing else is left, numbered anew
// (D1 becomes D6 when D1 to D5 are taken). Only copies are renamed, and of
// copies sharing a name with no original the first keeps it. True when any
// name changed.
bool NameClashingCopies(diagram::CDDiagram& diagram, const diagram::Selection& copies);

}  // namespace vexdesk
