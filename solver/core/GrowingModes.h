#pragma once

#include <cstdint>
#include <vector>

#include "solver/core/RootLists.h"

namespace qor_solver {

// The equations linearised at a point, G x + C x' = 0, by columns: column k
// holds the rows rows[starts[k] .. starts[k + 1]), with G's and C's
// entries there.
struct Linearisation {
    int size = 0;
    std::vector<uint32_t> starts{0};
    std::vector<int> rows;
    std::vector<double> g;
    std::vector<double> c;
};

// The modes of the linearisation that grow: the eigenvalues λ with a
// positive real part of G v + λ C v = 0, as the Arnoldi iteration of
// (G + shift C)^-1 C with up to `dimension` vectors finds them, those
// nearest the shift first; only those whose residual confirms them. scales:
// each variable's scale, which the iteration measures it by. Empty where
// G + shift C is singular.
RootList GrowingModes(const Linearisation& linearisation, double shift, const std::vector<double>& scales,
                      int dimension, double minPivot);

// The longest step, up to half the mode's time 1 / |λ|, at which the
// backward differentiation formula of the order at constant steps grows the
// mode λ (positive real part) by at least half of its own rate: longer
// steps damp the growth away.
double GrowthKeepingStep(Complex lambda, int order);

}  // namespace qor_solver
