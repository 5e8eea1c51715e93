#pragma once

#include "utils/HandOver.h"

#include <QObject>

#include <functional>
#include <string>

class QSocketNotifier;

namespace vexdesk {

// Serves the hand-over socket on the user-interface thread: each connection
// of this user sends one request line, the handler acts on it (and checks
// its path) and the connection gets "0" once the handler has returned.
class CHandOverServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const utils::HandOverRequest&)>;

    // Takes the listening descriptor; the socket file goes away with the
    // server.
    CHandOverServer(int listenFd, std::string socketPath, Handler handler, QObject* parent = nullptr);
    ~CHandOverServer() override;

private:
    void OnConnection();
    void OnReadable(int fd, QSocketNotifier* notifier, std::string* buffer);

    int m_listenFd;
    std::string m_socketPath;
    Handler m_handler;
    QSocketNotifier* m_notifier;
};

}  // namespace vexdesk
