/*
 * Saves and restores the debugger's arrangement per problem in the settings store. The problem's
 * path is encoded into a single section name, used both for its own section and as the "LastFile"
 * entry that loading falls back on. A "Valid" number marks a section as filled; loading checks it
 * before it reads anything else. Index clamping and the parsing of the plotted list are separate
 * helpers, because loading returns the numbers as stored.
 */
#include "debugger/core/DebuggerState.h"

#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <cstdint>

namespace debugger {

namespace {

const std::string Key = DebuggerStateKey;

// "C:\Ab" becomes "%43%3A%2F%41b". Capitals are escaped because the store ignores case, and ".."
// becomes "%2E%2E".
std::string EncodeSectionPart(const std::string& path)
{
    // A name of dots alone would read as "." or ".." to the store.
    const bool onlyDots = path.find_first_not_of('.') == std::string::npos;
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        // Both slashes give the same name. The unsigned type keeps the table index below within 0
        // to 15 for bytes above 127 too.
        const auto byte = static_cast<unsigned char>(c == '\\' ? '/' : c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '_' ||
                           byte == '-' || (byte == '.' && !onlyDots);
        if (plain) {
            encoded += static_cast<char>(byte);
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 15];
        }
    }
    return encoded;
}

// Accepts only characters the encoder can produce, so a slash cannot split the name into further
// sections. A to F are allowed for the escapes; other capitals never occur.
bool IsEncodedPart(const std::string& name)
{
    if (name.empty() || name.find_first_not_of('.') == std::string::npos)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '_' || c == '-' ||
               c == '.' || c == '%';
    });
}

int ReadInt(const std::string& section, const std::string& name)
{
    // The store holds unsigned numbers: -1 is written as 4294967295 and this cast brings it back.
    return static_cast<std::int32_t>(utils::ReadRegistryDword(section, name, 0));
}

utils::RegistryValue Text(const std::string& name, const std::string& text)
{
    utils::RegistryValue value;
    value.name = name;
    value.text = text;
    return value;
}

utils::RegistryValue Number(const std::string& name, int number)
{
    utils::RegistryValue value;
    value.name = name;
    value.isNumber = true;
    value.number = static_cast<std::uint32_t>(number);
    return value;
}

}  // namespace

std::string ProblemSection(const std::string& problemPath)
{
    return "Problems\\" + EncodeSectionPart(problemPath);
}

void SaveDebuggerState(const std::string& problemPath, const DebuggerState& state)
{
    const std::string encoded = EncodeSectionPart(problemPath);
    // Stored already encoded, so loading can append it to the key as it is.
    utils::WriteRegistryString(Key + "\\main", "LastFile", encoded);
    std::vector<utils::RegistryValue> values;
    values.push_back(Number("Valid", 1));
    values.push_back(Text("Placement", state.placement));
    // Stored names count from 1: pane 0 is "Tab1".
    for (int i = 0; i < PaneCount; ++i)
        values.push_back(Number("Tab" + std::to_string(i + 1), state.tabs[static_cast<std::size_t>(i)]));
    values.push_back(Number("VisualMode", state.visualMode));
    // Without plot data no entry is written, so an earlier list is not overwritten by an empty
    // one.
    if (state.dependents)
        values.push_back(Text("Dependents", *state.dependents));
    for (std::size_t i = 0; i < state.userVars.size(); ++i)
        values.push_back(Text("UserVar" + std::to_string(i + 1), state.userVars[i]));
    // The count tells loading how many of the numbered names belong to this state.
    values.push_back(Number("UserVars", static_cast<int>(state.userVars.size())));
    utils::WriteRegistryValues(Key + "\\Problems\\" + encoded, values);
}

std::optional<DebuggerState> LoadDebuggerState(const std::string& problemPath)
{
    std::string section = Key + "\\" + ProblemSection(problemPath);
    // A missing section reads as 0 too, so a new problem and an invalid one both take the
    // fallback.
    if (ReadInt(section, "Valid") == 0) {
        const std::string last = utils::ReadRegistryString(Key + "\\main", "LastFile", "");
        // Only a name this program wrote: one encoded part.
        if (!IsEncodedPart(last))
            return std::nullopt;
        section = Key + "\\Problems\\" + last;
        if (ReadInt(section, "Valid") == 0)
            return std::nullopt;
    }
    // One read of the file, however many user variables it lists.
    std::map<std::string, utils::RegistryValue> values;
    // Takes only the values directly in the section. Names are lowered here and in both lookups,
    // since the store ignores case.
    for (utils::RegistryValue& value : utils::ListRegistryTree(section))
        if (value.section.empty())
            values[utils::ToLower(value.name)] = std::move(value);
    // An entry that is missing or of the other kind gives an empty text, and 0 in the number
    // lookup, so damaged settings do not stop the loading.
    const auto text = [&](const std::string& name) {
        const auto found = values.find(utils::ToLower(name));
        return found != values.end() && !found->second.isNumber ? found->second.text : std::string();
    };
    const auto number = [&](const std::string& name) {
        const auto found = values.find(utils::ToLower(name));
        return found != values.end() && found->second.isNumber ? static_cast<std::int32_t>(found->second.number) : 0;
    };
    DebuggerState state;
    state.placement = text("Placement");
    for (int i = 0; i < PaneCount; ++i)
        state.tabs[static_cast<std::size_t>(i)] = number("Tab" + std::to_string(i + 1));
    state.visualMode = number("VisualMode");
    // Set even if the entry is missing; the text is then empty.
    state.dependents = text("Dependents");
    // A count beyond the stored entries reads only empty names.
    const long long count = std::min<long long>(number("UserVars"), static_cast<long long>(values.size()));
    // A stored count of 1000000 with 12 entries runs 12 times, and a negative one not at all.
    for (long long i = 1; i <= count; ++i)
        state.userVars.push_back(text("UserVar" + std::to_string(i)));
    return state;
}

int ClampIndex(int value, int count)
{
    // The upper bound comes first, so an empty range still gives 0: with count 0, value 3 becomes
    // -1 and then 0. With count 5, 7 gives 4.
    if (value >= count)
        value = count - 1;
    return value < 0 ? 0 : value;
}

// For 5 plot variables "1, 3x,9,foo" gives 1 and 3: parsing stops at the x, 9 lies beyond the last
// number 4, and foo holds no number. Duplicates stay.
std::vector<int> ParseDependents(const std::string& text, int plotVariableCount)
{
    std::vector<std::string> fields;
    utils::SplitString(fields, text, ',');
    std::vector<int> numbers;
    for (const std::string& field : fields) {
        // from_chars does not skip leading blanks, so they are trimmed first.
        const std::string trimmed = utils::Trim(field, " \t");
        int number = 0;
        const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
        if (error != std::errc() || end == trimmed.data())
            continue;
        if (number >= 1 && number <= plotVariableCount - 1)
            numbers.push_back(number);
    }
    return numbers;
}

// Writes the form that ParseDependents reads: 1 and 3 give "1,3", an empty list an empty text.
std::string JoinDependents(const std::vector<int>& numbers)
{
    std::string text;
    for (const int number : numbers)
        text += (text.empty() ? "" : ",") + std::to_string(number);
    return text;
}

}  // namespace debugger
