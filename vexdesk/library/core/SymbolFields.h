#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace diagram {
class CDSymbolPin;
}

namespace vexdesk::library {

// What a field of the symbol, text and pin dialogs may not hold, beyond the
// control characters that no field may hold (a line break would end the
// library file's line). A '"' would be read as a quote mark and join the
// fields after it; a '=' in a "component=domain" token makes the pin reader
// skip it.
enum FieldBan : unsigned {
    BanControls = 0,
    BanQuote = 1,
    BanEquals = 2,
};

// Empty when the text may be taken, else the message that names the field.
std::string FieldRefusal(std::string_view text, std::string_view field, unsigned bans);

// The domains the pin dialog offers, in order.
const std::vector<std::string>& PinDomains();

// The pin dialog's values: one domain, or a domain per component.
struct PinDomainRow {
    std::string component;
    std::string domain;
};
struct PinDialogData {
    std::string name;
    bool single = true;
    std::string domain;
    std::vector<PinDomainRow> rows;
};

// Single while the pin has fewer than two attributes (with exactly one, its
// value is the domain); otherwise a row per attribute in order.
PinDialogData PinDialogFromPin(const diagram::CDSymbolPin& pin);
// The pin takes the name and the attributes: one with an empty key in single
// mode (even for an empty domain), else one per row whose component is not
// empty.
void ApplyPinDialog(const PinDialogData& data, diagram::CDSymbolPin& pin);

// The first field of the values that may not be taken.
struct PinFieldProblem {
    enum Field { None, Name, Domain, Component, RowDomain };
    Field field = None;
    int row = -1;
    std::string message;
};
// Rows with an empty component are skipped on OK and not checked.
PinFieldProblem CheckPinDialog(const PinDialogData& data);

}  // namespace vexdesk::library
