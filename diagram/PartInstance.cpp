/*
 * Prepares one part of an imported netlist for the model language. BindModel creates the pins from
 * the library cell and settles their number and order, SetPinNode then ties them to nodes by name,
 * and ConnectFloatingPins runs last, since it grounds whatever is still untied. The pin order
 * fixed by BindModel gives the numbered pin references in a block's model their meaning.
 * ReadDottedIdentifier does the scanning for the names a model uses.
 */
#include "diagram/PartInstance.h"

#include <algorithm>
#include <mutex>

namespace diagram {

namespace {

const utils::StringTableEntry PartInstanceStrings[] = {
    {IDS_BLOCK_NEEDS_OUTPUT_PIN, "block '{}' should have at least one pin (output)"},
    {IDS_ELEMENT_NEEDS_TWO_PINS, "Element '{}' should have two pins"},
    {IDS_PIN_NOT_CONNECTED, "Pin '{}' of part '{}' is not connected, it will be connected to the reference node"},
};

const char* const InstanceElementTypes[] = {"R", "L", "E", "OA", "S", "C", "G", "J", "FE", "FJ", nullptr};
const char* const InstanceBlockTypes[] = {"BS", "BI", "BD", "BO", "BT", "BX", "BH", nullptr};
// Prefixes of the language's variable references ("V.out", "MOD.I.R1"): the
// name that follows is what the text uses.
const char* const InstanceReferencePrefixes[] = {"V",   "I",  "VD",  "ID", "E",  "J",   "BS",  "STEP",
                                                 "MOD", "DB", "RAD", "DEG", "RE", "IM", "DEL", "SLO",
                                                 nullptr};

// This text is the only sign that a pin is untied, so a net of this very name would be grounded as
// well.
const char* const InstanceUntiedNode = "-";
const char* const InstanceFillerPin = "?";

bool InstanceIsDigit(char c) { return c >= '0' && c <= '9'; }

const char* InstanceSkipIdentifierChars(const char* cursor)
{
    // There is no length check: the scan relies on the terminating null not being an identifier
    // character.
    while (utils::IsIdentChar(*cursor))
        ++cursor;
    return cursor;
}

template <class Item, class TextOf>
std::string InstanceJoin(const std::vector<Item>& items, const std::string& separator, TextOf textOf)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += separator;
        out += textOf(items[i]);
    }
    return out;
}

}  // namespace

void RegisterPartInstanceStrings()
{
    // The table is registered once per process, even when several imports start on different
    // threads.
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(PartInstanceStrings); });
}

void PartInstance::BindModel(IPartImporter& importer, const std::vector<std::string>& cellPoles,
                             const std::string& description, const std::string& folder, bool newSubmodel)
{
    pins.reserve(pins.size() + cellPoles.size());
    // Pins are appended, so a second call would add the cell's pins again.
    for (const std::string& pole : cellPoles)
        pins.emplace_back(pole, InstanceUntiedNode);
    if (utils::StartsWithChar(type, '#')) {
        type[0] = '@';
        return;
    }
    if (utils::StartsWithChar(type, '@')) {
        // The pins must exist by now, because the importer gives them their pole indexes and
        // orders them.
        importer.EnsurePartSubmodel(*this, description, folder, newSubmodel);
        return;
    }
    RegisterPartInstanceStrings();
    if (utils::FindInList(type, InstanceElementTypes) >= 0) {
        if (pins.size() != 2) {
            importer.ReportError(IDS_ELEMENT_NEEDS_TWO_PINS).Arg(name);
            // Cuts or pads before the sort, so of three pins the first two in cell order stay,
            // while a single pin gets a filler beside it.
            pins.resize(2, PinNode(InstanceFillerPin, InstanceUntiedNode));
        }
    } else if (pins.empty()) {
        importer.ReportError(IDS_BLOCK_NEEDS_OUTPUT_PIN).Arg(name);
        pins.emplace_back(InstanceFillerPin, InstanceUntiedNode);
    }
    // ExpandPinReferences counts pins from 1 in this order, so with pins "b" and "a" the reference
    // \1 means "a". Pins of equal name keep their cell order.
    std::stable_sort(pins.begin(), pins.end(), [](const PinNode& a, const PinNode& b) { return a.pin < b.pin; });
}

void PartInstance::SetPinNode(const std::string& node, const std::string& pinName)
{
    const auto pin =
        std::find_if(pins.begin(), pins.end(), [&pinName](const PinNode& entry) { return entry.pin == pinName; });
    if (pin != pins.end())
        pin->node = node;
}

void PartInstance::ConnectFloatingPins(IPartImporter& importer)
{
    // The cursor points into the model, which must stay unchanged during the scan. Names are
    // collected before the expansion, so node names that it inserts are not among them; repeated
    // names are kept.
    const char* cursor = model.c_str();
    std::string identifier;
    while (*cursor) {
        if (InstanceIsDigit(*cursor)) {
            // A number with its scale suffix or exponent ("10k", "1e3") uses
            // no identifier.
            while (utils::IsIdentChar(*cursor) || *cursor == '.')
                ++cursor;
        } else if (!utils::IsIdentStart(*cursor)) {
            // Steps over operators, blanks and the backslash of a pin reference, whose digits are
            // then skipped as a number.
            ++cursor;
        } else if (ReadDottedIdentifier(identifier, cursor)) {
            identifiers.push_back(identifier);
        }
    }
    RegisterPartInstanceStrings();
    for (PinNode& pin : pins) {
        if (pin.node != InstanceUntiedNode)
            continue;
        // A filler pin gets no message here, as BindModel has already reported the wrong pin
        // count.
        if (pin.pin != InstanceFillerPin)
            importer.ReportError(IDS_PIN_NOT_CONNECTED).Arg(pin.pin).Arg(name);
        pin.node = "0";
    }
    // After the pins are tied: a reference to a floating pin must read the
    // reference node, not the untied mark.
    if (utils::FindInList(type, InstanceBlockTypes) >= 0)
        model = ExpandPinReferences(model, pins);
}

bool ReadDottedIdentifier(std::string& out, const char*& cursor)
{
    out.clear();
    if (!*cursor)
        return false;
    const char* start = cursor;
    cursor = InstanceSkipIdentifierChars(cursor);
    bool dotted = false;
    if (*cursor == '.') {
        // Prefixes may stack ("MOD.I.R1" uses R1).
        while (*cursor == '.' && utils::FindInList(std::string(start, cursor), InstanceReferencePrefixes) >= 0) {
            start = ++cursor;
            cursor = InstanceSkipIdentifierChars(cursor);
        }
        // A dot still ahead means the name before it is no prefix: "R1.x.y" gives "R1".
        out.assign(start, cursor);
        dotted = *cursor == '.';
        // The rest of a dotted name is passed over, or its pieces would be read as identifiers of
        // their own.
        while (utils::IsIdentChar(*cursor) || *cursor == '.')
            ++cursor;
    } else {
        out.assign(start, cursor);
    }
    // Blanks are skipped so that "sin (x)" is recognized as a function just like "sin(x)".
    while (*cursor == ' ' || *cursor == '\t')
        ++cursor;
    return !out.empty() && (dotted || *cursor != '(');
}

std::string JoinStringsCopy(const std::vector<std::string>& texts, const std::string& separator)
{
    // The explicit return type makes the lambda hand back a reference; without it each text would
    // be copied.
    return InstanceJoin(texts, separator, [](const std::string& text) -> const std::string& { return text; });
}

std::string JoinPairSeconds(const std::vector<PinNode>& pins, const std::string& separator)
{
    return InstanceJoin(pins, separator, [](const PinNode& pin) -> const std::string& { return pin.node; });
}

}  // namespace diagram
