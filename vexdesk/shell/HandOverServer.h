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
// of this user sends one request line, the handler acts on it (and checks
// its path) and the connection gets the handler's answer code ("0": taken)
// once the handler has returned, or Unreadable when it threw. A handler that
// must not keep its requester waiting answers first and acts later.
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

    // Connections accepted and not yet answered or closed.
    int OpenConnections() const { return static_cast<int>(m_connections.size()); }
    // True while accepting pauses for descriptors to come free.
    bool AcceptPaused() const;

private:
    struct Connection;
    void OnConnection();
    void OnReadable(Connection* connection);
    // Sends the code and finishes the connection.
    void Answer(Connection* connection, int code);
    void Finish(Connection* connection);

    int m_listenFd;
    std::string m_socketPath;
    Handler m_handler;
    QSocketNotifier* m_notifier;
    QTimer* m_acceptPause;
    int m_idleLimitMs;
    std::unordered_set<Connection*> m_connections;
};

}  // namespace vexdesk
