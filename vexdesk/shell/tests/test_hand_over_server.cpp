#include "utils/HandOver.h"
#include "utils/MessageSink.h"
#include "vexdesk/shell/HandOverServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kEventBoundMs = 60000;

// Runs the event loop until the condition holds or the bound passes.
bool ServeUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer bound(kEventBoundMs);
    while (!done()) {
        if (bound.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// True once the peer has closed the connection (a read gives end of file).
bool PeerClosed(int fd)
{
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, 0) != 1)
        return false;
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
}

// The answer line, read once it has come.
std::string ReadAnswer(int fd)
{
    std::string answer;
    char chunk[64];
    ssize_t got = 0;
    while ((got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0)
        answer.append(chunk, static_cast<std::size_t>(got));
    return answer;
}

class HandOverServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_socketPath = utils::HandOverSocketPath(utils::HandOverFolder());
        const int listener = utils::ListenHandOver(m_socketPath);
        ASSERT_GE(listener, 0);
        m_server = std::make_unique<vexdesk::CHandOverServer>(
            listener, m_socketPath,
            [this](const utils::HandOverRequest& request) {
                m_requests.push_back(request.path);
                return static_cast<int>(utils::CheckHandOverPath(request));
            },
            nullptr, 200);
    }
    int Connect() const { return utils::ConnectHandOver(m_socketPath); }
    void Send(int fd, const std::string& line) const
    {
        ASSERT_EQ(::send(fd, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
    }

    std::string m_socketPath;
    std::unique_ptr<vexdesk::CHandOverServer> m_server;
    std::vector<std::string> m_requests;
};

TEST_F(HandOverServerTest, TheAnswerIsTheHandlersCodeOnTheWire)
{
    const struct {
        std::string path;
        std::string answer;
    } rows[] = {{"/dev/null", "4\n"}, {"relative.prb", "1\n"}, {"/no/such/file.prb", "2\n"}};
    for (const auto& row : rows) {
        const int client = Connect();
        ASSERT_GE(client, 0);
        Send(client, std::string(utils::HandOverSolveFile) + " " + row.path + "\n");
        const std::size_t before = m_requests.size();
        ASSERT_TRUE(ServeUntil([&] { return m_requests.size() > before && m_server->OpenConnections() == 0; }));
        EXPECT_EQ(ReadAnswer(client), row.answer) << row.path;
        ::close(client);
    }
    EXPECT_EQ(m_requests.size(), std::size(rows));
    // What the requester makes of it.
    EXPECT_EQ(utils::HandOverRefusalText(4), "not a regular file");
}

// The requests of one connection are each answered as they come, and end
// as one batch when the requester closes.
TEST_F(HandOverServerTest, TheRequestsOfOneConnectionEndAsOneBatch)
{
    // The default idle limit: the second line comes well within it.
    m_server.reset();
    const int listener = utils::ListenHandOver(m_socketPath);
    ASSERT_GE(listener, 0);
    m_server = std::make_unique<vexdesk::CHandOverServer>(listener, m_socketPath,
                                                          [this](const utils::HandOverRequest& request) {
                                                              m_requests.push_back(request.path);
                                                              return static_cast<int>(utils::CheckHandOverPath(request));
                                                          });
    int ended = 0;
    m_server->SetBatchEnded([&ended] { ++ended; });
    const int client = Connect();
    ASSERT_GE(client, 0);
    EXPECT_FALSE(m_server->InBatch());
    std::string answers;
    for (const char* path : {"/dev/null", "relative.prb"}) {
        Send(client, std::string(utils::HandOverOpenDocument) + " " + path + "\n");
        const std::size_t before = answers.size();
        ASSERT_TRUE(ServeUntil([&] {
            answers += ReadAnswer(client);
            return answers.size() > before;
        }));
        EXPECT_TRUE(m_server->InBatch());
    }
    EXPECT_EQ(answers, "4\n1\n");
    EXPECT_EQ(m_requests, (std::vector<std::string>{"/dev/null", "relative.prb"}));
    EXPECT_EQ(ended, 0);
    ::close(client);
    ASSERT_TRUE(ServeUntil([&] { return m_server->OpenConnections() == 0; }));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(m_server->InBatch());
}

TEST_F(HandOverServerTest, AnIdleConnectionIsClosedAtItsDeadline)
{
    const int silent = Connect();
    const int partial = Connect();
    ASSERT_GE(silent, 0);
    ASSERT_GE(partial, 0);
    Send(partial, utils::HandOverOpenDocument);
    ASSERT_TRUE(ServeUntil([&] { return PeerClosed(silent) && PeerClosed(partial); }));
    EXPECT_EQ(m_server->OpenConnections(), 0);
    EXPECT_TRUE(m_requests.empty());
    ::close(silent);
    ::close(partial);
}

TEST_F(HandOverServerTest, RunningOutOfDescriptorsPausesAcceptingAndLosesNoRequest)
{
    const int client = Connect();
    ASSERT_GE(client, 0);
    Send(client, std::string(utils::HandOverSolveFile) + " /dev/null\n");

    // Use up every descriptor below a lowered limit.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    const int probe = ::dup(client);
    ASSERT_GE(probe, 0);
    low.rlim_cur = static_cast<rlim_t>(probe) + 32;
    ::close(probe);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> hogs;
    for (int fd; (fd = ::dup(client)) >= 0;)
        hogs.push_back(fd);
    EXPECT_EQ(errno, EMFILE);

    const bool paused = ServeUntil([&] { return m_server->AcceptPaused(); });
    for (int fd : hogs)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_TRUE(paused);

    ASSERT_TRUE(ServeUntil([&] { return m_requests.size() == 1 && m_server->OpenConnections() == 0; }));
    EXPECT_EQ(ReadAnswer(client), "4\n");
    ::close(client);
}

// A requester that stopped waiting before this instance read its request
// (the instance was stopped, or busy) opens its files itself: they do not
// open here too. One that waits is served.
TEST_F(HandOverServerTest, ARequestWhoseRequesterGaveUpIsNotActedOn)
{
    int ended = 0;
    m_server->SetBatchEnded([&ended] { ++ended; });
    const int gone = Connect();
    const int waiting = Connect();
    ASSERT_GE(gone, 0);
    ASSERT_GE(waiting, 0);
    Send(gone, std::string(utils::HandOverOpenDocument) + " /gone.prb\n");
    ::close(gone);
    Send(waiting, std::string(utils::HandOverOpenDocument) + " /dev/null\n");
    // Both are accepted at once; the waiting one closes at its idle limit.
    ASSERT_TRUE(ServeUntil([&] { return m_server->OpenConnections() == 0 && !m_requests.empty(); }));
    EXPECT_EQ(m_requests, std::vector<std::string>{"/dev/null"});
    EXPECT_EQ(ReadAnswer(waiting), "4\n");
    // Only the served connection made a batch.
    EXPECT_EQ(ended, 1);
    ::close(waiting);
}

// A handler that throws (a reader's error) still answers its requester, who
// would otherwise wait for its limit, and the error is reported as any
// handler's is.
TEST_F(HandOverServerTest, AHandlerThatFailsStillAnswersAndItsErrorIsReported)
{
    m_server.reset();
    const int listener = utils::ListenHandOver(m_socketPath);
    ASSERT_GE(listener, 0);
    vexdesk::CHandOverServer server(listener, m_socketPath, [](const utils::HandOverRequest& request) -> int {
        throw std::runtime_error(request.path + ": not a diagram file");
    });
    std::vector<std::string> boxes;
    const utils::MessageSink previous = utils::SetMessageSink([&boxes](const std::string& text, unsigned, unsigned) {
        boxes.push_back(text);
        return utils::MessageResult::Ok;
    });
    const int client = Connect();
    ASSERT_GE(client, 0);
    Send(client, std::string(utils::HandOverSolveFile) + " /x/net.dia\n");
    const bool served = ServeUntil([&] { return !boxes.empty() && server.OpenConnections() == 0; });
    utils::SetMessageSink(previous);
    ASSERT_TRUE(served);
    EXPECT_EQ(ReadAnswer(client), std::to_string(static_cast<int>(utils::HandOverRefusal::Unreadable)) + "\n");
    EXPECT_TRUE(PeerClosed(client));
    EXPECT_EQ(boxes, std::vector<std::string>{"Error:\n/x/net.dia: not a diagram file"});
    ::close(client);
}

}  // namespace
