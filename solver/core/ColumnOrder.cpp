/*
 * Decides whether a sparse matrix is eliminated in its natural column order or in a minimum degree
 * order from AMD, by comparing how many entries the factors would hold. ChooseColumnOrder makes
 * the pattern symmetric, counts the fill of both orders without any matrix values, and returns the
 * figures beside the order. DescribeColumnOrder turns that result into a message, and
 * ParseColumnOrderSetting reads the setting that can override the comparison.
 */
#include "solver/core/ColumnOrder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include <amd.h>

namespace qor_solver {

namespace {

// The symmetrised pattern without its diagonal: the neighbours of vertex v
// are neighbours[starts[v] .. starts[v + 1]), ascending, each once.
struct SymmetricGraph {
    std::vector<int> starts;
    std::vector<int> neighbours;
};

// Each off-diagonal entry goes into the lists of both its row and its column, so a pair present on
// both sides of the diagonal arrives twice and is reduced to one by the sort and unique. Rows
// outside 0 to n - 1 are ignored.
SymmetricGraph SymmetrisePattern(const ColumnPattern& pattern)
{
    const int n = pattern.n;
    std::vector<std::vector<int>> lists(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        for (std::size_t e = pattern.starts[j]; e < pattern.starts[j + 1]; ++e) {
            const int r = pattern.rows[e];
            if (r == j || r < 0 || r >= n)
                continue;
            lists[j].push_back(r);
            lists[r].push_back(j);
        }
    }
    SymmetricGraph graph;
    graph.starts.assign(1, 0);
    for (std::vector<int>& list : lists) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        graph.neighbours.insert(graph.neighbours.end(), list.begin(), list.end());
        graph.starts.push_back(static_cast<int>(graph.neighbours.size()));
    }
    return graph;
}

// Entries below the diagonal of the Cholesky factor of the graph's matrix
// eliminated in the given order, counted up to limit: each row's entries are
// the elimination tree walked up from its neighbours eliminated earlier. The
// time is that of the count.
std::size_t CountFactorEntries(const SymmetricGraph& graph, const std::vector<int>& order,
                               std::size_t limit = SIZE_MAX)
{
    const std::size_t n = order.size();
    std::vector<int> position(n);
    // Inverts the order: order[i] is the vertex eliminated at step i, position gives the step of a
    // vertex.
    for (std::size_t i = 0; i < n; ++i)
        position[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    std::vector<int> parent(n, -1);
    std::vector<int> flag(n, -1);
    std::size_t count = 0;
    for (int i = 0; i < static_cast<int>(n) && count < limit; ++i) {
        flag[i] = i;
        const int v = order[i];
        for (int e = graph.starts[v]; e < graph.starts[v + 1]; ++e) {
            // Each k newly reached is one entry of row i; the flag ends the walk where an earlier
            // one passed. The first row to reach a k without a parent becomes its parent. With
            // vertex 0 joined to 1 and 2, the natural order counts 1 entry in row 1 and 2 in row
            // 2, one of them fill; the order 1, 2, 0 counts only 2 in all.
            for (int k = position[graph.neighbours[e]]; k < i && flag[k] != i; k = parent[k]) {
                if (parent[k] < 0)
                    parent[k] = i;
                flag[k] = i;
                ++count;
            }
        }
    }
    // The limit is tested between rows, so the last row can overshoot it; clamping lets the caller
    // recognise a stopped count by equality.
    return std::min(count, limit);
}

// L and U of a factor with count entries below the diagonal.
std::size_t FactorEntries(std::size_t count, int n)
{
    // The pattern is symmetric, so U mirrors L, and the diagonal is counted once: 3 entries below
    // it with n = 3 give 9.
    return 2 * count + static_cast<std::size_t>(n);
}

bool MinimumDegreeOrder(const SymmetricGraph& graph, int n, std::vector<int>& order)
{
    order.assign(static_cast<std::size_t>(n), 0);
    double control[AMD_CONTROL];
    double info[AMD_INFO];
    amd_defaults(control);
    const int status = amd_order(n, graph.starts.data(), graph.neighbours.data(), order.data(), control, info);
    // Jumbled input, meaning unsorted or repeated indices, still yields a valid permutation. After
    // any other status the contents of order must not be used.
    return status == AMD_OK || status == AMD_OK_BUT_JUMBLED;
}

}  // namespace

std::optional<ColumnOrderSetting> ParseColumnOrderSetting(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "automatic")
        return ColumnOrderSetting::Automatic;
    if (lower == "natural")
        return ColumnOrderSetting::Natural;
    if (lower == "fill-reducing")
        return ColumnOrderSetting::FillReducing;
    return std::nullopt;
}

ColumnOrderChoice ChooseColumnOrder(const ColumnPattern& pattern, ColumnOrderSetting setting, std::vector<int>& order)
{
    const int n = pattern.n;
    ColumnOrderChoice choice;
    choice.setting = setting;
    std::vector<int> natural(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
        natural[j] = j;
    order = natural;
    const SymmetricGraph graph = SymmetrisePattern(pattern);
    std::vector<int> reduced;
    // With no columns or no usable second order, both figures are the natural order's and order
    // stays the identity set above, whatever the setting.
    if (n == 0 || !MinimumDegreeOrder(graph, n, reduced)) {
        choice.naturalEntries = choice.reducedEntries = FactorEntries(CountFactorEntries(graph, natural), n);
        return choice;
    }
    const std::size_t reducedCount = CountFactorEntries(graph, reduced);
    choice.reducedEntries = FactorEntries(reducedCount, n);
    // Far beyond the limit the count would cost what the fill does: it
    // stops there, and the natural order's figure is a lower bound.
    const std::size_t limit = NaturalCountLimit * (reducedCount + static_cast<std::size_t>(n));
    const std::size_t naturalCount = CountFactorEntries(graph, natural, limit);
    choice.naturalEntries = FactorEntries(naturalCount, n);
    // A count that ends exactly at the limit is marked too, which still holds as a lower bound.
    // The n in the limit matters for a diagonal pattern, whose counts are both 0.
    choice.naturalAtLeast = naturalCount == limit;
    switch (setting) {
    case ColumnOrderSetting::Automatic:
        // If a stopped count already passes this test, the full count would as well. A ratio
        // exactly at the limit keeps the natural order.
        choice.fillReducing = choice.naturalEntries > FillRatioLimit * choice.reducedEntries;
        break;
    case ColumnOrderSetting::Natural: choice.fillReducing = false; break;
    case ColumnOrderSetting::FillReducing: choice.fillReducing = true; break;
    }
    if (choice.fillReducing)
        order = std::move(reduced);
    return choice;
}

std::string DescribeColumnOrder(const ColumnOrderChoice& choice)
{
    const bool automatic = choice.setting == ColumnOrderSetting::Automatic;
    // The automatic setting reports only a departure from the natural order; otherwise the text is
    // empty.
    if (automatic && !choice.fillReducing)
        return {};
    const std::string natural = std::to_string(choice.naturalEntries);
    const std::string reduced = std::to_string(choice.reducedEntries);
    const std::string about = choice.naturalAtLeast ? "over " : "about ";
    if (automatic) {
        return "Column order: minimum degree; in the natural order the factors would hold " + about + natural +
               " entries, more than " + std::to_string(FillRatioLimit) + " times its " + reduced + "\n";
    }
    if (choice.fillReducing)
        return "Column order: minimum degree, as set; factors of about " + reduced + " entries (natural: " +
               (choice.naturalAtLeast ? "over " : "") + natural + ")\n";
    return "Column order: natural, as set; factors of " + about + natural + " entries (minimum degree: " + reduced +
           ")\n";
}

}  // namespace qor_solver
