#pragma once

#include <vector>

#include "utils/Complex.h"

// Short lists of complex roots and real polynomials of the operator-function
// analyses. A real polynomial holds coefficient i of s^i (ascending powers)
// unless a function says otherwise.

namespace qor_solver {

using Complex = qor_utils::tcomplex<double>;
using RootList = std::vector<Complex>;

// |a - b| <= eps * max(|a|, |b|): relative, so two zeros are equal.
bool ComplexNearlyEqual(const Complex& a, const Complex& b, double eps);

// A part below 1e-12 of the other part becomes 0 (at most one part per root).
void CleanComplexVector(RootList& roots);

// By argument, then runs of equal modulus by modulus, with a run turned so
// that equal roots at its two ends come together.
void SortRoots(RootList& roots);

// Removes every root of second that has an equal root in first from both.
void CancelCommonRoots(RootList& first, RootList& second);

// The product of the factors (s - r): |roots| + 1 real coefficients, the last
// one 1. Imaginary parts left over from conjugate pairs are dropped.
std::vector<double> PolynomialFromRoots(const RootList& roots);

// Long division of numerator by the product of the factors (s - r): the
// quotient, highest power first, into quotient; numerator keeps the
// remainder (ascending, |roots| coefficients). A numerator of no higher
// degree than the divisor is left alone and the quotient is empty.
void DivideByRootPolynomial(std::vector<double>& quotient, std::vector<double>& numerator,
                            const RootList& roots);

// The ascending numerator coefficients c over the roots become the partial-
// fraction coefficients: c[k] belongs to 1 / (s - r[k])^(m+1), m the position
// of r[k] in its run of equal roots. roots holds at least |c| roots, equal
// roots next to each other.
void SyntheticDivisionByRoots(std::vector<Complex>& coefficients, const RootList& roots);

// sum[i] += addend[i]; sum is extended where the addend is longer.
void AddCoefficients(std::vector<double>& sum, const std::vector<double>& addend);

// Merges the terms (newCoefficients[i], newRoots[i]) of one expansion into
// the terms of earlier ones: a term of a root and order already present is
// added to it, a missing order is inserted behind its run, a new root is
// appended.
void AccumulateRootTerms(std::vector<Complex>& coefficients, RootList& roots,
                         const std::vector<Complex>& newCoefficients, const RootList& newRoots);

}  // namespace qor_solver
