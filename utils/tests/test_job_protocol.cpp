// The job protocol's client operations against loopback peers.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "utils/JobProtocol.h"
#include "utils/tests/TempFolderTest.h"
#include "utils/testsupport/FakeJobServer.h"
#include "utils/testsupport/LoopbackServer.h"

using namespace qor_utils;
using qor_testsupport::CLoopbackServer;

namespace {

// Collects the running totals reported by a transfer. The callback is a plain function pointer, so
// the log travels through the untyped context argument and must outlive the call it is passed to.
struct ProgressLog {
    std::vector<uint64_t> totals;
    static void Record(uint64_t total, void* context) { static_cast<ProgressLog*>(context)->totals.push_back(total); }
};

// A client connected to a peer that sends the text and then reads whatever
// comes into `received`.
class JobPeer : public TempFolderTest {
protected:
    // The peer sends its whole text before it reads anything, then drains the connection until
    // Receive returns zero or less. Its handler appends to `received` while the test body runs, so
    // a test may look at that string only after Finish.
    void Serve(std::string text)
    {
        m_server = std::make_unique<CLoopbackServer>([this, text](CBufferedSocket& connection) {
            SocketSendString(connection, text);
            char piece[65536];
            int64_t got = 0;
            while ((got = connection.Receive(piece, sizeof piece)) > 0)
                received.append(piece, static_cast<std::size_t>(got));
        });
        ConnectJob(client, ServerAddress("127.0.0.1", m_server->GetPort()), 5000);
    }
    // Closes the client and waits for the peer to have read everything.
    void Finish()
    {
        // Closing is what ends the peer's receive loop; without it the wait below would run into
        // its limit.
        client.Close();
        ASSERT_TRUE(m_server->WaitForClosed(1, 5000));
    }
    std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    CBufferedSocket client;
    std::string received;

private:
    // Declared last so that it is destroyed first, while the `received` string its handler appends
    // to still exists.
    std::unique_ptr<CLoopbackServer> m_server;
};

// Turns the outcome of an action into text, so that a test can compare an error message, or its
// absence, with one EXPECT_EQ. Only exceptions derived from std::exception are caught.
std::string ErrorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "<no error>";
}

}  // namespace

TEST(JobProtocol, AddressesAndReplies)
{
    const ServerAddress full("example.org:3000");
    EXPECT_EQ(full.host, "example.org");
    EXPECT_EQ(full.port, 3000);
    // Without a colon the port is 0, and parsing stops at the first non-digit, so "12ab" gives 12.
    EXPECT_EQ(ServerAddress("nohost").port, 0);
    EXPECT_EQ(ServerAddress("h:12ab").port, 12);

    // The greeting is a case-sensitive prefix match: anything may follow it, even without a space,
    // but nothing may come before it.
    for (const char* greeting : {"Morvex server", "Morvex server 3.9 ready", "Morvex serverX"})
        EXPECT_TRUE(IsServerGreeting(greeting)) << greeting;
    for (const char* greeting : {"morvex server", "MORVEX SERVER 1", "Morvex serve", "", " Morvex server"})
        EXPECT_FALSE(IsServerGreeting(greeting)) << greeting;

    // The first word is split off and the rest is trimmed at both ends, including a carriage
    // return. A leading tab is skipped, but a leading space yields an empty word and leaves the
    // text in the rest.
    const struct {
        const char* line;
        const char* word;
        const char* rest;
    } replies[] = {
        {"abort    disk full \r", "abort", "disk full"},
        {"commit", "commit", ""},
        {"\tfile out:12 ", "file", "out:12"},
        {"", "", ""},
        {" port 4123", "", "port 4123"},
    };
    for (const auto& row : replies) {
        std::string word;
        std::string rest;
        SplitReply(row.line, word, rest);
        EXPECT_EQ(word, row.word) << row.line;
        EXPECT_EQ(rest, row.rest) << row.line;
    }
}

TEST(JobProtocol, SizesAndPeerTexts)
{
    EXPECT_EQ(ParseTransferSize("0"), 0u);
    // This is 2^64 - 1, the largest size that fits; the same number plus one is among the rejected
    // texts below, so overflow is an error and does not wrap around.
    EXPECT_EQ(ParseTransferSize(" 18446744073709551615"), ~uint64_t{0});
    // rfind with position 0 can match only at the start, so a result of 0 means that the message
    // begins with this text.
    for (const char* bad : {"-1", "", "12x", "x", "18446744073709551616", "+5"})
        EXPECT_EQ(ErrorText([&] { ParseTransferSize(bad); }).rfind("invalid file size in server reply", 0), 0u) << bad;

    // The escape and bell characters and the carriage return are dropped, while tab and newline
    // stay. The "[31m" remains as harmless visible text, since only the control byte before it is
    // removed.
    EXPECT_EQ(CleanPeerText("a\x1b[31mred\x07\tb\nc\r"), "a[31mred\tb\nc");
    EXPECT_EQ(CleanPeerText(std::string(10000, 'x')).size(), MaxPeerTextLength);
}

TEST_F(JobPeer, TolerantPhasesSkipAndCollect)
{
    // Holds three phases in one stream, each ended by commit or abort. Greeting, info, note and
    // empty lines are skipped; `b:c:4` is left out of the files because of its second colon, while
    // a size of 0 is accepted. Text after commit does not matter, and the text after abort becomes
    // the message.
    Serve("Morvex server 1.0\ninfo hello\n\ncommit\n"
          "note x\nfile a.log:3\nfile b:c:4\nfile empty:0\ncommit done\n"
          "abort    no luck  \r\n");
    EXPECT_TRUE(ReadPhase(client).committed);
    // A phase must stop reading right after its closing line, or this call would lose lines that
    // belong to it.
    const PhaseResult second = ReadPhase(client);
    EXPECT_TRUE(second.committed);
    ASSERT_EQ(second.files.size(), 2u);
    EXPECT_EQ(second.files[0].name, "a.log");
    EXPECT_EQ(second.files[0].size, 3u);
    EXPECT_EQ(second.files[1].name, "empty");
    const PhaseResult third = ReadPhase(client);
    EXPECT_FALSE(third.committed);
    EXPECT_EQ(third.message, "no luck");
}

TEST_F(JobPeer, NegativeSizeFailsThePhase)
{
    Serve("file out:-5\ncommit\n");
    EXPECT_EQ(ErrorText([&] { ReadPhase(client); }), "invalid file size in server reply: '-5'");
}

TEST_F(JobPeer, StrictReaders)
{
    // The four calls below consume this in order: a bare commit, one file with its commit, a
    // commit that fails on its trailing space, and a second file line where a commit was required.
    Serve("commit\nfile page.html:5\ncommit\ncommit \nfile a:1\nfile b:2\ncommit\n");
    EXPECT_TRUE(ReadStrictCommit(client));
    AnnouncedFile file;
    EXPECT_TRUE(ReadStrictSingleFile(client, file));
    EXPECT_EQ(file.name, "page.html");
    EXPECT_EQ(file.size, 5u);
    EXPECT_FALSE(ReadStrictCommit(client));
    EXPECT_FALSE(ReadStrictSingleFile(client, file));
}

TEST_F(JobPeer, ReceivedPiecesAndProgress)
{
    const std::string a(8192, 'a');
    // One byte more than a piece, so the transfer needs a second piece of a single byte and
    // reports 8192, then 8193.
    const std::string b = std::string(8192, 'b') + "B";
    Serve("file a:8192\n" + a + b + "tail\n");
    // This read may already have pulled file bytes into the client's buffer; ReceiveFile has to
    // take those first.
    EXPECT_EQ(client.ReadLine(), "file a:8192");
    const struct {
        uint64_t size;
        std::vector<uint64_t> progress;
        std::string content;
    } rows[] = {
        {8192, {8192}, a},
        {8193, {8192, 8193}, b},
        {0, {}, ""},
    };
    for (const auto& row : rows) {
        ProgressLog log;
        const std::string path = Path("r" + std::to_string(row.size));
        ReceiveFile(client, path, row.size, &ProgressLog::Record, &log);
        EXPECT_EQ(log.totals, row.progress) << row.size;
        EXPECT_EQ(ReadFile(path), row.content) << row.size;
    }
    // Reading "tail" intact proves that the three transfers took exactly 8192 + 8193 + 0 bytes and
    // nothing beyond them.
    EXPECT_EQ(client.ReadLine(), "tail");
}

TEST_F(JobPeer, SentFilesAndMemory)
{
    Serve("");
    std::string content(20000, 'q');
    // A line break at the very start shows whether the bytes go out untouched, without text
    // translation or skipping.
    content[0] = '\r';
    content[1] = '\n';
    std::ofstream(Path("f"), std::ios::binary) << content;

    ProgressLog whole;
    SendFile(client, Path("f"), WholeFile, &ProgressLog::Record, &whole);
    // Totals are cumulative: 8192, then 8192 + 8192 = 16384, then the last 3616 bytes to reach
    // 20000.
    EXPECT_EQ(whole.totals, (std::vector<uint64_t>{8192, 16384, 20000}));
    // An explicit size sends only that many bytes from the start of the file.
    SendFile(client, Path("f"), 8193);
    ProgressLog memory;
    SendData(client, "put x:3:\n", 9, &ProgressLog::Record, &memory);
    EXPECT_EQ(memory.totals, (std::vector<uint64_t>{9}));
    // Asks for one byte more than the file has. The error may come after bytes have already gone
    // out, so the final comparison looks only at the sends before it.
    EXPECT_EQ(ErrorText([&] { SendFile(client, Path("f"), 20001); }), "failed to read file\n" + Path("f"));
    EXPECT_EQ(ErrorText([&] { SendFile(client, Path("missing"), WholeFile); }).rfind("failed to open file\n", 0), 0u);
    Finish();
    EXPECT_EQ(received.substr(0, 20000 + 8193 + 9), content + content.substr(0, 8193) + "put x:3:\n");
}

TEST(JobPeers, EarlyCloseAndOversizedLines)
{
    // Announces ten bytes but sends five before closing, so an early end of the stream must
    // surface as an error and not as a short read.
    CLoopbackServer early([](CBufferedSocket& connection) {
        SocketSendString(connection, "file out:10\n12345");
        connection.Close();
    });
    CBufferedSocket client;
    ConnectJob(client, ServerAddress(early.GetAddress()), 5000);
    std::string word;
    std::string rest;
    ReadReply(client, word, rest);
    char buffer[10];
    EXPECT_EQ(ErrorText([&] { ReceiveData(client, buffer, 10); }), "Failed to receive data: Connection reset by peer");

    CBufferedSocket second;
    CLoopbackServer flood([](CBufferedSocket& connection) {
        // Forty pieces of 64 KiB make 2.5 MiB without a line break, which must fail as too long
        // instead of being gathered without end. The catch covers the client going away while the
        // peer still sends.
        const std::string piece(1 << 16, 'x');
        try {
            for (int i = 0; i < 40; ++i)
                SocketSendString(connection, piece);
        } catch (const socket_error&) {
        }
    });
    ConnectJob(second, ServerAddress(flood.GetAddress()), 5000);
    EXPECT_EQ(ErrorText([&] { ReadReply(second, word, rest); }), "Failed to receive data: Message too long");
}

TEST(JobPeers, PhasesAreBounded)
{
    // A server that sends the head, the piece `repeat` times (0: until the
    // client hangs up) and the tail.
    const struct {
        const char* name;
        std::string head;
        std::string piece;
        int repeat;
        std::string tail;
        std::string result;
    } rows[] = {
        {"files up to the limit", "", "file a:1\n", static_cast<int>(MaxAnnouncedFiles), "commit\n", "10000 files"},
        {"one file too many", "", "file a:1\n", static_cast<int>(MaxAnnouncedFiles) + 1, "commit\n",
         "server announced more than 10000 files"},
        {"endless file lines", "", "file a:1\n", 0, "", "server announced more than 10000 files"},
        {"longest line", "note " + std::string(MaxReplyLineLength - 5, 'x') + "\r\n", "", 1, "commit\n", "0 files"},
        {"endless line", "note ", std::string(4096, 'x'), 0, "", "server reply line is longer than 64 KiB"},
        {"endless notes", "", "note " + std::string(1000, 'x') + "\n", 0, "", "server reply phase is longer than 4 MiB"},
        {"endless empty lines", "", "\n", 0, "", "server reply phase is longer than 4 MiB"},
    };
    for (const auto& row : rows) {
        CLoopbackServer server([&row](CBufferedSocket& connection) {
            // In large sends: small ones would wait for each other's acknowledgements.
            std::string batch;
            while (row.repeat == 0 && batch.size() < (std::size_t{64} << 10))
                batch += row.piece;
            // The rest of a bounded phase goes out in one send; for an endless row this is just
            // the head, and the batches follow.
            std::string whole = row.head;
            for (int i = 0; i < row.repeat; ++i)
                whole += row.piece;
            try {
                SocketSendString(connection, whole + row.tail);
                while (row.repeat == 0)
                    SocketSendString(connection, batch);
            } catch (const socket_error&) {
                // The client has hung up.
            }
        });
        CBufferedSocket client;
        ConnectJob(client, ServerAddress(server.GetAddress()), 30000);
        // Success is thrown as an exception too, so ErrorText returns either "10000 files" or the
        // limit's message, and one comparison covers both.
        const std::string result = ErrorText([&] {
            const PhaseResult phase = ReadPhase(client);
            throw std::runtime_error(std::to_string(phase.files.size()) + " files");
        });
        EXPECT_EQ(result, row.result) << row.name;
        // Hanging up makes the endless sender's sends fail, which is the only way out of its loop.
        client.Close();
    }

    // The strict readers keep to the line limit too.
    CLoopbackServer longLine([](CBufferedSocket& connection) {
        try {
            for (;;)
                SocketSendString(connection, std::string(4096, 'c'));
        } catch (const socket_error&) {
        }
    });
    CBufferedSocket client;
    ConnectJob(client, ServerAddress(longLine.GetAddress()), 30000);
    // The peer sends no line break at all, so only the length limit can end this read.
    EXPECT_EQ(ErrorText([&] { ReadStrictCommit(client); }), "server reply line is longer than 64 KiB");
}

TEST(JobTimeouts, SilentPeerAndClosedPort)
{
    qor_testsupport::JobScript silent;
    silent.end = qor_testsupport::JobScript::End::SilentBeforePhase1;
    qor_testsupport::CFakeJobServer server(silent);
    CBufferedSocket client;
    // The short limit given when connecting also governs later reads, so the silent peer below
    // ends in a timeout.
    ConnectJob(client, ServerAddress(server.GetAddress()), 200);
    SocketSendString(client, "service x\ncommit\n");
    EXPECT_EQ(ErrorText([&] { ReadPhase(client); }), "Failed to receive data: Connection timed out");

    // A peer that reads nothing stops a send once the buffers are full: it
    // keeps the connection unread until the send has failed, and the send
    // goes on until it does, whatever the machine's buffer sizes.
    std::promise<void> release;
    // A shared future is copyable, which lets the handler be stored as a copyable function object;
    // a plain future could only be moved.
    CLoopbackServer deaf([released = release.get_future().share()](CBufferedSocket&) { released.wait(); });
    // Releases the handler on every way out of the test. It is declared after `deaf`, so it is
    // destroyed before it and the handler can return before the server is torn down.
    struct CRelease {
        std::promise<void>& promise;
        ~CRelease() { promise.set_value(); }
    } releaseAtEnd{release};
    CBufferedSocket sender;
    ConnectJob(sender, ServerAddress(deaf.GetAddress()), 200);
    const std::vector<char> block(4 << 20, 'z');
    std::string sendError = "<no error>";
    // Repeats until a send fails, but at most 1024 blocks of 4 MiB, 4 GiB in all, so that a send
    // that never fails cannot loop forever.
    for (int blocks = 0; sendError == "<no error>" && blocks < 1024; ++blocks)
        sendError = ErrorText([&] { SendData(sender, block.data(), block.size()); });
    EXPECT_EQ(sendError, "Failed to send data: Connection timed out");

    CBufferedSocket refused;
    EXPECT_EQ(ErrorText([&] {
                  // Nobody listens on this port, so the attempt is refused at once and must not be
                  // reported as a timeout.
                  ConnectJob(refused, ServerAddress("127.0.0.1", qor_testsupport::FreeLoopbackPort()), 200);
              }),
              "Failed to connect to remote host: Connection refused");
}
