/*
 * Turns the function dialog's field texts into one statement, and the value texts of an edited
 * statement back into page fields. A kind function writes the identifier, the kind between slashes
 * and its values, and says whether a separator must come before what follows. ComposeFunction then
 * adds the modifiers whose text differs from the default, and the closing semicolon. The functions
 * work on texts alone and check no values, so the dialog can call them on half-typed input.
 */
#include "vexdesk/statements/FunctionComposer.h"

#include <algorithm>
#include <cstring>

#include "language/Vocabulary.h"
#include "utils/StringUtils.h"

namespace vexdesk {

const char* const PulseParameterNames[PulseParameterCount] = {"L1", "L2", "TD", "TR", "TT", "TF"};
const char* const ModifierNames[ModifierCount] = {"A", "B", "C", "D", "E", "L", "SL", "U", "SU", "P"};

namespace {

constexpr int Atan2Code = 7;
constexpr int LastAlterableCode = 21;

// Appends "name=text," when the text is written: not empty and not its
// default, ignoring case.
bool AppendChanged(std::string& list, const char* name, const std::string& text)
{
    // The comparison is of texts, not numbers: with a default of "1", a typed "1.0" counts as
    // changed and is written.
    if (text.empty() || utils::EqualsNoCase(text, FunctionParameterDefault(name)))
        return false;
    list += name;
    list += '=';
    list += text;
    list += ',';
    return true;
}

}  // namespace

FunctionKind KindForFunctionCode(int code)
{
    switch (code) {
    case PulseFunctionCode: return FunctionKind::Pulse;
    case TabFunctionCode: return FunctionKind::Tab;
    case PolyFunctionCode: return FunctionKind::Poly;
    case RootFunctionCode: return FunctionKind::Root;
    default: return FunctionKind::Altered;
    }
}

std::string FunctionParameterDefault(const char* name)
{
    // Entry i of the name list belongs to entry i of the parameter table, so both must keep the
    // same order.
    for (int i = 0; i < AllFunctionParameterCount; ++i)
        if (std::strcmp(AllFunctionParameterNames[i], name) == 0)
            return FunctionParameterTable[i].text;
    return {};
}

const std::vector<int>& AlteredFunctionCodes()
{
    static const std::vector<int> codes = [] {
        std::vector<int> result;
        for (int code = 0; code <= LastAlterableCode; ++code)
            if (code != Atan2Code)
                result.push_back(code);
        // Sorting by name breaks the link between position and code, so a caller must not use a
        // list position as a function code.
        std::sort(result.begin(), result.end(),
                  [](int a, int b) { return std::strcmp(FunctionNames[a], FunctionNames[b]) < 0; });
        return result;
    }();
    return codes;
}

FunctionKindText AlteredKindText(const AlteredFields& fields)
{
    // The range check keeps -1, meaning nothing selected, from indexing the name table; identifier
    // "F" then gives "F // ".
    std::string name = fields.function >= 0 && fields.function < FunctionCount ? FunctionNames[fields.function] : "";
    return {fields.identifier + " /" + name + "/ ", true};
}

FunctionKindText RootKindText(const RootFields& fields)
{
    std::string text = fields.constant.empty() ? "1" : fields.constant;
    // Constant "2" with roots (1, "") and (3, 4) gives "2,1,[3,4]". A row without a real part is
    // left out even if its imaginary part is filled.
    for (const auto& [real, imaginary] : fields.roots) {
        if (real.empty())
            continue;
        text += ',';
        if (imaginary.empty())
            text += real;
        else
            text += "[" + real + "," + imaginary + "]";
    }
    return {fields.identifier + " /ROOT/ " + text, false};
}

FunctionKindText PolyKindText(const PolyFields& fields)
{
    std::string text;
    for (const std::string& value : fields.coefficients)
        if (!value.empty())
            text += value + ",";
    // With no coefficient the text ends in "/POLY/ ", and the flag lets the first modifier follow
    // without a leading comma.
    const bool none = text.empty();
    if (!none)
        text.pop_back();
    return {fields.identifier + " /POLY/ " + text, none};
}

FunctionKindText TabKindText(const TabFields& fields)
{
    std::string text;
    for (const auto& [argument, value] : fields.points)
        if (!argument.empty() && !value.empty())
            text += argument + "," + value + ", ";
    const bool none = text.empty();
    // Each point ends in a comma and a space, so two characters go: "0,1, 2,3, " becomes "0,1,
    // 2,3".
    if (!none)
        text.resize(text.size() - 2);
    return {fields.identifier + " /TAB/ " + text, none};
}

FunctionKindText PulseKindText(const PulseFields& fields)
{
    std::string text;
    for (int i = 0; i < PulseParameterCount; ++i)
        AppendChanged(text, PulseParameterNames[i], fields.values[i]);
    // A pulse takes one parameter at least: with none changed, the defaults
    // the page shows are written.
    if (text.empty())
        for (int i = 0; i < PulseParameterCount; ++i)
            text += std::string(PulseParameterNames[i]) + "=" + FunctionParameterDefault(PulseParameterNames[i]) + ",";
    text.pop_back();
    return {fields.identifier + " /PULSE/ " + text, false};
}

std::string ComposeFunction(const FunctionKindText& kind, const ModifierFields& modifiers)
{
    std::string list;
    for (int i = 0; i < ModifierCount; ++i)
        AppendChanged(list, ModifierNames[i], modifiers.values[i]);
    std::string statement = kind.text;
    if (!list.empty()) {
        // With A=2 as the one changed modifier, "R /ROOT/ 1" becomes "R /ROOT/ 1, A=2;", while an
        // empty table "T /TAB/ " becomes "T /TAB/ A=2;".
        if (!kind.noSeparator)
            statement += ", ";
        list.pop_back();
        statement += list;
    }
    statement += ';';
    return statement;
}

namespace {

std::vector<std::pair<std::string, std::string>> Pairs(const std::vector<std::string>& values, std::size_t first)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    // An odd value at the end is paired with an empty text. From first = 1, the texts 2, 5, 6, 7
    // give (5, 6) and (7, "").
    for (std::size_t i = first; i < values.size(); i += 2)
        pairs.emplace_back(values[i], i + 1 < values.size() ? values[i + 1] : std::string());
    return pairs;
}

}  // namespace

RootFields RootFieldsFromValues(const std::string& identifier, const std::vector<std::string>& values)
{
    RootFields fields;
    fields.identifier = identifier;
    fields.constant = !values.empty() && !values.front().empty() ? values.front() : "1";
    fields.roots = Pairs(values, 1);
    return fields;
}

PolyFields PolyFieldsFromValues(const std::string& identifier, const std::vector<std::string>& values)
{
    return {identifier, values};
}

TabFields TabFieldsFromValues(const std::string& identifier, const std::vector<std::string>& values)
{
    return {identifier, Pairs(values, 0)};
}

bool AllowsModifiers(const std::string& identifier, FunctionKind kind, int alteredFunction)
{
    if (identifier.empty())
        return false;
    // An altered function also needs a selected built-in function; the other kinds need just the
    // identifier.
    return kind != FunctionKind::Altered || alteredFunction >= 0;
}

}  // namespace vexdesk
