// A stand-in for the solver that misbehaves on request, for the debugger's
// start: the problem's file name names the behaviour (the debugger hands the
// problem on as a path), "-o" a file that receives every line the debugger
// sent, "-p" the port.
//   exit       ends at once without listening
//   ok-blank   first line "ok " (with a blank)
//   OK         first line "OK"
//   no         answers "debug" with "no", then logs what follows
//   close      accepts and closes the connection at once
//   late       listens only after 300 ms, then serves like "good"
//   deaf       never listens; waits until it is ended
//   good       "ok", "yes", then logs lines until "exit"
//   stubborn   like good, but ignores SIGTERM and stays after "exit"

#include "utils/BufferedSocket.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    std::string mode;
    std::string log;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-o" && i + 1 < argc)
            log = argv[++i];
        else if (word == "-p" && i + 1 < argc)
            port = std::stoi(argv[++i]);
        else if (mode.empty() && word[0] != '-')
            mode = word.substr(word.rfind('/') + 1);
    }
    if (mode == "exit")
        return 4;
    if (mode == "stubborn")
        ::signal(SIGTERM, SIG_IGN);
    while (mode == "deaf")
        ::pause();
    if (mode == "late")
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream out(log);
    qor_utils::CSocket listener;
    qor_utils::CBufferedSocket peer;
    if (!listener.Create(port, qor_utils::SocketType::Stream, "127.0.0.1") || !listener.Listen(1) ||
        !listener.Accept(peer))
        return 3;
    if (mode == "close")
        return 0;
    try {
        // Says nothing until the peer hangs up.
        while (mode == "silent")
            peer.ReadLine();
        qor_utils::SocketSendString(peer, mode == "ok-blank" ? "ok \n" : mode == "OK" ? "OK\n" : "ok\n");
        for (;;) {
            const std::string line = peer.ReadLine();
            out << line << "\n" << std::flush;
            if (line == "debug")
                qor_utils::SocketSendString(peer, mode == "no" ? "no\n" : "yes\n");
            else if (line == "exit" && mode != "stubborn")
                return 0;
        }
    } catch (const std::exception&) {
        while (mode == "stubborn")
            ::pause();
        return 0;
    }
}
