// The parts of a model that depend on the past or on chance: delay blocks,
// sample-and-hold blocks and the random signals UNIFORM and NORMAL.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "solver/core/SolverDatabase.h"
#include "solver/core/SolverUtils.h"

namespace qor_solver {

namespace {

// The first sample index c >= 0 with c·period + base >= t, the index that
// counting up one sample at a time reaches; a tiny period must not cost
// t/period steps. 0 when the count would never move (t not above base,
// NaN, a period that is not positive and finite).
int64_t FirstSampleAtOrAfter(double t, double period, double base)
{
    if (!(period > 0.0) || !std::isfinite(period) || !(base < t))
        return 0;
    // Beyond 2^53 indices are no longer exact doubles.
    constexpr double kExactLimit = 9007199254740992.0;
    const double estimate = std::ceil((t - base) / period);
    if (!(estimate < kExactLimit))
        return static_cast<int64_t>(kExactLimit);
    // c·period + base grows with c, so the estimate needs at most a step or
    // two of correction for rounding.
    int64_t c = std::max<int64_t>(static_cast<int64_t>(estimate), 1);
    while (c > 0 && static_cast<double>(c - 1) * period + base >= t)
        --c;
    while (static_cast<double>(c) * period + base < t)
        ++c;
    return c;
}

// Records named by indices that registration may have left at -1.
template <typename T>
T* At(std::vector<T>& table, int index)
{
    return index >= 0 && index < static_cast<int>(table.size()) ? &table[static_cast<std::size_t>(index)] : nullptr;
}

template <typename T>
void SetValue(std::vector<T>& table, int index, double value)
{
    if (T* record = At(table, index))
        record->value = value;
}

template <typename T>
double ValueOf(std::vector<T>& table, int index)
{
    const T* record = At(table, index);
    return record ? record->value : 0.0;
}

double SampleBase(const DbSampleHold& block)
{
    return block.shift == 0.0 ? block.period : block.shift;
}

// The entries that nothing reads any more go once they are as many as those
// kept, so that each entry is moved a bounded number of times.
constexpr std::size_t DroppedAtOnce = 64;

bool WorthDropping(std::size_t dropped, std::size_t size)
{
    return dropped >= DroppedAtOnce && 2 * dropped >= size;
}

// The index of the last entry at or before t, so that times from t on are
// interpolated from it; never one of the last two. Times ascend.
template <typename T, typename TimeOf>
std::size_t ReadFrom(const std::vector<T>& entries, double t, TimeOf timeOf)
{
    if (entries.size() < 3)
        return 0;
    const auto after = std::upper_bound(entries.begin(), entries.end(), t,
                                        [&timeOf](double x, const T& entry) { return x < timeOf(entry); });
    const auto index = static_cast<std::size_t>(after - entries.begin());
    return std::min(index == 0 ? 0 : index - 1, entries.size() - 2);
}

}  // namespace

void CSolverDatabase::ResetDelayBlocks()
{
    m_timeHistory.clear();
    m_historyBreaks.clear();
    m_historyStart = 0.0;
    for (DbDelay& delay : m_delays) {
        delay.history.clear();
        delay.historyFirst = 0;
        const double v = ValueOf(m_parameters, delay.defaultParameter);
        SetValue(m_solved, delay.output, v);
        SetValue(m_parameters, delay.outputParameter, v);
    }
    for (DbSampleHold& block : m_sampleHolds) {
        const double input = ValueOf(m_solved, block.input);
        SetValue(m_solved, block.output, input);
        block.heldOutput = input;
        SetValue(m_parameters, block.weightParameter, 0.0);
        SetValue(m_parameters, block.heldParameter, block.heldOutput);
        block.previousInput = block.heldOutput;
        block.sampleCount = 0;
    }
}

void CSolverDatabase::AdvanceDelayBlocks(double offset, bool atBreak)
{
    // Only the delays, the sample-and-hold blocks and the random signals
    // read the history: without them it is not kept.
    if (m_delays.empty() && m_sampleHolds.empty() && m_randomSources.empty())
        return;
    const double T = m_time - offset;
    for (DbSampleHold& block : m_sampleHolds) {
        const int64_t k = std::max<int64_t>(block.sampleCount, FirstSampleAtOrAfter(T, block.period, SampleBase(block)));
        atBreak = atBreak || SampleBase(block) + static_cast<double>(k) * block.period == T;
        // The count only bounds later searches from below, so a saturated
        // count still gives the same samples.
        block.sampleCount = static_cast<int32_t>(std::min<int64_t>(k, std::numeric_limits<int32_t>::max()));
        block.previousInput = ValueOf(m_solved, block.input);
        block.heldOutput = ValueOf(m_solved, block.output);
    }
    // A point after this one belongs to a step taken again from before it
    // (an event's instant searched): it was never accepted.
    while (!m_timeHistory.empty() && m_timeHistory.back() > m_time) {
        m_timeHistory.pop_back();
        m_historyBreaks.pop_back();
        for (DbDelay& delay : m_delays)
            if (delay.historyFirst + delay.history.size() > m_timeHistory.size())
                delay.history.resize(m_timeHistory.size() - std::min(delay.historyFirst, m_timeHistory.size()));
    }
    if (m_timeHistory.empty())
        m_historyStart = m_time;
    m_timeHistory.push_back(m_time);
    m_historyBreaks.push_back(atBreak ? 1 : 0);
    for (DbDelay& delay : m_delays)
        delay.history.push_back(ValueOf(m_solved, delay.input));
    DropReadHistory();
}

double CSolverDatabase::FixedDelay(const DbDelay& delay) const
{
    const auto p = static_cast<std::size_t>(delay.delayParameter);
    if (delay.delayParameter < 0 || p >= m_parameters.size())
        return 0.0;
    // A delay that the run may change reads back as far as it likes.
    const bool fixed =
        m_parameters[p].expression < 0 || (p < m_parameterFixity.size() && m_parameterFixity[p] != pfEvaluate);
    const double value = m_parameters[p].value;
    return fixed && std::isfinite(value) ? std::max(value, 0.0) : -1.0;
}

void CSolverDatabase::DropReadHistory()
{
    // The step after this point starts from it, and an event's search may
    // take it again from the point before: later times read neither the
    // delays nor the random signals before that one.
    const std::size_t size = m_timeHistory.size();
    const double previous = size >= 2 ? m_timeHistory[size - 2] : m_timeHistory.back();
    for (DbRandomSource& source : m_randomSources) {
        std::vector<RandomSample>& samples = source.samples;
        const std::size_t read = ReadFrom(samples, previous, [](const RandomSample& sample) { return sample.time; });
        if (WorthDropping(read, samples.size()))
            samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(read));
    }
    // Each delay reads from the earliest time that a later step reads back
    // to, interpolated from the entry at or before it, or next to a break
    // from the one before that; one that the run may change reads from the
    // run's start. Each keeps its own values from there, and the times go as
    // far back as the delays together read. Without delays only the
    // sample-and-hold blocks read the history: its last point.
    const auto readFrom = [&](double delay) {
        const std::size_t at = ReadFrom(m_timeHistory, previous - delay, [](double time) { return time; });
        return at > 0 && !m_delays.empty() ? at - 1 : at;
    };
    std::size_t read = m_delays.empty() ? readFrom(0.0) : size;
    for (DbDelay& delay : m_delays) {
        const double reach = FixedDelay(delay);
        const std::size_t own = reach < 0.0 ? 0 : readFrom(reach);
        read = std::min(read, own);
        const std::size_t dropped = own > delay.historyFirst ? own - delay.historyFirst : 0;
        if (WorthDropping(dropped, delay.history.size()) && dropped <= delay.history.size()) {
            delay.history.erase(delay.history.begin(), delay.history.begin() + static_cast<std::ptrdiff_t>(dropped));
            delay.historyFirst = own;
        }
    }
    if (!WorthDropping(read, size))
        return;
    m_timeHistory.erase(m_timeHistory.begin(), m_timeHistory.begin() + static_cast<std::ptrdiff_t>(read));
    m_historyBreaks.erase(m_historyBreaks.begin(), m_historyBreaks.begin() + static_cast<std::ptrdiff_t>(read));
    for (DbDelay& delay : m_delays) {
        const std::size_t dropped = std::min(read > delay.historyFirst ? read - delay.historyFirst : 0,
                                             delay.history.size());
        delay.history.erase(delay.history.begin(), delay.history.begin() + static_cast<std::ptrdiff_t>(dropped));
        delay.historyFirst = delay.historyFirst > read ? delay.historyFirst - read : 0;
    }
}

void CSolverDatabase::DelayedValue(double offset)
{
    const double T = m_time - offset;
    const double P = m_timeHistory.empty() ? 0.0 : m_timeHistory.back() - offset;
    for (DbSampleHold& block : m_sampleHolds) {
        const double base = SampleBase(block);
        const int64_t j =
            std::max<int64_t>(block.sampleCount, FirstSampleAtOrAfter(T, block.period, base) - 1);
        const double s = base + static_cast<double>(j) * block.period;
        if (s <= T) {
            // A sampling instant within the step: the input interpolated
            // there. A zero step has its sample at T itself.
            const double theta = T - P != 0.0 ? (s - P) / (T - P) : 1.0;
            SetValue(m_parameters, block.weightParameter, theta);
            SetValue(m_parameters, block.heldParameter, (1.0 - theta) * block.previousInput);
        } else {
            SetValue(m_parameters, block.weightParameter, 0.0);
            SetValue(m_parameters, block.heldParameter, block.heldOutput);
        }
    }
}

double CSolverDatabase::DelayValue(const DbDelay& delay)
{
    const double s = m_time - ValueOf(m_parameters, delay.delayParameter);
    if (m_timeHistory.empty() || delay.history.empty() || s < m_historyStart)
        return ValueOf(m_parameters, delay.defaultParameter);
    const int first = static_cast<int>(delay.historyFirst);
    const int i = FindInterval(m_timeHistory, s);
    const int count = static_cast<int>(std::min(m_timeHistory.size(), delay.historyFirst + delay.history.size()));
    if (i >= count - 1)
        return delay.history.back();
    // Only a delay that the run lengthened reads before the history kept.
    if (i < first)
        return delay.history.front();
    const auto at = static_cast<std::size_t>(i);
    const auto own = static_cast<std::size_t>(i - first);
    const double width = m_timeHistory[at + 1] - m_timeHistory[at];
    // Two points recorded at the same time: the later input holds there.
    if (width == 0.0)
        return delay.history[own + 1];
    // The input may jump at a break, and the step that lands there ends
    // with its value from before: a line drawn across the break would
    // spread the jump over the step next to it, an error that no test of
    // the delayed steps sees. That step is read from the line of its
    // neighbour on the other side instead, where that neighbour has no
    // break; the break itself reads its own value. The step that lands one
    // delay after a break reads it back through the rounding of t - delay,
    // a few units of the last place past it: that is the break too, or the
    // step would end with the value from after the jump.
    const double rounding = 4.0 * (std::nextafter(std::fabs(m_time), HUGE_VAL) - std::fabs(m_time));
    const bool fromBreak = m_historyBreaks[at] != 0 && s > m_timeHistory[at] + rounding;
    const bool toBreak = m_historyBreaks[at + 1] != 0;
    if (fromBreak != toBreak) {
        // The neighbour's first point, as an index of the times.
        const int n = fromBreak ? i + 1 : i - 1;
        const auto p = static_cast<std::size_t>(n);
        if (n >= first && n + 1 < count && m_historyBreaks[fromBreak ? p + 1 : p] == 0) {
            const double span = m_timeHistory[p + 1] - m_timeHistory[p];
            const std::size_t q = p - static_cast<std::size_t>(first);
            if (span > 0.0)
                return delay.history[q] + (s - m_timeHistory[p]) * (delay.history[q + 1] - delay.history[q]) / span;
        }
    }
    return delay.history[own] + (s - m_timeHistory[at]) * (delay.history[own + 1] - delay.history[own]) / width;
}

double CSolverDatabase::DrawRandom(const DbRandomSource& source)
{
    switch (source.distribution) {
    case 0:
        return UniformRandom(source.first, source.second);
    case 1:
        return NormalRandom(source.first, source.second);
    default:
        return 0.0;
    }
}

void CSolverDatabase::AdvanceRandomSources(double t)
{
    for (DbRandomSource& source : m_randomSources) {
        source.samples.clear();
        const double first = DrawRandom(source);
        source.samples.push_back({t, first});
        const double second = DrawRandom(source);
        source.samples.push_back({t + source.step, second});
    }
}

double CSolverDatabase::RandomSourceValue(int index, double t, bool slope)
{
    DbRandomSource& source = m_randomSources[static_cast<std::size_t>(index)];
    std::vector<RandomSample>& samples = source.samples;
    // Before a run has started the signal (the build's first evaluation, which
    // comes before the arguments are read) a value is simply drawn.
    if (samples.empty())
        return DrawRandom(source);
    // A step that is not positive would never reach t; UnsetValue makes the
    // evaluator report the failure.
    if (!(source.step > 0.0))
        return UnsetValue;
    if (!std::isfinite(t))
        return UnsetValue;

    std::size_t i = 0;
    if (samples.size() >= 2 && samples.back().time >= t) {
        const auto after = std::upper_bound(samples.begin(), samples.end(), t,
                                            [](double time, const RandomSample& sample) { return time < sample.time; });
        const std::size_t last = after == samples.begin() ? 0 : static_cast<std::size_t>(after - samples.begin()) - 1;
        i = std::min(last, samples.size() - 2);
    } else {
        while (samples.size() < 2 || samples.back().time < t) {
            const double time = samples.back().time + source.step;
            // A step lost in the magnitude of the time cannot advance.
            if (!(time > samples.back().time))
                return UnsetValue;
            const double value = DrawRandom(source);
            samples.push_back({time, value});
        }
        i = samples.size() - 2;
    }
    const double m = (samples[i + 1].value - samples[i].value) / source.step;
    if (slope)
        return m;
    return samples[i].value + (t - samples[i].time) * m;
}

}  // namespace qor_solver
