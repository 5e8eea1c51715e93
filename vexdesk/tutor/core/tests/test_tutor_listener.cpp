/*
 * Runs the listener and the sender over real loopback sockets. Test peers send raw bytes; the
 * listener's calls reach a sink that turns them into text lines, and the tests compare the whole
 * sequence of lines, so an extra or misplaced event fails as well. Listeners use a port picked by
 * the system and a fixed clock, which keeps the expected lines constant. Deadlines are either far
 * longer than a test needs or, in one case, short on purpose.
 */
#include "utils/BufferedSocket.h"
#include "vexdesk/tutor/core/TutorListener.h"
#include "vexdesk/tutor/core/TutorSender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vexdesk::tutor;

namespace {

// Records every event as one text line.
class RecordingSink : public ITutorSink {
public:
    void MessageReceived(TutorMessage m) override
    {
        Add("message " + m.sender + "|" + m.subject + "|" + m.body + "|" + m.replyAddress + "|" +
            std::to_string(m.time));
    }
    void PresenceChanged(std::string text, bool entered) override
    {
        Add(std::string(entered ? "enter " : "leave ") + text);
    }
    void ListenerFailed(std::string text) override { Add("failed " + text); }
    void ConnectionDropped(std::string reason) override { Add("dropped " + reason); }

    // Waits (as a safeguard, not a timing check) for an event that ends
    // with the text, then takes all events so far.
    std::vector<std::string> TakeUntil(const std::string& last)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The wait releases the lock, so Add can run meanwhile. After 20 seconds it gives up and
        // the caller's comparison fails, where an endless wait would hang the run.
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
            return !m_events.empty() && m_events.back().find(last) != std::string::npos;
        });
        // Taken under the lock and left empty, so one sink can serve several cases in turn.
        return std::exchange(m_events, {});
    }

private:
    void Add(std::string event)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.push_back(std::move(event));
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

// A peer that sends bytes and then closes, or stays silent until told.
void Send(int port, const std::string& bytes, bool close = true, qor_utils::CSocket* keep = nullptr)
{
    qor_utils::CSocket local;
    // With keep the socket belongs to the caller, so a connection left open outlasts this
    // function.
    qor_utils::CSocket& socket = keep ? *keep : local;
    qor_utils::SocketCreate(socket, 0, qor_utils::SocketType::Stream);
    qor_utils::SocketConnect(socket, "127.0.0.1", port);
    if (!bytes.empty())
        qor_utils::SocketSendString(socket, bytes);
    if (close)
        socket.Close();
}

// The deadline only drops a peer that stays silent: a listener thread slow
// to read a complete message must not see it pass.
constexpr int kGenerousDeadlineMs = 30000;

TutorListenerOptions TestOptions()
{
    TutorListenerOptions options;
    options.port = 0;
    options.deadlineMs = kGenerousDeadlineMs;
    // A fixed time makes the last field of a message event 42.
    options.clock = [] { return int64_t{42}; };
    return options;
}

const char* const goodBlock = "Zed@1.2.3.4:9\nok\n2\nhi";
// The port 9 comes from the sender line, the host from the connection's peer address.
const char* const goodEvent = "message Zed@1.2.3.4:9|ok|hi|127.0.0.1:9|42";

}  // namespace

TEST(TutorListener, EveryCaseThenAGoodMessageStillArrives)
{
    // The events are those of the first connection alone; the loop adds the good message's event.
    // Lengths count bytes: "a\r\n" is 3 and keeps its carriage return, since just the header lines
    // drop theirs. A body is handed over up to its first zero byte, so "a\0b" arrives as "a".
    // 1048577 is one byte over the cap of 1 MiB. The 5 KiB text without a line feed stays open, so
    // it must be dropped for its size and not for an early close.
    struct Case {
        const char* name;
        std::string bytes;
        bool close;
        std::vector<std::string> events;
        int deadlineMs = kGenerousDeadlineMs;
        // The good message, served beside this connection, arrives first.
        bool afterGood = false;
    } cases[] = {
        {"ping", "T\nping\n", true, {}},
        {"enter", "T\nenter:Ann@10.9.8.7:4567\n", true, {"enter Ann@127.0.0.1:4567"}},
        {"leave", "T\r\nleave:Ann@h:1\r\n", true, {"leave Ann@127.0.0.1:1"}},
        {"enter without @", "T\nenter:Ann\n", true, {"enter Ann"}},
        {"message", "Bob@9.9.9.9:77\nHello\n11\nline1\nline2", true, {"message Bob@9.9.9.9:77|Hello|line1\nline2|127.0.0.1:77|42"}},
        {"message without tutor", "10.0.0.5\r\nS\r\n3\r\na\r\n", true, {"message 10.0.0.5|S|a\r\n||42"}},
        {"empty body", "T\nS\n0\n", true, {"message T|S|||42"}},
        {"zero byte", std::string("T\nS\n3\na\0b", 9), true, {"message T|S|a||42"}},
        {"negative length", "T\nS\n-5\nabc", true, {"dropped bad body length"}},
        {"huge length", "T\nS\n99999999999\nabc", true, {"dropped bad body length"}},
        {"over the body cap", "T\nS\n1048577\nabc", true, {"dropped bad body length"}},
        {"non-numeric length", "T\nS\nabc\nabc", true, {"dropped bad body length"}},
        {"5 KiB line", std::string(5 * 1024, 'x') + "\nS\n0\n", true, {"dropped line too long"}},
        {"5 KiB without line feed", std::string(5 * 1024, 'x'), false, {"dropped line too long"}},
        {"silent past the deadline", "T\nS\n", false, {"dropped deadline passed"}, 3000, true},
        {"close after one line", "T\n", true, {"dropped closed early"}},
        {"short body", "T\nS\n10\nabc", true, {"dropped closed early"}},
        {"close at once", "", true, {"dropped closed early"}},
    };
    RecordingSink sink;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TutorListenerOptions options = TestOptions();
        options.deadlineMs = c.deadlineMs;
        CTutorListener listener(sink, options);
        ASSERT_TRUE(listener.Start());
        ASSERT_GT(listener.GetPort(), 0);
        // Keeps the unclosed connections open until the events have been compared.
        qor_utils::CSocket held;
        Send(listener.GetPort(), c.bytes, c.close, &held);
        Send(listener.GetPort(), goodBlock);
        std::vector<std::string> expected = c.events;
        // A ping has no event, so the good one stands alone there. In the deadline case the silent
        // peer is dropped about 3 seconds later, hence the good event goes in front.
        expected.insert(c.afterGood ? expected.begin() : expected.end(), goodEvent);
        // Waits for the last expected event, then compares content and order together.
        EXPECT_EQ(sink.TakeUntil(expected.back()), expected);
    }
}

TEST(TutorListener, SlowPeersDoNotHoldUpAMessage)
{
    RecordingSink sink;
    TutorListenerOptions options = TestOptions();
    // Ten minutes, against the sink's wait of 20 seconds: the message cannot owe its arrival to
    // the slow peers being dropped.
    options.deadlineMs = 600000;
    CTutorListener listener(sink, options);
    ASSERT_TRUE(listener.Start());
    // Peers that have sent part of a block and wait.
    std::vector<qor_utils::CSocket> slow(6);
    for (qor_utils::CSocket& peer : slow)
        Send(listener.GetPort(), "Slow@h:1\nS\n", false, &peer);
    Send(listener.GetPort(), goodBlock);
    EXPECT_EQ(sink.TakeUntil(goodEvent), std::vector<std::string>{goodEvent});
    // Stops while the six peers are still connected.
    listener.Stop();
}

TEST(TutorListener, StopCancelsAWaitingAcceptAndAnOpenConnection)
{
    RecordingSink sink;
    TutorListenerOptions options = TestOptions();
    options.deadlineMs = 600000;
    {
        CTutorListener idle(sink, options);
        ASSERT_TRUE(idle.Start());
    }
    CTutorListener listener(sink, options);
    ASSERT_TRUE(listener.Start());
    qor_utils::CSocket held;
    // One peer stops after its first line, another sends nothing. With a deadline of ten minutes,
    // Stop must end the work itself and not wait for it to pass.
    Send(listener.GetPort(), "T\n", false, &held);
    Send(listener.GetPort(), "", false);
    listener.Stop();
    EXPECT_EQ(listener.GetPort(), -1);
    // A second Stop must return as well.
    listener.Stop();
}

TEST(TutorListener, FailedBindEndsWithTheSocketText)
{
    RecordingSink first;
    CTutorListener a(first, TestOptions());
    ASSERT_TRUE(a.Start());
    RecordingSink second;
    TutorListenerOptions options = TestOptions();
    // The first listener still holds this port, so the second cannot bind it.
    options.port = a.GetPort();
    CTutorListener b(second, options);
    EXPECT_FALSE(b.Start());
    const auto events = second.TakeUntil("failed");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("failed "), std::string::npos);
    // The event must carry some text after its prefix; the wording is left open because it comes
    // from the socket layer.
    EXPECT_GT(events[0].size(), std::string("failed ").size());

    // Cut to 16 bits this would be the first listener's port again: 65536 + 40000 gives 40000. The
    // number must be refused as it stands, not wrapped.
    options.port = 65536 + a.GetPort();
    CTutorListener wrapped(second, options);
    EXPECT_FALSE(wrapped.Start());
    EXPECT_EQ(second.TakeUntil("failed"),
              std::vector<std::string>{"failed Port " + std::to_string(options.port) + " is not a TCP port."});
}

TEST(TutorListener, ListensOnTheConfiguredAddressOnly)
{
    RecordingSink sink;
    CTutorListener listener(sink, TestOptions());
    ASSERT_TRUE(listener.Start());
    // Another address of this host (all of 127/8 is local) does not reach it.
    qor_utils::CSocket socket;
    qor_utils::SocketCreate(socket, 0, qor_utils::SocketType::Stream);
    EXPECT_FALSE(socket.Connect("127.0.0.2", listener.GetPort()));
    // Refused, and not timed out, means that nothing listens at that address. The error is read
    // right after the failed connect, before another socket call can replace it.
    EXPECT_EQ(qor_utils::GetLastSocketError(), qor_utils::seConnectionRefused);
}

TEST(TutorSender, SendsTheExactBlockAndThrowsWhenNoOneListens)
{
    qor_utils::CSocket server;
    qor_utils::SocketCreate(server, 0, qor_utils::SocketType::Stream, "127.0.0.1");
    qor_utils::SocketListen(server, 1);
    std::string received;
    // Reads until the sender closes, since the block has no end mark that this loop looks for. If
    // the accept fails, received stays empty and the comparison below fails.
    std::thread reader([&] {
        qor_utils::CSocket connection;
        if (!server.Accept(connection))
            return;
        char chunk[256];
        for (int64_t got; (got = connection.Receive(chunk, sizeof chunk)) > 0;)
            received.append(chunk, static_cast<std::size_t>(got));
    });
    SendTutorBlock("127.0.0.1:" + std::to_string(server.GetLocalPort()), "Q\xc3\xa4", "two\nlines");
    // After the join the test thread can read received without a lock.
    reader.join();
    EXPECT_EQ(received, qor_utils::GetLocalAddressText() + "\nQ\xc3\xa4\n9\ntwo\nlines");

    // Read before the close, while the socket still has a port. Nobody listens there afterwards,
    // so the connect must fail.
    const int closedPort = server.GetLocalPort();
    server.Close();
    EXPECT_THROW(SendTutorBlock("127.0.0.1:" + std::to_string(closedPort), "s", "b"), qor_utils::socket_error);
    // An address without a port fails with the same exception type.
    EXPECT_THROW(SendTutorBlock("127.0.0.1", "s", "b"), qor_utils::socket_error);
}
