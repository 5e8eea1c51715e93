// Lines, marks and widths of listings given as bytes, scanned whole and in
// pieces of every size.

#include "vexdesk/results/core/ResultListing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexdesk {
namespace {

struct Line {
    std::uint64_t start;
    std::uint64_t length;
    friend bool operator==(const Line&, const Line&) = default;
};

std::vector<Line> LinesOf(const CResultListing& listing)
{
    std::vector<Line> lines;
    for (std::int64_t i = 0; i < listing.LineCount(); ++i)
        lines.push_back({listing.LineStart(i), listing.LineLength(i)});
    return lines;
}

TEST(ListingScan, LineEndsMarksAndWidths)
{
    const struct {
        std::string bytes;
        std::vector<Line> lines;
        std::vector<ResultMark> marks;
        std::int64_t maxWidth;
    } cases[] = {
        {"a\r\nbc\r\n", {{0, 1}, {3, 2}}, {}, 2},
        {"a\n\rbc\n\r", {{0, 1}, {3, 2}}, {}, 2},
        {"a\rb\nc", {{0, 1}, {2, 1}, {4, 1}}, {}, 1},
        // CR CR and LF LF end two lines each.
        {"a\r\r\n\nb\n", {{0, 1}, {2, 0}, {4, 0}, {5, 1}}, {}, 1},
        // The last line without a terminator is still a line (a killed run).
        {"one\r\n! cut", {{0, 3}, {5, 5}}, {{1, MarkError}}, 5},
        {"no terminator", {{0, 13}}, {}, 13},
        // The first line is never marked; '!' and '?' only as first bytes.
        {"! first\n? w\n !no\n!e\n", {{0, 7}, {8, 3}, {12, 4}, {17, 2}}, {{1, MarkWarning}, {3, MarkError}}, 7},
        {"\n\n?\n", {{0, 0}, {1, 0}, {2, 1}}, {{2, MarkWarning}}, 1},
        // Tabs move to the next multiple of 4 and count one byte.
        {"\tx\nab\tc\n\t\t\n", {{0, 2}, {3, 4}, {8, 2}}, {}, 8},
        // Bytes that are no UTF-8 are bytes like any other.
        {"\xff\xfe\n\xc3\n", {{0, 2}, {3, 1}}, {}, 2},
        {"", {}, {}, 0},
    };
    for (const auto& row : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::string::npos}) {
            CResultListing listing;
            listing.Scan(row.bytes, piece);
            EXPECT_EQ(LinesOf(listing), row.lines) << row.bytes << " piece " << piece;
            EXPECT_EQ(listing.Marks(), row.marks) << row.bytes << " piece " << piece;
            EXPECT_EQ(listing.MaxWidth(), row.maxWidth) << row.bytes << " piece " << piece;
        }
    }
}

TEST(ListingScan, LineOfOffsetAndMarkQueries)
{
    CResultListing listing;
    listing.Scan("ab\r\n?c\r\n\r\n!d");
    const std::pair<std::uint64_t, std::int64_t> offsets[] = {{0, 0}, {2, 0}, {3, 0}, {4, 1}, {8, 2}, {10, 3}, {99, 3}};
    for (const auto& [offset, line] : offsets)
        EXPECT_EQ(listing.Lines().LineOfOffset(offset), line) << offset;
    EXPECT_EQ(listing.MarkLine(0), 1);
    EXPECT_EQ(listing.MarkLine(1), 3);
    EXPECT_EQ(listing.MarkLine(2), -1);
    EXPECT_EQ(listing.MarkLine(-1), -1);
    EXPECT_EQ(listing.MarkKindOfLine(1), MarkWarning);
    EXPECT_EQ(listing.MarkKindOfLine(3), MarkError);
    EXPECT_EQ(listing.MarkKindOfLine(2), -1);
}

}  // namespace
}  // namespace vexdesk
