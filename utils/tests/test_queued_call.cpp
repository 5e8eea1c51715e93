#include "utils/QueuedCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

// A hand-over the sanitizer cannot see, as Qt's event queue is to it: the
// call passes through a relaxed atomic that the other side spins on. Under
// scripts/tsan.sh a race report fails these tests when the wrapper does not
// say what the hand-over orders.
template <class Call>
Call* AwaitCall(const std::atomic<Call*>& slot)
{
    Call* call = nullptr;
    while (!(call = slot.load(std::memory_order_relaxed)))
        std::this_thread::yield();
    return call;
}

TEST(QueuedCall, TheReceiverCallsAndFreesWhatThePosterMade)
{
    std::string seen;
    auto post = [&seen] { return utils::QueuedCall([text = std::string(1000, 'x'), &seen] { seen = text; }); };
    std::atomic<decltype(post())*> slot{nullptr};
    std::thread poster([&] { slot.store(new auto(post()), std::memory_order_relaxed); });
    auto* const call = AwaitCall(slot);
    (*call)();
    delete call;
    poster.join();
    EXPECT_EQ(seen, std::string(1000, 'x'));
}

// A blocking call: the poster waits for the receiver's call, then frees it
// and reads what the call wrote.
TEST(QueuedCall, ABlockingPosterReadsWhatTheReceiversCallWrote)
{
    auto result = std::make_unique<std::string>();
    std::atomic<bool> called{false};
    auto post = [&result] { return utils::QueuedCall([&result] { *result = std::string(1000, 'y'); }); };
    std::atomic<decltype(post())*> slot{nullptr};
    std::thread receiver([&] {
        (*AwaitCall(slot))();
        called.store(true, std::memory_order_relaxed);
    });
    auto* const call = new auto(post());
    slot.store(call, std::memory_order_relaxed);
    while (!called.load(std::memory_order_relaxed))
        std::this_thread::yield();
    delete call;
    const std::string read = *result;
    receiver.join();
    EXPECT_EQ(read, std::string(1000, 'y'));
}

}  // namespace
