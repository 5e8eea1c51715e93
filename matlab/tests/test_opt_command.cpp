// qorOpt against a scripted peer on a loopback connection: what it sends,
// what it makes of the replies, and what a failure leaves behind.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "matlab/OptCommand.h"
#include "matlab/SolverConnection.h"
#include "matlab/StartCommand.h"
#include "matlab/tests/FakeArrays.h"
#include "matlab/tests/StoreTest.h"
#include "utils/BufferedSocket.h"

using namespace qor_mex;
using qor_mex::testing::FakeArray;
using qor_mex::testing::RecordingConsole;
using qor_mex::testing::Views;

namespace {

// The solver's end: answers each line it reads with the next scripted reply
// and records the lines; after the script it reports whether the connection
// was closed by the other side.
class FakeSolver {
public:
    // Listening starts before the connect, so the connect succeeds even if the server thread has
    // not reached Accept yet. The thread is started in the body and not in the initialiser list
    // because m_closed is declared after m_thread and must be set before Serve can write it.
    explicit FakeSolver(std::vector<std::string> replies) : m_replies(std::move(replies))
    {
        // Port 0 asks the system for a free port; GetLocalPort tells below which one it chose.
        qor_utils::SocketCreate(m_listener, 0, qor_utils::SocketType::Stream, "127.0.0.1");
        qor_utils::SocketListen(m_listener, 1);
        m_thread = std::thread([this] { Serve(); });
        qor_utils::CSocket client;
        qor_utils::SocketConnect(client, "127.0.0.1", m_listener.GetLocalPort());
        // Detach gives up the descriptor, so the end of client does not close the connection. From
        // here the test, or the function it calls, has to close the handle.
        handle = static_cast<SolverConnectionHandle>(client.Detach());
    }
    ~FakeSolver()
    {
        // The thread is still joinable only if PeerClosed was not called. The shutdown ends a read
        // that Serve is blocked in, without which the join could hang until the timeout there;
        // where the test has closed the handle itself, that close has already ended the read.
        if (m_thread.joinable()) {
            ::shutdown(static_cast<int>(handle), SHUT_RDWR);
            m_thread.join();
        }
    }

    // Waits until the script is done and tells whether the peer closed.
    // A connection still open here is shown so by a byte sent on it, so the
    // answer does not hang on how soon the server thread looks.
    bool PeerClosed()
    {
        // F_GETFD fails only on a descriptor that is no longer open, so the byte is sent just when
        // the code under test kept the connection. Serve's last Receive then returns 1 and not 0.
        // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
        // test program. Call this once the script is used up, or the byte is taken for the start
        // of a command.
        if (::fcntl(static_cast<int>(handle), F_GETFD) != -1)
            ::send(static_cast<int>(handle), "#", 1, MSG_NOSIGNAL);
        // After the join m_closed can be read without a lock. A second call would throw, since the
        // thread can be joined only once.
        m_thread.join();
        return m_closed;
    }

    // Not closed by the destructor: a test whose call leaves the connection open must close it.
    SolverConnectionHandle handle = NoConnection;
    // Filled by the server thread. Each line is stored before its reply goes out, so a test that
    // has the reply in hand also finds the line here.
    std::vector<std::string> received;

private:
    // Strictly one reply for one line, so a script of four replies serves exactly four commands. A
    // command beyond the script gets no answer; its first byte is read below as a sign that the
    // connection is open.
    void Serve()
    {
        qor_utils::CBufferedSocket stream;
        if (!m_listener.Accept(stream))
            return;
        try {
            for (const std::string& reply : m_replies) {
                received.push_back(stream.ReadLine());
                qor_utils::SocketSendString(stream, reply);
            }
            // The bound only ends a hang.
            char byte = 0;
            stream.SetReceiveTimeout(30000);
            // Receive gives 0 when the other side has closed in an orderly way, and 1 when a byte
            // arrived.
            m_closed = stream.Receive(&byte, 1) == 0;
        } catch (const std::exception&) {
            // An exception that left the thread function would end the whole test program. A
            // failed read or send therefore counts as closed, also in the middle of the script.
            m_closed = true;
        }
    }

    std::vector<std::string> m_replies;
    qor_utils::CSocket m_listener;
    std::thread m_thread;
    bool m_closed = false;
};

// The text of the error the call throws; "(none)" when it returns.
std::string OptErrorOf(const std::function<void()>& call)
{
    // Only runtime_error becomes text; an exception of another type passes through and fails the
    // test.
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(none)";
}

}  // namespace

TEST(OptCommand, ValuesTravelWithEveryDigitInTheClassicLocale)
{
    EXPECT_EQ(FormatValueList({1.5, 2}), "1.5,2");
    // 1e-9 has no exact binary form, and 17 significant digits show that as
    // 1.0000000000000001e-09. The sign of negative zero is kept.
    EXPECT_EQ(FormatValueList({1234567, 0.1234567, 1e-9, -0.0}), "1234567,0.1234567,1.0000000000000001e-09,-0");
    // The factor adds 1442.695 * 1e-9 = 0.000001442695. A format with fewer digits would give both
    // points the same text, and the solver would see no step between them.
    EXPECT_EQ(FormatValueList({1442.695 * (1 + 1e-9)}), "1442.695001442695");
    EXPECT_EQ(FormatValueList({}), "");

    struct Case {
        const char* field;
        double value;
    };
    // Blanks around the number are accepted.
    for (const Case& c : {Case{"0.25", 0.25}, Case{" -1e-3 ", -1e-3}, Case{"7", 7}, Case{"1.5e308", 1.5e308}}) {
        EXPECT_EQ(ParseValue(c.field), c.value) << c.field;
    }
    // A field counts only as a whole: "1,5" must not read as 1, nor "0.5x" as 0.5. NaN is the sign
    // of failure, so a bad field cannot pass for a real 0.
    for (const char* bad : {"", "abc", "1,5", "0.5x", "--1"})
        EXPECT_TRUE(std::isnan(ParseValue(bad))) << bad;
}

// The scales are asked for first because their count, two for "1,1", is compared with the number
// of parameters given. The errors 3 and 4 give 3*3 + 4*4 = 25; no square root is taken.
TEST(OptCommand, EvaluateSendsParametersRunsAndSumsSquaredErrors)
{
    FakeSolver solver({"1,1\n", "ok\n", "ok\n", "3,4\n"});
    RecordingConsole console;
    EXPECT_EQ(OptEvaluateErrorNorm(solver.handle, {1.5, 2}, console), 25.0);
    EXPECT_EQ(solver.received,
              (std::vector<std::string>{"getParameterScales", "setParameters 1.5,2", "run", "getErrors"}));
    EXPECT_EQ(console.printed, "");
    EXPECT_FALSE(solver.PeerClosed()) << "the connection stays open between calls";
    ::close(static_cast<int>(solver.handle));
}

TEST(OptCommand, FailedEvaluationsReadAsNotANumber)
{
    // closes tells whether the call is expected to have closed the handle itself. That is so after
    // a refused setParameters or run, while a refused getErrors or getParameterScales leaves the
    // connection usable.
    struct Case {
        std::vector<std::string> replies;
        const char* printed;
        bool closes;
    };
    // One parameter is given, so the scale reply "1" lets a row get past the count check. An
    // "error" alone is reported with the name of the command, an "error" with a reason by the
    // reason. The unreadable field in "0.5,oops" prints nothing and shows only in the NaN result.
    // An empty scale line counts as 0 parameters, not as one empty field.
    for (const Case& c : {
             Case{{"1\n", "error\n"},
                  "qorOpt: qorOptEvaluate: failed to execute command setParameters 2: error\r\n\r\n", true},
             Case{{"1\n", "ok\n", "busy\n"}, "qorOpt: qorOptEvaluate: failed to execute command run: busy\r\n\r\n",
                  true},
             Case{{"1\n", "ok\n", "ok\n", "error\n"},
                  "qorOpt: qorOptEvaluate: failed to execute command getErrors\r\n\r\n", false},
             // The solver could not run this point: its reason, and the session goes on.
             Case{{"1\n", "ok\n", "ok\n", "error Floating-point overflow during LU decomposition\n"},
                  "qorOpt: qorOptEvaluate: Floating-point overflow during LU decomposition\r\n\r\n", false},
             Case{{"1\n", "ok\n", "ok\n", "0.5,oops\n"}, "", false},
             // Nothing is set when the counts differ.
             Case{{"1,1000\n"}, "qorOpt: qorOptEvaluate: 1 parameter given, but the problem has 2\r\n\r\n", false},
             Case{{"\n"}, "qorOpt: qorOptEvaluate: 1 parameter given, but the problem has 0\r\n\r\n", false},
             Case{{"error\n"}, "qorOpt: qorOptEvaluate: failed to execute command getParameterScales\r\n\r\n",
                  false},
         }) {
        // A new solver for each row, because some rows end their connection.
        FakeSolver solver(c.replies);
        RecordingConsole console;
        EXPECT_TRUE(std::isnan(OptEvaluateErrorNorm(solver.handle, {2}, console))) << c.printed;
        EXPECT_EQ(console.printed, c.printed);
        EXPECT_EQ(solver.PeerClosed(), c.closes) << c.printed;
        // Only a handle that is still open is closed here; closing a number twice could hit a
        // descriptor that has been given out again since.
        if (!c.closes)
            ::close(static_cast<int>(solver.handle));
    }
}

TEST(OptCommand, ParametersTheSolverCannotTakeAreNeverSent)
{
    // The script covers just the good evaluation at the end. A line sent by one of the bad rows
    // would use up a reply and also appear in received, so the checks at the end cover the rows as
    // well.
    FakeSolver solver({"1,1\n", "ok\n", "ok\n", "3,4\n"});
    struct Case {
        std::vector<double> values;
        const char* printed;
    };
    // Parameters are numbered from 1, so {1, INFINITY} names parameter 2. The last row is about
    // length: 60000 values of 1/3 at some 20 characters each, comma included, make a line of about
    // 1.2 million characters.
    for (const Case& c : {Case{{NAN}, "qorOpt: qorOptEvaluate: parameter 1 is not a finite number\r\n\r\n"},
                          Case{{1, INFINITY}, "qorOpt: qorOptEvaluate: parameter 2 is not a finite number\r\n\r\n"},
                          Case{{-INFINITY, 1}, "qorOpt: qorOptEvaluate: parameter 1 is not a finite number\r\n\r\n"},
                          Case{std::vector<double>(60000, 1.0 / 3),
                               "qorOpt: qorOptEvaluate: 60000 parameters make a line longer than the solver "
                               "reads\r\n\r\n"}}) {
        RecordingConsole console;
        EXPECT_TRUE(std::isnan(OptEvaluateErrorNorm(solver.handle, c.values, console))) << c.printed;
        EXPECT_EQ(console.printed, c.printed);
    }
    // The connection is still there for the next evaluation.
    RecordingConsole console;
    EXPECT_EQ(OptEvaluateErrorNorm(solver.handle, {1.5, 2}, console), 25.0);
    EXPECT_EQ(solver.received,
              (std::vector<std::string>{"getParameterScales", "setParameters 1.5,2", "run", "getErrors"}));
    EXPECT_FALSE(solver.PeerClosed());
    ::close(static_cast<int>(solver.handle));
}

namespace {

// Atomic because the peer thread sets it while the interrupt check reads it. It stands outside the
// test so that a lambda without captures can reach it.
std::atomic<bool> g_stopAsked{false};

}  // namespace

TEST(OptCommand, TheUserStopsAWaitForASolverThatDoesNotAnswer)
{
    // The solver's end reads the command and answers only if the connection
    // is still there after a long while.
    qor_utils::CSocket listener;
    qor_utils::SocketCreate(listener, 0, qor_utils::SocketType::Stream, "127.0.0.1");
    qor_utils::SocketListen(listener, 1);
    bool closed = false;
    // The flag outlives the test, so a repeated run would otherwise start with the stop already
    // asked for.
    g_stopAsked = false;
    std::thread peer([&] {
        qor_utils::CBufferedSocket stream;
        if (!listener.Accept(stream))
            return;
        stream.ReadLine();
        // The user stops once the command is out, whatever the pace of either side.
        g_stopAsked = true;
        // Bounds the wait for the close, so that a call that never gives up cannot hold the test
        // for good.
        stream.SetReceiveTimeout(20000);
        char byte = 0;
        closed = stream.Receive(&byte, 1) == 0;
        if (!closed)
            qor_utils::SocketSendString(stream, "a,b\n");
    });
    qor_utils::CSocket client;
    qor_utils::SocketConnect(client, "127.0.0.1", listener.GetLocalPort());
    // The interrupted call has to close this descriptor itself, so client must not own it any
    // longer.
    const auto handle = static_cast<SolverConnectionHandle>(client.Detach());

    SetInterruptCheck([] { return g_stopAsked.load(); });
    const std::string error = OptErrorOf([&] { OptGetInputCount(handle); });
    // The join comes before closed is read: it is a plain bool written by the peer thread.
    peer.join();
    // The check stays in force until it is replaced; left in place, with the flag still set, it
    // would interrupt the waits of later tests.
    SetInterruptCheck(nullptr);
    EXPECT_EQ(error, "interrupted by the user");
    EXPECT_TRUE(closed) << "the connection to the stuck solver ends";
}

TEST(OptCommand, CountsAndScales)
{
    {
        // A refused count is an error, not a number, and the connection stays.
        FakeSolver solver({"a,b,c\n", "\n", "error\n", "error no OPTIMIZE command\n"});
        EXPECT_EQ(OptGetInputCount(solver.handle), 3u);
        // An empty line means no names, hence 0 and not 1.
        EXPECT_EQ(OptGetOutputCount(solver.handle), 0u);
        // The count functions throw where the evaluation prints. A bare "error" yields the general
        // text with the command's name, while a reason after it stands alone.
        for (const char* expected : {"failed to execute command getOutputNames", "no OPTIMIZE command"})
            EXPECT_EQ(OptErrorOf([&] { OptGetOutputCount(solver.handle); }), expected);
        EXPECT_EQ(solver.received, (std::vector<std::string>{"getParameterNames", "getOutputNames", "getOutputNames",
                                                              "getOutputNames"}));
        EXPECT_FALSE(solver.PeerClosed());
        ::close(static_cast<int>(solver.handle));
    }
    {
        // More than the old fixed buffer held: every scale comes back.
        std::string reply;
        // The values run through 1 to 7, so 12000 digits and 11999 commas make a line of 23999
        // characters.
        for (int i = 0; i < 12000; ++i)
            reply += (i ? "," : "") + std::to_string(i % 7 + 1);
        FakeSolver solver({reply + "\n", "error\n", "error out of memory\n"});
        RecordingConsole console;
        const std::vector<double> scales = OptGetParameterScales(solver.handle, console);
        // Fatal on a mismatch, because the next check indexes the last element.
        ASSERT_EQ(scales.size(), 12000u);
        // 11999 = 7 * 1714 + 1, so the last scale is 2. A list cut short or shifted would not end
        // so.
        EXPECT_EQ(scales[11999], 11999 % 7 + 1);
        // Refused scales come back as an empty list with a printed message, not as an exception.
        EXPECT_TRUE(OptGetParameterScales(solver.handle, console).empty());
        EXPECT_TRUE(OptGetParameterScales(solver.handle, console).empty());
        EXPECT_EQ(console.printed,
                  "qorOpt: qorOptGetParameterScales: failed to execute command getParameterScales\r\n\r\n"
                  "qorOpt: qorOptGetParameterScales: out of memory\r\n\r\n");
        ::close(static_cast<int>(solver.handle));
    }
}

// A refused exit still closes the handle; the reply decides only whether a message is printed. For
// that reason the test does not close the handle itself.
TEST(OptCommand, ExitClosesTheConnectionWhateverTheReply)
{
    for (const char* reply : {"ok\n", "error\n"}) {
        FakeSolver solver({reply});
        RecordingConsole console;
        OptExit(solver.handle, console);
        EXPECT_TRUE(solver.PeerClosed());
        EXPECT_EQ(console.printed,
                  std::string(reply) == "ok\n" ? "" : "qorOpt: qorOptExit: failed to execute command exit\r\n\r\n");
    }
}

TEST(OptCommand, OnlyAConnectedStreamIsTakenForAHandle)
{
    qor_utils::CSocket listening;
    qor_utils::SocketCreate(listening, 0, qor_utils::SocketType::Stream, "127.0.0.1");
    qor_utils::SocketListen(listening, 1);
    qor_utils::CSocket datagram;
    qor_utils::SocketCreate(datagram, 0, qor_utils::SocketType::Datagram, "127.0.0.1");
    qor_utils::CSocket unconnected;
    qor_utils::SocketCreate(unconnected, 0, qor_utils::SocketType::Stream, "127.0.0.1");
    // Connected and a stream, but of the Unix family: being a connected stream is not enough to be
    // accepted.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int file = ::open("/dev/null", O_WRONLY);
    // Duplicating and closing gives a number that was valid a moment ago and is now free.
    int stale = ::dup(file);
    ::close(stale);

    for (const int handle : {0, 1, 2, file, stale, listening.GetHandle(), datagram.GetHandle(),
                             unconnected.GetHandle(), pair[0], -1}) {
        // The expected text is built from the converted value, so that -1 reads the way the handle
        // type writes it.
        const auto value = static_cast<SolverConnectionHandle>(handle);
        RecordingConsole console;
        OptExit(value, console);
        EXPECT_EQ(console.printed, "qorOpt: qorOptExit: failed to attach to communication channel " +
                                       std::to_string(value) + "\r\n\r\n");
        EXPECT_EQ(OptErrorOf([&] { OptGetInputCount(value); }),
                  "failed to attach to communication channel " + std::to_string(value));
        // An evaluation on such a handle gives NaN as well, while the count query above throws.
        EXPECT_TRUE(std::isnan(OptEvaluateErrorNorm(value, {1}, console)));
    }
    // Exit normally closes its handle. On a refused one it must not, or a mistyped number would
    // close a file or socket that belongs to someone else.
    EXPECT_NE(::fcntl(file, F_GETFD), -1) << "a refused handle is left open";
    EXPECT_TRUE(listening.IsOpen());
    ::close(pair[0]);
    ::close(pair[1]);
    ::close(file);
}

TEST(OptCommand, InitOfAMissingFilePrintsAndGivesNoHandle)
{
    RecordingConsole console;
    EXPECT_EQ(OptInit("/nonexistent/x.prb", console), NoConnection);
    EXPECT_EQ(console.printed,
              "qorOpt: Loading /nonexistent/x.prb into Morvex\n"
              "qorOpt: qorOptInit error: failed to open /nonexistent/x.prb\n");
}

namespace {

class OptInitFiles : public StoreTest {};

}  // namespace

TEST_F(OptInitFiles, OnlyAProblemFileOfReasonableSizeIsRead)
{
    const std::string big = dir + "/big.prb";
    // The file is made empty and then stretched to one byte over the limit, which needs no 64 MiB
    // of data to be written.
    std::ofstream(big).close();
    std::filesystem::resize_file(big, MaxProblemText + 1);
    struct Case {
        std::string file;
        std::string error;
    };
    // /dev/null can be opened but is no regular file; it and the directory get the same message as
    // a file that cannot be opened.
    for (const Case& c : {Case{"/dev/null", "failed to open /dev/null"}, Case{dir, "failed to open " + dir},
                          Case{big, big + " is longer than 64 MiB"}}) {
        RecordingConsole console;
        EXPECT_EQ(OptInit(c.file, console), NoConnection) << c.file;
        EXPECT_EQ(console.printed,
                  "qorOpt: Loading " + c.file + " into Morvex\nqorOpt: qorOptInit error: " + c.error + "\n");
    }
}

TEST(OptCommand, ArgumentsAreCheckedBeforeAnythingIsSent)
{
    using Arrays = std::vector<FakeArray>;
    // No connection has handle 0. It can stand here because the argument checks come first; if the
    // handle were tried earlier, the error would be about attaching to the channel.
    const FakeArray h = FakeArray::Uint32(0);
    struct Case {
        int nlhs;
        Arrays arguments;
        const char* error;
    };
    const char* invalid = "invalid arguments; try HELP qorOpt";
    // Command names are case sensitive, so "Init" is unknown. The expected ordinals are "nd" for
    // any position. In the row with {1, 2} and {3} the fourth argument sets the size demanded of
    // the third, so it is read before that size is compared. A double holding a whole number is
    // accepted as a count, NaN is not.
    const std::vector<Case> cases{
        {1, {}, invalid},
        {0, {FakeArray::Text("getInputCount"), h}, invalid},
        {1, {FakeArray::Text("getInputCount")}, invalid},
        {1, {FakeArray::Text("evaluateErrorNorm"), h, FakeArray::Doubles({1})}, invalid},
        {1, {FakeArray::Text("Init"), FakeArray::Text("a.prb")}, invalid},
        {1, {FakeArray::Text("exit")}, invalid},
        {1, {FakeArray::Doubles({1}), h}, "1nd argument must be a string (a row vector of characters)"},
        {1, {FakeArray::Text("getInputCount"), FakeArray::Doubles({NAN})},
         "2nd argument must be a 1x1 matrix with 32bit unsigned integer"},
        {1, {FakeArray::Text("evaluateErrorNorm"), h, FakeArray::Doubles({1, 2}), FakeArray::Doubles({3})},
         "3nd argument must be a noncomplex double vector of size 3"},
        {1, {FakeArray::Text("evaluateErrorNorm"), h, FakeArray::Doubles({1}), FakeArray::Text("x")},
         "4nd argument must be a 1x1 matrix with 32bit unsigned integer"},
    };
    for (const Case& c : cases) {
        RecordingConsole console;
        // Stays as it is if nothing is thrown, so a row that is wrongly accepted fails with a
        // readable text.
        std::string error = "(none)";
        try {
            DispatchOptCommand(c.nlhs, Views(c.arguments), console);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        // Argument errors travel in the exception alone.
        EXPECT_EQ(console.printed, "");
    }
}
