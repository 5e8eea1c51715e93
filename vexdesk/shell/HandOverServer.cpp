#include "vexdesk/shell/HandOverServer.h"

#include <QSocketNotifier>

#include <cerrno>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace vexdesk {

CHandOverServer::CHandOverServer(int listenFd, std::string socketPath, Handler handler, QObject* parent)
    : QObject(parent), m_listenFd(listenFd), m_socketPath(std::move(socketPath)), m_handler(std::move(handler)),
      m_notifier(new QSocketNotifier(listenFd, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &CHandOverServer::OnConnection);
}

CHandOverServer::~CHandOverServer()
{
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(m_socketPath.c_str());
    }
}

void CHandOverServer::OnConnection()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (!utils::PeerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        auto buffer = std::make_shared<std::string>();
        connect(notifier, &QSocketNotifier::activated, this,
                [this, fd, notifier, buffer] { OnReadable(fd, notifier, buffer.get()); });
    }
}

void CHandOverServer::OnReadable(int fd, QSocketNotifier* notifier, std::string* buffer)
{
    char chunk[4096];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0)
        buffer->append(chunk, static_cast<std::size_t>(got));
    const std::size_t end = buffer->find('\n');
    const bool finished = end != std::string::npos;
    if (!finished && got != 0 && (got > 0 || errno == EAGAIN || errno == EINTR) && buffer->size() <= utils::HandOverMaxRequest)
        return;
    notifier->setEnabled(false);
    if (finished) {
        if (std::optional<utils::HandOverRequest> request = utils::ParseHandOverRequest(buffer->substr(0, end))) {
            if (m_handler)
                m_handler(*request);
            static const char answer[] = "0\n";
            [[maybe_unused]] const ssize_t wrote = ::send(fd, answer, 2, MSG_NOSIGNAL);
        }
    }
    ::close(fd);
    notifier->deleteLater();
}

}  // namespace vexdesk
