/*
 * Checks the Fourier routines against slow computations of the same quantities. Random input with
 * fixed seeds goes through RadixTwoTransform, and for real samples on through RealSpectrum, and
 * the result is compared with a direct sum in long double. A second reference repeats the
 * butterfly scheme with freshly computed angles and must agree to the last bit.
 * FastFourierTransform is checked on signals whose harmonics are known in closed form,
 * RebuildPeriod against a sum of cosines, and unsuitable sizes must raise math_error.
 */
#include "solver/core/FourierTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "solver/core/MathError.h"

using namespace qor_solver;

namespace {

using Complex = qor_utils::tcomplex<double>;

std::vector<Complex> RandomValues(int n, unsigned seed)
{
    // A fixed seed gives a failing case the same input on the next run.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<Complex> x(static_cast<std::size_t>(n));
    // The order of the two draws is unspecified in C++, so the values may differ between
    // compilers. The tests compare results computed from one shared input, so they do not depend
    // on it.
    for (Complex& z : x)
        z = Complex(value(generator), value(generator));
    return x;
}

// X[k] = sum of x[j] e^(-2 pi i jk/n), in long double with the angle reduced
// exactly.
std::vector<Complex> DirectTransform(const std::vector<Complex>& x)
{
    const auto n = x.size();
    std::vector<Complex> result(n);
    for (std::size_t k = 0; k < n; ++k) {
        long double re = 0.0L;
        long double im = 0.0L;
        for (std::size_t j = 0; j < n; ++j) {
            // The factor depends on jk modulo n alone, so the integer remainder keeps the angle
            // below 2 pi and no accuracy is lost on large products. For n = 8, j = 3, k = 5 the
            // product 15 reduces to 7, an angle of 7 pi/4.
            const long double angle = 2.0L * std::numbers::pi_v<long double> * static_cast<long double>((j * k) % n)
                                      / static_cast<long double>(n);
            const long double c = std::cos(angle);
            const long double s = std::sin(angle);
            // This is (re + i im)(c - i s) multiplied out; the minus sign belongs to the forward
            // transform.
            re += x[j].re * c + x[j].im * s;
            im += x[j].im * c - x[j].re * s;
        }
        result[k] = Complex(static_cast<double>(re), static_cast<double>(im));
    }
    return result;
}

double SumOfMagnitudes(const std::vector<Complex>& x)
{
    double sum = 0.0;
    for (const Complex& z : x)
        sum += qor_utils::Abs(z);
    return sum;
}

// The first count values of actual are those of the direct transform of
// input, to 1e-12 of the input's size.
void ExpectDirectTransform(const std::vector<Complex>& input, const std::vector<Complex>& actual, int count)
{
    const std::vector<Complex> expected = DirectTransform(input);
    // No output value can exceed the sum of the input magnitudes, so the tolerance is relative to
    // that bound. An input of zeros would demand an exact result.
    const double limit = 1e-12 * SumOfMagnitudes(input);
    // The count may be smaller than the input, but actual must hold at least that many values.
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k)
        EXPECT_LE(qor_utils::Abs(actual[k] - expected[k]), limit) << "k = " << k;
}

// The transform exactly as written down, the angle computed at every
// butterfly: the cached twiddles must give the same doubles.
void ReferenceTransform(std::vector<Complex>& x, int n, int m)
{
    // Reverses the lowest m bits of q: with m = 3, 1 (001) becomes 4 (100) and 3 (011) becomes 6
    // (110). With m = 0 the result is 0.
    auto reverse = [m](int q) {
        int r = 0;
        for (int i = 0; i < m; ++i, q >>= 1)
            r = (r << 1) | (q & 1);
        return r;
    };
    // For n = 1 the span starts at 0 and no butterfly runs, which leaves the single value as it
    // is.
    for (int span = n / 2; span >= 1; span /= 2) {
        for (int b = 0; b < n; b += 2 * span) {
            for (int j = b; j < b + span; ++j) {
                // j / span is constant within a block, so a block has one twiddle. For n = 8, span
                // = 2, b = 4 it is 2, reversed 2, and theta is a quarter turn. The digits of the
                // constant and the order of the operations must stay as they are, because the
                // results are compared for equality.
                const double theta = reverse(j / span) * 6.28318530718 / n;
                const double c = std::cos(theta);
                const double s = std::sin(theta);
                const Complex y = x[static_cast<std::size_t>(j + span)];
                const Complex t(c * y.re + s * y.im, c * y.im - s * y.re);
                // The lower half is written first, since the next line overwrites x[j], which both
                // results need.
                x[static_cast<std::size_t>(j + span)] = x[static_cast<std::size_t>(j)] - t;
                x[static_cast<std::size_t>(j)] = x[static_cast<std::size_t>(j)] + t;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        // Swapping when the reversed index is the larger one handles a pair once; a second swap
        // would undo the first.
        if (reverse(i) > i)
            std::swap(x[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(reverse(i))]);
    }
}

}  // namespace

TEST(FourierTransform, RadixTwoMatchesDirectTransform)
{
    for (int m = 0; m <= 10; ++m) {
        const int n = 1 << m;
        SCOPED_TRACE(n);
        const std::vector<Complex> input = RandomValues(n, 17u + static_cast<unsigned>(m));
        std::vector<Complex> x = input;
        RadixTwoTransform(x, n, m);
        ExpectDirectTransform(input, x, n);
    }
}

TEST(FourierTransform, TwiddlesAreTheFormulasDoubles)
{
    // Size 16 comes round again after 512, so reuse is also checked once another size has been in
    // between.
    for (const int m : {4, 9, 4}) {  // the second call of a size uses the cached table
        const int n = 1 << m;
        const std::vector<Complex> input = RandomValues(n, 5u);
        std::vector<Complex> x = input;
        std::vector<Complex> reference = input;
        RadixTwoTransform(x, n, m);
        ReferenceTransform(reference, n, m);
        for (int k = 0; k < n; ++k) {
            // Equality rather than a tolerance: a twiddle obtained by recurrence or from a more
            // exact 2 pi could differ in the last bits and fail here.
            EXPECT_EQ(reference[static_cast<std::size_t>(k)].re, x[static_cast<std::size_t>(k)].re);
            EXPECT_EQ(reference[static_cast<std::size_t>(k)].im, x[static_cast<std::size_t>(k)].im);
        }
    }
}

TEST(FourierTransform, RealSpectrumOfPackedSamples)
{
    for (const int m : {1, 2, 3, 6}) {
        const int n = 1 << m;  // 2n real samples
        SCOPED_TRACE(n);
        std::mt19937 generator(3u);
        std::uniform_real_distribution<double> value(-2.0, 2.0);
        std::vector<Complex> real(static_cast<std::size_t>(2 * n));
        for (Complex& z : real)
            z = Complex(value(generator));
        std::vector<Complex> x(static_cast<std::size_t>(n));
        // Even samples become real parts and odd samples imaginary parts, so n complex values
        // carry 2n real ones.
        for (std::size_t k = 0; k < x.size(); ++k)
            x[k] = Complex(real[2 * k].re, real[2 * k + 1].re);
        RadixTwoTransform(x, n, m);
        RealSpectrum(x, n);
        // The direct transform has 2n values, of which the first n are compared with the spectrum.
        ExpectDirectTransform(real, x, n);
    }
}

TEST(FourierTransform, HarmonicsDistortionAndTotal)
{
    const double pi = std::numbers::pi;
    struct Case {
        const char* name;
        int count;
        double (*signal)(double x);
        std::vector<double> amplitudes;  // k = 0 is the steady-state component
        // Index of the one harmonic whose phase is compared.
        int phaseAt;
        double phase;
        // Percentage that the harmonics above the first make of all harmonics from the first on.
        // Amplitudes 1 and 0.5 give 100 sqrt(0.25 / 1.25) = 100 sqrt(0.2).
        double distortion;
        // Root mean square including the steady part: amplitudes 1 and 0.5 give sqrt((1 + 0.25) /
        // 2) = sqrt(0.625), and the constant -2.5 gives 2.5.
        double total;
    };
    const Case cases[] = {
        {"cosine", 8, [](double x) { return std::cos(x); }, {0, 1, 0, 0}, 1, 0.0, 0.0, std::sqrt(0.5)},
        {"with a third harmonic", 16, [](double x) { return std::cos(x) + 0.5 * std::cos(3 * x + 0.3); },
         {0, 1, 0, 0.5, 0, 0, 0, 0}, 3, 0.3, 100 * std::sqrt(0.2), std::sqrt(0.625)},
        {"constant", 4, [](double) { return -2.5; }, {-2.5, 0}, 1, 0.0, 0.0, 2.5},
        {"sine", 32, [](double x) { return 3 * std::sin(x); }, {0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         1, -pi / 2, 0.0, 3 / std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> samples;
        for (int i = 0; i < c.count; ++i)
            samples.push_back(c.signal(2 * pi * i / c.count));
        // Both vectors start with a wrong size and stale values, which the call has to replace.
        std::vector<Complex> work = {{9, 9}};
        std::vector<Complex> harmonics(40, Complex(7, 7));
        double distortion = -1.0;
        double total = -1.0;
        FastFourierTransform(work, samples, harmonics, distortion, total);
        ASSERT_EQ(c.amplitudes.size(), harmonics.size());
        EXPECT_NEAR(c.amplitudes[0], harmonics[0].re, 1e-12);
        EXPECT_EQ(0.0, harmonics[0].im);
        for (std::size_t k = 1; k < harmonics.size(); ++k)
            EXPECT_NEAR(c.amplitudes[k], harmonics[k].re, 1e-12) << "k = " << k;
        // The phase of a harmonic with zero amplitude is rounding noise, so the constant signal
        // has no phase check.
        if (c.amplitudes[static_cast<std::size_t>(c.phaseAt)] != 0.0) {
            EXPECT_NEAR(c.phase, harmonics[static_cast<std::size_t>(c.phaseAt)].im, 1e-11);
        }
        EXPECT_NEAR(c.distortion, distortion, 1e-9);
        EXPECT_NEAR(c.total, total, 1e-12);
    }
}

TEST(FourierTransform, TooFewOrOddlySizedSamplesFail)
{
    std::vector<Complex> work;
    std::vector<Complex> harmonics;
    double distortion = 0.0;
    double total = 0.0;
    // 2 is a power of two but below the minimum of 4; 3, 6 and 12 are large enough or close to it
    // but not powers of two.
    for (const std::size_t count : {0u, 1u, 2u, 3u, 6u, 12u}) {
        SCOPED_TRACE(count);
        const std::vector<double> samples(count, 1.0);
        EXPECT_THROW(FastFourierTransform(work, samples, harmonics, distortion, total), math_error);
    }
    try {
        FastFourierTransform(work, std::vector<double>(2, 1.0), harmonics, distortion, total);
        ADD_FAILURE() << "2 samples accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Fourier analysis needs a power of two of at least 4 samples, not 2", e.what());
    }
    std::vector<Complex> x(4);
    // First 4 is not 2^3, then 8 is 2^3 but the vector holds 4 values.
    EXPECT_THROW(RadixTwoTransform(x, 4, 3), math_error);
    EXPECT_THROW(RadixTwoTransform(x, 8, 3), math_error);
    EXPECT_THROW(RealSpectrum(x, 0), math_error);
}

namespace {

// A period rebuilt from random harmonics against the sum of cosines, for
// every harmonic count up to the last one a spectrum of that size holds.
TEST(FourierTransform, RebuiltPeriodIsTheSumOfItsHarmonics)
{
    for (int samples : {4, 16, 256}) {
        std::mt19937 generator(static_cast<unsigned>(samples));
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        std::vector<Complex> harmonics(static_cast<std::size_t>(samples / 2));
        for (Complex& h : harmonics)
            h = Complex(std::fabs(value(generator)), 3.0 * value(generator));
        // For 16 samples the counts are 0, 1, 4, 7 and 16; the last asks for more harmonics than
        // exist.
        for (int count : {0, 1, samples / 4, samples / 2 - 1, samples}) {
            SCOPED_TRACE(std::to_string(samples) + " samples, " + std::to_string(count) + " harmonics");
            const std::vector<double> rebuilt = RebuildPeriod(harmonics, count, samples);
            ASSERT_EQ(rebuilt.size(), static_cast<std::size_t>(samples));
            // Harmonics beyond samples / 2 - 1 add nothing, so a count of 16 for 16 samples stops
            // at 7.
            const int last = std::min(count, samples / 2 - 1);
            for (int i = 0; i < samples; ++i) {
                // The steady part enters by its real part alone; the random phase stored beside it
                // must have no effect.
                long double expected = harmonics[0].re;
                for (int k = 1; k <= last; ++k) {
                    const long double angle = 2.0L * std::numbers::pi_v<long double> *
                                                  static_cast<long double>((k * i) % samples) / samples +
                                              harmonics[static_cast<std::size_t>(k)].im;
                    expected += harmonics[static_cast<std::size_t>(k)].re * std::cos(angle);
                }
                EXPECT_NEAR(rebuilt[static_cast<std::size_t>(i)], static_cast<double>(expected), 1e-9) << i;
            }
        }
    }
}

}  // namespace
