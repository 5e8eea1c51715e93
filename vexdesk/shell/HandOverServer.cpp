#include "vexdesk/shell/HandOverServer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace vexdesk {

struct CHandOverServer::Connection {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* deadline = nullptr;
    std::string buffer;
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

void CHandOverServer::OnReadable(Connection* connection)
{
    char chunk[4096];
    const ssize_t got = ::read(connection->fd, chunk, sizeof chunk);
    std::string& buffer = connection->buffer;
    if (got > 0)
        buffer.append(chunk, static_cast<std::size_t>(got));
    const std::size_t end = buffer.find('\n');
    const bool finished = end != std::string::npos;
    if (!finished && got != 0 && (got > 0 || errno == EAGAIN || errno == EINTR) &&
        buffer.size() <= utils::HandOverMaxRequest)
        return;
    connection->notifier->setEnabled(false);
    connection->deadline->stop();
    std::optional<utils::HandOverRequest> request;
    if (finished)
        request = utils::ParseHandOverRequest(buffer.substr(0, end));
    if (!request) {
        Finish(connection);
        return;
    }
    // Answered once the handler has checked the path and acted on it; a
    // handler that fails still answers, and its error goes on to the loop.
    int code = static_cast<int>(utils::HandOverRefusal::Unreadable);
    try {
        code = m_handler ? m_handler(*request) : 0;
    } catch (...) {
        Answer(connection, code);
        throw;
    }
    Answer(connection, code);
}

void CHandOverServer::Answer(Connection* connection, int code)
{
    const std::string answer = std::to_string(code) + "\n";
    [[maybe_unused]] const ssize_t wrote = ::send(connection->fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    Finish(connection);
}

void CHandOverServer::Finish(Connection* connection)
{
    connection->notifier->setEnabled(false);
    connection->deadline->stop();
    ::close(connection->fd);
    // Called from the notifier's or the timer's signal: they go later.
    connection->notifier->deleteLater();
    m_connections.erase(connection);
    delete connection;
}

}  // namespace vexdesk
