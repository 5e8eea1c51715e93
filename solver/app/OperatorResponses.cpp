/*
 * Poles, zeros and gain already stored in entity entries are turned here into responses over time
 * and over frequency. For time, each function is expanded into partial fractions once, and the
 * resulting terms are either printed as a formula or summed at each sweep point. For frequency, no
 * expansion is made: the factors of the roots are multiplied at each point. Both tables settle
 * their range first, leaving it in m_start and m_end, then write a heading, the points and a
 * closing line, which is written also when a progress report asks for an interrupt.
 */
#include "solver/app/OperatorResponses.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "solver/app/RunController.h"
#include "solver/app/UserInterrupt.h"
#include "solver/core/BigNumbers.h"
#include "solver/core/ComplexResponse.h"
#include "solver/core/Output.h"
#include "solver/core/SolverMessages.h"
#include "utils/StringUtils.h"

namespace qor_solver {

namespace {

// Equal roots of one expansion: a run of them makes the powers of t.
constexpr double kSameRoot = 1e-13;
constexpr double kTwoPi = 6.28318530718;
// |p| / (2 pi) divided by 5 and multiplied by 20.
constexpr double kLowestFactor = 0.03183098861837697;
constexpr double kHighestFactor = 3.183098861837697;
// A zero's distance from the evaluated point is floored here.
constexpr double kLeastZeroDistance = 1e-30;
constexpr int32_t kStepInput = 59;
constexpr int32_t kBlockInput = 37;

// A rational function gain * prod(s - z) / prod(s - p). It holds copies of the entry's roots, so
// adding the input's roots and cancelling common ones leaves the database entry as it was.
struct ResponseFactor {
    RootList zeros;
    RootList poles;
    double gain = 1.0;
};

}  // namespace

CResponseAnalysis::CResponseAnalysis(IOutputInterface& output, ITimeFreqCharInterface& tfc,
                                     CCommunicator& communicator)
    : m_output(output), m_tfc(tfc), m_communicator(communicator)
{
}

// Formulas come before the tables. A list without requests writes nothing, not even the title.
void CResponseAnalysis::TimeResponses(const SweepRange& range, int timeMode,
                                      const std::vector<ResponseRequest>& printRequests,
                                      const std::vector<ResponseRequest>& semisymbolicRequests,
                                      const std::string& title)
{
    if (!semisymbolicRequests.empty())
        PrintSemisymbolicResponse(range, timeMode, semisymbolicRequests, title);
    if (!printRequests.empty())
        NumericTimeResponses(range, timeMode, printRequests, title);
}

// Up to two functions are expanded separately and their terms added, so the result is the sum of
// the two responses. The output vectors are cleared first and can be reused from one request to
// the next.
void CResponseAnalysis::TimeResponseOfFunction(const ResponseRequest& request, std::vector<Complex>& coefficients,
                                               RootList& roots, std::vector<double>& impulse)
{
    coefficients.clear();
    roots.clear();
    impulse.clear();
    std::vector<ResponseFactor> factors;
    const auto addFactor = [&](int index) {
        const DbEntityEntry& entry = m_tfc.GetEntityEntryAt(index);
        factors.push_back({entry.zeros, entry.poles, entry.gain.ToDouble()});
    };
    if (request.second != -1)
        addFactor(request.second);
    // This function is pushed last, so factors.back() is its own factor and the input acts on it
    // alone, not on the second function. The reference stays valid because nothing is pushed after
    // it.
    if (request.first != -1) {
        addFactor(request.first);
        ResponseFactor& factor = factors.back();
        if (request.inputKind == kStepInput) {
            // A unit step is 1/s, which is one more pole at the origin: 1/(s+1) becomes
            // 1/(s(s+1)), giving the terms 1 and -e^(-t).
            factor.poles.push_back(Complex());
        } else if (request.inputKind == kBlockInput && request.block >= 0) {
            const DbBlock& block = m_tfc.GetBlock(request.block);
            // A polynomial that the block has not got counts as 1, with no roots and a leading
            // factor of 1.
            double a = 1.0;
            double b = 1.0;
            RootList denominator;
            RootList numerator;
            if (block.denominator != -1)
                m_tfc.EvaluateFunctionRecordAt(block.denominator, denominator, a, false);
            if (block.numerator != -1)
                m_tfc.EvaluateFunctionRecordAt(block.numerator, numerator, b, false);
            factor.zeros.insert(factor.zeros.end(), numerator.begin(), numerator.end());
            factor.poles.insert(factor.poles.end(), denominator.begin(), denominator.end());
            const double g = block.gainParameter >= 0 ? m_tfc.GetParameterValue(block.gainParameter) : 1.0;
            factor.gain *= g * b / a;
        }
    }
    for (ResponseFactor& factor : factors) {
        // Cancelling has to wait until the input's roots are in: a zero at the origin then removes
        // the pole of a step. Sorting follows because a repeated pole is recognised later only by
        // comparing neighbours.
        CancelCommonRoots(factor.zeros, factor.poles);
        SortRoots(factor.poles);
        std::vector<double> remainder = PolynomialFromRoots(factor.zeros);
        std::vector<double> quotient;
        // The remainder enters as the numerator and leaves with the part of lower degree than the
        // denominator. The quotient is non-zero only when there are at least as many zeros as
        // poles, and becomes the impulse part.
        DivideByRootPolynomial(quotient, remainder, factor.poles);
        std::vector<Complex> c(factor.poles.size());
        for (std::size_t i = 0; i < c.size() && i < remainder.size(); ++i)
            c[i] = Complex(factor.gain * remainder[i], 0.0);
        // There is one coefficient per pole, padded with zeros when the remainder is shorter. This
        // call replaces the polynomial's coefficients in place by those of the partial fractions.
        SyntheticDivisionByRoots(c, factor.poles);
        // The impulse part of gain * N / D is gain times the quotient; it is
        // kept by ascending order of the impulse's derivative.
        std::reverse(quotient.begin(), quotient.end());
        for (double& q : quotient)
            q *= factor.gain;
        AddCoefficients(impulse, quotient);
        AccumulateRootTerms(coefficients, roots, c, factor.poles);
    }
    // Trailing zeros go, so that an empty vector means no impulse part: {2, 0} becomes {2}, while
    // {0, 3} keeps its leading zero because the position is the derivative's order.
    while (!impulse.empty() && impulse.back() == 0.0)
        impulse.pop_back();
}

double CResponseAnalysis::EvaluateTerms(double t, const std::vector<Complex>& coefficients, const RootList& roots)
{
    // The response is causal: nothing before the input starts at t = 0.
    if (t < 0.0)
        return 0.0;
    double sum = 0.0;
    Complex e;
    int m = 0;
    for (std::size_t k = 0; k < coefficients.size() && k < roots.size(); ++k) {
        const Complex& p = roots[k];
        // A new root starts a run with e^(pt). Each further equal root multiplies the previous
        // term by t/m, which builds t^m/m! without a power or a factorial: at t = 2 a triple root
        // gives the factors 1, 2 and 2.
        if (k == 0 || !ComplexNearlyEqual(p, roots[k - 1], kSameRoot)) {
            m = 0;
            const double magnitude = std::exp(p.re * t);
            e = Complex(magnitude * std::cos(p.im * t), magnitude * std::sin(p.im * t));
        } else {
            ++m;
            e = e * (t / m);
        }
        // Only the real part is summed, as the imaginary parts of a conjugate pair cancel. Both
        // members of the pair must therefore be in the list.
        sum += (coefficients[k] * e).re;
    }
    return sum;
}

void CResponseAnalysis::PrintSemisymbolicResponse(const SweepRange&, int, const std::vector<ResponseRequest>& requests,
                                                  const std::string& title)
{
    m_output.WriteText("\n$  " + title + "\n\n");
    std::vector<Complex> coefficients;
    RootList roots;
    std::vector<double> impulse;
    for (const ResponseRequest& request : requests) {
        TimeResponseOfFunction(request, coefficients, roots, impulse);
        m_output.WriteText("\n" + FillMessage(63, DescribeResponse(m_tfc, request)) + "\n\n");
        if (!impulse.empty()) {
            m_output.WriteText("  " + GetSolverMessage(64) + "\n" + GetSolverMessage(65) + "\n");
            for (std::size_t i = 0; i < impulse.size(); ++i) {
                m_output.WriteText("       " + FormatFixedWidth(static_cast<int>(i), 2, ' '));
                m_output.WriteNumber(impulse[i], true);
                m_output.WriteText("\n");
            }
            m_output.WriteText("\n");
        }
        PrintTerms(coefficients, roots);
    }
}

void CResponseAnalysis::PrintTerms(const std::vector<Complex>& coefficients, const RootList& roots)
{
    m_output.WriteText("y(t) = ");
    bool firstWritten = true;
    int m = 0;
    double f = 1.0;
    Complex root;
    for (std::size_t k = 0; k < coefficients.size() && k < roots.size(); ++k) {
        const Complex& p = roots[k];
        const Complex& c = coefficients[k];
        // The partner with the positive imaginary part stands for the whole pair, and its
        // amplitude is doubled below.
        if (p.im < 0.0)
            continue;
        // f becomes 1/m!, so the printed number already includes the factorial. The run keeps its
        // first root, so all its lines show the same exponent and frequency.
        if (k > 0 && ComplexNearlyEqual(p, roots[k - 1], kSameRoot)) {
            ++m;
            f /= m;
        } else {
            m = 0;
            f = 1.0;
            root = p;
        }
        // A pair c, conj(c) adds up to 2|c| cos(wt + arg c): c = 3 - 4i prints the amplitude 10
        // and the phase -0.927. A real root keeps the sign of its coefficient.
        const double a = root.im != 0.0 ? f * 2.0 * qor_utils::Abs(c) : f * c.re;
        // A zero term is skipped only after m and f have advanced, so the next term of the run
        // still gets its right power of t.
        if (a == 0.0)
            continue;
        if (firstWritten) {
            m_output.WriteNumber(a, false);
            firstWritten = false;
        } else {
            m_output.WriteText(a > 0.0 ? "      +" : "      -");
            m_output.WriteNumber(std::fabs(a), false);
        }
        if (m == 1)
            m_output.WriteText(" * t");
        else if (m > 1)
            m_output.WriteText(" * t^" + std::to_string(m));
        if (root.re != 0.0) {
            m_output.WriteText(" * exp(");
            m_output.WriteNumber(root.re, false);
            m_output.WriteText("*t)");
        }
        if (root.im != 0.0) {
            m_output.WriteText(" * cos(");
            m_output.WriteNumber(root.im, false);
            m_output.WriteText("*t");
            const double phi = std::atan2(c.im, c.re);
            if (phi != 0.0) {
                m_output.WriteText(phi > 0.0 ? " +" : " -");
                m_output.WriteNumber(std::fabs(phi), false);
            }
            m_output.WriteText(")");
        }
        m_output.WriteText("\n");
    }
    m_output.WriteText("\n");
}

// Poles with a zero real part have no time constant and are passed over; if no others exist the
// end is 3. Poles at -2 and -0.5 give 3 / 0.5 = 6. Growing terms count by their absolute rate.
void CResponseAnalysis::AutoTimeRange(const std::vector<RootList>& roots)
{
    m_start = 0.0;
    double least = std::numeric_limits<double>::infinity();
    for (const RootList& list : roots) {
        for (const Complex& p : list) {
            if (p.re != 0.0)
                least = std::min(least, std::fabs(p.re));
        }
    }
    m_end = 3.0 / (std::isinf(least) ? 1.0 : least);
}

void CResponseAnalysis::NumericTimeResponses(const SweepRange& range, int timeMode,
                                             const std::vector<ResponseRequest>& requests, const std::string& title)
{
    // Every request is expanded before the sweep, since the automatic range needs all the poles
    // and the points reuse the terms. The impulse vector is overwritten by each request and does
    // not enter the table.
    std::vector<std::vector<Complex>> coefficients(requests.size());
    std::vector<RootList> roots(requests.size());
    std::vector<double> impulse;
    for (std::size_t j = 0; j < requests.size(); ++j)
        TimeResponseOfFunction(requests[j], coefficients[j], roots[j], impulse);
    m_start = range.start;
    m_end = range.end;
    std::vector<double> values(requests.size(), 0.0);
    m_output.WriteResponseHeader(requests, m_tfc, title);
    if (timeMode == 0)
        AutoTimeRange(roots);
    // An automatic range replaces only the two ends; the number of points and the list remain the
    // caller's.
    const SweepRange used{m_start, m_end, range.count, range.values};
    const CSweepPoints points(used, false, timeMode == 2);
    const std::uint32_t count = points.Count();
    const int width = m_tfc.GetLineWidth();
    try {
        for (std::uint32_t i = 0; i < count; ++i) {
            const double t = points[i];
            for (std::size_t j = 0; j < requests.size(); ++j)
                values[j] = EvaluateTerms(t, coefficients[j], roots[j]);
            m_output.WriteResponsePoint(width, true, t, values);
            // The product is formed in double, so a large index cannot overflow it. Throwing
            // inside the try block lets the handler close the table before the interrupt goes on.
            if (m_communicator.ReportProgress(static_cast<int>(i * 100.0 / count), false))
                throw qor_utils::user_interrupt();
        }
    } catch (...) {
        m_output.WriteTableEnd(width, true, nullptr);
        throw;
    }
    m_output.WriteTableEnd(width, true, nullptr);
}

void CResponseAnalysis::AutoFrequencyRange(const std::vector<DesiredVariable>& desired)
{
    // Squared moduli are compared, so only two square roots are needed at the end. Roots at the
    // origin are skipped because they would pull the lower limit to 0. Moduli from 10 to 1000 give
    // about 0.318 to 3183 Hz.
    double least = std::numeric_limits<double>::infinity();
    double greatest = 0.0;
    for (const DesiredVariable& variable : desired) {
        const DbEntityEntry& entry = m_tfc.GetEntityEntryAt(variable.index);
        for (const RootList* list : {&entry.poles, &entry.zeros}) {
            for (const Complex& root : *list) {
                const double squared = root.re * root.re + root.im * root.im;
                if (squared == 0.0)
                    continue;
                least = std::min(least, squared);
                greatest = std::max(greatest, squared);
            }
        }
    }
    // No root away from the origin offers a scale, so a fixed range of two decades around 1 is
    // used.
    if (greatest == 0.0) {
        m_start = 0.1;
        m_end = 10.0;
    } else {
        m_start = std::sqrt(least) * kLowestFactor;
        m_end = std::sqrt(greatest) * kHighestFactor;
    }
}

void CResponseAnalysis::FrequencyResponseOfFunction(const SweepRange& range, int frequencyMode,
                                                    const std::vector<DesiredVariable>& desired,
                                                    const std::string& title)
{
    m_start = range.start;
    m_end = range.end;
    if (frequencyMode == 0 || frequencyMode == 1)
        AutoFrequencyRange(desired);
    std::vector<double> values(desired.size(), 0.0);
    std::vector<double> previous(desired.size(), 0.0);
    const SweepRange used{m_start, m_end, range.count, range.values};
    const bool linear = frequencyMode == 1 || frequencyMode == 3;
    // The check and the construction of the points come before the heading, so an exception from
    // either leaves no table open. A list of points needs no check of the ends.
    if (!linear && frequencyMode != 4)
        CheckLogarithmicRange(m_start, m_end);
    const CSweepPoints points(used, !linear, frequencyMode == 4);
    const std::uint32_t count = points.Count();
    const int width = m_tfc.GetLineWidth();
    m_output.WriteTableHeading(m_tfc, desired, true, false, title);
    try {
        for (std::uint32_t i = 0; i < count; ++i) {
            const double f = points[i];
            for (std::size_t j = 0; j < desired.size(); ++j) {
                Complex h;
                double delay = 0.0;
                double slope = 0.0;
                EvaluateFunctionAt(m_tfc.GetEntityEntryAt(desired[j].index), kTwoPi * f, h, delay, slope);
                // Each column passes its own last value to the next conversion, starting from 0,
                // so the points must be evaluated in sweep order.
                values[j] = ComplexToQuantity(h, delay, slope, desired[j].kind, previous[j]);
                previous[j] = values[j];
            }
            m_output.WriteResponsePoint(width, true, f, values);
            if (m_communicator.ReportProgress(static_cast<int>(i * 100.0 / count), false))
                throw qor_utils::user_interrupt();
        }
    } catch (...) {
        m_output.WriteTableEnd(width, true, nullptr);
        throw;
    }
    m_output.WriteTableEnd(width, true, nullptr);
}

// Each root contributes a factor a + jb with a = -re and b = omega - im. The derivative of its
// phase by omega is a/d and that of its log modulus b/d, with d = a^2 + b^2; zeros and poles enter
// with opposite signs.
void CResponseAnalysis::EvaluateFunctionAt(const DbEntityEntry& entry, double omega, Complex& value, double& delay,
                                           double& slope)
{
    // The product is kept in BigReal parts, whose separate exponent lets partial products go
    // beyond a double's range before the final conversion.
    BigComplex product(entry.gain, BigReal(0.0, 0));
    delay = 0.0;
    slope = 0.0;
    for (const Complex& z : entry.zeros) {
        const double a = -z.re;
        const double b = omega - z.im;
        // The floor protects only the divisions. The product below takes a and b themselves, so
        // the value is exactly 0 on a zero.
        const double d = std::max(a * a + b * b, kLeastZeroDistance);
        delay -= a / d;
        slope += b / d;
        product = product.Mul(BigComplex(BigReal(a, 0), BigReal(b, 0)));
    }
    bool onPole = false;
    for (const Complex& p : entry.poles) {
        const double a = -p.re;
        const double b = omega - p.im;
        const double d = a * a + b * b;
        // A pole at the evaluated point: the modulus is infinite and its
        // factor is left out of the other quantities.
        if (d == 0.0) {
            onPole = true;
            continue;
        }
        delay += a / d;
        slope -= b / d;
        // Dividing by a + jb is multiplying by (a - jb)/d. A pole at -1 with omega = 1 has d = 2:
        // the factor is 0.5 - 0.5j, the delay grows by 0.5 and the slope falls by 0.5.
        product = product.Mul(BigComplex(BigReal(a / d, 0), BigReal(-b / d, 0)));
    }
    // The sum so far is per radian per second; the factor converts it to per hertz. The delay is
    // already in seconds.
    slope *= kTwoPi;
    value = Complex(product.Real().ToDouble(), product.Imag().ToDouble());
    if (onPole)
        value = Complex(std::numeric_limits<double>::infinity(), 0.0);
}

}  // namespace qor_solver
