#pragma once

#include <cmath>
#include <vector>

#include "solver/core/DatabaseInterfaces.h"

namespace qor_solver {

// The instants a transient's steps end on: the corners the time alone fixes
// (a pulse's edges, a table's points, steps and delays) and the changes of
// the comparisons of the time alone, the step ending just before such a
// change. No step crosses one, and the integration starts afresh on each,
// as after a jump: no polynomial of the steps before holds across a turn of
// a source's slope, nor across its step. What is asked costs the same at
// every step, whatever the run's length. Nor does a step pass over much of
// a period of a sine of the time.
class CBreakpoints {
public:
    // Change: just before a change of a comparison.
    enum class Landing { None, Corner, Change };

    explicit CBreakpoints(INonlinearInterface* nonlinear) : m_nonlinear(nonlinear) {}

    // At a transient's start from `start`, the parameters evaluated there;
    // resolution: the rounding of the time over the run.
    void Start(double start, double resolution);
    // The end of a step from `from` that the control asks to end at `to`:
    // the first breakpoint after `from` when it comes before `to`, else `to`.
    double EndOfStep(double from, double to);
    // The first corner a step from `from` meets; +infinity when none.
    double CornerAfter(double from);
    // After the step from `from` to `end` was accepted: whether it ended on
    // a breakpoint, and on which kind.
    Landing Landed(double from, double end) const;
    // The first time past the last change landed on.
    double PastChange() const { return m_changeAfter; }
    // The longest step that the sines of the time read at `at` allow;
    // +infinity when none.
    double LongestStep(double at) const;
    // The last end asked for was that of a share of a sine's period.
    bool HeldByPeriod() const { return m_heldByPeriod; }

private:
    // Nearer than this to `t` a breakpoint is where the step stands.
    double Guard(double t) const;

    INonlinearInterface* m_nonlinear;
    bool m_any = false;  // the run has a corner or a site of the time
    double m_resolution = 0.0;
    // The first corner after m_cornerAfter.
    double m_cornerAfter = HUGE_VAL;
    double m_corner = HUGE_VAL;
    // The end of a step from `from` that the sines of the time allow: no
    // step spans more than a share of the period of one read in it.
    double PeriodEnd(double from) const;

    // The sines' periods by the instant from which they are read, each
    // shorter than those before (TimePeriods); beside each, the earliest
    // end that it or a later one allows a step from before it.
    std::vector<TimePeriod> m_periods;
    std::vector<double> m_periodEnds;
    bool m_heldByPeriod = false;
    // The last change of a site found: the last time with the old values
    // and the first with the new. A step from the first sets out past it.
    double m_changeBefore = -HUGE_VAL;
    double m_changeAfter = -HUGE_VAL;
};

}  // namespace qor_solver
