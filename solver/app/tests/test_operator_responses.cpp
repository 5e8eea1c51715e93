// Time and frequency responses of operator functions against closed forms.
// The functions' roots are set by hand on a built database's entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "solver/app/OperatorResponses.h"
#include "solver/app/RunController.h"
#include "solver/app/UserInterrupt.h"
#include "solver/core/tests/BuiltDatabase.h"

namespace qor_solver {
namespace {

using testing::BuiltDatabase;

// One RC circuit with two transfer functions gives two database entries: entry 0 is H and entry 1
// is G. Both have the same formula, but the tests overwrite their roots, so the circuit's own
// values do not enter the expected numbers.
const char* const kProblem =
    "*:responses\n*SYSTEM;\nE1 in = 1;\nR1 in, out = 1k;\nC1 out = 1u;\n"
    "*PZ;\nTRAN H = V.C1 / E1, G = V.C1 / E1;\nRUN;\n*END;\n";

// GoogleTest constructs this fixture anew for each test, so roots set by one test and the text it
// listed never reach the next.
class Responses : public ::testing::Test {
protected:
    Responses() : communicator(nullptr, &b.output, &b.db, nullptr), analysis(b.output, b.db, communicator) {}

    // Entry i becomes gain * prod(s - z) / prod(s - p), evaluated.
    void SetFunction(int i, RootList zeros, RootList poles, double gain)
    {
        // A reference, so the writes below land in the database that `analysis` was constructed
        // with.
        DbEntityEntry& entry = b.db.EntityEntries().at(static_cast<std::size_t>(i));
        entry.zeros = std::move(zeros);
        entry.poles = std::move(poles);
        // Callers may give the poles in any order, as the tests with conjugate pairs do; the zeros
        // are stored as given.
        SortRoots(entry.poles);
        entry.gain = BigReal(gain, 0);
        entry.state = 2;
    }

    std::vector<std::string> ListingLines()
    {
        // Blank lines are kept as empty strings, so a test can check where a block of terms ends.
        std::vector<std::string> lines;
        std::istringstream stream(b.Listing());
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        return lines;
    }

    // The order of the members matters: they are constructed from top to bottom, and
    // `communicator` takes pointers into `b`, while `analysis` takes references to both.
    BuiltDatabase b{kProblem};
    CCommunicator communicator;
    CResponseAnalysis analysis;
};

TEST_F(Responses, StepResponseOfSecondOrderFunctionMatchesItsClosedForm)
{
    ASSERT_TRUE(b.built) << b.Listing();
    // 2 / ((s + 1)(s + 2)) after a unit step: 1 - 2 e^-t + e^-2t
    SetFunction(0, {}, {{-1.0, 0.0}, {-2.0, 0.0}}, 2.0);
    std::vector<Complex> c;
    RootList r;
    std::vector<double> impulse;
    // The first index picks the function driven by the input, the second the one that supplies the
    // initial state, and -1 stands for none. As the third value, 59 gives the step response and 58
    // the impulse response.
    analysis.TimeResponseOfFunction({0, -1, 59, -1}, c, r, impulse);
    // With fewer zeros than poles the response has no Dirac part.
    EXPECT_TRUE(impulse.empty());
    for (double t : {0.0, 0.25, 1.0, 3.0, 10.0})
        EXPECT_NEAR(CResponseAnalysis::EvaluateTerms(t, c, r), 1.0 - 2.0 * std::exp(-t) + std::exp(-2.0 * t), 1e-12)
            << t;

    analysis.PrintSemisymbolicResponse({}, 0, {{0, -1, 59, -1}}, "run");
    const std::vector<std::string> lines = ListingLines();
    const auto first = std::find(lines.begin(), lines.end(), "y(t) =  1.000000e+000");
    ASSERT_NE(first, lines.end()) << b.Listing();
    ASSERT_GE(lines.end() - first, 4);
    // The constant must come first, but the two exponentials may follow in either order. They are
    // sorted before the comparison, which puts "+" ahead of "-" as in ASCII. The check above
    // guarantees that first[1] to first[3] exist.
    std::vector<std::string> rest(first + 1, first + 3);
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"      + 1.000000e+000 * exp(-2.000000e+000*t)",
                                              "      - 2.000000e+000 * exp(-1.000000e+000*t)"}));
    EXPECT_EQ(first[3], "");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Semisymbolic form of 'STEP.H (H=V.C1/E1)'"), lines.end());
}

TEST_F(Responses, SemisymbolicLayoutOfPairsRepeatedRootsAndImpulses)
{
    ASSERT_TRUE(b.built);
    struct Case {
        const char* name;
        RootList zeros;
        RootList poles;
        double gain;
        std::string expected;  // from "y(t) = " to the blank line after the terms
    };
    const std::vector<Case> cases = {
        // 1 / (s + 1): one exponential
        {"first order", {}, {{-1.0, 0.0}}, 1.0, "y(t) =  1.000000e+000 * exp(-1.000000e+000*t)\n\n"},
        // 1 / (s^2 + 2s + 5) = e^-t sin(2t) / 2: one cosine line with its phase
        {"conjugate pair", {}, {{-1.0, 2.0}, {-1.0, -2.0}}, 1.0,
         "y(t) =  5.000000e-001 * exp(-1.000000e+000*t) * cos( 2.000000e+000*t - 1.570796e+000)\n\n"},
        // 1 / (s + 1)^3 = t^2 e^-t / 2: the lower orders have no weight
        {"triple pole", {}, {{-1.0, 0.0}, {-1.0, 0.0}, {-1.0, 0.0}}, 1.0,
         "y(t) =  5.000000e-001 * t^2 * exp(-1.000000e+000*t)\n\n"},
        // (s + 2) / (s + 1)^2 = e^-t + t e^-t
        {"double pole", {{-2.0, 0.0}}, {{-1.0, 0.0}, {-1.0, 0.0}}, 1.0,
         "y(t) =  1.000000e+000 * exp(-1.000000e+000*t)\n      + 1.000000e+000 * t * exp(-1.000000e+000*t)\n\n"},
        // 2 (s + 3) / (s + 1) = 2 delta(t) + 4 e^-t: the impulse carries the gain
        {"impulse", {{-3.0, 0.0}}, {{-1.0, 0.0}}, 2.0,
         "  Response contains Dirac impulse or its derivative(s):\n      Order    Coeffitient\n"
         "        0  2.000000e+000\n\ny(t) =  4.000000e+000 * exp(-1.000000e+000*t)\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the listing makes the search below find this case's heading and not the one of
        // an earlier case.
        b.listing.str("");
        SetFunction(0, c.zeros, c.poles, c.gain);
        analysis.PrintSemisymbolicResponse({}, 0, {{0, -1, 58, -1}}, "run");
        const std::string listing = b.Listing();
        const std::string heading = "Semisymbolic form of 'H (H=V.C1/E1)'\n\n";
        const auto at = listing.find(heading);
        ASSERT_NE(at, std::string::npos) << listing;
        // The comparison runs to the end of the listing, so a term of zero weight or any text
        // after the blank line fails the case.
        EXPECT_EQ(listing.substr(at + heading.size()), c.expected);
    }
}

TEST_F(Responses, CascadeAddsTheResponseToTheInitialState)
{
    ASSERT_TRUE(b.built);
    SetFunction(0, {}, {{-1.0, 0.0}}, 1.0);
    SetFunction(1, {}, {{-3.0, 0.0}}, 2.0);
    std::vector<Complex> c;
    RootList r;
    std::vector<double> impulse;
    // STEP.H + G: (1 - e^-t) + 2 e^-3t
    analysis.TimeResponseOfFunction({0, 1, 59, -1}, c, r, impulse);
    for (double t : {0.0, 0.5, 2.0})
        EXPECT_NEAR(CResponseAnalysis::EvaluateTerms(t, c, r), 1.0 - std::exp(-t) + 2.0 * std::exp(-3.0 * t), 1e-12);
    // G alone: its impulse response
    analysis.TimeResponseOfFunction({-1, 1, 58, -1}, c, r, impulse);
    // The vectors still hold the terms of the first call, so this also checks that they are
    // replaced: appended terms would add about 0.73 to the expected 0.0996.
    EXPECT_NEAR(CResponseAnalysis::EvaluateTerms(1.0, c, r), 2.0 * std::exp(-3.0), 1e-12);
    // Causal: nothing before the input, where e^-3t would overflow far back.
    for (double t : {-1e-9, -1.0, -1e300})
        EXPECT_EQ(CResponseAnalysis::EvaluateTerms(t, c, r), 0.0) << t;
}

TEST_F(Responses, AutomaticRanges)
{
    ASSERT_TRUE(b.built);
    // The expected end is three time constants of the slowest decaying root: -1 gives 3, while -10
    // would give only 0.3. The root at 0 does not decay and must not stretch the range.
    analysis.AutoTimeRange({{{-1.0, 0.0}}, {{-10.0, 0.0}, {0.0, 0.0}}});
    EXPECT_EQ(analysis.GetStart(), 0.0);
    EXPECT_DOUBLE_EQ(analysis.GetEnd(), 3.0);
    analysis.AutoTimeRange({{{0.0, 0.0}}});
    EXPECT_DOUBLE_EQ(analysis.GetEnd(), 3.0);

    const double pi = std::acos(-1.0);
    // The pole lies at 10 Hz, and the expected range runs from a fifth of that to twenty times it,
    // 2 to 200 Hz. The zero at the origin has no frequency to contribute.
    SetFunction(0, {{0.0, 0.0}}, {{-2.0 * pi * 10.0, 0.0}}, 1.0);
    analysis.AutoFrequencyRange({{ikOperatorFunction + 2, 0, {}, 0, UnsetValue}});
    EXPECT_NEAR(analysis.GetStart(), 2.0, 1e-12);
    EXPECT_NEAR(analysis.GetEnd(), 200.0, 1e-9);
    // Without any root away from the origin there is nothing to scale by, and the range is 0.1 to
    // 10.
    SetFunction(0, {{0.0, 0.0}}, {}, 1.0);
    analysis.AutoFrequencyRange({{ikOperatorFunction + 2, 0, {}, 0, UnsetValue}});
    EXPECT_EQ(analysis.GetStart(), 0.1);
    EXPECT_EQ(analysis.GetEnd(), 10.0);
}

TEST_F(Responses, FunctionValuesOnTheImaginaryAxis)
{
    ASSERT_TRUE(b.built);
    SetFunction(0, {}, {{-1.0, 0.0}}, 1.0);
    // SetFunction changes this entry in place, so the reference sees each new set of roots below.
    const DbEntityEntry& entry = b.db.EntityEntries()[0];
    Complex h;
    double delay = 0.0;
    double slope = 0.0;
    // 1 / (j + 1): modulus 1/sqrt 2, group delay 1/2 s
    CResponseAnalysis::EvaluateFunctionAt(entry, 1.0, h, delay, slope);
    EXPECT_NEAR(h.re, 0.5, 1e-15);
    EXPECT_NEAR(h.im, -0.5, 1e-15);
    EXPECT_NEAR(delay, 0.5, 1e-15);
    // The slope is the phase derivative per hertz, minus 2 pi times the delay, whereas the
    // frequency argument is angular: 1.0 means s = j.
    EXPECT_NEAR(slope, -0.5 * 6.28318530718, 1e-12);
    // An integrator at frequency 0 and an undamped pair at its own
    // frequency: an infinite modulus, never a hang.
    SetFunction(0, {}, {{0.0, 0.0}}, 1.0);
    CResponseAnalysis::EvaluateFunctionAt(entry, 0.0, h, delay, slope);
    EXPECT_TRUE(std::isinf(h.re));
    SetFunction(0, {}, {{0.0, -3.0}, {0.0, 3.0}}, 9.0);
    // s = 3j falls exactly on a pole with zero real part. Its share of the group delay would be
    // 0/0 there, hence the check that the delay stays finite.
    CResponseAnalysis::EvaluateFunctionAt(entry, 3.0, h, delay, slope);
    EXPECT_TRUE(std::isinf(h.re));
    EXPECT_TRUE(std::isfinite(delay));
}

TEST_F(Responses, FrequencyTableOfLowPassAtItsCorner)
{
    ASSERT_TRUE(b.built);
    const double pi = std::acos(-1.0);
    SetFunction(0, {}, {{-1000.0, 0.0}}, 1000.0);
    const double corner = 1000.0 / (2.0 * pi);
    // MOD, DB, DEG and DEL at the corner frequency, from a one-point list
    std::vector<DesiredVariable> desired;
    for (int kind : {10, 11, 13, 16})
        desired.push_back({kind, 0, {}, 0, UnsetValue});
    // The explicit list supplies the frequency, in hertz, though start, end and count are all 0.
    analysis.FrequencyResponseOfFunction({0.0, 0.0, 0, {corner}}, 4, desired, "fre");
    const std::vector<std::string> lines = ListingLines();
    const auto row = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& line) { return line.rfind("  1.591549e+002", 0) == 0; });
    ASSERT_NE(row, lines.end()) << b.Listing();
    // At the corner H = 1 / (1 + j): modulus 0.7071, -3.01 dB, a phase of -45 degrees listed as
    // 315, and a delay of half the 1 ms time constant.
    EXPECT_EQ(*row, "  1.591549e+002  7.071068e-001 -3.010300e+000  3.150000e+002  5.000000e-004");
}

TEST_F(Responses, DegenerateRangesListNothingOrOnePoint)
{
    ASSERT_TRUE(b.built);
    SetFunction(0, {}, {{-1.0, 0.0}}, 1.0);
    const std::vector<DesiredVariable> desired{{10, 0, {}, 0, UnsetValue}};
    // A single point has no interval to divide by, so the start is listed: at 1 Hz the modulus is
    // 1 / sqrt(1 + (2 pi)^2) = 0.1572.
    analysis.FrequencyResponseOfFunction({1.0, 10.0, 1, {}}, 2, desired, "one");
    analysis.FrequencyResponseOfFunction({1.0, 10.0, 0, {}}, 3, desired, "none");
    // The only point is t = 0, where e^-t is 1.
    analysis.NumericTimeResponses({0.0, 1.0, 1, {}}, 1, {{0, -1, 58, -1}}, "time");
    const std::string listing = b.Listing();
    EXPECT_NE(listing.find("  1.000000e+000  1.571767e-001\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("  0.000000e+000  1.000000e+000\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("nan"), std::string::npos) << listing;
}

// A communicator whose progress report asks to stop.
class StoppingCommunicator : public CCommunicator {
public:
    using CCommunicator::CCommunicator;
    // Each report asks for a stop, so an analysis gives up at the first one it makes.
    bool ReportProgress(int, bool) override { return true; }
};

TEST_F(Responses, InterruptClosesTheTable)
{
    ASSERT_TRUE(b.built);
    SetFunction(0, {}, {{-1.0, 0.0}}, 1.0);
    StoppingCommunicator stopping(nullptr, &b.output, &b.db, nullptr);
    // A second analysis on the fixture's database and output: SetFunction and Listing serve it
    // too, and only the communicator differs.
    CResponseAnalysis stopped(b.output, b.db, stopping);
    EXPECT_THROW(stopped.FrequencyResponseOfFunction({1.0, 10.0, 5, {}}, 2, {{10, 0, {}, 0, UnsetValue}}, "t"),
                 qor_utils::user_interrupt);
    std::string listing = b.Listing();
    // The closing part of the table must be written before the exception leaves the call.
    EXPECT_NE(listing.find("MAX"), std::string::npos) << listing;
    // Later searches start here; otherwise the MAX of the frequency table would satisfy the check
    // meant for the time table.
    const std::size_t frequencyEnd = listing.size();
    // Five points from 0 to 1 lie 1 / (5 - 1) = 0.25 apart.
    EXPECT_THROW(stopped.NumericTimeResponses({0.0, 1.0, 5, {}}, 1, {{0, -1, 58, -1}}, "time"),
                 qor_utils::user_interrupt);
    listing = b.Listing();
    EXPECT_NE(listing.find("MAX", frequencyEnd), std::string::npos) << listing;
    // The first point is listed, the second (t = 0.25) is not.
    EXPECT_EQ(listing.find("2.500000e-001", frequencyEnd), std::string::npos) << listing;
}

}  // namespace
}  // namespace qor_solver
