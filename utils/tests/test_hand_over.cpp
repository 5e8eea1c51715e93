#include "utils/HandOver.h"

#include "ScopedEnvironment.h"
#include "TempFolderTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using utils::HandOverRequest;

// The server thread may be slow to run on a busy machine; the limit only ends a hang.
constexpr int kAnswerLimitMs = 30000;

class HandOverTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        runtime.emplace("XDG_RUNTIME_DIR", dir.c_str());
        std::ofstream(Path("model.prb")) << "x";
        std::ofstream(Path("part.mod")) << "x";
        std::ofstream(Path("UPPER.PRB")) << "x";
        std::filesystem::create_directory(Path("folder.prb"));
        std::filesystem::create_symlink(Path("model.prb"), Path("link.prb"));
    }
    void TearDown() override
    {
        runtime.reset();
        TempFolderTest::TearDown();
    }

    std::optional<ScopedEnvironment> runtime;

    // The listener does not block: waits for the client to be pending; the
    // bound only ends a hang.
    static int AcceptOne(int listener)
    {
        pollfd descriptor{listener, POLLIN, 0};
        if (::poll(&descriptor, 1, kAnswerLimitMs) <= 0)
            return -1;
        return ::accept(listener, nullptr, nullptr);
    }

    // Reads one request line from the connection, answers "0" (taken) and
    // closes it; the line read.
    static std::string AnswerTaken(int connection)
    {
        std::string received;
        char chunk[256];
        while (received.find('\n') == std::string::npos) {
            const ssize_t got = ::read(connection, chunk, sizeof chunk);
            if (got <= 0)
                break;
            received.append(chunk, static_cast<std::size_t>(got));
        }
        EXPECT_EQ(::write(connection, "0\n", 2), 2);
        ::close(connection);
        return received;
    }
};

TEST_F(HandOverTest, OnlyAbsolutePathsOfExistingRegularFilesAreAccepted)
{
    const std::string open = utils::HandOverOpenDocument;
    const std::string solve = utils::HandOverSolveFile;
    const struct {
        std::string message;
        std::string path;
        bool accepted;
    } rows[] = {
        {open, Path("model.prb"), true},
        {open, Path("part.mod"), true},
        {open, Path("link.prb"), true},  // a link to a regular file is that file
        {open, "", false},
        {open, "model.prb", false},  // relative: the receiver has its own working folder
        {open, Path("missing.prb"), false},
        {open, Path("folder.prb"), false},
        {open, "/dev/null", false},
        {solve, Path("model.prb"), true},
        {solve, Path("UPPER.PRB"), true},
        {solve, Path("part.mod"), false},  // only problems are solved
        {solve, Path("missing.prb"), false},
    };
    for (const auto& row : rows) {
        const bool accepted = utils::CheckHandOverPath({row.message, row.path}) == utils::HandOverRefusal::None;
        EXPECT_EQ(accepted, row.accepted) << row.message << " " << row.path;
    }
}

TEST_F(HandOverTest, RequestLinesReadBackWithBlanksInThePath)
{
    const HandOverRequest request{utils::HandOverRefreshDocument, "/a folder/with blanks.mod"};
    const std::string line = utils::FormatHandOverRequest(request);
    EXPECT_EQ(line, "UWM_MORVEX_REFRESH_DOCUMENT /a folder/with blanks.mod");
    const auto back = utils::ParseHandOverRequest(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->message, request.message);
    EXPECT_EQ(back->path, request.path);
    EXPECT_FALSE(utils::ParseHandOverRequest("RUN /bin/sh"));
    EXPECT_FALSE(utils::ParseHandOverRequest(""));
    const auto bare = utils::ParseHandOverRequest("UWM_MORVEX_OPEN_DOCUMENT");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->path, "");
    const auto show = utils::ParseHandOverRequest(utils::FormatHandOverRequest({utils::HandOverShowWindow, ""}));
    ASSERT_TRUE(show);
    EXPECT_EQ(show->message, utils::HandOverShowWindow);
    EXPECT_EQ(show->path, "");
}

TEST_F(HandOverTest, TheFolderIsPrivateAndNeverALink)
{
    const std::string folder = utils::HandOverFolder();
    EXPECT_EQ(folder, Path("QOR"));
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    std::filesystem::remove(folder);
    std::filesystem::create_directory(Path("elsewhere"));
    std::filesystem::create_directory_symlink(Path("elsewhere"), folder);
    EXPECT_EQ(utils::HandOverFolder(), "");

    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(utils::HandOverFolder(), "");
}

TEST_F(HandOverTest, TheSocketIsNamedAfterTheDisplay)
{
    const std::string folder = utils::HandOverFolder();
    const std::string longName(100, 'w');
    const struct {
        const char* x;
        const char* wayland;
        std::string name;
    } rows[] = {
        {":0", nullptr, "Morvex Shell :0"},
        {":0.1", nullptr, "Morvex Shell :0"},  // another screen of the same display
        {"unix:3.0", nullptr, "Morvex Shell :3"},
        {"localhost:10.0", nullptr, "Morvex Shell localhost:10"},
        {":1", "wayland-0", "Morvex Shell :1"},
        {nullptr, "wayland-1", "Morvex Shell wayland-1"},
        {"", "/run/user/1000/wayland-0", "Morvex Shell _run_user_1000_wayland-0"},
        {nullptr, longName.c_str(), "Morvex Shell " + longName.substr(0, 64)},
        {"/tmp/x y:0", nullptr, "Morvex Shell _tmp_x_y:0"},
        {nullptr, nullptr, "Morvex Shell"},
        {"", "", "Morvex Shell"},
    };
    for (const auto& row : rows) {
        ScopedEnvironment x("DISPLAY", row.x);
        ScopedEnvironment wayland("WAYLAND_DISPLAY", row.wayland);
        EXPECT_EQ(utils::HandOverSocketPath(folder), folder + "/" + row.name)
            << (row.x ? row.x : "(none)") << " " << (row.wayland ? row.wayland : "(none)");
    }
}

// A start hands over only to the instance on its own display: one on another
// display runs by itself, one on another screen of the same display hands over.
TEST_F(HandOverTest, AStartOnAnotherDisplayRunsOnItsOwn)
{
    ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
    std::optional<ScopedEnvironment> display;
    display.emplace("DISPLAY", ":7");
    const utils::HandOverStart first = utils::StartHandOver({});
    ASSERT_GE(first.listenFd, 0);

    display.emplace("DISPLAY", ":8");
    const utils::HandOverStart other =
        utils::StartHandOver({HandOverRequest{utils::HandOverOpenDocument, Path("model.prb")}}, kAnswerLimitMs);
    EXPECT_FALSE(other.handedOver);
    EXPECT_GE(other.listenFd, 0);
    EXPECT_NE(other.socketPath, first.socketPath);
    ::close(other.listenFd);

    std::string received;
    std::thread server([&] {
        const int connection = AcceptOne(first.listenFd);
        ASSERT_GE(connection, 0);
        received = AnswerTaken(connection);
    });
    display.emplace("DISPLAY", ":7.1");
    const utils::HandOverStart same =
        utils::StartHandOver({HandOverRequest{utils::HandOverOpenDocument, Path("model.prb")}}, kAnswerLimitMs);
    server.join();
    EXPECT_TRUE(same.handedOver);
    EXPECT_EQ(same.listenFd, -1);
    EXPECT_EQ(received, std::string(utils::HandOverOpenDocument) + " " + Path("model.prb") + "\n");
    ::close(first.listenFd);
}

TEST_F(HandOverTest, ARequestIsAnsweredZeroOnceHandled)
{
    const std::string socketPath = utils::HandOverSocketPath(utils::HandOverFolder());
    const int listener = utils::ListenHandOver(socketPath);
    ASSERT_GE(listener, 0);
    struct stat info {};
    ASSERT_EQ(::lstat(socketPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::string received;
    std::thread server([&] {
        const int connection = AcceptOne(listener);
        ASSERT_GE(connection, 0);
        EXPECT_TRUE(utils::PeerIsSameUser(connection));
        received = AnswerTaken(connection);
    });
    const int client = utils::ConnectHandOver(socketPath);
    ASSERT_GE(client, 0);
    EXPECT_TRUE(utils::SendHandOverRequest(client, {utils::HandOverOpenDocument, Path("model.prb")}, kAnswerLimitMs));
    server.join();
    EXPECT_EQ(received, std::string(utils::HandOverOpenDocument) + " " + Path("model.prb") + "\n");

    // A server that closes without answering is not a hand-over.
    std::thread silent([&] {
        const int connection = AcceptOne(listener);
        ASSERT_GE(connection, 0);
        ::close(connection);
    });
    EXPECT_FALSE(utils::SendHandOverRequest(utils::ConnectHandOver(socketPath), {utils::HandOverOpenDocument, "/x"},
                                            kAnswerLimitMs));
    silent.join();
    ::close(listener);
}

// A running instance that takes the connection but never answers (stopped)
// leaves the start on its own and says so; one that closes without an answer
// is no such instance; one that answers is none either. No instance at all
// leaves this start the server.
TEST_F(HandOverTest, AStartBesideAnInstanceThatDoesNotAnswerGoesOnAlone)
{
    const std::vector<HandOverRequest> show = {{utils::HandOverShowWindow, {}}};
    const utils::HandOverStart alone = utils::StartHandOver(show, kAnswerLimitMs);
    EXPECT_FALSE(alone.handedOver);
    EXPECT_FALSE(alone.unanswered);
    ASSERT_GE(alone.listenFd, 0);
    const int listener = alone.listenFd;

    // Not accepted: the connection waits in the listener's queue.
    const utils::HandOverStart stopped = utils::StartHandOver(show, 100);
    EXPECT_FALSE(stopped.handedOver);
    EXPECT_EQ(stopped.handed, 0u);
    EXPECT_TRUE(stopped.unanswered);
    EXPECT_EQ(stopped.listenFd, -1);
    ::close(AcceptOne(listener));

    std::thread silent([&] { ::close(AcceptOne(listener)); });
    const utils::HandOverStart closed = utils::StartHandOver(show, kAnswerLimitMs);
    silent.join();
    EXPECT_FALSE(closed.handedOver);
    EXPECT_FALSE(closed.unanswered);

    std::thread server([&] { AnswerTaken(AcceptOne(listener)); });
    const utils::HandOverStart answered = utils::StartHandOver(show, kAnswerLimitMs);
    server.join();
    EXPECT_TRUE(answered.handedOver);
    EXPECT_FALSE(answered.unanswered);
    ::close(listener);
}

// Several files go on one connection, in order, each after the answer to
// the one before, and the connection ends after the last: the server takes
// them as one batch. The first one not taken stops the rest.
TEST_F(HandOverTest, SeveralRequestsGoOnOneConnectionUntilOneIsNotTaken)
{
    const utils::HandOverStart first = utils::StartHandOver({});
    ASSERT_GE(first.listenFd, 0);
    const std::vector<HandOverRequest> requests = {{utils::HandOverOpenDocument, Path("model.prb")},
                                                   {utils::HandOverOpenDocument, Path("part.mod")},
                                                   {utils::HandOverOpenDocument, Path("UPPER.PRB")}};
    // Answers the codes in turn on one connection; the lines read, and
    // whether the connection then ended.
    const auto serve = [&first](const std::vector<const char*>& codes, std::vector<std::string>& received,
                                bool& ended) {
        const int connection = AcceptOne(first.listenFd);
        ASSERT_GE(connection, 0);
        std::string buffer;
        char chunk[256];
        for (const char* code : codes) {
            while (buffer.find('\n') == std::string::npos) {
                const ssize_t got = ::read(connection, chunk, sizeof chunk);
                ASSERT_GT(got, 0);
                buffer.append(chunk, static_cast<std::size_t>(got));
            }
            received.push_back(buffer.substr(0, buffer.find('\n') + 1));
            buffer.erase(0, buffer.find('\n') + 1);
            ASSERT_EQ(::write(connection, code, std::strlen(code)), static_cast<ssize_t>(std::strlen(code)));
        }
        ended = buffer.empty() && ::read(connection, chunk, sizeof chunk) == 0;
        ::close(connection);
    };
    std::vector<std::string> received;
    bool ended = false;
    std::thread server([&] { serve({"0\n", "0\n", "0\n"}, received, ended); });
    const utils::HandOverStart all = utils::StartHandOver(requests, kAnswerLimitMs);
    server.join();
    EXPECT_TRUE(all.handedOver);
    EXPECT_EQ(all.handed, 3u);
    ASSERT_EQ(received.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(received[i], utils::FormatHandOverRequest(requests[i]) + "\n");
    EXPECT_TRUE(ended);

    // The second is refused: the third is never sent, and no other
    // connection comes.
    received.clear();
    std::thread refusing([&] { serve({"0\n", "2\n"}, received, ended); });
    const utils::HandOverStart part = utils::StartHandOver(requests, kAnswerLimitMs);
    refusing.join();
    EXPECT_FALSE(part.handedOver);
    EXPECT_EQ(part.handed, 1u);
    EXPECT_EQ(received.size(), 2u);
    EXPECT_TRUE(ended);
    pollfd pending{first.listenFd, POLLIN, 0};
    EXPECT_EQ(::poll(&pending, 1, 0), 0);
    ::close(first.listenFd);
}

// A server that ends each connection after its answer gets the next request
// on a new one; one that ends a connection without answering stops the rest.
TEST_F(HandOverTest, SeveralRequestsGoInOrderUntilOneIsNotTaken)
{
    const utils::HandOverStart first = utils::StartHandOver({});
    ASSERT_GE(first.listenFd, 0);
    const std::vector<HandOverRequest> requests = {{utils::HandOverOpenDocument, Path("model.prb")},
                                                   {utils::HandOverOpenDocument, Path("part.mod")},
                                                   {utils::HandOverOpenDocument, Path("UPPER.PRB")}};
    std::vector<std::string> received;
    std::thread server([&] {
        for (int i = 0; i < 3; ++i) {
            const int connection = AcceptOne(first.listenFd);
            ASSERT_GE(connection, 0);
            received.push_back(AnswerTaken(connection));
        }
    });
    const utils::HandOverStart all = utils::StartHandOver(requests, kAnswerLimitMs);
    server.join();
    EXPECT_TRUE(all.handedOver);
    EXPECT_EQ(all.handed, 3u);
    EXPECT_EQ(all.listenFd, -1);
    ASSERT_EQ(received.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(received[i], utils::FormatHandOverRequest(requests[i]) + "\n");

    // The second goes unanswered: the third is never sent.
    std::thread silent([&] {
        const int taken = AcceptOne(first.listenFd);
        ASSERT_GE(taken, 0);
        AnswerTaken(taken);
        const int dropped = AcceptOne(first.listenFd);
        ASSERT_GE(dropped, 0);
        ::close(dropped);
    });
    const utils::HandOverStart part = utils::StartHandOver(requests, kAnswerLimitMs);
    silent.join();
    EXPECT_FALSE(part.handedOver);
    EXPECT_EQ(part.handed, 1u);
    pollfd pending{first.listenFd, POLLIN, 0};
    EXPECT_EQ(::poll(&pending, 1, 0), 0);
    ::close(first.listenFd);
}

TEST_F(HandOverTest, AStaleSocketIsReplacedAndOtherFilesAreLeftAlone)
{
    const std::string socketPath = utils::HandOverSocketPath(utils::HandOverFolder());
    const int first = utils::ListenHandOver(socketPath);
    ASSERT_GE(first, 0);
    ::close(first);  // its instance ended without removing the socket
    EXPECT_EQ(utils::ConnectHandOver(socketPath), -1);
    const utils::HandOverStart start = utils::StartHandOver({});
    EXPECT_GE(start.listenFd, 0);
    EXPECT_FALSE(start.handedOver);
    ::close(start.listenFd);

    std::filesystem::remove(socketPath);
    std::ofstream(socketPath) << "not a socket";
    EXPECT_EQ(utils::ListenHandOver(socketPath), -1);
    EXPECT_TRUE(std::filesystem::is_regular_file(socketPath));
}

TEST_F(HandOverTest, InstancesStartedTogetherLeaveOneServer)
{
    constexpr int count = 8;
    std::vector<utils::HandOverStart> starts(count);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            while (!go)
                std::this_thread::yield();
            starts[static_cast<std::size_t>(i)] = utils::StartHandOver({});
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    int servers = 0;
    for (const utils::HandOverStart& start : starts) {
        EXPECT_FALSE(start.handedOver);
        if (start.listenFd >= 0) {
            ++servers;
            ::close(start.listenFd);
        }
    }
    EXPECT_EQ(servers, 1);
}

}  // namespace

namespace {

// The show request carries the desktop's token of this start, the Wayland one
// first; what is no token (blanks, control characters, too long) is not sent.
TEST(HandOverToken, TheStartsActivationTokenIsSentWhenItIsOne)
{
    const std::string longest(256, 'x');
    const std::string tooLong = longest + "y";
    const struct {
        const char* wayland;
        const char* startup;
        std::string token;
    } rows[] = {
        {"wl-1", "x11_TIME5", "wl-1"},
        {nullptr, "host-1-2_TIME5", "host-1-2_TIME5"},
        {"with blank", "x11_TIME5", "x11_TIME5"},
        {"", nullptr, ""},
        {"tab\tbetween", nullptr, ""},
        {longest.c_str(), nullptr, longest},
        {tooLong.c_str(), nullptr, ""},
        {nullptr, nullptr, ""},
    };
    for (const auto& row : rows) {
        ScopedEnvironment wayland("XDG_ACTIVATION_TOKEN", row.wayland);
        ScopedEnvironment startup("DESKTOP_STARTUP_ID", row.startup);
        EXPECT_EQ(utils::HandOverActivationToken(), row.token) << (row.wayland ? row.wayland : "-");
    }
}

}  // namespace
