// A stand-in for the solver program in the start tests. The first line of
// its input says what it does:
//   "args"          write its arguments, one a line, to the listing and end
//   "silent <pid-file>"  write its process id and wait for ever without listening
//   "greet <text>"  listen, send "ok\n" and the text right behind it, answer
//                   every line "ok" until "exit"
//   "mute <pid-file>"  listen, take the connection, then write its process id,
//                   and greet only when the peer is still there 20 s later

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "utils/BufferedSocket.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    std::string listing;
    int port = 0;
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-o")
            listing = arguments[i + 1];
        if (arguments[i] == "-p")
            port = std::stoi(arguments[i + 1]);
    }
    std::string mode;
    std::getline(std::ifstream(arguments.at(1)), mode);
    if (mode == "args") {
        std::ofstream out(listing);
        for (std::size_t i = 1; i < arguments.size(); ++i)
            out << arguments[i] << "\r\n";
        return 0;
    }
    if (mode.rfind("silent ", 0) == 0) {
        std::ofstream(mode.substr(7)) << ::getpid();
        for (;;)
            ::pause();
    }
    const bool mute = mode.rfind("mute ", 0) == 0;
    qor_utils::CSocket listener;
    qor_utils::SocketCreate(listener, port, qor_utils::SocketType::Stream, "127.0.0.1");
    qor_utils::SocketListen(listener, 1);
    qor_utils::CBufferedSocket peer;
    if (!listener.Accept(peer))
        return 1;
    if (mute) {
        // Written only now, so the test can tell that the peer waits for the greeting.
        std::ofstream(mode.substr(5)) << ::getpid();
        char byte = 0;
        peer.SetReceiveTimeout(20000);
        if (peer.Receive(&byte, 1) == 0)
            return 0;
        qor_utils::SocketSendString(peer, "ok\n");
        return 0;
    }
    qor_utils::SocketSendString(peer, "ok\n" + mode.substr(6));
    try {
        while (peer.ReadLine() != "exit")
            qor_utils::SocketSendString(peer, "ok\n");
        qor_utils::SocketSendString(peer, "ok\n");
    } catch (const qor_utils::socket_error&) {
    }
    return 0;
}
