// Runs one program on a virtual X display of its own and ends the display
// when the program ends, when this process is told to stop (then the program
// and what it started go too), or when the process that started it dies:
//
//     virtualdisplay program [arguments...]
//
// The server picks a free display number itself (-displayfd), so runs side
// by side never race for one. Exit code: the program's, 128 + signal when a
// signal ended it, 77 when Xvfb is not installed, 1 when the display could
// not start.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "utils/Process.h"

namespace {

constexpr int kDisplayStartMs = 60000;
constexpr int kGraceMs = 10000;

// Forked children: their own process group, ended with this process.
pid_t StartChild(const std::vector<std::string>& command, int deathSignal, const sigset_t& original,
                 const std::vector<int>& keepOpen, bool quiet, const std::string& display)
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, deathSignal);
    if (::getppid() != parent)
        ::_exit(1);
    ::sigprocmask(SIG_SETMASK, &original, nullptr);
    for (int fd = 3; fd < 1024; ++fd) {
        bool keep = false;
        for (int kept : keepOpen)
            keep = keep || kept == fd;
        if (!keep)
            ::close(fd);
    }
    if (quiet) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
    }
    if (!display.empty()) {
        ::setenv("DISPLAY", display.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
    }
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    std::fprintf(stderr, "virtualdisplay: cannot run %s: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
}

// The display number the server writes when it is ready; -1 when it did not.
int ReadDisplayNumber(int fd)
{
    std::string text;
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed >= kDisplayStartMs)
            return -1;
        pollfd descriptor{fd, POLLIN, 0};
        const int ready = ::poll(&descriptor, 1, static_cast<int>(kDisplayStartMs - elapsed));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return -1;
        char chunk[32];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return -1;
        text.append(chunk, static_cast<std::size_t>(got));
        if (text.find('\n') != std::string::npos)
            return std::atoi(text.c_str());
    }
}

// Waits for the child to end within the limit; true when it was reaped.
bool Reap(pid_t pid, int limitMs, int* status)
{
    for (int waited = 0;; waited += 10) {
        const pid_t done = ::waitpid(pid, status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        if (waited >= limitMs)
            return false;
        ::usleep(10000);
    }
}

// Asks a process group to end, then ends it; reaps its leader.
void EndGroup(pid_t leader, int* status)
{
    ::kill(-leader, SIGTERM);
    if (!Reap(leader, kGraceMs, status)) {
        ::kill(-leader, SIGKILL);
        Reap(leader, kGraceMs, status);
    }
    // Whatever the leader started and left behind.
    ::kill(-leader, SIGKILL);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: virtualdisplay program [arguments...]\n");
        return 2;
    }
    // Dies with the test that started it, also when that was killed outright.
    const pid_t starter = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != starter)
        return 1;
    if (utils::FindProgramOnPath("Xvfb").empty()) {
        std::fprintf(stderr, "virtualdisplay: Xvfb is not installed (the xvfb package)\n");
        return 77;
    }

    sigset_t stops;
    sigemptyset(&stops);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&stops, signal);
    sigset_t original;
    ::sigprocmask(SIG_BLOCK, &stops, &original);

    int ready[2];
    if (::pipe(ready) != 0) {
        std::perror("virtualdisplay: pipe");
        return 1;
    }
    const pid_t server = StartChild({"Xvfb", "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp", "-screen",
                                     "0", "1280x1024x24"},
                                    SIGKILL, original, {ready[1]}, true, {});
    ::close(ready[1]);
    const int number = server > 0 ? ReadDisplayNumber(ready[0]) : -1;
    ::close(ready[0]);
    int status = 0;
    if (number < 0) {
        std::fprintf(stderr, "virtualdisplay: Xvfb did not start\n");
        if (server > 0)
            EndGroup(server, &status);
        return 1;
    }

    const std::vector<std::string> command(argv + 1, argv + argc);
    const pid_t program = StartChild(command, SIGTERM, original, {}, false, ":" + std::to_string(number));
    int exitCode = 1;
    if (program > 0) {
        for (;;) {
            int signal = 0;
            sigwait(&stops, &signal);
            if (signal == SIGCHLD) {
                const pid_t done = ::waitpid(program, &status, WNOHANG);
                if (done == program)
                    break;
                continue;
            }
            EndGroup(program, &status);
            break;
        }
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    EndGroup(server, &status);
    return exitCode;
}
