#pragma once

#include "utils/HandOver.h"

#include <QObject>

#include <functional>
#include <string>
#include <unordered_set>

class QSocketNotifier;
class QTimer;

namespace vexdesk {

// Serves the hand-over socket on the user-interface thread: each connection
// of this user sends request lines, one at a time; the handler acts on each
// (and checks its path) and the connection gets the handler's answer code
// ("0": taken) once the handler has returned, or Unreadable when it threw.
// A request whose requester has already closed its end is not handled: it
// gave up waiting and acts on its own.
// A handler that must not keep its requester waiting answers first and acts
// later: the requests of one connection form a batch, whose end (the
// requester closing, or falling silent) is told.
class CHandOverServer : public QObject {
    Q_OBJECT
public:
    // The answer code, a utils::HandOverRefusal.
    using Handler = std::function<int(const utils::HandOverRequest&)>;

    // A connection that has not sent its whole request line by then is closed.
    static constexpr int DefaultIdleLimitMs = 30000;
    // How long accepting pauses when descriptors have run out.
    static constexpr int AcceptPauseMs = 500;

    // Takes the listening descriptor; the socket file goes away with the
    // server.
    CHandOverServer(int listenFd, std::string socketPath, Handler handler, QObject* parent = nullptr,
                    int idleLimitMs = DefaultIdleLimitMs);
    ~CHandOverServer() override;

    // Connections accepted and not yet closed.
    int OpenConnections() const { return static_cast<int>(m_connections.size()); }
    // True while a connection that has sent a request is open: more of its
    // batch may come.
    bool InBatch() const;
    // Called when a connection that sent requests has ended.
    void SetBatchEnded(std::function<void()> ended) { m_batchEnded = std::move(ended); }
    // True while accepting pauses for descriptors to come free.
    bool AcceptPaused() const;

private:
    struct Connection;
    void OnConnection();
    void OnReadable(Connection* connection);
    // The requester has closed its end or shut down its sending.
    static bool RequesterGone(int fd);
    // Sends the code; false when the requester has gone.
    static bool Answer(const Connection* connection, int code);
    void Finish(Connection* connection);

    int m_listenFd;
    std::string m_socketPath;
    Handler m_handler;
    std::function<void()> m_batchEnded;
    QSocketNotifier* m_notifier;
    QTimer* m_acceptPause;
    int m_idleLimitMs;
    std::unordered_set<Connection*> m_connections;
};

}  // namespace vexdesk
