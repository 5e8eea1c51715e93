/*
 * Holds the process-wide seams and the ticker behind one mutex, and implements the manual ticker.
 * The setters swap a slot and return what was there; the asking functions copy the seam out and
 * call the copy, with a fallback when it is empty. The manual ticker has its own state, which the
 * mutex does not cover.
 */
#include "platform/Seams.h"

#include "utils/MessageSink.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace platform {

namespace {

std::mutex g_seamMutex;
FileDialogSeam g_fileDialog;
MessageDetailsSeam g_messageDetails;
HelpSeam g_help;
ITicker* g_ticker = nullptr;

template <class Seam>
Seam Exchange(Seam& slot, Seam seam)
{
    std::lock_guard lock(g_seamMutex);
    return std::exchange(slot, std::move(seam));
}

template <class Seam>
Seam Copy(const Seam& slot)
{
    // The copy lets callers run the seam after the lock is released. A seam called under this
    // non-recursive mutex could not set a seam or fetch the ticker without deadlocking.
    std::lock_guard lock(g_seamMutex);
    return slot;
}

}  // namespace

FileDialogSeam SetFileDialogSeam(FileDialogSeam seam)
{
    return Exchange(g_fileDialog, std::move(seam));
}

std::string AskFileName(const FileDialogRequest& request)
{
    FileDialogSeam seam = Copy(g_fileDialog);
    return seam ? seam(request) : std::string();
}

MessageDetailsSeam SetMessageDetailsSeam(MessageDetailsSeam seam)
{
    return Exchange(g_messageDetails, std::move(seam));
}

int AskMessageDetails(const MessageDetailsRequest& request)
{
    MessageDetailsSeam seam = Copy(g_messageDetails);
    if (seam)
        return seam(request);
    return utils::ShowMessage(request.message + "\n\n" + request.details, MessageDetailsStyle(request.buttonMode));
}

unsigned int MessageDetailsStyle(int buttonMode)
{
    switch (buttonMode) {
    case 0:
        return utils::MessageStyle::Ok;
    case 1:
        return utils::MessageStyle::YesNo;
    default:
        return utils::MessageStyle::YesNoCancel;
    }
}

HelpSeam SetHelpSeam(HelpSeam seam)
{
    return Exchange(g_help, std::move(seam));
}

void ShowHelp(const HelpRequest& request)
{
    HelpSeam seam = Copy(g_help);
    if (seam)
        seam(request);
}

ITicker* GetTicker()
{
    std::lock_guard lock(g_seamMutex);
    return g_ticker;
}

ITicker* SetTicker(ITicker* ticker)
{
    std::lock_guard lock(g_seamMutex);
    return std::exchange(g_ticker, ticker);
}

int CManualTicker::Start(int periodMs, std::function<void()> callback)
{
    const int id = m_nextId++;
    const int period = std::max(periodMs, 1);
    // The first call falls due one full period after the current manual time, not at once.
    m_timers.push_back({id, period, m_now + period, std::make_shared<std::function<void()>>(std::move(callback))});
    return id;
}

void CManualTicker::Stop(int timerId)
{
    std::erase_if(m_timers, [timerId](const Timer& timer) { return timer.id == timerId; });
}

std::size_t CManualTicker::ActiveTimers() const
{
    return m_timers.size();
}

void CManualTicker::Advance(std::int64_t ms)
{
    const std::int64_t end = m_now + ms;
    for (;;) {
        // Among timers due at the same time the first in the vector wins, which is the one started
        // earliest.
        auto next = std::min_element(m_timers.begin(), m_timers.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (next == m_timers.end() || next->due > end)
            break;
        // Time stands at the due moment during the callback, so NowMs and new timers count from
        // there. With a period of 30, Advance(100) from 0 calls back at 30, 60 and 90, then leaves
        // the time at 100 with 120 due next.
        m_now = next->due;
        // Must come before the callback, which may invalidate the iterator.
        next->due += next->period;
        // The callback may start or stop timers, which moves the vector.
        auto callback = next->callback;
        (*callback)();
    }
    m_now = end;
}

}  // namespace platform
