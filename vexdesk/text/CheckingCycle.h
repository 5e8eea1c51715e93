#pragma once

#include <functional>

namespace platform {
class ITicker;
}

namespace vexdesk {

// The running check of a text view: edits and caret moves only restart a
// countdown; a 100 ms tick advances both, and the third tick after the last
// edit reparses, the third after the last caret move refreshes the context.
// The ticker is injected so that tests drive the time.
class CCheckingCycle {
public:
    static constexpr int PeriodMs = 100;

    CCheckingCycle(std::function<void()> reparse, std::function<void()> refreshContext);
    ~CCheckingCycle();
    CCheckingCycle(const CCheckingCycle&) = delete;
    CCheckingCycle& operator=(const CCheckingCycle&) = delete;

    // The view's activation starts the ticks on the ticker; deactivation ends them.
    void Start(platform::ITicker& ticker);
    void Stop();
    bool IsRunning() const { return m_timer != 0; }

    void OnTextChanged() { m_reparseCountdown = 0; }
    void OnCaretMoved() { m_contextCountdown = 0; }
    void Tick();

    int GetReparseCountdown() const { return m_reparseCountdown; }
    int GetContextCountdown() const { return m_contextCountdown; }

private:
    static bool Advance(int& countdown);

    std::function<void()> m_reparse;
    std::function<void()> m_refreshContext;
    platform::ITicker* m_ticker = nullptr;
    int m_timer = 0;
    int m_reparseCountdown = -1;
    int m_contextCountdown = -1;
};

}  // namespace vexdesk
