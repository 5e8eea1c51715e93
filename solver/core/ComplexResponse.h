#pragma once

namespace qor_solver {

// One real quantity of a complex result z = re + j im, selected by value kind:
// 10/21/32 modulus, 11/22/33 decibels, 12/23/34 phase in radians, 13/24/35
// phase in degrees, 14/25/36 real part, 15/26/37 imaginary part, 16 extra1
// (group delay), 17 extra2 (slope), any other kind 0. previous is the value of
// the same quantity at the previous point (0 at the first) and keeps a phase
// curve continuous. Throws math_error for decibels of a zero modulus.
double ComplexToQuantity(double re, double im, double extra1, double extra2, int kind, double previous);

// The same for a complex value with fields re and im.
template <class Complex>
    requires requires(const Complex& z) {
        z.re;
        z.im;
    }
double ComplexToQuantity(const Complex& z, double extra1, double extra2, int kind, double previous)
{
    return ComplexToQuantity(z.re, z.im, extra1, extra2, kind, previous);
}

// The phase shifted by whole periods, in the direction of the sign of
// previous, to lie nearest to previous (the further shift on a tie); a first
// point (previous exactly 0) is brought into [0, period). A phase or previous
// value that is not finite is returned unshifted.
double ContinuePhase(double phase, double previous, double period);

}  // namespace qor_solver
