#pragma once

#include <cstdint>

namespace qor_solver {

// The structural rank of an n × n pattern: the most columns that can each be
// given a row of their own among the rows they have entries in, that is the
// largest rank any values at these places can give. Column j's rows are
// rows[starts[j] .. starts[j + 1]), each in 0 .. n-1. A maximum bipartite
// matching found by Hopcroft and Karp's phases of shortest augmenting paths,
// with explicit stacks: O(entries · sqrt(n)) time, O(n) memory besides the
// pattern.
int StructuralRank(int n, const uint32_t* starts, const int* rows);

}  // namespace qor_solver
