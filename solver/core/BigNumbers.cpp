/*
 * Carries out arithmetic on numbers far outside a double's range and prints them for a table
 * column. Results whose mantissa may have grown or shrunk pass through Normalize, directly or in
 * the constructor, so the next operation can combine two mantissas without overflow and tell from
 * the exponents which operand is negligible. Assign, MulScalar, MulAssign and DivAssign change the
 * object and return a copy of it.
 */
#include "solver/core/BigNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "solver/core/Output.h"

namespace qor_solver {

namespace {

constexpr double kLnOfStep = 230.25850929940458;  // 100 ln 10

}  // namespace

BigReal::BigReal(double mantissa, std::int32_t exponent) : m_mantissa(mantissa), m_exponent(exponent)
{
    Normalize();
}

double BigReal::ToDouble() const
{
    // For a normalised value the exponential leaves the double range only where the product does
    // too: at exponent 4 even a mantissa of 1e-50 would give 1e350.
    return m_mantissa * std::exp(m_exponent * kLnOfStep);
}

BigReal BigReal::Abs(const BigReal& x)
{
    BigReal result = x;
    result.m_mantissa = std::fabs(x.m_mantissa);
    return result;
}

BigReal BigReal::Negate() const
{
    BigReal result = *this;
    result.m_mantissa = -m_mantissa;
    return result;
}

BigReal BigReal::Assign(const BigReal& x)
{
    *this = x;
    return *this;
}

void BigReal::Normalize()
{
    if (m_mantissa == 0.0) {
        m_exponent = 0;
        return;
    }
    const double a = std::fabs(m_mantissa);
    if (a > 1e-50 && a < 1e50)
        return;
    // An infinite logarithm never drops below 50 and NaN never compares, so
    // such a mantissa is kept rather than looped over.
    if (!std::isfinite(a))
        return;
    // The logarithm is taken once and moved along with the mantissa: 1e120 has l = 120, and one
    // pass leaves 1e20 with the exponent raised by 1.
    double l = std::log10(a);
    while (l > 50.0) {
        ++m_exponent;
        l -= 100.0;
        m_mantissa *= 1e-100;
    }
    while (l <= -50.0) {
        --m_exponent;
        l += 100.0;
        m_mantissa *= 1e100;
    }
}

BigReal BigReal::MulScalar(double d)
{
    m_mantissa *= d;
    Normalize();
    return *this;
}

BigReal BigReal::MulAssign(const BigReal& x)
{
    m_mantissa *= x.m_mantissa;
    m_exponent += x.m_exponent;
    Normalize();
    return *this;
}

BigReal BigReal::DivAssign(const BigReal& x)
{
    m_mantissa /= x.m_mantissa;
    m_exponent -= x.m_exponent;
    Normalize();
    return *this;
}

BigReal BigReal::Mul(const BigReal& x) const
{
    return BigReal(m_mantissa * x.m_mantissa, m_exponent + x.m_exponent);
}

BigReal BigReal::Add(const BigReal& x) const
{
    // Zero must be handled before the exponents are compared: it carries exponent 0, so 0 + 1e-200
    // (exponent -2) would otherwise return 0.
    if (m_mantissa == 0.0)
        return x;
    if (x.m_mantissa == 0.0)
        return *this;
    if (m_exponent == x.m_exponent)
        return BigReal(m_mantissa + x.m_mantissa, m_exponent);
    const std::int64_t difference = static_cast<std::int64_t>(m_exponent) - x.m_exponent;
    if (difference == 1 || difference == -1) {
        // x is rescaled to this exponent: 1e-49 at exponent 1 plus 1e49 at exponent 0 becomes
        // 1e-49 + 1e-51 = 1.01e-49 at exponent 1.
        const double scale = m_exponent > x.m_exponent ? 1e-100 : 1e100;
        return BigReal(m_mantissa + x.m_mantissa * scale, m_exponent);
    }
    return m_exponent > x.m_exponent ? *this : x;
}

BigReal BigReal::Sub(const BigReal& x) const
{
    if (m_mantissa == 0.0)
        return x.Negate();
    if (x.m_mantissa == 0.0)
        return *this;
    if (m_exponent == x.m_exponent)
        return BigReal(m_mantissa - x.m_mantissa, m_exponent);
    const std::int64_t difference = static_cast<std::int64_t>(m_exponent) - x.m_exponent;
    if (difference == 1 || difference == -1) {
        const double scale = m_exponent > x.m_exponent ? 1e-100 : 1e100;
        return BigReal(m_mantissa - x.m_mantissa * scale, m_exponent);
    }
    // Two or more steps apart, the larger operand is over 1e100 times the smaller, far past a
    // double's digits; a dominant x comes back negated.
    return m_exponent > x.m_exponent ? *this : x.Negate();
}

BigComplex BigComplex::Mul(const BigComplex& w) const
{
    const BigReal re = m_re.Mul(w.m_re).Sub(m_im.Mul(w.m_im));
    const BigReal im = m_re.Mul(w.m_im).Add(m_im.Mul(w.m_re));
    return BigComplex(re, im);
}

std::string FormatColumnNumber(const BigReal& value, bool leadingBlank)
{
    const double mantissa = value.GetMantissa();
    const double number = value.ToDouble();
    // What a double can show, non-finite values included, goes to the overload for doubles. Past
    // this line the mantissa is finite and not zero, so its logarithm is finite.
    if (!std::isfinite(mantissa) || (std::isfinite(number) && (number != 0.0 || mantissa == 0.0)))
        return FormatColumnNumber(mantissa == 0.0 ? 0.0 : number, leadingBlank);
    int64_t exponent = static_cast<int64_t>(std::floor(std::log10(std::fabs(mantissa))));
    double digits = mantissa / std::pow(10.0, static_cast<double>(exponent));
    const auto fixed = [](double x) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 6);
        return std::string(buffer, result.ptr);
    };
    std::string text = fixed(digits);
    // Rounding can carry into a second digit before the point.
    if (std::fabs(std::strtod(text.c_str(), nullptr)) >= 10.0) {
        digits /= 10.0;
        ++exponent;
        text = fixed(digits);
    }
    // The mantissa's own power joins the stored steps: 1e30 at exponent 3 gives 30 + 300 = 330.
    exponent += 100 * int64_t{value.GetExponent()};
    std::string power = std::to_string(exponent < 0 ? -exponent : exponent);
    if (power.size() < 3)
        power.insert(0, 3 - power.size(), '0');
    return std::string(leadingBlank ? " " : "") + (digits < 0.0 ? "" : " ") + text + "e" + (exponent < 0 ? "-" : "+") +
           power;
}

}  // namespace qor_solver
