#include "solver/core/StructuralRank.h"

#include <cstddef>
#include <vector>

namespace qor_solver {

int StructuralRank(int n, const uint32_t* starts, const int* rows)
{
    if (n <= 0)
        return 0;
    const auto size = static_cast<std::size_t>(n);
    std::vector<int> rowMate(size, -1);
    std::vector<int> columnMate(size, -1);
    int matched = 0;
    // Most columns of a circuit's matrix find a free row at once.
    for (int c = 0; c < n; ++c) {
        for (uint32_t e = starts[c]; e < starts[c + 1]; ++e) {
            if (rowMate[rows[e]] < 0) {
                rowMate[rows[e]] = c;
                columnMate[c] = rows[e];
                ++matched;
                break;
            }
        }
    }

    std::vector<int> level(size);
    std::vector<int> queue(size);
    std::vector<uint32_t> next(size);
    std::vector<int> stack(size);
    while (matched < n) {
        // Levels of the columns by their distance from a free column along
        // alternating paths.
        int head = 0;
        int tail = 0;
        for (int c = 0; c < n; ++c) {
            level[c] = columnMate[c] < 0 ? 0 : -1;
            if (columnMate[c] < 0)
                queue[tail++] = c;
        }
        // The level of the columns that reach a free row: the shortest
        // augmenting paths end there, and no column beyond it is levelled.
        int freeLevel = -1;
        while (head < tail) {
            const int c = queue[head++];
            if (freeLevel >= 0 && level[c] >= freeLevel)
                break;
            for (uint32_t e = starts[c]; e < starts[c + 1]; ++e) {
                const int mate = rowMate[rows[e]];
                if (mate < 0) {
                    freeLevel = level[c];
                } else if (level[mate] < 0) {
                    level[mate] = level[c] + 1;
                    queue[tail++] = mate;
                }
            }
        }
        if (freeLevel < 0)
            break;

        // Shortest paths, one level down at each column, each column's
        // entries tried once per phase; a column with none left is dropped.
        for (int c = 0; c < n; ++c)
            next[c] = starts[c];
        int augmented = 0;
        for (int free = 0; free < n; ++free) {
            if (columnMate[free] >= 0 || level[free] != 0)
                continue;
            int top = 0;
            stack[top++] = free;
            while (top > 0) {
                const int c = stack[top - 1];
                if (next[c] == starts[c + 1]) {
                    level[c] = -1;
                    --top;
                    continue;
                }
                const int r = rows[next[c]++];
                const int mate = rowMate[r];
                if (mate < 0 && level[c] == freeLevel) {
                    // Each column on the stack takes the row it went on by.
                    for (int i = top - 1; i >= 0; --i) {
                        const int column = stack[i];
                        const int row = rows[next[column] - 1];
                        rowMate[row] = column;
                        columnMate[column] = row;
                    }
                    ++matched;
                    ++augmented;
                    break;
                }
                if (mate >= 0 && level[c] < freeLevel && level[mate] == level[c] + 1)
                    stack[top++] = mate;
            }
        }
        if (augmented == 0)
            break;
    }
    return matched;
}

}  // namespace qor_solver
