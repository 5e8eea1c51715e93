/*
 * Runs each piece of work on a thread of its own, held in a list that the mutex guards. A worker
 * sets its entry's flag as its last step, and the next start or count joins and drops the entries
 * so marked.
 */
#include "utils/ThreadSet.h"

namespace utils {

void CThreadSet::JoinEnded()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->ended) {
            it->thread.join();
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void CThreadSet::Start(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    JoinEnded();
    // The worker writes to this entry later, so it must not move: list nodes stay put when others
    // are added, erased or spliced away.
    Entry& entry = m_entries.emplace_back();
    entry.thread = std::thread([&entry, work = std::move(work)] {
        work();
        entry.ended = true;
    });
}

int CThreadSet::Running()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    JoinEnded();
    return static_cast<int>(m_entries.size());
}

void CThreadSet::JoinAll()
{
    // Taken out under the lock but joined without it, so Start and Running need not wait for long
    // work.
    std::list<Entry> entries;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        entries.splice(entries.end(), m_entries);
    }
    for (Entry& entry : entries)
        if (entry.thread.joinable())
            entry.thread.join();
}

}  // namespace utils
