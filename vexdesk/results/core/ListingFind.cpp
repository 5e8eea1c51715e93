/*
 * Searches a listing for text, forward or backward, from a given line and column and around its
 * end. FindInListing makes up to two passes over ranges of lines; VisitLines reads a range in
 * pieces and gives the lines to a visitor, which calls FindInLine, which in turn tests positions
 * with MatchesAt. The visitor records a match in found and hit, while the result of VisitLines
 * only tells whether reading worked. Columns here are byte offsets in the line, and no match spans
 * two lines.
 */
#include "vexdesk/results/core/ListingFind.h"

#include "utils/StringUtils.h"

#include <algorithm>
#include <memory>
#include <string>

namespace vexdesk {

namespace {

constexpr std::uint64_t kPiece = std::uint64_t{1} << 20;

// Folds ASCII letters only; other bytes pass unchanged, so offsets stay the same.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Callers must ensure at + needle.size() <= text.size(), as the folding loop reads text unchecked.
// For whole words, the ends of the line count as boundaries.
bool MatchesAt(std::string_view text, std::size_t at, std::string_view needle, const FindOptions& options)
{
    if (options.matchCase) {
        if (text.compare(at, needle.size(), needle) != 0)
            return false;
    } else {
        for (std::size_t i = 0; i < needle.size(); ++i)
            if (Fold(text[at + i]) != Fold(needle[i]))
                return false;
    }
    if (!options.wholeWord)
        return true;
    const bool before = at > 0 && utils::IsIdentChar(text[at - 1]);
    const std::size_t end = at + needle.size();
    const bool after = end < text.size() && utils::IsIdentChar(text[end]);
    return !before && !after;
}

// Reads the listing's lines in pieces of about kPiece bytes and hands each
// line to visit until it answers true; false when the mapping faulted.
template <class Visit>
bool VisitLines(const CResultListing& listing, std::int64_t first, std::int64_t last, bool backward, Visit visit)
{
    std::string piece;
    std::int64_t line = backward ? last : first;
    while (backward ? line >= first : line <= last) {
        // The run of whole lines from low to high that fits one piece.
        std::int64_t low = line;
        // Starting from a single line means a piece holds at least one: a line longer than kPiece
        // is read whole and the loop still advances.
        std::int64_t high = line;
        // Measures from a's start to b's end without the last terminator. For lines of 98 bytes
        // plus CR LF, n fit while 100n - 2 <= 1048576, so 10485 of them.
        const auto within = [&](std::int64_t a, std::int64_t b) {
            return listing.LineStart(b) + listing.LineLength(b) - listing.LineStart(a) <= kPiece;
        };
        if (backward)
            while (low > first && within(low - 1, high))
                --low;
        else
            while (high < last && within(low, high + 1))
                ++high;
        const std::uint64_t base = listing.LineStart(low);
        piece.resize(static_cast<std::size_t>(listing.LineStart(high) + listing.LineLength(high) - base));
        if (!listing.Read(base, piece.data(), piece.size()))
            return false;
        for (std::int64_t i = backward ? high : low; backward ? i >= low : i <= high; i += backward ? -1 : 1) {
            // The view points into piece, so a visitor must not keep it after the call.
            const std::string_view text(piece.data() + (listing.LineStart(i) - base),
                                        static_cast<std::size_t>(listing.LineLength(i)));
            if (visit(i, text))
                return true;
        }
        line = backward ? low - 1 : high + 1;
    }
    return true;
}

}  // namespace

std::size_t FindInLine(std::string_view text, std::string_view needle, const FindOptions& options, std::size_t from,
                       std::size_t before)
{
    if (needle.empty() || needle.size() > text.size())
        return std::string_view::npos;
    const std::size_t lastStart = text.size() - needle.size();
    if (options.backward) {
        if (before == 0)
            return std::string_view::npos;
        // The bound is on where a match starts, not where it ends: for "ab" in "abab", before = 2
        // tries 1 and 0 and finds 0, while before = 3 finds 2. The zero check above keeps before -
        // 1 from wrapping.
        for (std::size_t at = std::min(lastStart, before - 1) + 1; at-- > 0;)
            if (MatchesAt(text, at, needle, options))
                return at;
        return std::string_view::npos;
    }
    for (std::size_t at = from; at <= lastStart; ++at) {
        if (options.matchCase) {
            // Jumps to the next exact match; MatchesAt then applies the whole-word rule, and a
            // refusal resumes one byte further on.
            at = text.find(needle, at);
            if (at == std::string_view::npos)
                return at;
        }
        if (MatchesAt(text, at, needle, options))
            return at;
    }
    return std::string_view::npos;
}

FindResult FindInListing(const CResultListing& listing, std::string_view needle, const FindOptions& options,
                         std::int64_t line, std::uint64_t column, FindHit& hit)
{
    const std::int64_t count = listing.LineCount();
    if (needle.empty() || count == 0)
        return FindResult::NotFound;
    line = std::clamp<std::int64_t>(line, 0, count - 1);
    bool found = false;
    // The first pass searches from the column to the listing's end (its start
    // going backward), the second wraps around back to the column.
    const auto pass = [&](bool wrapped) {
        return [&, wrapped](std::int64_t at, std::string_view text) {
            std::size_t match = std::string_view::npos;
            if (at != line) {
                match = FindInLine(text, needle, options, 0, text.size());
            } else if (!wrapped) {
                match = options.backward ? FindInLine(text, needle, options, 0, static_cast<std::size_t>(column))
                                         : FindInLine(text, needle, options, static_cast<std::size_t>(column),
                                                      text.size());
            } else {
                // The start line is seen again for the part the first pass left out: for "ab" from
                // column 1 going forward, the first pass finds nothing and this one accepts the
                // match at 0.
                match = FindInLine(text, needle, options, 0, text.size());
                const bool beyond = options.backward ? match < column : match >= column;
                if (match != std::string_view::npos && beyond)
                    match = std::string_view::npos;
            }
            if (match == std::string_view::npos)
                return false;
            hit = {at, match};
            found = true;
            return true;
        };
    };
    // The short circuit skips the second pass after a hit or a failed read. Going backward, the
    // wrapped pass runs from the last line down to the start line.
    const bool read = options.backward
                          ? VisitLines(listing, 0, line, true, pass(false)) &&
                                (found || VisitLines(listing, line, count - 1, true, pass(true)))
                          : VisitLines(listing, line, count - 1, false, pass(false)) &&
                                (found || VisitLines(listing, 0, line, false, pass(true)));
    if (!read)
        return FindResult::Faulted;
    return found ? FindResult::Found : FindResult::NotFound;
}

}  // namespace vexdesk
