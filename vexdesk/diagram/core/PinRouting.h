#pragma once

// Paths of horizontal and vertical links on the 100 grid, for a pin that a
// turn or mirror moved away from the links that ended at it.

#include <unordered_set>
#include <vector>

#include "diagram/Geometry.h"

namespace diagram {
class CDConnector;
class CDDiagram;
class CDPart;
}  // namespace diagram

namespace vexdesk {

// The corners of the shortest path with the fewest bends from the pin at
// `from` to the net that holds the point `target` (the links through it,
// and what ends on them), each leg horizontal or vertical: from, the bends,
// then the point of the net reached. The ignored links count as gone. The
// path keeps off every part's body, every other pin, label, multilink entry
// and link end, the points of keepOff, and the links of other nets, which
// it may only cross straight. Empty when no such path lies within 2000
// units (two inches) around the two points, or when they lie too far apart
// to search.
std::vector<diagram::Point> RouteToNet(const diagram::CDDiagram& diagram, diagram::Point from,
                                       diagram::Point target,
                                       const std::unordered_set<const diagram::CDConnector*>& ignored,
                                       const std::vector<diagram::Point>& keepOff = {});

// For every part, in list order, whether a link runs through the inside of
// its body (touching its border is not running through): a link drawn so
// looks like a short across the part, and a join dot on it like a pin.
std::vector<bool> BodiesCrossedByLinks(const diagram::CDDiagram& diagram);

// Where the part's pins lie in each of its eight turns and mirrors about
// its origin: a path kept off them is not met by a pin of a later turn.
std::vector<diagram::Point> PinPlacesOfEveryTurn(const diagram::CDPart& part);

}  // namespace vexdesk
