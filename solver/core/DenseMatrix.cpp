/*
 * Carries out row and column elimination steps on a square matrix whose rows sit behind pointers
 * and whose columns go through an index map. A pivot search swaps pointers or map entries in this
 * matrix and in its partner, so that the two stay in step, and flips the determinant's sign.
 * Changing the size first writes the elements back in logical order, after which the map is the
 * identity again.
 */
#include "solver/core/DenseMatrix.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "solver/core/Magnitudes.h"

namespace qor_solver {

namespace {

constexpr double kRoundingNoise = 1e-13;

double FlushNoise(double v)
{
    return Magnitude(v) < kRoundingNoise ? 0.0 : v;
}

// The first index in [from, to) whose value has the largest non-zero
// magnitude; -1 when all are zero.
template <class Value>
int FirstLargest(int from, int to, Value value)
{
    int found = -1;
    double largest = 0.0;
    for (int i = from; i < to; ++i) {
        const double a = Magnitude(value(i));
        // Strictly greater, so the first of equal magnitudes wins: 2, 5, 5 gives the second
        // position.
        if (a > largest) {
            largest = a;
            found = i;
        }
    }
    return found;
}

}  // namespace

void CRealMatrix::Resize(int rows, int cols)
{
    m_rows = rows;
    m_cols = cols;
    m_elements.resize(static_cast<std::size_t>(rows));
    for (auto& row : m_elements)
        row.resize(static_cast<std::size_t>(cols), 0.0);
}

void CDenseMatrix::ExchangeRows(int i, int j)
{
    std::swap(m_rows[static_cast<std::size_t>(i)], m_rows[static_cast<std::size_t>(j)]);
}

void CDenseMatrix::ExchangeColumns(int i, int j)
{
    std::swap(m_columnMap[static_cast<std::size_t>(i)], m_columnMap[static_cast<std::size_t>(j)]);
}

void CDenseMatrix::SubtractRowMultiple(int i, int k, double factor)
{
    if (factor == 0.0)
        return;
    std::vector<double>& target = Row(i);
    const std::vector<double>& source = Row(k);
    for (int j = 0; j < GetSize(); ++j) {
        const std::size_t c = Column(j);
        target[c] = FlushNoise(target[c] - factor * source[c]);
    }
}

void CDenseMatrix::SubtractColumnMultiple(int i, int k, double factor)
{
    if (factor == 0.0)
        return;
    const std::size_t target = Column(i);
    const std::size_t source = Column(k);
    for (auto& row : m_rows)
        (*row)[target] = FlushNoise((*row)[target] - factor * (*row)[source]);
}

bool CDenseMatrix::PivotInColumn(int k, BigReal& det, CDenseMatrix& other, int extra)
{
    const int last = k + extra;
    // With k = 3 and extra = 1, rows 0 to 4 are searched and the pivot goes to row 4; the rows
    // after it are left out.
    const int pivot = FirstLargest(0, last + 1, [&](int i) { return (*this)(i, k); });
    if (pivot < 0)
        return false;
    if (pivot != last) {
        ExchangeRows(pivot, last);
        other.ExchangeRows(pivot, last);
        det = det.Negate();
    }
    return true;
}

bool CDenseMatrix::PivotInRow(int k, BigReal& det, CDenseMatrix& other)
{
    const int pivot = FirstLargest(k, GetSize(), [&](int j) { return (*this)(k, j); });
    if (pivot < 0)
        return false;
    if (pivot != k) {
        ExchangeColumns(pivot, k);
        other.ExchangeColumns(pivot, k);
        det = det.Negate();
    }
    return true;
}

void CDenseMatrix::ApplyColumnPermutation(int size)
{
    const auto m = static_cast<std::size_t>(std::min(GetSize(), size));
    // Under the identity map the elements already stand in logical order.
    bool identity = true;
    for (std::size_t j = 0; j < m && identity; ++j)
        identity = m_columnMap[j] == static_cast<int>(j);
    // Each row is gathered in a buffer, since writing in place would overwrite elements still to
    // be read: the map {1, 0} turns a stored (a, b) into (b, a).
    std::vector<double> logical(identity ? 0 : m);
    for (std::size_t i = 0; i < m && !identity; ++i) {
        std::vector<double>& row = *m_rows[i];
        for (std::size_t j = 0; j < m; ++j)
            logical[j] = row[static_cast<std::size_t>(m_columnMap[j])];
        std::copy(logical.begin(), logical.end(), row.begin());
    }
    const auto n = static_cast<std::size_t>(size);
    // Growing appends null row pointers, which the loop below fills; this is also how the
    // constructor gets its rows.
    m_rows.resize(n);
    for (auto& row : m_rows) {
        if (!row)
            row = std::make_unique<std::vector<double>>();
        row->resize(n, 0.0);
    }
    m_columnMap.resize(n);
    std::iota(m_columnMap.begin(), m_columnMap.end(), 0);
}

void CDenseMatrix::RemoveLeadingRowsAndColumns(int k)
{
    // Erasing from the front of the stored rows removes the leading logical columns only under the
    // identity map.
    ApplyColumnPermutation(GetSize());
    const auto first = static_cast<std::ptrdiff_t>(k);
    m_rows.erase(m_rows.begin(), m_rows.begin() + first);
    for (auto& row : m_rows)
        row->erase(row->begin(), row->begin() + first);
    // A shortened identity map is still the identity, so cutting its end is enough.
    m_columnMap.resize(m_rows.size());
}

int CDenseMatrix::ZeroColumns(std::vector<bool>& bits) const
{
    const int n = GetSize();
    // A column counts as zero until a non-zero element is met in it.
    bits.assign(static_cast<std::size_t>(n), true);
    // Row by row: the rows are where the elements lie next to each other.
    for (int i = 0; i < n; ++i) {
        const std::vector<double>& row = Row(i);
        for (int j = 0; j < n; ++j)
            if (row[Column(j)] != 0.0)
                bits[static_cast<std::size_t>(j)] = false;
    }
    return static_cast<int>(std::count(bits.begin(), bits.end(), true));
}

}  // namespace qor_solver
