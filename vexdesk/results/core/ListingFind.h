#pragma once

#include "vexdesk/results/core/ResultListing.h"

#include <cstdint>
#include <string_view>

namespace vexdesk {

struct FindOptions {
    bool matchCase = false;  // otherwise ASCII letters match either case
    bool wholeWord = false;
    bool backward = false;
};

struct FindHit {
    std::int64_t line = -1;
    std::uint64_t column = 0;  // bytes into the line
};

enum class FindResult { Found, NotFound, Faulted };

// Searches the listing line by line from (line, byte column): forward for the
// first match at or after it, backward for the last one before it, wrapping
// once around the listing. The mapping is read in large pieces.
FindResult FindInListing(const CResultListing& listing, std::string_view needle, const FindOptions& options,
                         std::int64_t line, std::uint64_t column, FindHit& hit);

// The match of needle in the line text nearest the byte column in the
// options' direction; npos for none. Exposed for tests.
std::size_t FindInLine(std::string_view text, std::string_view needle, const FindOptions& options,
                       std::size_t from, std::size_t before);

}  // namespace vexdesk
