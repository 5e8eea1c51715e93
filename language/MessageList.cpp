/*
 * Keeps each list as a half-open run, m_begin to m_end, over a vector shared through a shared_ptr.
 * An inner list starts at the outer run's end and appends there; Adopt then extends the outer run
 * over those messages without copying them.
 */
#include "language/MessageList.h"

#include <utility>

MessageRecord& MessageList::Append(MessageRecord message)
{
    if (!m_log) {
        m_log = std::make_shared<std::vector<MessageRecord>>();
        m_begin = m_end = 0;
    } else if (m_end != m_log->size()) {
        // Messages of others follow this run: go on in a log of its own.
        const auto first = m_log->begin() + static_cast<std::ptrdiff_t>(m_begin);
        const auto last = m_log->begin() + static_cast<std::ptrdiff_t>(m_end);
        m_log = std::make_shared<std::vector<MessageRecord>>(first, last);
        m_begin = 0;
        m_end = m_log->size();
    }
    m_log->push_back(std::move(message));
    ++m_end;
    return m_log->back();
}

void MessageList::StartAfter(MessageList& outer)
{
    if (!outer.m_log) {
        outer.m_log = std::make_shared<std::vector<MessageRecord>>();
        outer.m_begin = outer.m_end = 0;
    }
    m_log = outer.m_log;
    m_begin = m_end = outer.m_end;
}

bool MessageList::Adopt(const MessageList& inner)
{
    if (inner.empty())
        return true;
    if (empty()) {
        m_log = inner.m_log;
        m_begin = inner.m_begin;
        m_end = inner.m_end;
        return true;
    }
    // With outer run 0-3 and inner run 3-5 in one log, adopting gives 0-5; a gap or another log is
    // refused.
    if (inner.m_log != m_log || inner.m_begin != m_end)
        return false;
    m_end = inner.m_end;
    return true;
}
