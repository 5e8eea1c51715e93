#pragma once

// A listener on 127.0.0.1 port 0 that serves one connection at a time with a
// handler on its own thread, and counts the connections and how many of
// them the client closed.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "utils/BufferedSocket.h"

namespace qor_testsupport {

class CLoopbackServer {
public:
    using Handler = std::function<void(qor_utils::CBufferedSocket& connection)>;

    explicit CLoopbackServer(Handler handler);
    virtual ~CLoopbackServer();
    CLoopbackServer(const CLoopbackServer&) = delete;
    CLoopbackServer& operator=(const CLoopbackServer&) = delete;

    int GetPort() const { return m_port; }
    std::string GetAddress() const { return "127.0.0.1:" + std::to_string(m_port); }
    int GetConnectionCount() const { return m_connections; }
    // Waits until the client has closed this many connections; false when
    // that has not happened after the time.
    bool WaitForClosed(int count, int milliseconds);
    int GetClosedCount() const { return m_closed; }

    // For handlers that keep silent while the client waits: returns when the
    // client has closed or the server stops.
    void KeepSilent();

protected:
    // Ends the thread; called by the destructor of the most derived class
    // before its members go.
    void Stop();

private:
    void Run();

    Handler m_handler;
    qor_utils::CSocket m_listener;
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::atomic<int> m_closed{0};
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qor_utils::CBufferedSocket* m_current = nullptr;
    std::thread m_thread;
};

// A port on 127.0.0.1 that nothing listens on at the moment.
int FreeLoopbackPort();

}  // namespace qor_testsupport
