/*
 * Decides which text a dialog field may hold and carries pin values between a pin and the pin
 * dialog. PinDialogFromPin fills the dialog data, CheckPinDialog names the first value to refuse,
 * and ApplyPinDialog writes the data back. ApplyPinDialog does no checking itself, so the check
 * has to come before it. Both pass over rows without a component, so a skipped row is neither
 * checked nor written.
 */
#include "vexdesk/library/core/SymbolFields.h"

#include "diagram/Symbol.h"

namespace vexdesk::library {

namespace {

// A C0 control, DEL, or a C1 control in UTF-8 (0xC2 0x80..0x9F).
bool FieldsHoldControl(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        // 0xC2 leads the C1 controls but also printable characters, so the next byte decides: C2
        // 85 is refused, C2 A9 passes. The bound on i keeps a trailing 0xC2 from reading past the
        // end.
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

}  // namespace

std::string FieldRefusal(std::string_view text, std::string_view field, unsigned bans)
{
    const std::string what = "The " + std::string(field) + " may not hold ";
    // Tested whatever the bans say, and first, so a text with both a tab and a quote is refused
    // for the tab.
    if (FieldsHoldControl(text))
        return what + "a line break, a tab or another control character.";
    if ((bans & BanQuote) && text.find('"') != std::string_view::npos)
        return what + "a double quote (\").";
    if ((bans & BanEquals) && text.find('=') != std::string_view::npos)
        return what + "an equals sign (=).";
    return {};
}

const std::vector<std::string>& PinDomains()
{
    static const std::vector<std::string> domains = {"generic", "electric",    "magnetic", "thermal",
                                                     "fluid",   "rectilinear", "rotary"};
    return domains;
}

PinDialogData PinDialogFromPin(const diagram::CDSymbolPin& pin)
{
    PinDialogData data;
    data.name = pin.name;
    data.single = pin.attributes.size() < 2;
    if (pin.attributes.size() == 1)
        data.domain = pin.attributes.front().kind;
    if (!data.single)
        for (const diagram::PinAttribute& attribute : pin.attributes)
            data.rows.push_back({attribute.key, attribute.kind});
    return data;
}

void ApplyPinDialog(const PinDialogData& data, diagram::CDSymbolPin& pin)
{
    // The old attributes go first, so the data replaces them instead of adding to them; the pin's
    // points are left alone.
    pin.attributes.clear();
    pin.name = data.name;
    if (data.single) {
        pin.attributes.emplace_back(std::string(), data.domain);
        return;
    }
    for (const PinDomainRow& row : data.rows)
        if (!row.component.empty())
            pin.attributes.emplace_back(row.component, row.domain);
}

PinFieldProblem CheckPinDialog(const PinDialogData& data)
{
    // A row of -1 stands for a field outside the rows.
    if (std::string message = FieldRefusal(data.name, "pin name", BanQuote); !message.empty())
        return {PinFieldProblem::Name, -1, std::move(message)};
    if (data.single) {
        if (std::string message = FieldRefusal(data.domain, "domain", BanQuote); !message.empty())
            return {PinFieldProblem::Domain, -1, std::move(message)};
        return {};
    }
    for (std::size_t i = 0; i < data.rows.size(); ++i) {
        const PinDomainRow& row = data.rows[i];
        if (row.component.empty())
            continue;
        // The message counts rows from 1, the returned row from 0: the second row gives "in row 2"
        // and row 1.
        const std::string where = " in row " + std::to_string(i + 1);
        // Both halves of "component=domain" are one token to the reader.
        if (std::string message = FieldRefusal(row.component, "component name" + where, BanQuote | BanEquals);
            !message.empty())
            return {PinFieldProblem::Component, static_cast<int>(i), std::move(message)};
        if (std::string message = FieldRefusal(row.domain, "domain" + where, BanQuote | BanEquals); !message.empty())
            return {PinFieldProblem::RowDomain, static_cast<int>(i), std::move(message)};
    }
    return {};
}

}  // namespace vexdesk::library
