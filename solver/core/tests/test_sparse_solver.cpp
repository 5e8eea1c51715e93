#include "solver/core/SparseSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "solver/core/Output.h"
#include "solver/core/SLEDataInterface.h"
#include "solver/core/StopRequest.h"
#include "solver/core/tests/StopAtOnce.h"
#include "utils/Complex.h"

using namespace qor_solver;

namespace {

using Complex = qor_utils::tcomplex<double>;

constexpr double kInfinite = std::numeric_limits<double>::infinity();
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// Records what the solver writes. Exact mode prints numbers as hexadecimal
// floats, so two texts are equal only when every value is the same double.
class RecordingOutput final : public ISLEOutputInterface {
public:
    explicit RecordingOutput(bool exact) : m_exact(exact) {}

    void WriteText(const std::string& text) override { text_ += text; }
    void WriteComplex(double re, double im) override { text_ += "{" + Number(re) + "," + Number(im) + "}"; }
    void WriteNumber(double value, bool leadingBlank) override
    {
        text_ += (leadingBlank ? "[" : "<") + Number(value) + "]";
    }

    std::string text_;

private:
    std::string Number(double v) const
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, m_exact ? "%a" : "%g", v);
        return buffer;
    }

    bool m_exact;
};

// A system held densely, column k of A (k < n) and b (k = n) one after the
// other. With sparseAccess the sparse vectors come in a scrambled row order
// and keep some zero entries, as a store whose terms cancel would give them.
template <typename T>
class MatrixData final : public TSLEDataInterface<T> {
public:
    explicit MatrixData(int n, bool sparseAccess = false, unsigned seed = 1)
        : m_n(n), m_values(static_cast<std::size_t>(n) * (n + 1)), m_sparseAccess(sparseAccess), m_random(seed)
    {
    }

    // Row-major matrix and the right-hand side.
    MatrixData(const std::vector<std::vector<T>>& rows, const std::vector<T>& rhs)
        : MatrixData(static_cast<int>(rhs.size()))
    {
        for (int i = 0; i < m_n; ++i) {
            for (int k = 0; k < m_n; ++k)
                At(i, k) = rows[i][k];
            At(i, m_n) = rhs[i];
        }
    }

    T& At(int row, int k) { return m_values[static_cast<std::size_t>(k) * m_n + row]; }
    void Clear() { std::fill(m_values.begin(), m_values.end(), T{}); }

    void GetRow(T* first, T* last, int k) override
    {
        EXPECT_EQ(last - first, m_n);
        std::copy_n(m_values.begin() + static_cast<std::ptrdiff_t>(k) * m_n, m_n, first);
    }
    int GetRowPattern(int k) override
    {
        int count = 0;
        for (int i = 0; i < m_n; ++i)
            count += !(At(i, k) == T{});
        return count;
    }
    int GetSize() override { return m_n; }
    std::string GetVariableName(int i, int derivativeFlag, int prefixNumber) override
    {
        EXPECT_EQ(derivativeFlag, 0);
        EXPECT_EQ(prefixNumber, -1);
        return "v" + std::to_string(i);
    }
    // Each column's rows as given, whatever their values: a store whose
    // structure stays while its values change.
    void SetPattern(std::vector<std::vector<int>> pattern)
    {
        m_pattern = std::move(pattern);
        ++m_structure;
    }
    // With a pattern, offers all columns at once, as a store holding them so.
    void OfferColumns(bool offer) { m_offerColumns = offer; }

    bool GetSparseColumns(typename TSLEDataInterface<T>::SparseColumns& columns) override
    {
        if (!m_offerColumns || m_pattern.empty())
            return false;
        m_starts.assign(1, 0);
        m_rows.clear();
        m_columnValues.clear();
        for (int k = 0; k < m_n; ++k) {
            for (const int r : m_pattern[static_cast<std::size_t>(k)]) {
                m_rows.push_back(r);
                m_columnValues.push_back(At(r, k));
            }
            m_starts.push_back(static_cast<uint32_t>(m_rows.size()));
        }
        columns = {m_starts.data(), m_rows.data(), m_columnValues.data(), m_structure};
        return true;
    }

    void GetSparseVector(int k, std::vector<int>& rows, std::vector<T>& values) override
    {
        if (!m_pattern.empty()) {
            rows = m_pattern[static_cast<std::size_t>(k)];
            values.clear();
            for (const int r : rows)
                values.push_back(At(r, k));
            return;
        }
        if (!m_sparseAccess) {
            TSLEDataInterface<T>::GetSparseVector(k, rows, values);
            return;
        }
        rows.clear();
        values.clear();
        for (int i = 0; i < m_n; ++i) {
            if (!(At(i, k) == T{}) || m_random() % 8 == 0)
                rows.push_back(i);
        }
        std::shuffle(rows.begin(), rows.end(), m_random);
        for (const int r : rows)
            values.push_back(At(r, k));
    }

private:
    int m_n;
    std::vector<T> m_values;
    bool m_sparseAccess;
    std::mt19937 m_random;
    std::vector<std::vector<int>> m_pattern;
    bool m_offerColumns = false;
    uint64_t m_structure = 0;
    std::vector<uint32_t> m_starts;
    std::vector<int> m_rows;
    std::vector<T> m_columnValues;
};

bool IsZero(double v)
{
    return v == 0.0;
}
bool IsZero(const Complex& v)
{
    return v.re == 0.0 && v.im == 0.0;
}
double Magnitude(double v)
{
    return std::fabs(v);
}
double Magnitude(const Complex& v)
{
    return std::sqrt(v.re * v.re + v.im * v.im);
}
bool IsFiniteValue(double v)
{
    return std::isfinite(v);
}
bool IsFiniteValue(const Complex& v)
{
    return std::isfinite(v.re) && std::isfinite(v.im);
}
void WriteValue(ISLEOutputInterface& output, double v)
{
    output.WriteNumber(v, true);
}
void WriteValue(ISLEOutputInterface& output, const Complex& v)
{
    output.WriteComplex(v.re, v.im);
}

// The factorization as the algorithm reads, a dense column sweep over every
// earlier step in the given column order: the standard the sparse solver
// must match value for value.
template <typename T>
class ReferenceSolver {
public:
    ReferenceSolver(TSLEDataInterface<T>* data, ISLEOutputInterface* output, bool numericListing, bool luListing,
                    double minPivot)
        : m_data(data), m_output(output), m_numeric(numericListing), m_lu(luListing), m_minPivot(minPivot)
    {
    }

    void Order(const std::vector<int>& order)
    {
        const int n = m_data->GetSize();
        m_columnOrder = order;
        m_pivotRowOfVariable.assign(n, 0);
        m_work.assign(n, T{});
        if (m_lu) {
            m_output->WriteText("Column Permutation:\n");
            for (int j = 0; j < n; ++j)
                m_output->WriteText(std::to_string(j) + " " + std::to_string(m_columnOrder[j]) + "\n");
        }
    }

    bool DecomposeAndSolve()
    {
        const int n = m_data->GetSize();
        if (m_numeric)
            DumpMatrix(n);
        Reset(n);
        for (int j = 0; j < n; ++j) {
            if (!FindPivot(j, j)) {
                Diagnose(n);
                return false;
            }
        }
        m_data->GetRow(m_work.data(), m_work.data() + n, n);
        if (m_numeric) {
            m_output->WriteText("\nRight-hand side\n");
            for (int i = 0; i < n; ++i)
                WriteValue(*m_output, m_work[i]);
            m_output->WriteText("\n");
        }
        if (m_lu)
            m_output->WriteText("Forward elimination\n");
        for (int k = 0; k < n; ++k) {
            const int p = m_l[k][0].index;
            m_work[p] = m_work[p] / m_l[k][0].value;
            if (m_lu) {
                m_output->WriteText("w[" + std::to_string(k) + "] = ");
                WriteValue(*m_output, m_work[p]);
                m_output->WriteText("\n");
            }
            for (std::size_t e = 1; e < m_l[k].size(); ++e)
                Update(m_l[k][e].index, m_work[p] * m_l[k][e].value);
        }
        if (m_lu)
            m_output->WriteText("Backward elimination\n");
        for (int j = n - 1; j >= 0; --j) {
            const T z = m_work[m_u[j].back().index];
            if (m_lu) {
                m_output->WriteText("x[" + std::to_string(j) + "] = ");
                WriteValue(*m_output, z);
                m_output->WriteText("\n");
            }
            for (std::size_t e = 0; e + 1 < m_u[j].size(); ++e)
                Update(m_u[j][e].index, z * m_u[j][e].value);
        }
        for (int i = 0; i < n; ++i) {
            if (!IsFiniteValue(m_work[i]))
                throw std::runtime_error("Floating-point overflow during LU decomposition");
        }
        if (m_numeric) {
            m_output->WriteText("\nSolution:\n");
            for (int i = 0; i < n; ++i)
                WriteValue(*m_output, GetSolution(i));
            m_output->WriteText("\n");
        }
        return true;
    }

    T GetSolution(int i) const { return m_work[m_pivotRowOfVariable[i]]; }
    std::set<int> GetDiagnosedColumns() const { return m_diagnosed; }

private:
    struct Entry {
        int index;
        T value;
    };

    void Reset(int n)
    {
        m_l.assign(n, {});
        m_u.assign(n, {});
    }

    void Update(int i, const T& product)
    {
        const T old = m_work[i];
        m_work[i] -= product;
        if (m_lu) {
            WriteValue(*m_output, old);
            m_output->WriteText(" - ");
            WriteValue(*m_output, product);
            m_output->WriteText(" = ");
            WriteValue(*m_output, m_work[i]);
            m_output->WriteText("\n");
        }
    }

    bool FindPivot(int j, int c)
    {
        const int n = m_data->GetSize();
        m_data->GetRow(m_work.data(), m_work.data() + n, m_columnOrder[c]);
        for (int k = 0; k < j; ++k) {
            const int r = m_l[k][0].index;
            if (IsZero(m_work[r]))
                continue;
            const T f = m_work[r] / m_l[k][0].value;
            m_u[j].push_back({r, f});
            m_work[r] = T{};
            for (std::size_t e = 1; e < m_l[k].size(); ++e)
                m_work[m_l[k][e].index] -= f * m_l[k][e].value;
        }
        double best = 0.0;
        int pivotRow = 0;
        std::size_t position = 0;
        for (int i = 0; i < n; ++i) {
            if (!IsZero(m_work[i])) {
                const double m = Magnitude(m_work[i]);
                if (m > best) {
                    best = m;
                    pivotRow = i;
                    position = m_l[j].size();
                }
                m_l[j].push_back({i, m_work[i]});
            }
            if (m_lu) {
                if (IsZero(m_work[i]))
                    m_output->WriteNumber(0.0, true);
                else
                    WriteValue(*m_output, m_work[i]);
                m_output->WriteText("\n");
            }
        }
        if (best > m_minPivot && !m_l[j].empty()) {
            std::swap(m_l[j][0], m_l[j][position]);
            if (m_lu) {
                m_output->WriteText("Column " + std::to_string(j) + ": pivot is " + std::to_string(pivotRow) + " ");
                m_output->WriteNumber(best, true);
                m_output->WriteText("\n");
            }
            m_u[j].push_back({pivotRow, T(1.0)});
            m_pivotRowOfVariable[m_columnOrder[j]] = pivotRow;
            return true;
        }
        if (m_lu)
            m_output->WriteText("Column " + std::to_string(j) + ": no pivot found, singularity\n");
        return false;
    }

    void Diagnose(int n)
    {
        Reset(n);
        int c = -1;
        for (int i = 0; i < n && c < 0; ++i) {
            if (!FindPivot(i, i))
                c = i;
        }
        if (c < 0)
            return;
        // Steps are positions in the order; the set names variables.
        m_diagnosed.insert(m_columnOrder[c]);
        if (!m_lu && !m_numeric) {
            DiagnoseFromFactors(c);
            return;
        }
        const int limit = c;
        std::set<int> independent;
        for (;;) {
            int k = 0;
            while (k <= limit && (independent.count(k) || m_diagnosed.count(m_columnOrder[k])))
                ++k;
            if (k > limit)
                break;
            Reset(n);
            int step = 0;
            bool ok = true;
            for (int col = 0; col <= limit && ok; ++col) {
                if (independent.count(col) || col == k)
                    continue;
                ok = FindPivot(step++, col);
            }
            if (ok)
                m_diagnosed.insert(m_columnOrder[k]);
            else
                independent.insert(k);
        }
    }

    // Unlisted, the dependency is read from the factors: the coefficients y
    // of the failed column on the columns before it, through the unit upper
    // factor, with the sums of their magnitudes beside them. A column takes
    // part where its coefficient times its pivot exceeds the least pivot,
    // and neither is within rounding (of those sums, of the greatest share).
    void DiagnoseFromFactors(int c)
    {
        std::vector<int> stepOfRow(m_work.size(), -1);
        for (int k = 0; k < c; ++k)
            stepOfRow[static_cast<std::size_t>(m_l[k][0].index)] = k;
        std::vector<T> y(static_cast<std::size_t>(c), T{});
        std::vector<double> bound(static_cast<std::size_t>(c), 0.0);
        for (const Entry& entry : m_u[c]) {
            const int k = stepOfRow[static_cast<std::size_t>(entry.index)];
            y[k] = entry.value;
            bound[k] = Magnitude(entry.value);
        }
        for (int j = c - 1; j >= 0; --j) {
            if (bound[j] == 0.0)
                continue;
            for (std::size_t e = 0; e + 1 < m_u[j].size(); ++e) {
                const int k = stepOfRow[static_cast<std::size_t>(m_u[j][e].index)];
                y[k] -= y[j] * m_u[j][e].value;
                bound[k] += bound[j] * Magnitude(m_u[j][e].value);
            }
        }
        double greatest = 0.0;
        for (int k = 0; k < c; ++k)
            greatest = std::max(greatest, Magnitude(y[k]) * Magnitude(m_l[k][0].value));
        for (int k = 0; k < c; ++k) {
            const double part = Magnitude(y[k]) * Magnitude(m_l[k][0].value);
            if (Magnitude(y[k]) > 1e-12 * bound[k] && part > m_minPivot && part > 1e-12 * greatest)
                m_diagnosed.insert(m_columnOrder[k]);
        }
    }

    void DumpMatrix(int n)
    {
        m_output->WriteText("\nSystem matrix in numeric form:\n");
        for (int i = 0; i < n; ++i)
            m_output->WriteText(CenterInField(m_data->GetVariableName(i + 1, 0, -1)));
        m_output->WriteText("\n");
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                std::vector<T> column(n);
                m_data->GetRow(column.data(), column.data() + n, j);
                WriteValue(*m_output, column[i]);
            }
            m_output->WriteText(" " + m_data->GetVariableName(i + 1, 0, -1) + "\n");
        }
    }

    TSLEDataInterface<T>* m_data;
    ISLEOutputInterface* m_output;
    bool m_numeric;
    bool m_lu;
    double m_minPivot;
    std::vector<T> m_work;
    std::vector<int> m_columnOrder;
    std::vector<int> m_pivotRowOfVariable;
    std::vector<std::vector<Entry>> m_l;
    std::vector<std::vector<Entry>> m_u;
    std::set<int> m_diagnosed;
};

std::string Bits(double v)
{
    return std::to_string(std::bit_cast<std::uint64_t>(v));
}
std::string Bits(const Complex& v)
{
    return Bits(v.re) + ":" + Bits(v.im);
}

// Everything a decomposition shows: result, solution bits, diagnosis, trace.
struct Outcome {
    std::string result;
    std::string solution;
    std::set<int> diagnosed;
    std::string trace;
};

template <typename Solver, typename T>
Outcome Decompose(Solver& solver, RecordingOutput& output, int n)
{
    Outcome outcome;
    output.text_.clear();
    try {
        const bool ok = solver.DecomposeAndSolve();
        outcome.result = ok ? "true" : "false";
        if (ok) {
            for (int i = 0; i < n; ++i)
                outcome.solution += Bits(static_cast<T>(solver.GetSolution(i))) + " ";
        }
    } catch (const std::runtime_error& error) {
        outcome.result = std::string("threw ") + error.what();
    }
    outcome.diagnosed = solver.GetDiagnosedColumns();
    outcome.trace = output.text_;
    return outcome;
}

// ---- Random systems ------------------------------------------------------------

template <typename T>
T Scalar(double re, double im);
template <>
double Scalar<double>(double re, double)
{
    return re;
}
template <>
Complex Scalar<Complex>(double re, double im)
{
    return {re, im};
}

// Small integers give exact cancellations and ties of magnitude; spread
// reals give ordinary rounding.
template <typename T>
T RandomValue(std::mt19937& random, bool integers)
{
    auto part = [&]() {
        if (integers) {
            const int v = static_cast<int>(random() % 9) - 4;
            return static_cast<double>(v);
        }
        std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
        std::uniform_int_distribution<int> exponent(-3, 3);
        return mantissa(random) * std::pow(10.0, exponent(random));
    };
    T v = Scalar<T>(part(), random() % 3 == 0 ? 0.0 : part());
    return IsZero(v) ? Scalar<T>(1.0, 0.0) : v;
}

enum class Kind { Random, Singular, NearSingular, Mna };

template <typename T>
void FillRandom(MatrixData<T>& data, int n, std::mt19937& random, Kind kind, double minPivot)
{
    data.Clear();
    const bool integers = random() % 2 == 0;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    if (kind == Kind::Mna) {
        // Nodes and voltage sources; a source's variable is its current, its
        // equation has a zero diagonal. The variables are then shuffled.
        const int sources = 1 + static_cast<int>(random() % std::max(1, n / 3));
        const int nodes = n - sources;
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        auto add = [&](int row, int col, T v) { data.At(order[row], order[col]) += v; };
        auto randomNode = [&]() { return static_cast<int>(random() % (nodes + 1)) - 1; };
        const int branches = nodes + static_cast<int>(random() % (nodes + 1));
        for (int b = 0; b < branches; ++b) {
            const int a = b < nodes ? b : randomNode();
            const int c = randomNode();
            if (a < 0 || a == c)
                continue;
            const T g = RandomValue<T>(random, integers);
            add(a, a, g);
            if (c >= 0) {
                add(c, c, g);
                add(a, c, T{} - g);
                add(c, a, T{} - g);
            }
        }
        for (int s = 0; s < sources; ++s) {
            const int m = nodes + s;
            const int a = static_cast<int>(random() % std::max(1, nodes));
            const int c = randomNode();
            if (nodes == 0)
                continue;
            add(a, m, T(1.0));
            add(m, a, T(1.0));
            if (c >= 0 && c != a) {
                add(c, m, T(-1.0));
                add(m, c, T(-1.0));
            }
        }
    } else {
        const double density = 0.1 + 0.5 * unit(random);
        for (int k = 0; k < n; ++k) {
            for (int i = 0; i < n; ++i) {
                if (unit(random) < density)
                    data.At(i, k) = RandomValue<T>(random, integers);
            }
        }
    }
    if (n > 1 && kind == Kind::Singular) {
        const int target = static_cast<int>(random() % n);
        switch (random() % 4) {
        case 0:  // a combination of other columns
            for (int i = 0; i < n; ++i)
                data.At(i, target) = T{};
            for (int t = 0; t < 3; ++t) {
                const int source = static_cast<int>(random() % n);
                if (source == target)
                    continue;
                const T factor = RandomValue<T>(random, true);
                for (int i = 0; i < n; ++i)
                    data.At(i, target) += factor * data.At(i, source);
            }
            break;
        case 1:  // an empty column
            for (int i = 0; i < n; ++i)
                data.At(i, target) = T{};
            break;
        case 2:  // an empty row
            for (int k = 0; k < n; ++k)
                data.At(target, k) = T{};
            break;
        default: {  // two equal columns
            const int other = (target + 1 + static_cast<int>(random() % (n - 1))) % n;
            for (int i = 0; i < n; ++i)
                data.At(i, target) = data.At(i, other);
        }
        }
    }
    if (kind == Kind::NearSingular) {
        // A column scaled so that its pivot lands about the minimum.
        const int target = static_cast<int>(random() % n);
        static const double scales[] = {0.5, 1.0, 1.0 + 1e-15, 2.0, 1e3};
        const double scale = scales[random() % 5] * minPivot;
        for (int i = 0; i < n; ++i)
            data.At(i, target) = data.At(i, target) * scale;
    }
    for (int i = 0; i < n; ++i) {
        data.At(i, n) = RandomValue<T>(random, integers);
        if (random() % 200 == 0)
            data.At(i, n) = Scalar<T>(random() % 2 ? kInfinite : kNotANumber, 0.0);
    }
    // No negative zeros: a summing store starts from +0 and never makes one.
    for (int k = 0; k <= n; ++k) {
        for (int i = 0; i < n; ++i) {
            if (IsZero(data.At(i, k)))
                data.At(i, k) = T{};
        }
    }
}

// The reference and the sparse solver on the same data, in step.
template <typename T>
struct SolverPair {
    SolverPair(MatrixData<T>& data, bool numericListing, bool luListing, double minPivot,
               ColumnOrderSetting setting = ColumnOrderSetting::Automatic)
        : reference(&data, &referenceOutput, numericListing, luListing, minPivot),
          solver(&data, &output, numericListing, luListing, minPivot, setting)
    {
        solver.Order();
        reference.Order(solver.GetColumnOrder());
    }

    // Decomposes with both; empty when they show the same, else both results.
    std::string Difference(int n)
    {
        const Outcome expected = Decompose<ReferenceSolver<T>, T>(reference, referenceOutput, n);
        const Outcome actual = Decompose<TSparseSLESolver<T>, T>(solver, output, n);
        const bool same = actual.result == expected.result && actual.solution == expected.solution &&
                          actual.diagnosed == expected.diagnosed && actual.trace == expected.trace;
        return same ? std::string() : actual.result + " / " + expected.result;
    }

    RecordingOutput referenceOutput{true};
    RecordingOutput output{true};
    ReferenceSolver<T> reference;
    TSparseSLESolver<T> solver;
};

template <typename T>
void CompareWithReference(unsigned seed, int systems, int maxSize)
{
    std::mt19937 random(seed);
    int failures = 0;
    for (int s = 0; s < systems; ++s) {
        const int n = 1 + static_cast<int>(random() % maxSize);
        // Each listing switch alone, both and none: each takes its own path.
        const bool luListing = s % 4 == 1 || s % 4 == 3;
        const bool numericListing = s % 4 >= 2;
        const bool sparseAccess = s % 3 != 0;
        const double minPivot = (s % 5 == 0) ? 0.0 : 1e-14;
        MatrixData<T> data(n, sparseAccess, seed + s);
        SolverPair<T> pair(data, numericListing, luListing, minPivot);
        ASSERT_EQ(pair.output.text_, pair.referenceOutput.text_);
        // Several decompositions on one solver, as Newton iterations do.
        for (int round = 0; round < 3; ++round) {
            const Kind kind = static_cast<Kind>(random() % 4);
            FillRandom(data, n, random, kind, minPivot);
            const std::string difference = pair.Difference(n);
            EXPECT_EQ(difference, "") << "system " << s << " round " << round << " n " << n << " kind "
                                      << static_cast<int>(kind);
            if (!difference.empty() && ++failures > 3)
                return;
        }
    }
}

// Newton iterations and sweeps: one structure, values that change from one
// decomposition to the next. Mostly a small drift that keeps the pivots, at
// times values that move them, zeros inside the structure, a singular matrix
// or a column whose rows change.
// offerColumns: the store gives all columns at once, and a new number for
// their structure when a column's rows change.
template <typename T>
void CompareOnFixedStructures(unsigned seed, int systems, int maxSize, bool offerColumns = false)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int failures = 0;
    for (int s = 0; s < systems; ++s) {
        const int n = 1 + static_cast<int>(random() % maxSize);
        const double minPivot = (s % 5 == 0) ? 0.0 : 1e-14;
        MatrixData<T> data(n);
        FillRandom(data, n, random, s % 2 ? Kind::Mna : Kind::Random, minPivot);
        // The structure: the non-zeros and a few more rows, scrambled.
        std::vector<std::vector<int>> pattern(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            for (int i = 0; i < n; ++i) {
                if (!IsZero(data.At(i, k)) || random() % 10 == 0)
                    pattern[k].push_back(i);
            }
            std::shuffle(pattern[k].begin(), pattern[k].end(), random);
        }
        std::vector<T> base(static_cast<std::size_t>(n) * n);
        for (int k = 0; k < n; ++k) {
            for (int i = 0; i < n; ++i)
                base[static_cast<std::size_t>(k) * n + i] = data.At(i, k);
        }
        data.SetPattern(pattern);
        data.OfferColumns(offerColumns);
        SolverPair<T> pair(data, false, s % 7 == 3, minPivot);
        for (int round = 0; round < 12; ++round) {
            const unsigned change = random() % 10;
            if (change == 0 && n > 1) {
                // A column gains or loses a row.
                const int k = static_cast<int>(random() % n);
                std::vector<int>& rows = pattern[static_cast<std::size_t>(k)];
                if (!rows.empty() && random() % 2 == 0)
                    rows.pop_back();
                else if (rows.size() < static_cast<std::size_t>(n))
                    for (int i = 0; i < n; ++i)
                        if (std::find(rows.begin(), rows.end(), i) == rows.end()) {
                            rows.push_back(i);
                            break;
                        }
                data.SetPattern(pattern);
            }
            data.Clear();
            for (int k = 0; k < n; ++k) {
                for (const int i : pattern[static_cast<std::size_t>(k)]) {
                    const T b = base[static_cast<std::size_t>(k) * n + i];
                    T v = b * Scalar<T>(1.0 + 0.01 * unit(random), 0.0);
                    if (change == 1 || IsZero(v))
                        v = RandomValue<T>(random, change == 1 && random() % 2 == 0);
                    if (change == 2 && random() % 4 == 0)
                        v = T{};
                    data.At(i, k) = v;
                }
            }
            if (change == 3) {
                for (const int i : pattern[static_cast<std::size_t>(random() % n)])
                    data.At(i, static_cast<int>(random() % n)) = T{};
            }
            for (int i = 0; i < n; ++i)
                data.At(i, n) = RandomValue<T>(random, false);
            const std::string difference = pair.Difference(n);
            EXPECT_EQ(difference, "") << "system " << s << " round " << round << " n " << n << " change " << change;
            if (!difference.empty() && ++failures > 3)
                return;
        }
    }
}

// Systems put into the minimum degree order of their own structure: the
// factors, the listed order and the diagnosis of a singular system, which
// names variables rather than steps, as a dense sweep in that order has them.
template <typename T>
void CompareInFillReducingOrder(unsigned seed, int systems, int maxSize)
{
    std::mt19937 random(seed);
    int failures = 0;
    int permuted = 0;
    for (int s = 0; s < systems; ++s) {
        const int n = 1 + static_cast<int>(random() % maxSize);
        const double minPivot = (s % 5 == 0) ? 0.0 : 1e-14;
        MatrixData<T> data(n, s % 3 != 0, seed + s);
        FillRandom(data, n, random, static_cast<Kind>(random() % 4), minPivot);
        SolverPair<T> pair(data, false, s % 4 == 1, minPivot, ColumnOrderSetting::FillReducing);
        ASSERT_EQ(pair.output.text_, pair.referenceOutput.text_);
        std::vector<int> order = pair.solver.GetColumnOrder();
        permuted += !std::is_sorted(order.begin(), order.end());
        std::sort(order.begin(), order.end());
        for (int j = 0; j < n; ++j)
            ASSERT_EQ(order[j], j) << "system " << s << ": no permutation";
        // The order stays while the values and the kind of system change.
        for (int round = 0; round < 3; ++round) {
            if (round > 0)
                FillRandom(data, n, random, static_cast<Kind>(random() % 4), minPivot);
            const std::string difference = pair.Difference(n);
            EXPECT_EQ(difference, "") << "system " << s << " round " << round << " n " << n;
            if (!difference.empty() && ++failures > 3)
                return;
        }
    }
    EXPECT_GT(permuted, systems / 2);
}

}  // namespace

TEST(SparseSolver, MatchesDenseSweepOnRepeatedStructures)
{
    CompareOnFixedStructures<double>(31, 300, 30);
    CompareOnFixedStructures<Complex>(37, 300, 30);
    CompareOnFixedStructures<double>(53, 300, 30, true);
    CompareOnFixedStructures<Complex>(59, 300, 30, true);
    // Over 64 steps: the walks that follow moved pivots reach steps in
    // several words of their bit set.
    CompareOnFixedStructures<double>(61, 12, 150, true);
}

TEST(SparseSolver, MatchesDenseSweepOnRandomRealSystems)
{
    CompareWithReference<double>(11, 600, 24);
}

TEST(SparseSolver, MatchesDenseSweepOnRandomComplexSystems)
{
    CompareWithReference<Complex>(23, 600, 24);
}

TEST(SparseSolver, MatchesDenseSweepOnLargerSystems)
{
    CompareWithReference<double>(5, 12, 160);
    CompareWithReference<Complex>(7, 12, 160);
}

TEST(SparseSolver, MatchesDenseSweepInTheFillReducingOrder)
{
    CompareInFillReducingOrder<double>(41, 200, 40);
    CompareInFillReducingOrder<Complex>(43, 100, 40);
}

// A hub tied to every other node, as a source node all of a circuit's
// branches share, and each other node tied to ground. hubFirst puts the
// hub's variable first, else last.
MatrixData<double> HubSystem(int n, bool hubFirst)
{
    MatrixData<double> data(n);
    const int hub = hubFirst ? 0 : n - 1;
    for (int i = 0; i < n; ++i) {
        if (i == hub)
            continue;
        const double g = 1.0 + 0.1 * i;
        data.At(hub, hub) += g;
        data.At(i, i) += g + 0.5;
        data.At(hub, i) -= g;
        data.At(i, hub) -= g;
        data.At(i, n) = 0.01 * i;
    }
    data.At(hub, n) = 1.0;
    return data;
}

TEST(SparseSolver, ColumnOrderFollowsThePredictedFill)
{
    constexpr int n = 40;
    struct Case {
        bool hubFirst;
        ColumnOrderSetting setting;
        bool fillReducing;
    };
    const Case cases[] = {
        {true, ColumnOrderSetting::Automatic, true},
        {false, ColumnOrderSetting::Automatic, false},
        {true, ColumnOrderSetting::Natural, false},
        {false, ColumnOrderSetting::FillReducing, true},
    };
    for (const Case& c : cases) {
        MatrixData<double> data = HubSystem(n, c.hubFirst);
        TSparseSLESolver<double> natural(&data, nullptr, false, false, 1e-14, ColumnOrderSetting::Natural);
        TSparseSLESolver<double> solver(&data, nullptr, false, false, 1e-14, c.setting);
        natural.Order();
        solver.Order();
        const std::string name = std::string(c.hubFirst ? "hub first, " : "hub last, ") +
                                 std::to_string(static_cast<int>(c.setting));
        EXPECT_EQ(solver.GetColumnOrderChoice().fillReducing, c.fillReducing) << name;
        // Eliminated last, the hub fills nothing in.
        if (c.fillReducing) {
            EXPECT_EQ(solver.GetColumnOrder().back(), c.hubFirst ? 0 : n - 1) << name;
        }
        // Several factorizations, as Newton iterations make them.
        for (int round = 0; round < 3; ++round) {
            data.At(c.hubFirst ? 0 : n - 1, n) = 1.0 + round;
            ASSERT_TRUE(natural.DecomposeAndSolve()) << name;
            ASSERT_TRUE(solver.DecomposeAndSolve()) << name;
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(solver.GetSolution(i), natural.GetSolution(i), 1e-14) << name << " variable " << i;
        }
    }
}

// The diagnosis names the same variables whichever order the columns are
// factored in.
TEST(SparseSolver, DiagnosisNamesVariablesInEitherOrder)
{
    constexpr int n = 30;
    struct Case {
        const char* name;
        std::set<int> diagnosed;
    };
    const Case cases[] = {{"an empty column", {7}}, {"two equal columns", {5, 9}}};
    for (const Case& c : cases) {
        MatrixData<double> data = HubSystem(n, true);
        const int first = *c.diagnosed.begin();
        const int last = *c.diagnosed.rbegin();
        for (int i = 0; i < n; ++i)
            data.At(i, last) = first == last ? 0.0 : data.At(i, first);
        for (const ColumnOrderSetting setting : {ColumnOrderSetting::Natural, ColumnOrderSetting::Automatic}) {
            TSparseSLESolver<double> solver(&data, nullptr, false, false, 1e-14, setting);
            solver.Order();
            EXPECT_EQ(solver.GetColumnOrderChoice().fillReducing, setting == ColumnOrderSetting::Automatic);
            EXPECT_FALSE(solver.DecomposeAndSolve()) << c.name;
            EXPECT_EQ(solver.GetDiagnosedColumns(), c.diagnosed) << c.name;
        }
    }
}

// A chain of nodes whose every column meets a shared row (a supply's node)
// in an entry greater than its own: pivots on the greatest entry alone take
// the shared row first and pass a row on from step to step, which gathers
// every step after it; threshold pivoting takes the sparser rows.
MatrixData<double> SharedRowChain(int n)
{
    MatrixData<double> data(n);
    const int shared = n - 1;
    for (int k = 0; k < shared; ++k) {
        data.At(k, k) = 1.0;
        if (k > 0)
            data.At(k - 1, k) = -0.25;
        if (k + 1 < shared)
            data.At(k + 1, k) = -0.25;
        data.At(shared, k) = 4.0;
        data.At(k, n) = 1.0;
    }
    data.At(shared, shared) = 1.0;
    data.At(0, shared) = 1.0;
    return data;
}

TEST(SparseSolver, ThresholdPivotingKeepsTheFactorsOfASharedRowLinear)
{
    for (const int n : {100, 200, 400}) {
        MatrixData<double> data = SharedRowChain(n);
        TSparseSLESolver<double> greatest(&data, nullptr, false, false, 1e-14, ColumnOrderSetting::Natural);
        TSparseSLESolver<double> threshold(&data, nullptr, false, false, 1e-14, ColumnOrderSetting::Natural);
        threshold.SetPivotThreshold(1e-3);
        greatest.Order();
        threshold.Order();
        // Twice: the second factorization runs on the structure kept from the first.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(greatest.DecomposeAndSolve()) << n;
            ASSERT_TRUE(threshold.DecomposeAndSolve()) << n;
            // The fixture fills the factors of the greatest pivots quadratically.
            EXPECT_GT(greatest.FactorEntries(), static_cast<std::size_t>(n * n / 4)) << n;
            EXPECT_LE(threshold.FactorEntries(), static_cast<std::size_t>(8 * n)) << n;
            for (int i = 0; i < n; ++i) {
                double residual = -data.At(i, n);
                for (int k = 0; k < n; ++k)
                    residual += data.At(i, k) * threshold.GetSolution(k);
                EXPECT_NEAR(residual, 0.0, 1e-12) << n << " row " << i;
                EXPECT_NEAR(threshold.GetSolution(i), greatest.GetSolution(i), 1e-12 * std::fabs(greatest.GetSolution(i)))
                    << n << " variable " << i;
            }
        }
    }
}

// Switches from a supply's node a through 1 kohm each to ground, in the
// order I.S0, V.b0, I.S1, V.b1, ..., V.a, I.E1; rows: a's balance, each b's,
// each switch's equation, the supply's. A closed switch holds V.a = V.b with
// a zero on its current, an open one holds its current at 0 with zeros on
// the voltages: the structure stays while the switches flip. A closed
// switch's current meets a's row and its own b's in entries of one: the
// first of them, a's row, taken early passes a row from step to step.
void SetSwitches(MatrixData<double>& data, int switches, bool closed)
{
    const int a = 0;
    const int supply = 2 * switches + 1;
    data.Clear();
    for (int k = 0; k < switches; ++k) {
        const int b = 1 + k;
        const int equation = 1 + switches + k;
        data.At(a, 2 * k) = 1.0;
        data.At(b, 2 * k) = -1.0;
        data.At(equation, 2 * k) = closed ? 0.0 : 1.0;
        data.At(b, 2 * k + 1) = 1e-3;
        data.At(equation, 2 * k + 1) = closed ? -1.0 : 0.0;
        data.At(equation, 2 * switches) = closed ? 1.0 : 0.0;
    }
    data.At(supply, 2 * switches) = 1.0;
    data.At(a, 2 * switches + 1) = -1.0;
    data.At(supply, 2 * switches + 2) = 5.0;
}

std::vector<std::vector<int>> SwitchesPattern(int switches)
{
    std::vector<std::vector<int>> pattern;
    for (int k = 0; k < switches; ++k) {
        pattern.push_back({0, 1 + k, 1 + switches + k});
        pattern.push_back({1 + k, 1 + switches + k});
    }
    std::vector<int> node;
    for (int k = 0; k < switches; ++k)
        node.push_back(1 + switches + k);
    node.push_back(2 * switches + 1);
    pattern.push_back(node);
    pattern.push_back({0});
    return pattern;
}

// Of the entries tied for the greatest, a threshold of 1 pivots in the
// sparsest row: the factors stay linear in the switches at every flip, on
// the kept structure too, where the first of the tied entries fills them
// with the square of the switches.
TEST(SparseSolver, TiedPivotsInTheSparsestRowKeepFlippingSwitchesLinear)
{
    for (const int switches : {100, 400}) {
        const int n = 2 * switches + 2;
        MatrixData<double> data(n);
        data.SetPattern(SwitchesPattern(switches));
        data.OfferColumns(true);
        TSparseSLESolver<double> first(&data, nullptr, false, false, 1e-14, ColumnOrderSetting::Natural);
        TSparseSLESolver<double> sparsest(&data, nullptr, false, false, 1e-14, ColumnOrderSetting::Natural);
        sparsest.SetPivotThreshold(1.0);
        SetSwitches(data, switches, true);
        first.Order();
        sparsest.Order();
        std::size_t firstGreatest = 0;
        for (int flip = 0; flip < 6; ++flip) {
            const bool closed = flip % 2 == 0;
            SetSwitches(data, switches, closed);
            ASSERT_TRUE(first.DecomposeAndSolve()) << switches << " flip " << flip;
            ASSERT_TRUE(sparsest.DecomposeAndSolve()) << switches << " flip " << flip;
            firstGreatest = std::max(firstGreatest, first.FactorEntries());
            EXPECT_LE(sparsest.FactorEntries(), static_cast<std::size_t>(4 * n)) << switches << " flip " << flip;
            for (int k = 0; k < switches; ++k) {
                EXPECT_NEAR(sparsest.GetSolution(2 * k + 1), closed ? 5.0 : 0.0, 1e-12) << k;
                EXPECT_NEAR(sparsest.GetSolution(2 * k), closed ? 5e-3 : 0.0, 1e-15) << k;
                EXPECT_NEAR(first.GetSolution(2 * k + 1), closed ? 5.0 : 0.0, 1e-12) << k;
            }
            EXPECT_NEAR(sparsest.GetSolution(2 * switches + 1), closed ? 5e-3 * switches : 0.0, 1e-12);
        }
        // The fixture does fill the factors of the first tied pivot.
        EXPECT_GT(firstGreatest, static_cast<std::size_t>(switches * switches / 4)) << switches;
    }
}

// Switches from a supply's node a through 1 kohm each to ground, in the
// store's order V.a, V.b1 .. V.bN, I.E1, I.S1 .. I.SN; rows: a's balance,
// each b's, the supply's equation, each switch's. A method of continuation
// adds weight to the node rows' diagonal. The minimum degree order leaves
// a's row, full, for last and takes each switch's current before its V.b;
// the weight then leaves a's row the only pivot the threshold accepts in the
// first V.b, and taken there it passes a row on to every switch after it.
void SetSupplySwitches(MatrixData<double>& data, int switches, bool closed, double weight)
{
    const int supply = switches + 1;
    data.Clear();
    data.At(0, 0) = weight;
    data.At(supply, 0) = -1.0;
    data.At(supply, 2 * switches + 2) = -5.0;
    data.At(0, supply) = 1.0;
    for (int k = 1; k <= switches; ++k) {
        const int current = supply + k;
        const int equation = supply + k;
        data.At(k, k) = 1e-3 + weight;
        data.At(equation, 0) = closed ? 1.0 : 0.0;
        data.At(equation, k) = closed ? -1.0 : 0.0;
        data.At(equation, current) = closed ? 0.0 : 1.0;
        data.At(k, current) = -1.0;
        data.At(0, current) = 1.0;
    }
}

std::vector<std::vector<int>> SupplySwitchesPattern(int switches)
{
    const int supply = switches + 1;
    std::vector<std::vector<int>> pattern(static_cast<std::size_t>(2 * switches + 2));
    pattern[0] = {0, supply};
    pattern[static_cast<std::size_t>(supply)] = {0};
    for (int k = 1; k <= switches; ++k) {
        pattern[0].push_back(supply + k);
        pattern[static_cast<std::size_t>(k)] = {k, supply + k};
        pattern[static_cast<std::size_t>(supply + k)] = {supply + k, k, 0};
    }
    return pattern;
}

// Under column deferral the methods' factors stay linear in the switches
// through flips, with the conductance on and off, and on the kept
// structure; without it the fixture fills them with the square. The natural
// order fills them with neither.
TEST(SparseSolver, ColumnDeferralKeepsSwitchesAtASharedNodeLinear)
{
    for (const ColumnOrderSetting setting : {ColumnOrderSetting::FillReducing, ColumnOrderSetting::Natural}) {
        for (const int switches : {300, 600}) {
            const int n = 2 * switches + 2;
            MatrixData<double> data(n);
            data.SetPattern(SupplySwitchesPattern(switches));
            data.OfferColumns(true);
            TSparseSLESolver<double> plain(&data, nullptr, false, false, 1e-14, setting);
            TSparseSLESolver<double> deferring(&data, nullptr, false, false, 1e-14, setting);
            plain.SetPivotThreshold(1e-3);
            deferring.SetPivotThreshold(1e-3);
            deferring.SetColumnDeferral(true);
            SetSupplySwitches(data, switches, true, 0.0);
            plain.Order();
            deferring.Order();
            std::size_t plainGreatest = 0;
            const std::string name = std::to_string(switches) + (setting == ColumnOrderSetting::Natural ? " natural" : " minimum degree");
            for (int round = 0; round < 12; ++round) {
                const bool closed = round % 2 == 0;
                const double weight = round % 4 < 2 ? 0.0 : 1e4;
                SetSupplySwitches(data, switches, closed, weight);
                ASSERT_TRUE(plain.DecomposeAndSolve()) << name << " round " << round;
                ASSERT_TRUE(deferring.DecomposeAndSolve()) << name << " round " << round;
                plainGreatest = std::max(plainGreatest, plain.FactorEntries());
                EXPECT_LE(deferring.FactorEntries(), static_cast<std::size_t>(4 * n)) << name << " round " << round;
                EXPECT_NEAR(deferring.GetSolution(0), 5.0, 1e-12) << name << " round " << round;
                for (int k = 1; k <= switches; ++k) {
                    EXPECT_NEAR(deferring.GetSolution(k), closed ? 5.0 : 0.0, 1e-12) << name << " " << k;
                    EXPECT_NEAR(deferring.GetSolution(switches + 1 + k), closed ? 5.0 * (1e-3 + weight) : 0.0,
                                1e-12 * (1.0 + weight)) << name << " " << k;
                }
                for (int i = 0; i < n; ++i) {
                    double residual = -data.At(i, n);
                    double scale = std::fabs(data.At(i, n));
                    for (int k = 0; k < n; ++k) {
                        residual += data.At(i, k) * deferring.GetSolution(k);
                        scale += std::fabs(data.At(i, k) * deferring.GetSolution(k));
                    }
                    EXPECT_LE(std::fabs(residual), 1e-14 * scale + 1e-300) << name << " round " << round << " row " << i;
                }
            }
            // The fixture does fill the factors without deferral.
            if (setting == ColumnOrderSetting::FillReducing) {
                EXPECT_GT(plainGreatest, static_cast<std::size_t>(switches * switches / 4)) << name;
            }
        }
    }
}

// Every column meets row 0, as every branch at a supply's node does; column
// c's other entry, eps in row 1, is below the threshold, so c's pivot can lie
// only in row 0. Column s holds row 0 alone (the supply's current, 100);
// every other column its own row beside row 0. Taken in order, c pivots on
// row 0 and s on row 1 (-100 eps); deferred, c is left row 1 alone (eps).
void SetSharedRowColumn(MatrixData<double>& data, std::vector<std::vector<int>>& pattern, int n, int c, int s,
                        double eps)
{
    data.Clear();
    pattern.assign(static_cast<std::size_t>(n), {});
    int own = 2;
    for (int k = 0; k < n; ++k) {
        std::vector<int>& rows = pattern[static_cast<std::size_t>(k)];
        rows = {0};
        data.At(0, k) = k == s ? 100.0 : 1.0;
        if (k == c) {
            rows.push_back(1);
            data.At(1, k) = eps;
        } else if (k != s) {
            rows.push_back(own);
            data.At(own++, k) = 1.0;
        }
    }
    for (int i = 0; i < n; ++i)
        data.At(i, n) = 1.0 + i;
}

// The methods' pivoting in the natural order, without and with deferral.
struct PlainAndDeferring {
    explicit PlainAndDeferring(MatrixData<double>& data)
        : plain(&data, nullptr, false, false, 1e-14, ColumnOrderSetting::Natural),
          deferring(&data, nullptr, false, false, 1e-14, ColumnOrderSetting::Natural)
    {
        for (TSparseSLESolver<double>* solver : {&plain, &deferring}) {
            solver->SetPivotThreshold(1e-3);
            solver->Order();
        }
        deferring.SetColumnDeferral(true);
    }
    TSparseSLESolver<double> plain;
    TSparseSLESolver<double> deferring;
};

// A column is deferred only where the steps still to come can fill: with
// one other row, more than 64 of them must follow. Whether it was shows in
// the order the factorization took (the deferred column last); the
// solution is the undeferred one either way.
TEST(SparseSolver, ColumnDeferralWeighsOnlyTheStepsStillToCome)
{
    constexpr int n = 70;
    const struct {
        int column;
        bool deferred;
    } cases[] = {{0, true}, {n - 66, true}, {n - 65, false}, {n - 3, false}};
    for (const auto& c : cases) {
        MatrixData<double> data(n);
        std::vector<std::vector<int>> pattern;
        SetSharedRowColumn(data, pattern, n, c.column, c.column + 1, 1e-6);
        PlainAndDeferring solvers(data);
        TSparseSLESolver<double>& plain = solvers.plain;
        TSparseSLESolver<double>& deferring = solvers.deferring;
        ASSERT_TRUE(plain.DecomposeAndSolve()) << c.column;
        ASSERT_TRUE(deferring.DecomposeAndSolve()) << c.column;
        EXPECT_EQ(deferring.GetColumnOrder().back() == c.column, c.deferred) << c.column;
        EXPECT_EQ(deferring.GetColumnOrder()[static_cast<std::size_t>(c.column)] == c.column, !c.deferred) << c.column;
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(deferring.GetSolution(k), plain.GetSolution(k), 1e-9 * (1.0 + std::fabs(plain.GetSolution(k))))
                << c.column << " " << k;
    }
}

// A deferred column is left only the rows the others did not take: here
// eps = 1e-15 alone, below PIVOT, where the order Order chose pivots on 1
// and -1e-13. Such a factorization is taken again undeferred and solves as
// the plain solver does, afresh and on the kept structure of an earlier
// deferred factorization alike; a matrix singular in that order still
// fails, and is judged as there.
TEST(SparseSolver, ColumnDeferralLeavesNoColumnWithoutAPivot)
{
    constexpr int n = 70;
    MatrixData<double> data(n);
    std::vector<std::vector<int>> pattern;
    SetSharedRowColumn(data, pattern, n, 0, 1, 1e-6);
    data.SetPattern(pattern);
    for (const bool offered : {false, true}) {
        data.OfferColumns(offered);
        PlainAndDeferring solvers(data);
        TSparseSLESolver<double>& plain = solvers.plain;
        TSparseSLESolver<double>& deferring = solvers.deferring;
        // eps each round; the deferred order of the first is kept for the next.
        for (const double eps : {1e-6, 1e-15, 1e-6, 1e-15, 0.0, 1e-15}) {
            const std::string name = std::to_string(eps) + (offered ? " offered" : " by column");
            SetSharedRowColumn(data, pattern, n, 0, 1, eps);
            const bool solved = plain.DecomposeAndSolve();
            EXPECT_EQ(solved, eps != 0.0) << name;
            ASSERT_EQ(deferring.DecomposeAndSolve(), solved) << name;
            if (!solved) {
                EXPECT_EQ(deferring.IsStructurallySingular(), plain.IsStructurallySingular()) << name;
                EXPECT_EQ(deferring.GetSingularColumns(), plain.GetSingularColumns()) << name;
                continue;
            }
            for (int k = 0; k < n; ++k) {
                EXPECT_NEAR(deferring.GetSolution(k), plain.GetSolution(k), 1e-9 * std::fabs(plain.GetSolution(k)))
                    << name << " " << k;
            }
        }
    }
}

TEST(SparseSolver, DefaultSparseVectorIsTheNonZerosOfTheDenseOne)
{
    MatrixData<double> data({{0.0, 1.0}, {2.0, 0.0}}, {0.0, -3.0});
    std::vector<int> rows{7, 8, 9};
    std::vector<double> values{1.0};
    TSLEDataInterface<double>& view = data;
    view.GetSparseVector(0, rows, values);
    EXPECT_EQ(rows, (std::vector<int>{1}));
    EXPECT_EQ(values, (std::vector<double>{2.0}));
    view.GetSparseVector(2, rows, values);
    EXPECT_EQ(rows, (std::vector<int>{1}));
    EXPECT_EQ(values, (std::vector<double>{-3.0}));
}

TEST(SparseSolver, PivotingAndDiagnosis)
{
    struct Case {
        const char* name;
        std::vector<std::vector<double>> matrix;
        std::vector<double> rhs;
        double minPivot;
        bool solved;
        std::set<int> diagnosed;
        std::vector<double> solution;
        const char* traceLine;
    };
    const std::vector<Case> cases = {
        {"pivot equal to the minimum is refused", {{1e-3}}, {1.0}, 1e-3, false, {0}, {}, "no pivot found"},
        {"pivot just above the minimum", {{1.5e-3}}, {3e-3}, 1e-3, true, {}, {2.0}, "Column 0: pivot is 0"},
        {"zero minimum accepts a tiny pivot", {{1e-300}}, {1e-300}, 0.0, true, {}, {1.0}, nullptr},
        {"zero minimum refuses an exact zero", {{0.0}}, {1.0}, 0.0, false, {0}, {}, nullptr},
        {"equal magnitudes: the lower row", {{2.0, 1.0}, {-2.0, 3.0}}, {3.0, 1.0}, 1e-14, true, {}, {1.0, 1.0},
         "Column 0: pivot is 0"},
        {"largest magnitude wins",
         {{1.0, 0.0, 0.0}, {-3.0, 1.0, 0.0}, {3.0, 0.0, 1.0}},
         {1.0, -2.0, 4.0},
         1e-14,
         true,
         {},
         {1.0, 1.0, 1.0},
         "Column 0: pivot is 1"},
        {"all-zero first column", {{0.0, 1.0}, {0.0, 2.0}}, {1.0, 1.0}, 1e-14, false, {0}, {}, nullptr},
        {"exactly cancelling column", {{1.0, 2.0}, {2.0, 4.0}}, {1.0, 1.0}, 1e-14, false, {0, 1}, {}, nullptr},
        {"column 3 = column 0 + column 2",
         {{1.0, 0.0, 2.0, 3.0}, {0.0, 1.0, 1.0, 1.0}, {1.0, 1.0, 0.0, 1.0}, {2.0, 0.0, 1.0, 3.0}},
         {1.0, 1.0, 1.0, 1.0},
         1e-14,
         false,
         {0, 2, 3},
         {},
         nullptr},
        {"voltage source: zero diagonal", {{1.0, 1.0}, {1.0, 0.0}}, {0.0, 5.0}, 1e-14, true, {}, {5.0, -5.0}, nullptr},
    };
    for (const Case& c : cases) {
        MatrixData<double> data(c.matrix, c.rhs);
        RecordingOutput output(false);
        TSparseSLESolver<double> solver(&data, &output, false, true, c.minPivot);
        solver.Order();
        EXPECT_EQ(solver.DecomposeAndSolve(), c.solved) << c.name;
        EXPECT_EQ(solver.GetDiagnosedColumns(), c.diagnosed) << c.name;
        for (std::size_t i = 0; i < c.solution.size(); ++i)
            EXPECT_DOUBLE_EQ(solver.GetSolution(static_cast<int>(i)), c.solution[i]) << c.name;
        if (c.traceLine) {
            EXPECT_NE(output.text_.find(c.traceLine), std::string::npos) << c.name << "\n" << output.text_;
        }
    }
}

// A failure is structural when no values at the matrix's places make it
// regular; otherwise only the values fail the pivot rule. A structural
// failure names its dependency, also where a small value fails first.
TEST(SparseSolver, FailureIsStructuralOrByValues)
{
    struct Case {
        const char* name;
        std::vector<std::vector<double>> matrix;
        bool structural;
        std::set<int> diagnosed;  // by the pivot rule on the values
        std::set<int> named;      // in the report
    };
    const std::vector<Case> cases = {
        {"a zero column", {{1.0, 0.0}, {2.0, 0.0}}, true, {1}, {1}},
        {"a zero row", {{1.0, 1.0}, {0.0, 0.0}}, true, {0, 1}, {0, 1}},
        {"two columns in one row only", {{1.0, 1.0, 1.0}, {1.0, 0.0, 0.0}, {2.0, 0.0, 0.0}}, true, {1, 2}, {1, 2}},
        {"a pivot below the minimum", {{1e-15}}, false, {0}, {0}},
        {"equal columns", {{1.0, 1.0}, {2.0, 2.0}}, false, {0, 1}, {0, 1}},
        {"column 3 = column 0 + column 2",
         {{1.0, 0.0, 2.0, 3.0}, {0.0, 1.0, 1.0, 1.0}, {1.0, 1.0, 0.0, 1.0}, {2.0, 0.0, 1.0, 3.0}},
         false,
         {0, 2, 3},
         {0, 2, 3}},
        {"a small value before a zero column", {{1e-15, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 1.0, 0.0}}, true, {0}, {2}},
    };
    for (const Case& c : cases) {
        MatrixData<double> data(c.matrix, std::vector<double>(c.matrix.size(), 1.0));
        TSparseSLESolver<double> solver(&data, nullptr, false, false, 1e-14);
        solver.Order();
        EXPECT_FALSE(solver.DecomposeAndSolve()) << c.name;
        EXPECT_EQ(solver.IsStructurallySingular(), c.structural) << c.name;
        EXPECT_EQ(solver.GetDiagnosedColumns(), c.diagnosed) << c.name;
        EXPECT_EQ(solver.GetSingularColumns(), c.named) << c.name;
    }
    // The verdict belongs to the last decomposition.
    MatrixData<double> data({{1.0, 0.0}, {0.0, 0.0}}, {1.0, 1.0});
    TSparseSLESolver<double> solver(&data, nullptr, false, false, 1e-14);
    solver.Order();
    EXPECT_FALSE(solver.DecomposeAndSolve());
    EXPECT_TRUE(solver.IsStructurallySingular());
    data.At(1, 1) = 2.0;
    EXPECT_TRUE(solver.DecomposeAndSolve());
    EXPECT_FALSE(solver.IsStructurallySingular());
}

// The complex solver tells them apart alike.
TEST(SparseSolver, ComplexFailureIsStructuralOrByValues)
{
    const Complex one(1.0, 0.0);
    const Complex zero;
    MatrixData<Complex> structural({{one, zero}, {Complex(0.0, 1.0), zero}}, {one, one});
    TSparseSLESolver<Complex> first(&structural, nullptr, false, false, 1e-14);
    first.Order();
    EXPECT_FALSE(first.DecomposeAndSolve());
    EXPECT_TRUE(first.IsStructurallySingular());
    EXPECT_EQ(first.GetSingularColumns(), std::set<int>{1});
    MatrixData<Complex> small({{Complex(1e-15, 1e-16)}}, {one});
    TSparseSLESolver<Complex> second(&small, nullptr, false, false, 1e-14);
    second.Order();
    EXPECT_FALSE(second.DecomposeAndSolve());
    EXPECT_FALSE(second.IsStructurallySingular());
}

// A matrix singular by its values alone (the shared column equals the
// first) is told from a structurally singular one by factoring the generic
// matrix. Its pivots, taken on magnitude alone, fell in the shared row
// about every other column, which then gathered every entry it met: the
// diagnosis of a long chain's first iteration filled the factors
// quadratically, and the storage so grown stayed.
TEST(SparseSolver, GenericFactorsOfASharedRowStayLinear)
{
    for (const int n : {200, 400}) {
        MatrixData<double> data = SharedRowChain(n);
        const int shared = n - 1;
        data.At(0, shared) = 1.0;
        data.At(1, shared) = -0.25;
        data.At(shared, shared) = 4.0;
        TSparseSLESolver<double> solver(&data, nullptr, false, false, 1e-14, ColumnOrderSetting::Natural);
        solver.SetDiagnosis(TSparseSLESolver<double>::Diagnosis::Structure);
        solver.Order();
        EXPECT_FALSE(solver.DecomposeAndSolve()) << n;
        EXPECT_FALSE(solver.IsStructurallySingular()) << n;
        EXPECT_LE(solver.FactorEntries(), static_cast<std::size_t>(8 * n)) << n;
    }
}

// A ladder whose last column is all zeros, one node with no slope: the
// column is dependent by itself, and the diagnosis names it after about one
// factorization's steps, where leaving out each column before it in turn
// took one for each.
TEST(SparseSolver, DiagnosisOfAZeroColumnCostsAboutOneFactorization)
{
    for (const int n : {200, 400}) {
        MatrixData<double> data(n);
        for (int k = 0; k + 1 < n; ++k) {
            data.At(k, k) = 2.0;
            if (k > 0)
                data.At(k - 1, k) = -1.0;
            if (k + 2 < n)
                data.At(k + 1, k) = -1.0;
            data.At(k, n) = 1.0;
        }
        data.At(n - 1, n) = 1.0;
        TSparseSLESolver<double> solver(&data, nullptr, false, false, 1e-14, ColumnOrderSetting::Natural);
        solver.Order();
        const uint64_t before = solver.ColumnSteps();
        EXPECT_FALSE(solver.DecomposeAndSolve()) << n;
        EXPECT_TRUE(solver.IsStructurallySingular()) << n;
        EXPECT_EQ(solver.GetSingularColumns(), std::set<int>{n - 1}) << n;
        EXPECT_LE(solver.ColumnSteps() - before, static_cast<uint64_t>(4 * n)) << n;
    }
}

// A ladder of m sections and after it columns that depend on each other or
// on the ladder's, as two sources fixing one node or a pair of nodes joined
// to nothing else: the diagnosis names the dependency after a few
// factorizations' column steps, where leaving out each column before the
// failing one in turn took a factorization for each.
TEST(SparseSolver, DiagnosisOfADependencyCostsAboutOneFactorization)
{
    struct Case {
        const char* name;
        int extra;  // columns (and rows) after the ladder
        void (*add)(MatrixData<double>& data, int m);
        std::set<int> (*named)(int m);
    };
    const Case cases[] = {
        {"two equal columns", 2,
         [](MatrixData<double>& data, int m) {
             for (const int column : {m, m + 1})
                 for (const int row : {m - 1, m, m + 1})
                     data.At(row, column) = 1.0;
         },
         [](int m) { return std::set<int>{m, m + 1}; }},
        {"a pair of columns that cancel", 2,
         [](MatrixData<double>& data, int m) {
             data.At(m, m) = 1e-3;
             data.At(m + 1, m) = -1e-3;
             data.At(m, m + 1) = -1e-3;
             data.At(m + 1, m + 1) = 1e-3;
         },
         [](int m) { return std::set<int>{m, m + 1}; }},
        // Every coefficient between them is 0 in exact arithmetic only.
        {"the first column plus a middle one", 1,
         [](MatrixData<double>& data, int m) {
             for (int row = 0; row < m; ++row)
                 data.At(row, m) = data.At(row, 0) + data.At(row, m / 2);
             data.At(m, 0) = 1.0;
             data.At(m, m / 2) = 1.0;
             data.At(m, m) = 2.0;
         },
         [](int m) { return std::set<int>{0, m / 2, m}; }},
    };
    for (const Case& c : cases) {
        for (const int m : {200, 400}) {
            const int n = m + c.extra;
            MatrixData<double> data(n);
            for (int k = 0; k < m; ++k) {
                data.At(k, k) = 2.0;
                if (k > 0)
                    data.At(k - 1, k) = -1.0;
                if (k + 1 < m)
                    data.At(k + 1, k) = -1.0;
            }
            for (int row = 0; row < n; ++row)
                data.At(row, n) = 1.0;
            c.add(data, m);
            TSparseSLESolver<double> solver(&data, nullptr, false, false, 1e-14, ColumnOrderSetting::Natural);
            solver.Order();
            const uint64_t before = solver.ColumnSteps();
            EXPECT_FALSE(solver.DecomposeAndSolve()) << c.name << " " << m;
            EXPECT_FALSE(solver.IsStructurallySingular()) << c.name << " " << m;
            EXPECT_EQ(solver.GetSingularColumns(), c.named(m)) << c.name << " " << m;
            EXPECT_LE(solver.ColumnSteps() - before, static_cast<uint64_t>(4 * n)) << c.name << " " << m;
        }
    }
}

// The rank of columns of small integers, exactly: modulo a prime far above
// any minor of such a matrix that could vanish by chance.
int ExactRank(MatrixData<double>& data, int n, const std::vector<int>& columns)
{
    constexpr int64_t p = 2305843009213693951;  // 2^61 - 1
    const auto multiply = [](int64_t a, int64_t b) {
        return static_cast<int64_t>(static_cast<unsigned __int128>(a) * static_cast<unsigned __int128>(b) %
                                    static_cast<unsigned __int128>(p));
    };
    const auto inverse = [&](int64_t a) {
        int64_t result = 1;
        for (int64_t e = p - 2; e > 0; e >>= 1, a = multiply(a, a))
            if (e & 1)
                result = multiply(result, a);
        return result;
    };
    std::vector<std::vector<int64_t>> m;
    for (const int k : columns) {
        std::vector<int64_t> column(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const auto v = static_cast<int64_t>(data.At(i, k));
            column[i] = ((v % p) + p) % p;
        }
        m.push_back(std::move(column));
    }
    int rank = 0;
    for (int row = 0; row < n && rank < static_cast<int>(m.size()); ++row) {
        std::size_t pivot = static_cast<std::size_t>(rank);
        while (pivot < m.size() && m[pivot][row] == 0)
            ++pivot;
        if (pivot == m.size())
            continue;
        std::swap(m[pivot], m[static_cast<std::size_t>(rank)]);
        const int64_t scale = inverse(m[rank][row]);
        for (std::size_t c = static_cast<std::size_t>(rank) + 1; c < m.size(); ++c) {
            const int64_t f = multiply(m[c][row], scale);
            for (int i = row; i < n; ++i)
                m[c][i] = (m[c][i] + p - multiply(f, m[rank][i])) % p;
        }
        ++rank;
    }
    return rank;
}

// Where the dependency is exact (small integers, columns made of others),
// the diagnosis names exactly the columns that the first column without a
// pivot depends on, as exact arithmetic finds them.
TEST(SparseSolver, DiagnosisNamesTheExactDependency)
{
    std::mt19937 random(97);
    int singular = 0;
    for (int s = 0; s < 400; ++s) {
        const int n = 2 + static_cast<int>(random() % 23);
        MatrixData<double> data(n);
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < n; ++i)
                if (random() % 3 == 0)
                    data.At(i, k) = static_cast<double>(static_cast<int>(random() % 9) - 4);
        const int target = static_cast<int>(random() % n);
        for (int i = 0; i < n; ++i)
            data.At(i, target) = 0.0;
        for (int t = 0; t < 3; ++t) {
            const int source = static_cast<int>(random() % n);
            const double factor = static_cast<double>(static_cast<int>(random() % 5) - 2);
            if (source != target)
                for (int i = 0; i < n; ++i)
                    data.At(i, target) += factor * data.At(i, source);
        }
        for (int i = 0; i < n; ++i) {
            data.At(i, n) = 1.0;
            for (int k = 0; k < n; ++k)
                if (data.At(i, k) == 0.0)
                    data.At(i, k) = 0.0;
        }
        // The first column dependent on those before it, and the columns
        // whose removal leaves the rest up to it independent.
        std::set<int> exact;
        std::vector<int> columns;
        for (int c = 0; c < n && exact.empty(); ++c) {
            columns.push_back(c);
            if (ExactRank(data, n, columns) == c + 1)
                continue;
            exact.insert(c);
            for (int k = 0; k < c; ++k) {
                std::vector<int> rest;
                for (int j = 0; j <= c; ++j)
                    if (j != k)
                        rest.push_back(j);
                if (ExactRank(data, n, rest) == c)
                    exact.insert(k);
            }
        }
        TSparseSLESolver<double> solver(&data, nullptr, false, false, 1e-14, ColumnOrderSetting::Natural);
        solver.Order();
        EXPECT_EQ(solver.DecomposeAndSolve(), exact.empty()) << s;
        singular += !exact.empty();
        EXPECT_EQ(solver.GetDiagnosedColumns(), exact) << s;
    }
    EXPECT_GT(singular, 200);
}

// The diagnosis of a singular matrix refactors it column by column, which
// on a large circuit takes long: it asks for a Stop as it goes, and one
// asked for ends it. A matrix that factors asks for none. Each runs on a
// thread of its own, whose first request is asked at once.
TEST(SparseSolver, DiagnosisHearsAStop)
{
    using qor_solver::testing::StopAtOnce;
    using qor_solver::testing::Stopped;
    const struct {
        const char* name;
        std::vector<std::vector<double>> matrix;
        TSparseSLESolver<double>::Diagnosis diagnosis;
        bool stops;
    } cases[] = {
        {"equal columns", {{1.0, 1.0}, {2.0, 2.0}}, TSparseSLESolver<double>::Diagnosis::Full, true},
        {"equal columns, the structure only", {{1.0, 1.0}, {2.0, 2.0}},
         TSparseSLESolver<double>::Diagnosis::Structure, true},
        {"a zero column", {{1.0, 0.0}, {2.0, 0.0}}, TSparseSLESolver<double>::Diagnosis::Full, true},
        {"regular", {{1.0, 1.0}, {2.0, 1.0}}, TSparseSLESolver<double>::Diagnosis::Full, false},
    };
    for (const auto& c : cases) {
        StopAtOnce stop;
        bool stopped = false;
        bool solved = false;
        std::thread([&] {
            const CStopRequestScope scope(&stop);
            MatrixData<double> data(c.matrix, std::vector<double>(c.matrix.size(), 1.0));
            TSparseSLESolver<double> solver(&data, nullptr, false, false, 1e-14);
            solver.SetDiagnosis(c.diagnosis);
            solver.Order();
            try {
                solved = solver.DecomposeAndSolve();
            } catch (const Stopped&) {
                stopped = true;
            }
        }).join();
        EXPECT_EQ(stopped, c.stops) << c.name;
        EXPECT_EQ(stop.asked, c.stops ? 1 : 0) << c.name;
        EXPECT_EQ(solved, !c.stops) << c.name;
    }
}

// A later failure adds its columns to those of earlier ones, and a column
// already in the set beyond the failing one does not end the search early.
TEST(SparseSolver, DiagnosisAccumulatesOverFailures)
{
    MatrixData<double> data({{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 0.0}},
                            {1.0, 1.0, 1.0, 1.0});
    TSparseSLESolver<double> solver(&data, nullptr, false, false, 1e-14);
    solver.Order();
    EXPECT_FALSE(solver.DecomposeAndSolve());
    EXPECT_EQ(solver.GetDiagnosedColumns(), (std::set<int>{3}));

    // Column 2 = column 0 + column 1.
    const double next[4][4] = {{1, 0, 1, 0}, {0, 1, 1, 0}, {2, 1, 3, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            data.At(i, k) = next[i][k];
    EXPECT_FALSE(solver.DecomposeAndSolve());
    EXPECT_EQ(solver.GetDiagnosedColumns(), (std::set<int>{0, 1, 2, 3}));

    // A regular system afterwards solves; the set stays.
    for (int i = 0; i < 4; ++i)
        data.At(i, 2) = i == 2 ? 1.0 : 0.0;
    EXPECT_TRUE(solver.DecomposeAndSolve());
    EXPECT_EQ(solver.GetDiagnosedColumns(), (std::set<int>{0, 1, 2, 3}));
}

// An undefined component fails like an infinite one: otherwise a NaN Newton
// step would pass the convergence test.
TEST(SparseSolver, NonFiniteSolutionThrows)
{
    struct RealCase {
        double pivot;
        double rhs;
    };
    for (const RealCase c : {RealCase{1.0, kInfinite}, RealCase{1.0, -kInfinite}, RealCase{1.0, kNotANumber}, RealCase{1e-300, 1e300}}) {
        MatrixData<double> data({{c.pivot}}, {c.rhs});
        TSparseSLESolver<double> solver(&data, nullptr, false, false, 0.0);
        solver.Order();
        try {
            solver.DecomposeAndSolve();
            ADD_FAILURE() << "no exception for " << c.pivot << ", " << c.rhs;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Floating-point overflow during LU decomposition");
        }
    }
    for (const Complex rhs : {Complex(0.0, kInfinite), Complex(kNotANumber, 0.0), Complex(1.0, kNotANumber)}) {
        MatrixData<Complex> data({{Complex(0.0, 2.0)}}, {rhs});
        TSparseSLESolver<Complex> solver(&data, nullptr, false, false, 1e-14);
        solver.Order();
        EXPECT_THROW(solver.DecomposeAndSolve(), std::runtime_error);
    }
}

TEST(SparseSolver, EmptySystemWritesOnlyHeadings)
{
    MatrixData<double> data(0);
    TSparseSLESolver<double> silent(&data, nullptr, false, false, 1e-14);
    silent.Order();
    EXPECT_TRUE(silent.DecomposeAndSolve());

    RecordingOutput output(false);
    TSparseSLESolver<double> solver(&data, &output, true, true, 1e-14);
    solver.Order();
    EXPECT_TRUE(solver.DecomposeAndSolve());
    EXPECT_EQ(output.text_,
              "Column Permutation:\n"
              "\nSystem matrix in numeric form:\n\n"
              "\nRight-hand side\n\n"
              "Forward elimination\n"
              "Backward elimination\n"
              "\nSolution:\n\n");
}

TEST(SparseSolver, ListingsOfARealSystem)
{
    MatrixData<double> data({{1.0, 2.0}, {3.0, 4.0}}, {5.0, 6.0});
    RecordingOutput output(false);
    TSparseSLESolver<double> solver(&data, &output, true, true, 1e-14);
    solver.Order();
    ASSERT_TRUE(solver.DecomposeAndSolve());
    EXPECT_DOUBLE_EQ(solver.GetSolution(0), -4.0);
    EXPECT_DOUBLE_EQ(solver.GetSolution(1), 4.5);
    EXPECT_EQ(output.text_, "Column Permutation:\n"
                            "0 0\n"
                            "1 1\n"
                            "\nSystem matrix in numeric form:\n" +
                                CenterInField("v1") + CenterInField("v2") +
                                "\n"
                                "[1][2] v1\n"
                                "[3][4] v2\n"
                                "[1]\n[3]\n"
                                "Column 0: pivot is 1 [3]\n"
                                "[0.666667]\n[0]\n"
                                "Column 1: pivot is 0 [0.666667]\n"
                                "\nRight-hand side\n[5][6]\n"
                                "Forward elimination\n"
                                "w[0] = [2]\n"
                                "[5] - [2] = [3]\n"
                                "w[1] = [4.5]\n"
                                "Backward elimination\n"
                                "x[1] = [4.5]\n"
                                "[2] - [6] = [-4]\n"
                                "x[0] = [-4]\n"
                                "\nSolution:\n[-4][4.5]\n");
}

TEST(SparseSolver, ListingsOfAComplexSystem)
{
    MatrixData<Complex> data({{Complex(0.0, 2.0), Complex(0.0)}, {Complex(0.0), Complex(1.0)}},
                             {Complex(4.0), Complex(0.0)});
    RecordingOutput output(false);
    TSparseSLESolver<Complex> solver(&data, &output, false, true, 1e-14);
    solver.Order();
    ASSERT_TRUE(solver.DecomposeAndSolve());
    EXPECT_EQ(solver.GetSolution(0), Complex(0.0, -2.0));
    EXPECT_EQ(output.text_,
              "Column Permutation:\n0 0\n1 1\n"
              "{0,2}\n[0]\n"
              "Column 0: pivot is 0 [2]\n"
              "[0]\n{1,0}\n"
              "Column 1: pivot is 1 [1]\n"
              "Forward elimination\n"
              "w[0] = {0,-2}\n"
              "w[1] = {0,0}\n"
              "Backward elimination\n"
              "x[1] = {0,0}\n"
              "x[0] = {0,-2}\n");
}

