#pragma once

// What a part dropped into a drawing (placed, or copied with a Ctrl drag)
// did there unasked: it lies on another part's place, whose pins that meet
// its own are joined, or across a link, which runs through its body and
// joins whichever of its pins lie on it (a part on a rail is shorted).

#include <string>
#include <vector>

namespace diagram {
class CDDiagram;
class CDPart;
}  // namespace diagram

namespace vexdesk {

// The warning for the first dropped part (in the order given) that lies on
// another part's place or across a link; empty when none does. undone names
// the edit that Undo takes back ("placing", "copy").
std::string DroppedPartsWarning(const diagram::CDDiagram& diagram, const std::vector<const diagram::CDPart*>& dropped,
                                const std::string& undone);

}  // namespace vexdesk
