#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "solver/core/tests/HandBuiltDatabase.h"

using namespace qor_solver;
using qor_solver::testing::HandBuiltDatabase;

namespace {

struct DelayCircuit {
    HandBuiltDatabase h;
    int input = h.Variable();
    int output = h.Variable(UsageDriven);
    int delayParameter = h.Parameter(0.5);
    int defaultParameter = h.Parameter(-3.0);

    DelayCircuit()
    {
        DbDelay delay;
        delay.input = input;
        delay.output = output;
        delay.outputParameter = h.Parameter(0.0);
        delay.delayParameter = delayParameter;
        delay.defaultParameter = defaultParameter;
        h.db.Delays().push_back(delay);
    }

    // Accepts a time point with the input at that time; atBreak: a step
    // landed there, and the input may jump after it.
    void Accept(double time, double inputValue, bool atBreak = false)
    {
        h.db.TimeRef() = time;
        h.db.SolvedVariables()[static_cast<std::size_t>(input)].value = inputValue;
        h.db.AdvanceDelayBlocks(0.0, atBreak);
    }

    double At(double time, double delay)
    {
        h.db.TimeRef() = time;
        h.db.Parameters()[static_cast<std::size_t>(delayParameter)].value = delay;
        return h.db.DelayValue(h.db.Delays()[0]);
    }
};

struct HoldCircuit {
    HandBuiltDatabase h;
    int input = h.Variable();
    int output = h.Variable(UsageDriven);

    HoldCircuit(double period, double shift)
    {
        DbSampleHold block;
        block.input = input;
        block.output = output;
        block.weightParameter = h.Parameter(0.0);
        block.heldParameter = block.heldParameter0 = h.Parameter(0.0);
        block.period = period;
        block.shift = shift;
        h.db.SampleHolds().push_back(block);
    }

    const DbSampleHold& Block() { return h.db.SampleHolds()[0]; }
    double Weight() { return h.db.Parameters()[static_cast<std::size_t>(Block().weightParameter)].value; }
    double Held() { return h.db.Parameters()[static_cast<std::size_t>(Block().heldParameter)].value; }

    // One accepted step of a transient run with the input f(t) = 3t + 1: the
    // output solves y = w·u + h.
    double Step(double time)
    {
        h.db.TimeRef() = time;
        auto& solved = h.db.SolvedVariables();
        solved[static_cast<std::size_t>(input)].value = 3.0 * time + 1.0;
        h.db.DelayedValue(0.0);
        const double y = Weight() * solved[static_cast<std::size_t>(input)].value + Held();
        solved[static_cast<std::size_t>(output)].value = y;
        h.db.AdvanceDelayBlocks(0.0, false);
        return y;
    }

    void Start()
    {
        h.db.TimeRef() = 0.0;
        h.db.SolvedVariables()[static_cast<std::size_t>(input)].value = 1.0;
        h.db.ResetDelayBlocks();
    }
};

}  // namespace

TEST(DelayBlocks, ResetWritesTheDefaultIntoOutputAndParameter)
{
    DelayCircuit c;
    c.h.db.ResetDelayBlocks();
    EXPECT_EQ(c.h.db.SolvedVariables()[static_cast<std::size_t>(c.output)].value, -3.0);
    EXPECT_EQ(c.h.db.Parameters()[static_cast<std::size_t>(c.h.db.Delays()[0].outputParameter)].value, -3.0);
    EXPECT_TRUE(c.h.db.GetTimeHistory().empty());
}

TEST(DelayBlocks, DelayedValuesOverATimeHistory)
{
    DelayCircuit c;
    c.h.db.ResetDelayBlocks();
    EXPECT_EQ(c.At(0.0, 0.5), -3.0);  // nothing accepted yet
    c.Accept(0.0, 10.0);
    c.Accept(1.0, 20.0);
    c.Accept(2.0, 40.0);
    EXPECT_EQ(c.h.db.GetTimeHistory(), (std::vector<double>{0.0, 1.0, 2.0}));
    EXPECT_EQ(c.h.db.Delays()[0].history, (std::vector<double>{10.0, 20.0, 40.0}));
    struct Case {
        double time, delay, expected;
    };
    const Case cases[] = {
        {0.25, 0.5, -3.0},  // before the first entry: the default
        {1.5, 0.5, 20.0},   // exactly on an entry
        {1.75, 0.5, 25.0},  // interpolated
        {2.25, 0.5, 35.0},
        {2.0, 0.0, 40.0},   // delay 0 at the last entry: the last input
        {9.0, 0.5, 40.0},   // after the last entry
    };
    for (const Case& x : cases)
        EXPECT_EQ(c.At(x.time, x.delay), x.expected) << x.time << " " << x.delay;
}

// The input jumps after a break: a step landing one delay later ends with
// the value from before, though t - delay rounds a unit of the last place
// past the break (0.2 less a guard, plus 0.05 and less it again); it read
// the line from after the jump there, 4.95 for 2, and a sampled loop's
// plant took each new drive a step early. Well past the break the line
// after the jump holds, and just before it the line before.
TEST(DelayBlocks, StepLandingOnADelayedBreakReadsTheValueBeforeTheJump)
{
    DelayCircuit c;
    c.h.db.ResetDelayBlocks();
    const double instant = 0.19999999999999821;
    c.Accept(instant - 0.01, 1.9);
    c.Accept(instant, 2.0, true);
    c.Accept(instant + 0.01, 5.0);
    c.Accept(instant + 0.02, 5.1);
    ASSERT_GT((instant + 0.05) - 0.05, instant);
    struct Case {
        double time, expected;
    };
    const Case cases[] = {
        {instant + 0.05, 2.0},
        {instant + 0.049, 1.99},
        {instant + 0.055, 4.95},
    };
    for (const Case& x : cases)
        EXPECT_NEAR(c.At(x.time, 0.05), x.expected, 1e-9) << x.time;
}

TEST(DelayBlocks, TwoPointsAtOneTimeDoNotDivideByZero)
{
    DelayCircuit c;
    c.h.db.ResetDelayBlocks();
    c.Accept(0.0, 10.0);
    c.Accept(0.5, 15.0);
    c.Accept(1.0, 20.0);
    c.Accept(1.0, 30.0);
    c.Accept(2.0, 40.0);
    const double value = c.At(1.5, 0.5);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_EQ(value, 30.0);
}

TEST(SampleHold, OutputsTheInputAtTheLatestSamplingInstant)
{
    struct Case {
        const char* name;
        double period, shift, step;
        std::vector<double> outputs;  // at step, 2·step, ...
    };
    // f(t) = 3t + 1, held at 0.5, 1.0, 1.5, ... and at 0.25, 1.25, ...
    const Case cases[] = {
        {"shift 0 samples at p, 2p, ...", 0.5, 0.0, 0.25, {1.0, 2.5, 2.5, 4.0, 4.0, 5.5, 5.5, 7.0}},
        {"shift q samples at q, q + p, ...", 1.0, 0.25, 0.5, {1.75, 1.75, 4.75, 4.75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HoldCircuit circuit(c.period, c.shift);
        circuit.Start();
        std::vector<double> outputs;
        for (std::size_t i = 1; i <= c.outputs.size(); ++i)
            outputs.push_back(circuit.Step(c.step * static_cast<double>(i)));
        EXPECT_EQ(outputs, c.outputs);
    }
}

TEST(SampleHold, JumpsGiveTheSameParametersAsCountingSampleBySample)
{
    // The step-by-step search, as a reference.
    struct Reference {
        double period, base;
        int64_t k = 0;
        void Advance(double T)
        {
            while (static_cast<double>(k) * period + base < T)
                ++k;
        }
        double Sample(double T) const
        {
            int64_t j = k;
            while (static_cast<double>(j + 1) * period + base < T)
                ++j;
            return base + static_cast<double>(j) * period;
        }
    };
    const double periods[] = {0.3, 0.1, 1e-3, 0.7};
    for (double period : periods) {
        for (double shift : {0.0, 0.1}) {
            SCOPED_TRACE(period);
            HoldCircuit circuit(period, shift);
            circuit.Start();
            Reference reference{period, shift == 0.0 ? period : shift};
            double previous = 0.0;
            double time = 0.0;
            for (int i = 0; i < 60; ++i) {
                time += 0.013 * static_cast<double>(i % 7 + 1);
                const double u = 3.0 * time + 1.0;
                const double heldOutput = circuit.Block().heldOutput;
                const double previousInput = circuit.Block().previousInput;
                circuit.Step(time);
                const double s = reference.Sample(time);
                if (s <= time) {
                    const double theta = (s - previous) / (time - previous);
                    EXPECT_EQ(circuit.Weight(), theta);
                    EXPECT_EQ(circuit.Held(), (1.0 - theta) * previousInput);
                } else {
                    EXPECT_EQ(circuit.Weight(), 0.0);
                    EXPECT_EQ(circuit.Held(), heldOutput);
                }
                reference.Advance(time);
                EXPECT_EQ(circuit.Block().sampleCount, reference.k);
                (void)u;
                previous = time;
            }
        }
    }
}

TEST(SampleHold, TinyPeriodJumpsPastTheCounterRange)
{
    const double period = std::ldexp(1.0, -30);
    HoldCircuit circuit(period, 0.0);
    circuit.Start();
    circuit.Step(3.0);
    const double y = circuit.Step(4.0);
    // 2^32 samples by t = 4: the count is held at the top of its range, the
    // sample just below t is still found.
    EXPECT_EQ(circuit.Block().sampleCount, std::numeric_limits<int32_t>::max());
    const double s = 4.0 - period;
    EXPECT_EQ(circuit.Weight(), (s - 3.0) / (4.0 - 3.0));
    EXPECT_DOUBLE_EQ(y, 3.0 * s + 1.0);
    const double later = circuit.Step(5.0);
    EXPECT_DOUBLE_EQ(later, 3.0 * (5.0 - period) + 1.0);
}

TEST(SampleHold, ZeroStepDoesNotDivideByZero)
{
    HoldCircuit circuit(0.5, 0.0);
    circuit.Start();
    circuit.Step(0.25);
    circuit.h.db.TimeRef() = 0.5;
    circuit.h.db.DelayedValue(0.25);  // T = P = 0.25
    EXPECT_TRUE(std::isfinite(circuit.Weight()));
    EXPECT_TRUE(std::isfinite(circuit.Held()));
}

namespace {

struct RandomCircuit {
    HandBuiltDatabase h;

    explicit RandomCircuit(double step, int distribution = 0)
    {
        DbRandomSource source;
        source.distribution = distribution;
        source.first = 2.0;
        source.second = 5.0;
        source.step = step;
        h.db.RandomSources().push_back(source);
    }

    double Value(double t) { return h.db.RandomSourceValue(0, t, false); }
    double Slope(double t) { return h.db.RandomSourceValue(0, t, true); }
    const std::vector<RandomSample>& Samples() { return h.db.RandomSources()[0].samples; }
};

}  // namespace

TEST(RandomSources, PiecewiseLinearBetweenDrawsSpacedByTheStep)
{
    std::srand(1);
    RandomCircuit r(0.5);
    r.h.db.AdvanceRandomSources(1.0);
    ASSERT_EQ(r.Samples().size(), 2u);
    EXPECT_EQ(r.Samples()[0].time, 1.0);
    EXPECT_EQ(r.Samples()[1].time, 1.5);
    for (const RandomSample& sample : r.Samples()) {
        EXPECT_GE(sample.value, 2.0);
        EXPECT_LE(sample.value, 5.0);
    }

    const double first = r.Value(1.2);
    EXPECT_EQ(r.Value(1.2), first);  // the same time gives the same value
    const double slope = (r.Samples()[1].value - r.Samples()[0].value) / 0.5;
    EXPECT_EQ(r.Slope(1.1), slope);
    EXPECT_EQ(r.Slope(1.4), slope);
    EXPECT_EQ(first, r.Samples()[0].value + 0.2 * slope);
    EXPECT_EQ(r.Value(0.5), r.Samples()[0].value + (0.5 - 1.0) * slope);  // before the first: first interval

    r.Value(2.7);  // draws up to 3.0
    ASSERT_EQ(r.Samples().size(), 5u);
    EXPECT_EQ(r.Samples().back().time, 3.0);
    EXPECT_EQ(r.Value(1.2), first);  // earlier times keep their samples

    r.h.db.AdvanceRandomSources(4.0);
    ASSERT_EQ(r.Samples().size(), 2u);
    EXPECT_EQ(r.Samples()[0].time, 4.0);
    EXPECT_EQ(r.Samples()[1].time, 4.5);
}

TEST(RandomSources, RepeatableFromTheSameGeneratorState)
{
    auto run = [] {
        std::srand(1);
        RandomCircuit uniform(0.25, 0);
        RandomCircuit normal(0.25, 1);
        uniform.h.db.AdvanceRandomSources(0.0);
        normal.h.db.AdvanceRandomSources(0.0);
        std::vector<double> values;
        for (double t : {0.1, 0.6, 1.3, 0.2, 2.0}) {
            values.push_back(uniform.Value(t));
            values.push_back(normal.Value(t));
        }
        return values;
    };
    const std::vector<double> first = run();
    EXPECT_EQ(run(), first);
}

TEST(RandomSources, StepThatCannotAdvanceFailsInsteadOfHanging)
{
    for (double step : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(step);
        RandomCircuit r(step);
        // Before a run starts the signal, a value is drawn whatever the step:
        // the build evaluates once before it has read the arguments.
        EXPECT_NE(r.Value(1.0), UnsetValue);
        r.h.db.AdvanceRandomSources(0.0);
        EXPECT_EQ(r.Value(1.0), UnsetValue);
        EXPECT_EQ(r.Slope(1.0), UnsetValue);
    }
    RandomCircuit r(1.0);
    r.h.db.AdvanceRandomSources(0.0);
    EXPECT_EQ(r.Value(std::numeric_limits<double>::infinity()), UnsetValue);
    RandomCircuit lost(1.0);
    lost.h.db.AdvanceRandomSources(1e20);  // 1e20 + 1 == 1e20
    EXPECT_EQ(lost.Value(2e20), UnsetValue);
}

// A run keeps of its past what can still be read: the time history reaches
// back the longest delay (and a few entries more), a circuit without delays
// keeps no more than its last points, and a random signal its samples from
// the last accepted point on; the values read are those of the whole
// history.
TEST(DelayBlocks, HistoryReachesBackTheLongestDelayOnly)
{
    constexpr int Points = 20000;
    constexpr double Spacing = 1e-3;
    struct Case {
        const char* what;
        bool withDelay;
        std::size_t atMost;  // entries kept after every point
    };
    const Case cases[] = {
        {"a delay of 0.5", true, 2 * 500 + 130},
        {"no delay", false, 2 * 64 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DelayCircuit circuit;
        if (!c.withDelay)
            circuit.h.db.Delays().clear();
        RandomCircuit random(0.01);
        circuit.h.db.RandomSources() = random.h.db.RandomSources();
        // The sorting that finds the delay fixed.
        ASSERT_TRUE(circuit.h.db.EvaluateParameters());
        circuit.h.db.ResetDelayBlocks();
        circuit.h.db.AdvanceRandomSources(0.0);
        std::size_t most = 0;
        std::size_t mostSamples = 0;
        for (int k = 0; k < Points; ++k) {
            const double t = k * Spacing;
            circuit.Accept(t, 3.0 * t + 1.0);
            // A signal drawn up to the point, as the steps' evaluations do.
            circuit.h.db.RandomSourceValue(0, t, false);
            most = std::max(most, circuit.h.db.GetTimeHistory().size());
            mostSamples = std::max(mostSamples, circuit.h.db.RandomSources()[0].samples.size());
            if (c.withDelay && k > 600 && k % 997 == 0) {
                // Half a spacing past the last point: the input 0.5 before.
                const double later = t + 0.5 * Spacing;
                EXPECT_NEAR(circuit.At(later, 0.5), 3.0 * (later - 0.5) + 1.0, 1e-9) << t;
            }
        }
        EXPECT_LE(most, c.atMost);
        EXPECT_LE(mostSamples, 2u * 64u + 4u);
        EXPECT_EQ(circuit.h.db.GetTimeHistory().back(), (Points - 1) * Spacing);
        if (c.withDelay) {
            EXPECT_EQ(circuit.h.db.Delays()[0].history.size(), circuit.h.db.GetTimeHistory().size());
        }
    }
}

// A delay that follows the solution may read any time of the run: its
// history is kept whole.
TEST(DelayBlocks, DelayThatTheRunChangesKeepsTheWholeHistory)
{
    DelayCircuit circuit;
    auto& instructions = circuit.h.db.Instructions();
    instructions.push_back({ikVariable, circuit.input});
    circuit.h.db.Parameters()[static_cast<std::size_t>(circuit.delayParameter)].expression =
        static_cast<int>(instructions.size()) - 1;
    ASSERT_TRUE(circuit.h.db.EvaluateParameters());
    circuit.h.db.ResetDelayBlocks();
    for (int k = 0; k < 1000; ++k)
        circuit.Accept(k * 1e-3, 0.0);
    EXPECT_EQ(circuit.h.db.GetTimeHistory().size(), 1000u);
}

// A delay that the run may change keeps its whole history, and the times
// with it; a fixed delay beside it still keeps only what it can read. Both
// read the values of the whole run.
TEST(DelayBlocks, EachDelayKeepsWhatItCanStillRead)
{
    constexpr int Points = 20000;
    constexpr double Spacing = 1e-3;
    DelayCircuit circuit;
    DbDelay changing = circuit.h.db.Delays()[0];
    changing.delayParameter = circuit.h.Parameter(0.0);
    auto& instructions = circuit.h.db.Instructions();
    instructions.push_back({ikVariable, circuit.input});
    circuit.h.db.Parameters()[static_cast<std::size_t>(changing.delayParameter)].expression =
        static_cast<int>(instructions.size()) - 1;
    circuit.h.db.Delays().push_back(changing);
    ASSERT_TRUE(circuit.h.db.EvaluateParameters());
    circuit.h.db.ResetDelayBlocks();
    std::size_t most = 0;
    for (int k = 0; k < Points; ++k) {
        const double t = k * Spacing;
        circuit.Accept(t, 3.0 * t + 1.0);
        most = std::max(most, circuit.h.db.Delays()[0].history.size());
        if (k > 600 && k % 997 == 0) {
            const double later = t + 0.5 * Spacing;
            EXPECT_NEAR(circuit.At(later, 0.5), 3.0 * (later - 0.5) + 1.0, 1e-9) << t;
            auto& parameters = circuit.h.db.Parameters();
            parameters[static_cast<std::size_t>(changing.delayParameter)].value = later - 0.25;
            EXPECT_NEAR(circuit.h.db.DelayValue(circuit.h.db.Delays()[1]), 3.0 * 0.25 + 1.0, 1e-9) << t;
        }
    }
    EXPECT_LE(most, 2u * 500u + 130u);
    EXPECT_EQ(circuit.h.db.GetTimeHistory().size(), static_cast<std::size_t>(Points));
    EXPECT_EQ(circuit.h.db.Delays()[1].history.size(), static_cast<std::size_t>(Points));
}

// A point taken again from before one recorded (an event's instant
// searched) replaces the points after it, which were never accepted: the
// history keeps ascending.
TEST(DelayBlocks, PointTakenAgainReplacesThoseAfterIt)
{
    DelayCircuit c;
    c.h.db.ResetDelayBlocks();
    c.Accept(0.0, 10.0);
    c.Accept(1.0, 20.0);
    c.Accept(2.0, 40.0);
    c.Accept(1.5, 30.0);
    EXPECT_EQ(c.h.db.GetTimeHistory(), (std::vector<double>{0.0, 1.0, 1.5}));
    EXPECT_EQ(c.h.db.Delays()[0].history, (std::vector<double>{10.0, 20.0, 30.0}));
    EXPECT_EQ(c.At(2.0, 0.5), 30.0);
}
