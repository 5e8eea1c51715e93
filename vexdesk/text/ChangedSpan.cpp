#include "vexdesk/text/ChangedSpan.h"

#include <algorithm>

namespace vexdesk {

namespace {

bool IsContinuation(std::string_view text, std::size_t at)
{
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

}  // namespace

ChangedSpan FindChangedSpan(std::string_view before, std::string_view after)
{
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t prefix = std::mismatch(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(shorter),
                                       after.begin())
                             .first -
                         before.begin();
    // Back to a character start that is no LF after a CR.
    while (prefix > 0 && (IsContinuation(before, prefix) || IsContinuation(after, prefix) ||
                          before[prefix - 1] == '\r'))
        --prefix;

    std::size_t suffix = 0;
    const std::size_t room = shorter - prefix;
    while (suffix < room && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    // The shared end starts on a character start and not on the LF of a
    // CR LF pair.
    while (suffix > 0 && (IsContinuation(before, before.size() - suffix) ||
                          IsContinuation(after, after.size() - suffix) || before[before.size() - suffix] == '\n'))
        --suffix;
    return {prefix, before.size() - suffix, after.size() - suffix};
}

}  // namespace vexdesk
