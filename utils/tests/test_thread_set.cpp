#include "utils/ThreadSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

TEST(ThreadSet, EndedThreadsAreJoinedAndTheRestWhenTheSetGoes)
{
    std::mutex mutex;
    std::condition_variable release;
    bool go = false;
    std::atomic<int> done{0};
    {
        utils::CThreadSet threads;
        threads.Start([&] { ++done; });
        for (int i = 0; i < 3; ++i)
            threads.Start([&] {
                std::unique_lock<std::mutex> lock(mutex);
                release.wait(lock, [&] { return go; });
                ++done;
            });
        // The quick one ends by itself; the waiting ones still run. The bound
        // only ends a hang: a busy machine may be slow to run the quick one.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (threads.Running() > 3 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(threads.Running(), 3);
        {
            std::lock_guard<std::mutex> lock(mutex);
            go = true;
        }
        release.notify_all();
    }
    EXPECT_EQ(done, 4);
}

}  // namespace
