// The line-difference report: exact blocks for small texts, and on random
// line edits a report that rebuilds the new text with the fewest changed
// lines, checked against the quadratic longest-common-subsequence table.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "vexdesk/diagram/core/DiffReport.h"

namespace {

using vexdesk::modeltext::DiffReport;
using vexdesk::modeltext::SplitTrimmedLines;

const std::string kDiffHeading = "From line {} on";
const std::string kRule = std::string(40, '-') + "\r\n";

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

struct DiffBlock {
    std::size_t first = 0;
    std::vector<std::string> removed;
    std::vector<std::string> added;
};

std::vector<DiffBlock> ParseDiffBlocks(const std::string& report)
{
    std::vector<DiffBlock> blocks;
    for (const std::string_view line : SplitTrimmedLines(report)) {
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
            const std::string line = "v" + std::to_string(random() % static_cast<unsigned>(alphabet + 2));
            const unsigned what = random() % 3;
            if (what == 0 || newLines.empty())
                newLines.insert(newLines.begin() + static_cast<long>(random() % (newLines.size() + 1)), line);
            else if (what == 1)
                newLines.erase(newLines.begin() + static_cast<long>(random() % newLines.size()));
            else
                newLines[random() % newLines.size()] = line;
        }
        const std::string report = DiffReport(JoinDiffLines(oldLines), JoinDiffLines(newLines), kDiffHeading);
        const std::vector<DiffBlock> blocks = ParseDiffBlocks(report);
        std::vector<std::string> rebuilt;
        std::size_t next = 0;
        std::size_t changed = 0;
        for (const DiffBlock& block : blocks) {
            ASSERT_GE(block.first, next + 1) << report;
            rebuilt.insert(rebuilt.end(), oldLines.begin() + static_cast<long>(next),
                           oldLines.begin() + static_cast<long>(block.first - 1));
            next = block.first - 1;
            for (const std::string& line : block.removed) {
                ASSERT_LT(next, oldLines.size()) << report;
                EXPECT_EQ(oldLines[next++], line);
            }
            rebuilt.insert(rebuilt.end(), block.added.begin(), block.added.end());
            changed += block.removed.size() + block.added.size();
        }
        rebuilt.insert(rebuilt.end(), oldLines.begin() + static_cast<long>(next), oldLines.end());
        EXPECT_EQ(rebuilt, newLines) << report;
        EXPECT_EQ(changed, oldLines.size() + newLines.size() - 2 * static_cast<std::size_t>(
                                                                     QuadraticLcs(oldLines, newLines)))
            << report;
    }
}

}  // namespace
