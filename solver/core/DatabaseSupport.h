#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace qor_solver {

// v truncated toward zero and held to the int32 range; NaN gives 0. A plain
// conversion of a value outside the range is undefined.
inline int32_t SaturateToInt32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace qor_solver
