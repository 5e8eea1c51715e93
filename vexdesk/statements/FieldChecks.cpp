/*
 * Checks the text of statement dialog fields with the language's own parser and connects the
 * checks to dialog data exchange. A DDX function takes the control's text, a check turns it into a
 * FieldParse, and a failure is shown and fails the exchange. The parsing checks all go through
 * RunFieldParse, which works on a scratch system and undoes what it adds to the document's.
 * SetValidationContext should come first: the system and the tolerance it stores are shared by all
 * checks that resolve names.
 */
#include "vexdesk/statements/FieldChecks.h"

#include <QWidget>

#include <cctype>
#include <cmath>
#include <mutex>

#include "language/InputDevice.h"
#include "language/MorvexParser.h"
#include "language/ParseResultsExternal.h"
#include "platform/Dialog.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/statements/StatementStrings.h"

namespace vexdesk {

namespace {

// Context of the checks, process-wide and not owned. While it is null, names are resolved against
// the scratch system of the check alone.
CSystemInfo* g_validationSystem = nullptr;
bool g_tolerateUndefined = false;

const char* const kBlanks = " \r\n\t";

FieldParse FailedWith(unsigned id)
{
    // The strings must be registered before one of them can be loaded.
    RegisterStatementStrings();
    return {false, 0, utils::LoadStringResource(id)};
}

bool ReportIfFailed(const FieldParse& result, bool showMessage)
{
    if (!result.ok && showMessage)
        utils::ShowMessage(result.message, utils::MessageStyle::Ok, 0);
    return result.ok;
}

// One field parse: the construct read by parse from a parser over the
// trimmed text, messages collected in a scratch system. Code that a resolving
// parse appends to the context system is taken back, so a check leaves the
// document's parse result as it was.
template <class Parse>
FieldParse RunFieldParse(const std::string& text, bool resolve, bool allowTolerated, MessageCode trailingCode,
                         Parse parse)
{
    // Kept in a variable because the input device reads from it during the parse, and its length
    // marks the end of the text below.
    const std::string trimmed = utils::Trim(text, kBlanks);
    CMemoryInputDevice device(trimmed, nullptr, 0);
    // Counted by reference: the AddRef here is matched by the Release at the end, after the first
    // message has been copied out.
    CSystemInfo* scratch = new CSystemInfo(std::string());
    scratch->AddRef();
    FieldParse result;
    {
        // The inner block ends the parser before the scratch system it points to is released.
        CMorvexParser parser(&device);
        parser.GetScanner().SetErrorProcessor(scratch);
        parser.SetSystem(scratch);
        CSystemInfo* resolver = g_validationSystem ? g_validationSystem : scratch;
        // Remembered so that whatever the parse appends can be cut off again; entries before these
        // sizes stay untouched.
        const std::size_t codeBefore = resolver->code.size();
        const std::size_t constantsBefore = resolver->constants.size();
        if (resolve)
            parser.SetResolver(resolver, scratch);
        parse(parser);
        // The next token must start at the end of the text. In "12 abc" it starts at 3 while the
        // length is 6, so the rest is reported as an error.
        if (parser.GetScanner().Current().position.from != static_cast<int>(trimmed.size()))
            parser.ReportAtToken(trailingCode);
        if (resolve) {
            resolver->code.resize(codeBefore);
            resolver->constants.resize(constantsBefore);
        }
    }
    if (scratch->messages.size() == 0) {
        result.ok = true;
    } else {
        // Only the first message counts, so an error inside the construct is not hidden by the one
        // for trailing text.
        result.code = scratch->GetMessageCode(0);
        result.message = scratch->GetMessageText(0);
        // A tolerated undefined name passes, yet the result still carries its code and message.
        result.ok = allowTolerated && g_tolerateUndefined && result.code == msg::IdentifierNotDefined;
    }
    scratch->SafeDelete();
    scratch->Release();
    return result;
}

}  // namespace

// Returns 0 or the string id of the first rule broken, tried in the order empty, leading digit,
// characters. Without the digit option "1a-" therefore reports the leading digit and not the minus
// sign.
unsigned IdentifierRuleViolation(const std::string& text, bool digitFirst, bool dotAllowed, bool emptyAllowed)
{
    if (text.empty())
        return emptyAllowed ? 0 : ids::NameUnspecified;
    if (!digitFirst && std::isdigit(static_cast<unsigned char>(text[0])))
        return ids::IdentifierLetterFirst;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are refused whatever the locale says, so letters outside ASCII do not
        // pass. The cast above keeps negative char values out of isalnum, which is undefined for
        // them.
        if (u < 0x80 && (std::isalnum(u) || c == '_'))
            continue;
        if (c == '.' && dotAllowed)
            continue;
        return ids::IdentifierCharacters;
    }
    return 0;
}

bool ValidateIdentifier(const std::string& text, bool digitFirst, bool dotAllowed, bool emptyAllowed,
                        bool showMessage)
{
    const unsigned violation = IdentifierRuleViolation(text, digitFirst, dotAllowed, emptyAllowed);
    if (violation == 0)
        return true;
    return ReportIfFailed(FailedWith(violation), showMessage);
}

// No reference is taken: the system must stay alive until another one, or null, is set.
void SetValidationContext(CSystemInfo* system, bool tolerateUndefined)
{
    g_validationSystem = system;
    g_tolerateUndefined = tolerateUndefined;
}

CSystemInfo* GetValidationSystem() { return g_validationSystem; }
bool IsUndefinedTolerated() { return g_tolerateUndefined; }

FieldParse ParseNumberTextResult(const std::string& text, bool integerOnly, SourceValue* out)
{
    SourceValue value;
    // Nothing is resolved here, so neither the context system nor the tolerance has an effect on a
    // plain number.
    FieldParse result = RunFieldParse(text, false, false, msg::NumberSyntaxError,
                                      [&](CMorvexParser& parser) { parser.ParseNumber(value, integerOnly, false); });
    // Written on failure too, so a caller must look at the result before using the value.
    if (out)
        *out = value;
    return result;
}

FieldParse ParseExpressionTextResult(const std::string& text, SourceValue* out)
{
    SourceValue value;
    FieldParse result = RunFieldParse(text, true, true, msg::NumberSyntaxError,
                                      [&](CMorvexParser& parser) { parser.ParseExpressionValue(value); });
    // Code was taken back: the value keeps only a plain number.
    value.expression = -1;
    // An expression without a finite number, such as one built on a parameter, is marked unset;
    // its text still tells what was entered.
    if (!value.isNumeric || !std::isfinite(value.value))
        value.value = UnsetValue;
    if (out)
        *out = value;
    return result;
}

// Fills the list with copies of the parsed items and joins their texts with commas. The old
// content goes first, so a text that does not parse leaves the list empty.
FieldParse ParseNumberListTextResult(const std::string& text, SourceValueList& list)
{
    SourceValueList parsed;
    FieldParse result = RunFieldParse(text, true, true, msg::NumberListSyntaxError,
                                      [&](CMorvexParser& parser) { parser.ParseValueList(parsed); });
    list.Clear();
    list.text.clear();
    if (!result.ok)
        return result;
    const SourceValue* previous = nullptr;
    for (SourceValue* item : parsed.items) {
        item->expression = -1;
        if (!item->isNumeric)
            item->value = UnsetValue;
        // Each value must be greater than the one before, so equal neighbours fail: "1,5,5" stops
        // at the second 5 with 1 and 5 in the list. The negated comparison also catches values
        // that are not numbers.
        if (previous && !(item->value > previous->value)) {
            // An earlier item exists at this point, so the text ends in a comma that can be
            // removed.
            list.text.pop_back();
            return FailedWith(ids::ListNotAscending);
        }
        // A copy, because parsed and its items last only until this function returns.
        list.items.push_back(new SourceValue(*item));
        list.text += item->text + ",";
        previous = item;
    }
    if (!list.text.empty())
        list.text.pop_back();
    return result;
}

// Accepts one expression or two joined by a plus sign. The values are dropped, since only the form
// and the names are checked.
FieldParse ValidatePartParameterTextResult(const std::string& text)
{
    SourceValue first;
    SourceValue second;
    return RunFieldParse(text, true, true, msg::NumberSyntaxError, [&](CMorvexParser& parser) {
        parser.ParseExpressionValue(first);
        if (parser.GetScanner().Accept(TokPlus, false))
            parser.ParseExpressionValue(second);
    });
}

bool ParseNumberText(const std::string& text, bool integerOnly, SourceValue* out, bool showMessage)
{
    return ReportIfFailed(ParseNumberTextResult(text, integerOnly, out), showMessage);
}

bool ParseExpressionText(const std::string& text, SourceValue* out, bool showMessage)
{
    return ReportIfFailed(ParseExpressionTextResult(text, out), showMessage);
}

bool ParseNumberListText(const std::string& text, SourceValueList& list, bool showMessage)
{
    return ReportIfFailed(ParseNumberListTextResult(text, list), showMessage);
}

bool ValidatePartParameterText(const std::string& text, bool showMessage)
{
    return ReportIfFailed(ValidatePartParameterTextResult(text), showMessage);
}

// Returns an empty string when the reference is good or nothing was entered, otherwise the message
// to show.
std::string CheckCatalogReference(const std::string& text, const std::string& folder)
{
    RegisterStatementStrings();
    const std::string trimmed = utils::Trim(text, kBlanks);
    if (trimmed.empty())
        return {};
    const std::size_t dot = trimmed.find('.');
    if (dot == std::string::npos)
        return utils::LoadStringResource(ids::CatalogReferenceForm);
    // Cut at the first dot: "lib.part.x" looks for "part.x" in catalog "lib". A text starting with
    // a dot has no catalog name and gets the missing catalog message.
    const std::string catalogName = trimmed.substr(0, dot);
    const std::string componentName = trimmed.substr(dot + 1);
    CCatalog* catalog = catalogName.empty() ? nullptr : FindCatalog(catalogName, folder, 0);
    if (!catalog) {
        std::string message = utils::LoadStringResource(ids::CatalogMissing);
        utils::FormatPlaceholder(message, catalogName);
        return message;
    }
    const bool found = !componentName.empty() && catalog->FindComponent(componentName) != nullptr;
    // The reference to the catalog is given back on both outcomes; only the yes or no of the
    // lookup is kept.
    catalog->Release();
    if (found)
        return {};
    std::string message = utils::LoadStringResource(ids::CatalogHasNoComponent);
    utils::FormatPlaceholder(message, catalogName);
    utils::FormatPlaceholder(message, componentName);
    return message;
}

bool IsControlUsable(platform::CDataExchange& dx, int id)
{
    const QWidget* control = dx.Form().GetDlgItem(id);
    // Visibility is asked relative to the window, so a control counts before its window is shown,
    // but not when a parent in between is hidden. A missing control is not usable.
    return control && control->isVisibleTo(control->window()) && control->isEnabled();
}

namespace {

void ExchangeIdentifier(platform::CDataExchange& dx, int id, std::string& value, bool digitFirst, bool dotAllowed,
                        bool emptyAllowed)
{
    // Runs in both directions. When saving, the text is already in value before it is checked, and
    // a hidden or disabled control is not checked at all.
    platform::DDX_Text(dx, id, value);
    if (dx.IsSaving() && IsControlUsable(dx, id) &&
        !ValidateIdentifier(value, digitFirst, dotAllowed, emptyAllowed, true))
        dx.Fail();
}

// Saving: the control's text, when the control is usable, through check.
template <class Check>
void ExchangeChecked(platform::CDataExchange& dx, int id, Check check)
{
    std::string text;
    platform::DDX_Text(dx, id, text);
    // For an unusable control the check is skipped, and with it the write to the caller's value,
    // which stays as it was.
    if (IsControlUsable(dx, id) && !check(text))
        dx.Fail();
}

}  // namespace

// Takes "a1" but not "1a", "a.b" or an empty text; the variants below each loosen some of these
// limits.
void DDX_Identifier(platform::CDataExchange& dx, int id, std::string& value)
{
    ExchangeIdentifier(dx, id, value, false, false, false);
}

void DDX_IdentifierOrEmpty(platform::CDataExchange& dx, int id, std::string& value)
{
    ExchangeIdentifier(dx, id, value, false, false, true);
}

void DDX_IdentifierDigitFirst(platform::CDataExchange& dx, int id, std::string& value)
{
    ExchangeIdentifier(dx, id, value, true, false, false);
}

void DDX_DottedIdentifier(platform::CDataExchange& dx, int id, std::string& value)
{
    ExchangeIdentifier(dx, id, value, false, true, false);
}

// Takes "1.b", as both the leading digit and the dot are allowed; an empty text still fails.
void DDX_DottedIdentifierDigitFirst(platform::CDataExchange& dx, int id, std::string& value)
{
    ExchangeIdentifier(dx, id, value, true, true, false);
}

void DDX_Integer(platform::CDataExchange& dx, int id, SourceValue& value)
{
    if (!dx.IsSaving()) {
        // Shown from the number and not from its text: the fraction is cut off, 3.7 becoming "3",
        // and an unset or infinite value leaves the field empty.
        std::string text = value.value == UnsetValue || !std::isfinite(value.value)
                               ? std::string()
                               : std::to_string(static_cast<long long>(value.value));
        platform::DDX_Text(dx, id, text);
        return;
    }
    ExchangeChecked(dx, id, [&](const std::string& text) { return ParseNumberText(text, true, &value, true); });
}

void DDX_Value(platform::CDataExchange& dx, int id, SourceValue& value)
{
    if (!dx.IsSaving()) {
        // The text is shown as it was entered, so an expression is not replaced by its number.
        platform::DDX_Text(dx, id, value.text);
        return;
    }
    ExchangeChecked(dx, id, [&](const std::string& text) { return ParseExpressionText(text, &value, true); });
}

void DDX_OptionalValue(platform::CDataExchange& dx, int id, SourceValue& value)
{
    if (!dx.IsSaving()) {
        platform::DDX_Text(dx, id, value.text);
        return;
    }
    ExchangeChecked(dx, id, [&](const std::string& text) {
        // An empty field is accepted without a parse. Only the text is cleared; the number in the
        // value stays.
        if (text.empty()) {
            value.text.clear();
            return true;
        }
        return ParseExpressionText(text, &value, true);
    });
}

void DDX_NumberList(platform::CDataExchange& dx, int id, SourceValueList& list)
{
    if (!dx.IsSaving()) {
        std::string text;
        // Joined from the items' own texts, with a comma before each but the first, for example
        // "1,5,10".
        for (const SourceValue* item : list.items)
            text += (text.empty() ? "" : ",") + item->text;
        platform::DDX_Text(dx, id, text);
        return;
    }
    ExchangeChecked(dx, id, [&](const std::string& text) { return ParseNumberListText(text, list, true); });
}

}  // namespace vexdesk
