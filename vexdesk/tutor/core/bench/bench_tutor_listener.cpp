/*
 * Times two paths: one message from connect to hand-over, and 10000 messages put into an inbox.
 * The first runs a real listener over loopback and blocks on a counting sink after each send, so
 * an iteration covers the listener's share of the work as well as the client's. The second uses no
 * socket.
 */
#include "utils/BufferedSocket.h"
#include "vexdesk/tutor/core/TutorInbox.h"
#include "vexdesk/tutor/core/TutorListener.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

namespace {

using namespace vexdesk::tutor;

class CountingSink : public ITutorSink {
public:
    void MessageReceived(TutorMessage) override { Bump(); }
    void PresenceChanged(std::string, bool) override { Bump(); }
    void ListenerFailed(std::string) override {}
    void WaitFor(long count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The count is a running total compared with >=, so a hand-over that comes before the wait
        // begins is still seen.
        m_changed.wait(lock, [&] { return m_count >= count; });
    }

private:
    void Bump()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_count;
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    long m_count = 0;
};

// Connect, send one message, close, until the listener has handed it over.
void BM_ListenerPerConnection(benchmark::State& state)
{
    // Declared before the listener, so that it is destroyed after it.
    CountingSink sink;
    TutorListenerOptions options;
    // Port 0 lets the system pick a free port; GetPort() tells the client which.
    options.port = 0;
    CTutorListener listener(sink, options);
    if (!listener.Start()) {
        state.SkipWithError("listen failed");
        return;
    }
    // 11 is the body's size: 5 + 1 + 5 bytes with the line feed.
    const std::string block = "Ann@127.0.0.1:1\nsubject\n11\nhello\nworld";
    long sent = 0;
    for (auto _ : state) {
        qor_utils::CSocket socket;
        qor_utils::SocketCreate(socket, 0, qor_utils::SocketType::Stream);
        qor_utils::SocketConnect(socket, "127.0.0.1", listener.GetPort());
        qor_utils::SocketSendString(socket, block);
        socket.Close();
        sink.WaitFor(++sent);
    }
}
BENCHMARK(BM_ListenerPerConnection)->Unit(benchmark::kMicrosecond);

// 10^4 arrivals into the inbox with their row times, as the frame lists them.
void BM_InboxBurst(benchmark::State& state)
{
    for (auto _ : state) {
        CTutorInbox inbox;
        std::size_t chars = 0;
        for (int i = 0; i < 10000; ++i) {
            TutorMessage message;
            message.time = 1781438400 + i;
            message.sender = "Ann@127.0.0.1:8111";
            message.replyAddress = "127.0.0.1:8111";
            message.subject = "subject " + std::to_string(i);
            message.body = "body";
            chars += FormatMessageTime(message.time, 1781438400).size();
            if (inbox.Receive(std::move(message)))
                inbox.WindowOpened();
        }
        // Makes the summed lengths count as used, so that the optimizer keeps the time formatting.
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(BM_InboxBurst)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
