#pragma once

#include <string>

namespace vexdesk::tutor {

// Connects to "host:port", sends the block from this machine's address and
// closes; the connect and each send give up after timeoutMs. Throws
// qor_utils::socket_error with the socket layer's text.
void SendTutorBlock(const std::string& address, const std::string& subject, const std::string& body,
                    int timeoutMs = 5000);

}  // namespace vexdesk::tutor
