#pragma once

#include <string>

#include "diagram/Selectable.h"
#include "language/ParseResults.h"

class CSystemInfo;

namespace diagram {
class CDDiagram;
}

// The diagram brought in line with the parse of its text: parts checked
// against the statements of their names, values taken over, the title and a
// submodel sheet's ports. Without a toolkit: the document decides whether
// the user keeps the result.

namespace vexdesk::modeltext {

struct DiagramUpdateReport {
    // Lines ending in LF: what was changed, the items the diagram lacks, and
    // the items whose part is there but lacks its symbol.
    std::string changes;
    std::string missing;
    std::string missingSymbols;
};

// The value a part of the symbol type shows for the declared item, as one
// line; false (with the type in the text) when the item's type does not fit
// the part's.
bool ComputePartValue(CSystemInfo& info, const SymbolRef& ref, const std::string& symbolType, std::string& value,
                      std::string& textType);

// The text of a value on one line: pieces after a CR LF are trimmed and
// joined, with a blank where two identifier characters would meet.
std::string OneLineValue(const std::string& text);

// Changes the diagram as the parsed text says and rebuilds its
// connectivity; removed objects leave the selection. The parse must hold
// no fatal error. A text that holds none of the diagram's parts changes
// nothing and reports nothing.
DiagramUpdateReport UpdateDiagramFromInfo(diagram::CDDiagram& diagram, diagram::Selection* selection,
                                          CSystemInfo& info);

}  // namespace vexdesk::modeltext
