/*
 * Checks how a column order is chosen from the pattern of a sparse matrix. Generated star and
 * chain patterns go in; the predicted factor sizes of the natural and the minimum degree order,
 * the choice between them and the resulting permutation come out. Stars with an early hub make the
 * two predictions differ widely, while chains make them equal. The last tests cover the listing
 * line made from a choice and the reading of a setting from text.
 */
#include "solver/core/ColumnOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace qor_solver;

namespace {

// Entries are (row, column) pairs, with both indexes below n. Repeated entries are kept and the
// rows of a column stay in the order given, so the code under test has to cope with both.
ColumnPattern PatternOf(int n, const std::vector<std::pair<int, int>>& entries)
{
    std::vector<std::vector<int>> columns(static_cast<std::size_t>(n));
    for (const auto& [row, column] : entries)
        columns[column].push_back(row);
    ColumnPattern pattern;
    pattern.n = n;
    for (const std::vector<int>& rows : columns) {
        pattern.rows.insert(pattern.rows.end(), rows.begin(), rows.end());
        // The running size ends this column and begins the next: entries (0,0), (1,0), (1,1) give
        // rows 0, 1, 1 and append 2, then 3.
        pattern.starts.push_back(pattern.rows.size());
    }
    return pattern;
}

// Node hub tied to every other node, in one direction only or both.
ColumnPattern Star(int n, int hub, bool symmetric)
{
    std::vector<std::pair<int, int>> entries;
    for (int i = 0; i < n; ++i) {
        entries.push_back({i, i});
        if (i == hub)
            continue;
        // This is row hub, column i, so the one-sided star leaves the hub's own column with
        // nothing but its diagonal.
        entries.push_back({hub, i});
        if (symmetric)
            entries.push_back({i, hub});
    }
    return PatternOf(n, entries);
}

// Each node tied to the next; some entries repeated.
ColumnPattern Chain(int n)
{
    std::vector<std::pair<int, int>> entries;
    for (int i = 0; i < n; ++i) {
        entries.push_back({i, i});
        // The repeated diagonal must not be counted twice: a chain of 50 is still predicted at 2 *
        // 49 + 50 = 148 entries.
        entries.push_back({i, i});
        if (i + 1 < n) {
            entries.push_back({i + 1, i});
            entries.push_back({i, i + 1});
        }
    }
    return PatternOf(n, entries);
}

// Taken by value, so that sorting leaves the caller's order alone. After the sort, a permutation
// of 0 to n - 1 has j at position j; for n = 0 the order must be empty.
bool IsPermutation(std::vector<int> order, int n)
{
    std::sort(order.begin(), order.end());
    for (int j = 0; j < n; ++j)
        if (order[static_cast<std::size_t>(j)] != j)
            return false;
    return static_cast<int>(order.size()) == n;
}

// Predicted entries: twice those below the diagonal of the symmetrised
// pattern's factor, plus the diagonal. A hub eliminated first ties all
// n - 1 others together: (n - 1) + (n - 1)(n - 2) / 2 below the diagonal;
// eliminated last, n - 1. The natural order's count stops at 64 times the
// other's with the diagonal.
TEST(ColumnOrder, PredictionsAndChoice)
{
    struct Case {
        const char* name;
        ColumnPattern pattern;
        ColumnOrderSetting setting;
        std::size_t natural;
        std::size_t reduced;
        bool fillReducing;
        bool atLeast = false;
    };
    // The automatic setting leaves the natural order only when its prediction is more than 4 times
    // the other. A hub first among 30 gives 900 against 88, above 352, so the order changes; among
    // 8 it gives 64 against 22, below 88, so it stays. For 300 nodes the full count below the
    // diagonal would be 44850, but counting stops at 64 * (299 + 300) = 38336, and atLeast says
    // that the figure is only a lower bound.
    const Case cases[] = {
        {"hub first", Star(30, 0, true), ColumnOrderSetting::Automatic, 2 * (29 + 29 * 28 / 2) + 30, 2 * 29 + 30, true},
        {"hub first, one-sided", Star(30, 0, false), ColumnOrderSetting::Automatic, 2 * (29 + 29 * 28 / 2) + 30,
         2 * 29 + 30, true},
        {"hub last", Star(30, 29, true), ColumnOrderSetting::Automatic, 2 * 29 + 30, 2 * 29 + 30, false},
        {"small hub first stays", Star(8, 0, true), ColumnOrderSetting::Automatic, 2 * (7 + 7 * 6 / 2) + 8,
         2 * 7 + 8, false},
        {"chain", Chain(50), ColumnOrderSetting::Automatic, 2 * 49 + 50, 2 * 49 + 50, false},
        {"natural as set", Star(30, 0, true), ColumnOrderSetting::Natural, 2 * (29 + 29 * 28 / 2) + 30, 2 * 29 + 30,
         false},
        {"fill-reducing as set", Chain(50), ColumnOrderSetting::FillReducing, 2 * 49 + 50, 2 * 49 + 50, true},
        {"empty", PatternOf(0, {}), ColumnOrderSetting::FillReducing, 0, 0, false},
        {"no entries", PatternOf(3, {}), ColumnOrderSetting::Automatic, 3, 3, false},
        {"large hub first, counted to the limit", Star(300, 0, true), ColumnOrderSetting::Automatic,
         2 * 64 * (299 + 300) + 300, 2 * 299 + 300, true, true},
        {"large hub last", Star(300, 299, true), ColumnOrderSetting::Natural, 2 * 299 + 300, 2 * 299 + 300, false},
    };
    for (const Case& c : cases) {
        // The leftover entry shows that the call replaces what the vector held, even for the empty
        // pattern.
        std::vector<int> order{99};
        const ColumnOrderChoice choice = ChooseColumnOrder(c.pattern, c.setting, order);
        EXPECT_EQ(choice.setting, c.setting) << c.name;
        EXPECT_EQ(choice.naturalEntries, c.natural) << c.name;
        EXPECT_EQ(choice.reducedEntries, c.reduced) << c.name;
        EXPECT_EQ(choice.fillReducing, c.fillReducing) << c.name;
        EXPECT_EQ(choice.naturalAtLeast, c.atLeast) << c.name;
        ASSERT_TRUE(IsPermutation(order, c.pattern.n)) << c.name;
        // A sorted permutation is the identity, that is, the natural order.
        if (!c.fillReducing) {
            EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << c.name;
        }
        // The same structure always gets the same order.
        std::vector<int> again;
        ChooseColumnOrder(c.pattern, c.setting, again);
        EXPECT_EQ(again, order) << c.name;
    }
}

TEST(ColumnOrder, HubGoesLastInTheFillReducingOrder)
{
    std::vector<int> order;
    // Each leaf has one neighbour and the hub 29, so the leaves go first. Once a single leaf
    // remains, both have degree one, and the test also pins down that this tie leaves the hub for
    // the end.
    ASSERT_TRUE(ChooseColumnOrder(Star(30, 0, true), ColumnOrderSetting::Automatic, order).fillReducing);
    EXPECT_EQ(order.back(), 0);
}

TEST(ColumnOrder, ListingLineSaysWhichOrderAndWhy)
{
    struct Case {
        ColumnOrderSetting setting;
        bool fillReducing;
        const char* line;
        bool atLeast = false;
    };
    // An automatic choice that stays with the natural order adds no line to the listing. When the
    // natural count stopped at its limit, the wording changes from "about" to "over".
    const Case cases[] = {
        {ColumnOrderSetting::Automatic, false, ""},
        {ColumnOrderSetting::Automatic, true,
         "Column order: minimum degree; in the natural order the factors would hold about 900 entries, more than 4 "
         "times its 88\n"},
        {ColumnOrderSetting::Natural, false,
         "Column order: natural, as set; factors of about 900 entries (minimum degree: 88)\n"},
        {ColumnOrderSetting::FillReducing, true,
         "Column order: minimum degree, as set; factors of about 88 entries (natural: 900)\n"},
        {ColumnOrderSetting::Automatic, true,
         "Column order: minimum degree; in the natural order the factors would hold over 900 entries, more than 4 "
         "times its 88\n",
         true},
        {ColumnOrderSetting::Natural, false,
         "Column order: natural, as set; factors of over 900 entries (minimum degree: 88)\n", true},
    };
    for (const Case& c : cases) {
        // The counts are those of the 30-node star with its hub first, set directly so that the
        // wording is tested apart from the choice.
        const ColumnOrderChoice choice{c.setting, c.fillReducing, 900, 88, c.atLeast};
        EXPECT_EQ(DescribeColumnOrder(choice), c.line);
    }
}

TEST(ColumnOrder, SettingTexts)
{
    // Letter case is ignored, but the whole text has to match: a trailing blank, an unknown word
    // or an empty text gives no setting.
    const std::pair<const char*, std::optional<ColumnOrderSetting>> cases[] = {
        {"automatic", ColumnOrderSetting::Automatic},
        {"Natural", ColumnOrderSetting::Natural},
        {"FILL-REDUCING", ColumnOrderSetting::FillReducing},
        {"", std::nullopt},
        {"amd", std::nullopt},
        {"natural ", std::nullopt},
    };
    for (const auto& [text, setting] : cases)
        EXPECT_EQ(ParseColumnOrderSetting(text), setting) << text;
}

}  // namespace
