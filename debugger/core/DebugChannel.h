#pragma once

// The line exchange with the solver's debug command loop: a command is one
// line ending in "\n", a reply line the bytes before the next "\n".

#include <string>

#include "utils/BufferedSocket.h"

namespace debugger {

class ILineChannel {
public:
    virtual ~ILineChannel() = default;
    // The text is sent as it is: it carries its own "\n".
    virtual void Send(const std::string& text) = 0;
    virtual std::string ReadLine() = 0;
};

// Over a connected socket; failures throw qor_utils::socket_error.
class CSocketChannel : public ILineChannel {
public:
    explicit CSocketChannel(qor_utils::CBufferedSocket& socket) : m_socket(socket) {}
    void Send(const std::string& text) override { qor_utils::SocketSendString(m_socket, text); }
    std::string ReadLine() override { return m_socket.ReadLine(); }

private:
    qor_utils::CBufferedSocket& m_socket;
};

}  // namespace debugger
