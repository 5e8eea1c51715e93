/*
 * Checks the conversions between a byte offset in a text and a line with a byte column. Expected
 * values come from fixed tables and from WalkLocate, a plain walk over the line lengths in which a
 * line end counts as two bytes. The random test applies each edit to the lengths and to the index
 * alike, then probes both at the same offsets. The last test converts columns to bytes and back
 * inside one UTF-8 line.
 */
#include "platform/editkit/LineByteIndex.h"
#include "platform/editkit/Utf8Columns.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using editkit::CLineByteIndex;

// The walk from line 0 that the index replaces, as the reference.
editkit::ByteLocation WalkLocate(const std::vector<int>& lengths, long long offset)
{
    long long rest = offset;
    int line = 0;
    while (line + 1 < static_cast<int>(lengths.size()) && lengths[line] < rest) {
        rest = std::max(0LL, rest - lengths[line] - 2);
        ++line;
    }
    if (rest > lengths[line])
        rest = lengths[line];
    return {line, static_cast<int>(rest)};
}

TEST(LineByteIndex, LocatesAsTheWalkAroundLineEnds)
{
    // "ab", "", "cde" joined by CR LF: a=0 b=1 CR=2 LF=3 | CR=4 LF=5 | c=6 ...
    CLineByteIndex index;
    index.Reset({2, 0, 3});
    struct Row {
        long long offset;
        int line;
        int column;
    } rows[] = {
        {0, 0, 0}, {2, 0, 2}, {3, 1, 0}, {4, 1, 0}, {5, 2, 0}, {6, 2, 0}, {9, 2, 3}, {50, 2, 3},
    };
    for (const Row& row : rows) {
        const editkit::ByteLocation at = index.Locate(row.offset);
        EXPECT_EQ(at.line, row.line) << row.offset;
        EXPECT_EQ(at.byteColumn, row.column) << row.offset;
    }
    EXPECT_EQ(index.LineStart(0), 0);
    EXPECT_EQ(index.LineStart(2), 6);
    EXPECT_EQ(index.TextLength(), 9);
}

TEST(LineByteIndex, FollowsEditsLikeAFreshIndex)
{
    // The fixed seed repeats the same edits on every run, so a failing offset can be reproduced.
    std::mt19937 random(7);
    std::vector<int> lengths(1000);
    for (int& length : lengths)
        length = static_cast<int>(random() % 40);
    CLineByteIndex index;
    index.Reset(lengths);
    for (int round = 0; round < 300; ++round) {
        const int line = static_cast<int>(random() % lengths.size());
        switch (random() % 3) {
        case 0: {
            const int bytes = static_cast<int>(random() % 60);
            lengths[line] = bytes;
            index.SetLineLength(line, bytes);
            break;
        }
        case 1: {
            const std::vector<int> added{static_cast<int>(random() % 9), 0};
            lengths.insert(lengths.begin() + line, added.begin(), added.end());
            index.InsertLines(line, added);
            break;
        }
        default:
            if (lengths.size() > 2) {
                lengths.erase(lengths.begin() + line);
                index.RemoveLines(line, 1);
            }
        }
        const long long total = index.TextLength();
        for (int probe = 0; probe < 5; ++probe) {
            const long long offset = static_cast<long long>(random() % (total + 1));
            const editkit::ByteLocation expected = WalkLocate(lengths, offset);
            const editkit::ByteLocation got = index.Locate(offset);
            ASSERT_EQ(got.line, expected.line) << offset;
            ASSERT_EQ(got.byteColumn, expected.byteColumn) << offset;
            // Line start plus column gives the offset back, except at an LF, where Locate has
            // moved on to the next line's start, one byte further.
            ASSERT_EQ(index.LineStart(got.line) + got.byteColumn,
                      offset == index.LineStart(got.line) - 1 ? offset + 1 : offset);
        }
    }
}

TEST(Utf8Columns, ConvertThroughTheLinePrefix)
{
    // "ä" takes 2 bytes, "€" 3, "𝄞" 4 bytes and two UTF-16 units.
    const std::string line = "a\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E" "b";
    struct Row {
        int column;
        int byteColumn;
    } rows[] = {{0, 0}, {1, 1}, {2, 3}, {3, 6}, {5, 10}, {6, 11}, {99, 11}};
    for (const Row& row : rows) {
        EXPECT_EQ(editkit::ByteColumnOfColumn(line, row.column), row.byteColumn) << row.column;
        // Column 99 is cut to the end at byte 11, which converts back to 6, so the way back is
        // checked only up to there. Column 4 has no row, as it would split the surrogate pair.
        if (row.column <= 6) {
            EXPECT_EQ(editkit::ColumnOfByteColumn(line, row.byteColumn), row.column) << row.byteColumn;
        }
    }
}

}  // namespace
