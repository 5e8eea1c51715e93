/*
 * Independent, stateless helpers: a Euclidean divisor, rounding that forgives tiny errors, and a
 * sort that ignores case.
 */
#include "utils/NumericUtils.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "utils/StringUtils.h"

namespace utils {

int Gcd(int a, int b)
{
    // Absolute values in a wider type: -INT_MIN does not fit an int.
    long long x = std::llabs(static_cast<long long>(a));
    long long y = std::llabs(static_cast<long long>(b));
    if (x == 0 || y == 0)
        return 0;
    if (x < y)
        std::swap(x, y);
    // For 12 and -18 the pair runs (18, 12), (12, 6), (6, 0), giving 6.
    while (y != 0) {
        const long long r = x % y;
        x = y;
        y = r;
    }
    return static_cast<int>(x);
}

std::int64_t FloorToInt(double x)
{
    // 2.999999999999999 is lifted past 3 and gives 3.
    return Round(std::floor(x + 1e-14));
}

std::int64_t CeilToInt(double x)
{
    return Round(std::ceil(x - 1e-14));
}

void SortNoCase(std::vector<std::string>& texts)
{
    std::sort(texts.begin(), texts.end(), TextLess(false));
}

}  // namespace utils
