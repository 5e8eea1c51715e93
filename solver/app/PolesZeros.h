#pragma once

#include <string>

#include "solver/core/BigNumbers.h"
#include "solver/core/DatabaseInterfaces.h"
#include "solver/core/DenseMatrix.h"
#include "solver/core/RootLists.h"

namespace qor_solver {

class IOutputInterface;

// Poles, zeros and gain constant of the operator functions of the PZ section.
// A function given by an output and an input has the determinant of the
// pencil A + sB of the linearised system as denominator, and the same
// determinant with the output's column replaced by the input vector as
// numerator; the roots come from the eigenvalues of the reduced pencil, the
// leading coefficient is tracked through every step of the reduction.
class CPzAnalysis {
public:
    // Neither is owned.
    CPzAnalysis(IOutputInterface& output, ITranInterface& tran);

    // Computes and lists the function of entity entry `entry`; the outcome is
    // the entry's state (1 failed, 2 roots and gain known). Every evaluation
    // starts from empty root lists and gain 1.
    void PolesZerosOfFunction(int entry);
    // The roots and the gain factor of one determinant into the entry's
    // zeros (zeros set) or poles; false after listing the failure.
    bool ComputePolesZeros(int entry, bool zeros);
    // Whether the determinant of the function's denominator pencil is not
    // zero for every s.
    bool DenominatorIsRegular(const DbEntityEntry& entry);
    // The constant matrix a and the s-matrix b of the function's pencil.
    void BuildPencil(const DbEntityEntry& entry, CDenseMatrix& a, CDenseMatrix& b, bool zeros);
    // Reduces the pencil until both matrices are regular; its final size, or
    // -1 when the pencil is singular. g times the determinant of the
    // remaining pencil stays the determinant of the pencil given.
    int ReducePencil(CDenseMatrix& a, CDenseMatrix& b, BigReal& g);
    // Balances the magnitudes by scaling rows and columns by powers of ten.
    void NormalizePencil(CDenseMatrix& a, CDenseMatrix& b, BigReal& g);
    // Moves the columns that are zero in b behind the others; their number.
    int MoveZeroColumnsLast(CDenseMatrix& a, CDenseMatrix& b, BigReal& g);
    // m = a^-1 b of the reduced pencil (a lower triangular); b is consumed
    // and g takes the diagonal of a.
    void ReducedFullMatrix(CRealMatrix& m, BigReal& g, CDenseMatrix& b, CDenseMatrix& a);

    void PrintPolesZeros(int entry);
    void PrintPolynomial(const RootList& roots, bool coefficients);
    // Listed only with the listing options REDUCE (pairs) and EIGEN (full).
    void DumpMatrixPair(const CDenseMatrix& a, const CDenseMatrix& b, const BigReal& g, const std::string& title);
    void DumpFullMatrix(const CRealMatrix& m, const std::string& title);
    void PrintPencilMatrix(const CDenseMatrix& matrix);
    void ReportFunctionFailure(int entry, const std::string& reason);

private:
    IOutputInterface& m_output;
    ITranInterface& m_tran;
    // Off while the reduction is only a check.
    bool m_dumps = true;
};

}  // namespace qor_solver
