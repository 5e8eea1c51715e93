// The socket layer over loopback connections made inside the test.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "utils/BufferedSocket.h"

using namespace qor_utils;

namespace {

// A connected pair over the loopback address: the test writes on `server`
// and reads on `client`.
class SocketPair : public ::testing::Test {
protected:
    // Port 0 lets the system choose a free port, which is then asked for. Connecting before
    // accepting works on one thread because the listen backlog completes the connection.
    void SetUp() override
    {
        SocketCreate(listener, 0, SocketType::Stream, "127.0.0.1");
        SocketListen(listener, 5);
        SocketConnect(client, "127.0.0.1", listener.GetLocalPort());
        ASSERT_TRUE(listener.Accept(server));
    }

    void Send(const std::string& text) { SocketSendString(server, text); }

    CSocket listener;
    CSocket server;
    CBufferedSocket client;
};

// Turns a thrown socket error into its text; other exceptions pass through. The marker for success
// is not empty, because an empty text is what a cancelled call gives.
std::string ErrorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const socket_error& error) {
        return error.what();
    }
    return "<no error>";
}

// Collects the totals of a progress callback. The callback is a plain function pointer, so the
// log's address travels through the user argument and must stay valid during the transfer.
struct ProgressLog {
    std::vector<int64_t> totals;
    static void Record(int64_t total, void* user) { static_cast<ProgressLog*>(user)->totals.push_back(total); }
};

TEST(SocketErrors, CodesAndTexts)
{
    // A code without a text of its own, 0 included, is written as "error #" and the number.
    const struct {
        int code;
        const char* text;
    } texts[] = {
        {10061, "Connection refused"},       {10054, "Connection reset by peer"},
        {10060, "Connection timed out"},     {10048, "Address already in use"},
        {10004, "Interrupted function call"}, {10047, "Address family not supported by protocol family"},
        {11001, "Host not found"},
        {10101, "Graceful shutdown in progress"}, {99, "error #99"},
        {0, "error #0"},
    };
    for (const auto& row : texts)
        EXPECT_EQ(GetSocketErrorText(row.code), row.text) << row.code;

    // EPIPE and ECONNRESET share 10054, so writing to a peer that has gone gives the same text
    // whichever of the two the system reports.
    const struct {
        int error;
        int code;
    } codes[] = {
        {ECONNREFUSED, 10061}, {ECONNRESET, 10054}, {EPIPE, 10054}, {ETIMEDOUT, 10060},
        {EADDRINUSE, 10048},   {EINTR, 10004},      {EAGAIN, 10035}, {EHOSTUNREACH, 10065},
    };
    for (const auto& row : codes)
        EXPECT_EQ(SocketErrorFromErrno(row.error), row.code) << row.error;
}

TEST(SocketErrors, MessageIsFilledAndCancelIsSilent)
{
    EXPECT_STREQ(socket_error("Failed to send data: {}", 10054).what(), "Failed to send data: Connection reset by peer");
    // Code 10004 empties the whole message, prefix included, so a caller can recognise a cancelled
    // call by its empty text.
    EXPECT_STREQ(socket_error("Failed to send data: {}", 10004).what(), "");
    const socket_error copy = socket_error("x {} y", 10061);
    EXPECT_STREQ(copy.what(), "x Connection refused y");

    EXPECT_EQ(ErrorText([] { ThrowSocketErrorCode(smListenFailed, 10048); }),
              "Failed to listen on socket: Address already in use");
    // ThrowSocketError takes its code from the last stored error, so nothing that changes that
    // error may come between these two steps.
    SetLastSocketError(10060);
    EXPECT_EQ(ErrorText([] { ThrowSocketError(smConnectFailed); }),
              "Failed to connect to remote host: Connection timed out");
}

TEST(SocketAddresses, ParseHostPort)
{
    // The host ends at the first colon and the port at the first character that is not a digit:
    // "a:1:2" gives 1 and "h:12x" gives 12. A port without digits becomes 0, the same as no port
    // at all.
    const struct {
        const char* text;
        const char* host;
        int port;
    } rows[] = {
        {"host:1000", "host", 1000}, {"host", "host", 0}, {"host:abc", "host", 0},
        {"a:1:2", "a", 1},           {":7", "", 7},       {"h:12x", "h", 12},
    };
    for (const auto& row : rows) {
        const auto [host, port] = ParseHostPort(row.text);
        EXPECT_EQ(host, row.host) << row.text;
        EXPECT_EQ(port, row.port) << row.text;
    }
}

TEST(SocketConnections, FailuresNameTheReason)
{
    // A bound port without a listener refuses connections.
    CSocket unused;
    SocketCreate(unused, 0, SocketType::Stream, "127.0.0.1");
    // The socket stays open during the attempt, which keeps the port reserved while nothing
    // listens on it.
    const int port = unused.GetLocalPort();
    CSocket client;
    EXPECT_EQ(ErrorText([&] { SocketConnect(client, "127.0.0.1", port); }),
              "Failed to connect to remote host: Connection refused");

    CSocket listening;
    SocketCreate(listening, 0, SocketType::Stream, "127.0.0.1");
    SocketListen(listening, 5);
    CSocket second;
    // The address is bound while the socket is created, so the conflict appears here and not at a
    // later listen.
    EXPECT_EQ(ErrorText([&] { SocketCreate(second, listening.GetLocalPort(), SocketType::Stream, "127.0.0.1"); }),
              "Failed to create socket: Address already in use");
}

TEST_F(SocketPair, SendAllGoesInPiecesAndReportsTotals)
{
    const std::string data(20000, 'q');
    ProgressLog log;
    SocketSendAll(server, data.data(), static_cast<int64_t>(data.size()), &ProgressLog::Record, &log);
    // Pieces hold at most 8192 bytes: two full ones, then the remaining 3616. The total is
    // reported once more at the end. Nothing reads until the send returns, so the data must fit
    // into the socket buffers.
    EXPECT_EQ(log.totals, (std::vector<int64_t>{8192, 16384, 20000, 20000}));

    std::string received(data.size(), '\0');
    client.ReceiveExact(received.data(), static_cast<int64_t>(received.size()));
    EXPECT_EQ(received, data);

    ProgressLog empty;
    SocketSendAll(server, "", 0, &ProgressLog::Record, &empty);
    // An empty send still reports once, with the total 0.
    EXPECT_EQ(empty.totals, (std::vector<int64_t>{0}));
}

TEST_F(SocketPair, LinesDropOneCarriageReturnAndEndAtTheClose)
{
    const std::string longLine(2500, 'L');
    // Only the one carriage return directly before the line feed goes: "x\r\r\n" keeps its first,
    // and the one inside "a\rb" stays. A bare "\r\n" is an empty line, not the end.
    Send("abc\r\ndef\nx\r\r\n\r\n" + longLine + "\na\rb\n");
    // Bytes sent before the close are still delivered, so the reader gets every line first and
    // meets the end only on the next read.
    server.Close();
    const std::vector<std::string> expected{"abc", "def", "x\r", "", longLine, "a\rb"};
    for (const std::string& line : expected)
        EXPECT_EQ(client.ReadLine(), line);
    EXPECT_EQ(ErrorText([&] { client.ReadLine(); }), "Failed to receive data: Connection reset by peer");
}

TEST_F(SocketPair, ExactReceiveTakesTheReadAheadFirst)
{
    Send("line\nrest of data");
    EXPECT_EQ(client.ReadLine(), "line");
    // Reading the line also took in what followed it: 17 bytes arrived, 5 belong to the line, and
    // 12 wait in the buffer.
    ASSERT_EQ(client.GetFillCount(), 12);

    char four[4];
    ProgressLog log;
    client.ReceiveExact(four, 4, &ProgressLog::Record, &log);
    EXPECT_EQ(std::string(four, 4), "rest");
    // All four bytes come from the buffer in one step, hence a single report.
    EXPECT_EQ(log.totals, (std::vector<int64_t>{4}));
    EXPECT_EQ(client.GetFillCount(), 8);

    // 8 buffered bytes, then 12 from the network.
    Send("ABCDEFGHIJKL");
    char twenty[20];
    ProgressLog more;
    client.ReceiveExact(twenty, 20, &ProgressLog::Record, &more);
    EXPECT_EQ(std::string(twenty, 20), " of dataABCDEFGHIJKL");
    // The 12 network bytes may arrive in several pieces, so only the first total, the 8 buffered
    // bytes, and the final 20 are certain.
    ASSERT_GE(more.totals.size(), 2u);
    EXPECT_EQ(more.totals.front(), 8);
    EXPECT_EQ(more.totals.back(), 20);
}

TEST_F(SocketPair, ExactReceiveWithoutDestinationDiscards)
{
    Send("skip");
    // Two bytes go now and "ip" stays buffered. With "ped" and the line feed that makes the 6
    // bytes discarded next, so reading resumes exactly at "next".
    client.ReceiveExact(nullptr, 2);
    Send("ped\nnext\n");
    client.ReceiveExact(nullptr, 6);
    EXPECT_EQ(client.ReadLine(), "next");

    // More than one piece of the discard buffer.
    Send(std::string(20000, 'x') + "\nafter\n");
    // The count is the 20000 letters plus their line feed.
    client.ReceiveExact(nullptr, 20001);
    EXPECT_EQ(client.ReadLine(), "after");

    Send("ab");
    server.Close();
    // Discarding keeps the exact count too: two bytes of three before the close are a failure.
    EXPECT_EQ(ErrorText([&] { client.ReceiveExact(nullptr, 3); }), "Failed to receive data: Connection reset by peer");
}

TEST_F(SocketPair, AHugeDiscardLengthNeedsNoMemoryOfThatSize)
{
    Send("ab");
    server.Close();
    // Memory for 2^50 bytes could not be had, so getting the ordinary end-of-connection error
    // shows that the length is only counted down.
    EXPECT_EQ(ErrorText([&] { client.ReceiveExact(nullptr, int64_t{1} << 50); }),
              "Failed to receive data: Connection reset by peer");
}

TEST_F(SocketPair, OverlongLineClosesTheConnection)
{
    // The sender has its own thread because 40 chunks of 64 KiB, about 2.6 million bytes without a
    // line feed, may exceed the socket buffers and block it until the reader acts.
    std::thread sender([this] {
        const std::string chunk(64 * 1024, 'z');
        try {
            for (int i = 0; i < 40; ++i)
                SocketSendString(server, chunk);
        } catch (const socket_error&) {
            // The reader closes before everything went.
        }
    });
    // ReadLine gives up at its length limit and closes the socket. That also ends a sender blocked
    // on a full buffer, so the join has to come afterwards.
    EXPECT_EQ(ErrorText([&] { client.ReadLine(); }), "Failed to receive data: Message too long");
    EXPECT_FALSE(client.IsOpen());
    sender.join();
}

TEST_F(SocketPair, SendToAClosedPeerFailsWithoutSignal)
{
    client.Close();
    const std::string block(64 * 1024, 'b');
    std::string text;
    // The first sends can succeed after the peer has closed, since the system merely queues the
    // bytes until the reset comes back. The loop therefore repeats until an error appears, 50
    // times at most.
    for (int i = 0; i < 50 && text.empty(); ++i) {
        text = ErrorText([&] { SocketSendString(server, block); });
        if (text == "<no error>")
            text.clear();
    }
    EXPECT_EQ(text, "Failed to send data: Connection reset by peer");
}

TEST_F(SocketPair, CancelFromAnotherThreadGivesAnEmptyText)
{
    // The initial text differs from the expected empty one, so a reader that stored nothing would
    // fail the test.
    std::string text = "<not ended>";
    std::thread reader([&] { text = ErrorText([&] { client.ReadLine(); }); });
    // Gives the reader time to enter its blocking read, the state the cancel has to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client.CancelBlockingCall();
    // The text is written on the reader's thread and may be read here only after the join.
    reader.join();
    EXPECT_EQ(text, "");
}

TEST(SocketDatagrams, NothingPendingIsWouldBlock)
{
    CSocket socket;
    SocketCreate(socket, 0, SocketType::Datagram, "127.0.0.1");
    char buffer[8];
    SocketAddress from;
    // With no datagram waiting the call returns -1 at once instead of blocking, and the stored
    // error tells this apart from a real failure.
    EXPECT_EQ(socket.ReceiveFromNow(buffer, sizeof buffer, from), -1);
    EXPECT_EQ(GetLastSocketError(), seWouldBlock);
}

}  // namespace

TEST_F(SocketPair, ASilentPeerTimesOutAndADetachedDescriptorStaysOpen)
{
    // The timeout ends the read but not the connection: the same descriptor still receives a line
    // below.
    ASSERT_TRUE(client.SetReceiveTimeout(50));
    EXPECT_EQ(ErrorText([&] { client.ReadLine(); }), "Failed to receive data: Connection timed out");

    // Detach gives the descriptor away without closing it. From then on `taken` is responsible for
    // it, and `client` counts as closed.
    const int handle = client.Detach();
    EXPECT_FALSE(client.IsOpen());
    CBufferedSocket taken;
    taken.Attach(handle);
    Send("after\n");
    EXPECT_EQ(taken.ReadLine(), "after");
}
