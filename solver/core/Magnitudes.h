#pragma once

#include <cmath>

#include "utils/Complex.h"

namespace qor_solver {

// The magnitudes the pivot searches compare.
inline double Magnitude(double x)
{
    return std::fabs(x);
}

inline double ComplexMagnitude(const qor_utils::tcomplex<double>& z)
{
    return qor_utils::Abs(z);
}

}  // namespace qor_solver
