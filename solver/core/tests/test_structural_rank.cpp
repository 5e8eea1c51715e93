#include "solver/core/StructuralRank.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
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

// Kuhn's search, one augmenting path per column: slow and plain.
int PlainMatching(const std::vector<std::vector<int>>& columns)
{
    const auto n = columns.size();
    std::vector<int> rowMate(n, -1);
    std::vector<char> seen;
    std::function<bool(int)> augment = [&](int c) {
        for (const int r : columns[static_cast<std::size_t>(c)]) {
            if (seen[static_cast<std::size_t>(r)])
                continue;
            seen[static_cast<std::size_t>(r)] = 1;
            if (rowMate[static_cast<std::size_t>(r)] < 0 || augment(rowMate[static_cast<std::size_t>(r)])) {
                rowMate[static_cast<std::size_t>(r)] = c;
                return true;
            }
        }
        return false;
    };
    int matched = 0;
    for (std::size_t c = 0; c < n; ++c) {
        seen.assign(n, 0);
        matched += augment(static_cast<int>(c)) ? 1 : 0;
    }
    return matched;
}

}  // namespace

TEST(StructuralRank, RandomPatternsMatchAPlainSearch)
{
    std::mt19937 random(7);
    for (int s = 0; s < 2000; ++s) {
        const int n = 1 + static_cast<int>(random() % 24);
        const unsigned density = 1 + random() % 5;  // of 12
        std::vector<std::vector<int>> columns(static_cast<std::size_t>(n));
        for (auto& column : columns)
            for (int r = 0; r < n; ++r)
                if (random() % 12 < density)
                    column.push_back(r);
        EXPECT_EQ(RankOf(columns), PlainMatching(columns)) << "pattern " << s;
    }
}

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
