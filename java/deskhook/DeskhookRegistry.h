#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Registry reads of the Java client over the settings store. Root
// 0x80000001 is the user's store, 0x80000002 the system's (read only); a key
// is "Software\<vendor>\<program>[\...]". Texts are UTF-8.
namespace deskhook {

constexpr std::uint32_t UserRoot = 0x80000001;
constexpr std::uint32_t SystemRoot = 0x80000002;

// Every failure of a registry read; the message is UTF-8 and kept whole,
// since a key path from Java may hold a NUL that what() would end at.
class wruntime_error : public std::runtime_error {
public:
    explicit wruntime_error(const std::string& message) : std::runtime_error(message), m_message(message) {}
    std::string message() const { return m_message; }

private:
    std::string m_message;
};

// The number in upper-case hexadecimal, zero-padded to width digits.
std::string FormatHex(std::uint32_t number, int width);

// The system's text for an errno code (-1: the current errno) without blanks
// or line ends at either end; "unknown error" when it has none.
std::string GetErrorText(int code);

// The stored text up to its first NUL, or the stored number. Throw
// wruntime_error with the open-key, query or type failure message.
std::string QueryRegistryString(std::uint32_t root, const std::string& key, const std::string& valueName);
std::uint32_t QueryRegistryDword(std::uint32_t root, const std::string& key, const std::string& valueName);

// As above, the default on any failure.
std::string QueryRegistryStringOr(std::uint32_t root, const std::string& key, const std::string& valueName,
                                  const std::string& defaultValue);
std::uint32_t QueryRegistryDwordOr(std::uint32_t root, const std::string& key, const std::string& valueName,
                                   std::uint32_t defaultValue);

}  // namespace deskhook
