#include "solver/core/ComplexResponse.h"

#include <cmath>

#include "solver/core/MathError.h"

namespace qor_solver {

namespace {

// Truncated as the listings have always used them, not full-precision 2 pi
// and 180 / pi.
constexpr double kRadianPeriod = 6.28318530718;
constexpr double kDegreesPerRadian = 57.29577951308;
constexpr double kDegreePeriod = 360.0;

}  // namespace

double ContinuePhase(double phase, double previous, double period)
{
    if (previous == 0.0)
        return phase < 0.0 ? phase + period : phase;
    // With an infinite or undefined operand every distance compares equal
    // (or never), and the search below would not end.
    if (!std::isfinite(phase) || !std::isfinite(previous))
        return phase;
    const double s = previous > 0.0 ? 1.0 : -1.0;
    double k = 0.0;
    while (std::fabs(phase + (k + s) * period - previous) <= std::fabs(phase + k * period - previous))
        k += s;
    return phase + k * period;
}

double ComplexToQuantity(double re, double im, double extra1, double extra2, int kind, double previous)
{
    switch (kind) {
    case 10:
    case 21:
    case 32:
        return std::hypot(re, im);
    case 11:
    case 22:
    case 33: {
        // Computed without squaring, so a tiny modulus keeps its decibels.
        const double modulus = std::hypot(re, im);
        if (modulus == 0.0)
            throw math_error("log function domain error");
        return 20.0 * std::log10(modulus);
    }
    case 12:
    case 23:
    case 34:
        return ContinuePhase(std::atan2(im, re), previous, kRadianPeriod);
    case 13:
    case 24:
    case 35:
        return ContinuePhase(std::atan2(im, re) * kDegreesPerRadian, previous, kDegreePeriod);
    case 14:
    case 25:
    case 36:
        return re;
    case 15:
    case 26:
    case 37:
        return im;
    case 16:
        return extra1;
    case 17:
        return extra2;
    default:
        return 0.0;
    }
}

}  // namespace qor_solver
