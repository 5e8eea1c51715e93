/*
 * Reads values under "Software" from the settings store and words each failure like one of the
 * Windows registry API. Both typed queries go through one lookup, which checks root and key, then
 * the value, and throws at the first thing missing. The queries then check the kind of the value,
 * and the two variants with a default turn these throws into that default.
 */
#include "java/deskhook/DeskhookRegistry.h"

#include <cerrno>
#include <sstream>

#include "utils/FileUtils.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"

namespace deskhook {

namespace {

const int RegistryTypeString = 1;
const int RegistryTypeDword = 4;

// With code 2 the text starts "Failure (00000002): ", followed by the step that failed and the
// system's text for the code.
std::string Failure(int code, const std::string& what)
{
    return "Failure (" + FormatHex(static_cast<std::uint32_t>(code), 8) + "): " + what + ": " + GetErrorText(code);
}

std::string Decimal(int number)
{
    std::ostringstream text;
    text << number;
    return text.str();
}

// Only keys below "Software" exist; "/" is no separator of a registry key
// and a NUL ends no name, so a path holding one names a key not stored.
bool IsSoftwareKey(const std::string& key)
{
    // The size test refuses the bare prefix, so at least one character must follow the backslash.
    static const std::string software = "Software\\";
    return key.size() > software.size() && utils::EqualsNoCase(key.substr(0, software.size()), software) &&
           key.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

utils::RegistryValue OpenAndQuery(std::uint32_t root, const std::string& key, const std::string& valueName)
{
    utils::RegistryRead read;
    // Stays in place when root or key is refused, so such a request fails exactly like one for a
    // missing key.
    read.keyError = ENOENT;
    if ((root == UserRoot || root == SystemRoot) && IsSoftwareKey(key))
        read = utils::ReadRegistryValue(root == UserRoot ? utils::SettingsScope::User : utils::SettingsScope::System,
                                        key, valueName);
    if (read.keyError != 0)
        throw wruntime_error(Failure(read.keyError, "Open key '" + key + "'"));
    if (!read.value)
        throw wruntime_error(Failure(ENOENT, "RegQueryValueEx"));
    return *read.value;
}

}  // namespace

std::string FormatHex(std::uint32_t number, int width)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Runs at least once, so 0 gives "0" before padding. A number wider than width keeps all its
    // digits: 0x1234 with width 2 gives "1234".
    do {
        text.insert(text.begin(), digits[number & 0xF]);
        number >>= 4;
    } while (number != 0);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

std::string GetErrorText(int code)
{
    return utils::Trim(utils::GetSystemErrorText(code), " \r\n\t");
}

std::string QueryRegistryString(std::uint32_t root, const std::string& key, const std::string& valueName)
{
    const utils::RegistryValue value = OpenAndQuery(root, key, valueName);
    if (value.isNumber)
        throw wruntime_error("RegQueryValueEx returned not a string; type is " + Decimal(RegistryTypeDword));
    // Without a NUL, find gives npos and substr keeps the whole text.
    return value.text.substr(0, value.text.find('\0'));
}

std::uint32_t QueryRegistryDword(std::uint32_t root, const std::string& key, const std::string& valueName)
{
    const utils::RegistryValue value = OpenAndQuery(root, key, valueName);
    if (!value.isNumber)
        throw wruntime_error("RegQueryValueEx returned not a REG_DWORD; type is " + Decimal(RegistryTypeString));
    return value.number;
}

std::string QueryRegistryStringOr(std::uint32_t root, const std::string& key, const std::string& valueName,
                                  const std::string& defaultValue)
{
    // A value of the wrong kind also ends in the default. Other exceptions, such as
    // std::bad_alloc, pass through.
    try {
        return QueryRegistryString(root, key, valueName);
    } catch (const wruntime_error&) {
        return defaultValue;
    }
}

std::uint32_t QueryRegistryDwordOr(std::uint32_t root, const std::string& key, const std::string& valueName,
                                   std::uint32_t defaultValue)
{
    try {
        return QueryRegistryDword(root, key, valueName);
    } catch (const wruntime_error&) {
        return defaultValue;
    }
}

}  // namespace deskhook
