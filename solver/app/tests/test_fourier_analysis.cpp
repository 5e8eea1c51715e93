/*
 * Checks the Fourier analysis at two levels. The first tests call the analysis functions directly
 * on samples computed from known harmonics, so each expected number has a closed form. The later
 * ones run complete problem texts containing FOUR commands through the solver and search the
 * listing it leaves. There, a test first finds the position of a heading or table, then reads
 * labelled rows from that position on, because the same labels recur in later tables.
 */
#include "solver/app/FourierAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"
#include "solver/core/SolverMessages.h"
#include "utils/tests/TempFolderTest.h"

using namespace qor_solver;

namespace {

constexpr double Pi = 3.14159265358979323846;

// One period of M samples of a0 + sum of a_k cos(2 pi k i / M + phi_k).
std::vector<double> Period(int m, double a0, const std::vector<std::pair<int, double>>& harmonics, double phase = 0.0)
{
    // The samples cover i = 0 to m - 1, so the point that would repeat the first is left out. The
    // phase is added unscaled to every harmonic; -Pi / 2 turns a lone cosine into a sine.
    std::vector<double> samples(static_cast<std::size_t>(m), a0);
    for (int i = 0; i < m; ++i)
        for (const auto& [k, amplitude] : harmonics)
            samples[static_cast<std::size_t>(i)] += amplitude * std::cos(2 * Pi * k * i / m + phase);
    return samples;
}

}  // namespace

TEST(FourierAnalysis, SampleCountIsThePowerOfTwoForThePointsAndHarmonics)
{
    struct Row {
        int points, harmonics, expected;
    };
    // The count covers both points - 1 intervals and twice the harmonics, rounded up to a power of
    // two and at least 4. So 129 points give 128 but 130 give 256, and 100 harmonics need 200,
    // hence 256. Zero points means 128, while -5 leaves the harmonics to decide: 20 becomes 32.
    const std::vector<Row> rows = {
        {0, 10, 128}, {128, 10, 128}, {128, 100, 256}, {129, 10, 128}, {130, 10, 256},
        {64, 64, 128}, {-5, 10, 32},  {0, 0, 128},     {2, 1, 4},      {1, 0, 4},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FourierSampleCount(row.points, row.harmonics), row.expected) << row.points << ", " << row.harmonics;
}

TEST(FourierAnalysis, OnlyExistingHarmonicsAreListed)
{
    struct Row {
        int harmonics, samples, expected;
    };
    // With N samples the highest harmonic listed is N / 2 - 1, so 128 samples stop at 63 and 4
    // samples at 1. A negative request lists none.
    const std::vector<Row> rows = {{10, 128, 10}, {63, 128, 63}, {64, 128, 63}, {100, 128, 63},
                                   {8, 16, 7},    {-1, 128, 0},  {5, 4, 1}};
    for (const Row& row : rows)
        EXPECT_EQ(ListedHarmonicCount(row.harmonics, row.samples), row.expected) << row.harmonics;
}

TEST(FourierAnalysis, DistortionNeedsAFundamental)
{
    struct Row {
        const char* what;
        std::vector<double> samples;
        bool defined;
        double distortion;
    };
    // Distortion is relative to all harmonics together, not to the fundamental: amplitudes 1 and
    // 0.5 give sqrt(0.25 / 1.25) = sqrt(0.2), about 44.7%. A constant counts as defined with zero
    // distortion, whereas harmonics without a fundamental leave it undefined, even when rounding
    // leaves 1e-13 of one.
    const std::vector<Row> rows = {
        {"sine", Period(128, 0.0, {{1, 1.0}}, -Pi / 2), true, 0.0},
        {"third harmonic", Period(16, 0.0, {{1, 1.0}, {3, 0.5}}), true, 100.0 * std::sqrt(0.2)},
        {"constant", Period(64, 3.0, {}), true, 0.0},
        // Rounding-sized wiggles on a constant are no distortion.
        {"noisy constant", Period(64, 5.0, {{1, 1e-12}, {3, 1e-12}}), true, 0.0},
        {"second harmonic only", Period(64, 0.0, {{2, 1.0}}), false, 0.0},
        {"vanishing fundamental", Period(64, 1.0, {{1, 1e-13}, {2, 0.5}}), false, 0.0},
    };
    for (const Row& row : rows) {
        const FourierSpectrum spectrum = AnalysePeriod(row.samples);
        EXPECT_EQ(spectrum.distortionDefined, row.defined) << row.what;
        if (row.defined) {
            EXPECT_NEAR(spectrum.distortion, row.distortion, 1e-9) << row.what;
        }
    }
    // The total is an effective value and so loses the sign, while harmonic 0 keeps the mean's
    // sign.
    const FourierSpectrum constant = AnalysePeriod(Period(64, -3.0, {}));
    EXPECT_NEAR(constant.total, 3.0, 1e-12);
    EXPECT_NEAR(constant.harmonics[0].re, -3.0, 1e-12);
}

TEST(FourierAnalysis, SummaryLine)
{
    // Nothing sets distortionDefined before the first two checks, so they also rely on it being
    // true by default.
    FourierSpectrum spectrum;
    spectrum.distortion = 12.3456789;
    spectrum.total = std::sqrt(0.5);
    EXPECT_EQ(FourierSummaryTail(spectrum), ", Distortion = 12.35%, Total Effective = 0.707107\n\n");
    spectrum.distortion = 0.0;
    EXPECT_EQ(FourierSummaryTail(spectrum), ", Distortion = 0%, Total Effective = 0.707107\n\n");
    // The distortion is still 0 here: the flag alone selects the word "undefined".
    spectrum.distortionDefined = false;
    EXPECT_EQ(FourierSummaryTail(spectrum), ", Distortion = undefined, Total Effective = 0.707107\n\n");
}

namespace {

// A 1 kHz sine of amplitude 1 through an RC filter (time constant 10 us).
const std::string kFilteredSine = R"(*:Filtered sine
*SYSTEM;
E1 in = SIN(2 * 3.14159265358979 * 1k * time);
R1 in, out = 1k;
C1 out = 10n;
*TR;
TR 0 5m;
PRINT (2) V.in, V.C1;
RUN;
)";

class FourierProgram : public solver_run::SolverRunTest {
protected:
    // The numbers on the listing's line that starts with the label ("1.").
    static std::vector<double> Row(const std::string& text, const std::string& label, std::size_t from = 0)
    {
        // substr throws if the offset lies past the end, so callers assert that their find
        // succeeded before passing its result.
        std::istringstream lines(text.substr(from));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string first;
            // The whole first word must match, so "1." does not pick up a row labelled "11.".
            // Blank lines fail the extraction and are skipped.
            if (!(words >> first) || first != label)
                continue;
            std::vector<double> numbers;
            for (std::string word; words >> word;)
                numbers.push_back(std::strtod(word.c_str(), nullptr));
            return numbers;
        }
        // An empty result means no such row, which tests use to prove a harmonic is not listed.
        return {};
    }
};

}  // namespace

TEST_F(FourierProgram, SineThroughAFilterHasOneHarmonic)
{
    ASSERT_NE(Solve(kFilteredSine + "FOUR 1m, 5;\nRUN MAX = 20000;\n*END;\n"), -1);
    const std::size_t at = listing.find("#  Fourier analysis of in:\n\n  X ...    Order\n  1 ...    Amplitude\n"
                                        "  2 ...    Effective\n  3 ...    Phase\n\n");
    ASSERT_NE(at, std::string::npos) << listing;
    EXPECT_NE(listing.find("#  Fourier analysis of V.C1:", at), std::string::npos);

    const std::vector<double> fundamental = Row(listing, "1.", at);
    // The columns are amplitude, effective value and phase. A unit sine is cos(x - 90 degrees),
    // hence 1, 1 / sqrt(2) and -90.
    ASSERT_EQ(fundamental.size(), 3u) << listing;
    EXPECT_NEAR(fundamental[0], 1.0, 1e-5);
    EXPECT_NEAR(fundamental[1], 0.707107, 1e-5);
    EXPECT_NEAR(fundamental[2], -90.0, 1e-2);
    EXPECT_EQ(Row(listing, "5.", at).size(), 3u);
    EXPECT_TRUE(Row(listing, "6.", at).empty());
    EXPECT_NEAR(Row(listing, "2.", at)[0], 0.0, 1e-6);

    const std::size_t summary = listing.find("Steady-state component =", at);
    ASSERT_NE(summary, std::string::npos);
    const std::string line = listing.substr(summary, listing.find('\n', summary) - summary);
    EXPECT_NE(line.find(", Total Effective = 0.707107"), std::string::npos) << line;
    const std::size_t distortion = line.find("Distortion = ");
    ASSERT_NE(distortion, std::string::npos) << line;
    // 13 is the length of "Distortion = "; strtod then stops at the percent sign.
    EXPECT_LT(std::strtod(line.c_str() + distortion + 13, nullptr), 1e-3) << line;
    // The waveform of the period: 129 points from 0 to the period.
    EXPECT_NE(listing.find("\n  1.000000e-003 "), std::string::npos);
}

TEST_F(FourierProgram, EdgeCasesOfTheCommand)
{
    // The 2 kHz sine completes two cycles in the 1 ms period, so it lands in harmonic 2 and the
    // fundamental is empty, which makes the distortion undefined.
    const std::string problem = R"(*:Edges
*SYSTEM;
E1 in = 2 + SIN(2 * 3.14159265358979 * 2k * time);
R1 in, out = 1k;
C1 out = 10n;
*TR;
TR 0 1m;
PRINT V.in;
RUN;
FOUR 1m, 8, 16;
RUN MAX = 20000;
FOUR 0;
RUN;
*END;
)";
    ASSERT_NE(Solve(problem), -1);
    // 16 points ask for 8 harmonics of 16 samples: 7 exist.
    EXPECT_EQ(Row(listing, "7.").size(), 3u) << listing;
    EXPECT_TRUE(Row(listing, "8.").empty());
    EXPECT_NE(listing.find(", Distortion = undefined, Total Effective = "), std::string::npos) << listing;
    EXPECT_NE(listing.find(GetSolverMessage(30)), std::string::npos);
}

TEST_F(FourierProgram, SynthesisRebuildsTheCurveFromTheHarmonics)
{
    ASSERT_NE(Solve(kFilteredSine + "FOUR 1m, 1, 16 SYNTH;\nRUN MAX = 20000;\n*END;\n"), -1);
    EXPECT_EQ(listing.find("Fourier analysis of"), std::string::npos);
    // After the waveform table, the rebuilt curve: sin at 17 points, the last repeating the first.
    const std::size_t waveform = listing.find("NP        17");
    ASSERT_NE(waveform, std::string::npos) << listing;
    // Sixteen intervals over 1 ms are 62.5 us each; these are points 0, 4, 8, 12 and 16.
    const std::vector<std::pair<std::string, double>> points = {
        {"0.000000e+000", 0.0}, {"2.500000e-004", 1.0}, {"5.000000e-004", 0.0}, {"7.500000e-004", -1.0},
        {"1.000000e-003", 0.0}};
    for (const auto& [x, value] : points) {
        const std::vector<double> row = Row(listing, x, waveform);
        ASSERT_EQ(row.size(), 2u) << x;
        EXPECT_NEAR(row[0], value, 1e-5) << x;
    }
    // Starting one character further keeps find from returning the first table's closing again.
    const std::size_t closing = listing.find("NP        17", waveform + 1);
    ASSERT_NE(closing, std::string::npos);
    EXPECT_NEAR(Row(listing, "MAX", waveform).at(0), 1.0, 1e-5);
}

TEST_F(FourierProgram, SaveThenLoadRestoresTheStateOfARun)
{
    ASSERT_NE(Solve(kFilteredSine + "FOUR 1m, 5;\nRUN;\nSAVE state;\n*END;\n"), -1);
    std::ifstream saved(Path("state.init"));
    std::string out;
    for (std::string line; std::getline(saved, line);)
        if (line.rfind("out ", 0) == 0)
            out = line.substr(20);
    ASSERT_FALSE(out.empty());
    const std::string loading = R"(*:Filtered sine
*SYSTEM;
E1 in = SIN(2 * 3.14159265358979 * 1k * time);
R1 in, out = 1k;
C1 out = 10n;
*TR;
LOAD state;
TR 0 1n;
PRINT (2) V.C1;
RUN;
*END;
)";
    ASSERT_NE(Solve(loading, "q"), -1);
    const std::vector<double> first = Row(listing, "0.000000e+000");
    ASSERT_EQ(first.size(), 1u) << listing;
    // A saved zero would prove nothing, since a run that ignored LOAD could also start from zero.
    EXPECT_NE(std::strtod(out.c_str(), nullptr), 0.0);
    EXPECT_NEAR(first[0], std::strtod(out.c_str(), nullptr), 1e-6);
}
