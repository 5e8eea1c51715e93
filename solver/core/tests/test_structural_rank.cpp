#include "solver/core/StructuralRank.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace qor_solver;

namespace {

int RankOf(const std::vector<std::vector<int>>& columns)
{
    std::vector<uint32_t> starts{0};
    std::vector<int> rows;
    for (const std::vector<int>& column : columns) {
        rows.insert(rows.end(), column.begin(), column.end());
        starts.push_back(static_cast<uint32_t>(rows.size()));
    }
    return StructuralRank(static_cast<int>(columns.size()), starts.data(), rows.data());
}

}  // namespace

TEST(StructuralRank, PatternsTable)
{
    struct Case {
        const char* name;
        std::vector<std::vector<int>> columns;  // rows of each column
        int rank;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 0},
        {"one empty column", {{}}, 0},
        {"diagonal", {{0}, {1}, {2}}, 3},
        {"permutation", {{2}, {0}, {1}}, 3},
        {"a column without entries", {{0, 1}, {}, {1, 2}}, 2},
        {"a row without entries", {{0, 1}, {0, 1}, {0, 1}}, 2},
        {"two columns in one row", {{0, 1, 2}, {0}, {0}}, 2},
        // The first free row of column 0 is the one column 1 needs.
        {"greedy choice undone", {{0, 1}, {0}}, 2},
        {"repeated rows", {{0, 0, 0}, {1, 1}}, 2},
        // A node and the currents of two sources from it: the loop.
        {"loop of voltage sources", {{1, 2}, {0}, {0}}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RankOf(c.columns), c.rank) << c.name;
}

// Each column's first row is its neighbour's only row, so the first pass
// leaves the last column one augmenting path through every column away
// from a full matching: no recursion and no repeated search may follow it.
TEST(StructuralRank, LongAugmentingPath)
{
    constexpr int n = 200000;
    std::vector<std::vector<int>> columns(n);
    for (int j = 0; j + 1 < n; ++j)
        columns[j] = {j + 1, j};
    columns[n - 1] = {n - 1};
    EXPECT_EQ(RankOf(columns), n);
    columns[0] = {1};
    EXPECT_EQ(RankOf(columns), n - 1);
}
