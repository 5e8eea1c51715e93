#pragma once

// What a part dropped into a drawing (placed, or copied with a Ctrl drag)
// did there unasked: it lies on another part's place, whose pins that meet
// its own are joined, or across a link, which runs through its body and
// joins whichever of its pins lie on it (a part on a rail is shorted).

#include <string>
#include <vector>

namespace diagram {
class CDConnector;
class CDDiagram;
class CDPart;
class CDSelectable;
}  // namespace diagram

namespace vexdesk {

// The warning naming every part that the drop left on another part's place
// or across a link: dropped parts that lie on another's place or across any
// link, parts of the drawing that a dropped link runs through, and the parts
// and labels in joined (those whose pins the caller found joined to another
// net by the drop); empty when there is none. undone names the edit that Undo takes
// back ("placing", "copy").
std::string DroppedPartsWarning(const diagram::CDDiagram& diagram, const std::vector<const diagram::CDPart*>& dropped,
                                const std::string& undone,
                                const std::vector<const diagram::CDConnector*>& droppedLinks = {},
                                const std::vector<const diagram::CDSelectable*>& joined = {});

}  // namespace vexdesk
