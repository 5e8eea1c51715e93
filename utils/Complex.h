#pragma once

#include <cmath>

namespace qor_utils {

// A plain complex number {re, im}. The arithmetic is written out rather than
// taken from std::complex so that every result is the same double on every
// build: division multiplies by the reciprocal of the squared modulus, as the
// solvers' reference results were computed.
template <typename T>
struct tcomplex {
    T re{};
    T im{};

    constexpr tcomplex() = default;
    constexpr tcomplex(T re_, T im_ = T{}) : re(re_), im(im_) {}

    friend constexpr tcomplex operator+(const tcomplex& a, const tcomplex& b) { return {a.re + b.re, a.im + b.im}; }
    friend constexpr tcomplex operator-(const tcomplex& a, const tcomplex& b) { return {a.re - b.re, a.im - b.im}; }
    friend constexpr tcomplex operator-(const tcomplex& a) { return {-a.re, -a.im}; }
    friend constexpr tcomplex operator*(const tcomplex& a, const tcomplex& b)
    {
        return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    }
    friend constexpr tcomplex operator*(const tcomplex& a, T f) { return {a.re * f, a.im * f}; }
    friend constexpr tcomplex operator*(T f, const tcomplex& a) { return {a.re * f, a.im * f}; }
    friend constexpr tcomplex operator/(const tcomplex& c, const tcomplex& d)
    {
        const T r = T(1) / (d.re * d.re + d.im * d.im);
        return {(c.re * d.re + c.im * d.im) * r, (c.im * d.re - c.re * d.im) * r};
    }
    friend constexpr tcomplex operator/(const tcomplex& c, T f) { return {c.re / f, c.im / f}; }

    constexpr tcomplex& operator+=(const tcomplex& b) { return *this = *this + b; }
    constexpr tcomplex& operator-=(const tcomplex& b) { return *this = *this - b; }
    constexpr tcomplex& operator*=(const tcomplex& b) { return *this = *this * b; }
    constexpr tcomplex& operator/=(const tcomplex& b) { return *this = *this / b; }

    friend constexpr bool operator==(const tcomplex& a, const tcomplex& b) { return a.re == b.re && a.im == b.im; }

    constexpr bool IsZero() const { return re == T{} && im == T{}; }
};

template <typename T>
inline T Abs(const tcomplex<T>& z)
{
    return std::sqrt(z.re * z.re + z.im * z.im);
}

template <typename T>
inline T Arg(const tcomplex<T>& z)
{
    return std::atan2(z.im, z.re);
}

template <typename T>
constexpr tcomplex<T> Conj(const tcomplex<T>& z)
{
    return {z.re, -z.im};
}

}  // namespace qor_utils
