/*
 * Sums the bytes of text keys into 32-bit hashes and picks the sizes that the open-addressing
 * tables grow to.
 */
#include "utils/StringHashMap.h"

#include <algorithm>

#include "utils/StringUtils.h"

namespace utils {

namespace {

// Only a to z change, whatever the locale.
std::int32_t UpperByte(char c)
{
    const auto byte = static_cast<signed char>(c);
    return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte;
}

}  // namespace

std::int32_t HashString(const std::string& key)
{
    // Unsigned, so that a long key wraps round; overflow of a signed sum would be undefined.
    std::uint32_t sum = 0;
    for (char c : key)
        sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    return static_cast<std::int32_t>(sum);
}

std::int32_t HashStringNoCase(const std::string& key)
{
    std::uint32_t sum = 0;
    for (char c : key)
        sum += static_cast<std::uint32_t>(UpperByte(c));
    return static_cast<std::int32_t>(sum);
}

namespace detail {

bool NoCaseKeys::Equal(const std::string& a, const std::string& b) { return EqualsNoCase(a, b); }

std::uint32_t GrownSize(std::uint32_t size, double growthFactor)
{
    // At least 16 slots are added, so a table of size 0 becomes 16, and with factor 0.5 72 becomes
    // 108.
    std::uint32_t grown = size + std::max<std::uint32_t>(16, static_cast<std::uint32_t>(growthFactor * size));
    while (grown % 11 == 0)
        ++grown;
    return grown;
}

}  // namespace detail

}  // namespace utils
