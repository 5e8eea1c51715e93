#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor_solver {

// A value in [1, 2) drawn for key alone, the same on every run: the generic
// matrix below gives each independent quantity one of these.
inline double GenericValue(uint64_t key)
{
    uint64_t z = key + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return 1.0 + static_cast<double>(z >> 11) * 0x1.0p-53;
}

// Generic entries are sums and products of a few values in [1, 2): one that
// comes out no larger than this is what is left of terms cancelling each
// other, and a pivot of the generic matrix no larger than this is taken for
// zero. Rounding leaves some 1e-15 of cancelled terms; a pivot of
// independent values falls this low only by a chance of the order of 1e-11.
inline constexpr double GenericZero = 1e-11;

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

    // Vector k (0 <= k < n) of the generic matrix of the system: every
    // coefficient that can be non-zero in this analysis is replaced by a
    // value of its own (GenericValue), shared wherever the same coefficient
    // appears. The generic matrix is singular only when the system is
    // singular whatever values its coefficients take: a variable in no
    // equation, a loop of sources, rows that cancel term by term. Sparse as
    // GetSparseVector, without the entries that cancel (GenericZero). This
    // default knows no coefficients: each non-zero entry stands alone.
    virtual void GetGenericVector(int k, std::vector<int>& rows, std::vector<T>& values)
    {
        GetSparseVector(k, rows, values);
        std::size_t kept = 0;
        for (std::size_t e = 0; e < rows.size(); ++e) {
            if (values[e] == T{})
                continue;
            const auto row = static_cast<uint64_t>(rows[e]);
            rows[kept] = rows[e];
            values[kept] = T(GenericValue((static_cast<uint64_t>(k) << 32) ^ row));
            ++kept;
        }
        rows.resize(kept);
        values.resize(kept);
    }

protected:
    ~TSLEDataInterface() = default;
};

}  // namespace qor_solver
