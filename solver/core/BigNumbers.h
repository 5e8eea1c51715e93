#pragma once

#include <cstdint>
#include <string>

// Products over hundreds of factors (determinants of large pencils, gains of
// high-order operator functions) leave the range of a double; these keep a
// decimal exponent in steps of 10^100 beside a double mantissa.

namespace qor_solver {

class BigReal {
public:
    // Value mantissa * 10^(100 * exponent); normalised at once.
    BigReal(double mantissa = 0.0, std::int32_t exponent = 0);

    double GetMantissa() const { return m_mantissa; }
    std::int32_t GetExponent() const { return m_exponent; }

    // Overflows to infinity or underflows to 0 as a double does.
    double ToDouble() const;

    static BigReal Abs(const BigReal& x);
    BigReal Negate() const;
    BigReal Assign(const BigReal& x);

    // Brings the mantissa's decimal logarithm into (-50, 50]. A mantissa that
    // is not finite (infinite or NaN) is left as it is: the value stays
    // non-finite, so ToDouble shows it to the caller.
    void Normalize();

    BigReal MulScalar(double d);
    BigReal MulAssign(const BigReal& x);
    BigReal DivAssign(const BigReal& x);
    BigReal Mul(const BigReal& x) const;
    // An operand more than one exponent step below the other is negligible.
    BigReal Add(const BigReal& x) const;
    BigReal Sub(const BigReal& x) const;

private:
    double m_mantissa;
    std::int32_t m_exponent;
};

// The value as the listing writes a table number (FormatColumnNumber), its
// decimal exponent written out in full where a double would overflow to
// infinity or underflow to 0: " 1.000000e+330".
std::string FormatColumnNumber(const BigReal& value, bool leadingBlank);

class BigComplex {
public:
    BigComplex() = default;
    BigComplex(const BigReal& re, const BigReal& im) : m_re(re), m_im(im) {}

    const BigReal& Real() const { return m_re; }
    const BigReal& Imag() const { return m_im; }

    BigComplex Mul(const BigComplex& w) const;

private:
    BigReal m_re;
    BigReal m_im;
};

}  // namespace qor_solver
