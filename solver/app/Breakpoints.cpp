#include "solver/app/Breakpoints.h"

#include <algorithm>
#include <iterator>

#include "solver/app/NonlinearAnalysis.h"
#include "solver/core/Output.h"

namespace qor_solver {

namespace {

// A change that comes at a step's start is the start's: the next is looked
// for past it, a few times at most.
constexpr int ChangesAtStart = 3;
// No step is longer than this share of the shortest period of a sine of the
// time: a step of a whole period samples it at one phase, and the error test
// sees a constant. A step of a quarter period errs by about
// (pi/2)^(k+1) / (k+1) of the sine's amplitude at order k, above 1.2 and far
// above EPS * FEPS at their largest (0.1): the bound shortens only the steps
// of a sine small beside the value it rides on, and lets the test see it.
constexpr double PeriodShare = 0.25;

}  // namespace

void CBreakpoints::Start(double start, double resolution)
{
    m_resolution = resolution;
    m_any = m_nonlinear->PrepareTimeCorners(start);
    m_periods = m_nonlinear->TimePeriods();
    m_periodEnds.assign(m_periods.size(), HUGE_VAL);
    for (std::size_t k = m_periods.size(); k-- > 0;) {
        const double end = m_periods[k].from + PeriodShare * m_periods[k].period;
        m_periodEnds[k] = k + 1 < m_periods.size() ? std::min(end, m_periodEnds[k + 1]) : end;
    }
    m_cornerAfter = start;
    m_corner = m_nonlinear->NextTimeCorner(start);
    m_changeBefore = m_changeAfter = -HUGE_VAL;
}

double CBreakpoints::Guard(double t) const
{
    return std::max(4.0 * m_resolution, 4.0 * (std::nextafter(std::fabs(t), HUGE_VAL) - std::fabs(t)));
}

double CBreakpoints::CornerAfter(double from)
{
    if (!m_any)
        return HUGE_VAL;
    // A step ends a little before its corner: a source that jumps there may
    // take its new value at the corner itself. The corner it ended before is
    // behind the next step.
    const double after = from + 2.0 * Guard(from);
    if (after < m_cornerAfter || !(m_corner > after)) {
        m_cornerAfter = after;
        m_corner = m_nonlinear->NextTimeCorner(after);
    }
    return m_corner;
}

double CBreakpoints::EndOfStep(double from, double to)
{
    m_heldByPeriod = false;
    if (!m_any)
        return to;
    const double corner = CornerAfter(from);
    const double after = from + 2.0 * Guard(from);
    double end = std::min(to, corner - Guard(corner));
    if (const double share = std::max(PeriodEnd(from), after); share < end) {
        end = share;
        m_heldByPeriod = true;
    }
    double search = from >= m_changeBefore && from < m_changeAfter ? m_changeAfter : from;
    for (int n = 0; n < ChangesAtStart && end > search; ++n) {
        double before = 0.0;
        double changed = 0.0;
        if (!m_nonlinear->NextTimeSiteChange(search, end, before, changed))
            break;
        m_changeBefore = before;
        m_changeAfter = changed;
        if (before > after) {
            m_heldByPeriod = m_heldByPeriod && end <= before;
            end = before;
            break;
        }
        search = changed;
    }
    return end;
}

double CBreakpoints::PeriodEnd(double from) const
{
    // The sines read at `from` allow a share of the shortest period among
    // them; one read from later on, that share past its first instant.
    const auto later = std::upper_bound(m_periods.begin(), m_periods.end(), from,
                                        [](double t, const TimePeriod& period) { return t < period.from; });
    const auto k = static_cast<std::size_t>(later - m_periods.begin());
    double end = k < m_periods.size() ? m_periodEnds[k] : HUGE_VAL;
    if (k > 0)
        end = std::min(end, from + PeriodShare * m_periods[k - 1].period);
    return end;
}

double CBreakpoints::LongestStep(double at) const
{
    const auto later = std::upper_bound(m_periods.begin(), m_periods.end(), at,
                                        [](double t, const TimePeriod& period) { return t < period.from; });
    return later == m_periods.begin() ? HUGE_VAL : PeriodShare * std::prev(later)->period;
}

CBreakpoints::Landing CBreakpoints::Landed(double from, double end) const
{
    if (!m_any)
        return Landing::None;
    const double guard = Guard(end);
    if (end == m_changeBefore && end > from + guard)
        return Landing::Change;
    if (std::fabs(end - m_corner) <= 2.0 * guard && m_corner > from)
        return Landing::Corner;
    return Landing::None;
}

bool CNonlinearAnalysis::ReadSitesPastChange(double past)
{
    if (m_sites.empty())
        return true;
    double& t = Time();
    const double at = t;
    t = past;
    bool read = m_nonlinear->EvaluateParameters();
    if (read) {
        const CHeldMessages held(m_output);
        m_nonlinear->GetSteppedSiteValues(m_sites, m_siteReference, m_siteDistances);
    }
    t = at;
    return m_nonlinear->EvaluateParameters() && read;
}

}  // namespace qor_solver
