/*
 * Sends one block over a connection of its own and reads nothing back, so a normal return does not
 * show that the receiver accepted the message.
 */
#include "vexdesk/tutor/core/TutorSender.h"

#include "utils/BufferedSocket.h"
#include "vexdesk/tutor/core/TutorWire.h"

namespace vexdesk::tutor {

void SendTutorBlock(const std::string& address, const std::string& subject, const std::string& body, int timeoutMs)
{
    const auto [host, port] = qor_utils::ParseHostPort(address);
    qor_utils::CSocket socket;
    // Set before the connect, so that the limit covers it too.
    socket.SetTimeout(timeoutMs);
    qor_utils::SocketCreate(socket, 0, qor_utils::SocketType::Stream);
    qor_utils::SocketConnect(socket, host, port);
    qor_utils::SocketSendString(socket, BuildTutorBlock(qor_utils::GetLocalAddressText(), subject, body));
}

}  // namespace vexdesk::tutor
