#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "solver/core/ColumnOrder.h"
#include "solver/core/SLEDataInterface.h"
#include "utils/Complex.h"

namespace qor_solver {

class ISLEOutputInterface;

// The linear-equation solver of an analysis, seen through its operations.
template <typename T>
class TSLESolver {
public:
    // Sizes the solver for the current system and fixes the column order.
    virtual void Order() = 0;
    // Factors and solves; false when the matrix is singular.
    virtual bool DecomposeAndSolve() = 0;
    // Value of solved variable i (0-based) in the last solution.
    virtual T GetSolution(int i) const = 0;
    // Columns that the singularity diagnoses have found, over the solver's life.
    virtual std::set<int> GetDiagnosedColumns() const = 0;

protected:
    ~TSLESolver() = default;
};

template <typename T>
struct SparseEntry {
    int index;
    T value;
};

// LU factorization with partial pivoting on magnitude: A·P = L·U, L unscaled
// with its pivot first in each column, U unit upper triangular. The columns
// are taken in their natural order unless the setting or the predicted fill
// of that order calls for a minimum degree order (ColumnOrder.h); the pivot
// rule (the greatest, or a threshold where SetPivotThreshold asks for one)
// is the same in both. Each column step applies only the earlier columns whose
// pivot row the column reaches, in ascending order, so the cost follows the
// non-zeros and the fill while every value is the one a dense column sweep
// computes. While the columns keep their rows and the pivots their places,
// the steps and rows each column meets are taken from the last factorization
// instead of being found again.
template <typename T>
class TSparseSLESolver final : public TSLESolver<T> {
public:
    // data and output are not owned; output may be null while both listings
    // are off. minPivot: a pivot is accepted only when its magnitude is
    // strictly greater.
    TSparseSLESolver(TSLEDataInterface<T>* data, ISLEOutputInterface* output, bool numericListing, bool luListing,
                     double minPivot, ColumnOrderSetting columnOrderSetting = ColumnOrderSetting::Automatic);
    ~TSparseSLESolver() = default;
    TSparseSLESolver(const TSparseSLESolver&) = delete;
    TSparseSLESolver& operator=(const TSparseSLESolver&) = delete;

    // Chooses the column order from the structure of the matrix.
    void Order() override;
    // Throws std::runtime_error when the solution has an infinite or undefined
    // component.
    bool DecomposeAndSolve() override;
    T GetSolution(int i) const override { return work[pivotRowOfVariable[i]]; }
    // After a decomposition that succeeded: the solution for the right-hand
    // side b (by equation) from the same factors, into b (by variable),
    // without trace. The last solution is not kept.
    void SolveWithFactors(std::vector<T>& b);
    std::set<int> GetDiagnosedColumns() const override;
    // After DecomposeAndSolve answered false: true when the system is
    // singular whatever values its coefficients take (a variable in no
    // equation, a loop of sources, rows that cancel term by term), false
    // when only its values make it so, some pivot of a sound structure not
    // exceeding the minimum. False after a decomposition that succeeded.
    bool IsStructurallySingular() const { return structurallySingular; }
    // The columns a report of the singular system names: the diagnosed
    // ones, except in a structural failure whose diagnosed columns are
    // independent in structure (values that fail first elsewhere), where
    // they are the columns of the structural dependency instead.
    std::set<int> GetSingularColumns() const;
    // How much a failed decomposition finds out: what its report names
    // (every column of the dependency, read from the factors of the columns
    // before it), whether the structure alone is singular (a factorization
    // of the generic matrix), or nothing. A caller
    // that goes on past a singular matrix asks for the full report once, when
    // it reports.
    enum class Diagnosis { Full, Structure, None };
    void SetDiagnosis(Diagnosis diagnosis) { this->diagnosis = diagnosis; }
    // Whether the last failed decomposition was diagnosed in full (always
    // where the numbers or the factors are listed).
    bool FullyDiagnosed() const { return fullyDiagnosed; }
    // The order chosen by the last Order and why.
    const ColumnOrderChoice& GetColumnOrderChoice() const { return columnOrderChoice; }
    // Step j factors column GetColumnOrder()[j].
    const std::vector<int>& GetColumnOrder() const { return columnOrder; }
    // Threshold pivoting: of the entries whose magnitude is at least
    // threshold times the column's greatest, the pivot is taken in the row
    // of fewest entries (in the structure Order saw), the greatest of those.
    // Near a singular matrix the greatest entry may fall in a row that many
    // columns share (a supply's node); taken early, that row is passed on
    // from step to step and gathers every entry it meets, filling the
    // factors up to the square of their size. 0, the default, pivots on the
    // greatest alone.
    void SetPivotThreshold(double threshold) { pivotThreshold = threshold; }
    // The least pivot magnitude accepted (PIVOT unless set otherwise).
    double GetMinPivot() const { return minPivot; }
    void SetMinPivot(double value) { minPivot = value; }
    // Column deferral: a column whose chosen pivot lies in a row so full
    // that the step may add more than a few dozen entries ((r-1) later
    // columns reach the pivot row, each gaining the column's c-1 other rows)
    // waits until the columns after it are factored, once per factorization,
    // as pivots chosen by row and column together would leave it. A supply's
    // current column then takes the supply's node row before a column there
    // passes that row on to every switch or branch at the node. Each
    // factorization afresh starts from the order Order chose; a kept
    // structure keeps the order it was built in, and a pivot on it that
    // moves to such a row sends the steps from there afresh. A deferred
    // column finds only the rows the others left it, so a factorization in
    // a deferred order that meets a column without a pivot is taken again
    // in the order Order chose and judged there.
    void SetColumnDeferral(bool defer) { columnDeferral = defer; }
    // Entries of L and U of the last factorization, U's unit diagonal counted.
    std::size_t FactorEntries() const { return lColumns.used + uColumns.used; }
    // Columns eliminated so far, by factorizations and diagnoses alike.
    uint64_t ColumnSteps() const { return columnSteps; }

private:
    // Columns stored one after the other: column j is [starts[j], starts[j+1]).
    // storage only grows; [0, used) holds the columns.
    struct ColumnList {
        std::vector<SparseEntry<T>> storage;
        std::size_t used = 0;
        std::vector<std::size_t> starts{0};  // one more than the steps, set by Resize
        int count = 0;                       // closed columns

        void Clear()
        {
            used = 0;
            count = 0;
        }
        // Room for extra more entries; the pointer is where the next goes.
        [[gnu::always_inline]] SparseEntry<T>* Reserve(std::size_t extra)
        {
            if (storage.size() - used < extra)
                Grow(extra);
            return storage.data() + used;
        }
        void Grow(std::size_t extra) { storage.resize(std::max(2 * storage.size(), used + extra)); }
        void Close() { starts[++count] = used; }
        const SparseEntry<T>* Begin(int j) const { return storage.data() + starts[j]; }
        const SparseEntry<T>* End(int j) const { return storage.data() + starts[j + 1]; }
    };

    struct RowState {
        unsigned mark = 0;  // equals markStamp while the row is in the pattern
        int step = -1;      // the step whose pivot row this is, or -1
    };

    void Resize(int n);
    // Empties both factors and forgets their pivot rows.
    void ClearFactors();
    // One column step: factors column columnOrder[c] as step j; with fetched
    // the column is in vectorRows and vectorValues already. With deferred,
    // a column whose pivot fills too much (FillsTooMuch) is left unfactored
    // and *deferred set; the answer is then true.
    bool FindPivot(int j, int c, bool fetched = false, bool* deferred = nullptr);
    // The pivot of a column step and where its L column lies.
    struct PivotChoice {
        SparseEntry<T>* column = nullptr;
        int length = 0;
        int row = -1;
        SparseEntry<T>* entry = nullptr;  // the pivot's
        T value{};
        double best = 0.0;
        double squared = 0.0;  // of a complex pivot
    };
    // Copies the non-zero rows (ascending) of work to a new L column and
    // picks the first of greatest magnitude; with Clear (the kept path) the
    // rows of work are left zero and the room is taken already.
    template <bool Clear>
    [[gnu::always_inline]] PivotChoice GatherColumn(const int* rows, int size);
    // Puts the pivot first and closes step j, its U diagonal written at
    // diagonal (room reserved); false when there is none.
    [[gnu::always_inline]] bool CloseStep(int j, const PivotChoice& choice, SparseEntry<T>* diagonal);
    // Under threshold pivoting: moves the choice to the row it prefers.
    void PreferPivot(PivotChoice& choice) const;
    // Under column deferral: whether the choice's step j may add too many
    // entries.
    bool FillsTooMuch(const PivotChoice& choice, int j) const;
    // After a factorization that deferred columns met one without a pivot:
    // the same matrix factored again in the order Order chose, undeferred.
    bool DecomposeWithoutDeferral();
    // Forgets the entries of the step not yet closed.
    void DiscardOpenStep();
    // Applies step k to w unless w is zero in its pivot row, writing the U
    // entry at u (the caller counts it); enter sees each row the step
    // updates. False when skipped.
    template <typename Enter>
    [[gnu::always_inline]] bool ApplyStep(T* w, int k, SparseEntry<T>* u, Enter enter);
    // Outcomes of a column step on the kept structure.
    enum class CachedStep { Same, PivotMoved, PatternChanged, Deferred, Singular };
    // Step j in the natural order on the kept structure; PatternChanged leaves
    // the column fetched and untouched. Deferred (under column deferral): the
    // pivot has moved to a row that fills too much, and nothing of the step
    // is kept.
    [[gnu::always_inline]] CachedStep FactorKeptColumn(int j);
    // The structure of the last factorization, from the recorded columns.
    void BuildStructure(int n);
    // Appends step j's structure; visit(r) answers -2 for a row met already
    // in the step, else the earlier step whose pivot row r is, or -1.
    template <typename Visit>
    void AppendStepStructure(int j, Visit visit);
    bool StructureWorthKeeping(int n) const;
    // Sets the structure aside as it was and keeps steps 0 .. j of it, where
    // step j's pivot has moved.
    void BeginFollowing(int j, int n);
    // Step j's structure from the pivots of the steps factored before it,
    // after BeginFollowing.
    void ExtendStructure(int j);
    void DropStructure();
    void ForwardElimination(int n);
    // Step k of the forward elimination on b, without trace.
    [[gnu::always_inline]] void ForwardStep(T* b, int k) const;
    // The same with step k's L column, its pivot first, given.
    [[gnu::always_inline]] void ForwardStep(T* b, const SparseEntry<T>* entry, const SparseEntry<T>* end, int k) const;
    void BackwardElimination(int n);
    void DumpMatrix(int n);
    // Classifies a failed decomposition and collects its columns.
    void DiagnoseFailure(int n);
    // Adds to into the columns of the dependency of the first column that
    // gets no pivot, and answers that column's step; -1 when every column
    // gets one.
    int DiagnoseSingularity(int n, std::set<int>& into);
    // The columns before failed, the step that got no pivot, that its
    // column depends on: each left out in turn and the rest refactored (what
    // a listed decomposition lists, a factorization for each), or read from
    // the coefficients that make up its column from theirs, which the factors
    // give at the cost of one backward elimination.
    void TrialDependency(int failed, std::set<int>& into);
    void SolvedDependency(int failed, std::set<int>& into);
    // Whether the generic matrix (TSLEDataInterface::GetGenericVector),
    // read into the generic columns, is singular: by its structural rank,
    // then by its factorization. Writes no trace.
    bool GenericMatrixIsSingular(int n);
    // Makes the column steps read the generic columns, without trace, with
    // GenericZero as the minimum pivot; the destructor puts the store's
    // columns and the settings back.
    class GenericColumnsInUse;
    void WriteValue(const T& value);
    // A trace line "<name><index>] = <value>".
    void WriteStep(const char* name, int index, const T& value);
    // target -= product, traced as "old - product = new".
    void TracedUpdate(T& target, const T& product);

    double minPivot;
    double pivotThreshold = 0.0;
    uint64_t columnSteps = 0;
    bool columnDeferral = false;
    // The order Order chose, and the columns a factorization has still to
    // take (the deferred ones last).
    std::vector<int> orderedColumns;
    std::vector<int> candidateColumns;
    // Entries of each row in the structure Order saw.
    std::vector<int> rowCounts;
    ColumnOrderSetting columnOrderSetting;
    ColumnOrderChoice columnOrderChoice;
    TSLEDataInterface<T>* data;
    bool numericListing;
    bool luListing;
    ISLEOutputInterface* output;
    std::set<int> diagnosedColumns;
    bool structurallySingular = false;
    Diagnosis diagnosis = Diagnosis::Full;
    bool fullyDiagnosed = false;
    std::set<int> singularColumns;
    std::vector<uint32_t> genericStarts;
    std::vector<int> genericRows;
    std::vector<T> genericValues;
    std::vector<T> work;
    std::vector<int> columnOrder;
    std::vector<int> pivotRowOfVariable;
    ColumnList uColumns;
    ColumnList lColumns;
    int failedStep = -1;

    std::vector<RowState> rowState;
    unsigned markStamp = 0;
    // A stamp no row carries yet.
    unsigned NextMarkStamp();
    // Rows of work that may be non-zero after the last column step (n slots).
    std::vector<int> pattern;
    int patternSize = 0;
    // Earlier steps waiting to be applied: a min-heap for a column step, a
    // stack for a structure walk (n slots).
    std::vector<int> reach;
    // One bit per step, set while a structure walk has reached the step.
    std::vector<uint64_t> reachedSteps;
    // Per step, the reciprocal of its complex pivot's squared modulus (real
    // pivots divide directly).
    std::vector<double> pivotScale;
    std::vector<int> vectorRows;
    std::vector<T> vectorValues;
    // The store's columns, read at once for a whole factorization where it
    // offers them.
    typename TSLEDataInterface<T>::SparseColumns columns;
    bool haveColumns = false;
    // The column last fetched: into vectorRows and vectorValues, or in columns.
    const int* fetchedRows = nullptr;
    const T* fetchedValues = nullptr;
    std::size_t fetchedCount = 0;
    void FetchColumn(int k);
    // The right-hand side while it is reduced alongside the factorization.
    std::vector<T> rightHandSide;

    // The structure of a factorization kept for the next ones while the
    // columns keep their rows and the pivots stay where they were: per step,
    // the earlier steps that may apply (ascending) and the rows that may end
    // non-zero (ascending), each a superset of what the step meets. Applying
    // a step whose pivot row is zero is skipped and zero rows are left out
    // of L, as in a step found afresh, so the values are the same.
    struct KeptStructure {
        bool ready = false;
        std::vector<std::size_t> inputStart{0};  // rows of each column as fetched
        std::vector<int> inputRows;
        std::vector<std::size_t> stepStart{0};
        std::vector<int> steps;
        std::vector<std::size_t> rowStart{0};
        std::vector<int> rows;
        std::vector<int> pivots;
        // The store's number for the columns' rows when they were recorded,
        // 0 when not known: while it holds, the rows need no comparing.
        uint64_t structure = 0;
        // While it follows moved pivots: the structure as it was, and the
        // steps whose pivot or structure differ from it.
        std::vector<std::size_t> previousStepStart;
        std::vector<int> previousSteps;
        std::vector<std::size_t> previousRowStart;
        std::vector<int> previousRows;
        std::vector<char> changedSteps;
    };
    KeptStructure kept;
    bool servedSinceBuild = false;  // the kept structure carried a whole factorization
    int failedBuilds = 0;           // structures in a row that carried none
    int buildDelay = 0;             // factorizations to run before building again
    // The coefficients of a dependency and the magnitudes that made them.
    std::vector<T> dependencyCoefficients;
    std::vector<double> dependencyBounds;
};

extern template class TSparseSLESolver<double>;
extern template class TSparseSLESolver<qor_utils::tcomplex<double>>;

}  // namespace qor_solver
