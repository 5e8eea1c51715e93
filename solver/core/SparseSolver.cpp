#include "solver/core/SparseSolver.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <type_traits>
#include <utility>

#include "solver/core/Magnitudes.h"
#include "solver/core/Output.h"
#include "solver/core/StopRequest.h"
#include "solver/core/StructuralRank.h"
#include "utils/FileUtils.h"

namespace qor_solver {

namespace {

using Complex = qor_utils::tcomplex<double>;

// Column deferral: the most entries a step may add. Circuit matrices hold a
// few entries a row; a row of many more is a shared node's.
constexpr std::size_t DeferredFill = 64;

// The generic matrix's pivots: of the entries within this share of a
// column's greatest, the one in the sparsest row.
constexpr double GenericThreshold = 1e-3;

bool IsZeroValue(double v)
{
    return v == 0.0;
}

bool IsZeroValue(const Complex& v)
{
    return v.IsZero();
}

// Unlike the general finiteness test, NaN fails here too: an undefined
// solution must not pass for a converged Newton step.
bool IsSolutionValue(double v)
{
    return std::isfinite(v);
}

bool IsSolutionValue(const Complex& v)
{
    return std::isfinite(v.re) && std::isfinite(v.im);
}

// Division by a pivot, with the reciprocal of the divisor's squared modulus
// taken once per pivot: the operations of the complex quotient in its order.
inline double DivideByPivot(double c, double d, double)
{
    return c / d;
}

inline Complex DivideByPivot(const Complex& c, const Complex& d, double scale)
{
    return {(c.re * d.re + c.im * d.im) * scale, (c.im * d.re - c.re * d.im) * scale};
}

void WriteValueTo(ISLEOutputInterface& output, double v)
{
    output.WriteNumber(v, true);
}

void WriteValueTo(ISLEOutputInterface& output, const Complex& v)
{
    output.WriteComplex(v.re, v.im);
}

// The patterns are short and mostly sorted already on circuit matrices:
// insertion sort beats the general sort there.
inline void SortRows(int* rows, int count)
{
    if (count > 32) {
        std::sort(rows, rows + count);
        return;
    }
    for (int i = 1; i < count; ++i) {
        const int r = rows[i];
        int k = i;
        for (; k > 0 && rows[k - 1] > r; --k)
            rows[k] = rows[k - 1];
        rows[k] = r;
    }
}

inline void HeapPush(int* heap, int& size, int value)
{
    int i = size++;
    while (i > 0) {
        const int parent = (i - 1) / 2;
        if (heap[parent] <= value)
            break;
        heap[i] = heap[parent];
        i = parent;
    }
    heap[i] = value;
}

inline int HeapPop(int* heap, int& size)
{
    const int top = heap[0];
    if (size == 1) {
        size = 0;
        return top;
    }
    const int value = heap[--size];
    int i = 0;
    for (;;) {
        int child = 2 * i + 1;
        if (child >= size)
            break;
        if (child + 1 < size && heap[child + 1] < heap[child])
            ++child;
        if (value <= heap[child])
            break;
        heap[i] = heap[child];
        i = child;
    }
    heap[i] = value;
    return top;
}

}  // namespace

template <typename T>
TSparseSLESolver<T>::TSparseSLESolver(TSLEDataInterface<T>* data_, ISLEOutputInterface* output_,
                                      bool numericListing_, bool luListing_, double minPivot_,
                                      ColumnOrderSetting columnOrderSetting_)
    : minPivot(minPivot_), columnOrderSetting(columnOrderSetting_), data(data_), numericListing(numericListing_), luListing(luListing_), output(output_)
{
}

template <typename T>
void TSparseSLESolver<T>::Resize(int n)
{
    const auto size = static_cast<std::size_t>(n);
    columnOrder.assign(size, 0);
    pivotRowOfVariable.assign(size, 0);
    work.assign(size, T{});
    for (int j = 0; j < n; ++j)
        columnOrder[j] = j;
    lColumns.Clear();
    uColumns.Clear();
    lColumns.starts.assign(size + 1, 0);
    uColumns.starts.assign(size + 1, 0);
    rowState.assign(size, RowState{});
    markStamp = 0;
    pattern.assign(size, 0);
    patternSize = 0;
    reach.assign(size, 0);
    reachedSteps.assign((size + 63) / 64, 0);
    pivotScale.assign(size, 1.0);
    DropStructure();
    failedBuilds = 0;
    buildDelay = 0;
}

template <typename T>
void TSparseSLESolver<T>::Order()
{
    const int n = data->GetSize();
    Resize(n);
    ColumnPattern pattern;
    pattern.n = n;
    for (int k = 0; k < n; ++k) {
        data->GetSparseVector(k, vectorRows, vectorValues);
        pattern.rows.insert(pattern.rows.end(), vectorRows.begin(), vectorRows.end());
        pattern.starts.push_back(pattern.rows.size());
    }
    columnOrderChoice = ChooseColumnOrder(pattern, columnOrderSetting, columnOrder);
    orderedColumns = columnOrder;
    rowCounts.assign(static_cast<std::size_t>(n), 0);
    for (const int r : pattern.rows)
        ++rowCounts[static_cast<std::size_t>(r)];
    if (luListing) {
        output->WriteText("Column Permutation:\n");
        for (int j = 0; j < n; ++j)
            output->WriteText(std::to_string(j) + " " + std::to_string(columnOrder[j]) + "\n");
    }
}

template <typename T>
void TSparseSLESolver<T>::ClearFactors()
{
    // Only pivot rows carry a step: a sweep over all rows costs less than
    // finding them.
    for (RowState& state : rowState)
        state.step = -1;
    lColumns.Clear();
    uColumns.Clear();
}

template <typename T>
bool TSparseSLESolver<T>::DecomposeAndSolve()
{
    const int n = data->GetSize();
    // A size change after Order is the caller's error; resizing keeps it from
    // writing past the vectors.
    if (static_cast<std::size_t>(n) != columnOrder.size())
        Resize(n);
    if (numericListing)
        DumpMatrix(n);

    structurallySingular = false;
    ClearFactors();
    std::fill(work.begin(), work.end(), T{});
    patternSize = 0;
    // Without listings the right-hand side is fetched first and each L column
    // is applied to it as soon as it is made: the same operations in the
    // same order as the forward elimination after the factorization, but the
    // two dependency chains overlap.
    const bool listing = numericListing || luListing;
    if (!listing) {
        rightHandSide.resize(static_cast<std::size_t>(n));
        data->GetRow(rightHandSide.data(), rightHandSide.data() + n, n);
    }
    haveColumns = !listing && data->GetSparseColumns(columns);
    // Rows recorded against another structure are compared column by column.
    if (!haveColumns || kept.structure != columns.structure)
        kept.structure = 0;
    int j = 0;
    bool fetched = false;
    if (!listing && kept.ready) {
        // After a pivot has moved, each later step's structure is made
        // again just before the step, from the pivots as they now fall.
        bool following = false;
        CachedStep step = CachedStep::Same;
        // Room for every entry the structure allows, so that no step checks
        // for it: a U column takes at most its steps and its diagonal, an L
        // column its rows. A structure made again takes room step by step.
        uColumns.Reserve(kept.steps.size() + static_cast<std::size_t>(n));
        lColumns.Reserve(kept.rows.size());
        for (; j < n; ++j) {
            if (following) {
                ExtendStructure(j);
                uColumns.Reserve(kept.stepStart[j + 1] - kept.stepStart[j] + 1);
                lColumns.Reserve(kept.rowStart[j + 1] - kept.rowStart[j]);
            }
            step = FactorKeptColumn(j);
            if (step == CachedStep::PatternChanged || step == CachedStep::Deferred)
                break;
            if (step == CachedStep::Singular) {
                // The diagnosis starts by clearing the rows this step left.
                const auto first = kept.rows.begin() + static_cast<std::ptrdiff_t>(kept.rowStart[j]);
                const auto last = kept.rows.begin() + static_cast<std::ptrdiff_t>(kept.rowStart[j + 1]);
                patternSize = static_cast<int>(std::copy(first, last, pattern.begin()) - pattern.begin());
                DropStructure();
                if (columnDeferral && orderedColumns.size() == columnOrder.size() && columnOrder != orderedColumns)
                    return DecomposeWithoutDeferral();
                DiagnoseFailure(n);
                return false;
            }
            if (step == CachedStep::PivotMoved) {
                if (!following)
                    BeginFollowing(j, n);
                following = true;
                kept.changedSteps[static_cast<std::size_t>(j)] = 1;
                kept.pivots[j] = lColumns.Begin(j)->index;
            }
        }
        if (step != CachedStep::PatternChanged && step != CachedStep::Deferred) {
            servedSinceBuild = true;
            failedBuilds = 0;
            if (following && !StructureWorthKeeping(n)) {
                kept.ready = false;
                buildDelay = 64;
            }
        } else {
            // Column j has other rows, or its pivot has moved where it
            // fills too much: steps from j on are found afresh, starting
            // from the rows the last kept step may have left non-zero.
            fetched = step == CachedStep::PatternChanged;
            patternSize = 0;
            if (j > 0) {
                const auto first = kept.rows.begin() + static_cast<std::ptrdiff_t>(kept.rowStart[j - 1]);
                const auto last = kept.rows.begin() + static_cast<std::ptrdiff_t>(kept.rowStart[j]);
                patternSize = static_cast<int>(std::copy(first, last, pattern.begin()) - pattern.begin());
            }
            if (!servedSinceBuild)
                ++failedBuilds;
            buildDelay = (1 << std::min(failedBuilds, 6)) - 1;
            kept.ready = false;
            kept.inputRows.resize(kept.inputStart[j]);
            kept.inputStart.resize(static_cast<std::size_t>(j) + 1);
        }
    } else if (!listing) {
        kept.inputRows.clear();
        kept.inputStart.assign(1, 0);
    }
    // The rows of each column are recorded while a structure may be built.
    const bool recording = !listing && !kept.ready && buildDelay == 0;
    if (!listing && !kept.ready && buildDelay > 0 && j == 0)
        --buildDelay;
    const bool deferring = columnDeferral && !listing && orderedColumns.size() == columnOrder.size();
    if (deferring && j == 0 && !fetched)
        columnOrder = orderedColumns;
    // While deferring, step j takes the next candidate and a deferred one
    // goes to the back.
    std::size_t firstDeferred = 0;
    std::size_t taken = 0;
    if (deferring) {
        candidateColumns.assign(columnOrder.begin() + j, columnOrder.end());
        firstDeferred = candidateColumns.size();
    }
    for (; j < n; ++j) {
        for (;;) {
            bool mayDefer = false;
            if (deferring) {
                const std::size_t at = taken++;
                columnOrder[j] = candidateColumns[at];
                mayDefer = at < firstDeferred && at + 1 < candidateColumns.size();
            }
            bool deferred = false;
            if (!FindPivot(j, j, fetched, mayDefer ? &deferred : nullptr)) {
                // The order stays a permutation for the diagnosis.
                if (deferring) {
                    std::copy(candidateColumns.begin() + static_cast<std::ptrdiff_t>(taken), candidateColumns.end(),
                              columnOrder.begin() + j + 1);
                }
                DropStructure();
                if (deferring && columnOrder != orderedColumns)
                    return DecomposeWithoutDeferral();
                DiagnoseFailure(n);
                return false;
            }
            fetched = false;
            if (!deferred)
                break;
            candidateColumns.push_back(columnOrder[j]);
        }
        if (recording) {
            kept.inputRows.insert(kept.inputRows.end(), fetchedRows, fetchedRows + fetchedCount);
            kept.inputStart.push_back(kept.inputRows.size());
        }
        if (!listing)
            ForwardStep(rightHandSide.data(), j);
    }
    if (recording && !kept.ready) {
        BuildStructure(n);
        // Every recorded column has just been compared or fetched.
        kept.structure = haveColumns ? columns.structure : 0;
    }

    if (listing) {
        data->GetRow(work.data(), work.data() + n, n);
        if (numericListing) {
            output->WriteText("\nRight-hand side\n");
            for (int i = 0; i < n; ++i)
                WriteValue(work[i]);
            output->WriteText("\n");
        }
        ForwardElimination(n);
    } else {
        work.swap(rightHandSide);
    }
    patternSize = 0;
    haveColumns = false;
    BackwardElimination(n);
    for (int i = 0; i < n; ++i) {
        if (!IsSolutionValue(work[i]))
            utils::ThrowRuntimeError("Floating-point overflow during LU decomposition");
    }
    if (numericListing) {
        output->WriteText("\nSolution:\n");
        for (int i = 0; i < n; ++i)
            WriteValue(GetSolution(i));
        output->WriteText("\n");
    }
    return true;
}

template <typename T>
void TSparseSLESolver<T>::SolveWithFactors(std::vector<T>& b)
{
    const int n = static_cast<int>(columnOrder.size());
    std::copy(b.begin(), b.begin() + n, work.begin());
    T* const w = work.data();
    for (int k = 0; k < n; ++k)
        ForwardStep(w, k);
    for (int j = n - 1; j >= 0; --j) {
        const SparseEntry<T>* const diagonal = uColumns.End(j) - 1;
        const T z = w[diagonal->index];
        for (const SparseEntry<T>* entry = uColumns.Begin(j); entry != diagonal; ++entry)
            w[entry->index] -= z * entry->value;
    }
    for (int i = 0; i < n; ++i)
        b[static_cast<std::size_t>(i)] = w[pivotRowOfVariable[i]];
}

template <typename T>
bool TSparseSLESolver<T>::DecomposeWithoutDeferral()
{
    struct Resume {
        bool& deferral;
        ~Resume() { deferral = true; }
    } resume{columnDeferral};
    columnDeferral = false;
    columnOrder = orderedColumns;
    return DecomposeAndSolve();
}

template <typename T>
std::set<int> TSparseSLESolver<T>::GetSingularColumns() const
{
    return singularColumns;
}

template <typename T>
std::set<int> TSparseSLESolver<T>::GetDiagnosedColumns() const
{
    return diagnosedColumns;
}

template <typename T>
void TSparseSLESolver<T>::DropStructure()
{
    kept.ready = false;
    kept.inputRows.clear();
    kept.inputStart.assign(1, 0);
    kept.structure = 0;
    servedSinceBuild = false;
}

template <typename T>
inline void TSparseSLESolver<T>::FetchColumn(int k)
{
    if (haveColumns) {
        const uint32_t first = columns.starts[k];
        fetchedRows = columns.rows + first;
        fetchedValues = columns.values + first;
        fetchedCount = columns.starts[k + 1] - first;
        return;
    }
    data->GetSparseVector(k, vectorRows, vectorValues);
    fetchedRows = vectorRows.data();
    fetchedValues = vectorValues.data();
    fetchedCount = vectorRows.size();
}

template <typename T>
template <typename Visit>
void TSparseSLESolver<T>::AppendStepStructure(int j, Visit visit)
{
    // The steps and rows reached do not depend on the order the steps are
    // walked in, so the walk takes them from a stack and a bit per step puts
    // them in ascending order at the end, instead of a heap ordering every
    // step as it comes.
    int* const stack = reach.data();
    uint64_t* const reached = reachedSteps.data();
    int* const rows = pattern.data();
    int stackSize = 0;
    int size = 0;
    int lowest = j;
    auto enter = [&](int r) {
        const int step = visit(r);
        if (step >= 0) {
            stack[stackSize++] = step;
            reached[step >> 6] |= uint64_t{1} << (step & 63);
            lowest = std::min(lowest, step);
        } else if (step == -1) {
            rows[size++] = r;
        }
    };
    for (std::size_t e = kept.inputStart[j]; e < kept.inputStart[j + 1]; ++e)
        enter(kept.inputRows[e]);
    while (stackSize > 0) {
        const int k = stack[--stackSize];
        const int pivot = kept.pivots[k];
        for (std::size_t e = kept.rowStart[k]; e < kept.rowStart[k + 1]; ++e) {
            if (kept.rows[e] != pivot)
                enter(kept.rows[e]);
        }
    }
    // Every step reached comes before j; the bits are left clear.
    for (int word = lowest >> 6; word <= (j >> 6); ++word) {
        uint64_t bits = reached[word];
        reached[word] = 0;
        while (bits != 0) {
            kept.steps.push_back(word * 64 + std::countr_zero(bits));
            bits &= bits - 1;
        }
    }
    SortRows(rows, size);
    kept.rows.insert(kept.rows.end(), rows, rows + size);
    kept.stepStart.push_back(kept.steps.size());
    kept.rowStart.push_back(kept.rows.size());
}

template <typename T>
bool TSparseSLESolver<T>::StructureWorthKeeping(int n) const
{
    // Where values leave much of the structure empty, steps found afresh
    // cost less.
    const std::size_t found = lColumns.used + uColumns.used;
    return kept.rows.size() + kept.steps.size() <= 2 * found + 4 * static_cast<std::size_t>(n);
}

template <typename T>
void TSparseSLESolver<T>::BuildStructure(int n)
{
    // The same walk as a step found afresh, but over every row each earlier
    // step may reach rather than the ones its values reach.
    kept.steps.clear();
    kept.rows.clear();
    kept.stepStart.assign(1, 0);
    kept.rowStart.assign(1, 0);
    kept.pivots.assign(static_cast<std::size_t>(n), -1);
    std::vector<int> stepOfRow(static_cast<std::size_t>(n), -1);
    std::vector<int> mark(static_cast<std::size_t>(n), -1);
    for (int j = 0; j < n; ++j) {
        AppendStepStructure(j, [&](int r) {
            if (mark[r] == j)
                return -2;
            mark[r] = j;
            return stepOfRow[r];
        });
        const int pivot = lColumns.Begin(j)->index;
        kept.pivots[j] = pivot;
        stepOfRow[pivot] = j;
    }
    patternSize = 0;
    kept.ready = StructureWorthKeeping(n);
    servedSinceBuild = false;
    if (!kept.ready)
        buildDelay = 64;
}

template <typename T>
unsigned TSparseSLESolver<T>::NextMarkStamp()
{
    if (++markStamp == 0) {
        for (RowState& state : rowState)
            state.mark = 0;
        markStamp = 1;
    }
    return markStamp;
}

template <typename T>
void TSparseSLESolver<T>::BeginFollowing(int j, int n)
{
    // The structure as it was is kept aside for the steps that stay as they
    // were; steps 0 .. j keep theirs.
    kept.previousSteps.swap(kept.steps);
    kept.previousRows.swap(kept.rows);
    kept.previousStepStart.swap(kept.stepStart);
    kept.previousRowStart.swap(kept.rowStart);
    const auto last = static_cast<std::size_t>(j) + 2;
    kept.stepStart.assign(kept.previousStepStart.begin(), kept.previousStepStart.begin() + static_cast<std::ptrdiff_t>(last));
    kept.rowStart.assign(kept.previousRowStart.begin(), kept.previousRowStart.begin() + static_cast<std::ptrdiff_t>(last));
    kept.steps.assign(kept.previousSteps.begin(), kept.previousSteps.begin() + static_cast<std::ptrdiff_t>(kept.stepStart.back()));
    kept.rows.assign(kept.previousRows.begin(), kept.previousRows.begin() + static_cast<std::ptrdiff_t>(kept.rowStart.back()));
    kept.changedSteps.assign(static_cast<std::size_t>(n), 0);
}

template <typename T>
void TSparseSLESolver<T>::ExtendStructure(int j)
{
    // The walk meets what it met before unless a step it reached has
    // changed, or one of its rows has become an earlier step's pivot row.
    const auto step = static_cast<std::size_t>(j);
    const int* const oldSteps = kept.previousSteps.data();
    const int* const oldRows = kept.previousRows.data();
    const std::size_t stepFirst = kept.previousStepStart[step];
    const std::size_t stepEnd = kept.previousStepStart[step + 1];
    const std::size_t rowFirst = kept.previousRowStart[step];
    const std::size_t rowEnd = kept.previousRowStart[step + 1];
    const RowState* const state = rowState.data();
    bool same = true;
    for (std::size_t e = stepFirst; e < stepEnd && same; ++e)
        same = kept.changedSteps[static_cast<std::size_t>(oldSteps[e])] == 0;
    for (std::size_t e = rowFirst; e < rowEnd && same; ++e)
        same = state[oldRows[e]].step < 0;
    if (same) {
        kept.steps.insert(kept.steps.end(), oldSteps + stepFirst, oldSteps + stepEnd);
        kept.rows.insert(kept.rows.end(), oldRows + rowFirst, oldRows + rowEnd);
        kept.stepStart.push_back(kept.steps.size());
        kept.rowStart.push_back(kept.rows.size());
        return;
    }
    // The pivot rows of the steps before j are the rows whose step is set.
    const unsigned stamp = NextMarkStamp();
    RowState* const rows = rowState.data();
    AppendStepStructure(j, [&](int r) {
        RowState& row = rows[r];
        if (row.mark == stamp)
            return -2;
        row.mark = stamp;
        return row.step;
    });
    const bool sameSteps = std::equal(kept.steps.begin() + static_cast<std::ptrdiff_t>(kept.stepStart[step]),
                                      kept.steps.end(), oldSteps + stepFirst, oldSteps + stepEnd);
    const bool sameRows = std::equal(kept.rows.begin() + static_cast<std::ptrdiff_t>(kept.rowStart[step]),
                                     kept.rows.end(), oldRows + rowFirst, oldRows + rowEnd);
    if (!sameSteps || !sameRows)
        kept.changedSteps[step] = 1;
}

template <typename T>
template <typename Enter>
inline bool TSparseSLESolver<T>::ApplyStep(T* w, int k, SparseEntry<T>* u, Enter enter)
{
    const SparseEntry<T>* entry = lColumns.Begin(k);
    const SparseEntry<T>* const end = lColumns.End(k);
    const int r = entry->index;
    if (IsZeroValue(w[r]))
        return false;
    const T f = DivideByPivot(w[r], entry->value, pivotScale[k]);
    *u = {r, f};
    w[r] = T{};
    for (++entry; entry != end; ++entry) {
        enter(entry->index);
        w[entry->index] -= f * entry->value;
    }
    return true;
}

template <typename T>
inline typename TSparseSLESolver<T>::CachedStep TSparseSLESolver<T>::FactorKeptColumn(int j)
{
    const std::size_t inputFirst = kept.inputStart[j];
    const std::size_t inputCount = kept.inputStart[j + 1] - inputFirst;
    const int* vectorRow = nullptr;
    const T* vectorValue = nullptr;
    if (kept.structure != 0) {
        // The store's columns, whose number vouches for their rows, are
        // read in place.
        const uint32_t first = columns.starts[columnOrder[j]];
        vectorRow = columns.rows + first;
        vectorValue = columns.values + first;
    } else {
        FetchColumn(columnOrder[j]);
        vectorRow = fetchedRows;
        vectorValue = fetchedValues;
        if (fetchedCount != inputCount)
            return CachedStep::PatternChanged;
        // A few rows: compared in place rather than through a library call.
        const int* const keptRows = kept.inputRows.data() + inputFirst;
        for (std::size_t e = 0; e < inputCount; ++e) {
            if (vectorRow[e] != keptRows[e])
                return CachedStep::PatternChanged;
        }
    }

    // The last step's gather left work zero.
    T* const w = work.data();
    const int* const rows = kept.rows.data();
    for (std::size_t e = 0; e < inputCount; ++e)
        w[vectorRow[e]] = vectorValue[e];

    const int* const steps = kept.steps.data();
    const std::size_t stepFirst = kept.stepStart[j];
    const std::size_t stepEnd = kept.stepStart[j + 1];
    // The room for the whole U column, its diagonal included, is taken.
    SparseEntry<T>* const uFirst = uColumns.storage.data() + uColumns.used;
    SparseEntry<T>* uEntry = uFirst;
    for (std::size_t s = stepFirst; s < stepEnd; ++s) {
        if (ApplyStep(w, steps[s], uEntry, [](int) {}))
            ++uEntry;
    }
    uColumns.used += static_cast<std::size_t>(uEntry - uFirst);

    const std::size_t rowFirst = kept.rowStart[j];
    PivotChoice choice = GatherColumn<true>(rows + rowFirst, static_cast<int>(kept.rowStart[j + 1] - rowFirst));
    if (pivotThreshold > 0.0)
        PreferPivot(choice);
    if (columnDeferral && choice.row != kept.pivots[j] && FillsTooMuch(choice, j)) {
        DiscardOpenStep();
        return CachedStep::Deferred;
    }
    if (!CloseStep(j, choice, uEntry))
        return CachedStep::Singular;
    // The L column is at hand: the right-hand side takes its step now.
    ForwardStep(rightHandSide.data(), choice.column, choice.column + choice.length, j);
    return choice.row == kept.pivots[j] ? CachedStep::Same : CachedStep::PivotMoved;
}

template <typename T>
bool TSparseSLESolver<T>::FindPivot(int j, int c, bool fetched, bool* deferred)
{
    ++columnSteps;
    T* const w = work.data();
    int* const rows = pattern.data();
    for (int e = 0; e < patternSize; ++e)
        w[rows[e]] = T{};
    const unsigned stamp = NextMarkStamp();
    RowState* const state = rowState.data();
    int* const heap = reach.data();
    int heapSize = 0;
    int size = 0;
    // Rows usually arrive in ascending order; the sort is skipped then.
    bool ascending = true;
    int lastRow = -1;
    // The pattern lists the rows that may end non-zero. Earlier pivot rows
    // are left out: each one's step is applied, which zeroes it, or skipped
    // because it is zero already.
    auto enter = [&](int r) {
        RowState& s = state[r];
        if (s.mark == stamp)
            return;
        s.mark = stamp;
        if (s.step >= 0) {
            HeapPush(heap, heapSize, s.step);
        } else {
            ascending = ascending && lastRow < r;
            lastRow = r;
            rows[size++] = r;
        }
    };

    if (!fetched)
        FetchColumn(columnOrder[c]);
    const int* const vectorRow = fetchedRows;
    const T* const vectorValue = fetchedValues;
    const std::size_t vectorSize = fetchedCount;
    for (std::size_t e = 0; e < vectorSize; ++e) {
        w[vectorRow[e]] = vectorValue[e];
        enter(vectorRow[e]);
    }

    // Earlier steps in ascending order, as a full sweep over them would apply
    // them. A step's L column holds no pivot row of an earlier step, so
    // every step it brings in comes later and the order holds.
    while (heapSize > 0) {
        const int k = HeapPop(heap, heapSize);
        if (ApplyStep(w, k, uColumns.Reserve(1), enter))
            ++uColumns.used;
    }
    patternSize = size;

    if (!ascending)
        SortRows(rows, size);
    PivotChoice choice = GatherColumn<false>(rows, size);
    if (pivotThreshold > 0.0)
        PreferPivot(choice);
    if (deferred != nullptr && FillsTooMuch(choice, j)) {
        // The next step clears the rows this one left in work.
        DiscardOpenStep();
        *deferred = true;
        return true;
    }
    if (luListing) {
        for (const T& value : work) {
            if (IsZeroValue(value))
                output->WriteNumber(0.0, true);
            else
                WriteValue(value);
            output->WriteText("\n");
        }
    }
    const bool found = CloseStep(j, choice, uColumns.Reserve(1));
    if (luListing) {
        if (found) {
            output->WriteText("Column " + std::to_string(j) + ": pivot is " + std::to_string(choice.row) + " ");
            output->WriteNumber(choice.best, true);
            output->WriteText("\n");
        } else {
            output->WriteText("Column " + std::to_string(j) + ": no pivot found, singularity\n");
        }
    }
    return found;
}

template <typename T>
template <bool Clear>
inline typename TSparseSLESolver<T>::PivotChoice TSparseSLESolver<T>::GatherColumn(const int* rows, int size)
{
    T* const w = work.data();
    // The kept path has taken room for its columns already.
    SparseEntry<T>* const lColumn = Clear ? lColumns.storage.data() + lColumns.used
                                          : lColumns.Reserve(static_cast<std::size_t>(size));
    // The choice is kept in locals: the loop's chain runs through them.
    double best = 0.0;
    int pivotRow = -1;
    T pivotValue{};
    if constexpr (std::is_same_v<T, double>) {
        // The entries are written through a pointer: no index to widen and
        // scale per row.
        SparseEntry<T>* next = lColumn;
        SparseEntry<T>* pivotEntry = lColumn;
        for (int e = 0; e < size; ++e) {
            const int i = rows[e];
            const T value = w[i];
            if constexpr (Clear)
                w[i] = T{};
            if (IsZeroValue(value))
                continue;
            // Selected without branches: which entry wins is data, not pattern.
            const double m = Magnitude(value);
            const bool better = m > best;
            best = better ? m : best;
            pivotRow = better ? i : pivotRow;
            pivotEntry = better ? next : pivotEntry;
            pivotValue = better ? value : pivotValue;
            *next++ = {i, value};
        }
        lColumns.used += static_cast<std::size_t>(next - lColumn);
        return {lColumn, static_cast<int>(next - lColumn), pivotRow, pivotEntry, pivotValue, best, 0.0};
    } else {
        int pivotPosition = 0;
        int length = 0;
        double bestSquared = 0.0;
        // Squared moduli are compared first: one no greater than the best
        // one's cannot give a greater modulus. While the best square is 0 any
        // greater one wins, so the root of the best is taken only when a
        // later entry contends, or at the end.
        bool bestKnown = true;
        for (int e = 0; e < size; ++e) {
            const int i = rows[e];
            const T value = w[i];
            if constexpr (Clear)
                w[i] = T{};
            if (IsZeroValue(value))
                continue;
            const double squared = value.re * value.re + value.im * value.im;
            if (squared > bestSquared) {
                bool better = true;
                double m = 0.0;
                if (bestSquared > 0.0) {
                    if (!bestKnown)
                        best = std::sqrt(bestSquared);
                    bestKnown = true;
                    m = std::sqrt(squared);
                    better = m > best;
                }
                if (better) {
                    best = m;
                    bestKnown = bestSquared > 0.0;
                    bestSquared = squared;
                    pivotRow = i;
                    pivotPosition = length;
                    pivotValue = value;
                }
            }
            lColumn[length++] = {i, value};
        }
        if (!bestKnown)
            best = std::sqrt(bestSquared);
        lColumns.used += static_cast<std::size_t>(length);
        return {lColumn, length, pivotRow, lColumn + pivotPosition, pivotValue, best, bestSquared};
    }
}

template <typename T>
void TSparseSLESolver<T>::PreferPivot(PivotChoice& choice) const
{
    if (choice.row < 0 || rowCounts.size() != columnOrder.size())
        return;
    const auto magnitude = [](const T& value) {
        if constexpr (std::is_same_v<T, double>)
            return Magnitude(value);
        else
            return ComplexMagnitude(value);
    };
    const double least = std::max(pivotThreshold * choice.best, minPivot);
    SparseEntry<T>* chosen = choice.entry;
    double chosenMagnitude = choice.best;
    for (SparseEntry<T>* entry = choice.column; entry != choice.column + choice.length; ++entry) {
        const double m = magnitude(entry->value);
        if (!(m >= least && m > minPivot))
            continue;
        const int count = rowCounts[entry->index];
        const int chosenCount = rowCounts[chosen->index];
        if (count < chosenCount || (count == chosenCount && m > chosenMagnitude)) {
            chosen = entry;
            chosenMagnitude = m;
        }
    }
    if (chosen == choice.entry)
        return;
    choice.row = chosen->index;
    choice.entry = chosen;
    choice.value = chosen->value;
    choice.best = chosenMagnitude;
    if constexpr (!std::is_same_v<T, double>)
        choice.squared = chosen->value.re * chosen->value.re + chosen->value.im * chosen->value.im;
}

template <typename T>
void TSparseSLESolver<T>::DiscardOpenStep()
{
    lColumns.used = lColumns.starts[static_cast<std::size_t>(lColumns.count)];
    uColumns.used = uColumns.starts[static_cast<std::size_t>(uColumns.count)];
}

template <typename T>
bool TSparseSLESolver<T>::FillsTooMuch(const PivotChoice& choice, int j) const
{
    // A column without a pivot fails where it stands.
    if (choice.row < 0 || !(choice.best > minPivot) || rowCounts.size() != columnOrder.size())
        return false;
    // The row's other entries meet the pivot row, and each gains the
    // column's other rows: the fill at most (the rows counted in the
    // structure Order saw, before any step). Each row so filled is passed
    // on in turn from step to step, so a bound well below the matrix's
    // size already lets the fill grow with its square. Only the steps still
    // to come can meet the row: near the end a full row fills little, and
    // a column deferred there would have its pivot forced on it.
    const auto later = columnOrder.size() - 1 - static_cast<std::size_t>(j);
    const auto others = std::min(static_cast<std::size_t>(std::max(rowCounts[choice.row] - 1, 0)), later);
    const auto rows = static_cast<std::size_t>(choice.length - 1);
    return others * rows > DeferredFill;
}

template <typename T>
inline bool TSparseSLESolver<T>::CloseStep(int j, const PivotChoice& choice, SparseEntry<T>* diagonal)
{
    // With a negative minimum a column of undefined values has entries but no
    // pivot; it is refused like an empty one.
    if (choice.row >= 0 && choice.best > minPivot) {
        *choice.entry = choice.column[0];
        choice.column[0] = {choice.row, choice.value};
        *diagonal = {choice.row, T(1.0)};
        ++uColumns.used;
        lColumns.Close();
        uColumns.Close();
        pivotRowOfVariable[columnOrder[j]] = choice.row;
        // The pivot's squared modulus as the quotient forms it.
        if constexpr (!std::is_same_v<T, double>)
            pivotScale[j] = 1.0 / choice.squared;
        rowState[choice.row].step = j;
        return true;
    }
    lColumns.Close();
    uColumns.Close();
    failedStep = j;
    return false;
}

template <typename T>
inline void TSparseSLESolver<T>::ForwardStep(T* b, int k) const
{
    ForwardStep(b, lColumns.Begin(k), lColumns.End(k), k);
}

template <typename T>
inline void TSparseSLESolver<T>::ForwardStep(T* b, const SparseEntry<T>* entry, const SparseEntry<T>* end, int k) const
{
    const int p = entry->index;
    const T y = DivideByPivot(b[p], entry->value, pivotScale[k]);
    b[p] = y;
    for (++entry; entry != end; ++entry)
        b[entry->index] -= y * entry->value;
}

template <typename T>
void TSparseSLESolver<T>::ForwardElimination(int n)
{
    if (!luListing) {
        for (int k = 0; k < n; ++k)
            ForwardStep(work.data(), k);
        return;
    }
    output->WriteText("Forward elimination\n");
    for (int k = 0; k < n; ++k) {
        const SparseEntry<T>* entry = lColumns.Begin(k);
        const SparseEntry<T>* const end = lColumns.End(k);
        const int p = entry->index;
        work[p] = work[p] / entry->value;
        const T y = work[p];
        WriteStep("w[", k, y);
        for (++entry; entry != end; ++entry)
            TracedUpdate(work[entry->index], y * entry->value);
    }
}

template <typename T>
void TSparseSLESolver<T>::BackwardElimination(int n)
{
    if (!luListing) {
        // The value a column starts from is most often the last one that
        // the column before updated; carrying it in a register keeps the
        // store and reload off the dependency chain.
        T* const w = work.data();
        int carriedRow = -1;
        T carried{};
        for (int j = n - 1; j >= 0; --j) {
            const SparseEntry<T>* entry = uColumns.Begin(j);
            const SparseEntry<T>* const diagonal = uColumns.End(j) - 1;
            const int r = diagonal->index;
            const T z = r == carriedRow ? carried : w[r];
            const int next = j > 0 ? uColumns.Begin(j)[-1].index : -1;
            for (; entry != diagonal; ++entry) {
                const int i = entry->index;
                const T updated = w[i] - z * entry->value;
                w[i] = updated;
                if (i == next) {
                    carried = updated;
                    carriedRow = i;
                }
            }
        }
        return;
    }
    output->WriteText("Backward elimination\n");
    for (int j = n - 1; j >= 0; --j) {
        const SparseEntry<T>* const diagonal = uColumns.End(j) - 1;
        const T z = work[diagonal->index];
        WriteStep("x[", j, z);
        for (const SparseEntry<T>* entry = uColumns.Begin(j); entry != diagonal; ++entry)
            TracedUpdate(work[entry->index], z * entry->value);
    }
}

template <typename T>
void TSparseSLESolver<T>::DumpMatrix(int n)
{
    output->WriteText("\nSystem matrix in numeric form:\n");
    std::vector<std::string> names(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        names[i] = data->GetVariableName(i + 1, 0, -1);
        output->WriteText(CenterInField(names[i]));
    }
    output->WriteText("\n");

    // Rows are written from the transposed matrix rather than by fetching a
    // column per element, which would cost n^3.
    std::vector<std::vector<SparseEntry<T>>> rowEntries(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        data->GetSparseVector(j, vectorRows, vectorValues);
        for (std::size_t e = 0; e < vectorRows.size(); ++e)
            rowEntries[vectorRows[e]].push_back({j, vectorValues[e]});
    }
    std::vector<T> row(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        for (const SparseEntry<T>& entry : rowEntries[i])
            row[entry.index] = entry.value;
        for (const T& value : row)
            WriteValue(value);
        output->WriteText(" " + names[i] + "\n");
        for (const SparseEntry<T>& entry : rowEntries[i])
            row[entry.index] = T{};
    }
}

template <typename T>
class TSparseSLESolver<T>::GenericColumnsInUse {
public:
    explicit GenericColumnsInUse(TSparseSLESolver& solver_)
        : solver(solver_), storeColumns(solver_.columns), haveStoreColumns(solver_.haveColumns),
          minPivot(solver_.minPivot), pivotThreshold(solver_.pivotThreshold), luListing(solver_.luListing)
    {
        solver.columns.starts = solver.genericStarts.data();
        solver.columns.rows = solver.genericRows.data();
        solver.columns.values = solver.genericValues.data();
        solver.haveColumns = true;
        solver.minPivot = GenericZero;
        // The greatest generic entry falls anywhere: taken alone it passes a
        // row on from column to column, which fills the factors of a long
        // chain quadratically; any entry above GenericZero tells the rank.
        solver.pivotThreshold = GenericThreshold;
        solver.luListing = false;
    }
    ~GenericColumnsInUse()
    {
        solver.columns = storeColumns;
        solver.haveColumns = haveStoreColumns;
        solver.minPivot = minPivot;
        solver.pivotThreshold = pivotThreshold;
        solver.luListing = luListing;
    }
    GenericColumnsInUse(const GenericColumnsInUse&) = delete;
    GenericColumnsInUse& operator=(const GenericColumnsInUse&) = delete;

private:
    TSparseSLESolver& solver;
    typename TSLEDataInterface<T>::SparseColumns storeColumns;
    bool haveStoreColumns;
    double minPivot;
    double pivotThreshold;
    bool luListing;
};

// The diagnosis factors the matrix again and again: a Stop is asked for
// every so many of its steps, as the iterations ask at each of theirs.
constexpr int DiagnosisPollMask = 255;

// A dependency's coefficient no greater than this part of the magnitudes
// summed into it, or a column's share of it no greater than this part of
// the greatest share, is rounding (some thousands of units in the last
// place).
constexpr double DependencyRounding = 1e-12;

template <typename T>
bool TSparseSLESolver<T>::GenericMatrixIsSingular(int n)
{
    genericStarts.assign(1, 0);
    genericRows.clear();
    genericValues.clear();
    for (int k = 0; k < n; ++k) {
        data->GetGenericVector(k, vectorRows, vectorValues);
        genericRows.insert(genericRows.end(), vectorRows.begin(), vectorRows.end());
        genericValues.insert(genericValues.end(), vectorValues.begin(), vectorValues.end());
        genericStarts.push_back(static_cast<uint32_t>(genericRows.size()));
    }
    if (StructuralRank(n, genericStarts.data(), genericRows.data()) < n)
        return true;
    // Full structural rank leaves the rows that cancel term by term, as
    // those of a group of nodes joined to the rest by nothing that conducts.
    const GenericColumnsInUse generic(*this);
    ClearFactors();
    for (int j = 0; j < n; ++j) {
        if ((j & DiagnosisPollMask) == 0)
            PollStop();
        if (!FindPivot(j, j))
            return true;
    }
    return false;
}

template <typename T>
void TSparseSLESolver<T>::DiagnoseFailure(int n)
{
    // A listed decomposition is diagnosed where it is listed.
    fullyDiagnosed = diagnosis == Diagnosis::Full || numericListing || luListing;
    if (!fullyDiagnosed) {
        structurallySingular = diagnosis == Diagnosis::Structure && GenericMatrixIsSingular(n);
        singularColumns.clear();
        haveColumns = false;
        return;
    }
    structurallySingular = GenericMatrixIsSingular(n);
    const int failed = DiagnoseSingularity(n, diagnosedColumns);
    singularColumns = diagnosedColumns;
    // A structural dependency is named by the pivot rule on the values as
    // long as the columns so found are dependent in structure too; values
    // that fail elsewhere first (a small slope) would name columns that are
    // sound, and the dependency is then found in the generic matrix.
    if (structurallySingular && failed >= 0) {
        const GenericColumnsInUse generic(*this);
        ClearFactors();
        int step = 0;
        bool dependent = false;
        for (int c = 0; c <= failed && !dependent; ++c) {
            if ((c & DiagnosisPollMask) == 0)
                PollStop();
            if (diagnosedColumns.count(columnOrder[c]) != 0)
                dependent = !FindPivot(step++, c);
        }
        std::set<int> structural;
        if (!dependent && DiagnoseSingularity(n, structural) >= 0)
            singularColumns = std::move(structural);
    }
    haveColumns = false;
}

template <typename T>
int TSparseSLESolver<T>::DiagnoseSingularity(int n, std::set<int>& into)
{
    ClearFactors();
    int failed = -1;
    for (int i = 0; i < n; ++i) {
        if ((i & DiagnosisPollMask) == 0)
            PollStop();
        if (!FindPivot(i, i)) {
            failed = i;
            break;
        }
    }
    if (failed < 0)
        return -1;

    // The steps are positions in the column order; the set names variables.
    into.insert(columnOrder[failed]);
    if (luListing || numericListing)
        TrialDependency(failed, into);
    else
        SolvedDependency(failed, into);
    return failed;
}

template <typename T>
void TSparseSLESolver<T>::SolvedDependency(int failed, std::set<int>& into)
{
    // The failed step's U column holds its factors on the L columns before
    // it; the unit upper factor turns them into the coefficients y of the
    // columns before it, the failed column being sum y_k column k up to what
    // is left below the least pivot; beside each, the sum of the magnitudes
    // that made it.
    std::vector<T>& y = dependencyCoefficients;
    std::vector<double>& bound = dependencyBounds;
    const auto magnitude = [](const T& value) {
        if constexpr (std::is_same_v<T, double>)
            return Magnitude(value);
        else
            return ComplexMagnitude(value);
    };
    y.assign(static_cast<std::size_t>(failed), T{});
    bound.assign(static_cast<std::size_t>(failed), 0.0);
    const RowState* const state = rowState.data();
    for (const SparseEntry<T>* entry = uColumns.Begin(failed); entry != uColumns.End(failed); ++entry) {
        const auto k = static_cast<std::size_t>(state[entry->index].step);
        y[k] = entry->value;
        bound[k] = magnitude(entry->value);
    }
    for (int j = failed - 1; j >= 0; --j) {
        if ((j & DiagnosisPollMask) == 0)
            PollStop();
        const double reach = bound[static_cast<std::size_t>(j)];
        if (reach == 0.0)
            continue;
        const T z = y[static_cast<std::size_t>(j)];
        const SparseEntry<T>* const diagonal = uColumns.End(j) - 1;
        for (const SparseEntry<T>* entry = uColumns.Begin(j); entry != diagonal; ++entry) {
            const auto k = static_cast<std::size_t>(state[entry->index].step);
            y[k] -= z * entry->value;
            bound[k] += reach * magnitude(entry->value);
        }
    }
    // Left out, column k would leave about y_k times its pivot of the failed
    // column without a pivot: it takes part where that exceeds the least
    // pivot, as a refactoring without it would find. A coefficient within
    // rounding of the magnitudes summed into it, or a share within rounding
    // of the greatest (the failed column's own factors carry rounding), is
    // one that exact arithmetic makes 0.
    const auto share = [&](int k) {
        return magnitude(y[static_cast<std::size_t>(k)]) * magnitude(lColumns.Begin(k)->value);
    };
    double greatest = 0.0;
    for (int k = 0; k < failed; ++k)
        greatest = std::max(greatest, share(k));
    for (int k = 0; k < failed; ++k) {
        const double coefficient = magnitude(y[static_cast<std::size_t>(k)]);
        const double part = share(k);
        if (coefficient > DependencyRounding * bound[static_cast<std::size_t>(k)] && part > minPivot &&
            part > DependencyRounding * greatest)
            into.insert(columnOrder[k]);
    }
}

template <typename T>
void TSparseSLESolver<T>::TrialDependency(int failed, std::set<int>& into)
{
    const int limit = failed;
    // Columns found to take no part in the dependency.
    std::vector<char> excluded(static_cast<std::size_t>(limit) + 1, 0);
    // Every column up to limit is classified once, in ascending order. The
    // set may already hold columns beyond limit from earlier diagnoses; they
    // do not count as classified here.
    for (int k = 0; k <= limit; ++k) {
        if (into.count(columnOrder[k]) != 0)
            continue;
        ClearFactors();
        int step = 0;
        bool independent = true;
        for (int col = 0; col <= limit; ++col) {
            if (excluded[col] || col == k)
                continue;
            if ((col & DiagnosisPollMask) == 0)
                PollStop();
            if (!FindPivot(step, col)) {
                independent = false;
                break;
            }
            ++step;
        }
        if (independent)
            into.insert(columnOrder[k]);
        else
            excluded[k] = 1;
    }
}

template <typename T>
void TSparseSLESolver<T>::WriteValue(const T& value)
{
    WriteValueTo(*output, value);
}

template <typename T>
void TSparseSLESolver<T>::WriteStep(const char* name, int index, const T& value)
{
    output->WriteText(name + std::to_string(index) + "] = ");
    WriteValue(value);
    output->WriteText("\n");
}

template <typename T>
void TSparseSLESolver<T>::TracedUpdate(T& target, const T& product)
{
    const T old = target;
    target -= product;
    WriteValue(old);
    output->WriteText(" - ");
    WriteValue(product);
    output->WriteText(" = ");
    WriteValue(target);
    output->WriteText("\n");
}

template class TSparseSLESolver<double>;
template class TSparseSLESolver<qor_utils::tcomplex<double>>;

}  // namespace qor_solver
