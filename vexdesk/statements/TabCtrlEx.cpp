/*
 * Keeps the current tab and the list of disabled tabs, and decides which tab a request ends on.
 * Stepping and programmatic changes pass through SelectTab, which asks the active page, lets
 * SetCurSel resolve disabled targets and then reports the result. Click makes its own checks,
 * because a disabled tab that is clicked is ignored, not skipped.
 */
#include "vexdesk/statements/TabCtrlEx.h"

#include <algorithm>
#include <cstdlib>

namespace vexdesk {

bool CTabCtrlEx::IsTabEnabled(int index, int* position) const
{
    if (index < 0 || index >= m_count)
        return false;
    auto found = std::find(m_disabled.begin(), m_disabled.end(), index);
    if (found == m_disabled.end())
        return true;
    if (position)
        *position = int(found - m_disabled.begin());
    return false;
}

bool CTabCtrlEx::EnableTab(int index, bool enable)
{
    if (index < 0 || index >= m_count)
        return false;
    // position is filled in only for a disabled tab, which is the one case where the erase below
    // uses it.
    int position = -1;
    const bool enabled = IsTabEnabled(index, &position);
    if (enabled == enable)
        return true;
    if (enable) {
        m_disabled.erase(m_disabled.begin() + position);
        return true;
    }
    if (index == m_current) {
        // The current tab must be left before it is disabled. The search wraps and can come back
        // to index itself, which means no other tab is enabled.
        const int next = FindEnabledTab(index + 1 < m_count ? index + 1 : 0, true);
        if (next < 0 || next == index)
            return false;
        SelectTab(next);
        // A page that refused to be left keeps its tab, and so its tab stays enabled.
        if (m_current == index)
            return false;
    }
    m_disabled.push_back(index);
    return true;
}

int CTabCtrlEx::FindEnabledTab(int start, bool forward) const
{
    if (m_count <= 0)
        return -1;
    start = std::clamp(start, 0, m_count - 1);
    for (int step = 0; step < m_count; ++step) {
        // Adding m_count keeps the backward index from going negative: with 4 tabs and start 1 the
        // order is 1, 0, 3, 2.
        const int index = forward ? (start + step) % m_count : (start - step + m_count) % m_count;
        if (IsTabEnabled(index))
            return index;
    }
    return -1;
}

int CTabCtrlEx::SetCurSel(int target)
{
    if (target < 0 || target >= m_count)
        return -1;
    if (IsTabEnabled(target)) {
        m_current = target;
        return 0;
    }
    const int d = target - m_current;
    const int distance = std::abs(d);
    if (distance != 1 && distance != target && distance != m_current)
        return -1;
    // A jump down by more than one counts as a forward wrap: with 4 tabs, going from 3 to a
    // disabled 0 searches on to 1, and from 0 to a disabled 3 back to 2.
    const bool forward = d == 1 || d < -1;
    const int found = FindEnabledTab(target, forward);
    if (found < 0)
        return -1;
    m_current = found;
    return 0;
}

void CTabCtrlEx::SelectTab(int index)
{
    if (index < 0 || index >= m_count || !CanLeave())
        return;
    SetCurSel(index);
    // Called even when SetCurSel left the selection alone, so a listener must cope with an
    // unchanged index.
    if (selectionChanged)
        selectionChanged(m_current);
}

void CTabCtrlEx::StepBackward()
{
    if (m_count > 0)
        SelectTab(m_current > 0 ? m_current - 1 : m_count - 1);
}

void CTabCtrlEx::StepForward()
{
    if (m_count > 0)
        SelectTab(m_current + 1 < m_count ? m_current + 1 : 0);
}

bool CTabCtrlEx::Click(int index)
{
    // The enabled test comes first, so the page is not asked about a click that could not select
    // anything.
    if (!IsTabEnabled(index) || !CanLeave())
        return false;
    m_current = index;
    if (selectionChanged)
        selectionChanged(m_current);
    return true;
}

}  // namespace vexdesk
