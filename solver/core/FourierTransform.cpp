#include "solver/core/FourierTransform.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "solver/core/Magnitudes.h"
#include "solver/core/MathError.h"
#include "solver/core/StopRequest.h"

namespace qor_solver {

namespace {

using Complex = qor_utils::tcomplex<double>;

// The angles are written with these constants (not with 2 pi and pi to full
// precision) so that every spectrum comes out as the same doubles as before.
constexpr double kFullTurn = 6.28318530718;
constexpr double kHalfTurn = 3.14159265359;

struct Twiddles {
    std::vector<double> cos;
    std::vector<double> sin;
};

// cos and sin of b * turn / n for b = 0 .. count-1, computed once per size:
// the same expression as at the point of use, so the same doubles.
const Twiddles& GetTwiddles(double turn, int n, int count)
{
    static std::mutex mutex;
    static std::map<std::pair<double, int>, Twiddles> cache;
    const std::lock_guard<std::mutex> lock(mutex);
    Twiddles& table = cache[{turn, n}];
    if (table.cos.empty() && count > 0) {
        table.cos.resize(static_cast<std::size_t>(count));
        table.sin.resize(static_cast<std::size_t>(count));
        for (int b = 0; b < count; ++b) {
            const double theta = b * turn / n;
            table.cos[static_cast<std::size_t>(b)] = std::cos(theta);
            table.sin[static_cast<std::size_t>(b)] = std::sin(theta);
        }
    }
    return table;
}

int ReverseBits(int q, int bits)
{
    int r = 0;
    for (int i = 0; i < bits; ++i) {
        r = (r << 1) | (q & 1);
        q >>= 1;
    }
    return r;
}

}  // namespace

void RadixTwoTransform(std::vector<Complex>& x, int n, int m)
{
    if (m < 0 || m > 30 || n != (1 << m) || x.size() < static_cast<std::size_t>(n))
        throw math_error("Fourier transform of " + std::to_string(n) + " values: not 2^" + std::to_string(m)
                         + " values or too few given");
    // The butterflies of span s take the twiddle bitrev(j / s), and j / s is
    // always even, so its reverse stays below n/2.
    const Twiddles& twiddles = GetTwiddles(kFullTurn, n, n / 2);
    for (int span = n / 2; span >= 1; span /= 2) {
        PollStop();
        for (int b = 0; b < n; b += 2 * span) {
            for (int j = b; j < b + span; ++j) {
                const auto w = static_cast<std::size_t>(ReverseBits(j / span, m));
                const double c = twiddles.cos[w];
                const double s = twiddles.sin[w];
                Complex& top = x[static_cast<std::size_t>(j)];
                Complex& bottom = x[static_cast<std::size_t>(j + span)];
                const Complex t(c * bottom.re + s * bottom.im, c * bottom.im - s * bottom.re);
                bottom = top - t;
                top = top + t;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        const int r = ReverseBits(i, m);
        if (r > i)
            std::swap(x[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(r)]);
    }
}

void RealSpectrum(std::vector<Complex>& x, int n)
{
    if (n < 1 || x.size() < static_cast<std::size_t>(n))
        throw math_error("Spectrum of " + std::to_string(2 * n) + " real samples: too few samples");
    x[0] = Complex(x[0].re + x[0].im, 0.0);
    const Twiddles& twiddles = GetTwiddles(kHalfTurn, n, n / 2);
    for (int k = 1; k < n / 2; ++k) {
        const Complex a = x[static_cast<std::size_t>(k)];
        const Complex b = x[static_cast<std::size_t>(n - k)];
        const double e = (a.re + b.re) / 2;
        const double h1 = (a.re - b.re) / 2;
        const double h2 = (a.im + b.im) / 2;
        const double c = twiddles.cos[static_cast<std::size_t>(k)];
        const double s = twiddles.sin[static_cast<std::size_t>(k)];
        x[static_cast<std::size_t>(k)] = Complex(e + c * h2 - s * h1, (a.im - b.im) / 2 - s * h2 - c * h1);
        x[static_cast<std::size_t>(n - k)] = Complex(e - c * h2 + s * h1, (b.im - a.im) / 2 - s * h2 - c * h1);
    }
    x[static_cast<std::size_t>(n / 2)].im = -x[static_cast<std::size_t>(n / 2)].im;
}

void FastFourierTransform(std::vector<Complex>& work, const std::vector<double>& samples,
                          std::vector<Complex>& harmonics, double& distortion, double& total)
{
    const auto count = samples.size();
    // Below 4 samples the half-size transform has no butterfly and no
    // harmonic beyond the steady state; other sizes than powers of two would
    // run the bit reversal out of the arrays.
    if (count < 4 || count > (std::size_t{1} << 30) || (count & (count - 1)) != 0)
        throw math_error("Fourier analysis needs a power of two of at least 4 samples, not "
                         + std::to_string(count));
    const int bigN = static_cast<int>(count);
    const int n = bigN / 2;
    work.assign(static_cast<std::size_t>(n), Complex());
    harmonics.assign(static_cast<std::size_t>(n), Complex());
    const auto m = static_cast<int>(std::log(static_cast<double>(bigN)) / std::log(2.0) + 0.5);
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
        work[k] = Complex(samples[2 * k], samples[2 * k + 1]);
    RadixTwoTransform(work, n, m - 1);
    RealSpectrum(work, n);
    harmonics[0] = Complex(work[0].re / bigN, 0.0);
    double all = 0.0;
    for (std::size_t k = 1; k < static_cast<std::size_t>(n); ++k) {
        const double amplitude = ComplexMagnitude(work[k]) / n;
        harmonics[k] = Complex(amplitude, std::atan2(work[k].im, work[k].re));
        all += amplitude * amplitude;
    }
    double higher = 0.0;
    for (std::size_t k = 2; k < static_cast<std::size_t>(n); ++k)
        higher += harmonics[k].re * harmonics[k].re;
    const double first = harmonics[1].re;
    distortion = higher != 0.0 ? 100.0 * std::sqrt(higher / (first * first + higher)) : 0.0;
    total = std::sqrt(harmonics[0].re * harmonics[0].re + 0.5 * all);
}

std::vector<double> RebuildPeriod(const std::vector<Complex>& harmonics, int count, int samples)
{
    int bits = 0;
    while (bits < 30 && (1 << bits) < samples)
        ++bits;
    // The forward transform of the conjugate coefficients: its real parts
    // are those of the sum with the positive exponent.
    std::vector<Complex> x(static_cast<std::size_t>(std::max(samples, 0)));
    const int last = std::min(count, std::min(samples, static_cast<int>(harmonics.size())) - 1);
    for (int k = 1; k <= last; ++k) {
        const Complex& harmonic = harmonics[static_cast<std::size_t>(k)];
        x[static_cast<std::size_t>(k)] =
            Complex(harmonic.re * std::cos(harmonic.im), -harmonic.re * std::sin(harmonic.im));
    }
    RadixTwoTransform(x, samples, bits);
    const double steady = harmonics.empty() ? 0.0 : harmonics[0].re;
    std::vector<double> values(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        values[i] = steady + x[i].re;
    return values;
}

}  // namespace qor_solver
