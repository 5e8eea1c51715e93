#pragma once

#include <memory>
#include <vector>

#include "solver/core/BigNumbers.h"

namespace qor_solver {

// A full real matrix of rows x cols, stored row by row.
class CRealMatrix {
public:
    CRealMatrix() = default;
    CRealMatrix(int rows, int cols) { Resize(rows, cols); }

    int GetRows() const { return m_rows; }
    int GetCols() const { return m_cols; }

    // Elements that exist keep their values, new ones are 0.0.
    void Resize(int rows, int cols);

    double& operator()(int i, int j) { return m_elements[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]; }
    double operator()(int i, int j) const
    {
        return m_elements[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    }

private:
    int m_rows = 0;
    int m_cols = 0;
    std::vector<std::vector<double>> m_elements;
};

// A square matrix of the pole/zero pencil. Rows are held by pointer and
// columns are reached through a column map, so that exchanging two rows or
// two columns moves no element: logical element (i, j) is entry map[j] of
// row i. Every exchange made by a pivot search negates the determinant
// factor the caller keeps beside the matrix.
class CDenseMatrix {
public:
    // n x n zeros with the identity column map.
    explicit CDenseMatrix(int n = 0) { ApplyColumnPermutation(n); }
    CDenseMatrix(CDenseMatrix&&) = default;
    CDenseMatrix& operator=(CDenseMatrix&&) = default;

    int GetSize() const { return static_cast<int>(m_rows.size()); }

    double& operator()(int i, int j) { return Row(i)[Column(j)]; }
    double operator()(int i, int j) const { return Row(i)[Column(j)]; }

    void ExchangeRows(int i, int j);
    void ExchangeColumns(int i, int j);

    // Row i -= factor * row k, and column i -= factor * column k; results
    // below 1e-13 in magnitude are rounding noise and become exactly 0.
    void SubtractRowMultiple(int i, int k, double factor);
    void SubtractColumnMultiple(int i, int k, double factor);

    // The first element of largest magnitude in column k over rows
    // 0 .. k + extra is brought into row k + extra, in this matrix and in
    // other. False, with nothing changed, when all of them are zero.
    bool PivotInColumn(int k, BigReal& det, CDenseMatrix& other, int extra);
    // The same in row k over columns k .. n-1, brought into column k.
    bool PivotInRow(int k, BigReal& det, CDenseMatrix& other);

    // Stores the logical elements of the leading part in place, then sizes
    // the matrix to size x size (new elements 0.0) with the identity map.
    void ApplyColumnPermutation(int size);
    void RemoveLeadingRowsAndColumns(int k);

    // bits[j] is set when logical column j is zero in every row; returns the
    // number of set bits.
    int ZeroColumns(std::vector<bool>& bits) const;

private:
    std::vector<double>& Row(int i) { return *m_rows[static_cast<std::size_t>(i)]; }
    const std::vector<double>& Row(int i) const { return *m_rows[static_cast<std::size_t>(i)]; }
    std::size_t Column(int j) const { return static_cast<std::size_t>(m_columnMap[static_cast<std::size_t>(j)]); }

    std::vector<std::unique_ptr<std::vector<double>>> m_rows;
    std::vector<int> m_columnMap;
};

}  // namespace qor_solver
