#include "solver/app/FourierAnalysis.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "solver/app/NonlinearAnalysis.h"
#include "solver/app/RunController.h"
#include "solver/app/SolverOptions.h"
#include "solver/core/FourierTransform.h"
#include "solver/core/MathError.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/SolverMessages.h"
#include "utils/StringUtils.h"

namespace qor_solver {

namespace {

using Complex = qor_utils::tcomplex<double>;

constexpr int PeriodMessage = 30;
constexpr int TitleMessage = 48;
constexpr int OrderMessage = 49;
constexpr int AmplitudeMessage = 50;
constexpr int EffectiveMessage = 51;
constexpr int PhaseMessage = 52;
constexpr int SteadyStateMessage = 53;
constexpr int DistortionMessage = 54;
constexpr int TotalMessage = 55;

constexpr double DegreesPerRadian = 57.29577951307855;
// Below this fraction of the waveform's largest component a harmonic is
// rounding and integration noise, not signal.
constexpr double NegligibleFraction = 1e-9;

// The first M samples of column v of c columns.
std::vector<double> Column(const std::vector<double>& samples, int columns, int v, int m)
{
    std::vector<double> column(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i)
        column[static_cast<std::size_t>(i)] = samples[static_cast<std::size_t>(i) * columns + v];
    return column;
}

std::string SpectrumHeading(const std::string& name)
{
    return "\n#  " + FillMessage(TitleMessage, name) + ":\n\n  X ...    " + GetSolverMessage(OrderMessage) +
           "\n  1 ...    " + GetSolverMessage(AmplitudeMessage) + "\n  2 ...    " + GetSolverMessage(EffectiveMessage) +
           "\n  3 ...    " + GetSolverMessage(PhaseMessage) + "\n\n";
}

void WriteSpectrum(COutput& output, const std::string& name, const FourierSpectrum& spectrum, int harmonics)
{
    output.WriteText(SpectrumHeading(name));
    for (const char* column : {"X", "1", "2", "3"})
        output.WriteCentered(column);
    output.WriteText("\n");
    const double steady = spectrum.harmonics[0].re;
    output.WriteCentered("0.");
    output.WriteNumber(steady, true);
    output.WriteNumber(steady, true);
    output.WriteNumber(0.0, true);
    output.WriteText("\n");
    for (int k = 1; k <= harmonics; ++k) {
        const Complex& harmonic = spectrum.harmonics[static_cast<std::size_t>(k)];
        output.WriteCentered(std::to_string(k) + ".");
        output.WriteNumber(harmonic.re, true);
        output.WriteNumber(harmonic.re * (1.0 / std::sqrt(2.0)), true);
        output.WriteNumber(harmonic.im * DegreesPerRadian, true);
        output.WriteText("\n");
    }
    output.WriteText("#\n" + GetSolverMessage(SteadyStateMessage) + " =");
    output.WriteNumber(steady, true);
    output.WriteText(FourierSummaryTail(spectrum));
}

}  // namespace

int FourierSampleCount(int pointCount, int harmonics)
{
    long long n = pointCount == 0 ? 128 : pointCount;
    if (n < 2LL * harmonics)
        n = 2LL * harmonics;
    int m = 1 << 30;
    for (int e = 0; e <= 30; ++e)
        if ((1LL << e) >= n - 1) {
            m = 1 << e;
            break;
        }
    return std::max(m, 4);
}

int ListedHarmonicCount(int harmonics, int samples) { return std::clamp(harmonics, 0, samples / 2 - 1); }

FourierSpectrum AnalysePeriod(const std::vector<double>& samples)
{
    FourierSpectrum spectrum;
    std::vector<Complex> work;
    FastFourierTransform(work, samples, spectrum.harmonics, spectrum.distortion, spectrum.total);
    double largest = std::abs(spectrum.harmonics[0].re);
    double higher = 0.0;
    for (std::size_t k = 1; k < spectrum.harmonics.size(); ++k) {
        largest = std::max(largest, spectrum.harmonics[k].re);
        if (k >= 2)
            higher += spectrum.harmonics[k].re * spectrum.harmonics[k].re;
    }
    const double noise = NegligibleFraction * largest;
    const double fundamental = spectrum.harmonics.size() > 1 ? spectrum.harmonics[1].re : 0.0;
    if (fundamental <= noise) {
        // Without a fundamental the ratio is noise over noise (a constant
        // waveform has no distortion) or undefined (the waveform alternates
        // at other harmonics only).
        spectrum.distortionDefined = std::sqrt(higher) <= noise;
        spectrum.distortion = 0.0;
    }
    return spectrum;
}

std::string FourierSummaryTail(const FourierSpectrum& spectrum)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << ", " << GetSolverMessage(DistortionMessage) << " = ";
    if (spectrum.distortionDefined) {
        text.precision(4);
        text << spectrum.distortion << '%';
    } else {
        text << "undefined";
    }
    text << ", " << GetSolverMessage(TotalMessage) << " = " << utils::ToString(spectrum.total) << "\n\n";
    return text.str();
}

void CCommunicator::RunFourier(const std::string& title)
{
    INonlinearInterface& nonlinear = *m_database;
    IHeaderInterface& header = nonlinear;
    IntegrationStatistics& statistics = m_database->GetIntegrationStatistics();
    CNonlinearAnalysis analysis(m_output, &nonlinear, this, &statistics, m_options->debug);
    RunState& run = m_run;
    const double period = run.period;
    if (!(period > 0.0)) {
        m_output->WriteMessage(PeriodMessage);
        return;
    }
    if (run.harmonics > MaxFourierHarmonics || run.fourierPointCount > MaxFourierSamples)
        throw math_error("A Fourier analysis takes at most " + std::to_string(MaxFourierHarmonics) +
                         " harmonics and " + std::to_string(MaxFourierSamples) + " points, not " +
                         std::to_string(run.harmonics) + " harmonics and " + std::to_string(run.fourierPointCount) +
                         " points");
    const int m = FourierSampleCount(run.fourierPointCount, run.harmonics);
    const int harmonics = ListedHarmonicCount(run.harmonics, m);
    const int columns = static_cast<int>(run.desired.size());
    CheckTable(int64_t{m} + 1, columns);

    std::vector<double> samples;
    m_output->BeginResponseTable(&samples, run.end, period / m, columns, true);
    run.heldValues.clear();
    if (!analysis.Integrate(run.end, run.end + period, m + 1, true, false, run.desired))
        return;

    // A STOP event can end the period early: the rows gathered are listed,
    // but a part of a period has no spectrum.
    const int rows = columns == 0 ? m + 1 : std::min<int>(m + 1, static_cast<int>(samples.size()) / columns);
    samples.resize(static_cast<std::size_t>(rows) * columns);
    const int width = header.GetLineWidth();
    m_output->WriteTableHeading(header, run.desired, true, false, title);
    m_output->WriteResponseTable(width, samples, 0.0, period * (rows - 1) / m, rows, false, true);
    m_output->WriteTableEnd(width, true, &statistics);
    if (rows < m)
        return;

    if (run.synthesis) {
        m_output->BeginResponseTable(nullptr, 0.0, 0.0, columns, true);
        // The closing ranges are those of the rebuilt curve, not of the waveform.
        m_output->InitColumnRanges(columns);
        std::vector<double> rebuilt(static_cast<std::size_t>(m) * columns);
        for (int v = 0; v < columns; ++v) {
            const FourierSpectrum spectrum = AnalysePeriod(Column(samples, columns, v, m));
            const std::vector<double> values = RebuildPeriod(spectrum.harmonics, harmonics, m);
            for (int i = 0; i < m; ++i)
                rebuilt[static_cast<std::size_t>(i) * columns + v] = values[static_cast<std::size_t>(i)];
        }
        const auto point = [&](int i) {
            return std::vector<double>(rebuilt.begin() + static_cast<std::ptrdiff_t>(i) * columns,
                                       rebuilt.begin() + static_cast<std::ptrdiff_t>(i + 1) * columns);
        };
        for (int i = 0; i < m; ++i) {
            const double t = i * period / m;
            if (t >= 0.0 && t < period)
                m_output->WriteResponsePoint(width, true, t, point(i));
        }
        m_output->WriteResponsePoint(width, true, period, point(0));
        return;
    }

    for (int v = 0; v < columns; ++v) {
        const DesiredVariable& variable = run.desired[static_cast<std::size_t>(v)];
        const FourierSpectrum spectrum = AnalysePeriod(Column(samples, columns, v, m));
        WriteSpectrum(*m_output, header.GetReferenceName({variable.kind, variable.index}), spectrum, harmonics);
    }
}

}  // namespace qor_solver
