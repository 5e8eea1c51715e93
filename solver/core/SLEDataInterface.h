#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor_solver {

// The linear system A·z = b as the sparse solvers read it, one vector at a
// time: vector k (0 <= k < n) is column k of A, the coefficients of solved
// variable k in the n equations; vector n is the right-hand side b.
template <typename T>
class TSLEDataInterface {
public:
    // Overwrites all of [first, last) (n values) with vector k, zeros included.
    virtual void GetRow(T* first, T* last, int k) = 0;
    // Number of distinct equations in which vector k has a term.
    virtual int GetRowPattern(int k) = 0;
    virtual int GetSize() = 0;
    virtual std::string GetVariableName(int i, int derivativeFlag, int prefixNumber) = 0;

    // Vector k without its structural zeros: each row at most once, in any
    // order, with exactly the value GetRow writes there (an entry may still be
    // zero when its terms cancel). rows and values are overwritten. This
    // default fetches the dense vector; a store that holds the vector
    // sparsely should answer from it, so that a factorization costs what the
    // non-zeros cost rather than n per column.
    virtual void GetSparseVector(int k, std::vector<int>& rows, std::vector<T>& values)
    {
        const int n = GetSize();
        std::vector<T> dense(static_cast<std::size_t>(n));
        GetRow(dense.data(), dense.data() + n, k);
        rows.clear();
        values.clear();
        for (int i = 0; i < n; ++i) {
            if (!(dense[i] == T{})) {
                rows.push_back(i);
                values.push_back(dense[i]);
            }
        }
    }

    // Columns 0 .. n-1 at once: column k's rows and values are
    // [starts[k], starts[k + 1]) of rows and values, as GetSparseVector gives
    // them. structure changes whenever a column's rows may have changed.
    // Valid until the store changes.
    struct SparseColumns {
        const uint32_t* starts = nullptr;
        const int* rows = nullptr;
        const T* values = nullptr;
        uint64_t structure = 0;
    };
    // False when the store does not offer its columns at once; the solver
    // then fetches them one by one.
    virtual bool GetSparseColumns(SparseColumns&) { return false; }

protected:
    ~TSLEDataInterface() = default;
};

}  // namespace qor_solver
