#pragma once

#include <cstddef>
#include <string_view>

namespace vexdesk {

// Where two texts differ: [start, oldEnd) of the old text becomes
// [start, newEnd) of the new one; everything before and after is shared.
// The ends never split a UTF-8 character or a CR LF pair.
struct ChangedSpan {
    std::size_t start = 0;
    std::size_t oldEnd = 0;
    std::size_t newEnd = 0;
    bool IsEmpty() const { return start == oldEnd && start == newEnd; }
};

ChangedSpan FindChangedSpan(std::string_view before, std::string_view after);

}  // namespace vexdesk
