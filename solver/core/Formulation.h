#pragma once

// Kind bits of the equation terms and the order limit of transfer blocks,
// shared by the formulation, the equation vectors and the symbolic listings.

#include <cstdint>

#include "solver/core/DatabaseRecords.h"

namespace qor_solver {

enum TermKindBit : int32_t {
    tkSubtract = 1,     // the term is subtracted
    tkDerivative = 2,   // by the derivative factor (real), by j·2π·f (complex)
    tkImaginary = 4,    // imaginary coefficient (complex)
    tkTimesValue = 8,   // right-hand side: times the value of the extra variable (real)
    tkOfDerivative = 16,  // with tkTimesValue: its derivative instead
    tkExcitation = 32,  // frequency-domain excitation, ignored by the real system
};

// A real term's contribution to its row, before its sign (tkSubtract):
// its coefficient, times the value or derivative it reads, times the
// derivative factor where it has one.
template <typename Term>
inline double RealContribution(const Term& term, const DbParameter* parameters, const DbSolvedVariable* solved,
                               double factor)
{
    double c = parameters[term.coefficient].value;
    if (term.kind & tkTimesValue) {
        const DbSolvedVariable& variable = solved[term.extra];
        c = c * ((term.kind & tkOfDerivative) ? variable.derivative : variable.value);
    }
    if (term.kind & tkDerivative)
        c = c * factor;
    return c;
}

// The highest order a transfer block's polynomial may have: each order
// costs a solved variable, and a repetition taken from a huge value would
// otherwise ask for billions of them.
inline constexpr int MaxTransferOrder = 10000;

// PolynomialOrder limited to MaxTransferOrder; saturated tells whether the
// limit was applied.
int SaturatedPolynomialOrder(const DbFunction& record, bool* saturated = nullptr);

}  // namespace qor_solver
