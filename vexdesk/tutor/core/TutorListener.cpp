/*
 * Runs one thread that polls a wake pipe, the listening socket and the open connections, and turns
 * each complete block into a sink call. Start prepares the sockets on the caller's thread; Run
 * then owns the connections until Stop writes to the pipe and joins. Each read appends to the
 * connection's buffer, and Serve parses that buffer again from its start until the block is whole.
 * Exceptions thrown while serving end just that connection. The sink is called on the listener
 * thread, except for ListenerFailed, which comes from inside Start.
 */
#include "vexdesk/tutor/core/TutorListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <stdexcept>

namespace vexdesk::tutor {

namespace {

using Clock = std::chrono::steady_clock;

// Ends one connection: Run catches it, passes its text to ConnectionDropped and goes on with the
// others.
struct Dropped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The next line of the buffer from pos, without its end; none while it has
// not come whole. Throws when it is longer than maxLine.
std::optional<std::string> TakeLine(const std::string& buffer, std::size_t& pos, std::size_t maxLine)
{
    const std::size_t end = buffer.find('\n', pos);
    if (end == std::string::npos) {
        // The one extra byte leaves room for a '\r' whose '\n' has not come yet. With maxLine
        // 4096, a pending 4097 bytes may still become a valid line, 4098 cannot. This check also
        // keeps a peer that never ends its line from growing the buffer.
        if (buffer.size() - pos > maxLine + 1)
            throw Dropped("line too long");
        return std::nullopt;
    }
    std::string line = buffer.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > maxLine)
        throw Dropped("line too long");
    return line;
}

// The numeric address of the peer, or an empty string when it cannot be read or is neither IPv4
// nor IPv6.
std::string PeerHost(int handle)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr, text, sizeof text);
    return text;
}

int64_t SystemSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

struct CTutorListener::Connection {
    qor_utils::CSocket socket;
    std::string peerHost;
    // Set once on accept and not extended by later data, so a peer sending a byte now and then is
    // still cut off. The steady clock keeps it unaffected by changes of the system time.
    Clock::time_point deadline;
    std::string buffer;
};

CTutorListener::CTutorListener(ITutorSink& sink, TutorListenerOptions options)
    : m_sink(sink), m_options(std::move(options))
{
}

// The sink must live until this returns, because the thread may call it up to the join.
CTutorListener::~CTutorListener() { Stop(); }

// Needs a Stop before it is called again after a success: assigning to a std::thread that is still
// joinable terminates the process.
bool CTutorListener::Start()
{
    // A port the socket layer would silently wrap around is refused.
    if (m_options.port < 0 || m_options.port > 65535) {
        m_sink.ListenerFailed("Port " + std::to_string(m_options.port) + " is not a TCP port.");
        return false;
    }
    try {
        qor_utils::SocketCreate(m_listening, m_options.port, qor_utils::SocketType::Stream, m_options.address);
        qor_utils::SocketListen(m_listening, 5);
        // A peer that resets between poll and accept must not block the thread.
        const int handle = m_listening.GetHandle();
        if (::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) | O_NONBLOCK) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("Cannot prepare the listener: ") + std::strerror(errno));
    } catch (const std::exception& error) {
        m_listening.Close();
        m_sink.ListenerFailed(error.what());
        return false;
    }
    // Read back from the socket, since an option of 0 lets the system choose the port.
    m_port = m_listening.GetLocalPort();
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CTutorListener::Stop()
{
    // The join comes before the descriptors are closed, because Run still polls them until it
    // returns. Called from a sink method, this would be the thread joining itself.
    if (m_thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t wrote = ::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (int& end : m_wake) {
        if (end >= 0)
            ::close(end);
        // Marks the end as closed, so that a second Stop does not close a number that may by then
        // belong to another file.
        end = -1;
    }
    m_listening.Close();
    m_port = -1;
}

void CTutorListener::Run()
{
    std::vector<std::unique_ptr<Connection>> open;
    std::vector<pollfd> waits;
    for (;;) {
        const auto now = Clock::now();
        // Without connections there is no deadline to watch, and -1 lets poll wait until something
        // happens.
        int timeoutMs = -1;
        for (auto it = open.begin(); it != open.end();) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>((*it)->deadline - now).count();
            if (left <= 0) {
                m_sink.ConnectionDropped("deadline passed");
                it = open.erase(it);
                continue;
            }
            // Rounded up, so that the wake-up does not come just before it.
            timeoutMs = timeoutMs < 0 ? static_cast<int>(left) + 1 : std::min(timeoutMs, static_cast<int>(left) + 1);
            ++it;
        }
        // Entry 0 is the pipe, entry 1 the listening socket, and entry i from 2 on belongs to
        // open[i - 2]. At the connection limit the listening socket asks for no events, so
        // newcomers wait in the system's queue and do not wake poll over and over.
        waits.assign({{m_wake[0], POLLIN, 0},
                      {m_listening.GetHandle(),
                       static_cast<short>(open.size() < static_cast<std::size_t>(m_options.maxConnections) ? POLLIN : 0),
                       0}});
        for (const auto& connection : open)
            waits.push_back({connection->socket.GetHandle(), POLLIN, 0});
        const int ready = ::poll(waits.data(), waits.size(), timeoutMs);
        if (ready < 0) {
            // An interrupted poll is simply repeated; the pause keeps a lasting error from
            // spinning the thread.
            if (errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // Returning destroys the list of connections, whatever they had sent so far.
        if (waits[0].revents != 0)
            return;
        // Served before a newcomer is taken, in the order of the waits.
        std::vector<Connection*> finished;
        for (std::size_t i = 2; i < waits.size(); ++i) {
            if (waits[i].revents == 0)
                continue;
            // Holds only while the list stays unchanged, which is why finished connections are
            // collected here and erased after the loop.
            Connection& connection = *open[i - 2];
            try {
                char chunk[4096];
                // One read per round gives each connection its turn. What is left in the socket
                // makes the next poll report it again.
                const int64_t got = connection.socket.Receive(chunk, sizeof chunk);
                // A finished connection is removed at once, so an end of data seen here means that
                // the block was incomplete.
                if (got <= 0)
                    throw Dropped("closed early");
                connection.buffer.append(chunk, static_cast<std::size_t>(got));
                if (Serve(connection))
                    finished.push_back(&connection);
            } catch (const std::exception& error) {
                m_sink.ConnectionDropped(error.what());
                finished.push_back(&connection);
            }
        }
        std::erase_if(open, [&](const std::unique_ptr<Connection>& connection) {
            return std::find(finished.begin(), finished.end(), connection.get()) != finished.end();
        });
        if (waits[1].revents != 0) {
            auto connection = std::make_unique<Connection>();
            if (m_listening.Accept(connection->socket)) {
                connection->peerHost = PeerHost(connection->socket.GetHandle());
                connection->deadline = Clock::now() + std::chrono::milliseconds(m_options.deadlineMs);
                open.push_back(std::move(connection));
            } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Descriptors running out for a moment, or a peer that reset
                // before it was taken, is no reason to stop listening.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
}

// Has no effect until the block is whole: each early false leaves the buffer as it was, and the
// next call starts over at the first line. The sink is therefore called at most once per
// connection.
bool CTutorListener::Serve(Connection& connection)
{
    const std::string& buffer = connection.buffer;
    std::size_t pos = 0;
    std::optional<std::string> sender = TakeLine(buffer, pos, m_options.maxLine);
    if (!sender)
        return false;
    std::optional<std::string> second = TakeLine(buffer, pos, m_options.maxLine);
    if (!second)
        return false;
    switch (ClassifySecondLine(*second)) {
    case LineKind::Ping:
        return true;
    case LineKind::Enter:
    case LineKind::Leave:
        // The peer names itself, but the host comes from the connection: "enter:ann@desk:7000"
        // from peer h is reported as "ann@h:7000". The sender line is not used here.
        m_sink.PresenceChanged(RetargetTutorText(PresenceText(*second), connection.peerHost),
                               ClassifySecondLine(*second) == LineKind::Enter);
        return true;
    case LineKind::Subject:
        break;
    }
    const std::optional<std::string> lengthLine = TakeLine(buffer, pos, m_options.maxLine);
    if (!lengthLine)
        return false;
    const auto length = ParseBodyLength(*lengthLine, m_options.maxBody);
    if (!length)
        throw Dropped("bad body length");
    // Waits for the announced number of bytes; bytes beyond it are ignored.
    if (buffer.size() - pos < static_cast<std::size_t>(*length))
        return false;
    std::string body = buffer.substr(pos, static_cast<std::size_t>(*length));
    if (const std::size_t zero = body.find('\0'); zero != std::string::npos)
        body.resize(zero);
    TutorMessage message;
    message.time = m_options.clock ? m_options.clock() : SystemSeconds();
    // Must run before the sender is moved away below. A sender without '@' leaves the reply
    // address empty.
    if (const auto parts = SplitTutorText(*sender))
        message.replyAddress = RetargetAddress(parts->second, connection.peerHost);
    message.sender = std::move(*sender);
    message.subject = std::move(*second);
    message.body = std::move(body);
    m_sink.MessageReceived(std::move(message));
    return true;
}

}  // namespace vexdesk::tutor
