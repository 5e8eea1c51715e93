// The time a second vexdesk takes to hand its file to a running one and end:
// a stand-in server answers "0" at once, so what is measured is the second
// start itself (process start, settings, socket round trip), without a
// display.

#include "utils/HandOver.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Answers every request line with "0" until stopped.
class CAnsweringServer {
public:
    // Takes over the listening socket, which the destructor closes. Serve starts during
    // construction, so m_thread must stay the last member: m_fd and m_stop are then initialised
    // before the thread reads them.
    explicit CAnsweringServer(int listenFd) : m_fd(listenFd), m_thread([this] { Serve(); }) {}
    ~CAnsweringServer()
    {
        // The order matters: the flag lets Serve leave its loop, the join waits for that, and only
        // then may the socket it polls be closed.
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }

private:
    void Serve()
    {
        while (!m_stop) {
            pollfd descriptor{m_fd, POLLIN, 0};
            // The 50 ms limit brings the loop back to m_stop when no one connects; without it the
            // join could wait for ever.
            if (::poll(&descriptor, 1, 50) <= 0)
                continue;
            const int connection = ::accept(m_fd, nullptr, nullptr);
            if (connection < 0)
                continue;
            std::string line;
            char chunk[512];
            // A stream socket may deliver the line in pieces, so reading goes on until a newline,
            // the end of the stream or an error.
            while (line.find('\n') == std::string::npos) {
                const ssize_t got = ::read(connection, chunk, sizeof chunk);
                if (got <= 0)
                    break;
                line.append(chunk, static_cast<std::size_t>(got));
            }
            [[maybe_unused]] const ssize_t wrote = ::write(connection, "0\n", 2);
            ::close(connection);
        }
    }

    int m_fd;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void SecondInstanceHandsOver(benchmark::State& state)
{
    std::string root = "/tmp/vexdesk-bench-XXXXXX";
    if (!::mkdtemp(root.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    ::unsetenv("DISPLAY");
    const std::string file = root + "/model.prb";
    std::ofstream(file) << "x";
    // Called after the environment is set, so that this listener and the children, which inherit
    // the variables, work with the same folder.
    const utils::HandOverStart start = utils::StartHandOver({});
    if (start.listenFd < 0) {
        state.SkipWithError("cannot listen");
        return;
    }
    {
        CAnsweringServer server(start.listenFd);
        for (auto _ : state) {
            // The process has a second thread by now, so the child does nothing but exec or _exit.
            // Should exec fail, status 127 makes the check below report it.
            const pid_t child = ::fork();
            if (child == 0) {
                ::execl(VEXDESK_PROGRAM, VEXDESK_PROGRAM, file.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                state.SkipWithError("the second instance did not hand over");
        }
    }
    // With an error code the removal does not throw, so leftovers do not spoil a finished
    // measurement.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
BENCHMARK(SecondInstanceHandsOver)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
