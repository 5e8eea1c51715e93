#pragma once

// The listener of messaging mode: a thread that serves tutor connections side
// by side, each against a deadline for its whole block, and hands what they
// carry to a sink. It never writes to a connection. A connection that breaks
// a rule (a line or body too long, a malformed length, silence past the
// deadline, an early close) is closed and listening goes on; only a failed
// bind or listen ends the thread.

#include "utils/BufferedSocket.h"
#include "vexdesk/tutor/core/TutorWire.h"

#include <functional>
#include <string>
#include <thread>

namespace vexdesk::tutor {

// Called on the listener thread; each call owns what it is given.
class ITutorSink {
public:
    virtual ~ITutorSink() = default;
    virtual void MessageReceived(TutorMessage message) = 0;
    // "name@host:port" with host the connection's peer address.
    virtual void PresenceChanged(std::string text, bool entered) = 0;
    // The bind or listen failed; the thread ends after this.
    virtual void ListenerFailed(std::string text) = 0;
    // A connection closed for breaking a rule; the reason for the log.
    virtual void ConnectionDropped(std::string /*reason*/) {}
};

struct TutorListenerOptions {
    std::string address = "127.0.0.1";
    int port = TutorMessagePort;  // 0 picks a free port
    int deadlineMs = 10000;       // for the whole block of one connection
    int maxConnections = 32;      // served at once; more wait to be accepted
    std::size_t maxLine = 4096;
    int64_t maxBody = int64_t{1} << 20;
    std::function<int64_t()> clock;  // seconds since 1970; null: the system clock
};

class CTutorListener {
public:
    CTutorListener(ITutorSink& sink, TutorListenerOptions options);
    // Stops and joins.
    ~CTutorListener();
    CTutorListener(const CTutorListener&) = delete;
    CTutorListener& operator=(const CTutorListener&) = delete;

    // Binds and listens on the calling thread, so that the port is known on
    // return, then starts the thread. False (and the sink told) when the
    // bind or listen failed.
    bool Start();
    // Wakes the thread, which closes every connection, then joins. Safe to
    // call more than once.
    void Stop();
    // The bound port; -1 when not listening.
    int GetPort() const { return m_port; }

private:
    struct Connection;
    void Run();
    // True when the connection's block is complete and handed on.
    bool Serve(Connection& connection);

    ITutorSink& m_sink;
    TutorListenerOptions m_options;
    qor_utils::CSocket m_listening;
    int m_wake[2] = {-1, -1};  // a pipe: Stop writes, the thread wakes
    std::thread m_thread;
    int m_port = -1;
};

}  // namespace vexdesk::tutor
