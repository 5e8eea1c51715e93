#pragma once

// Circuit matrices for the sparse LU timings, in a compressed column store
// that both our solver (through TSLEDataInterface) and the reference library
// read.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "solver/core/SLEDataInterface.h"

namespace bench {

struct CscMatrix {
    int n = 0;
    std::vector<int> columnStart;  // n + 1 entries
    std::vector<int> rowIndex;     // ascending within a column
    std::vector<double> values;
    std::vector<double> rhs;
};

// Collects stamps by (column, row), summing repeats, then packs them.
class Stamps {
public:
    explicit Stamps(int n) : m_n(n), m_columns(static_cast<std::size_t>(n)), m_rhs(static_cast<std::size_t>(n)) {}

    void Add(int row, int col, double v)
    {
        if (row >= 0 && col >= 0)
            m_columns[col][row] += v;
    }
    // A conductance between two nodes; -1 is ground.
    void Conductance(int a, int b, double g)
    {
        Add(a, a, g);
        Add(b, b, g);
        Add(a, b, -g);
        Add(b, a, -g);
    }
    // An ideal voltage source from a to b whose current is variable m.
    void VoltageSource(int a, int b, int m, double volts)
    {
        Add(a, m, 1.0);
        Add(m, a, 1.0);
        Add(b, m, -1.0);
        Add(m, b, -1.0);
        m_rhs[m] += volts;
    }
    void Inject(int node, double amps) { m_rhs[node] += amps; }

    CscMatrix Pack() const
    {
        CscMatrix a;
        a.n = m_n;
        a.columnStart.push_back(0);
        for (const auto& column : m_columns) {
            for (const auto& [row, v] : column) {
                a.rowIndex.push_back(row);
                a.values.push_back(v);
            }
            a.columnStart.push_back(static_cast<int>(a.rowIndex.size()));
        }
        a.rhs = m_rhs;
        return a;
    }

private:
    int m_n;
    std::vector<std::map<int, double>> m_columns;
    std::vector<double> m_rhs;
};

// Series resistors of 1k, each node shunted by the companion conductance of
// 1nF at a 1us step; driven by a current into node 0. Tridiagonal.
inline CscMatrix RcLadder(int n)
{
    Stamps s(n);
    for (int i = 0; i < n; ++i) {
        s.Conductance(i, -1, 1e-3);
        if (i + 1 < n)
            s.Conductance(i, i + 1, 1e-3);
    }
    s.Inject(0, 1e-3);
    return s.Pack();
}

// side x side nodes, each tied to its four neighbours and to ground.
inline CscMatrix RcGrid(int side)
{
    const int n = side * side;
    Stamps s(n);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int i = y * side + x;
            s.Conductance(i, -1, 1e-3);
            if (x + 1 < side)
                s.Conductance(i, i + 1, 1e-3);
            if (y + 1 < side)
                s.Conductance(i, i + side, 1e-3);
        }
    }
    s.Inject(0, 1e-3);
    return s.Pack();
}

// An RC ladder of about n variables with a supply source to ground at every
// tenth node and a zero-volt series source (an ammeter) in every tenth
// branch. With interleaved, a source's current variable follows its node,
// as a netlist declared in order gives it; otherwise all currents come after
// the nodes.
inline CscMatrix MnaLadder(int n, bool interleaved)
{
    const int sourcesPerTen = 2;
    const int nodes = n * 10 / (10 + sourcesPerTen);
    const int variables = nodes + (nodes / 10) * sourcesPerTen;
    std::vector<int> nodeVar(static_cast<std::size_t>(nodes));
    std::vector<std::pair<int, int>> sourceVars;  // (supply, ammeter) per ten
    int next = 0;
    int nextCurrent = nodes;
    for (int i = 0; i < nodes; ++i) {
        nodeVar[i] = interleaved ? next++ : i;
        if (i % 10 == 9) {
            const int supply = interleaved ? next++ : nextCurrent++;
            const int ammeter = interleaved ? next++ : nextCurrent++;
            sourceVars.emplace_back(supply, ammeter);
        }
    }
    Stamps s(variables);
    for (int i = 0; i < nodes; ++i) {
        s.Conductance(nodeVar[i], -1, 1e-3);
        if (i + 1 < nodes && i % 10 != 4)
            s.Conductance(nodeVar[i], nodeVar[i + 1], 1e-3);
    }
    for (int t = 0; t < static_cast<int>(sourceVars.size()); ++t) {
        const int supplyNode = t * 10 + 9;
        s.VoltageSource(nodeVar[supplyNode], -1, sourceVars[t].first, 5.0);
        const int left = t * 10 + 4;
        s.VoltageSource(nodeVar[left], nodeVar[left + 1], sourceVars[t].second, 0.0);
    }
    return s.Pack();
}

// Full-wave bridges with RC loads on one voltage source, about n variables,
// their diodes linearised at the peak of a half-wave: two conduct, two are
// off. With sourceFirst the source node and its current come first, as a
// circuit written from its supply down numbers them; else last.
inline CscMatrix Bridges(int n, bool sourceFirst)
{
    const int bridges = std::max(1, (n - 2) / 2);
    const int variables = 2 * bridges + 2;
    const int source = sourceFirst ? 0 : variables - 2;
    const int current = source + 1;
    const int first = sourceFirst ? 2 : 0;
    const double on = 1.0;
    const double off = 1e-9;
    Stamps s(variables);
    for (int k = 0; k < bridges; ++k) {
        const int p = first + 2 * k;
        const int q = p + 1;
        s.Conductance(source, p, on);
        s.Conductance(-1, p, off);
        s.Conductance(q, source, off);
        s.Conductance(q, -1, on);
        s.Conductance(p, q, 1e-3 + 1.0);  // the load and its capacitor's companion
    }
    s.VoltageSource(source, -1, current, 10.0);
    return s.Pack();
}

// "ladder", "grid" (n rounded to a square), "mna-interleaved",
// "mna-sources-last", "bridges-source-first" or "bridges-source-last" of
// about n variables.
inline CscMatrix MakeSystem(const std::string& kind, int n)
{
    if (kind == "bridges-source-first" || kind == "bridges-source-last")
        return Bridges(n, kind == "bridges-source-first");
    if (kind == "grid")
        return RcGrid(static_cast<int>(std::lround(std::sqrt(static_cast<double>(n)))));
    if (kind == "mna-interleaved")
        return MnaLadder(n, true);
    if (kind == "mna-sources-last")
        return MnaLadder(n, false);
    return RcLadder(n);
}

// The system as the solver reads it, straight from the column store.
class CscData final : public qor_solver::TSLEDataInterface<double> {
public:
    explicit CscData(const CscMatrix& matrix) : m_a(matrix) {}

    void GetRow(double* first, double* last, int k) override
    {
        std::fill(first, last, 0.0);
        if (k == m_a.n) {
            std::copy(m_a.rhs.begin(), m_a.rhs.end(), first);
            return;
        }
        for (int e = m_a.columnStart[k]; e < m_a.columnStart[k + 1]; ++e)
            first[m_a.rowIndex[e]] = m_a.values[e];
    }
    int GetRowPattern(int k) override
    {
        return k == m_a.n ? m_a.n : m_a.columnStart[k + 1] - m_a.columnStart[k];
    }
    int GetSize() override { return m_a.n; }
    std::string GetVariableName(int i, int, int) override { return "x" + std::to_string(i); }
    void GetSparseVector(int k, std::vector<int>& rows, std::vector<double>& values) override
    {
        if (k == m_a.n) {
            TSLEDataInterface<double>::GetSparseVector(k, rows, values);
            return;
        }
        // Columns are a few entries long: an element loop is cheaper than
        // the library copy.
        const int begin = m_a.columnStart[k];
        const auto count = static_cast<std::size_t>(m_a.columnStart[k + 1] - begin);
        if (rows.size() != count) {
            rows.resize(count);
            values.resize(count);
        }
        const int* const rowIndex = m_a.rowIndex.data() + begin;
        const double* const value = m_a.values.data() + begin;
        int* __restrict const rowOut = rows.data();
        double* __restrict const valueOut = values.data();
        for (std::size_t e = 0; e < count; ++e) {
            rowOut[e] = rowIndex[e];
            valueOut[e] = value[e];
        }
    }

private:
    const CscMatrix& m_a;
};

}  // namespace bench
