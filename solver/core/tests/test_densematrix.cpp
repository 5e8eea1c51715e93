/*
 * Checks the arithmetic and the row and column bookkeeping of the solver's matrix classes. Square
 * matrices are filled from literal rows, altered, and read back through the element operator, so
 * comparisons see the logical order after exchanges and not the layout in memory. Values are
 * compared exactly. The pivot tests also pass a determinant and a second matrix, which have to
 * follow each exchange.
 */
#include "solver/core/DenseMatrix.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace qor_solver;

namespace {

using Rows = std::vector<std::vector<double>>;

// The number of rows sets the size, so each row must hold at least that many values.
CDenseMatrix MakeDense(const Rows& rows)
{
    CDenseMatrix m(static_cast<int>(rows.size()));
    for (int i = 0; i < m.GetSize(); ++i) {
        for (int j = 0; j < m.GetSize(); ++j)
            m(i, j) = rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    }
    return m;
}

Rows Logical(const CDenseMatrix& m)
{
    Rows rows(static_cast<std::size_t>(m.GetSize()));
    for (int i = 0; i < m.GetSize(); ++i) {
        for (int j = 0; j < m.GetSize(); ++j)
            rows[static_cast<std::size_t>(i)].push_back(m(i, j));
    }
    return rows;
}

}  // namespace

TEST(RealMatrix, ResizeKeepsElementsAndCopiesAreDeep)
{
    CRealMatrix a(2, 3);
    a(0, 2) = 5.0;
    a(1, 0) = -1.0;
    a.Resize(3, 2);
    EXPECT_EQ(3, a.GetRows());
    EXPECT_EQ(2, a.GetCols());
    EXPECT_EQ(-1.0, a(1, 0));
    EXPECT_EQ(0.0, a(2, 1));
    a.Resize(3, 4);
    EXPECT_EQ(0.0, a(0, 2));  // cut off before, so new now

    const CRealMatrix b = a;
    a(1, 0) = 7.0;
    EXPECT_EQ(-1.0, b(1, 0));
    EXPECT_EQ(4, b.GetCols());
}

TEST(DenseMatrix, RowAndColumnMultiplesFlushRoundingNoise)
{
    // Subtracting twice row 0 leaves about 5e-14 in one element and 2e-13 in another: the first is
    // flushed to exactly 0, the second is kept. The expected value repeats the subtraction so that
    // it carries the same rounding.
    CDenseMatrix m = MakeDense({{1.0, 2.0, 3.0}, {2.0 + 5e-14, 4.0 + 2e-13, 7.0}, {0.5, 0.0, 1.0}});
    m.ExchangeColumns(0, 2);  // logical columns now 3, 2, 1
    m.SubtractRowMultiple(1, 0, 2.0);
    EXPECT_EQ((Rows{{3.0, 2.0, 1.0}, {1.0, (4.0 + 2e-13) - 4.0, 0.0}, {1.0, 0.0, 0.5}}), Logical(m));

    CDenseMatrix n = MakeDense({{1.0, 1.0 + 2e-14}, {2.0, 2.0}});
    n.SubtractColumnMultiple(1, 0, 1.0);
    EXPECT_EQ((Rows{{1.0, 0.0}, {2.0, 0.0}}), Logical(n));

    // A factor of 0 leaves even an infinite source alone (no 0 * inf).
    const double inf = std::numeric_limits<double>::infinity();
    CDenseMatrix p = MakeDense({{1.0, 2.0}, {inf, 3.0}});
    p.SubtractRowMultiple(0, 1, 0.0);
    p.SubtractColumnMultiple(1, 0, 0.0);
    EXPECT_EQ((Rows{{1.0, 2.0}, {inf, 3.0}}), Logical(p));
}

TEST(DenseMatrix, PivotInColumnTable)
{
    struct Case {
        const char* name;
        int k, extra;
        Rows a;
        bool found;
        Rows expected;
        bool negated;
    };
    // The search covers column k in rows 0 to k + extra, and the pivot is moved to row k + extra.
    // In the first case rows 0 to 2 of column 1 hold -4, 4 and 1: the tie goes to row 0, which
    // trades places with row 2, and the determinant changes from 2 to -2.
    const Case cases[] = {
        {"first of the largest", 1, 1, {{0, -4, 0}, {0, 4, 0}, {0, 1, 0}}, true, {{0, 1, 0}, {0, 4, 0}, {0, -4, 0}}, true},
        {"already in place", 1, 0, {{0, 1, 0}, {0, -3, 0}, {0, 9, 0}}, true, {{0, 1, 0}, {0, -3, 0}, {0, 9, 0}}, false},
        {"rows beyond are not searched", 0, 1, {{0, 1, 1}, {0, 1, 1}, {7, 1, 1}}, false,
         {{0, 1, 1}, {0, 1, 1}, {7, 1, 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDenseMatrix a = MakeDense(c.a);
        // Distinct diagonal values reveal an exchange: a row that stays put keeps i + 1 there, a
        // moved row leaves 0.
        CDenseMatrix other = MakeDense({{1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
        BigReal det(2.0);
        EXPECT_EQ(c.found, a.PivotInColumn(c.k, det, other, c.extra));
        EXPECT_EQ(c.expected, Logical(a));
        EXPECT_EQ(c.negated ? -2.0 : 2.0, det.ToDouble());
        // The same rows are exchanged in the other matrix.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.expected[static_cast<std::size_t>(i)] == c.a[static_cast<std::size_t>(i)] ? i + 1.0 : 0.0,
                      other(i, i));
    }
}

TEST(DenseMatrix, PivotInRowExchangesColumnMaps)
{
    // The 5 in column 0 is larger than -3 but lies before the pivot column, so it must not be
    // chosen.
    CDenseMatrix a = MakeDense({{9, 9, 9}, {5, 1, -3}, {0, 0, 0}});
    CDenseMatrix b = MakeDense({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    BigReal det(1.0);
    // Row 1 over columns 1..2: -3 is the largest.
    EXPECT_TRUE(a.PivotInRow(1, det, b));
    EXPECT_EQ((Rows{{9, 9, 9}, {5, -3, 1}, {0, 0, 0}}), Logical(a));
    EXPECT_EQ((Rows{{1, 3, 2}, {4, 6, 5}, {7, 9, 8}}), Logical(b));
    EXPECT_EQ(-1.0, det.ToDouble());

    EXPECT_FALSE(a.PivotInRow(2, det, b));
    EXPECT_EQ(-1.0, det.ToDouble());
    EXPECT_EQ((Rows{{1, 3, 2}, {4, 6, 5}, {7, 9, 8}}), Logical(b));
}

TEST(DenseMatrix, PermutationIsStoredWhenResizing)
{
    const Rows start = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    {
        CDenseMatrix m = MakeDense(start);
        m.ExchangeColumns(0, 2);
        m.ExchangeRows(0, 1);
        m.ApplyColumnPermutation(4);
        EXPECT_EQ((Rows{{6, 5, 4, 0}, {3, 2, 1, 0}, {9, 8, 7, 0}, {0, 0, 0, 0}}), Logical(m));
        // The identity map: a further exchange starts from the stored layout.
        m.ExchangeColumns(0, 1);
        EXPECT_EQ(5.0, m(0, 0));
    }
    {
        CDenseMatrix m = MakeDense(start);
        m.ExchangeColumns(0, 2);
        // Shrinking keeps the first two logical columns, 3 and 2, and not the first two as
        // entered.
        m.ApplyColumnPermutation(2);
        EXPECT_EQ((Rows{{3, 2}, {6, 5}}), Logical(m));
    }
    {
        CDenseMatrix m = MakeDense(start);
        m.ExchangeColumns(1, 2);
        m.RemoveLeadingRowsAndColumns(1);
        EXPECT_EQ((Rows{{6, 5}, {9, 8}}), Logical(m));
        m.RemoveLeadingRowsAndColumns(2);
        EXPECT_EQ(0, m.GetSize());
    }
}

TEST(DenseMatrix, ZeroColumnsFollowTheMap)
{
    // Columns 0 and 2 are zero as entered; after the exchange the zero ones are logical columns 2
    // and 3. The one stale entry in bits shows that the vector is resized and overwritten.
    CDenseMatrix m = MakeDense({{0, 1, 0, 0}, {0, 2, 0, 3}, {0, 0, 0, 0}, {0, 4, 0, 0}});
    m.ExchangeColumns(0, 3);
    std::vector<bool> bits = {true};
    EXPECT_EQ(2, m.ZeroColumns(bits));
    EXPECT_EQ((std::vector<bool>{false, false, true, true}), bits);

    CDenseMatrix empty;
    EXPECT_EQ(0, empty.ZeroColumns(bits));
    EXPECT_TRUE(bits.empty());
}
