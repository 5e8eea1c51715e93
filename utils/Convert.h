#pragma once

#include <string>

namespace utils {

// Reads a decimal integer as a stream's operator>> does (leading white space
// skipped, optional sign, digits up to the first other character); 0 when
// there is no number, the nearest int limit when it is out of range.
// Independent of the process locale.
int StringToInt(const std::string& text);

// Reads a value from the longest valid prefix of the text after leading white
// space: "5E" gives 5, "1e3x" gives 1000; 0 when there is no number.
template <class T>
T FromString(const std::string& text);

template <>
double FromString<double>(const std::string& text);

}  // namespace utils
