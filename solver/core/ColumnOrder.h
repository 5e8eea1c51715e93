#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor_solver {

// Which column order the sparse solver factors in. Automatic keeps the
// natural order unless its factors are predicted to fill in far beyond
// those of a minimum degree order of the same pattern.
enum class ColumnOrderSetting { Automatic, Natural, FillReducing };

// The setting named by its text ("automatic", "natural", "fill-reducing",
// any case); nothing for any other text.
std::optional<ColumnOrderSetting> ParseColumnOrderSetting(std::string_view text);

// The structure of a square matrix, column by column: the rows of column j
// are rows[starts[j] .. starts[j + 1]), in any order, repeats allowed.
struct ColumnPattern {
    int n = 0;
    std::vector<std::size_t> starts{0};
    std::vector<int> rows;
};

// What was chosen and on what grounds. The predictions are the entries of
// L and U (the diagonal counted once) for pivots on the diagonal of the
// symmetrised pattern, in each order: the same estimate for both, made
// from the structure alone, so the choice is the same on every run.
struct ColumnOrderChoice {
    ColumnOrderSetting setting = ColumnOrderSetting::Automatic;
    bool fillReducing = false;
    std::size_t naturalEntries = 0;
    std::size_t reducedEntries = 0;
    bool naturalAtLeast = false;  // the count stopped at its limit
};

// The natural order's predicted factors may hold this many times those of
// the minimum degree order before the automatic choice leaves it.
inline constexpr std::size_t FillRatioLimit = 4;
// The natural order's prediction is counted up to this many times the
// minimum degree order's factor and the diagonal.
inline constexpr std::size_t NaturalCountLimit = 64;

// Chooses the order and writes it to order (step j factors column
// order[j]). A minimum degree order that cannot be found leaves the natural
// one.
ColumnOrderChoice ChooseColumnOrder(const ColumnPattern& pattern, ColumnOrderSetting setting,
                                    std::vector<int>& order);

// The listing's line on the order, with its newline; empty for the natural
// order chosen automatically, which the listing does not mention.
std::string DescribeColumnOrder(const ColumnOrderChoice& choice);

}  // namespace qor_solver
