// morvex-settings: reads and writes the settings store from the command line,
// for scripts, tests and set-ups where no program has written a value yet.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"

namespace {

constexpr const char* Usage =
    "usage: morvex-settings get <key> <name>\n"
    "       morvex-settings set <key> <name> <text>|dword:<number>\n"
    "       morvex-settings delete <key> <name>\n"
    "<key> is a path such as 'Software\\QOR\\vexdesk\\Settings\\Solver'; a number is\n"
    "decimal, or hexadecimal after 0x.\n";

// Returns the exit code so that callers can write "return Fail(...)"; wrong usage exits with 2
// instead.
int Fail(const std::string& text)
{
    std::fprintf(stderr, "morvex-settings: %s\n", text.c_str());
    return 1;
}

// The whole text as a 32-bit number.
bool ParseNumber(const std::string& text, std::uint32_t& value)
{
    const bool hex = utils::StartsWith(text, "0x", false);
    const std::string digits = hex ? text.substr(2) : text;
    // Eight hex digits reach ffffffff and ten decimal digits reach 4294967295, so longer texts
    // can't fit, and what passes can't overflow strtoull.
    if (digits.empty() || digits.size() > (hex ? 8u : 10u))
        return false;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(digits.c_str(), &end, hex ? 16 : 10);
    // Ten decimal digits can still be too large, as 9999999999 is. The end test rejects "12a", and
    // the sign test is needed because strtoull itself accepts "+5". value stays untouched on
    // failure.
    if (*end != '\0' || digits[0] == '-' || digits[0] == '+' || number > 0xffffffffull)
        return false;
    value = static_cast<std::uint32_t>(number);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string verb = argc > 1 ? argv[1] : "";
    // Counts the program name too; "set" has the value as one argument more.
    const int expected = verb == "set" ? 5 : 4;
    if ((verb != "get" && verb != "set" && verb != "delete") || argc != expected) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::string key = argv[2];
    const std::string name = argv[3];
    // Checked for every verb before the store is read or written.
    if (utils::GetSettingsFilePath(key).empty())
        return Fail("not a settings key: " + key);
    // An exception from the store becomes a message and exit code 1.
    try {
        if (verb == "get") {
            // Goes through the list because each entry tells whether it is a number or a text.
            // Entries with a section are passed over, and the first name that matches, whatever
            // its case, is printed.
            for (const utils::RegistryValue& value : utils::ListRegistryTree(key)) {
                if (!value.section.empty() || !utils::EqualsNoCase(value.name, name))
                    continue;
                // Numbers are printed in the form that "set" takes, so 31 comes out as dword:31
                // and can be passed back.
                if (value.isNumber)
                    std::printf("dword:%u\n", static_cast<unsigned>(value.number));
                else
                    std::printf("%s\n", value.text.c_str());
                return 0;
            }
            return Fail("no value " + name + " in " + key);
        }
        if (verb == "delete")
            return utils::DeleteRegistryValue(key, name) ? 0 : Fail("no value " + name + " in " + key);
        const std::string value = argv[4];
        // The prefix decides the type: dword:0x1F stores the number 31, while dword:abc fails
        // without writing and is not kept as text.
        if (utils::StartsWith(value, "dword:", false)) {
            std::uint32_t number = 0;
            if (!ParseNumber(value.substr(6), number))
                return Fail("not a 32-bit number: " + value.substr(6));
            utils::WriteRegistryDword(key, name, number);
        } else {
            utils::WriteRegistryString(key, name, value);
        }
        return 0;
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
}
