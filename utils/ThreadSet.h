#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace utils {

// Worker threads owned by one object: each runs its work once. Ended ones
// are joined at the next start or count, the others when the set is joined
// or goes; the work must come to its end by itself (its owner signals it).
class CThreadSet {
public:
    CThreadSet() = default;
    ~CThreadSet() { JoinAll(); }
    CThreadSet(const CThreadSet&) = delete;
    CThreadSet& operator=(const CThreadSet&) = delete;

    void Start(std::function<void()> work);
    // Threads whose work has not ended.
    int Running();
    void JoinAll();

private:
    struct Entry {
        std::thread thread;
        std::atomic<bool> ended{false};
    };
    void JoinEnded();

    std::mutex m_mutex;
    std::list<Entry> m_entries;
};

}  // namespace utils
