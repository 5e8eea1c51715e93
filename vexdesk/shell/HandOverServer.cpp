#include "vexdesk/shell/HandOverServer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vexdesk {

struct CHandOverServer::Connection {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* deadline = nullptr;
    std::string buffer;
    // Requests handled on this connection.
    int handled = 0;
};

CHandOverServer::CHandOverServer(int listenFd, std::string socketPath, Handler handler, QObject* parent,
                                 int idleLimitMs)
    : QObject(parent), m_listenFd(listenFd), m_socketPath(std::move(socketPath)), m_handler(std::move(handler)),
      m_notifier(new QSocketNotifier(listenFd, QSocketNotifier::Read, this)), m_acceptPause(new QTimer(this)),
      m_idleLimitMs(idleLimitMs)
{
    connect(m_notifier, &QSocketNotifier::activated, this, &CHandOverServer::OnConnection);
    m_acceptPause->setSingleShot(true);
    m_acceptPause->setInterval(AcceptPauseMs);
    connect(m_acceptPause, &QTimer::timeout, this, [this] {
        m_notifier->setEnabled(true);
        OnConnection();
    });
}

CHandOverServer::~CHandOverServer()
{
    // Their notifiers and timers go with this, their children.
    for (Connection* connection : m_connections) {
        ::close(connection->fd);
        delete connection;
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(m_socketPath.c_str());
    }
}

bool CHandOverServer::AcceptPaused() const { return m_acceptPause->isActive(); }

void CHandOverServer::OnConnection()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // With no descriptor free the pending connection stays readable:
            // wait for some to come free instead of asking again at once.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                m_notifier->setEnabled(false);
                m_acceptPause->start();
            }
            return;
        }
        if (!utils::PeerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        auto* connection = new Connection;
        connection->fd = fd;
        connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connection->deadline = new QTimer(connection->notifier);
        connection->deadline->setSingleShot(true);
        m_connections.insert(connection);
        connect(connection->notifier, &QSocketNotifier::activated, this, [this, connection] { OnReadable(connection); });
        connect(connection->deadline, &QTimer::timeout, this, [this, connection] { Finish(connection); });
        connection->deadline->start(m_idleLimitMs);
    }
}

bool CHandOverServer::InBatch() const
{
    return std::any_of(m_connections.begin(), m_connections.end(),
                       [](const Connection* connection) { return connection->handled > 0; });
}

void CHandOverServer::OnReadable(Connection* connection)
{
    char chunk[4096];
    const ssize_t got = ::read(connection->fd, chunk, sizeof chunk);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    std::string& buffer = connection->buffer;
    if (got > 0)
        buffer.append(chunk, static_cast<std::size_t>(got));
    for (std::size_t end; (end = buffer.find('\n')) != std::string::npos;) {
        const std::optional<utils::HandOverRequest> request = utils::ParseHandOverRequest(buffer.substr(0, end));
        buffer.erase(0, end + 1);
        if (!request) {
            Finish(connection);
            return;
        }
        // A requester that stopped waiting for the answer (a start that gave
        // up on this instance) acts on its own: its requests are not acted
        // on here as well.
        if (RequesterGone(connection->fd)) {
            Finish(connection);
            return;
        }
        // The handler may run a loop of events (a box, a solver run): this
        // connection waits meanwhile.
        connection->notifier->setEnabled(false);
        connection->deadline->stop();
        ++connection->handled;
        // Answered once the handler has checked the path and acted on it; a
        // handler that fails still answers, and its error goes on to the loop.
        int code = static_cast<int>(utils::HandOverRefusal::Unreadable);
        try {
            code = m_handler ? m_handler(*request) : 0;
        } catch (...) {
            Answer(connection, code);
            Finish(connection);
            throw;
        }
        if (!Answer(connection, code)) {
            Finish(connection);
            return;
        }
        connection->notifier->setEnabled(true);
        connection->deadline->start(m_idleLimitMs);
    }
    if (got <= 0 || buffer.size() > utils::HandOverMaxRequest)
        Finish(connection);
}

bool CHandOverServer::RequesterGone(int fd)
{
    pollfd hangUp{fd, POLLRDHUP, 0};
    return ::poll(&hangUp, 1, 0) == 1 && (hangUp.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool CHandOverServer::Answer(const Connection* connection, int code)
{
    const std::string answer = std::to_string(code) + "\n";
    return ::send(connection->fd, answer.data(), answer.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(answer.size());
}

void CHandOverServer::Finish(Connection* connection)
{
    connection->notifier->setEnabled(false);
    connection->deadline->stop();
    ::close(connection->fd);
    // Called from the notifier's or the timer's signal: they go later.
    connection->notifier->deleteLater();
    m_connections.erase(connection);
    const bool batch = connection->handled > 0;
    delete connection;
    if (batch && m_batchEnded)
        m_batchEnded();
}

}  // namespace vexdesk
