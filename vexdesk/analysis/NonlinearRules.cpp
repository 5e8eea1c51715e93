/*
 * Decides which controls of the nonlinear page are live for a mode and its two boxes, and finds
 * the first value that must keep the page from being left. One function names the enabled ids and
 * another the full set they are drawn from. The checks do not know the mode: they ask the usable
 * callback about each control id, so a field it refuses is not checked.
 */
#include "vexdesk/analysis/NonlinearRules.h"

#include "vexdesk/analysis/AnalysisData.h"
#include "vexdesk/analysis/AnalysisStrings.h"

namespace vexdesk {

std::vector<int> EnabledNonlinearControls(int mode, bool sweeping, bool equidistant)
{
    using namespace nlctl;
    // A static run without sweeping has no range to report over, so Equidistant and Hold stay off.
    // With mode static, sweeping off and equidistant still ticked, points is false as well and
    // Sweeping is the sole id returned.
    const bool results = mode == nmTransient || (mode == nmStatic && sweeping);
    const bool points = results && equidistant;
    std::vector<int> enabled;
    const auto add = [&](std::initializer_list<int> ids) { enabled.insert(enabled.end(), ids); };
    if (mode == nmTransient)
        add({TimeFromLabel, TimeFrom, TimeToLabel, TimeTo, TimeUnit, Infinite});
    if (mode == nmStatic)
        add({Sweeping});
    if (mode == nmStatic && sweeping)
        add({ParameterLabel, Parameter, SweptFromLabel, SweptFrom, SweptToLabel, SweptTo});
    if (results)
        add({Equidistant, Hold});
    if (points)
        add({AtLabel, PointsLabel, Points});
    if (mode == nmFourier)
        add({PeriodLabel, PeriodUnit, Period, HarmonicsLabel, Harmonics, SamplesLabel, Samples});
    return enabled;
}

const std::vector<int>& SwitchedNonlinearControls()
{
    using namespace nlctl;
    // An id added to EnabledNonlinearControls must be added here too. The three mode buttons are
    // absent because no mode switches them.
    static const std::vector<int> ids = {
        TimeFromLabel, TimeFrom,   TimeToLabel, TimeTo,      TimeUnit,   Infinite,    Sweeping,
        ParameterLabel, Parameter, SweptFromLabel, SweptFrom, SweptToLabel, SweptTo,  Equidistant,
        Hold,          AtLabel,    PointsLabel, Points,      PeriodLabel, PeriodUnit, Period,
        HarmonicsLabel, Harmonics, SamplesLabel, Samples};
    return ids;
}

namespace {

bool HasNumber(const SourceValue& value)
{
    return value.value != UnsetValue;
}

}  // namespace

NonlinearCheck CheckNonlinearValues(const NonlinearPageValues& values, const std::function<bool(int id)>& usable)
{
    using namespace nlctl;
    // A range whose ends are not both numbers is left to the solver.
    const auto badRange = [&](int fromId, int toId, const SourceValue& from, const SourceValue& to) {
        // Equal ends fail too: 5 to 5 is refused, 0 to 5 passes.
        return usable(fromId) && usable(toId) && HasNumber(from) && HasNumber(to) && from.value >= to.value;
    };
    if (badRange(TimeFrom, TimeTo, values.timeFrom, values.timeTo))
        return {analysisstr::RangeOrder, TimeFrom};
    if (badRange(SweptFrom, SweptTo, values.sweptFrom, values.sweptTo))
        return {analysisstr::RangeOrder, SweptFrom};
    // Unlike a range end, a field without a number fails here and in the checks below.
    if (usable(Points) && (!HasNumber(values.points) || values.points.value < 2))
        return {analysisstr::TooFewPoints, Points};
    if (usable(Period) && (!HasNumber(values.period) || values.period.value <= 0))
        return {analysisstr::NoPeriod, Period};
    if (usable(Harmonics) && (!HasNumber(values.harmonics) || values.harmonics.value <= 0))
        return {analysisstr::NoHarmonics, Harmonics};
    if (usable(Samples) && (!HasNumber(values.samples) || values.samples.value < 2))
        return {analysisstr::TooFewSamples, Samples};
    return {};
}

}  // namespace vexdesk
