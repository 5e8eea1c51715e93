#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "solver/core/MathError.h"

namespace qor_solver {

// The points of a frequency or time run: a range with a point count, or an
// explicit list.
struct SweepRange {
    double start = 0.0;
    double end = 0.0;
    std::uint32_t count = 0;
    std::vector<double> values;
};

// A logarithmic range through or below 0 has no points: refused (math_error).
inline void CheckLogarithmicRange(double start, double end)
{
    if (!(start > 0.0 && end > 0.0))
        throw math_error("A logarithmic frequency range must start and end above 0 Hz");
}

// Point i of the range: logarithmic points are start * exp(i * ln r), not
// repeated products, so rounding does not pile up over a long sweep. A range
// of one point is the start alone; the step formulas divide by count - 1.
class CSweepPoints {
public:
    CSweepPoints(const SweepRange& range, bool logarithmic, bool list)
        : m_range(range), m_logarithmic(logarithmic), m_list(list)
    {
        const double intervals = range.count > 1 ? static_cast<double>(range.count - 1) : 1.0;
        if (logarithmic)
            m_step = std::log(std::exp(std::log(range.end / range.start) / intervals));
        else
            m_step = (range.end - range.start) / intervals;
    }

    std::uint32_t Count() const
    {
        return m_list ? static_cast<std::uint32_t>(m_range.values.size()) : m_range.count;
    }

    double operator[](std::uint32_t i) const
    {
        if (m_list)
            return m_range.values[i];
        if (i == 0)
            return m_range.start;
        return m_logarithmic ? m_range.start * std::exp(static_cast<double>(i) * m_step)
                             : m_range.start + static_cast<double>(i) * m_step;
    }

private:
    const SweepRange& m_range;
    bool m_logarithmic;
    bool m_list;
    double m_step = 0.0;  // ln r, or the linear step
};

}  // namespace qor_solver
