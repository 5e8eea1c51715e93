#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace utils {

// Greatest common divisor of the absolute values; 0 when either is 0.
int Gcd(int a, int b);

// Floor and ceiling that treat a value within 1e-14 of an integer as that
// integer, so rounding noise does not move an axis tick.
std::int64_t FloorToInt(double x);
std::int64_t CeilToInt(double x);

// Ascending, ignoring the case of ASCII letters (TextLess); equal texts may
// end in any order.
void SortNoCase(std::vector<std::string>& texts);

}  // namespace utils
