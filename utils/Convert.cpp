/*
 * Turns text into int and double through std::from_chars. Both readers step over white space and a
 * leading plus themselves, because from_chars accepts neither, and check that a number starts
 * there before parsing. For a double out of range, from_chars gives one error for too large and
 * too small alike, so FromString asks IsOverflow to read the digits again and tell which it was.
 */
#include "utils/Convert.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace utils {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether an out-of-range decimal number written in [begin, end) is too large
// (rather than too small): the decimal exponent of its first significant digit.
bool IsOverflow(const char* begin, const char* end)
{
    const char* p = begin;
    if (p != end && (*p == '+' || *p == '-'))
        ++p;
    long long magnitude = 0;  // decimal exponent of the first significant digit
    bool significant = false;
    bool afterPoint = false;
    for (; p != end && (IsDigit(*p) || *p == '.'); ++p) {
        if (*p == '.') {
            afterPoint = true;
        } else if (!significant && *p == '0') {
            if (afterPoint)
                --magnitude;
        } else if (!significant) {
            significant = true;
            // For "0.00123" the two zeros after the point bring magnitude to -2 and the 1 makes it
            // -3; for "123" it starts at 0 and the later digits raise it to 2.
            magnitude = afterPoint ? magnitude - 1 : 0;
        } else if (!afterPoint) {
            ++magnitude;
        }
    }
    long long exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        // Digits stop counting once exponent reaches 1000000, so a very long exponent cannot
        // overflow; the sign of the sum is already settled by then.
        for (; p != end && IsDigit(*p); ++p)
            if (exponent < 1000000)
                exponent = exponent * 10 + (*p - '0');
        if (negative)
            exponent = -exponent;
    }
    return magnitude + exponent >= 0;
}

}  // namespace

int StringToInt(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end && IsSpace(*p))
        ++p;
    // from_chars reads a minus but not a plus, so numberStart moves past '+' and stays on '-'.
    // With "+-5" p stops at the '-', which is no digit, and the answer is 0.
    const char* numberStart = p;
    if (p != end && *p == '+')
        numberStart = ++p;
    else if (p != end && *p == '-')
        ++p;
    if (p == end || !IsDigit(*p))
        return 0;
    int value = 0;
    const auto [last, error] = std::from_chars(numberStart, end, value);
    (void)last;
    if (error == std::errc::result_out_of_range)
        return *numberStart == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return value;
}

template <>
double FromString<double>(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end && IsSpace(*p))
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // Only decimal digits may start the number: no "inf", "nan" or a second sign.
    const bool startsNumber = p != end && (IsDigit(*p) || (*p == '.' && p + 1 != end && IsDigit(p[1])));
    if (!startsNumber)
        return 0.0;
    double value = 0.0;
    const auto [last, error] = std::from_chars(p, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        if (IsOverflow(p, end))
            value = std::numeric_limits<double>::max();
        else
            value = 0.0;
    } else if (error != std::errc()) {
        return 0.0;
    }
    (void)last;
    // The sign was taken off before parsing, so it also applies to the replaced values: "-1e999"
    // gives the lowest finite double.
    return negative ? -value : value;
}

}  // namespace utils
