#pragma once

#include <functional>
#include <vector>

// Tabs that can be disabled, kept apart from any toolkit: the tab bar of an
// embedded property sheet sends every way of changing tabs (click, arrow
// keys, Ctrl+Tab, wheel, mnemonic) through SelectTab, so the active page's
// exchange decides whether it may be left and disabled tabs are skipped.

namespace vexdesk {

class CTabCtrlEx {
public:
    explicit CTabCtrlEx(int count = 0) : m_count(count) {}

    void SetCount(int count) { m_count = count; }
    int Count() const { return m_count; }
    int CurrentTab() const { return m_current; }
    // Sets the selection without any check (the bar's own start state).
    void SetCurrentTab(int index) { m_current = index; }

    // Asked before the active page is left; true when it may be.
    std::function<bool()> canLeaveActivePage;
    // Told the new selection after SelectTab or an accepted click.
    std::function<void(int)> selectionChanged;

    // False outside the tabs or when disabled; position in the disabling
    // order when disabled.
    bool IsTabEnabled(int index, int* position = nullptr) const;
    bool EnableTab(int index, bool enable);
    // Forward: start..last then 0..start-1; backward: start..0 then last..start+1.
    int FindEnabledTab(int start, bool forward) const;
    // Leaves the active page when it agrees and selects the tab, or the
    // enabled tab past it when it is disabled.
    void SelectTab(int index);
    // The control's set-selection rule: a disabled target is reached only by
    // a move to a neighbour or a wrap between the first and last tab, and
    // then passes on to the next enabled tab in that direction. 0 or -1.
    int SetCurSel(int target);
    // Left/Up and Right/Down, wrapping.
    void StepBackward();
    void StepForward();
    // A click on a tab (-1: on no tab); true when it selected the tab.
    bool Click(int index);

    const std::vector<int>& DisabledTabs() const { return m_disabled; }

private:
    bool CanLeave() const { return !canLeaveActivePage || canLeaveActivePage(); }

    int m_count = 0;
    int m_current = 0;
    std::vector<int> m_disabled;  // in the order of disabling
};

}  // namespace vexdesk
