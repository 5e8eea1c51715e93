#pragma once

#include <string>

#include "language/ParseResults.h"

namespace platform {
class CDataExchange;
}

// Checks of what the user typed into statement dialogs and analysis pages:
// the identifier rule, parses of single values and value lists with the
// language parser in a scratch system, and the catalogue reference. No check
// throws: each answers false (or a message text) and, when asked, shows its
// message. The data-exchange wrappers turn false into a failed exchange, so
// the dialog stays open with the control focused.
//
// The validation context is process-wide and belongs to the user-interface
// thread: every data exchange of a statement dialog or analysis page sets it
// first.

namespace vexdesk {

// String-table ids of the field checks and the statement framework.
namespace ids {
inline constexpr unsigned ListNotAscending = 3154;
inline constexpr unsigned CannotDeclareInCorruptText = 3156;
inline constexpr unsigned CatalogHasNoComponent = 3157;
inline constexpr unsigned CatalogMissing = 3158;
inline constexpr unsigned CatalogReferenceForm = 3159;
inline constexpr unsigned NameUnspecified = 3161;
inline constexpr unsigned IdentifierLetterFirst = 3163;
inline constexpr unsigned IdentifierCharacters = 3164;
inline constexpr unsigned PrefixNeedsNumber = 3174;
}  // namespace ids

// The string-table id of the first rule the text breaks, 0 when it passes.
unsigned IdentifierRuleViolation(const std::string& text, bool digitFirst, bool dotAllowed, bool emptyAllowed);
bool ValidateIdentifier(const std::string& text, bool digitFirst, bool dotAllowed, bool emptyAllowed,
                        bool showMessage);

// Identifiers in field texts resolve against system (not owned, may be null);
// tolerateUndefined lets "Identifier '{}' has not been defined" pass.
void SetValidationContext(CSystemInfo* system, bool tolerateUndefined);
CSystemInfo* GetValidationSystem();
bool IsUndefinedTolerated();

// The outcome of a field parse: ok, or the first message with its code.
struct FieldParse {
    bool ok = false;
    int code = 0;  // 0 when there was no message
    std::string message;
};

// Each trims " \r\n\t" first and must consume the whole text.
FieldParse ParseNumberTextResult(const std::string& text, bool integerOnly, SourceValue* out);
FieldParse ParseExpressionTextResult(const std::string& text, SourceValue* out);
// Values must ascend strictly (3154); list receives the items and their texts
// joined by ",".
FieldParse ParseNumberListTextResult(const std::string& text, SourceValueList& list);
// One expression, optionally '+' and a second one.
FieldParse ValidatePartParameterTextResult(const std::string& text);

// The same, showing the message when asked.
bool ParseNumberText(const std::string& text, bool integerOnly, SourceValue* out, bool showMessage);
bool ParseExpressionText(const std::string& text, SourceValue* out, bool showMessage);
bool ParseNumberListText(const std::string& text, SourceValueList& list, bool showMessage);
bool ValidatePartParameterText(const std::string& text, bool showMessage);

// "<catalog>.<component>": empty when valid (or empty), else the message.
// The catalogue is looked for in folder, then in the model folders.
std::string CheckCatalogReference(const std::string& text, const std::string& folder);

// Data exchange. Saving checks only controls that exist, are visible and are
// enabled; identifier fields still take the text of the others, value fields
// leave their value unchanged.
void DDX_Identifier(platform::CDataExchange& dx, int id, std::string& value);
void DDX_IdentifierOrEmpty(platform::CDataExchange& dx, int id, std::string& value);
void DDX_IdentifierDigitFirst(platform::CDataExchange& dx, int id, std::string& value);
void DDX_DottedIdentifier(platform::CDataExchange& dx, int id, std::string& value);
void DDX_DottedIdentifierDigitFirst(platform::CDataExchange& dx, int id, std::string& value);
// Loading shows the value truncated to an integer.
void DDX_Integer(platform::CDataExchange& dx, int id, SourceValue& value);
// Loading shows the value's text.
void DDX_Value(platform::CDataExchange& dx, int id, SourceValue& value);
// An empty text is taken without a parse and only empties the value's text.
void DDX_OptionalValue(platform::CDataExchange& dx, int id, SourceValue& value);
// Loading shows the items' texts joined by ",".
void DDX_NumberList(platform::CDataExchange& dx, int id, SourceValueList& list);

// Whether the form's control of the id exists, is shown and is enabled.
bool IsControlUsable(platform::CDataExchange& dx, int id);

}  // namespace vexdesk
