/*
 * Runs each started callback on its own QTimer and tells time from a clock started at
 * construction.
 */
#include "platform/QtTicker.h"

#include <QTimer>

namespace platform {

CQtTicker::CQtTicker(QObject* parent) : QObject(parent)
{
    m_clock.start();
}

CQtTicker::~CQtTicker()
{
    // Clears the global ticker only while it is still this one, so a replacement installed earlier
    // stays in place.
    if (GetTicker() == this)
        SetTicker(nullptr);
}

std::int64_t CQtTicker::NowMs() const
{
    return m_clock.elapsed();
}

int CQtTicker::Start(int periodMs, std::function<void()> callback)
{
    const int id = m_nextId++;
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, std::move(callback));
    // A zero or negative period becomes 1 ms.
    timer->start(std::max(periodMs, 1));
    m_timers.emplace(id, timer);
    return id;
}

void CQtTicker::Stop(int timerId)
{
    const auto it = m_timers.find(timerId);
    if (it == m_timers.end())
        return;
    it->second->stop();
    // Not deleted at once: a callback may stop its own timer.
    it->second->deleteLater();
    m_timers.erase(it);
}

}  // namespace platform
