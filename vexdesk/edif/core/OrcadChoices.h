#pragma once

#include <span>
#include <string>

// The choices of the "New OrCAD Symbol" question: the statement types it
// offers, which one (or which submodel) it starts on, and the mapping text
// a choice gives.

namespace vexdesk::edif {

// The radio buttons, in order.
enum class MappingChoice { Element = 0, Block = 1, ExtendedBlock = 2, ExistingSubmodel = 3, NewSubmodel = 4 };

struct StatementTypeChoice {
    const char* type;
    const char* description;
};
// The list of an element, block or extended-block choice; empty for the
// submodel choices.
std::span<const StatementTypeChoice> StatementTypeChoices(MappingChoice choice);

// Where the question starts.
struct MappingPreselection {
    MappingChoice choice = MappingChoice::ExistingSubmodel;
    int line = -1;           // of the type list, for choices 0 to 2
    std::string submodel;    // the name to look up as an existing submodel; empty for none
    std::string name;        // the name edit's text when no submodel is selected
};

// The candidate is the current mapping, else the part type after its first
// "_" (the whole type when it has none). A statement type selects its list
// line; otherwise the candidate names a submodel to look up (an "@" mapping
// without its "@", a part type as it is), and when that is not found the
// dialog starts on "New submodel" (when allowed) with the candidate, or the
// whole part type beside a current mapping, else on "Existing submodel" with
// the mapping without its "@".
MappingPreselection PreselectMapping(const std::string& partType, const std::string& current,
                                     bool newSubmodelAllowed);

// The mapping text of a choice: the type of a list line, or "@" and the
// submodel's name.
std::string MappingTextOf(MappingChoice choice, int line, const std::string& submodel);

}  // namespace vexdesk::edif
