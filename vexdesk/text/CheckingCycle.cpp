/*
 * Runs two independent countdowns on one ticker timer; each calls its callback once when it runs
 * out, then rests at -1 until restarted.
 */
#include "vexdesk/text/CheckingCycle.h"

#include "platform/Seams.h"

namespace vexdesk {

CCheckingCycle::CCheckingCycle(std::function<void()> reparse, std::function<void()> refreshContext)
    : m_reparse(std::move(reparse)), m_refreshContext(std::move(refreshContext))
{
}

CCheckingCycle::~CCheckingCycle() { Stop(); }

void CCheckingCycle::Start(platform::ITicker& ticker)
{
    Stop();
    m_ticker = &ticker;
    m_timer = ticker.Start(PeriodMs, [this] { Tick(); });
}

void CCheckingCycle::Stop()
{
    if (m_ticker && m_timer)
        m_ticker->Stop(m_timer);
    m_timer = 0;
    m_ticker = nullptr;
}

bool CCheckingCycle::Advance(int& countdown)
{
    // From 0 the ticks give 1, 2, then true. The countdown is set to -1 before the callback runs,
    // so a restart made inside it is kept.
    if (countdown == 2) {
        countdown = -1;
        return true;
    }
    if (countdown != -1)
        ++countdown;
    return false;
}

void CCheckingCycle::Tick()
{
    if (Advance(m_reparseCountdown) && m_reparse)
        m_reparse();
    if (Advance(m_contextCountdown) && m_refreshContext)
        m_refreshContext();
}

}  // namespace vexdesk
