#pragma once

#include <vector>

#include "utils/Complex.h"

namespace qor_solver {

// In-place transform of the first n = 2^m values of x, X[k] = sum of
// x[j] e^(-2 pi i jk/n), unscaled. Throws math_error when n is not 2^m or x
// is shorter than n.
void RadixTwoTransform(std::vector<qor_utils::tcomplex<double>>& x, int n, int m);

// x holds the transform of 2n real samples packed as x[k] = (s[2k], s[2k+1]);
// afterwards x[k] is their spectrum at k = 0 .. n-1.
void RealSpectrum(std::vector<qor_utils::tcomplex<double>>& x, int n);

// Harmonics of one period of N samples (N a power of two, at least 4):
// harmonics[0] = (steady-state component, 0) and harmonics[k] = (amplitude,
// phase in radians) for k = 1 .. N/2-1; distortion in percent and the total
// effective value. work is scratch space. Any other N throws math_error, so
// that only the run that asked for it ends.
void FastFourierTransform(std::vector<qor_utils::tcomplex<double>>& work, const std::vector<double>& samples,
                          std::vector<qor_utils::tcomplex<double>>& harmonics, double& distortion, double& total);

// One period of `samples` values (a power of two, at least 4) rebuilt from
// the steady-state component and harmonics 1 .. count of a spectrum as
// FastFourierTransform gives it: value i = A0 + sum of Ak cos(2 pi k i /
// samples + phase k). An inverse transform, so the cost grows as samples
// times its logarithm whatever the number of harmonics.
std::vector<double> RebuildPeriod(const std::vector<qor_utils::tcomplex<double>>& harmonics, int count, int samples);

}  // namespace qor_solver
