// The line-difference report: exact blocks for small texts, and on random
// line edits a report that rebuilds the new text with the fewest changed
// lines, checked against the quadratic longest-common-subsequence table.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "vexdesk/diagram/core/DiffReport.h"

namespace {

using vexdesk::modeltext::DiffReport;
using vexdesk::modeltext::SplitTrimmedLines;

// Heading handed to DiffReport, which puts the block's first line number in place of {}. Two kinds
// of check share it: literal reports compared whole, and larger texts whose report is parsed back
// into blocks by ParseDiffBlocks and applied to the old lines by RebuildFromReport. The parser
// looks for the words "From line " with the number right after them, so a change of wording here
// must be made there and in the literal reports too.
const std::string kDiffHeading = "From line {} on";
const std::string kRule = std::string(40, '-') + "\r\n";

// Ends each line with CRLF, the last one included, so an empty vector gives an empty text and not
// one blank line.
std::string JoinDiffLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

TEST(DiffReportTest, ExactReports)
{
    struct Row {
        const char* name;
        std::string oldText;
        std::string newText;
        std::string report;
    };
    // Within a block, removed and added lines alternate as long as both last, and the longer
    // side's rest follows: x, y against p, q, r gives -- x, + p, -- y, + q, + r. The heading
    // counts lines of the old text from 1. Indentation, the kind of line ending and a missing
    // final one make no difference.
    const std::vector<Row> rows = {
        {"same lines", "a\r\nb\r\n", "  a\nb", ""},
        {"both empty", "", "", ""},
        {"two lines by three", "a\r\nx\r\ny\r\nb\r\n", "a\r\np\r\nq\r\nr\r\nb\r\n",
         kRule + "  From line 2 on\r\n    -- x\r\n    + p\r\n    -- y\r\n    + q\r\n    + r\r\n"},
        {"old without lines", "", "a\nb\n", kRule + "  From line 1 on\r\n    + a\r\n    + b\r\n"},
        {"new without lines", "a\nb\n", "", kRule + "  From line 1 on\r\n    -- a\r\n    -- b\r\n"},
        {"two blocks", "a\nb\nc\nd\ne\n", "a\nB\nc\nd\n",
         kRule + "  From line 2 on\r\n    -- b\r\n    + B\r\n" + kRule + "  From line 5 on\r\n    -- e\r\n"},
        {"tie removes first", "x\ny\n", "y\nx\n", kRule + "  From line 1 on\r\n    -- x\r\n" + kRule +
                                                      "  From line 3 on\r\n    + x\r\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DiffReport(row.oldText, row.newText, kDiffHeading), row.report) << row.name;
}

TEST(DiffReportTest, LineNumbersPastEightBits)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 600; ++i)
        lines.push_back("line " + std::to_string(i % 7));
    std::vector<std::string> changed = lines;
    changed[299] = "changed";
    EXPECT_EQ(DiffReport(JoinDiffLines(lines), JoinDiffLines(changed), kDiffHeading),
              kRule + "  From line 300 on\r\n    -- line 5\r\n    + changed\r\n");
}

// One block of the report. Removed and added lines are kept apart, so their alternation is lost;
// that does no harm, as no kept line stands between them.
struct DiffBlock {
    std::size_t first = 0;
    std::vector<std::string> removed;
    std::vector<std::string> added;
};

std::vector<DiffBlock> ParseDiffBlocks(const std::string& report)
{
    std::vector<DiffBlock> blocks;
    // Depends on the split taking off the indentation, since the prefixes are matched at the start
    // of the line. A rule of dashes matches none of them, its third character being a dash and not
    // a space, and is passed over.
    for (const std::string_view line : SplitTrimmedLines(report)) {
        // The prefix is ten characters long, and stoul stops at the blank after the digits, so "
        // on" is ignored. A heading has to come before the first change line, because
        // blocks.back() needs a block.
        if (line.starts_with("From line "))
            blocks.push_back({std::stoul(std::string(line.substr(10))), {}, {}});
        else if (line.starts_with("-- "))
            blocks.back().removed.emplace_back(line.substr(3));
        else if (line.starts_with("+ "))
            blocks.back().added.emplace_back(line.substr(2));
        else if (line == "+")
            blocks.back().added.emplace_back();
    }
    return blocks;
}

// The old lines with the report's blocks applied; changed counts the lines
// the blocks remove and add.
std::vector<std::string> RebuildFromReport(const std::vector<std::string>& oldLines, const std::string& report,
                                           std::size_t& changed)
{
    std::vector<std::string> rebuilt;
    // Index of the first old line not yet copied or removed. It counts from 0, while block.first
    // counts from 1.
    std::size_t next = 0;
    changed = 0;
    for (const DiffBlock& block : ParseDiffBlocks(report)) {
        EXPECT_GE(block.first, next + 1) << report;
        // Checked before the iterators are formed: a block may not reach back into consumed lines,
        // and a number of 0 is refused before 1 is taken from it. One past the last old line is
        // allowed, for lines added at the end.
        if (block.first < next + 1 || block.first - 1 > oldLines.size())
            return {};
        rebuilt.insert(rebuilt.end(), oldLines.begin() + static_cast<long>(next),
                       oldLines.begin() + static_cast<long>(block.first - 1));
        next = block.first - 1;
        for (const std::string& line : block.removed) {
            if (next >= oldLines.size() || oldLines[next] != line) {
                ADD_FAILURE() << "removed line " << line << " is not the old text's line " << next + 1;
                return {};
            }
            ++next;
        }
        rebuilt.insert(rebuilt.end(), block.added.begin(), block.added.end());
        changed += block.removed.size() + block.added.size();
    }
    rebuilt.insert(rebuilt.end(), oldLines.begin() + static_cast<long>(next), oldLines.end());
    return rebuilt;
}

// Each cell holds the longest common subsequence of a from i on and b from j on. Filling from the
// end finds the needed neighbours ready, and the extra row and column of zeros stand for an
// exhausted text.
int QuadraticLcs(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::vector<int>> table(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            table[i][j] = a[i] == b[j] ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
    return table[0][0];
}

TEST(DiffReportTest, RandomEditsRebuildTheNewTextWithFewestChanges)
{
    // The fixed seed gives the same 400 rounds on each run, so a failure can be repeated.
    std::mt19937 random(20261215);
    for (int round = 0; round < 400; ++round) {
        // A few distinct lines, so that many lines repeat and ties occur.
        const int alphabet = 1 + static_cast<int>(random() % 6);
        std::vector<std::string> oldLines(random() % 40);
        for (std::string& line : oldLines)
            line = "v" + std::to_string(random() % static_cast<unsigned>(alphabet));
        std::vector<std::string> newLines = oldLines;
        const int edits = static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // Two values more than the old text draws from, so an edit can bring in a line the old
            // text lacks.
            const std::string line = "v" + std::to_string(random() % static_cast<unsigned>(alphabet + 2));
            const unsigned what = random() % 3;
            // An emptied text always gets an insertion, which also keeps the other branches from
            // taking a remainder by zero.
            if (what == 0 || newLines.empty())
                newLines.insert(newLines.begin() + static_cast<long>(random() % (newLines.size() + 1)), line);
            else if (what == 1)
                newLines.erase(newLines.begin() + static_cast<long>(random() % newLines.size()));
            else
                newLines[random() % newLines.size()] = line;
        }
        const std::string report = DiffReport(JoinDiffLines(oldLines), JoinDiffLines(newLines), kDiffHeading);
        std::size_t changed = 0;
        EXPECT_EQ(RebuildFromReport(oldLines, report, changed), newLines) << report;
        // Lines outside the common subsequence are either removed or added. For x, y against y, x
        // that is 2 + 2 - 2 * 1 = 2.
        EXPECT_EQ(changed, oldLines.size() + newLines.size() - 2 * static_cast<std::size_t>(
                                                                     QuadraticLcs(oldLines, newLines)))
            << report;
    }
}

// Texts whose changes span more lines than the exact search takes: the
// report still rebuilds the new text and, where the kept lines are each
// found once on both sides or no line is, changes no more lines than needed.
TEST(DiffReportTest, LongTextsRebuildTheNewText)
{
    struct Row {
        const char* name;
        int lines;
        std::function<void(std::vector<std::string>&)> edit;
        // Worked out by hand from the edit, as the quadratic table for 20000 lines a side would
        // need some 400 million cells.
        std::size_t fewest;
    };
    const auto unique = [](int count) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i)
            lines.push_back("R" + std::to_string(i) + " n" + std::to_string(i) + " = 1k;");
        return lines;
    };
    const std::vector<Row> rows = {
        {"one line in a hundred replaced", 20000,
         [](std::vector<std::string>& lines) {
             for (std::size_t i = 37; i < lines.size(); i += 100)
                 lines[i] = "changed " + std::to_string(i);
         },
         2 * 200},
        {"lines inserted and removed", 20000,
         [](std::vector<std::string>& lines) {
             // Starts at 50, 550 and so on to 19550, 40 rounds in all, each removing three lines
             // and adding one. The new line goes in 100 lines further on, so it forms a block of
             // its own.
             for (std::size_t i = 50; i + 3 < lines.size(); i += 500) {
                 lines.erase(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(i + 3));
                 lines.insert(lines.begin() + static_cast<long>(i + 100), "new " + std::to_string(i));
             }
         },
         40 * 3 + 40},
        {"a block moved to the end", 12000,
         [](std::vector<std::string>& lines) {
             // Copied out before the erase, which would otherwise destroy the lines to be moved.
             // Moving these 2900 lines is cheaper than moving the 9000 after them, and each counts
             // once as removed and once as added.
             std::vector<std::string> block(lines.begin() + 100, lines.begin() + 3000);
             lines.erase(lines.begin() + 100, lines.begin() + 3000);
             lines.insert(lines.end(), block.begin(), block.end());
             // Both replaced lines lie in the stretch that stays, so each adds one removal and one
             // addition to the count.
             lines[5000] = "changed";
             lines[200] = "changed";
         },
         2 * 2900 + 2 * 2},
    };
    for (const Row& row : rows) {
        const std::vector<std::string> oldLines = unique(row.lines);
        std::vector<std::string> newLines = oldLines;
        row.edit(newLines);
        const std::string report = DiffReport(JoinDiffLines(oldLines), JoinDiffLines(newLines), kDiffHeading);
        std::size_t changed = 0;
        EXPECT_EQ(RebuildFromReport(oldLines, report, changed), newLines) << row.name;
        EXPECT_EQ(changed, row.fewest) << row.name;
    }

    // No line found once: the whole span is searched exactly.
    std::vector<std::string> repeated;
    for (int i = 0; i < 6000; ++i)
        repeated.push_back("line " + std::to_string(i % 3));
    std::vector<std::string> edited = repeated;
    // The two changes lie almost 6000 lines apart, with only three distinct texts between them.
    // Neither x nor y occurs in the old text, so at most 5998 lines can be kept, which makes 4 the
    // fewest changes.
    edited[10] = "x";
    edited[5990] = "y";
    const std::string report = DiffReport(JoinDiffLines(repeated), JoinDiffLines(edited), kDiffHeading);
    std::size_t changed = 0;
    EXPECT_EQ(RebuildFromReport(repeated, report, changed), edited);
    EXPECT_EQ(changed, 4u);
}

}  // namespace
