#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>

// Runs work on a thread of its own and answers whether it ended within 30 s
// by itself. Work that blocks on the pipe at fifoPath (opening, reading or
// writing it) is then released: the pipe's other ends are opened and drained
// until the work ends, so a test that would hang fails instead.
template <class Work>
bool EndsBesidePipe(const std::string& fifoPath, Work work)
{
    std::future<void> done = std::async(std::launch::async, std::move(work));
    if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
        done.get();
        return true;
    }
    const int reader = ::open(fifoPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        const int writer = ::open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
        char drain[4096];
        while (reader >= 0 && ::read(reader, drain, sizeof drain) > 0) {
        }
    }
    if (reader >= 0)
        ::close(reader);
    done.get();
    return false;
}
