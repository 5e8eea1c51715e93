#pragma once

#include <string>
#include <vector>

#include "utils/Complex.h"

// The figures of the Fourier analysis of a FOUR command: one period of a
// transient run sampled at M points and transformed per listed variable.

namespace qor_solver {

// The most points and harmonics a FOUR command may ask for; more is
// refused before anything is sampled.
inline constexpr int MaxFourierSamples = 1 << 20;
inline constexpr int MaxFourierHarmonics = MaxFourierSamples / 2 - 1;

// M, the number of samples of one period: the smallest power of two not
// below pointCount - 1, after a point count of 0 became 128 and one below
// 2 * harmonics became 2 * harmonics; at least 4, as the transform needs.
int FourierSampleCount(int pointCount, int harmonics);

// The harmonics that exist among M samples: 0 to M/2 - 1.
int ListedHarmonicCount(int harmonics, int samples);

struct FourierSpectrum {
    // [0] = (steady-state component, 0); [k] = (amplitude, phase in radians).
    std::vector<qor_utils::tcomplex<double>> harmonics;
    // In percent; meaningless when distortionDefined is false.
    double distortion = 0.0;
    // False when the waveform alternates without a fundamental worth the
    // name: the distortion relative to it is undefined.
    bool distortionDefined = true;
    double total = 0.0;
};

// The spectrum of one period of samples (a power of two of at least 4).
FourierSpectrum AnalysePeriod(const std::vector<double>& samples);

// ", Distortion = 0.1234%, Total Effective = 0.707107" and its line ends;
// the distortion reads "undefined" when it is.
std::string FourierSummaryTail(const FourierSpectrum& spectrum);

}  // namespace qor_solver
