#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

// Runs work on the calling thread (so it may touch widgets) and answers
// whether it ended within 30 s by itself. Work that blocks on the pipe at
// fifoPath (opening, reading or writing it) is then released from a second
// thread: the pipe's other ends are opened and drained until the work ends,
// so a test that would hang fails instead.
template <class Work>
bool EndsBesidePipe(const std::string& fifoPath, Work&& work)
{
    std::promise<void> ended;
    std::future<void> hasEnded = ended.get_future();
    std::atomic<bool> released{false};
    std::thread watchdog([&] {
        if (hasEnded.wait_for(std::chrono::seconds(30)) == std::future_status::ready)
            return;
        released = true;
        const int reader = ::open(fifoPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        while (hasEnded.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            const int writer = ::open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
            char drain[4096];
            while (reader >= 0 && ::read(reader, drain, sizeof drain) > 0) {
            }
        }
        if (reader >= 0)
            ::close(reader);
    });
    struct EndMark {
        std::promise<void>& ended;
        std::thread& watchdog;
        ~EndMark()
        {
            ended.set_value();
            watchdog.join();
        }
    } endMark{ended, watchdog};
    work();
    return !released;
}
