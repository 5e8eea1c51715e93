#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "language/ParseResults.h"
#include "utils/PointerArray.h"

namespace qor_solver {

// The entry at index; null outside the list.
template <class T>
T* Item(const qor_utils::pointer_array<T>& list, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)]
                                                                        : nullptr;
}

// Element types C, G, J and FJ: those outside class Z.
inline bool IsClassY(int elementType)
{
    return !IsClassZElementType(elementType);
}

// The value written at an instance statement for formal parameter number
// index; null when none (or no statement).
inline const IndexedValue* GivenParameterValue(const InstanceRecord* instance, int index)
{
    if (instance)
        for (const IndexedValue* given : instance->parameterValues)
            if (given && given->index == index && given->value.expression >= 0)
                return given;
    return nullptr;
}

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
