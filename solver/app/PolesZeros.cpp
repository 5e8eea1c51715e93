#include "solver/app/PolesZeros.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "language/ParseResults.h"
#include "solver/core/Eigenvalues.h"
#include "solver/core/Output.h"
#include "solver/core/SolverMessages.h"
#include "solver/core/StopRequest.h"

namespace qor_solver {

namespace {

// Balancing stops once no element is this many decades away from 1.
constexpr double kBalancedDecades = 4.0;
// Magnitudes strictly inside this band are less than 3.7 decades from 1:
// they can neither stop nor steer the balancing, and need no logarithm.
constexpr double kBandLow = 2e-4;
constexpr double kBandHigh = 5e3;

// The element of a logical column farthest in decades from 1 over both
// matrices, the first of equals in scan order (rows in order, a before b):
// the order in which the balancing picks the element it scales by.
// Elements inside the band are not recorded; row -1 means none is outside.
class ColumnPeak {
public:
    double Decades() const { return m_decades; }

    // The elements of a row below every row offered so far.
    void Offer(double fromA, double fromB, int i)
    {
        Consider(fromA, i, false);
        Consider(fromB, i, true);
    }
    // The elements of row i changed (the peak lies elsewhere): they take the
    // peak when larger, or equal and earlier in scan order.
    void OfferRow(double fromA, double fromB, int i)
    {
        for (const auto& [x, inB] : {std::pair{fromA, false}, std::pair{fromB, true}}) {
            if (!OutsideBand(x))
                continue;
            const double d = DecadesOf(x);
            const bool earlier = row < 0 || i < row || (i == row && !inB && m_inB);
            if (d > m_decades || (earlier && d == m_decades))
                Set(d, i, inB);
        }
    }

    int row = -1;

private:
    static bool OutsideBand(double x)
    {
        const double m = std::fabs(x);
        return x != 0.0 && !(m > kBandLow && m < kBandHigh);
    }
    static double DecadesOf(double x) { return std::fabs(std::log10(std::fabs(x))); }
    void Consider(double x, int i, bool inB)
    {
        if (!OutsideBand(x))
            return;
        const double d = DecadesOf(x);
        if (d > m_decades)
            Set(d, i, inB);
    }
    void Set(double d, int i, bool inB)
    {
        m_decades = d;
        row = i;
        m_inB = inB;
    }

    double m_decades = -1.0;
    bool m_inB = false;
};

ColumnPeak PeakOfColumn(const CDenseMatrix& a, const CDenseMatrix& b, int j)
{
    ColumnPeak peak;
    for (int i = 0; i < a.GetSize(); ++i)
        peak.Offer(a(i, j), b(i, j), i);
    return peak;
}

enum EntityState : int32_t { esFailed = 1, esKnown = 2 };
enum EntityForm : int32_t { efTransferBlock = 0, efInitialState = 2 };
// Initial-condition kinds: an across value between two nodes, a through
// value with a branch equation.
constexpr int32_t kAcrossCondition = 20;
constexpr int32_t kThroughCondition = 21;

// Scales row or column `index` of both matrices by 1 / s.
void DivideRow(CDenseMatrix& m, int row, double s)
{
    for (int j = 0; j < m.GetSize(); ++j)
        m(row, j) /= s;
}

void DivideColumn(CDenseMatrix& m, int column, double s)
{
    for (int i = 0; i < m.GetSize(); ++i)
        m(i, column) /= s;
}

// Least and greatest decimal logarithm of the non-zero magnitudes seen.
struct LogRange {
    double least = 0.0;
    double greatest = 0.0;
    bool any = false;

    void Add(double x)
    {
        if (x == 0.0)
            return;
        const double l = std::log10(std::fabs(x));
        least = any ? std::min(least, l) : l;
        greatest = any ? std::max(greatest, l) : l;
        any = true;
    }
    double Sum() const { return least + greatest; }
};

// Clears column j of x above row p with multiples of row p, applied to the
// rows of y alike (the determinant of the pencil does not change).
void EliminateAbove(CDenseMatrix& x, CDenseMatrix& y, int p, int j)
{
    const double pivot = x(p, j);
    for (int i = 0; i < p; ++i) {
        const double f = x(i, j) / pivot;
        x.SubtractRowMultiple(i, p, f);
        y.SubtractRowMultiple(i, p, f);
    }
}

}  // namespace

CPzAnalysis::CPzAnalysis(IOutputInterface& output, ITranInterface& tran) : m_output(output), m_tran(tran) {}

void CPzAnalysis::PolesZerosOfFunction(int index)
{
    // A TRAN name that found no entry has nothing to evaluate.
    if (index < 0)
        return;
    DbEntityEntry& entry = m_tran.GetEntityEntryAt(index);
    // A second evaluation must not add its roots and gain to the first's.
    entry.zeros.clear();
    entry.poles.clear();
    entry.gain = BigReal(1.0, 0);
    if (entry.form == efTransferBlock) {
        entry.state = esFailed;
        const DbBlock& block = m_tran.GetBlock(entry.block);
        double a = 1.0;
        double b = 1.0;
        const bool listing = HasListOption(m_tran, loEigen);
        if (block.denominator != -1)
            m_tran.EvaluateFunctionRecordAt(block.denominator, entry.poles, a, listing);
        if (block.numerator != -1)
            m_tran.EvaluateFunctionRecordAt(block.numerator, entry.zeros, b, listing);
        const double g = block.gainParameter >= 0 ? m_tran.GetParameterValue(block.gainParameter) : 1.0;
        entry.gain = BigReal(g * b / a, 0);
    } else if (!ComputePolesZeros(index, true) || !ComputePolesZeros(index, false)) {
        entry.state = esFailed;
        return;
    }
    entry.state = esKnown;
    CleanComplexVector(entry.zeros);
    CleanComplexVector(entry.poles);
    SortRoots(entry.zeros);
    SortRoots(entry.poles);
    CancelCommonRoots(entry.poles, entry.zeros);
    PrintPolesZeros(index);
    m_output.WriteText("\n\n");
}

bool CPzAnalysis::ComputePolesZeros(int index, bool zeros)
{
    DbEntityEntry& entry = m_tran.GetEntityEntryAt(index);
    BigReal g(1.0, 0);
    CDenseMatrix a;
    CDenseMatrix b;
    BuildPencil(entry, a, b, zeros);
    const int d1 = ReducePencil(a, b, g);
    const int d2 = d1 < 0 ? -1 : ReducePencil(b, a, g);
    if (d2 < 0) {
        // A singular numerator over a regular denominator is a function that
        // is zero for every s: the output does not depend on the input.
        const bool zeroFunction = zeros && DenominatorIsRegular(entry);
        ReportFunctionFailure(index, GetSolverMessage(zeroFunction ? 36 : 17));
        return false;
    }
    CRealMatrix m;
    ReducedFullMatrix(m, g, b, a);
    RootList eigenvalues;
    if (!ComputeEigenvalues(m, eigenvalues, HasListOption(m_tran, loEigen) ? &m_output : nullptr)) {
        ReportFunctionFailure(index, GetSolverMessage(18));
        return false;
    }
    RootList& target = zeros ? entry.zeros : entry.poles;
    target.insert(target.end(), static_cast<std::size_t>(std::max(d1 - d2, 0)), Complex());
    BigComplex q(BigReal(1.0, 0), BigReal(0.0, 0));
    for (int k = 0; k < d2 && k < static_cast<int>(eigenvalues.size()); ++k) {
        const Complex& mu = eigenvalues[static_cast<std::size_t>(k)];
        q = q.Mul(BigComplex(BigReal(mu.re, 0), BigReal(mu.im, 0)));
        const double squared = mu.re * mu.re + mu.im * mu.im;
        target.push_back(Complex(-mu.re / squared, mu.im / squared));
    }
    g.MulAssign(q.Real());
    if (zeros)
        entry.gain.MulAssign(g);
    else
        entry.gain.DivAssign(g);
    SortRoots(target);
    return true;
}

bool CPzAnalysis::DenominatorIsRegular(const DbEntityEntry& entry)
{
    CDenseMatrix a;
    CDenseMatrix b;
    BuildPencil(entry, a, b, false);
    BigReal g(1.0, 0);
    // The check is not part of the function's reduction: no dumps of it.
    m_dumps = false;
    try {
        const bool regular = ReducePencil(a, b, g) >= 0 && ReducePencil(b, a, g) >= 0;
        m_dumps = true;
        return regular;
    } catch (...) {
        m_dumps = true;
        throw;
    }
}

void CPzAnalysis::BuildPencil(const DbEntityEntry& entry, CDenseMatrix& a, CDenseMatrix& b, bool zeros)
{
    const int n = m_tran.GetSolvedVariableCount();
    a = CDenseMatrix(n);
    b = CDenseMatrix(n);
    std::vector<double> plain;
    std::vector<double> derivative;
    for (int j = 1; j <= n; ++j) {
        PollStop();
        if (zeros && j == entry.outputFirst) {
            // The input vector in place of the output's column.
            plain.assign(static_cast<std::size_t>(n) + 1, 0.0);
            derivative.assign(static_cast<std::size_t>(n) + 1, 0.0);
            const auto add = [&](int row, double value) {
                if (row >= 0 && row <= n)
                    plain[static_cast<std::size_t>(row)] += value;
            };
            if (entry.form == efInitialState) {
                for (int i = 0, count = m_tran.GetInitialConditionCount(); i < count; ++i) {
                    const DbInitialCondition& condition = m_tran.GetInitialCondition(i);
                    if (condition.element < 0 ||
                        (condition.kind != kAcrossCondition && condition.kind != kThroughCondition))
                        continue;
                    const DbElement& element = m_tran.GetElement(condition.element);
                    if (element.valueParameter < 0)
                        continue;
                    const double charge = m_tran.GetParameterValue(element.valueParameter) * condition.value;
                    if (condition.kind == kThroughCondition) {
                        add(element.throughVariable, charge);
                        continue;
                    }
                    if (element.firstNode >= 0 && !m_tran.IsNodeFlagSet(element.firstNode))
                        add(element.firstNode, charge);
                    if (element.secondNode >= 0 && !m_tran.IsNodeFlagSet(element.secondNode))
                        add(element.secondNode, -charge);
                }
            } else {
                if (entry.stimulusFirst >= 0)
                    add(entry.stimulusFirst, -1.0);
                if (entry.stimulusSecond >= 0)
                    add(entry.stimulusSecond, 1.0);
            }
        } else {
            // The reference node's column in place of the output's second
            // node measures the output from that node.
            const int k = j == entry.outputSecond ? 0 : j;
            m_tran.GetNodeVectors(plain, derivative, k - 1);
            const int r = entry.stimulusFirst;
            if (entry.stimulusIsVariable && r >= 0 && r <= n) {
                // Row r becomes x(r) - x(output second) = input.
                derivative[static_cast<std::size_t>(r)] = 0.0;
                plain[static_cast<std::size_t>(r)] = k == r ? -1.0 : (k == 0 ? 1.0 : 0.0);
            }
        }
        for (int i = 1; i <= n; ++i) {
            a(i - 1, j - 1) = plain[static_cast<std::size_t>(i)];
            b(i - 1, j - 1) = derivative[static_cast<std::size_t>(i)];
        }
    }
}

int CPzAnalysis::ReducePencil(CDenseMatrix& a, CDenseMatrix& b, BigReal& g)
{
    int n = a.GetSize();
    DumpMatrixPair(a, b, g, "initial matrices");
    for (;;) {
        NormalizePencil(a, b, g);
        DumpMatrixPair(a, b, g, "after normalization step");
        const int k = MoveZeroColumnsLast(a, b, g);
        const int m = n - k;
        DumpMatrixPair(a, b, g, "After step I. - column permutations");

        // Step II: the columns without an s-term are factored in a.
        for (int j = n - 1; j >= m; --j) {
            PollStop();
            if (!a.PivotInColumn(j, g, b, 0))
                return -1;
            g.MulScalar(a(j, j));
            EliminateAbove(a, b, j, j);
        }
        DumpMatrixPair(a, b, g, "After step II. - matrix A factorized");

        // Step III: b factored from the bottom; a column without a pivot
        // leaves one more zero row at the top of b.
        int c = 0;
        for (int j = m - 1; j >= 0; --j) {
            PollStop();
            if (!b.PivotInColumn(j, g, a, c)) {
                ++c;
                continue;
            }
            EliminateAbove(b, a, j + c, j);
        }
        a.ApplyColumnPermutation(m);
        b.ApplyColumnPermutation(m);
        DumpMatrixPair(a, b, g, "After step III. - matrix B factorized");
        if (c == 0)
            return m;

        // Step V: the zero rows of b are eliminated with a.
        for (int r = 0; r < c; ++r) {
            PollStop();
            if (!a.PivotInRow(r, g, b))
                return -1;
            const double pivot = a(r, r);
            g.MulScalar(pivot);
            for (int j = r + 1; j < m; ++j) {
                const double f = a(r, j) / pivot;
                a.SubtractColumnMultiple(j, r, f);
                b.SubtractColumnMultiple(j, r, f);
            }
        }
        a.RemoveLeadingRowsAndColumns(c);
        b.RemoveLeadingRowsAndColumns(c);
        DumpMatrixPair(a, b, g, "After step V. - matrix A factorized");
        n = m - c;
    }
}

void CPzAnalysis::NormalizePencil(CDenseMatrix& a, CDenseMatrix& b, BigReal& g)
{
    const int n = a.GetSize();
    // Each round changes one row or one column, so the column peaks are
    // found once and afterwards only where a value changed: a full rescan
    // per round made balancing cost n^2 per round.
    std::vector<ColumnPeak> peaks(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            peaks[static_cast<std::size_t>(j)].Offer(a(i, j), b(i, j), i);
    for (int round = 0; round < n * n; ++round) {
        PollStop();
        // The first column of the greatest peak: the scan order of the
        // whole pencil, column by column.
        int column = -1;
        double largest = -1.0;
        for (int j = 0; j < n; ++j) {
            const ColumnPeak& peak = peaks[static_cast<std::size_t>(j)];
            if (peak.row >= 0 && peak.Decades() > largest) {
                largest = peak.Decades();
                column = j;
            }
        }
        if (column < 0 || largest < kBalancedDecades)
            return;
        const int row = peaks[static_cast<std::size_t>(column)].row;
        LogRange rowRange;
        LogRange columnRange;
        for (int k = 0; k < n; ++k) {
            rowRange.Add(a(row, k));
            rowRange.Add(b(row, k));
            columnRange.Add(a(k, column));
            columnRange.Add(b(k, column));
        }
        double s = 0.0;
        if (std::fabs(columnRange.Sum()) >= std::fabs(rowRange.Sum())) {
            s = std::pow(10.0, columnRange.Sum() / 2.0);
            DivideColumn(a, column, s);
            DivideColumn(b, column, s);
            peaks[static_cast<std::size_t>(column)] = PeakOfColumn(a, b, column);
        } else {
            s = std::pow(10.0, rowRange.Sum() / 2.0);
            DivideRow(a, row, s);
            DivideRow(b, row, s);
            for (int j = 0; j < n; ++j) {
                ColumnPeak& peak = peaks[static_cast<std::size_t>(j)];
                if (peak.row == row)
                    peak = PeakOfColumn(a, b, j);
                else
                    peak.OfferRow(a(row, j), b(row, j), row);
            }
        }
        g.MulScalar(s);
    }
}

int CPzAnalysis::MoveZeroColumnsLast(CDenseMatrix& a, CDenseMatrix& b, BigReal& g)
{
    const int n = a.GetSize();
    std::vector<bool> zero;
    const int count = b.ZeroColumns(zero);
    int i = 0;
    int j = n - 1;
    for (;;) {
        while (i < n && !zero[static_cast<std::size_t>(i)])
            ++i;
        while (j >= 0 && zero[static_cast<std::size_t>(j)])
            --j;
        if (!(i < j))
            break;
        a.ExchangeColumns(i, j);
        b.ExchangeColumns(i, j);
        g = g.Negate();
        ++i;
        --j;
    }
    return count;
}

void CPzAnalysis::ReducedFullMatrix(CRealMatrix& m, BigReal& g, CDenseMatrix& b, CDenseMatrix& a)
{
    const int n = b.GetSize();
    m = CRealMatrix();
    m.Resize(n, n);
    for (int i = 0; i < n; ++i)
        g.MulScalar(a(i, i));
    // Forward substitution of every column at once, row by row over plain
    // rows: each element of b still takes its updates in the order of i,
    // and the work runs along rows instead of down columns.
    std::vector<std::vector<double>> rest(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        std::vector<double>& row = rest[static_cast<std::size_t>(r)];
        row.resize(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j)
            row[static_cast<std::size_t>(j)] = b(r, j);
    }
    for (int i = 0; i < n; ++i) {
        PollStop();
        const double pivot = a(i, i);
        const double* const source = rest[static_cast<std::size_t>(i)].data();
        double* const x = n > 0 ? &m(i, 0) : nullptr;
        for (int j = 0; j < n; ++j)
            x[j] = source[j] / pivot;
        for (int r = i + 1; r < n; ++r) {
            const double f = a(r, i);
            double* const target = rest[static_cast<std::size_t>(r)].data();
            for (int j = 0; j < n; ++j)
                target[j] -= x[j] * f;
        }
    }
    DumpFullMatrix(m, "full matrix after reduction");
}

void CPzAnalysis::PrintPolesZeros(int index)
{
    const DbEntityEntry& entry = m_tran.GetEntityEntryAt(index);
    const std::string description = DescribeOperatorFunction(m_tran, index);
    m_output.WriteText(FillMessage(66, description) + "\n\n");
    PrintPolynomial(entry.poles, entry.coefficients);
    m_output.WriteText(FillMessage(67, description) + "\n\n");
    PrintPolynomial(entry.zeros, entry.coefficients);
    // A gain beyond a double's range keeps its exponent in the listing.
    m_output.WriteText(GetSolverMessage(69) + " " + FormatColumnNumber(entry.gain, false));
    m_output.WriteText("\n");
}

void CPzAnalysis::PrintPolynomial(const RootList& roots, bool coefficients)
{
    if (roots.empty()) {
        m_output.WriteCentered(GetSolverMessage(74));
        m_output.WriteText("\n");
    } else {
        m_output.WriteCentered(GetSolverMessage(70));
        m_output.WriteCentered(GetSolverMessage(71));
        m_output.WriteText("\n");
        for (const Complex& root : roots) {
            m_output.WriteNumber(root.re, true);
            m_output.WriteNumber(root.im, true);
            m_output.WriteText("\n");
        }
    }
    if (coefficients) {
        const std::vector<double> c = PolynomialFromRoots(roots);
        m_output.WriteText("\n" + GetSolverMessage(68) + "\n");
        m_output.WriteCentered(GetSolverMessage(72));
        m_output.WriteCentered(GetSolverMessage(73));
        m_output.WriteText("\n");
        for (std::size_t i = 0; i < c.size(); ++i) {
            char order[16];
            std::snprintf(order, sizeof order, "s^%-3i", static_cast<int>(i));
            m_output.WriteCentered(order);
            m_output.WriteNumber(c[i], true);
            m_output.WriteText("\n");
        }
    }
    m_output.WriteText("\n");
}

void CPzAnalysis::DumpMatrixPair(const CDenseMatrix& a, const CDenseMatrix& b, const BigReal& g,
                                 const std::string& title)
{
    if (!m_dumps || !HasListOption(m_tran, loReduce))
        return;
    m_output.WriteSeparator();
    m_output.WriteText("\n" + title + ":\n\nMatrix A\n\n");
    PrintPencilMatrix(a);
    m_output.WriteText("\nMatrix B\n\n");
    PrintPencilMatrix(b);
    m_output.WriteText("\nDeterminant: ");
    m_output.WriteFormattedNumber(g.GetMantissa());
    if (g.GetExponent() != 0)
        m_output.WriteText(" " + std::to_string(g.GetExponent()));
    m_output.WriteText("\n\n");
}

void CPzAnalysis::DumpFullMatrix(const CRealMatrix& m, const std::string& title)
{
    if (HasListOption(m_tran, loEigen))
        PrintMatrix(m_output, m, title);
}

void CPzAnalysis::PrintPencilMatrix(const CDenseMatrix& matrix)
{
    const int n = matrix.GetSize();
    std::vector<std::vector<std::string>> texts(static_cast<std::size_t>(n));
    std::vector<std::size_t> widths(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double x = matrix(i, j);
            std::string text = (x < 0.0 ? "" : " ") + FormatNumber(x);
            widths[static_cast<std::size_t>(j)] = std::max(widths[static_cast<std::size_t>(j)], text.size());
            texts[static_cast<std::size_t>(i)].push_back(std::move(text));
        }
    }
    for (int i = 0; i < n; ++i) {
        std::string line;
        for (int j = 0; j < n; ++j) {
            std::string text = texts[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            text.resize(widths[static_cast<std::size_t>(j)], ' ');
            line += text + "  ";
        }
        m_output.WriteText(line + "\n");
    }
}

void CPzAnalysis::ReportFunctionFailure(int index, const std::string& reason)
{
    m_output.WriteMessage(28).Arg(OperatorFunctionName(m_tran, index)).Arg(reason);
    m_output.WriteText("\n");
}

}  // namespace qor_solver
