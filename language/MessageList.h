#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "language/ErrorProcessor.h"

// The messages of one parse result, in the order reported; read like a
// vector. A system and the local submodels read inside it share one log:
// each holds the run of the log reported while it was read, the runs of its
// own local submodels included, so that a message is stored once however
// deeply its submodel is nested. A list that must append where its run does
// not end the log first takes a copy of its run.
class MessageList {
public:
    using value_type = MessageRecord;
    using const_iterator = const MessageRecord*;

    std::size_t size() const { return m_end - m_begin; }
    bool empty() const { return m_end == m_begin; }
    const MessageRecord& operator[](std::size_t index) const { return (*m_log)[m_begin + index]; }
    const MessageRecord& front() const { return (*this)[0]; }
    const MessageRecord& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return m_log ? m_log->data() + m_begin : nullptr; }
    const_iterator end() const { return begin() + size(); }

    // Forgets this list's messages; lists sharing the log keep theirs.
    void clear() { m_begin = m_end; }

    // Appends a message and answers it (its text is filled in place).
    MessageRecord& Append(MessageRecord message);

    // Makes this list (empty) start where outer's run ends, for the messages
    // of a local submodel that outer will adopt.
    void StartAfter(MessageList& outer);

    // Extends this run by inner's when inner's follows it in the same log (or
    // this list is empty); false otherwise, and nothing changes.
    bool Adopt(const MessageList& inner);

private:
    std::shared_ptr<std::vector<MessageRecord>> m_log;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};
