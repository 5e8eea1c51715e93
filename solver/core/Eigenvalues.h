#pragma once

#include <string>
#include <vector>

#include "solver/core/DenseMatrix.h"
#include "solver/core/RootLists.h"

namespace qor_solver {

class IOutputInterface;

// Appends the n eigenvalues of the square matrix (its row count n) to
// eigenvalues: those read off by isolation first, then those of the QR
// iteration in the order found. The matrix itself is not changed. False
// when the QR iteration does not converge (only the isolated eigenvalues are
// appended then) or when the matrix holds a value that is not finite
// (nothing is appended). With a listing every stage prints its matrix.
bool ComputeEigenvalues(const CRealMatrix& matrix, RootList& eigenvalues, IOutputInterface* listing);

// A separator, the title and ":", then the square matrix row by row, each
// element after a blank unless negative and followed by a tab.
void PrintMatrix(IOutputInterface& listing, const CRealMatrix& a, const std::string& title);

// roots becomes the roots of the polynomial (ascending coefficients), the
// eigenvalues of its companion matrix; the result of ComputeEigenvalues.
// Zero highest coefficients are dropped first; a constant has no roots.
bool PolynomialRoots(RootList& roots, const std::vector<double>& coefficients, IOutputInterface* listing);

}  // namespace qor_solver
