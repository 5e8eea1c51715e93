#pragma once

#include <string>
#include <vector>

#include "diagram/PartModelText.h"
#include "utils/StringUtils.h"

namespace diagram {

class PartInstance;

// What a part of the netlist import asks of the import that reads it.
class IPartImporter {
public:
    virtual ~IPartImporter() = default;
    // Makes the submodel of an "@" part available, sets the pole index of
    // each of its pins and orders the pins by them; the texts and the flag
    // are those given to PartInstance::BindModel.
    virtual void EnsurePartSubmodel(PartInstance& part, const std::string& description, const std::string& folder,
                                    bool newSubmodel) = 0;
    // A new message of the import at its current place; the caller fills its
    // "{}" placeholders in order.
    virtual utils::Formatter ReportError(unsigned int id) = 0;
};

// One part of an imported netlist: the statement type it maps to, its model
// text and its pins with the nets they are tied to ("-" while untied; a pin
// added only to complete an element is named "?").
class PartInstance {
public:
    PartInstance(std::string name, std::string type, std::string model)
        : name(std::move(name)), type(std::move(type)), model(std::move(model))
    {
    }

    // One untied pin per pole name of the part's library cell, in the cell's
    // order; then "#" becomes "@" (nothing more), an "@" type is bound to its
    // submodel by the importer, and elements and blocks are repaired to a
    // valid pin count, with a message, and sorted by pin name.
    void BindModel(IPartImporter& importer, const std::vector<std::string>& cellPoles,
                   const std::string& description, const std::string& folder, bool newSubmodel);
    // The first pin of that name (exact comparison) gets the node; none, nothing.
    void SetPinNode(const std::string& node, const std::string& pinName);
    // Collects the identifiers the model uses, expands the pin references of
    // a block's model and ties every untied pin to the reference node "0".
    void ConnectFloatingPins(IPartImporter& importer);

    std::string name;
    std::string type;
    std::string model;
    // Kept for the import's own use.
    int visitState = 0;
    std::vector<PinNode> pins;
    std::vector<std::string> identifiers;
};

// Reads one identifier at the cursor into out and moves the cursor past it:
// a prefix such as "V." or "MOD." is dropped, and of a dotted name only the
// first part is kept. False at the end of the text, for an empty identifier
// and for a function name (followed by "(").
bool ReadDottedIdentifier(std::string& out, const char*& cursor);

// The texts with the separator between neighbours.
std::string JoinStringsCopy(const std::vector<std::string>& texts, const std::string& separator);
// The node names of the pins with the separator between neighbours.
std::string JoinPairSeconds(const std::vector<PinNode>& pins, const std::string& separator);

// Message ids of the part binding.
inline constexpr unsigned int IDS_BLOCK_NEEDS_OUTPUT_PIN = 3275;
inline constexpr unsigned int IDS_ELEMENT_NEEDS_TWO_PINS = 3276;
inline constexpr unsigned int IDS_PIN_NOT_CONNECTED = 3277;
void RegisterPartInstanceStrings();

}  // namespace diagram
